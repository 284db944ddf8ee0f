// Dates, number texts and the module log.
#include "XLVSdk.h"

#include "DateTime.h"
#include "Prompter.h"
#include "WriteAll.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_bOleInitDone{false};

// Only the flag decides how many ints are passed, so the layout must hold three int conversions
// without the time and six with it, in the order day, month, year, hour, minute, second.
std::string FormatLocal(std::time_t time, const char* layout, bool withTime)
{
    std::tm local{};
    // A time whose year does not fit the tm fields makes localtime_r fail; callers then get an
    // empty text.
    if (localtime_r(&time, &local) == nullptr)
        return std::string();
    char buffer[64];
    if (withTime)
        std::snprintf(buffer, sizeof buffer, layout, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                      local.tm_hour, local.tm_min, local.tm_sec);
    else
        std::snprintf(buffer, sizeof buffer, layout, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return buffer;
}

// The decimal number at text[pos..pos+len): reading stops at the first
// non-digit, and no digit gives 0.
int NumberAt(const std::string& text, size_t pos, size_t len)
{
    int value = 0;
    // The second bound lets a field past the end of a short text read as 0, so "05/03/2024" parses
    // as midnight of that day.
    for (size_t i = pos; i < pos + len && i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Opens the log for writing (appending or truncating) for its user only; -1
// when it cannot be opened.
int OpenLog(const char* logPath, bool append)
{
    // O_APPEND places each write at the current end of the file, even when another process has
    // added to it meanwhile.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    // The mode applies only when the call creates the file; an existing log keeps its permissions.
    return ::open(logPath, flags, 0600);
}

}  // namespace

void Check_AfxOleInit(void)
{
    // Nothing to initialise here; the flag only records that a caller asked.
    g_bOleInitDone.store(true);
}

std::uint32_t GET_CURRENT_TIME_MILLIS(void)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    // 01:02:03.450 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 450 = 3723450. The value falls back to 0
    // at midnight UTC, so a later call can return a smaller number.
    return static_cast<std::uint32_t>(((utc.tm_hour * 60 + utc.tm_min) * 60 + utc.tm_sec) * 1000 +
                                      now.tv_nsec / 1000000);
}

std::string GET_CURRENT_DATE(void)
{
    return FormatLocal(std::time(nullptr), "%.2d-%.2d-%.4d", false);
}

std::string GET_CURRENT_DATETIME(void)
{
    return FormatLocal(std::time(nullptr), "%.2d-%.2d-%.4d %.2d:%.2d:%.2d", true);
}

std::string NUMBER_TO_STRING(double value)
{
    // The first call only measures, because a large double can need over 300 characters. For 2.5
    // it returns 8; the text gets 9 bytes for the NUL and is then cut back to 8.
    const int n = std::snprintf(nullptr, 0, "%lf", value);
    if (n < 0)
        return std::string();
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%lf", value);
    text.resize(static_cast<size_t>(n));
    return text;
}

std::string GetMonthAbreviation(unsigned month)
{
    // The bound is tested while the value is unsigned, so a huge number cannot turn negative in
    // the cast. 0 is passed on to MonthAbbreviation.
    return month <= 12 ? MonthAbbreviation(static_cast<int>(month)) : "";
}

int GetMonthFromAbreviation(const std::string& abbreviation)
{
    for (int month = 1; month <= 12; ++month) {
        if (abbreviation == MonthAbbreviation(month))
            return month;
    }
    return 0;
}

std::string FormatDate(const std::time_t& time)
{
    if (time == XLVSDK_INVALID_TIME)
        return std::string();
    return FormatLocal(time, "%.2d/%.2d/%.4d %.2d:%.2d:%.2d", true);
}

std::time_t ParseDate(const std::string& text)
{
    if (text.empty())
        return std::time(nullptr);

    // Fields are taken from fixed places and the separators are not checked: "05-03-2024" reads
    // like "05/03/2024", while "5/3/2024" finds "/2" at the month's place, gets 0 and is refused.
    const int day = NumberAt(text, 0, 2);
    const int month = NumberAt(text, 3, 2);
    const int year = NumberAt(text, 6, 4);
    const int hour = NumberAt(text, 11, 2);
    const int minute = NumberAt(text, 14, 2);
    const int second = NumberAt(text, 17, 2);

    // mktime would quietly carry an impossible value into the next field (31
    // February as 3 March); such a text gives no time at all.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > CDateTime::DaysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59)
        return XLVSDK_INVALID_TIME;

    std::tm local{};
    // tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;  // the system decides whether daylight saving applies
    return std::mktime(&local);
}

void LOG_CLEAN(const char* logPath)
{
    if (logPath == nullptr || *logPath == '\0')
        return;
    // Opening with truncation is what empties the file; nothing is written.
    const int fd = OpenLog(logPath, false);
    if (fd >= 0)
        ::close(fd);
}

void LOG_STRING(const char* text, const char* logPath, int bLineEnd)
{
    if (text == nullptr || logPath == nullptr || *logPath == '\0')
        return;
    const int fd = OpenLog(logPath, true);
    if (fd < 0)
        return;
    std::string line(text);
    if (bLineEnd)
        line += "\r\n";
    // One write, so that lines of two processes do not interleave.
    WriteAll(fd, line.data(), line.size());
    ::close(fd);
}

void LOG_ERROR(const char* text, const char* logPath, int bShow)
{
    // The line is logged before the message appears, and an empty path skips only the logging.
    LOG_STRING(text, logPath, 1);
    if (bShow && text != nullptr)
        ShowMessage(text, MB_OK | MB_ICONERROR);
}

void LOG_CHECK_SIZE_CLEAN(const char* logPath, unsigned nLimitKB)
{
    if (logPath == nullptr || *logPath == '\0')
        return;
    std::error_code ec;
    // With the error_code form a missing file is reported in ec instead of thrown, and it is not
    // created here.
    const std::uintmax_t size = std::filesystem::file_size(logPath, ec);
    if (ec)
        return;
    // Widening before the multiplication keeps limits of 4194304 KB and more from wrapping. A
    // limit of 1 keeps 1024 bytes and empties at 1025.
    if (size > static_cast<std::uintmax_t>(nLimitKB) * 1024u)
        LOG_CLEAN(logPath);
}

std::string GET_MODULE_LOG_NAME(void)
{
    std::error_code ec;
    // The link names the running executable, so /opt/app/tool logs to /opt/app/tool.log. The empty
    // text returned on failure is a path the log functions ignore.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::string();
    return exe.string() + ".log";
}

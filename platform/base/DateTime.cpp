/*
 * Keeps a date as separate parts plus a status, and turns it into a count of days or seconds for
 * weekdays, differences and ordering. SetDateTime is the gate for parts: the constructor, the
 * clock, the ISO reader and the conversion from seconds all pass through it, so out-of-range parts
 * end as the invalid status. Formatting and comparing test the status before they use the parts.
 * The two day-count helpers are inverses of each other.
 */
#include "DateTime.h"

#include <cstdio>
#include <ctime>

namespace {

// Index 0 is a placeholder, so a month number indexes both tables directly.
const char* const kMonthAbbr[] = {"", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthFull[] = {"", "January", "February", "March", "April", "May", "June",
                                  "July", "August", "September", "October", "November", "December"};

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d)
{
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so the offset makes it round down: year -1 falls in era -1
    // as year 399 of it.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Gives the day within the March-based year. For 1970-01-01, y is 1969, era 4, yoe 369, doy
    // 306 and doe 135080; 584388 + 135080 - 719468 is 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365; the last day of an era, 146096, gives 399
    // and not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Counts months from March as 0, so a doy of 306 gives 10, which becomes January, day 1.
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

} // namespace

const char* MonthAbbreviation(int month)
{
    return month >= 1 && month <= 12 ? kMonthAbbr[month] : "";
}

int CDateTime::DaysInMonth(int year, int month)
{
    static const int days[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month];
}

CDateTime::CDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

CDateTime CDateTime::Invalid()
{
    CDateTime d;
    d.m_status = Status::Invalid;
    return d;
}

bool CDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The range of the original date type: years 100 to 9999.
    const bool ok = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                    day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
                    minute <= 59 && second >= 0 && second <= 59;
    // A failed set also discards the earlier value: the parts go back to zero.
    if (!ok) {
        *this = Invalid();
        return false;
    }
    m_status = Status::Valid;
    m_year = year;
    m_month = month;
    m_day = day;
    m_hour = hour;
    m_minute = minute;
    m_second = second;
    return true;
}

CDateTime CDateTime::GetCurrentTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return CDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

int CDateTime::GetDayOfWeek() const
{
    if (!IsValid())
        return 0;
    // Adding 7 lifts the negative remainder of a day before 1970: day 0 gives 5, day -1 gives 4, a
    // Wednesday.
    const long long days = DaysFromCivil(m_year, m_month, m_day);
    // 1970-01-01 was a Thursday (5).
    return static_cast<int>(((days % 7) + 7 + 4) % 7) + 1;
}

std::string CDateTime::Format(const std::string& format) const
{
    if (!IsValid())
        return std::string();
    std::string out;
    char buf[16];
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A lone % at the end is copied as it stands, since no letter follows it.
        if (c != '%' || i + 1 == format.size()) {
            out += c;
            continue;
        }
        switch (format[++i]) {
        case 'd': std::snprintf(buf, sizeof buf, "%02d", m_day); out += buf; break;
        case 'm': std::snprintf(buf, sizeof buf, "%02d", m_month); out += buf; break;
        case 'Y': std::snprintf(buf, sizeof buf, "%04d", m_year); out += buf; break;
        case 'y': std::snprintf(buf, sizeof buf, "%02d", m_year % 100); out += buf; break;
        case 'H': std::snprintf(buf, sizeof buf, "%02d", m_hour); out += buf; break;
        case 'M': std::snprintf(buf, sizeof buf, "%02d", m_minute); out += buf; break;
        case 'S': std::snprintf(buf, sizeof buf, "%02d", m_second); out += buf; break;
        case 'b': out += kMonthAbbr[m_month]; break;
        case 'B': out += kMonthFull[m_month]; break;
        case '%': out += '%'; break;
        // An unknown letter keeps its percent sign, so "%q" stays "%q".
        default: out += '%'; out += format[i]; break;
        }
    }
    return out;
}

std::string CDateTime::ToIso() const
{
    return Format("%Y-%m-%d %H:%M:%S");
}

std::optional<CDateTime> CDateTime::FromIso(const std::string& text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    // The separator is skipped and not counted, so a date alone gives 3 and a full time 6. Text
    // after the seconds fills tail and gives 7, and a time without seconds gives 5; both are
    // refused.
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%*[ T]%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (n != 3 && n != 6)
        return std::nullopt;
    // The scan checks only the shape; "2023-02-30" passes it and is refused here by range.
    CDateTime dt(y, mo, d, h, mi, s);
    if (!dt.IsValid())
        return std::nullopt;
    return dt;
}

long long CDateTime::ToSerialSeconds() const
{
    return DaysFromCivil(m_year, m_month, m_day) * 86400LL + m_hour * 3600LL + m_minute * 60LL + m_second;
}

CDateTime CDateTime::FromSerialSeconds(long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Moves a negative remainder into the day before: -1 becomes day -1 with 86399 seconds,
    // 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int y = 0, m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    return CDateTime(y, m, d, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
}

bool CDateTime::operator==(const CDateTime& other) const
{
    if (m_status != other.m_status)
        return false;
    // Two dates with the same status other than valid are equal, whatever their parts.
    if (!IsValid())
        return true;
    return ToSerialSeconds() == other.ToSerialSeconds();
}

std::strong_ordering CDateTime::operator<=>(const CDateTime& other) const
{
    if (!IsValid() || !other.IsValid()) {
        // With neither valid, the enum order decides, so invalid sorts below null, in step with
        // operator==.
        if (IsValid() == other.IsValid())
            return static_cast<int>(m_status) <=> static_cast<int>(other.m_status);
        return IsValid() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    return ToSerialSeconds() <=> other.ToSerialSeconds();
}

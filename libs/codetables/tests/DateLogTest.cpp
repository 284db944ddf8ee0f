// Dates, month names, number texts, string tables and the module log.
#include "XLVSdk.h"

#include "ScriptedPrompter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Local time in a zone with daylight saving, whatever the machine's zone.
class CDateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied at once, because the setenv below may invalidate the pointer that getenv
        // returned.
        if (const char* tz = std::getenv("TZ"))
            m_oldTz = tz;
        // A rule written out in full needs no zone files on the machine: one hour ahead of UTC,
        // two from the last Sunday of March to the last Sunday of October.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_oldTz.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_oldTz.c_str(), 1);
        // The C library keeps the zone it last read, so it must be told to read TZ again, or later
        // tests would still run in this one.
        tzset();
    }

    static std::time_t Local(int year, int month, int day, int hour, int minute, int second)
    {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        // Leaves it to mktime to decide whether summer time applies. A fixed 0 would put the July
        // case an hour off.
        tm.tm_isdst = -1;
        return std::mktime(&tm);
    }

private:
    std::string m_oldTz;
};

}  // namespace

TEST_F(CDateTest, FormatAndParseRoundTrip)
{
    struct Case {
        std::time_t time;
        const char* text;
    };
    // The last case lies on the day the clocks go back. 01:30 comes before the repeated hour from
    // 02:00 to 03:00, so it names just one moment and can be read back.
    const Case cases[] = {
        {Local(2004, 3, 5, 9, 7, 3), "05/03/2004 09:07:03"},
        {Local(2010, 7, 15, 23, 59, 59), "15/07/2010 23:59:59"},  // summer time
        {Local(2004, 2, 29, 0, 0, 0), "29/02/2004 00:00:00"},
        {Local(1999, 12, 31, 12, 0, 0), "31/12/1999 12:00:00"},
        {Local(2021, 10, 31, 1, 30, 0), "31/10/2021 01:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatDate(c.time), c.text);
        EXPECT_EQ(ParseDate(c.text), c.time);
    }
    // The summer time of the text is the system's choice: an hour apart from winter.
    EXPECT_EQ(ParseDate("15/07/2010 12:00:00") - ParseDate("15/01/2010 12:00:00"), (181 * 24 - 1) * 3600);
}

TEST_F(CDateTest, ParseReadsTheNumbersAtTheirPlaces)
{
    struct Case {
        const char* text;
        std::time_t expected;
    };
    // Impossible days must be refused, not carried over: mktime alone would turn 31/02/2004 into 2
    // March. 29/02 is refused for 2003 only because that is no leap year.
    const Case cases[] = {
        {"05/03/2004", Local(2004, 3, 5, 0, 0, 0)},                 // no time: midnight
        {"05-03-2004 09:07:03", Local(2004, 3, 5, 9, 7, 3)},        // separators are not read
        {"05/03/2004 1x:07:03", Local(2004, 3, 5, 1, 7, 3)},        // reading stops at a non-digit
        {"31/02/2004 10:00:00", XLVSDK_INVALID_TIME},               // no such day
        {"29/02/2003 10:00:00", XLVSDK_INVALID_TIME},
        {"00/01/2004 10:00:00", XLVSDK_INVALID_TIME},
        {"05/13/2004 10:00:00", XLVSDK_INVALID_TIME},
        {"05/03/2004 24:00:00", XLVSDK_INVALID_TIME},
        {"05/03/2004 10:60:00", XLVSDK_INVALID_TIME},
        {"5/3/2004 09:07:03", XLVSDK_INVALID_TIME},                 // month "/2" reads as 0
        {"2004-03-05 09:07:03", XLVSDK_INVALID_TIME},
        {"garbage", XLVSDK_INVALID_TIME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDate(c.text), c.expected);
    }
    EXPECT_EQ(FormatDate(XLVSDK_INVALID_TIME), "");
}

TEST_F(CDateTest, EmptyTextIsNowAndCurrentTexts)
{
    // The clock is read before and after, so the result can be bounded without assuming how long
    // the call takes.
    const std::time_t before = std::time(nullptr);
    const std::time_t parsed = ParseDate("");
    const std::time_t after = std::time(nullptr);
    EXPECT_GE(parsed, before);
    EXPECT_LE(parsed, after);

    const std::string date = GET_CURRENT_DATE();
    const std::string dateTime = GET_CURRENT_DATETIME();
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d\d-\d\d-\d{4})"))) << date;
    EXPECT_TRUE(std::regex_match(dateTime, std::regex(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d)"))) << dateTime;
    // The same day as FormatDate's text of now, unless midnight passed in between.
    const std::string now = FormatDate(std::time(nullptr));
    // The time starts at position 11, and with its fixed width it compares correctly as text. In
    // the first seconds of a day the earlier calls may still have seen the day before, so the
    // comparison is skipped then.
    if (now.substr(11) > "00:00:05") {
        EXPECT_EQ(date, now.substr(0, 2) + "-" + now.substr(3, 2) + "-" + now.substr(6, 4));
        EXPECT_EQ(dateTime.substr(0, 10), date);
    }
}

TEST(DateLog, TimeMillisCountsFromMidnightUtc)
{
    auto millisOfDay = [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // The remainder is taken in seconds before scaling, so the largest result is 86399999,
        // which fits 32 bits.
        return static_cast<std::uint32_t>((now.tv_sec % 86400) * 1000 + now.tv_nsec / 1000000);
    };
    const std::uint32_t before = millisOfDay();
    const std::uint32_t millis = GET_CURRENT_TIME_MILLIS();
    const std::uint32_t after = millisOfDay();
    // If midnight falls between the readings, after starts again near 0 and the bounds mean
    // nothing.
    if (before <= after) {  // not across midnight
        EXPECT_GE(millis, before);
        EXPECT_LE(millis, after);
    }
    EXPECT_LT(millis, 86400000u);
}

TEST(DateLog, MonthNamesAndNumbers)
{
    // Indexed by month number. The empty texts at 0 and 13 are the expected answers just outside
    // the valid range, and have no way back to a number.
    const char* const names[] = {"", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
                                 "Dec", ""};
    for (unsigned month = 0; month <= 13; ++month) {
        SCOPED_TRACE(month);
        EXPECT_EQ(GetMonthAbreviation(month), names[month]);
        if (month >= 1 && month <= 12) {
            EXPECT_EQ(GetMonthFromAbreviation(names[month]), static_cast<int>(month));
        }
    }
    // The value a -1 turns into when passed as unsigned, far beyond any table of names.
    EXPECT_EQ(GetMonthAbreviation(0xFFFFFFFFu), "");
    for (const char* other : {"jan", "JAN", "", "Janu", " Jan", "Ja"})
        EXPECT_EQ(GetMonthFromAbreviation(other), 0) << other;
}

TEST(DateLog, NumberTexts)
{
    // Six decimals in every case, rounded, and no exponent even for large values: 1e20 needs 21
    // digits before the point.
    EXPECT_EQ(NUMBER_TO_STRING(2.5), "2.500000");
    EXPECT_EQ(NUMBER_TO_STRING(-0.125), "-0.125000");
    EXPECT_EQ(NUMBER_TO_STRING(0), "0.000000");
    EXPECT_EQ(NUMBER_TO_STRING(1234567.0000004), "1234567.000000");
    EXPECT_EQ(NUMBER_TO_STRING(1e20), "100000000000000000000.000000");
}

TEST(DateLog, StringTablesOfModulesWithTheSameIds)
{
    // Id 1 is in both tables with different texts, so the answer shows which table was asked. Id 7
    // is registered without a text and reads as empty, like an id that is missing.
    const XLVStringEntry program[] = {{1, "Program one"}, {2, "Program two"}, {7, nullptr}};
    const XLVStringEntry contacts[] = {{1, "Contacts one"}, {3, "Contacts three"}};
    RegisterStringTable("", program, 3);
    RegisterStringTable("VarnelContacts", contacts, 2);
    // Longer than GetRCString returns: the text is cut to 2047 characters.
    const std::string longText(3000, 'x');
    const XLVStringEntry longOne[] = {{1, longText.c_str()}};
    RegisterStringTable("LongStrings", longOne, 1);

    struct Case {
        const char* module;
        unsigned id;
        std::string expected;
    };
    const Case cases[] = {
        {"", 1, "Program one"},     {"", 2, "Program two"},   {"", 3, ""}, {"", 7, ""},
        {"VarnelContacts", 1, "Contacts one"}, {"VarnelContacts", 2, ""}, {"VarnelContacts", 3, "Contacts three"},
        {"NotRegistered", 1, ""},   {"LongStrings", 1, longText.substr(0, 2047)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + std::to_string(c.id));
        // Makes the module current for this pass only; leaving the loop body restores the one
        // before.
        CStringModuleScope scope(c.module);
        EXPECT_EQ(GetRCString(c.id), c.expected);
        // Another thread has the program's table current.
        std::string other;
        std::thread([&] { other = GetRCString(1); }).join();
        EXPECT_EQ(other, "Program one");
    }
    // Scopes restore the module that was current.
    {
        CStringModuleScope outer("VarnelContacts");
        {
            CStringModuleScope inner("");
            EXPECT_EQ(GetRCString(1), "Program one");
        }
        EXPECT_EQ(GetRCString(1), "Contacts one");
    }
    EXPECT_EQ(GetRCString(1), "Program one");

    // A table registered again replaces the old one.
    const XLVStringEntry replaced[] = {{1, "Contacts one, again"}};
    // Id 3 was in the earlier table but not in this one, and is gone afterwards: the tables are
    // not merged.
    RegisterStringTable("VarnelContacts", replaced, 1);
    CStringModuleScope scope("VarnelContacts");
    EXPECT_EQ(GetRCString(1), "Contacts one, again");
    EXPECT_EQ(GetRCString(3), "");
}

TEST(DateLog, LogLinesAreAppended)
{
    CTempDir dir;
    const std::string log = (dir / "Tool.log").string();
    // The last argument says whether the line ends here. With 0 the next call continues it, so the
    // first two calls together make "first part".
    LOG_STRING("first", log.c_str(), 0);
    LOG_STRING(" part", log.c_str(), 1);
    LOG_STRING("second", log.c_str(), 1);
    EXPECT_EQ(ReadFile(log), "first part\r\nsecond\r\n");
    // The log is readable and writable for its owner alone.
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    LOG_CLEAN(log.c_str());
    EXPECT_TRUE(fs::exists(log));
    EXPECT_EQ(fs::file_size(log), 0u);

    // Collects the message boxes, so that LOG_ERROR can be tested without a user. Its last
    // argument decides only about the box; the line is written to the log either way.
    CScriptedPrompter prompter;
    LOG_ERROR("quiet error", log.c_str(), 0);
    EXPECT_TRUE(prompter.Messages().empty());
    LOG_ERROR("shown error", log.c_str(), 1);
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_EQ(prompter.Messages()[0].text, "shown error");
    EXPECT_EQ(prompter.Messages()[0].type & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR));
    EXPECT_EQ(ReadFile(log), "quiet error\r\nshown error\r\n");

    // Paths that cannot be written, and missing arguments, are passed over quietly.
    const std::string unwritable = (dir / "no-such-folder" / "x.log").string();
    LOG_STRING("text", unwritable.c_str(), 1);
    LOG_CLEAN(unwritable.c_str());
    LOG_STRING(nullptr, log.c_str(), 1);
    LOG_STRING("text", nullptr, 1);
    LOG_STRING("text", "", 1);
    LOG_CLEAN("");
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
    EXPECT_EQ(ReadFile(log), "quiet error\r\nshown error\r\n");
    EXPECT_TRUE(prompter.Messages().size() == 1u);
}

TEST(DateLog, LogIsEmptiedOnlyAboveTheLimit)
{
    struct Case {
        std::uintmax_t size;
        unsigned limitKB;
        std::uintmax_t after;
    };
    // The limit counts 1024 bytes to the KB and is itself still allowed: 100 KB is 102400 bytes,
    // which stays, and one byte more empties the file. With a limit of 0 any content is too much.
    const Case cases[] = {
        {102400, 100, 102400},
        {102401, 100, 0},
        {0, 0, 0},
        {1, 0, 0},
        {5000, 5, 5000},
    };
    CTempDir dir;
    const std::string log = (dir / "Tool.log").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limitKB));
        WriteFile(log, std::string(c.size, 'a'));
        LOG_CHECK_SIZE_CLEAN(log.c_str(), c.limitKB);
        EXPECT_EQ(fs::file_size(log), c.after);
    }
    const std::string missing = (dir / "missing.log").string();
    // Checking the size must not create the file, even with the strictest limit.
    LOG_CHECK_SIZE_CLEAN(missing.c_str(), 0);
    EXPECT_FALSE(fs::exists(missing));
}

TEST(DateLog, ModuleLogIsNamedAfterTheProgram)
{
    // The ending is added to the full path of the running program, so the log lies beside it.
    EXPECT_EQ(GET_MODULE_LOG_NAME(), fs::read_symlink("/proc/self/exe").string() + ".log");
}

TEST(DateLog, OleInitIsHarmlessToRepeat)
{
    Check_AfxOleInit();
    // Runs on a second thread between two calls on the first. There is nothing to compare; the
    // test passes if each call returns.
    std::thread([] { Check_AfxOleInit(); }).join();
    Check_AfxOleInit();
}

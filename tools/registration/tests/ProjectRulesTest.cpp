// The project pages' rules without a screen: the reference number, the dates
// of the profile file, the location parts and the checks before a record is
// stored.
#include "ProjectRules.h"
#include "RegistrationTestSupport.h"
#include "XLVSdk.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

using namespace brevant_test;

namespace {

struct CSplitCase {
    const char* reference;
    const char* profNo;
    const char* serialNo;
    const char* year;
};

TEST(ProjectReference, SplitsAtTheFirstTwoHyphens)
{
    const CSplitCase cases[] = {
        {"111-00007-2002", "111", "00007", "2002"},
        {"A111-12-2026", "A111", "12", "2026"},
        // Without a second hyphen the year takes the whole text.
        {"ABC", "", "", "ABC"},
        {"111-00007", "111", "", "111-00007"},
        {"-", "", "", "-"},
        // A third hyphen stays in the year.
        {"111-00007-2002-X", "111", "00007", "2002-X"},
        {"--", "", "", ""},
        {"111--2002", "111", "", "2002"},
    };
    for (const CSplitCase& c : cases) {
        const CReferenceParts parts = SplitReference(c.reference);
        EXPECT_EQ(parts.strProfNo, c.profNo) << c.reference;
        EXPECT_EQ(parts.strSerialNo, c.serialNo) << c.reference;
        EXPECT_EQ(parts.strYear, c.year) << c.reference;
    }
}

TEST(ProjectReference, SerialIsPaddedToFiveDigits)
{
    const std::pair<const char*, const char*> cases[] = {
        {"7", "00007"},   {"", "00000"},    {"00007", "00007"}, {"12345", "12345"}, {"0", "00000"},
        {"007", "00007"}, {"123456", "123456"},
        // Longer than any number: still the digits, never an overflow.
        {"99999999999999999999", "99999999999999999999"},
        // A text without leading digits reads as no number.
        {"ABC", "00000"}, {"12A", "00012"},
    };
    for (const auto& [serial, padded] : cases)
        EXPECT_EQ(PadSerial(serial), padded) << serial;
    EXPECT_EQ(ComposeReference({"111", "7", "2002"}), "111-00007-2002");
    EXPECT_EQ(ComposeReference({"111", "", "2002"}), "111-00000-2002");
    EXPECT_EQ(ComposeReference({"", "", ""}), "-00000-");
}

TEST(ProjectDates, OnlyARealDateInTheLayoutIsRead)
{
    const CFixedTimeZone zone("SGT-8");
    struct {
        const char* text;
        bool malformed;
        const char* expected;  // FormatDate of the result, "" for the current time
    } const cases[] = {
        {"01/03/2026 09:30:15", false, "01/03/2026 09:30:15"},
        {"29/02/2024 23:59:59", false, "29/02/2024 23:59:59"},
        {"", false, ""},
        {"31/02/2026 10:00:00", true, ""},
        {"29/02/2025 10:00:00", true, ""},
        {"2026-03-01", true, ""},
        {"01/03/2026", true, ""},
        {"01/03/2026 24:00:00", true, ""},
        {"01/13/2026 10:00:00", true, ""},
        {"1/3/2026 10:00:00  ", true, ""},
        {"01/03/2026 09:30:15 ", true, ""},
        {"01-03-2026 09:30:15", true, ""},
        {"01/03/1969 09:30:15", true, ""},
        {"0a/03/2026 09:30:15", true, ""},
    };
    for (const auto& c : cases) {
        const std::time_t before = std::time(nullptr);
        const CProfileDate date = ReadProfileDate(c.text);
        const std::time_t after = std::time(nullptr);
        EXPECT_EQ(date.bMalformed, c.malformed) << c.text;
        if (*c.expected != '\0') {
            EXPECT_EQ(FormatDate(date.time), c.expected) << c.text;
        } else {
            EXPECT_GE(date.time, before) << c.text;
            EXPECT_LE(date.time, after) << c.text;
        }
    }
}

TEST(ProjectDates, LogLineNamesTheElementAndShowsTheTextSafely)
{
    EXPECT_EQ(MalformedDateLogLine("commence_date", "2026-03-01"),
              "Date of commence_date is not a date (\"2026-03-01\"): the current date and time is used");
    const std::string line = MalformedDateLogLine("complete_date", "31/02\r\n2026" + std::string(60, 'x'));
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    EXPECT_NE(line.find("31/02??2026"), std::string::npos);
    EXPECT_NE(line.find("...\")"), std::string::npos);
}

TEST(ProjectLocation, LandLotParts)
{
    const CCodeLookup code = [](const std::string& description) {
        return description == "MUKIM 05" ? std::string("05") : description == "TS 17" ? "TS17" : std::string();
    };
    struct {
        std::vector<CRecordRow> rows;
        const char* expected;
    } const cases[] = {
        {{{"MUKIM 05", "12", "345", "Y"}}, "05 Plot12 Lot345 PT"},
        {{{"MUKIM 05", "", "345", "N"}}, "05 Lot345"},
        {{{"MUKIM 05", "12", "345", "y"}}, "05 Plot12 Lot345 PT"},
        // A description without a code gives only the plot and lot.
        {{{"GONE", "12", "345", "N"}}, "Plot12 Lot345"},
        {{{"MUKIM 05", "", "1", "N"}, {"TS 17", "P-2", "2A", "Y"}}, "05 Lot1, TS17 PlotP-2 Lot2A PT"},
        // A row's own code comes first: kept for a description the tables
        // lack, or the entry's where two descriptions differ only in case.
        {{{"", "", "1", "N", "MK77"}, {"mukim 05", "", "2", "N", "M05B"}}, "MK77 Lot1, M05B Lot2"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MukimTSLocationPart(c.rows, code), c.expected) << c.expected;
}

TEST(ProjectLocation, AddressParts)
{
    struct {
        std::vector<CRecordRow> rows;
        const char* expected;
    } const cases[] = {
        {{{"TOWER A", "10", "5", "12", "MAIN ROAD", "238801"}}, "10 MAIN ROAD, #05-12, TOWER A, Singapore 238801"},
        // The leading blank of an address without a house number is trimmed...
        {{{"", "", "", "", "MAIN ROAD", "238801"}}, "MAIN ROAD, Singapore 238801"},
        // ...but a later one keeps it after the separator.
        {{{"", "1", "", "", "MAIN ROAD", "111111"}, {"", "", "", "", "BEACH ROAD", "222222"}},
         "1 MAIN ROAD, Singapore 111111,  BEACH ROAD, Singapore 222222"},
        {{{"", "10", "123", "1234", "MAIN ROAD", "238801"}}, "10 MAIN ROAD, #123-1234, Singapore 238801"},
        // A level without a unit, a unit without a level.
        {{{"", "10", "5", "", "MAIN ROAD", "238801"}}, "10 MAIN ROAD, Level 05, Singapore 238801"},
        {{{"", "10", "", "7", "MAIN ROAD", "238801"}}, "10 MAIN ROAD, Unit 07, Singapore 238801"},
        {{{"TOWER A", "10", "", "", "MAIN ROAD", ""}}, "10 MAIN ROAD, TOWER A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressLocationPart(c.rows), c.expected) << c.expected;
}

TEST(ProjectLocation, RoadsAndTheWhole)
{
    EXPECT_EQ(SiteLocationPart({"A", "B", "C", "D"}), "A, B, C, D");
    EXPECT_EQ(SiteLocationPart({}), "");
    EXPECT_EQ(ComposeLocation("", "", "A, B"), "A, B");
    EXPECT_EQ(ComposeLocation("05 Lot1", "MAIN ROAD, Singapore 238801", "A"),
              "05 Lot1, MAIN ROAD, Singapore 238801, A");
    EXPECT_EQ(ComposeLocation("05 Lot1", "", "A"), "05 Lot1, A");
    EXPECT_EQ(ComposeLocation("", "", ""), "");
    EXPECT_EQ(TrimCommasAndBlanks(" ,, a, b ,, "), "a, b");
    EXPECT_EQ(TrimCommasAndBlanks(", , "), "");
}

class ProjectRecordChecks : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

TEST_F(ProjectRecordChecks, LandLots)
{
    const std::vector<CRecordRow> rows = {{"MUKIM 05", "1", "345", "N"}, {"MUKIM 1", "", "77", "Y"}};
    struct {
        CRecordRow fields;
        int edited;
        const char* text;
        int focus;
    } const cases[] = {
        {{"MUKIM 05", "", "346", "N"}, -1, "", 0},
        {{"", "", "", "N"}, -1, "Mukim/ TS is mandatory\nLot number is mandatory\n", 1018},
        {{"MUKIM 05", "", "", "N"}, -1, "Lot number is mandatory\n", 1015},
        // The same Mukim/TS and lot, whatever the plot and flag (and case).
        {{"mukim 05", "9", "345", "Y"}, -1,
         "Record number: 1\nDuplicate record detected. Please verify data\n", 1018},
        // The edited row itself is no duplicate.
        {{"MUKIM 05", "9", "345", "Y"}, 0, "", 0},
        {{"MUKIM 05", "9", "77", "Y"}, 0, "", 0},
        {{"MUKIM 1", "9", "77", "N"}, 0, "Record number: 2\nDuplicate record detected. Please verify data\n", 1018},
        // Text that never passed the edits' filters.
        {{"MUKIM 05", "12/3", "346", "N"}, -1, "Plot Number: Invalid Input\n", 1013},
        {{"MUKIM 05", "", "12345678901", "N"}, -1, "Lot Number: Please enter no more than 10 characters.\n", 1015},
        {{"MUKIM 05", "", "3\n4", "N"}, -1, "Lot Number: Invalid Input\n", 1015},
        // A Mukim/TS the tables lack shows nothing: its kept code is the value.
        {{"", "", "346", "N", "MK77"}, -1, "", 0},
    };
    for (const auto& c : cases) {
        const CRecordCheckResult result = CheckMukimTSRecord(c.fields, rows, c.edited);
        EXPECT_EQ(result.strText, c.text) << c.fields[2];
        EXPECT_EQ(result.nFocus, c.focus) << c.fields[2];
    }
}

TEST_F(ProjectRecordChecks, Addresses)
{
    const std::vector<CRecordRow> rows = {{"TOWER A", "10", "5", "12", "MAIN ROAD", "238801"}};
    struct {
        CRecordRow fields;
        int edited;
        const char* text;
        int focus;
    } const cases[] = {
        {{"TOWER B", "10", "5", "12", "MAIN ROAD", "238801"}, -1, "", 0},
        {{"", "", "", "", "", ""}, -1, "Road name is mandatory\nPostal code is mandatory\n", 1024},
        {{"", "", "", "", "MAIN ROAD", "12345"}, -1, "Invalid postal code\n", 1023},
        // Differing only in case: a duplicate.
        {{"tower a", "10", "5", "12", "MAIN ROAD", "238801"}, -1,
         "Record number: 1\nDuplicate record detected. Please verify data\n", 1014},
        {{"TOWER A", "10", "5", "12", "MAIN ROAD", "238801"}, 0, "", 0},
        // Differing only in the unit: not.
        {{"TOWER A", "10", "5", "13", "MAIN ROAD", "238801"}, -1, "", 0},
        {{"", "", "", "", "MAIN ROAD", "12345A"}, -1, "Postal Code: Invalid Input\n", 1023},
        {{"TOWER\tA", "10/1", "", "", "MAIN ROAD", "238801"}, -1,
         "Building Name: Invalid Input\nHouse/Block No.: Invalid Input\n", 1014},
        {{"", "", "1234", "", "MAIN ROAD", "238801"}, -1, "Level No.: Please enter no more than 3 characters.\n", 1017},
        // A road the table lacks shows no name: its kept code is the road.
        {{"", "", "", "", "", "238801", "R77"}, -1, "", 0},
    };
    for (const auto& c : cases) {
        const CRecordCheckResult result = CheckAddressRecord(c.fields, rows, c.edited);
        EXPECT_EQ(result.strText, c.text) << c.fields[0] << "/" << c.fields[5];
        EXPECT_EQ(result.nFocus, c.focus) << c.fields[0] << "/" << c.fields[5];
    }
}

TEST_F(ProjectRecordChecks, RoadNames)
{
    const std::vector<std::string> four = {"A", "B", "C", "D"};
    EXPECT_EQ(CheckRoadAdd("E", {"A", "B", "C"}), "");
    EXPECT_EQ(CheckRoadAdd("E", four), "Maximum 4 road names.\n");
    EXPECT_EQ(CheckRoadAdd("", {"A"}), "Road Name is mandatory. \n");
    EXPECT_EQ(CheckRoadAdd("", four), "Road Name is mandatory. \nMaximum 4 road names.\n");
    EXPECT_EQ(CheckRoadAdd("B", {"A", "B"}), "Duplicate road selected.\n");
    // Compared with regard to case, as the names come from one list.
    EXPECT_EQ(CheckRoadAdd("b", {"A", "B"}), "");
}

TEST(ProjectFieldText, AgainstTheEditsRules)
{
    const CProjectFieldRule title{1004, "Title", 10, ProjectChars::Printable};
    const CProjectFieldRule serial{1001, "Serial Number", 5, ProjectChars::Digits};
    EXPECT_EQ(CheckFieldText(title, "A ~ title"), "");
    EXPECT_EQ(CheckFieldText(title, "two\nlines"), "Invalid Input");
    EXPECT_EQ(CheckFieldText(title, "caf\xC3\xA9"), "Invalid Input");
    EXPECT_EQ(CheckFieldText(title, "ABCDEFGHIJK"), "Please enter no more than 10 characters.");
    EXPECT_EQ(CheckFieldText(serial, "12a"), "Invalid Input");
    EXPECT_EQ(CheckFieldText(serial, ""), "");
}

}  // namespace

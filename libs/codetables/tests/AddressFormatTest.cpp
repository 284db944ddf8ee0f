// Address texts: the project's location description, a member's address and
// the line-break marker.

#include "ProfileTestSupport.h"
#include "XLVSdkProfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using AddressFormatTest = CProfileTest;

// Runs as the second half of a check: it reads the location back through the public call, after
// FormatProjAddress has stored it in the profile. EXPECT_EQ is used because the ASSERT macros
// return without a value and so do not compile in a function that returns a string. strnlen bounds
// the read to the field, so a text that fills it without a terminator is still read correctly.
std::string Location(const std::string& profile)
{
    // Zeroed first, so that a call that fails without filling the record gives an empty location
    // instead of stray bytes.
    ProjectDataRecord r{};
    EXPECT_EQ(ZU_GetProjectData(nullptr, profile.c_str(), nullptr, &r), 0);
    return std::string(r.location_descr, strnlen(r.location_descr, sizeof r.location_descr));
}

// Keeps only the first site address of the fixture and sets its fields.
std::function<void(CXmlDocument&)> OneAddress(const std::string& block, const std::string& road,
                                               const std::string& level, const std::string& unit,
                                               const std::string& building, const std::string& postal)
{
    // The parameters are references, often to temporaries made from literals. Capturing by copy
    // keeps the strings alive until the returned function is run, after OneAddress has ended.
    return [=](CXmlDocument& doc) {
        RemoveAll(doc, "//address_group/address[2]");
        RemoveAll(doc, "//road_group");
        RemoveAll(doc, "//site_descr");
        SetText(doc, "//address/house_block_no", block);
        SetText(doc, "//address/road_code", road);
        SetText(doc, "//address/level_no", level);
        SetText(doc, "//address/unit_no", unit);
        SetText(doc, "//address/building_name", building);
        SetText(doc, "//address/postal_code", postal);
    };
}

} // namespace

TEST_F(AddressFormatTest, ProjectLocationIsComposedAndStored)
{
    struct Case {
        const char* name;
        std::function<void(CXmlDocument&)> change;
        std::string location;
    };
    // Level "3" with unit "5" gives "#03-05": short numbers are padded to two digits, while "123"
    // and "4567" stay as they are. A level or unit alone is spelled out, as "Level 12" or "Unit
    // 07", and a field holding one blank counts as missing. An unknown road code leaves the blank
    // after the block number, hence "10 , Tower One".
    const std::vector<Case> cases = {
        {"fixture", [](CXmlDocument&) {},
         "Main Road, North Road, 10 Main Road, #03-05, Tower One, Singapore 123456, "
         "22 North Road, Unit 07, Singapore 654321, Vacant land"},
        {"level and unit", OneAddress("10", "R001", "3", "5", "Tower One", "123456"),
         "10 Main Road, #03-05, Tower One, Singapore 123456"},
        {"level only", OneAddress("10", "R001", "12", " ", "", ""), "10 Main Road, Level 12"},
        {"unit only", OneAddress("10", "R001", "", "7", "", " "), "10 Main Road, Unit 07"},
        {"long numbers stay", OneAddress("10", "R001", "123", "4567", "", ""), "10 Main Road, #123-4567"},
        {"unknown road", OneAddress("10", "R999", "", "", "Tower One", ""), "10 , Tower One"},
        {"blank address left out",
         [](CXmlDocument& doc) {
             // Runs the returned function at once. Besides blanking the address it removes the
             // road group and the site description, so the ones appended below are the only ones.
             OneAddress("", "", "", "", "", "")(doc);
             // The two trailing blanks are there to be dropped: the expected text ends at "land".
             doc.SelectSingleNode("/zuroot/project/profile").AppendElement("site_descr", "Vacant land  ");
             doc.SelectSingleNode("/zuroot/project/profile").AppendElement("road_group");
             doc.SelectSingleNode("//road_group").AppendElement("road", "R001");
             doc.SelectSingleNode("//road_group").AppendElement("road", "R003");  // inactive: no name
             doc.SelectSingleNode("//road_group").AppendElement("road", "R002");
         },
         "Main Road, North Road, Vacant land"},
        {"nothing at all",
         [](CXmlDocument& doc) {
             // With no address, road or description left, the expected result is five blanks, not
             // an empty text.
             RemoveAll(doc, "//address");
             RemoveAll(doc, "//road_group");
             RemoveAll(doc, "//site_descr");
         },
         "     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string profile = ChangedFixture(std::string(c.name) + ".xml", c.change);
        ASSERT_EQ(FormatProjAddress(profile.c_str()), 0);
        EXPECT_EQ(Location(profile), c.location);
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

// An empty or null path gives 1 and a path to a missing file gives 10. The failed call must not
// leave a new file behind either.
TEST_F(AddressFormatTest, ProjectLocationFailures)
{
    EXPECT_EQ(FormatProjAddress(""), 1);
    EXPECT_EQ(FormatProjAddress(nullptr), 1);
    EXPECT_EQ(FormatProjAddress((m_tmp / "missing.xml").c_str()), 10);
    EXPECT_FALSE(std::filesystem::exists(m_tmp / "missing.xml"));
}

TEST_F(AddressFormatTest, LongLocationIsCutTo2000Characters)
{
    // Sixty copies of the first site address, of which fifty are read.
    const std::string profile = ChangedFixture("long.xml", [](CXmlDocument& doc) {
        CXmlNode group = doc.SelectSingleNode("//address_group");
        CXmlNode first = doc.SelectSingleNode("//address_group/address[1]");
        // A node has one place in a tree, so each pass needs its own deep copy. One address takes
        // about 51 characters with its separator, so fifty come to roughly 2,500, well over the
        // limit.
        for (int i = 0; i < 60; ++i)
            group.AppendChild(doc.ImportNode(first, true));
    });
    ASSERT_EQ(FormatProjAddress(profile.c_str()), 0);
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(profile));
    const std::string stored = doc.SelectSingleNode("//location_descr").GetText();
    EXPECT_EQ(stored.size(), 2000u);
    // rfind with position 0 can match only at the start, so this shows that the cut takes the end
    // of the text and keeps its beginning.
    EXPECT_EQ(stored.rfind("Main Road, North Road, 10 Main Road", 0), 0u);
}

TEST_F(AddressFormatTest, MemberAddressWithTheCallersSeparator)
{
    const std::string profile = CopyOfFixture();
    struct Case {
        const char* ic;
        const char* country;
        const char* separator;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"S1234567D", "SINGAPORE", "{LF}", "10 Main Road{LF}#03-05{LF}Tower One{LF}Singapore 123456"},
        {"S1234567D", "SINGAPORE", ", ", "10 Main Road, #03-05, Tower One, Singapore 123456"},
        {"E7654321", "MALAYSIA", "{LF}", "8 North Road{LF}PLAZA MALL"},  // flag "f", no postal code
        {"X'9\"1", "SINGAPORE", "{LF}", "0A{LF}Street 9"},             // free-text lines
        {"X'9\"1", "SINGAPORE", "\r\n", "0A\r\nStreet 9"},
        {"nobody", "SINGAPORE", "{LF}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Room for the address text, four separators and the terminator: "{LF}" adds 16 bytes,
        // "\r\n" adds 8. The 'x' filling means that a terminator has to come from the call itself.
        std::vector<char> buffer(XLVSDK_MEMBER_ADDRESS_TEXT + 4 * strlen(c.separator) + 1, 'x');
        ASSERT_EQ(FormatMemberAddr(profile.c_str(), c.ic, c.country, c.separator, buffer.data()), 0);
        EXPECT_EQ(std::string(buffer.data()), c.text);
    }

    char buffer[400];
    // Filled so that the '\0' expected below can only have been written by the failing call.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(FormatMemberAddr((m_tmp / "missing.xml").c_str(), "S1234567D", "SINGAPORE", "{LF}", buffer), 2);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(AddressFormatTest, MemberFreeTextLines)
{
    struct Case {
        std::vector<std::string> lines;
        std::string flag;
        std::string text;
    };
    // A line of one character is padded with a zero, "A" to "0A" and "4" to "04", while longer
    // lines stay. Empty or blank lines are skipped together with their separator. The flags "N",
    // "X" and empty all lead to the free-text lines.
    const std::vector<Case> cases = {
        {{"A", "", "Street 9", ""}, "N", "0A{LF}Street 9"},
        {{"", "", "", "4"}, "", "04"},
        {{"Blk 5", "  ", "", "Singapore 123456"}, "", "Blk 5{LF}Singapore 123456"},
        {{"", "", "", ""}, "", ""},
        {{"1", "2", "3", "4"}, "X", "01{LF}02{LF}03{LF}04"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The counter gives each case a file of its own, as these cases carry no name to build one
        // from.
        const std::string profile = ChangedFixture("lines" + std::to_string(n++) + ".xml", [&](CXmlDocument& doc) {
            for (int i = 0; i < 4; ++i)
                SetText(doc, "//member[3]/address" + std::to_string(i + 1), c.lines[static_cast<std::size_t>(i)]);
            SetText(doc, "//member[3]/address_type_flag", c.flag);
        });
        char buffer[400];
        ASSERT_EQ(FormatMemberAddr(profile.c_str(), "X'9\"1", "SINGAPORE", "{LF}", buffer), 0);
        EXPECT_EQ(std::string(buffer), c.text);
    }
}

TEST(ReplaceLineFeedTest, MarkersBecomeTheSeparator)
{
    struct Case {
        const char* text;
        const char* separator;
        const char* expected;
    };
    // Markers at the ends and side by side are each replaced, and an empty separator simply
    // removes them. In "a{{LF}LF}b" only the inner marker matches; the "{" and "LF}" around it
    // stay, giving "a{-LF}b".
    const Case cases[] = {
        {"a{LF}b", ", ", "a, b"},
        {"no marker", "\r\n", "no marker"},
        {"{LF}a{LF}{LF}", "\r\n", "\r\na\r\n\r\n"},
        {"a{LF}b", "", "ab"},
        {"a{LF}b", "{LF}{LF}", "a{LF}{LF}b"},  // the separator is not replaced again
        {"a{{LF}LF}b", "-", "a{-LF}b"},
        {"", "x", ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(ReplaceLineFeed(c.text, c.separator, buffer), 0);
        EXPECT_STREQ(buffer, c.expected) << c.text;
        // The byte just after the terminator must still hold the filling. For "a, b" that is
        // buffer[5], so a write past the end of the result would show here.
        EXPECT_EQ(buffer[strlen(c.expected) + 1], 'x');
    }
}

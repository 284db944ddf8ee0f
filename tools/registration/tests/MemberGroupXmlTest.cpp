// The member_group element of the profile file, both ways: members stored
// through the page are written as the hand-written golden file; the golden
// file, and member elements that are partial or hostile, load back.
#include "Golden.h"
#include "RegistrationTestSupport.h"
#include "SortListCtrl.h"
#include "XLVSdk.h"
#include "XmlDoc.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace brevant_test {
namespace {

// Reads in binary, so line endings reach the golden comparison byte for byte. A file that cannot
// be opened is not reported here: it gives an empty string, and the comparison then fails.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The three members of the golden file, as the user enters them.
std::vector<CMemberFields> GoldenMembers()
{
    // The number is given without its prefix letter; stored, it becomes S1234567D, which the load
    // test expects in column 2.
    CMemberFields tan = ValidMember("TAN AH KOW", "1234567D");
    tan.building = "TOWER ONE";
    tan.level = "05";
    tan.unit = "12";
    tan.mobile = "91234567";
    SetRoles(tan, {{"ARCHITECT", "1234"}, {"DEVELOPER", ""}});

    // A passport holder with an address in free lines. Fields that are not set here keep the
    // defaults of CMemberFields.
    CMemberFields lim;
    lim.name = "LIM SIEW LING";
    lim.identityType = "N";
    lim.passport = "E1234567";
    lim.country = "Malaysia";
    lim.designation = "ENGINEER";
    // A role no longer in the code table keeps its description and has no code.
    SetRoles(lim, {{"PROFESSIONAL ENGINEER", "5678"}, {"CLERK OF WORKS", ""}});
    lim.formatted = false;
    lim.lines[0] = "12 JALAN AMPANG";
    lim.lines[1] = "KUALA LUMPUR";
    lim.mobile = "60123456789";
    lim.email = "lim@example.my";
    lim.email2 = "lim2@example.my";

    // The third identity type: O takes its number from otherId, where N takes it from passport.
    CMemberFields ong;
    ong.name = "ONG BENG";
    ong.identityType = "O";
    ong.otherId = "WP-778899";
    SetRoles(ong, {{"DEVELOPER", ""}});
    // A road that is no longer active: its name is written, its code is not.
    ong.road = "OLD JETTY ROAD";
    ong.block = "7";
    ong.postal = "098765";
    ong.tel = "62223333";
    ong.ext = "12";
    ong.pager = "81112222";
    ong.fax = "62224444";
    ong.email = "ong@example.sg";
    // The order matters: it becomes the order of the table rows and of the member elements, and
    // the load test addresses these members as rows 0 to 2.
    return {tan, lim, ong};
}

// A profile document holding an empty member_group, as the main dialog makes it.
CXmlDocument* NewProfile(CXmlNode& group)
{
    // The caller gets the document and must release it through SaveXMLAndReleaseDoc. The group
    // handed back is a node of that document, so it must not be used after the release.
    CXmlDocument* doc = CreateXMLDoc();
    AddProcessingInstruction(doc, "xml", "version=\"1.0\" ");
    AddProcessingInstruction(doc, "xml-stylesheet", "type=\"text/xsl\" href=\"ZU_Project.xsl\"");
    AddProcessingInstruction(doc, "filetype", "type=\"MasterProfile\"");
    const CXmlNode root = GetNode(doc, doc->DocumentNode(), "zuroot", 1, "");
    const CXmlNode project = GetNode(doc, root, "project", 1, "");
    group = GetNode(doc, project, "member_group", 1, "");
    return doc;
}

using MemberGroupXml = MemberInfoTest;

// Enters the members through the controls rather than into the table, so the page's checks, the
// storing and the writing are all covered by one comparison.
TEST_F(MemberGroupXml, MembersStoredThroughThePageAreWrittenAsTheGoldenFile)
{
    Show();
    std::vector<CMemberFields> members = GoldenMembers();
    // Only the first may be the co-ordinator.
    for (std::size_t i = 1; i < members.size(); ++i)
        members[i].coordinator = false;
    // Stops at the first member that is refused and prints the page's message, which is easier to
    // read than a difference from the golden file.
    for (const CMemberFields& member : members) {
        Add(member);
        ASSERT_TRUE(m_prompter.Messages().empty()) << m_prompter.Messages().back().text;
    }
    ASSERT_EQ(Page().GetMemberCount(), 3);

    CXmlNode group;
    CXmlDocument* doc = NewProfile(group);
    EXPECT_EQ(Page().SaveToXml(doc, group), "");
    const fs::path file = m_files.Path() / "MasterProfile.XML";
    // This call writes the file and also ends the life of doc and group. It has to come before
    // ReadFile and xmllint, which both work on the finished file.
    ASSERT_EQ(SaveXMLAndReleaseDoc(doc, file.c_str(), 1), 0);
    EXPECT_TRUE(MatchesGolden(ReadFile(file), SourcePath("tools/registration/tests/golden/member-group.xml")));
    // Checks only that the XML is well-formed. The tool must be on the path: the shell returns a
    // non-zero status for an unknown command, and the test fails. The single quotes keep a path
    // with spaces in one piece.
    const std::string lint = "xmllint --noout '" + file.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(lint.c_str()), 0) << "xmllint refuses the file";
}

// Not an exact round trip: what is stored by code comes back through the code table, so Ong's road
// and Lim's second role lose their descriptions although the file holds the names.
TEST_F(MemberGroupXml, TheGoldenFileLoadsBackWithTodaysCodeTable)
{
    CXmlDocument* doc = LoadXMLDoc(SourcePath("tools/registration/tests/golden/member-group.xml").c_str());
    ASSERT_NE(doc, nullptr);
    // The 0 asks for an existing node, where NewProfile passes 1 to have missing ones made.
    const CXmlNode group = GetNode(doc, doc->DocumentNode(), "/zuroot/project/member_group", 0, "");
    EXPECT_EQ(Page().LoadFromXml(doc, group), "");
    // The document goes before any cell is read, so the table must hold its own copies of the
    // texts.
    SaveXMLAndReleaseDoc(doc, "", 1);

    // A reference, not a copy: after Show() the last check reads the page's table as it is then.
    const CRecordTable& t = Page().m_table;
    ASSERT_EQ(t.GetRowCount(), 3);
    // Columns follow the order of the member's child elements, except that the road code has none:
    // 2 is the identity number, 13 the road, 14 the postal code, 15 and 16 address lines, 20 to 23
    // extension, mobile, pager and fax.
    struct {
        int row, col;
        const char* text;
    } const cells[] = {
        {0, 0, "TAN AH KOW"}, {0, 1, "Y"},          {0, 2, "S1234567D"}, {0, 3, "Singapore"},
        {0, 4, "Y"},          {0, 5, "TAN & PARTNERS"}, {0, 8, "Y"},     {0, 13, "ORCHARD ROAD"},
        {0, 14, "238801"},    {0, 21, "91234567"},  {0, 24, "tan@example.sg"},
        {1, 1, "N"},          {1, 2, "E1234567"},   {1, 4, "N"},         {1, 8, "N"},
        {1, 15, "12 JALAN AMPANG"}, {1, 16, "KUALA LUMPUR"}, {1, 25, "lim2@example.my"},
        {2, 1, "O"},          {2, 2, "WP-778899"},  {2, 8, "Y"},
        // The road is read by its code, which the inactive road no longer has.
        {2, 13, ""},          {2, 20, "12"},        {2, 22, "81112222"}, {2, 23, "62224444"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(t.GetAt(c.row, c.col), c.text) << "row " << c.row << ", column " << c.col;
    // Roles are read by their codes: an inactive or missing code gives an empty description.
    ASSERT_NE(t.GetRowTable(0), nullptr);
    // Each member row owns a nested table of roles, with the description in column 0 and the
    // professional number in column 1.
    EXPECT_EQ(t.GetRowTable(0)->GetRowCount(), 2);
    EXPECT_EQ(t.GetRowTable(0)->GetAt(0, 0), "ARCHITECT");
    EXPECT_EQ(t.GetRowTable(0)->GetAt(0, 1), "1234");
    EXPECT_EQ(t.GetRowTable(1)->GetAt(1, 0), "");
    EXPECT_EQ(t.GetRowTable(2)->GetRowCount(), 1);

    // Shown in the list: the co-ordinator marked, roles joined; the table keeps no mark.
    Show();
    ASSERT_EQ(ListNames(), (std::vector<std::string>{"* TAN AH KOW", "LIM SIEW LING", "ONG BENG"}));
    EXPECT_EQ(List()->GetItemText(0, 7).toStdString(), "ARCHITECT, DEVELOPER");
    // Lim's second role has an empty description, and the joined text shows neither it nor a
    // dangling comma.
    EXPECT_EQ(List()->GetItemText(1, 7).toStdString(), "PROFESSIONAL ENGINEER");
    EXPECT_EQ(t.GetAt(0, 0), "TAN AH KOW");
}

// One load: the elements to read and the checks to run on the table they leave.
struct CLoadCase {
    const char* what;
    std::string inner;  // the children of member_group
    std::function<void(const CRecordTable&)> expect;
};

std::string Cell(const CRecordTable& t, int row, int col)
{
    return t.GetAt(row, col);
}

// None of these inputs is an error to the loader: it takes what it can read and falls back to
// empty cells or default flags.
TEST_F(MemberGroupXml, PartialAndHostileMembersLoadWithoutHarm)
{
    const std::string longName(5000, 'A');
    const std::vector<CLoadCase> cases = {
        {"no member", "", [](const CRecordTable& t) { EXPECT_EQ(t.GetRowCount(), 0); }},
        {"a member without children: empty cells, unformatted, not the co-ordinator, no roles", "<member/>",
         [](const CRecordTable& t) {
             // A failed ASSERT leaves only this lambda, so the remaining cases still run.
             ASSERT_EQ(t.GetRowCount(), 1);
             // Covers columns 0 to 25. The three skipped ones are flags, which have a default
             // instead of an empty text.
             for (int col = 0; col < 26; ++col) {
                 if (col != 1 && col != 4 && col != 8) {
                     EXPECT_EQ(Cell(t, 0, col), "") << col;
                 }
             }
             EXPECT_EQ(Cell(t, 0, 1), "O");
             EXPECT_EQ(Cell(t, 0, 4), "N");
             EXPECT_EQ(Cell(t, 0, 8), "N");
             // A member without roles still has a role table, with no rows, so readers need not
             // expect null here.
             ASSERT_NE(t.GetRowTable(0), nullptr);
             EXPECT_EQ(t.GetRowTable(0)->GetRowCount(), 0);
         }},
        {"flags the pages do not know read as their defaults",
         "<member><ic_flag>X</ic_flag><project_coordinator_flag>y</project_coordinator_flag>"
         "<address_type_flag>f</address_type_flag></member>"
         "<member><ic_flag>N</ic_flag><project_coordinator_flag>Y</project_coordinator_flag>"
         "<address_type_flag>F</address_type_flag></member>",
         [](const CRecordTable& t) {
             ASSERT_EQ(t.GetRowCount(), 2);
             // The flags are compared with case: y and f are not Y and F, and so read as N.
             EXPECT_EQ(Cell(t, 0, 1), "O");
             EXPECT_EQ(Cell(t, 0, 4), "N");
             EXPECT_EQ(Cell(t, 0, 8), "N");
             EXPECT_EQ(Cell(t, 1, 1), "N");
             EXPECT_EQ(Cell(t, 1, 4), "Y");
             // The address flag changes its letter on the way: F in the file is Y in the table.
             EXPECT_EQ(Cell(t, 1, 8), "Y");
         }},
        {"the first of twice the same child counts; other elements and deeper members are ignored",
         "<note>x</note><member><member_name>FIRST</member_name><member_name>SECOND</member_name></member>"
         "<wrapper><member><member_name>DEEP</member_name></member></wrapper>",
         [](const CRecordTable& t) {
             // Only direct children of member_group count, so the member inside wrapper adds no
             // row.
             ASSERT_EQ(t.GetRowCount(), 1);
             EXPECT_EQ(Cell(t, 0, 0), "FIRST");
         }},
        {"codes that are unknown, inactive or look like SQL give empty descriptions",
         "<member><road_code>R01' OR '1'='1</road_code><member_role_group>"
         "<member_role><member_role_code>ARCH' OR '1'='1</member_role_code><professional_no>1</professional_no>"
         "</member_role><member_role><member_role_code>OLD</member_role_code></member_role>"
         "<other/><member_role/></member_role_group></member>",
         [](const CRecordTable& t) {
             ASSERT_EQ(t.GetRowCount(), 1);
             EXPECT_EQ(Cell(t, 0, 13), "");
             const CRecordTable* roles = t.GetRowTable(0);
             ASSERT_NE(roles, nullptr);
             // Three rows from four children: the two roles with useless codes and the empty
             // member_role each make one, while the element named other is passed over.
             ASSERT_EQ(roles->GetRowCount(), 3);
             for (int r = 0; r < 3; ++r)
                 EXPECT_EQ(roles->GetAt(r, 0), "") << r;
             // The professional number survives although its role's code was not found.
             EXPECT_EQ(roles->GetAt(0, 1), "1");
         }},
        {"over-long text, markup and control characters are kept as they are",
         "<member><member_name>" + longName + "</member_name><firm_name>A<b>B</b>C</firm_name>"
         "<designation>LINE&#10;BREAK&#9;</designation></member>",
         [longName](const CRecordTable& t) {
             ASSERT_EQ(t.GetRowCount(), 1);
             EXPECT_EQ(Cell(t, 0, 0), longName);
             // The text of nested elements is joined in document order: A, B and C give ABC.
             EXPECT_EQ(Cell(t, 0, 5), "ABC");
             // Character references arrive as a real line break and tab, and the trailing tab is
             // not trimmed.
             EXPECT_EQ(Cell(t, 0, 6), "LINE\nBREAK\t");
         }},
    };
    for (const CLoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Loaded first so that each case also proves that loading replaces the members: if it
        // appended, the case without a member would find one row.
        LoadGroup("<member><member_name>STALE</member_name></member>");
        LoadGroup(c.inner);
        c.expect(Page().m_table);
    }
}

// Starts from a single name, so the other values in the list below show what an empty cell or a
// default flag is written as.
TEST_F(MemberGroupXml, APartialMemberIsWrittenWithEveryChildInOrder)
{
    LoadGroup("<member><member_name>ONLY NAME</member_name></member>");
    CXmlNode group;
    CXmlDocument* doc = NewProfile(group);
    Page().SaveToXml(doc, group);
    std::vector<std::string> names;
    const CXmlNode member = group.FirstChildElement("member");
    // Name and text are copied into strings here because the nodes go with the document, which is
    // released before the comparison.
    for (CXmlNode child = member.FirstChildElement(); child; child = child.NextSiblingElement())
        names.push_back(child.GetName() + "=" + child.GetText());
    SaveXMLAndReleaseDoc(doc, "", 1);
    // There are 27 children for 26 columns, since the road gives both its name and its code. Empty
    // values are written as empty elements, not left out.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "member_name=ONLY NAME", "ic_flag=O", "ic_passport_no=", "country=",
                         "project_coordinator_flag=N", "firm_name=", "designation=", "member_role_group=",
                         "address_type_flag=N", "building_name=", "house_block_no=", "level_no=", "unit_no=",
                         "road_code_desc=", "road_code=", "postal_code=", "address1=", "address2=", "address3=",
                         "address4=", "tel_no=", "tel_ext_no=", "mobile_no=", "pager_no=", "fax_no=",
                         "email_address1=", "email_address2="}));
}

// A null node differs from an empty member_group: the empty element clears the table, the null
// node leaves it alone.
TEST_F(MemberGroupXml, NoElementLeavesTheMembersAsTheyWere)
{
    LoadGroup("<member><member_name>KEPT</member_name></member>");
    CXmlDocument doc;
    EXPECT_EQ(Page().LoadFromXml(&doc, CXmlNode()), "");
    ASSERT_EQ(Page().GetMemberCount(), 1);
    EXPECT_EQ(Page().m_table.GetAt(0, 0), "KEPT");
}

// Loading and showing accept what storing refuses. Row 1 is tried first, then row 0, each with
// Update on the unedited member.
TEST_F(MemberGroupXml, HostileMembersCanBeShownLoadedAndAreRefusedWhenStored)
{
    LoadGroup("<member><member_name>" + std::string(80, 'B') + "</member_name><ic_flag>N</ic_flag>"
              "<ic_passport_no>P1</ic_passport_no><country>Atlantis</country></member>"
              "<member><member_name>SHORT</member_name><ic_flag>Q</ic_flag><ic_passport_no>X&#127;Y</ic_passport_no>"
              "<country>Singapore</country><email_address1>a@b.c</email_address1></member>");
    Show();
    ClickRow(1);
    ASSERT_EQ(CurrentRow(), 1);
    // An unknown identity type is shown as other identification and, unedited,
    // counts as no edit.
    const CMemberFields shown = PageFields();
    EXPECT_EQ(shown.identityType, "O");
    // The escape ends after 7F because Y is not a hexadecimal digit. The control character must
    // reach the sheet unchanged.
    EXPECT_EQ(shown.otherId, "X\x7FY");
    EXPECT_TRUE(Page().ResetDetails(true, false));
    Click(1012);
    ASSERT_EQ(m_prompter.Messages().size(), 1u);
    EXPECT_EQ(m_prompter.Messages()[0].caption, "Input Error");
    EXPECT_NE(m_prompter.Messages()[0].text.find("Others: Invalid Input"), std::string::npos)
        << m_prompter.Messages()[0].text;

    // Leaving it asks nothing; the next member's country is kept although the
    // list lacks it, and its over-long name is shown whole and refused when stored.
    m_prompter.Clear();
    // The refused update left the sheet as it was loaded, so moving to another row finds nothing
    // pending.
    ClickRow(0);
    ASSERT_EQ(CurrentRow(), 0);
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_EQ(Page().m_general.m_strName.size(), 80);
    EXPECT_EQ(Page().m_general.m_strCountry.toStdString(), "Atlantis");
    Click(1012);
    ASSERT_FALSE(m_prompter.Messages().empty());
    EXPECT_NE(m_prompter.Messages()[0].text.find("66"), std::string::npos) << m_prompter.Messages()[0].text;
    // Both refused updates must leave the table with the loaded values, including the control
    // character in the other row.
    EXPECT_EQ(Page().m_table.GetAt(0, 0), std::string(80, 'B'));
    EXPECT_EQ(Page().m_table.GetAt(1, 2), "X\x7FY");
}

}  // namespace
}  // namespace brevant_test

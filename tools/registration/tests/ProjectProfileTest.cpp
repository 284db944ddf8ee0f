// The project information page and its land pages writing and reading the
// "profile" element of the profile file, against golden files written by hand
// from the file's format, with the time zone fixed.
#include "Golden.h"
#include "ProjectRules.h"
#include "RegistrationTestSupport.h"
#include "TempDir.h"
#include "XLVSdk.h"
#include "XmlDoc.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace brevant_test;

namespace {

// A profile document as the main dialog starts one: the three processing
// instructions, zuroot with the authority id, project and profile.
class CProfileDocument {
public:
    // The document starts empty, so the nodes are requested with 1 to have them made. The golden
    // comparison covers the whole file, so the order of the instructions and elements matters as
    // much as their content.
    CProfileDocument() : m_doc(CreateXMLDoc())
    {
        AddProcessingInstruction(m_doc, "xml", "version=\"1.0\" ");
        AddProcessingInstruction(m_doc, "xml-stylesheet", "type=\"text/xsl\" href=\"ZU_Project.xsl\"");
        AddProcessingInstruction(m_doc, "filetype", "type=\"MasterProfile\"");
        const CXmlNode root = GetNode(m_doc, m_doc->DocumentNode(), "zuroot", 1, "");
        GetNode(m_doc, GetNode(m_doc, root, "authority", 1, ""), "id", 1, "KTRW");
        m_profile = GetNode(m_doc, GetNode(m_doc, root, "project", 1, ""), "profile", 1, "");
    }
    // Here the profile is looked up with 0, as a loaded file should already hold it. If loading
    // fails, m_profile keeps its default value, so a test has to check Doc() before using
    // Profile().
    explicit CProfileDocument(const std::string& path) : m_doc(LoadXMLDoc(path.c_str()))
    {
        if (m_doc != nullptr)
            m_profile = GetNode(m_doc, m_doc->DocumentNode(), "zuroot/project/profile", 0, "");
    }
    // The empty path and the 1 release the document without writing a file. This object owns the
    // document, and a copy would release it a second time, hence the deleted copy operations.
    ~CProfileDocument() { SaveXMLAndReleaseDoc(m_doc, "", 1); }
    CProfileDocument(const CProfileDocument&) = delete;
    CProfileDocument& operator=(const CProfileDocument&) = delete;

    CXmlDocument* Doc() const { return m_doc; }
    CXmlNode Profile() const { return m_profile; }
    std::string Text(const char* path) const { return GetNodeTextXPath(m_doc, m_profile, path, "<none>"); }
    // The file as saved.
    std::string Saved(const CTempDir& dir) const
    {
        // The last argument 0 keeps the document alive after the write, since the destructor still
        // has to release it. EXPECT is used because an ASSERT cannot stand in a function that
        // returns a value.
        const std::filesystem::path path = dir / "MasterProfile.XML";
        EXPECT_EQ(SaveXMLAndReleaseDoc(m_doc, path.c_str(), 0), 0);
        return ReadFile(path);
    }

private:
    CXmlDocument* m_doc;
    CXmlNode m_profile;
};

class ProjectProfile : public ::testing::Test {
protected:
    // The page has no parent and is not shown: these tests work on its members and tables
    // directly, without any exchange with the controls.
    ProjectProfile() : m_info(nullptr) {}

    static std::time_t Time(const char* text) { return ParseDate(text); }
    // Cells are written from column 0 upwards; columns beyond the given cells are left as AddRow
    // made them.
    static void AddRow(CRecordTable& table, const std::vector<std::string>& cells)
    {
        const int row = table.AddRow();
        for (std::size_t c = 0; c < cells.size(); ++c)
            table.SetAt(row, static_cast<int>(c), cells[c]);
    }
    // The values are chosen to show mistakes in the file. The serial 7 must come out padded, the
    // title holds characters that XML has to escape, the end date has seconds other than zero, and
    // the second lot has an empty plot. A change here needs the same change in
    // project-profile.xml.
    void FillAsTheGolden()
    {
        m_info.m_strProfNo = QStringLiteral("A1234");
        m_info.m_strSerialNo = QStringLiteral("7");
        m_info.m_strYear = QStringLiteral("2026");
        m_info.m_strTitle = QStringLiteral("EXTENSION OF WAREHOUSE & OFFICE <BLOCK B> \"EAST\"");
        m_info.m_commence = Time("01/03/2026 09:30:00");
        m_info.m_complete = Time("30/11/2027 18:00:05");
        m_info.m_strCategory = QStringLiteral("INDUSTRIAL");
        m_info.m_strClassification = QStringLiteral("ADDITION AND ALTERATION");
        m_info.m_strLandOwnership = QStringLiteral("PRIVATE");
        AddRow(m_info.m_mukimTS.m_table, {"MUKIM 05", "12", "345", "Y"});
        AddRow(m_info.m_mukimTS.m_table, {"TOWN SUBDIVISION 17", "", "77", "N"});
        AddRow(m_info.m_address.m_table, {"TOWER A", "10", "5", "12", "MAIN ROAD", "238801"});
        m_info.m_siteDesc.m_strSiteDesc = QStringLiteral("VACANT LAND BESIDE THE CANAL");
        AddRow(m_info.m_siteDesc.m_roads, {"BEACH ROAD"});
        AddRow(m_info.m_siteDesc.m_roads, {"NORTH ROAD"});
    }
    static std::filesystem::path Golden(const char* name)
    {
        return SourcePath(std::string("tools/registration/tests/golden/") + name);
    }

    // The order of these members matters. The zone is fixed before any date is converted, and
    // m_tables creates the QApplication that must exist before m_info, a widget, can be built.
    // Destruction runs the other way, so the page goes while the tables are still there.
    CFixedTimeZone m_zone;
    CProjectTablesFixture m_tables;
    CTempDir m_dir;
    CPropPageProjectInfo m_info;
};

TEST_F(ProjectProfile, SavesTheProfileElementAsTheFormatSays)
{
    FillAsTheGolden();
    CProfileDocument doc;
    // An empty text returned means that the save succeeded.
    EXPECT_EQ(m_info.SaveToXml(doc.Doc(), doc.Profile()), "");
    // Saving also composes the new reference: A1234, the serial 7 padded to five digits, and 2026.
    EXPECT_EQ(m_info.m_strNewReference, QStringLiteral("A1234-00007-2026"));
    const std::string saved = doc.Saved(m_dir);
    EXPECT_TRUE(MatchesGolden(saved, Golden("project-profile.xml")));
    std::string output;
    // A second parser confirms that the file is well formed. It reads the file that Saved has just
    // written to m_dir, so it has to come after that call; its messages are shown if it fails.
    EXPECT_EQ(RunCommand({"xmllint", "--noout", (m_dir / "MasterProfile.XML").string()}, &output), 0) << output;
}

TEST_F(ProjectProfile, ANewProfileSavedAtOnceHoldsEveryElementEmpty)
{
    // A fixed time for both dates lets the golden file name them, whatever the day of the run.
    m_info.m_commence = m_info.m_complete = Time("17/12/2026 08:00:00");
    m_info.m_strSerialNo.clear();
    CProfileDocument doc;
    m_info.SaveToXml(doc.Doc(), doc.Profile());
    EXPECT_TRUE(MatchesGolden(doc.Saved(m_dir), Golden("project-profile-new.xml")));
    // The test does not set the year, so the expected text takes it from the page. An empty
    // professional number leaves the leading hyphen, and the empty serial becomes 00000.
    EXPECT_EQ(m_info.m_strNewReference.toStdString(), "-00000-" + m_info.m_strYear.toStdString());
}

TEST_F(ProjectProfile, LoadsTheGoldenBackAndSavesItUnchanged)
{
    const CProfileDocument golden(Golden("project-profile.xml").string());
    ASSERT_NE(golden.Doc(), nullptr);
    // Set before the load. The professional number, serial and year expected below are the three
    // parts of this reference.
    m_info.m_strOldReference = QStringLiteral("A1234-00007-2026");
    m_info.LoadFromXml(golden.Doc(), golden.Profile());
    EXPECT_EQ(m_info.m_strProfNo, QStringLiteral("A1234"));
    EXPECT_EQ(m_info.m_strSerialNo, QStringLiteral("00007"));
    EXPECT_EQ(m_info.m_strYear, QStringLiteral("2026"));
    EXPECT_EQ(m_info.m_strTitle, QStringLiteral("EXTENSION OF WAREHOUSE & OFFICE <BLOCK B> \"EAST\""));
    EXPECT_EQ(m_info.m_commence, Time("01/03/2026 09:30:00"));
    EXPECT_EQ(m_info.m_complete, Time("30/11/2027 18:00:05"));
    EXPECT_EQ(m_info.m_strCategory, QStringLiteral("INDUSTRIAL"));
    EXPECT_EQ(m_info.m_strLandOwnership, QStringLiteral("PRIVATE"));
    // Fatal, because the cells of row 1 are read next.
    ASSERT_EQ(m_info.m_mukimTS.GetRowCount(), 2);
    EXPECT_EQ(m_info.m_mukimTS.m_table.GetAt(1, 0), "TOWN SUBDIVISION 17");
    EXPECT_EQ(m_info.m_mukimTS.m_table.GetAt(1, 1), "");
    ASSERT_EQ(m_info.m_address.GetRowCount(), 1);
    EXPECT_EQ(m_info.m_address.m_table.GetAt(0, 4), "MAIN ROAD");
    ASSERT_EQ(m_info.m_siteDesc.GetRoadCount(), 2);
    EXPECT_EQ(m_info.m_siteDesc.m_roads.GetAt(1, 0), "NORTH ROAD");

    // Saved into a fresh element, as Ok rebuilds it: the same bytes, the
    // dates to the second.
    CProfileDocument doc;
    // The page now holds nothing but what it loaded, so equal bytes show that loading lost nothing
    // the save needs.
    m_info.SaveToXml(doc.Doc(), doc.Profile());
    EXPECT_TRUE(MatchesGolden(doc.Saved(m_dir), Golden("project-profile.xml")));
}

// The second save meets the rows of the first one and has to replace them: two lots must stay two
// and not become four.
TEST_F(ProjectProfile, SavingTwiceIntoOneElementWritesEachRowOnce)
{
    FillAsTheGolden();
    CProfileDocument doc;
    m_info.SaveToXml(doc.Doc(), doc.Profile());
    m_info.SaveToXml(doc.Doc(), doc.Profile());
    EXPECT_TRUE(MatchesGolden(doc.Saved(m_dir), Golden("project-profile.xml")));
}

TEST_F(ProjectProfile, CodesNoLongerInTheTablesReadAsEmptyDescriptionsAndAreSavedAsTheyCame)
{
    // CAT09 and OLD are seeded with status I, GONE is not seeded at all, and R99 is outside the
    // seeded roads R01 to R07. The description elements hold texts that must not turn up in the
    // page. The second lot lists its children in another order and has a lower-case flag.
    const char* const text =
        "<profile>"
        "<category_code>CAT09</category_code>"                   // inactive
        "<classification_code>GONE</classification_code>"        // unknown
        "<category_code_desc>IGNORED</category_code_desc>"
        "<lotmkts_group>"
        "<lotmkts><mk_ts_code>OLD</mk_ts_code><lot_no>1</lot_no><part_lot_flag>N</part_lot_flag></lotmkts>"
        "<lotmkts><mk_ts_code_desc>NOT READ</mk_ts_code_desc><mk_ts_code>M1</mk_ts_code><plot_no>P</plot_no>"
        "<lot_no>2</lot_no><part_lot_flag>y</part_lot_flag></lotmkts>"
        "</lotmkts_group>"
        "<address_group><address><road_code>R99</road_code><postal_code>111111</postal_code></address></address_group>"
        "<road_group><road>R99</road><road>R01</road></road_group>"
        "</profile>";
    CXmlDocument* loaded = CreateXMLDoc();
    ASSERT_TRUE(loaded->LoadMemory(text));
    m_info.LoadFromXml(loaded, loaded->Root());
    // The description is looked up from the code, so neither the stored IGNORED nor the inactive
    // entry's own description appears.
    EXPECT_EQ(m_info.m_strCategory, QString());
    EXPECT_EQ(m_info.m_strClassification, QString());
    ASSERT_EQ(m_info.m_mukimTS.GetRowCount(), 2);
    EXPECT_EQ(m_info.m_mukimTS.m_table.GetAt(0, 0), "");
    EXPECT_EQ(m_info.m_mukimTS.m_table.GetAt(0, 1), "") << "a missing child reads as empty";
    // M1 is active and gives its table description, although the element says NOT READ.
    EXPECT_EQ(m_info.m_mukimTS.m_table.GetAt(1, 0), "MUKIM 1");
    EXPECT_EQ(m_info.m_address.m_table.GetAt(0, 4), "");
    ASSERT_EQ(m_info.m_siteDesc.GetRoadCount(), 2);
    EXPECT_EQ(m_info.m_siteDesc.m_roads.GetAt(0, 0), "");
    // Rows are only read: nothing was added to them.
    EXPECT_TRUE(loaded->Root().FirstChildElement("lotmkts_group").FirstChildElement("lotmkts").FirstChildElement(
                    "plot_no").IsNull());
    // Released before the save below, so the codes written there can come only from what the page
    // itself kept.
    SaveXMLAndReleaseDoc(loaded, "", 1);

    // Nobody chose another value: each code is saved as it came.
    CProfileDocument doc;
    m_info.SaveToXml(doc.Doc(), doc.Profile());
    EXPECT_EQ(doc.Text("category_code_desc"), "");
    EXPECT_EQ(doc.Text("category_code"), "CAT09");
    EXPECT_EQ(doc.Text("classification_code"), "GONE");
    // XPath counts from 1, so lotmkts[1] is row 0 of the table.
    EXPECT_EQ(doc.Text("lotmkts_group/lotmkts[1]/mk_ts_code_desc"), "");
    EXPECT_EQ(doc.Text("lotmkts_group/lotmkts[1]/mk_ts_code"), "OLD");
    EXPECT_EQ(doc.Text("lotmkts_group/lotmkts[2]/mk_ts_code"), "M1");
    EXPECT_EQ(doc.Text("address_group/address/road_code"), "R99");
    EXPECT_EQ(doc.Text("road_group/road[1]"), "R99");
    EXPECT_EQ(doc.Text("road_group/road[2]"), "R01");
    // The first lot has no plot and gives "OLD Lot1"; the second gives "M1 PlotP Lot2 PT", its
    // flag y counting as Y. The address has no road name and leaves only its postal code. Of the
    // two roads R99 is skipped and R01 gives MAIN ROAD.
    EXPECT_EQ(doc.Text("location_descr"), "OLD Lot1, M1 PlotP Lot2 PT, Singapore 111111, MAIN ROAD")
        << "a lot gives its code; a road without a name nothing";
}

TEST_F(ProjectProfile, DatesThatAreNotDatesReadAsNow)
{
    // The first text has the right layout but names a day that does not exist, the second has
    // another layout, and the third is empty. The last is a real date and must be kept.
    const struct {
        const char* text;
        bool now;
    } cases[] = {
        {"31/02/2026 10:00:00", true},
        {"2026-03-01", true},
        {"", true},
        {"01/03/2026 09:30:00", false},
    };
    for (const auto& c : cases) {
        CXmlDocument* loaded = CreateXMLDoc();
        const std::string text = std::string("<profile><commence_date>") + c.text +
                                 "</commence_date><complete_date>" + c.text + "</complete_date></profile>";
        ASSERT_TRUE(loaded->LoadMemory(text));
        // The clock is read on both sides of the load, because the exact second used in between
        // cannot be known.
        const std::time_t before = std::time(nullptr);
        m_info.LoadFromXml(loaded, loaded->Root());
        const std::time_t after = std::time(nullptr);
        for (const std::time_t value : {m_info.m_commence, m_info.m_complete}) {
            if (c.now) {
                EXPECT_GE(value, before) << c.text;
                EXPECT_LE(value, after) << c.text;
            } else {
                // Formatting the value back compares it to the second, in the fixed time zone.
                EXPECT_EQ(FormatDate(value), c.text);
            }
        }
        SaveXMLAndReleaseDoc(loaded, "", 1);
    }
}

TEST_F(ProjectProfile, AnEmptyOrStrangeProfileLoadsWithoutLoss)
{
    // With the A and the nested B the title comes to 1502 characters. Element names are case
    // sensitive, so Title must not be taken for title.
    const std::string longTitle(1500, 'T');
    const std::string text = "<profile><Title>CASE DIFFERS</Title><title>A<b>B</b>" + longTitle +
                             "</title><lotmkts_group><lotmkts/><other/></lotmkts_group>"
                             "<address_group><address><building_name>&amp;&lt;</building_name></address>"
                             "</address_group></profile>";
    CXmlDocument* loaded = CreateXMLDoc();
    ASSERT_TRUE(loaded->LoadMemory(text));
    m_info.LoadFromXml(loaded, loaded->Root());
    EXPECT_EQ(m_info.m_strTitle.toStdString(), "AB" + longTitle) << "read whole, to be refused on Ok";
    EXPECT_EQ(m_info.m_mukimTS.GetRowCount(), 1) << "only lotmkts elements are rows";
    EXPECT_EQ(m_info.m_address.m_table.GetAt(0, 0), "&<");
    EXPECT_FALSE(m_info.CheckFieldContents().Passed());
    // What a page reads but the file lacks is made, empty, in memory.
    EXPECT_FALSE(loaded->Root().FirstChildElement("site_descr").IsNull());
    EXPECT_FALSE(loaded->Root().FirstChildElement("road_group").IsNull());
    SaveXMLAndReleaseDoc(loaded, "", 1);

    CXmlDocument* empty = CreateXMLDoc();
    ASSERT_TRUE(empty->LoadMemory("<profile/>"));
    // The same page is loaded again, still holding the first profile's title, lot and address. The
    // empty results below therefore show that a load clears what was there before.
    m_info.m_strOldReference.clear();
    m_info.LoadFromXml(empty, empty->Root());
    EXPECT_EQ(m_info.m_strTitle, QString());
    EXPECT_EQ(m_info.m_mukimTS.GetRowCount(), 0);
    EXPECT_EQ(m_info.m_address.GetRowCount(), 0);
    EXPECT_EQ(m_info.m_siteDesc.GetRoadCount(), 0);
    SaveXMLAndReleaseDoc(empty, "", 1);
}

}  // namespace

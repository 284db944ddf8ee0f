// The project export and import: the description against a file written by
// hand, the zip against unzip, the opening's version and name rules, a round
// trip, the table layout's passes with their logs, hostile files refused with
// nothing changed, and failures midway that leave nothing half made.

#include "TransferTestSupport.h"

#include "XmlDocument.h"
#include "transfer/ProjectExport.h"
#include "transfer/ProjectFormat.h"
#include "transfer/ProjectImport.h"

namespace fs = std::filesystem;

namespace {

// One row of a table-layout fixture: column name and text.
using CRow = std::vector<std::pair<std::string, std::string>>;

std::string Table(const std::string& name, const std::vector<CRow>& rows)
{
    std::string text = "<" + name + ">";
    for (const CRow& row : rows) {
        text += "<rec_group>";
        for (const auto& [column, value] : row)
            text += "<" + column + ">" + value + "</" + column + ">";
        text += "</rec_group>";
    }
    return text + "</" + name + ">";
}

CRow WorkRow(int id, int parent, const std::string& name, const std::string& type, const std::string& selected = "0")
{
    return {{"node_id", std::to_string(id)}, {"parent_node_id", std::to_string(parent)}, {"name", name},
            {"node_type", type},             {"checklist_id", "0"},                       {"selected", selected}};
}

CRow WorkFileRow(int id, const std::string& remarks)
{
    return {{"node_id", std::to_string(id)},   {"file_name", "ignored.bin"}, {"remarks", remarks},
            {"current_sub", "0"},              {"org_file_name", "BP1"},      {"org_form_type", "XFDL"},
            {"org_last_update", "05-jan-2004"}, {"up_to_date", "1"}};
}

CRow SubmitRow(int id, int parent, const std::string& name, const std::string& type)
{
    return {{"node_id", std::to_string(id)}, {"parent_node_id", std::to_string(parent)}, {"name", name},
            {"node_type", type},             {"submitted", "1"}};
}

CRow SubmitFileRow(int id)
{
    return {{"node_id", std::to_string(id)}, {"file_name", "x"},     {"remarks", "sent"},
            {"org_file_name", "BP2"},        {"org_form_type", "XFDL"}, {"org_last_update", ""}};
}

CRow SubmissionRefRow(int id)
{
    return {{"node_id", std::to_string(id)}, {"sub_ref", "x"},        {"sub_type", "1"},
            {"sub_date", "07-Mar-2004 14:05:09"}, {"total_packets", "3"}, {"current_packet", "3"},
            {"status", "SUCCESS"},           {"remarks", ""},         {"last_sub_user", "alice"}};
}

// The nine tables of a small project of both areas:
//   P9 (1) / Plans (2, FD) / a.pdf (3), b.pdf (4);  P9 (20) / S1 (21) / Forms (22, FD) / f.xfdl (23)
struct CTableFile {
    std::vector<CRow> ref{{{"project_ref", "P9"}, {"formatted_name", "Plant &amp; Nine"},
                           {"register_date", "05-Jan-2004 10:05:30"}, {"registered", "1"}}};
    std::vector<CRow> work{WorkRow(1, 0, "P9", "PJ"), WorkRow(2, 1, "Plans", "FD"), WorkRow(3, 2, "a.pdf", "FL", "1"),
                           WorkRow(4, 2, "b.pdf", "FL")};
    std::vector<CRow> workFiles{WorkFileRow(3, "first"), WorkFileRow(4, "second")};
    std::vector<CRow> submit{SubmitRow(20, 0, "P9", "PJ"), SubmitRow(21, 20, "S1", "SM"),
                             SubmitRow(22, 21, "Forms", "FD"), SubmitRow(23, 22, "f.xfdl", "FL")};
    std::vector<CRow> submitFiles{SubmitFileRow(23)};
    std::vector<CRow> submissions{SubmissionRefRow(21)};
    std::vector<CRow> recipients;
    std::vector<CRow> depends;
    std::vector<CRow> bills;
    std::string extraRoot;
    std::string prolog;
    bool bRecipientTable = true;

    std::string Xml() const
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + prolog + "<zuroot>" + extraRoot + "<table_group>" +
               Table("zu_projectref_table", ref) + Table("zu_workarea_table", work) +
               Table("zu_workfile_table", workFiles) + Table("zu_submitarea_table", submit) +
               Table("zu_submitfile_table", submitFiles) + Table("zu_submissionref_table", submissions) +
               (bRecipientTable ? Table("zu_recipientassign_table", recipients) : std::string()) +
               Table("zu_filedepend_table", depends) +
               Table("zu_bill_table", bills) + "</table_group></zuroot>";
    }
    std::vector<std::pair<std::string, std::string>> Entries() const
    {
        return {{"PROJECT.XML", Xml()}, {"W3.dat", "a data"}, {"W4.dat", "b data"}, {"S23.dat", "f data"}};
    }
};

class ProjectTransferTest : public TransferTest {
public:
    void SetUp() override
    {
        TransferTest::SetUp();
        UseProjects();
    }
    void UseProjects()
    {
        SetSwitch("Project_On", true);
        OpenDoc();
    }

    fs::path ProfileFolder() const { return m_pApp->DataRoot() / "ProjectProfile"; }

    //   Work Area:      P1 (1) / Plans (2, fixed) / a.pdf (3)
    //   Submitted Area: P1 (20) / S123 (21) / Forms (22, fixed) / f.xfdl (23)
    void BuildProject(bool bWork = true, bool bSubmitted = true)
    {
        Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, TYPE, FORMATTED_NAME, WORK_NODE_ID, SUBMIT_NODE_ID, REGISTERED, "
             "REGISTER_DATE) VALUES ('P1', 2, 'Plant One', ?, ?, 1, '2004-01-05 10:05:30')",
             {bWork ? 1 : 0, bSubmitted ? 20 : 0});
        WriteFile(ProfileFolder() / "P1" / "MasterProfile.XML",
                  "<?xml version=\"1.0\"?>\n<zuroot><project><reference_no>P1</reference_no></project></zuroot>\n");
        if (bWork) {
            Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, 'P1', 'PJ')");
            fs::create_directories(WorkFolder() / "P1");
            AddWorkFolder(2, 1, "Plans", true, "P1/Plans");
            AddWorkFile(3, 2, "a.pdf", "P1/Plans/a.pdf", "a data");
            Exec("UPDATE ZU_WORKFILE SET REMARKS='first', ORG_FILENAME='BP1', ORG_FORM_TYPE='XFDL', "
                 "ORG_LAST_UPDATE='2004-03-05 13:07:09', ORG_URI=7, UPTODATE=1 WHERE NODE_ID=3");
        }
        if (bSubmitted) {
            Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (20, 0, 'P1', 'PJ')");
            fs::create_directories(SubmitFolder() / "P1");
            Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) "
                 "VALUES (21, 20, 'S123', 'SM', 1)");
            Exec("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, SUB_DATE, STATUS, LAST_SUB_USER) "
                 "VALUES (21, 'S123', 1, '2004-03-07 14:05:09', 'SUCCESS', 'alice')");
            fs::create_directories(SubmitFolder() / "P1/S123");
            AddSubmittedFolder(22, 21, "Forms", "P1/S123/Forms");
            AddSubmittedFile(23, 22, "f.xfdl", "P1/S123/Forms/f.xfdl", "f data");
        }
        OpenDoc();
    }

    bool ExportProject(const fs::path& file)
    {
        CProjectExport exporter;
        if (!exporter.LoadProjects())
            return false;
        exporter.m_strExportFile = file.string();
        return exporter.OnExport();
    }

    // Opens the zip in a new project import; runs it over the boxes as opened.
    bool OpenProject(const fs::path& zip, CImportQuestions* pQuestions = nullptr)
    {
        m_pProject = std::make_unique<CProjectImport>();
        m_pProject->m_pQuestions = pQuestions;
        return m_pProject->Open(zip.string());
    }
    bool ImportProject(const fs::path& zip, CImportQuestions* pQuestions = nullptr)
    {
        return OpenProject(zip, pQuestions) && m_pProject->ImportProject();
    }
    fs::path Zip(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& name = "p.zip")
    {
        const fs::path zip = m_dir / name;
        MakeZip(zip, entries);
        return zip;
    }
    std::string Log() const { return m_pProject ? m_pProject->m_strLog : std::string(); }
    std::string Everything() { return AreasSnapshot() + "== profiles\n" + DiskSnapshot(ProfileFolder()); }

    std::unique_ptr<CProjectImport> m_pProject;
};

std::string NodeXml(const std::string& version, const std::string& name, const std::string& workRef,
                    const std::string& extraRoot = "")
{
    std::string text = "<?xml version=\"1.0\"?><ZUROOT";
    if (!version.empty())
        text += " version=\"" + version + "\"";
    text += " project_name=\"" + name + "\">" + extraRoot;
    if (!workRef.empty())
        text += "<Work_Area><PROJECT reference_no=\"" + workRef + "\" type=\"0\" register_status=\"0\"/></Work_Area>";
    return text + "</ZUROOT>";
}

// The log with every path beginning with "/", whichever form the folder
// import's lines give.
std::string Slashed(std::string log)
{
    for (const char* prefix : {"Imported folder ", "Imported file: "})
        for (std::size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1)) {
            const std::size_t path = at + std::strlen(prefix);
            if (path < log.size() && log[path] != '/')
                log.insert(path, "/");
        }
    return log;
}

}  // namespace

TEST(ProjectFormatTest, VersionRuleOverTheFirstThreeParts)
{
    const struct {
        const char* pszVersion;
        bool bAccepted;
    } cases[] = {{"2.4.1.0", true},  {"2.4.1.9", true},  {"2.1.0.0", true},  {"2.3.7.1", true},
                 {"2.0.9.0", false}, {"2.4.2.0", false}, {"3.0.0.0", false}, {"2.5.0.0", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsProjectVersionAccepted(c.pszVersion, "2.4.1.0"), c.bAccepted) << c.pszVersion;
}

TEST(ProjectFormatTest, TableNumbersFlagsAndAmounts)
{
    EXPECT_EQ(ReadTableNumber(" 17x"), 17);
    EXPECT_EQ(ReadTableNumber("-3"), -3);
    EXPECT_EQ(ReadTableNumber("abc"), 0);
    EXPECT_EQ(ReadTableNumber("99999999999999999999"), 2147483648LL);
    EXPECT_TRUE(ReadTableFlag("1"));
    EXPECT_FALSE(ReadTableFlag("true"));
    EXPECT_DOUBLE_EQ(ReadTableAmount("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(ReadTableAmount("x"), 0.0);
}

// ---- export ---------------------------------------------------------------------------------

TEST_F(ProjectTransferTest, ExportWritesTheNodeLayoutOfBothAreas)
{
    BuildProject();
    const fs::path zip = m_dir / "P1.ZIP";
    ASSERT_TRUE(ExportProject(zip));
    EXPECT_EQ(m_prompter.Texts().back(), "Export Project completed.");
    std::string output;
    EXPECT_EQ(RunCommand({"unzip", "-t", zip.string()}, &output), 0) << output;
    const auto entries = ReadZip(zip);
    ASSERT_TRUE(entries.contains("PROJECT.XML"));
    EXPECT_TRUE(MatchesGolden(entries.at("PROJECT.XML"),
                              SourcePath("app/exchange/transfer/tests/golden/ProjectBothAreas.XML")));
    EXPECT_EQ(entries.at("W3.dat"), "a data");
    EXPECT_EQ(entries.at("S23.dat"), "f data");
    EXPECT_TRUE(entries.contains("MasterProfile.XML"));
    EXPECT_EQ(entries.size(), 4u);
}

TEST_F(ProjectTransferTest, ProjectOfOneAreaExportsThatAreaOnly)
{
    BuildProject(false, true);
    CProjectExport exporter;
    ASSERT_TRUE(exporter.LoadProjects());
    ASSERT_EQ(exporter.m_entries.size(), 1u);
    EXPECT_EQ(exporter.m_entries[0].nAreas, PROJECT_AREA_SUBMITTED);
    EXPECT_FALSE(exporter.m_bWorkEnabled);
    EXPECT_FALSE(exporter.m_bWorkArea);
    EXPECT_TRUE(exporter.m_bSubmittedEnabled);
    exporter.m_strExportFile = (m_dir / "one.zip").string();
    ASSERT_TRUE(exporter.OnExport());
    const std::string xml = ReadZip(m_dir / "one.zip").at("PROJECT.XML");
    EXPECT_EQ(xml.find("work_area"), std::string::npos);
    EXPECT_NE(xml.find("<submit_area>"), std::string::npos);
}

TEST_F(ProjectTransferTest, ExportRefusals)
{
    CProjectExport empty;
    EXPECT_FALSE(empty.LoadProjects());
    EXPECT_EQ(m_prompter.Texts().back(), "E8610 - No available project to be exported.");

    BuildProject();
    CProjectExport exporter;
    ASSERT_TRUE(exporter.LoadProjects());
    exporter.m_bWorkArea = exporter.m_bSubmittedArea = false;
    EXPECT_FALSE(exporter.OnExport());
    EXPECT_EQ(m_prompter.Texts().back(), "You have not selected the work area or submitted area to export.");
    // An existing file: No keeps the dialog open and the file untouched.
    exporter.m_bWorkArea = true;
    exporter.m_strExportFile = (m_dir / "old.zip").string();
    WriteFile(m_dir / "old.zip", "old");
    m_prompter.Answer(IDNO);
    EXPECT_FALSE(exporter.OnExport());
    EXPECT_EQ(ReadFile(m_dir / "old.zip"), "old");
}

// ---- opening --------------------------------------------------------------------------------

TEST_F(ProjectTransferTest, OpeningTellsLayoutsVersionsAndNames)
{
    const struct {
        std::string xml;
        bool bOpens;
        const char* pszMessage;
    } cases[] = {
        {NodeXml("2.4.1.9", "P1", "P1"), true, nullptr},
        {NodeXml("2.1.0.0", "P1", "p1"), true, nullptr},
        {NodeXml("2.0.9.0", "P1", "P1"), false, "E8608 - The file to import is not compatible with current version!"},
        {NodeXml("2.4.2.0", "P1", "P1"), false, "E8608 - The file to import is not compatible with current version!"},
        {NodeXml("3.0.0.0", "P1", "P1"), false, "E8608 - The file to import is not compatible with current version!"},
        {NodeXml("", "P1", "P1"), false,
         "E8607 - Unable to read version information from file\nImport process terminated!"},
        {"<?xml version=\"1.0\"?><export/>", false, "E8606 - Unable to read XML file\nImport process terminated!"},
        // A table group beside a version: the table layout, the version unread.
        {NodeXml("9.0.0.0", "ignored", "", "<Table_Group/>"), false,
         "The project name '' in the file cannot stand as a folder name.\nImport process terminated!"},
        {NodeXml("2.4.1.0", "P1", "P2"), false,
         "The file names the project 'P1', but its work area holds the project 'P2'.\nImport process terminated!"},
        {NodeXml("2.4.1.0", "..", ".."), false,
         "The project name '..' in the file cannot stand as a folder name.\nImport process terminated!"},
        {NodeXml("2.4.1.0", "P1", "a/b"), false,
         "The project name 'a/b' in the file cannot stand as a folder name.\nImport process terminated!"},
        {NodeXml("2.4.1.0", "a\\b", ""), false,
         "The project name 'a\\b' in the file cannot stand as a folder name.\nImport process terminated!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        m_prompter.Clear();
        EXPECT_EQ(OpenProject(Zip({{"PROJECT.XML", c.xml}})), c.bOpens);
        if (c.pszMessage != nullptr) {
            ASSERT_FALSE(m_prompter.Messages().empty());
            EXPECT_EQ(m_prompter.Texts().back(), c.pszMessage);
        } else {
            EXPECT_TRUE(m_prompter.Messages().empty());
            EXPECT_TRUE(m_pProject->m_bWorkEnabled);
            EXPECT_FALSE(m_pProject->m_bSubmittedEnabled);
        }
    }
    // The table layout, its names in any case.
    CTableFile file;
    std::string xml = file.Xml();
    for (const char* name : {"zuroot", "table_group", "zu_projectref_table", "project_ref"})
        for (std::size_t at = xml.find(name); at != std::string::npos; at = xml.find(name, at + 1))
            for (std::size_t i = 0; i < std::strlen(name); ++i)
                xml[at + i] = static_cast<char>(std::toupper(static_cast<unsigned char>(xml[at + i])));
    ASSERT_TRUE(OpenProject(Zip({{"PROJECT.XML", xml}})));
    EXPECT_TRUE(m_pProject->IsTableLayout());
    EXPECT_EQ(m_pProject->m_strProject, "P9");
    EXPECT_TRUE(m_pProject->m_bWorkArea);
    EXPECT_TRUE(m_pProject->m_bSubmittedArea);
}

// ---- node layout ------------------------------------------------------------------------------

TEST_F(ProjectTransferTest, RoundTripOnAFreshFolder)
{
    BuildProject();
    const fs::path zip = m_dir / "P1.ZIP";
    ASSERT_TRUE(ExportProject(zip));
    const std::string strProfile = ReadFile(ProfileFolder() / "P1" / "MasterProfile.XML");
    const auto rows = [&] {
        return Rows("SELECT w.NAME, w.NODE_TYPE, f.FILENAME, f.REMARKS, f.ORG_FILENAME, f.ORG_URI, f.UPTODATE "
                    "FROM ZU_WORKAREA w LEFT JOIN ZU_WORKFILE f ON f.NODE_ID=w.NODE_ID ORDER BY w.NAME") +
               Rows("SELECT s.NAME, s.NODE_TYPE, r.SUB_TYPE, r.SUB_DATE, r.STATUS, r.LAST_SUB_USER FROM ZU_SUBMITAREA s "
                    "LEFT JOIN ZU_SUBMISSIONREF r ON r.NODE_ID=s.NODE_ID ORDER BY s.NAME") +
               Rows("SELECT PROJECT_REF, TYPE, REGISTERED, REGISTER_DATE, WORK_NODE_ID>0, SUBMIT_NODE_ID>0 "
                    "FROM ZU_ProjectRef");
    };
    const std::string before = rows();
    const std::string workDisk = DiskSnapshot(WorkFolder());
    const std::string submitDisk = DiskSnapshot(SubmitFolder());

    Reset();
    UseProjects();
    ASSERT_TRUE(ImportProject(zip));
    EXPECT_EQ(Slashed(Log()), "Imported folder /P1/Plans\r\n"
                     "Imported file: /P1/Plans/a.pdf\r\n"
                     "Import submission S123\r\n"
                     "Imported folder /P1/S123/Forms\r\n"
                     "Imported file: /P1/S123/Forms/f.xfdl\r\n"
                     "Project import successful.\r\n");
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(DiskSnapshot(WorkFolder()), workDisk);
    EXPECT_EQ(DiskSnapshot(SubmitFolder()), submitDisk);
    EXPECT_EQ(ReadFile(ProfileFolder() / "P1" / "MasterProfile.XML"), strProfile);
    // The trees as a reload sees them.
    OpenDoc();
    ASSERT_NE(WorkRoot().FindChild("P1"), nullptr);
    EXPECT_NE(WorkRoot().FindChild("P1")->FindChild("Plans")->FindChild("a.pdf"), nullptr);
    EXPECT_NE(SubRoot().FindChild("P1")->FindChild("S123")->FindChild("Forms")->FindChild("f.xfdl"), nullptr);
}

TEST_F(ProjectTransferTest, ExistingProjectAnsweredNoChangesNothing)
{
    BuildProject(true, false);
    const fs::path zip = m_dir / "P1.ZIP";
    ASSERT_TRUE(ExportProject(zip));
    const std::string before = Everything();
    m_prompter.Answer(IDNO);
    EXPECT_FALSE(ImportProject(zip));
    EXPECT_EQ(Log(), "Import terminated.\r\n");
    EXPECT_TRUE(m_pProject->m_bRan);
    EXPECT_EQ(Everything(), before);
}

TEST_F(ProjectTransferTest, NodeLayoutRefusesHostileFiles)
{
    BuildProject();
    const fs::path good = m_dir / "P1.ZIP";
    ASSERT_TRUE(ExportProject(good));
    auto entries = ReadZip(good);
    Reset();
    UseProjects();
    const std::string before = Everything();
    const auto with = [&](const std::string& name, const std::string& content) {
        auto copy = entries;
        copy[name] = content;
        return std::vector<std::pair<std::string, std::string>>(copy.begin(), copy.end());
    };
    std::string unsafe = entries.at("PROJECT.XML");
    unsafe.replace(unsafe.find("name=\"a.pdf\""), 12, "name=\"../x\"");
    const struct {
        const char* pszCase;
        std::vector<std::pair<std::string, std::string>> zip;
    } cases[] = {
        {"profile that is no profile", with("MasterProfile.XML", "<notaprofile/>")},
        {"unsafe file name", with("PROJECT.XML", unsafe)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        EXPECT_TRUE(OpenProject(Zip(c.zip)));
        EXPECT_FALSE(m_pProject->ImportProject());
        EXPECT_EQ(Log().rfind("Import refused, nothing was imported: ", 0), 0u) << Log();
        EXPECT_EQ(Everything(), before);
    }
}

// ---- table layout -----------------------------------------------------------------------------

TEST_F(ProjectTransferTest, TableLayoutNewProjectWithItsProfile)
{
    SetSwitch("Recipient_On", true);
    SetSwitch("File_Dependency_On", true);
    SetSwitch("Billing_On", true);
    Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('A', 'Agency A', 'A'), ('X', 'Gone', 'I')");
    OpenDoc();
    CTableFile file;
    file.recipients = {{{"node_id", "3"}, {"recipient_id", "A"}, {"type", "0"}},
                       {{"node_id", "3"}, {"recipient_id", "X"}, {"type", "0"}},
                       {{"node_id", "23"}, {"recipient_id", "A"}, {"type", "1"}}};
    file.depends = {{{"depend_id", "5"}, {"node_id", "3"}, {"area", "0"}},
                    {{"depend_id", "5"}, {"node_id", "4"}, {"area", "0"}}};
    file.bills = {{{"node_id", "3"}, {"payment_amount", "12.5"}, {"payment_mode_code", "CASH"}, {"type", "0"}}};
    // Neither a stylesheet in the zip nor one named by the file is ever used.
    file.prolog = "<?xml-stylesheet type=\"text/xsl\" href=\"Evil.xsl\"?>";
    auto entries = file.Entries();
    const std::string evil =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><zuroot><evil/></zuroot></xsl:template></xsl:stylesheet>";
    entries.push_back({"MasterProfile.XSLT", evil});
    entries.push_back({"Evil.xsl", evil});
    ASSERT_TRUE(ImportProject(Zip(entries)));
    EXPECT_EQ(Log(), "Imported project Profile\r\n"
                     "Imported project P9 into work area\r\n"
                     "Imported folder /P9/Plans\r\n"
                     "Imported file /P9/Plans/a.pdf\r\n"
                     "Imported file /P9/Plans/b.pdf\r\n"
                     "Import project P9 in submit area\r\n"
                     "Imported submission S1\r\n"
                     "Imported folder /P9/S1/Forms\r\n"
                     "Import file /P9/S1/Forms/f.xfdl\r\n"
                     "Imported recipient assignment(work area): a.pdf A\r\n"
                     "Imported recipient assignment(submit area): f.xfdl A\r\n"
                     "Imported file dependency(work area):\r\n"
                     "a.pdf\r\n"
                     "b.pdf\r\n"
                     "Imported file dependency \r\n"
                     "Imported Bill data  \r\n"
                     "Project import successful.\r\n");
    EXPECT_EQ(Rows("SELECT PROJECT_REF, FORMATTED_NAME, REGISTERED, REGISTER_DATE, WORK_NODE_ID>0, SUBMIT_NODE_ID>0 "
                   "FROM ZU_ProjectRef"),
              "P9|Plant & Nine|1|2004-01-05 10:05:30|1|1\n");
    EXPECT_EQ(Rows("SELECT w.NAME, w.SELECTED, f.FILENAME, f.REMARKS, f.ORG_FILENAME, f.ORG_LAST_UPDATE, f.UPTODATE "
                   "FROM ZU_WORKAREA w JOIN ZU_WORKFILE f ON f.NODE_ID=w.NODE_ID ORDER BY w.NAME"),
              "a.pdf|1|a.pdf|first|BP1|2004-01-05 00:00:00|1\nb.pdf|0|b.pdf|second|BP1|2004-01-05 00:00:00|1\n");
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT DEPEND_ID) FROM ZU_FileDepend WHERE AREA=0"), 1);
    EXPECT_EQ(Rows("SELECT PAYMENT_AMOUNT, PAYMENT_MODE_CODE FROM ZU_BILL"), "12.5|CASH\n");
    EXPECT_EQ(ReadFile(WorkFolder() / "P9/Plans/a.pdf"), "a data");
    EXPECT_EQ(ReadFile(SubmitFolder() / "P9/S1/Forms/f.xfdl"), "f data");
    // The profile is the application's own stylesheet's.
    CXmlDocument profile;
    ASSERT_TRUE(profile.LoadFile(ProfileFolder() / "P9" / "MasterProfile.XML"));
    EXPECT_EQ(profile.Root().GetName(), "zuroot");
    EXPECT_EQ(profile.SelectSingleNode("/zuroot/project/reference_no").GetText(), "P9");
    EXPECT_EQ(profile.SelectSingleNode("/zuroot/project/profile/title").GetText(), "Plant & Nine");
    EXPECT_EQ(profile.SelectSingleNode("/zuroot/authority/id").GetText(), "KTRW");
    EXPECT_FALSE(profile.SelectSingleNode("//evil"));
    std::string output;
    EXPECT_EQ(RunCommand({"xmllint", "--noout", (ProfileFolder() / "P9" / "MasterProfile.XML").string()}, &output), 0)
        << output;
}

TEST_F(ProjectTransferTest, TableLayoutMergesIntoWhatExists)
{
    SetSwitch("File_Dependency_On", true);
    SetSwitch("Billing_On", true);
    OpenDoc();
    // The project in the Work Area only, with an existing fixed folder and file.
    Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) VALUES ('P9', 1)");
    WriteFile(ProfileFolder() / "P9" / "MasterProfile.XML", "<zuroot/>");
    Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, 'P9', 'PJ')");
    AddWorkFolder(2, 1, "Plans", true, "P9/Plans");
    AddWorkFile(3, 2, "a.pdf", "P9/Plans/a.pdf", "old a");
    Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (20, 0, 'P9', 'PJ')");
    fs::create_directories(SubmitFolder() / "P9/S1");
    Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) VALUES (21, 20, 'S1', 'SM', 1)");
    Exec("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, STATUS) VALUES (21, 'S1', 'SUCCESS')");
    OpenDoc();
    CTableFile file;
    // A dependency group whose member a.pdf is skipped gives no member an id;
    // the bill of a skipped file still applies.
    file.depends = {{{"depend_id", "5"}, {"node_id", "3"}, {"area", "0"}},
                    {{"depend_id", "5"}, {"node_id", "4"}, {"area", "0"}}};
    file.bills = {{{"node_id", "3"}, {"payment_amount", "2"}, {"payment_mode_code", "GIRO"}, {"type", "0"}}};
    CScriptedQuestions questions;
    questions.Then({IDOK, false, false, true, false});  // replace the data only
    questions.Then({IDOK, false, false});               // the submission: No
    ASSERT_TRUE(ImportProject(Zip(file.Entries()), &questions));
    EXPECT_EQ(Log(), "Skip file /P9/Plans/a.pdf\r\n"
                     "Imported file /P9/Plans/b.pdf\r\n"
                     "Skip submission S1\r\n"
                     "Skip folder Forms\r\n"
                     "Skip file f.xfdl\r\n"
                     "Imported file dependency \r\n"
                     "Imported Bill data  \r\n"
                     "Project import successful.\r\n");
    EXPECT_EQ(questions.m_asked, (std::vector<std::string>{
                                     "file: File '/P9/Plans/a.pdf' already exists!\nPlease set following options?",
                                     "submission: Submission '/P9/S1' already exists and will be replaced after "
                                     "importing this submission\nDo you import this submission?"}));
    EXPECT_EQ(ReadFile(WorkFolder() / "P9/Plans/a.pdf"), "a data");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_FileDepend"), 0);
    EXPECT_EQ(Rows("SELECT NODE_ID, PAYMENT_MODE_CODE FROM ZU_BILL"), "3|GIRO\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_ProjectRef"), 1);
    EXPECT_EQ(ReadFile(ProfileFolder() / "P9" / "MasterProfile.XML"), "<zuroot/>");
    EXPECT_EQ(DiskSnapshot(HoldingFolder()), "");
}

TEST_F(ProjectTransferTest, TableLayoutRefusesHostileFilesWithNothingChanged)
{
    SetSwitch("Recipient_On", true);
    OpenDoc();
    const std::string before = Everything();
    const auto variant = [](const std::function<void(CTableFile&)>& change) {
        CTableFile file;
        change(file);
        return file;
    };
    const struct {
        const char* pszCase;
        CTableFile file;
        const char* pszReason;
    } cases[] = {
        {"missing table", variant([](CTableFile& f) { f.bRecipientTable = false; }),
         "The table zu_recipientassign_table is missing."},
        {"missing column", variant([](CTableFile& f) { f.work[2].pop_back(); }),
         "Row 3 of zu_workarea_table lacks its column selected."},
        {"parent names no earlier row", variant([](CTableFile& f) { f.work[2] = WorkRow(3, 4, "a.pdf", "FL"); }),
         "Row 3 of zu_workarea_table names a parent_node_id that is no earlier row."},
        {"repeated node_id", variant([](CTableFile& f) { f.work[3] = WorkRow(3, 2, "b.pdf", "FL"); }),
         "Row 4 of zu_workarea_table repeats the node_id 3."},
        {"second project row", variant([](CTableFile& f) { f.work.push_back(WorkRow(9, 0, "P9", "pj")); }),
         "Row 5 of zu_workarea_table is a second project row."},
        {"file under a file", variant([](CTableFile& f) { f.work[3] = WorkRow(4, 3, "b.pdf", "FL"); }),
         "Row 4 of zu_workarea_table stands below a file."},
        {"unsafe name", variant([](CTableFile& f) { f.work[2] = WorkRow(3, 2, "..", "FL"); }),
         "Row 3 of zu_workarea_table: the name '..' cannot stand as one file or folder name."},
        {"submission outside the project",
         variant([](CTableFile& f) { f.submit[2] = SubmitRow(22, 21, "Forms", "SM"); }),
         "Row 3 of zu_submitarea_table: a submission must stand below the project row."},
        {"twins in a submission", variant([](CTableFile& f) { f.submit.push_back(SubmitRow(24, 21, "FORMS", "SF")); }),
         "Row 5 of zu_submitarea_table: another row of the same folder is named 'FORMS'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        ASSERT_TRUE(OpenProject(Zip(c.file.Entries())));
        EXPECT_FALSE(m_pProject->ImportProject());
        EXPECT_EQ(Log(), std::string("Import refused, nothing was imported: ") + c.pszReason + "\r\n");
        EXPECT_EQ(Everything(), before);
    }
}

TEST_F(ProjectTransferTest, TableLayoutRefusesMoreRowsThanFreeIds)
{
    // Rows outside the tree still hold their ids: two are left.
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 63998) "
         "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) SELECT i, 70000, 'x'||i, 'SF' FROM n");
    OpenDoc();
    ASSERT_EQ(Count("SELECT COUNT(*) FROM ZU_WORKAREA"), 63998);
    const auto before = [&] {
        return Count("SELECT COUNT(*) FROM ZU_WORKAREA") + Count("SELECT COUNT(*) FROM ZU_ProjectRef") +
               Count("SELECT COUNT(*) FROM ZU_SUBMITAREA");
    };
    const long long nBefore = before();
    CTableFile file;
    ASSERT_TRUE(OpenProject(Zip(file.Entries())));
    EXPECT_FALSE(m_pProject->ImportProject());
    EXPECT_EQ(Log(), "Import refused, nothing was imported: The file needs 4 new nodes in the work area; only 2 "
                     "node ids are free.\r\n");
    EXPECT_EQ(before(), nBefore);
    EXPECT_EQ(DiskSnapshot(WorkFolder()) + DiskSnapshot(ProfileFolder()), "");
}

TEST_F(ProjectTransferTest, NamesFromTheFileNeverBecomeSql)
{
    CTableFile file;
    // A table element named after a real table and a column named after a real
    // column are not of the nine: ignored. A name with SQL text is only a name.
    file.extraRoot = "<ZU_WORKAREA><rec_group><NODE_ID>1</NODE_ID><DELETED>1</DELETED></rec_group></ZU_WORKAREA>";
    file.work[1].push_back({"DELETED", "1"});
    file.work[1][2].second = "x');DROP TABLE ZU_WORKAREA;--";
    ASSERT_TRUE(ImportProject(Zip(file.Entries())));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_WORKAREA WHERE DELETED<>0"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_WORKAREA"), 4);
    EXPECT_TRUE(fs::is_directory(WorkFolder() / "P9" / "x');DROP TABLE ZU_WORKAREA;--"));
}

TEST_F(ProjectTransferTest, FailuresMidwayLeaveNothingHalfMade)
{
    CTableFile file;
    const fs::path zip = Zip(file.Entries());
    std::string xslt;
    const std::string goodXslt = ReadFile(m_pApp->DataRoot() / "XML" / "MasterProfile.XSLT");
    const struct {
        const char* pszCase;
        std::function<void()> arrange;
        const char* pszMessage;
        const char* pszLog;
    } cases[] = {
        {"failing transformation", [&] { WriteFile(xslt, "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\">text only</xsl:template></xsl:stylesheet>"); },
         "E8615 - Failed to transfer data into MasterProfile.XML!", ""},
        {"profile copy",
         [&] {
             SetCopyFaultHook([](const std::string&, const std::string& to) {
                 return to.find("ProjectProfile") == std::string::npos;
             });
         },
         "E8614 - Failed to copy MasterProfile.XML!", ""},
        {"reference row",
         [&] {
             m_pDoc->m_database.SetFaultHook([](const std::string& sql) {
                 if (sql.find("ZU_ProjectRef") != std::string::npos && sql.find("INSERT") != std::string::npos)
                     throw CDbException("fault", 1);
             });
         },
         "E8075 - Error accessing table: ZU_ProjectRef", ""},
        {"third data copy",
         [&] {
             SetCopyFaultHook([](const std::string& from, const std::string&) {
                 return from.find("W4.dat") == std::string::npos;
             });
         },
         "E8535 - Failed to copy file.",
         "Imported project Profile\r\nImported project P9 into work area\r\nImported folder /P9/Plans\r\n"
         "Imported file /P9/Plans/a.pdf\r\nProject import failed.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        Reset();
        UseProjects();
        xslt = (m_pApp->DataRoot() / "XML" / "MasterProfile.XSLT").string();
        WriteFile(xslt, goodXslt);
        const std::string before = Everything();
        c.arrange();
        EXPECT_FALSE(ImportProject(zip));
        SetCopyFaultHook(nullptr);
        m_pDoc->m_database.SetFaultHook(nullptr);
        ASSERT_FALSE(m_prompter.Messages().empty());
        EXPECT_EQ(m_prompter.Texts().back(), c.pszMessage);
        EXPECT_EQ(Log(), c.pszLog);
        if (std::string(c.pszLog).empty()) {
            EXPECT_EQ(Everything(), before);
        } else {
            // The nodes before stay whole; b.pdf is neither on disk nor in the rows.
            EXPECT_FALSE(fs::exists(WorkFolder() / "P9/Plans/b.pdf"));
            EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_WORKAREA WHERE NAME='b.pdf'"), 0);
            EXPECT_EQ(ReadFile(WorkFolder() / "P9/Plans/a.pdf"), "a data");
            OpenDoc();
            EXPECT_EQ(WorkRoot().FindChild("P9")->FindChild("Plans")->FindChild("b.pdf"), nullptr);
        }
    }
}

TEST_F(ProjectTransferTest, TableLayoutProjectOnlyInTheWorkArea)
{
    Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, FORMATTED_NAME, WORK_NODE_ID) VALUES ('P9', 'Kept', 1)");
    WriteFile(ProfileFolder() / "P9" / "MasterProfile.XML", "<zuroot/>");
    Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, 'P9', 'PJ')");
    fs::create_directories(WorkFolder() / "P9");
    OpenDoc();
    CTableFile file;
    ASSERT_TRUE(ImportProject(Zip(file.Entries())));
    // No profile and no reference record are written; the Submitted Area gets the project.
    EXPECT_EQ(Log(), "Imported folder /P9/Plans\r\n"
                     "Imported file /P9/Plans/a.pdf\r\n"
                     "Imported file /P9/Plans/b.pdf\r\n"
                     "Import project P9 in submit area\r\n"
                     "Imported submission S1\r\n"
                     "Imported folder /P9/S1/Forms\r\n"
                     "Import file /P9/S1/Forms/f.xfdl\r\n"
                     "Project import successful.\r\n");
    EXPECT_EQ(ReadFile(ProfileFolder() / "P9" / "MasterProfile.XML"), "<zuroot/>");
    EXPECT_EQ(Rows("SELECT FORMATTED_NAME, WORK_NODE_ID, SUBMIT_NODE_ID>0 FROM ZU_ProjectRef"), "Kept|1|1\n");
}

TEST_F(ProjectTransferTest, NodeLayoutExistingProjectAndItsProfile)
{
    BuildProject(true, false);
    const fs::path zip = m_dir / "P1.ZIP";
    ASSERT_TRUE(ExportProject(zip));
    // The profile of the file differs from the one in place.
    auto entries = ReadZip(zip);
    entries["MasterProfile.XML"] = "<zuroot><project><reference_no>new</reference_no></project></zuroot>";
    const fs::path changed = Zip({entries.begin(), entries.end()}, "changed.zip");
    const std::string kept = ReadFile(ProfileFolder() / "P1" / "MasterProfile.XML");
    const struct {
        int nProfileAnswer;
        bool bReplaced;
    } cases[] = {{IDNO, false}, {IDYES, true}};
    for (const auto& c : cases) {
        WriteFile(ProfileFolder() / "P1" / "MasterProfile.XML", kept);
        CScriptedQuestions questions;
        questions.Then({IDOK, false, true});                 // folder: Yes
        questions.Then({IDOK, false, false, false, false});  // file: keep it as it is
        m_prompter.Answer(IDYES);
        m_prompter.Answer(c.nProfileAnswer);
        ASSERT_TRUE(ImportProject(changed, &questions));
        EXPECT_EQ(m_prompter.Texts()[m_prompter.Texts().size() - 2],
                  "Project already exists in work area, do you want to continue?");
        EXPECT_EQ(m_prompter.Texts().back(), "Are you going to overwrite the existing project profile?");
        EXPECT_EQ(ReadFile(ProfileFolder() / "P1" / "MasterProfile.XML") == kept, !c.bReplaced);
        EXPECT_FALSE(fs::exists(ProfileFolder() / "P1" / "MasterProfile.XML.import-kept"));
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_WORKAREA"), 3);
    }
}

TEST_F(ProjectTransferTest, NodeLayoutFailuresLeaveNothingHalfMade)
{
    BuildProject();
    const fs::path zip = m_dir / "P1.ZIP";
    ASSERT_TRUE(ExportProject(zip));
    const struct {
        const char* pszCase;
        const char* pszRefused;  // the copy that fails
        const char* pszLog;
    } cases[] = {
        // The project's unit: its row, folder, reference row and profile go together.
        {"profile copy", "ProjectProfile", "Import stopped at /P1\r\n"},
        {"submitted data copy", "S23.dat",
         "Imported folder P1/Plans\r\nImported file: P1/Plans/a.pdf\r\nImport submission S123\r\n"
         "Imported folder P1/S123/Forms\r\nImport stopped at /P1/S123/Forms/f.xfdl\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        Reset();
        UseProjects();
        const std::string before = Everything();
        const std::string refused = c.pszRefused;
        SetCopyFaultHook([refused](const std::string& from, const std::string& to) {
            return from.find(refused) == std::string::npos && to.find(refused) == std::string::npos;
        });
        EXPECT_FALSE(ImportProject(zip));
        SetCopyFaultHook(nullptr);
        EXPECT_EQ(Slashed(Log()), Slashed(c.pszLog));
        if (std::string(c.pszCase) == "profile copy") {
            EXPECT_EQ(m_prompter.Texts().back(), "E8614 - Failed to copy MasterProfile.XML!");
            EXPECT_EQ(Everything(), before);
        } else {
            EXPECT_EQ(m_prompter.Texts().back(), "E8535 - Failed to copy file.");
            EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_SUBMITAREA WHERE NAME='f.xfdl'"), 0);
            EXPECT_FALSE(fs::exists(SubmitFolder() / "P1/S123/Forms/f.xfdl"));
            EXPECT_EQ(ReadFile(WorkFolder() / "P1/Plans/a.pdf"), "a data");
        }
    }
}

TEST_F(ProjectTransferTest, TableLayoutReplacesASubmissionAnsweredYes)
{
    Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, SUBMIT_NODE_ID) VALUES ('P9', 20)");
    Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (20, 0, 'P9', 'PJ')");
    fs::create_directories(SubmitFolder() / "P9/S1");
    Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) VALUES (21, 20, 'S1', 'SM', 1)");
    Exec("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, STATUS) VALUES (21, 'S1', 'SUCCESS')");
    AddSubmittedFile(22, 21, "old.pdf", "P9/S1/old.pdf", "old");
    OpenDoc();
    CTableFile file;
    CScriptedQuestions questions;
    questions.Then({IDOK, false, true});
    ASSERT_TRUE(OpenProject(Zip(file.Entries()), &questions));
    m_pProject->m_bWorkArea = false;
    ASSERT_TRUE(m_pProject->ImportProject());
    EXPECT_EQ(Log(), "Remove existing submission S1\r\n"
                     "Imported submission S1\r\n"
                     "Imported folder /P9/S1/Forms\r\n"
                     "Import file /P9/S1/Forms/f.xfdl\r\n"
                     "Project import successful.\r\n");
    EXPECT_FALSE(fs::exists(SubmitFolder() / "P9/S1/old.pdf"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_SUBMITAREA WHERE NAME='old.pdf'"), 0);
    EXPECT_EQ(Rows("SELECT TOTAL_PACKETS, CURRENT_PACKET, STATUS, LAST_SUB_USER FROM ZU_SUBMISSIONREF"),
              "3|3|SUCCESS|alice\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_WORKAREA"), 0);
    OpenDoc();
    EXPECT_NE(SubRoot().FindChild("P9")->FindChild("S1")->FindChild("Forms")->FindChild("f.xfdl"), nullptr);
}

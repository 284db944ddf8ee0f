// One import run: the round trip of an export into a fresh installation, the
// earlier layout, the questions about what exists with their logs, the
// refusal of hostile or broken files with nothing changed, and failures at
// every copy and row write leaving each node whole or absent.

#include "TransferTestSupport.h"

#include "DbException.h"
#include "transfer/ImportChecks.h"
#include "transfer/ImportPackage.h"

#include <cstdlib>
#include <functional>
#include <set>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using CEntries = std::vector<std::pair<std::string, std::string>>;
using CAnswer = CScriptedQuestions::CAnswer;

std::string Golden(const std::string& name)
{
    return "app/exchange/transfer/tests/golden/" + name;
}

std::string Unix(std::string text)
{
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

std::string ZuRoot(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zuroot version=\"2.4.1.0\">" + body + "</zuroot>\n";
}

class ImportRunTest : public TransferTest {
public:
    // The rows of every node of both areas with the node's path in place of
    // its id, leaving out what the format does not carry (selected states,
    // dependencies, outstanding marks, packet counts, expanded states).
    std::string MappedRows()
    {
        const std::string paths =
            "WITH RECURSIVE w(id, path) AS (SELECT NODE_ID, '/' || NAME FROM ZU_WORKAREA WHERE PARENT_NODEID = 0 "
            "UNION ALL SELECT a.NODE_ID, w.path || '/' || a.NAME FROM ZU_WORKAREA a JOIN w ON a.PARENT_NODEID = w.id), "
            "s(id, path) AS (SELECT NODE_ID, '/' || NAME FROM ZU_SUBMITAREA WHERE PARENT_NODEID = 0 "
            "UNION ALL SELECT a.NODE_ID, s.path || '/' || a.NAME FROM ZU_SUBMITAREA a JOIN s ON a.PARENT_NODEID = s.id) ";
        const struct {
            const char* pszName;
            const char* pszSelect;
        } tables[] = {
            {"ZU_WORKAREA", "SELECT w.path, t.NAME, t.NODE_TYPE, t.DELETED FROM ZU_WORKAREA t JOIN w ON t.NODE_ID = w.id"},
            {"ZU_WorkFolder", "SELECT w.path, t.ORIGINAL_NAME, t.ORIGINAL_NODEID, t.\"FROM\", t.CHECKLIST_ID, "
                              "t.CHECKABLE FROM ZU_WorkFolder t JOIN w ON t.NODE_ID = w.id"},
            {"ZU_WORKFILE", "SELECT w.path, t.FILENAME, t.REMARKS, t.ORG_FILENAME, t.ORG_FORM_TYPE, t.ORG_LAST_UPDATE, "
                            "t.ORG_URI, t.UPTODATE FROM ZU_WORKFILE t JOIN w ON t.NODE_ID = w.id"},
            {"ZU_RecipientAssign work", "SELECT w.path, t.RCPT_ID FROM ZU_RecipientAssign t JOIN w ON t.NODE_ID = w.id "
                                        "WHERE t.TYPE = 0"},
            {"ZU_BILL work", "SELECT w.path, t.PAYMENT_AMOUNT, t.PAYMENT_MODE_CODE FROM ZU_BILL t JOIN w ON "
                             "t.NODE_ID = w.id WHERE t.TYPE = 0"},
            {"ZU_ChecklistAssign", "SELECT w.path, t.ITEM_ID FROM ZU_ChecklistAssign t JOIN w ON t.NODE_ID = w.id"},
            {"ZU_SUBMITAREA", "SELECT s.path, t.NAME, t.NODE_TYPE FROM ZU_SUBMITAREA t JOIN s ON t.NODE_ID = s.id"},
            {"ZU_SUBMISSIONREF", "SELECT s.path, t.SUB_REF, t.SUB_TYPE, t.SUB_DATE, t.STATUS, t.LAST_SUB_REF, "
                                 "t.LAST_SUB_USER, t.CORR_REPLY_NO FROM ZU_SUBMISSIONREF t JOIN s ON t.NODE_ID = s.id"},
            {"ZU_SUBMITFOLDER", "SELECT s.path, t.ORIGINAL_NAME, t.ORIGINAL_NODEID, t.\"FROM\", t.CHECKLIST_ID "
                                "FROM ZU_SUBMITFOLDER t JOIN s ON t.NODE_ID = s.id"},
            {"ZU_SUBMITFILE", "SELECT s.path, t.FILENAME, t.REMARKS, t.ORG_FILENAME, t.ORG_FORM_TYPE, "
                              "t.ORG_LAST_UPDATE, t.ORG_URI FROM ZU_SUBMITFILE t JOIN s ON t.NODE_ID = s.id"},
            {"ZU_RecipientAssign submitted", "SELECT s.path, t.RCPT_ID FROM ZU_RecipientAssign t JOIN s ON "
                                             "t.NODE_ID = s.id WHERE t.TYPE = 1"},
            {"ZU_BILL submitted", "SELECT s.path, t.PAYMENT_AMOUNT, t.PAYMENT_MODE_CODE FROM ZU_BILL t JOIN s ON "
                                  "t.NODE_ID = s.id WHERE t.TYPE = 1"},
        };
        std::string text;
        for (const auto& table : tables)
            text += std::string("== ") + table.pszName + "\n" +
                    Rows(paths + table.pszSelect + " ORDER BY 1, 2");
        return text;
    }

    // The files of the areas with their content (modes left out).
    std::string AreaFiles() { return "== work\n" + DiskSnapshot(WorkFolder()) + "== submit\n" + DiskSnapshot(SubmitFolder()); }

    // The export of the whole tree into a zip.
    fs::path ExportTree(const std::string& name)
    {
        CFolderExport exporter;
        exporter.LoadItems();
        CFolderExport::SelectAll(exporter.m_workItems);
        CFolderExport::SelectAll(exporter.m_submittedItems);
        const fs::path zip = m_dir / name;
        exporter.m_strExportFile = zip.string();
        EXPECT_TRUE(exporter.OnExport());
        return zip;
    }

    // The tree the answer fixture meets:
    //   Plans (2, fixed) / Sub (3) / c.pdf (5); Plans / a.pdf (4); S123 (10) / b.pdf (11)
    void BuildExisting()
    {
        AddWorkFolder(2, 0, "Plans", true, "Plans");
        Exec("UPDATE ZU_WorkFolder SET ORIGINAL_NAME='Plans' WHERE NODE_ID=2");
        AddWorkFolder(3, 2, "Sub", false, "Plans/Sub");
        AddWorkFile(5, 3, "c.pdf", "Plans/Sub/c.pdf", "old c");
        AddWorkFile(4, 2, "a.pdf", "Plans/a.pdf", "old a");
        Exec("UPDATE ZU_WORKFILE SET REMARKS='old remark' WHERE NODE_ID IN (4, 5)");
        AddSubmission(10, "S123");
        AddSubmittedFile(11, 10, "b.pdf", "S123/b.pdf", "old b");
        OpenDoc();
    }

    // The answer fixture with its data files.
    fs::path AnswersZip()
    {
        const fs::path zip = m_dir / "answers.zip";
        MakeZip(zip, {{"Export.XML", ReadFile(SourcePath("app/exchange/transfer/tests/data/Answers.XML"))},
                      {"W4.dat", "new a"},
                      {"W5.dat", "new c"},
                      {"W6.dat", "new txt"},
                      {"W8.dat", "other"},
                      {"S12.dat", "form"},
                      {"S13.dat", "new b"}});
        return zip;
    }

    std::string WorkFileRow(const std::string& name)
    {
        return Rows("SELECT f.FILENAME, f.REMARKS FROM ZU_WORKFILE f JOIN ZU_WORKAREA a ON a.NODE_ID = f.NODE_ID "
                    "WHERE a.NAME = '" + name + "'");
    }
};

// ---- round trips ------------------------------------------------------------------------------

TEST_F(ImportRunTest, RoundTripIntoAFreshInstallationKeepsTreeRowsAndFiles)
{
    for (const bool bSwitchesOn : {true, false}) {
        SCOPED_TRACE(bSwitchesOn ? "switches on" : "switches off");
        Reset();
        BuildTree(bSwitchesOn);
        if (!bSwitchesOn) {
            // What the export does not write without the switches.
            Exec("DELETE FROM ZU_BILL");
            Exec("DELETE FROM ZU_ChecklistAssign");
            Exec("UPDATE ZU_WorkFolder SET CHECKLIST_ID = 0");
            Exec("UPDATE ZU_SUBMITFOLDER SET CHECKLIST_ID = 0");
            fs::remove(SubmitFolder() / "S123/Forms/ZU_Checklist.XML");
            OpenDoc();
        }
        const std::string rows = MappedRows();
        const std::string files = AreaFiles();
        const fs::path zip = ExportTree("round.zip");

        Reset();
        SetSwitch("CHECKLIST_ON", bSwitchesOn);
        SetSwitch("Billing_On", bSwitchesOn);
        AddCodeRows();
        OpenDoc();
        m_prompter.Clear();
        ASSERT_TRUE(Import(zip));
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Import successful!"});
        // Without the switches the payments and checklists were never written.
        EXPECT_EQ(MappedRows(), rows);
        EXPECT_EQ(AreaFiles(), files);
        // Another start reads the same tree.
        OpenDoc();
        EXPECT_EQ(MappedRows(), rows);
        EXPECT_EQ(DiskSnapshot(HoldingFolder()), "");
    }
}

TEST_F(ImportRunTest, TheEarlierLayoutImports)
{
    AddCodeRows();
    OpenDoc();
    const fs::path zip = m_dir / "old.zip";
    MakeZip(zip, {{"Export.XML",
                   "<?xml version=\"1.0\"?>\n<export>\n<work_area>\n"
                   "<work_folder name=\"Plans\" node_type=\"FD\" From=\"1\" Original_Name=\"Plans\" "
                   "Original_NodeId=\"44\" Checkable=\"1\" checklist_id=\"7\">\n"
                   "<work_folder name=\"Sub\" node_type=\"SF\"/>\n"
                   "<Work_File id=\"3\" name=\"a.pdf\" Remarks=\"first\" Org_FileName=\"BP1\" Org_Form_Type=\"XFDL\" "
                   "Org_Last_Update=\"05-mar-2004 13:07:09\" UpToDate=\"0\"><recipient id=\"A\"/></Work_File>\n"
                   "<note/>\n</work_folder>\n</work_area>\n<submitted_area>\n"
                   "<submission name=\"S9\" Sub_Date=\"07-Mar-2004 14:05:09\" Sub_Type=\"2\" Last_Sub_Ref=\"S8\" "
                   "Last_Sub_User=\"bob\" Status=\"SUCCESS\">\n"
                   "<submitted_folder name=\"Forms\" node_type=\"FD\" From=\"1\" Original_Name=\"Forms\" "
                   "Original_NodeId=\"45\">\n"
                   "<submitted_file id=\"5\" name=\"f.xfdl\" Remarks=\"form\"><recipient id=\"B\"/></submitted_file>\n"
                   "</submitted_folder>\n</submission>\n</submitted_area>\n</export>\n"},
                  {"W3.dat", "a data"},
                  {"S5.dat", "f data"}});
    ASSERT_TRUE(Import(zip));
    EXPECT_EQ(Unix(m_pImport->m_strLog), "Imported folder /Plans\nImported folder /Plans/Sub\nImported file: /Plans/a.pdf\n"
                                         "Import submission S9\nImported folder /S9/Forms\nImported file: /S9/Forms/f.xfdl\n"
                                         "Import successful.\n");
    EXPECT_EQ(MappedRows(),
              "== ZU_WORKAREA\n/Plans|Plans|FD|0\n/Plans/Sub|Sub|SF|0\n/Plans/a.pdf|a.pdf|FL|0\n"
              "== ZU_WorkFolder\n/Plans|Plans|44|1|7|1\n/Plans/Sub||0|0|0|0\n"
              "== ZU_WORKFILE\n/Plans/a.pdf|a.pdf|first|BP1|XFDL|2004-03-05 13:07:09|1|0\n"
              "== ZU_RecipientAssign work\n/Plans/a.pdf|A\n== ZU_BILL work\n== ZU_ChecklistAssign\n"
              "== ZU_SUBMITAREA\n/S9|S9|SM\n/S9/Forms|Forms|FD\n/S9/Forms/f.xfdl|f.xfdl|FL\n"
              "== ZU_SUBMISSIONREF\n/S9|S9|2|2004-03-07 14:05:09|SUCCESS|S8|bob|\n"
              "== ZU_SUBMITFOLDER\n/S9/Forms|Forms|45|1|0\n"
              "== ZU_SUBMITFILE\n/S9/Forms/f.xfdl|f.xfdl|form||||1\n"
              "== ZU_RecipientAssign submitted\n/S9/Forms/f.xfdl|B\n== ZU_BILL submitted\n");
    EXPECT_EQ(ReadFile(WorkFolder() / "Plans/a.pdf"), "a data");
    EXPECT_EQ(ReadFile(SubmitFolder() / "S9/Forms/f.xfdl"), "f data");
}

// ---- questions and logs ----------------------------------------------------------------------

TEST_F(ImportRunTest, ScriptedAnswersGiveTheirLogsAndChanges)
{
    const CAnswer cancel{IDCANCEL};
    const CAnswer yesToAll{IDOK, true, true};
    const CAnswer no{IDOK, false, false};
    const CAnswer fileAll{IDOK, true, false, true, true};
    const CAnswer fileNeither{IDOK, false, false, false, false};
    const struct {
        const char* pszName;
        std::vector<CAnswer> answers;
        bool bSucceeds;
        const char* pszGolden;
        std::vector<std::string> asked;
        std::vector<std::string> messages;
        std::string strA;        // a.pdf's data afterwards
        std::string strARow;     // its file name and remarks
        std::string strPlans;    // Plans' original name
        std::string strB;        // the submission's b.pdf
    } cases[] = {
        {"yes to all", {yesToAll, fileAll, yesToAll}, true, "LogYesToAll.txt",
         {"folder: Folder '/Plans' already exists!\nOverwrite folder attributes?",
          "file: File '/Plans/Sub/c.pdf' already exists!\nPlease set following options?",
          "submission: Submission '/S123' already exists and will be replaced after importing this submission\n"
          "Do you import this submission?"},
         {"Import successful!"}, "new a", "a.pdf|new a\n", "Plans (new)", "new b"},
        {"no to each", {no, no, fileNeither, fileNeither, no}, true, "LogNoToEach.txt",
         {"folder: Folder '/Plans' already exists!\nOverwrite folder attributes?",
          "folder: Folder '/Plans/Sub' already exists!\nOverwrite folder attributes?",
          "file: File '/Plans/Sub/c.pdf' already exists!\nPlease set following options?",
          "file: File '/Plans/a.pdf' already exists!\nPlease set following options?",
          "submission: Submission '/S123' already exists and will be replaced after importing this submission\n"
          "Do you import this submission?"},
         {"Import successful!"}, "old a", "a.pdf|old remark\n", "Plans", "old b"},
        {"cancel in the first question", {cancel}, false, "LogCancelFirst.txt",
         {"folder: Folder '/Plans' already exists!\nOverwrite folder attributes?"},
         {"Failed to import folder Plans into work area!"}, "old a", "a.pdf|old remark\n", "Plans", "old b"},
        {"cancel at the submission", {yesToAll, fileAll, cancel}, false, "LogCancelSubmission.txt",
         {"folder: Folder '/Plans' already exists!\nOverwrite folder attributes?",
          "file: File '/Plans/Sub/c.pdf' already exists!\nPlease set following options?",
          "submission: Submission '/S123' already exists and will be replaced after importing this submission\n"
          "Do you import this submission?"},
         {"Failed to import submission S123 into submitted area!"}, "new a", "a.pdf|new a\n", "Plans (new)",
         "old b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        Reset();
        BuildExisting();
        CScriptedQuestions questions;
        for (const CAnswer& answer : c.answers)
            questions.Then(answer);
        EXPECT_EQ(Import(AnswersZip(), &questions), c.bSucceeds);
        EXPECT_TRUE(MatchesGolden(Unix(m_pImport->m_strLog), SourcePath(Golden(c.pszGolden))));
        EXPECT_EQ(questions.m_asked, c.asked);
        EXPECT_EQ(m_prompter.Texts(), c.messages);
        EXPECT_EQ(ReadFile(WorkFolder() / "Plans/a.pdf"), c.strA);
        EXPECT_EQ(WorkFileRow("a.pdf"), c.strARow);
        EXPECT_EQ(Rows("SELECT ORIGINAL_NAME FROM ZU_WorkFolder WHERE NODE_ID = 2"), c.strPlans + "\n");
        EXPECT_EQ(ReadFile(SubmitFolder() / "S123/b.pdf"), c.strB);
        // The existing file keeps its disk name; nothing is left held.
        EXPECT_FALSE(fs::exists(WorkFolder() / "Plans/A.PDF"));
        EXPECT_EQ(DiskSnapshot(HoldingFolder()), "");
    }
}

TEST_F(ImportRunTest, AnswersLastOneRunAndTheSecondRunMeetsWhatTheFirstMade)
{
    BuildExisting();
    CScriptedQuestions questions;
    questions.Then({IDOK, true, false});                 // folders: No, to all
    questions.Then({IDOK, true, false, false, false});   // files: neither, to all
    questions.Then({IDOK, false, false});                // submission: No
    ASSERT_TRUE(Import(AnswersZip(), &questions));
    EXPECT_EQ(questions.m_asked.size(), 3u);
    EXPECT_EQ(ReadFile(WorkFolder() / "Plans/a.pdf"), "old a");

    // The same dialog runs again: the answers start afresh and the folders the
    // first run made ("Other") are met as existing ones.
    questions.m_asked.clear();
    questions.Then({IDOK, true, true});
    questions.Then({IDOK, true, true, true, true});
    questions.Then({IDOK, false, false});
    m_prompter.Clear();
    ASSERT_TRUE(m_pImport->Run());
    ASSERT_EQ(questions.m_asked.size(), 3u);
    EXPECT_EQ(questions.m_asked[0], "folder: Folder '/Plans' already exists!\nOverwrite folder attributes?");
    EXPECT_EQ(ReadFile(WorkFolder() / "Plans/a.pdf"), "new a");
    EXPECT_EQ(ReadFile(WorkFolder() / "Other/o.txt"), "other");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_WORKAREA WHERE NAME = 'Other'"), 1);
    // The log grows over the runs.
    const std::string& log = m_pImport->m_strLog;
    EXPECT_NE(log.find("Import successful.\r\n"), log.rfind("Import successful.\r\n")) << log;
}

TEST_F(ImportRunTest, TwoItemsOfOneNameBothImportAndTheSecondMerges)
{
    const fs::path zip = m_dir / "twice.zip";
    MakeZip(zip, {{"Export.XML", ZuRoot("<work_area><folder id=\"1\" name=\"A\"><file id=\"2\" name=\"x.txt\"/></folder>"
                                        "<folder id=\"3\" name=\"a\"><file id=\"4\" name=\"y.txt\"/></folder>"
                                        "</work_area>")},
                  {"W2.dat", "x"},
                  {"W4.dat", "y"}});
    CScriptedQuestions questions;
    questions.Then({IDOK, false, false});
    ASSERT_TRUE(Import(zip, &questions));
    EXPECT_EQ(questions.m_asked, std::vector<std::string>{"folder: Folder '/A' already exists!\nOverwrite folder attributes?"});
    EXPECT_EQ(ReadFile(WorkFolder() / "A/x.txt"), "x");
    EXPECT_EQ(ReadFile(WorkFolder() / "A/y.txt"), "y");
}

TEST_F(ImportRunTest, AFolderHoldingAnOutstandingSubmissionKeepsItsChecklist)
{
    SetSwitch("CHECKLIST_ON", true);
    AddCodeRows();
    AddWorkFolder(2, 0, "Plans", true, "Plans");
    Exec("UPDATE ZU_WorkFolder SET ORIGINAL_NODEID=44, CHECKLIST_ID=0 WHERE NODE_ID=2");
    AddWorkFile(4, 2, "b.pdf", "Plans/b.pdf", "in flight", 77);
    OpenDoc();
    const fs::path zip = m_dir / "checklist.zip";
    MakeZip(zip, {{"Export.XML", ZuRoot("<work_area><folder id=\"1\" name=\"Plans\" original_node_id=\"44\">"
                                        "<checklist checklist_id=\"7\"><checklist_item item_id=\"A1\">"
                                        "<file file_id=\"2\" file_name=\"a.pdf\"/></checklist_item></checklist>"
                                        "<file id=\"2\" name=\"a.pdf\"/></folder></work_area>")},
                  {"W2.dat", "a"}});
    CScriptedQuestions questions;
    questions.Then({IDOK, false, true});
    ASSERT_TRUE(Import(zip, &questions));
    EXPECT_NE(m_pImport->m_strLog.find("Failed to import checklist for /Plans\r\n"), std::string::npos);
    EXPECT_EQ(Count("SELECT CHECKLIST_ID FROM ZU_WorkFolder WHERE NODE_ID = 2"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_ChecklistAssign"), 0);
}

// ---- refusals ---------------------------------------------------------------------------------

TEST_F(ImportRunTest, HostileAndBrokenFilesAreRefusedWithNothingChanged)
{
    const std::string longName(IMPORT_MAX_NAME_BYTES + 1, 'n');
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<folder id=\"1\" name=\"d\">";
    for (int i = 0; i < 300; ++i)
        deep += "</folder>";
    const auto folder = [](const std::string& name) {
        return ZuRoot("<work_area><folder id=\"1\" name=\"" + name + "\"/></work_area>");
    };
    const auto file = [](const std::string& name) {
        return ZuRoot("<work_area><folder id=\"1\" name=\"Plans\"><file id=\"2\" name=\"" + name +
                      "\"/></folder></work_area>");
    };
    const auto submission = [](const std::string& body) {
        return ZuRoot("<submit_area><submission reference_no=\"S9\">" + body + "</submission></submit_area>");
    };
    const struct {
        const char* pszName;
        CEntries entries;
        std::string strMessage;  // the start of the first message
        std::string strArea;     // the second message; empty: only one
        const char* pszUnzipLimit = nullptr;
        long long nMaxXml = 0;
    } cases[] = {
        {"empty name", {{"Export.XML", folder("")}}, "/\nThe name cannot stand", "Failed to import folder  into work area!"},
        {"dot", {{"Export.XML", folder(".")}}, "/.\nThe name cannot stand", "Failed to import folder . into work area!"},
        {"dot dot", {{"Export.XML", folder("..")}}, "/..\nThe name cannot stand",
         "Failed to import folder .. into work area!"},
        {"slash", {{"Export.XML", folder("a/b")}}, "/a/b\nThe name cannot stand",
         "Failed to import folder a/b into work area!"},
        {"backslash", {{"Export.XML", folder("..\\b")}}, "/..\\b\nThe name cannot stand",
         "Failed to import folder ..\\b into work area!"},
        {"colon", {{"Export.XML", folder("c:x")}}, "/c:x\nThe name cannot stand",
         "Failed to import folder c:x into work area!"},
        {"control character", {{"Export.XML", folder("a&#9;b")}}, "/a\tb\nThe name cannot stand",
         "Failed to import folder a\tb into work area!"},
        {"too long", {{"Export.XML", folder(longName)}}, "/" + longName + "\nThe name or the path",
         "Failed to import folder " + longName + " into work area!"},
        {"file name of a folder's child", {{"Export.XML", file("../x.pdf")}, {"W2.dat", "x"}},
         "/Plans/../x.pdf\nThe name cannot stand", "Failed to import folder Plans into work area!"},
        {"submission reference", {{"Export.XML", ZuRoot("<submit_area><submission reference_no=\"../S\"/></submit_area>")}},
         "/../S\nThe name cannot stand", "Failed to import submission ../S into submitted area!"},
        {"submitted folder", {{"Export.XML", submission("<folder id=\"1\" name=\"/abs\"/>")}},
         "/S9//abs\nThe name cannot stand", "Failed to import submission S9 into submitted area!"},
        {"twins inside a submission",
         {{"Export.XML", submission("<file id=\"1\" name=\"a.pdf\"/><file id=\"2\" name=\"A.PDF\"/>")},
          {"S1.dat", "1"},
          {"S2.dat", "2"}},
         "/S9/A.PDF\nAnother element of the same folder", "Failed to import submission S9 into submitted area!"},
        {"missing data file", {{"Export.XML", file("x.pdf")}}, "/Plans/x.pdf\nIts data file W2.dat is missing",
         "Failed to import folder Plans into work area!"},
        {"duplicate ids",
         {{"Export.XML", ZuRoot("<work_area><folder id=\"1\" name=\"Plans\"><file id=\"2\" name=\"x.pdf\"/>"
                                "<file id=\"2\" name=\"y.pdf\"/></folder></work_area>")},
          {"W2.dat", "x"}},
         "/Plans/y.pdf\nAnother element of the same area carries the id 2",
         "Failed to import folder Plans into work area!"},
        {"a folder meets a file", {{"Export.XML", ZuRoot("<work_area><folder id=\"1\" name=\"Plans\">"
                                                         "<folder id=\"3\" name=\"a.pdf\"/></folder></work_area>")}},
         "/Plans/a.pdf\nAn existing file has the name", "Failed to import folder Plans into work area!"},
        {"a file meets a folder", {{"Export.XML", ZuRoot("<work_area><folder id=\"1\" name=\"Plans\">"
                                                         "<file id=\"3\" name=\"Sub\"/></folder></work_area>")},
                                   {"W3.dat", "x"}},
         "/Plans/Sub\nAn existing folder has the name", "Failed to import folder Plans into work area!"},
        {"a name taken on disk", {{"Export.XML", file("STRAY.txt")}, {"W2.dat", "x"}},
         "/Plans/STRAY.txt\nA file or folder of that name", "Failed to import folder Plans into work area!"},
        {"an outstanding submission's file", {{"Export.XML", file("Out.pdf")}, {"W2.dat", "x"}},
         "/Plans/Out.pdf\nout.pdf already exists and is in an outstanding submission, cannot be overwritten!",
         "Failed to import folder Plans into work area!"},
        {"deep nesting", {{"Export.XML", ZuRoot("<work_area>" + deep + "</work_area>")}},
         "E8051 - Unable to load xml file", ""},
        {"an entry leaving the folder", {{"Export.XML", folder("A")}, {"../evil.txt", "x"}},
         "E8602 - Failed to unzip the file to be imported.\n", ""},
        {"an absolute entry", {{"Export.XML", folder("A")}, {"/tmp/evil.txt", "x"}},
         "E8602 - Failed to unzip the file to be imported.\n", ""},
        {"entries differing in case", {{"Export.XML", folder("A")}, {"W1.dat", "x"}, {"w1.DAT", "y"}},
         "E8602 - Failed to unzip the file to be imported.\nThe file holds two entries whose names differ only in "
         "case: w1.DAT",
         ""},
        {"an oversize entry", {{"Export.XML", folder("A")}, {"W1.dat", std::string(4096, 'x')}},
         "E8602 - Failed to unzip the file to be imported.\n", "", "2048"},
        {"an oversize description", {{"Export.XML", folder("A") + std::string(200, ' ')}},
         "E8051 - Unable to load xml file", "", nullptr, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        Reset();
        BuildExisting();
        AddWorkFile(20, 2, "out.pdf", "Plans/out.pdf", "in flight", 77);
        WriteFile(WorkFolder() / "Plans/stray.txt", "the user's own");
        OpenDoc();
        const std::string before = AreasSnapshot();
        if (c.pszUnzipLimit != nullptr)
            ::setenv("VARNEL_UNZIP_LIMIT", c.pszUnzipLimit, 1);
        const fs::path zip = m_dir / "hostile.zip";
        MakeZip(zip, c.entries);
        m_pImport = std::make_unique<CFolderImport>();
        if (c.nMaxXml > 0)
            m_pImport->m_nMaxXmlBytes = c.nMaxXml;
        CScriptedQuestions questions;
        for (int i = 0; i < 4; ++i)
            questions.Then({IDOK, true, true, true, true});
        m_pImport->m_pQuestions = &questions;
        const bool bOpened = m_pImport->Open(zip.string());
        ::unsetenv("VARNEL_UNZIP_LIMIT");
        if (bOpened) {
            EXPECT_FALSE(m_pImport->Run());
        }
        const std::vector<std::string> texts = m_prompter.Texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0].substr(0, c.strMessage.size()), c.strMessage) << texts[0];
        if (!c.strArea.empty()) {
            ASSERT_EQ(texts.size(), 2u);
            EXPECT_EQ(texts[1], c.strArea);
        } else {
            EXPECT_EQ(texts.size(), 1u);
        }
        EXPECT_TRUE(questions.m_asked.empty());
        EXPECT_EQ(AreasSnapshot(), before);
        EXPECT_FALSE(fs::exists(TempFolder() / "evil.txt"));
        EXPECT_FALSE(fs::exists("/tmp/evil.txt"));
    }
}

TEST_F(ImportRunTest, TooFewFreeNodeIdsRefuseTheFileFirst)
{
    BuildExisting();
    // Every id but 1 is taken (rows marked deleted count).
    Exec("WITH RECURSIVE n(x) AS (SELECT 6 UNION ALL SELECT x + 1 FROM n WHERE x < 64000) "
         "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, DELETED) "
         "SELECT x, -1, 'gone' || x, 'FL', 1 FROM n");
    const std::string before = AreasSnapshot();
    const fs::path zip = m_dir / "ids.zip";
    MakeZip(zip, {{"Export.XML", ZuRoot("<work_area><folder id=\"1\" name=\"New\"><file id=\"2\" name=\"x.pdf\"/>"
                                        "</folder></work_area>")},
                  {"W2.dat", "x"}});
    EXPECT_FALSE(Import(zip));
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{WORK_NO_NODE_ID_TEXT,
                                                            "Failed to import folder New into work area!"}));
    EXPECT_EQ(AreasSnapshot(), before);
}

TEST_F(ImportRunTest, MoreEntriesThanTwoFullAreasAreRefusedBeforeUnpacking)
{
    CEntries entries{{"Export.XML", ZuRoot("")}};
    for (long long i = 0; i < IMPORT_MAX_ENTRIES; ++i)
        entries.emplace_back("e" + std::to_string(i), std::string());
    const fs::path zip = m_dir / "many.zip";
    MakeZip(zip, entries);
    CFolderImport import;
    EXPECT_FALSE(import.Open(zip.string()));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8602 - Failed to unzip the file to be imported.\n"
                                                           "The file holds 128002 entries; an export file holds at "
                                                           "most 128001."});
    EXPECT_TRUE(fs::is_empty(ImportFolder()));
}

// ---- failures midway ------------------------------------------------------------------------

TEST_F(ImportRunTest, AStartAfterACrashFinishesWhatAUnitLeftHeld)
{
    // The program ended while a unit replaced the data of a.pdf: the old data
    // is kept with its place and the key of the unit's proof row, the file
    // holds the new. Only that row, written in the unit's transaction, says
    // whether the unit committed.
    const struct {
        const char* pszName;
        bool bCommitted;
        bool bKept;         // the old data reached the entry
        bool bOutside;      // the place named lies outside the data folders
        std::string strFile;  // a.pdf afterwards
        bool bEntryStays;
    } cases[] = {
        {"not committed: the old data goes back", false, true, false, "old a", false},
        {"committed: the new data stays", true, true, false, "new a", false},
        {"ended before the data was kept: nothing goes back", false, false, false, "new a", false},
        {"a place outside the data folders: the entry stays", false, true, true, "new a", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        Reset();
        BuildExisting();
        CloseDoc();
        const fs::path entry = HoldingFolder() / "kept-1";
        const fs::path place = c.bOutside ? m_dir / "outside.pdf" : WorkFolder() / "Plans/a.pdf";
        const std::string key = "0123456789abcdef0123456789abcdef";
        WriteFile(entry / "list", "U\n" + key + "\n" + place.string() + "\n");
        if (c.bKept)
            fs::rename(WorkFolder() / "Plans/a.pdf", entry / "kept");
        WriteFile(WorkFolder() / "Plans/a.pdf", "new a");
        Exec("CREATE TABLE IF NOT EXISTS ZU_CommittedUnit (UNIT_KEY TEXT NOT NULL PRIMARY KEY)");
        // A proof no record names any more (a unit that committed and discarded its entry).
        Exec("INSERT INTO ZU_CommittedUnit (UNIT_KEY) VALUES ('fedcba9876543210fedcba9876543210')");
        if (c.bCommitted)
            Exec("INSERT INTO ZU_CommittedUnit (UNIT_KEY) VALUES (?)", {key});
        OpenDoc();
        EXPECT_EQ(ReadFile(WorkFolder() / "Plans/a.pdf"), c.strFile);
        EXPECT_FALSE(fs::exists(m_dir / "outside.pdf"));
        EXPECT_EQ(fs::exists(entry), c.bEntryStays);
        // Proofs go once no record names them.
        EXPECT_EQ(Rows("SELECT UNIT_KEY FROM ZU_CommittedUnit"), "");
    }
}

// ---- failures midway -------------------------------------------------------------------------

class ImportFaultTest : public ImportRunTest {
public:
    // After a run that may have failed, in memory and after another start:
    // every node of the tree has its rows and its disk object, nothing lies on
    // disk without its node, every node the log names is there, and nothing is
    // held any more.
    void ExpectWholeOrAbsent(const std::string& strTrace)
    {
        SCOPED_TRACE(strTrace);
        std::set<std::string> before;
        TreePaths<CProjectNode>(&WorkRoot(), "", before);
        std::set<std::string> beforeSubmitted;
        TreePaths<CSubmissionNode>(&SubRoot(), "", beforeSubmitted);
        const std::string strLog = m_pImport->m_strLog;
        m_pImport.reset();
        OpenDoc();
        std::set<std::string> after;
        TreePaths<CProjectNode>(&WorkRoot(), "", after);
        std::set<std::string> afterSubmitted;
        TreePaths<CSubmissionNode>(&SubRoot(), "", afterSubmitted);
        EXPECT_EQ(after, before);
        EXPECT_EQ(afterSubmitted, beforeSubmitted);
        EXPECT_EQ(DiskPaths(WorkFolder()), after);
        EXPECT_EQ(DiskPaths(SubmitFolder()), afterSubmitted);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_WORKAREA WHERE NODE_TYPE = 'FL' AND NODE_ID NOT IN "
                        "(SELECT NODE_ID FROM ZU_WORKFILE)"),
                  0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_WORKFILE WHERE NODE_ID NOT IN (SELECT NODE_ID FROM ZU_WORKAREA)"), 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_WORKAREA WHERE NODE_TYPE <> 'FL' AND NODE_ID NOT IN "
                        "(SELECT NODE_ID FROM ZU_WorkFolder)"),
                  0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_SUBMITAREA WHERE NODE_TYPE = 'FL' AND NODE_ID NOT IN "
                        "(SELECT NODE_ID FROM ZU_SUBMITFILE)"),
                  0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_RecipientAssign WHERE NODE_ID NOT IN (SELECT NODE_ID FROM "
                        "ZU_WORKAREA) AND NODE_ID NOT IN (SELECT NODE_ID FROM ZU_SUBMITAREA)"),
                  0);
        // A replaced file holds its old data or the new, whole.
        const std::string a = ReadFile(WorkFolder() / "Plans/a.pdf");
        EXPECT_TRUE(a == "old a" || a == "new a") << a;
        const std::string c = ReadFile(WorkFolder() / "Plans/Sub/c.pdf");
        EXPECT_TRUE(c == "old c" || c == "new c") << c;
        // What the log says was imported is there.
        std::istringstream lines(strLog);
        for (std::string line; std::getline(lines, line);) {
            const std::string prefix = "Imported file: ";
            if (line.rfind(prefix, 0) == 0 && line.find("/S123") == std::string::npos) {
                const std::string path = line.substr(prefix.size(), line.size() - prefix.size() - 1);
                EXPECT_TRUE(after.contains(path)) << path;
            }
        }
        EXPECT_EQ(DiskSnapshot(HoldingFolder()), "");
    }

    bool RunYesToAll()
    {
        CScriptedQuestions questions;
        questions.Then({IDOK, true, true});
        questions.Then({IDOK, true, false, true, true});
        questions.Then({IDOK, true, true});
        return Import(AnswersZip(), &questions);
    }
};

TEST_F(ImportFaultTest, TheNthCopyFailing)
{
    for (int nth = 1;; ++nth) {
        Reset();
        BuildExisting();
        int nSeen = 0;
        SetCopyFaultHook([&](const std::string&, const std::string&) { return ++nSeen != nth; });
        const bool bDone = RunYesToAll();
        SetCopyFaultHook(nullptr);
        if (nSeen < nth) {
            EXPECT_TRUE(bDone);
            EXPECT_GT(nth, 5);
            break;
        }
        EXPECT_FALSE(bDone) << nth;
        EXPECT_TRUE(m_prompter.Saw("E8535 - Failed to copy file.")) << nth;
        ExpectWholeOrAbsent("copy " + std::to_string(nth));
    }
}

TEST_F(ImportFaultTest, TheNthRowWriteFailing)
{
    for (int nth = 1;; ++nth) {
        Reset();
        BuildExisting();
        int nSeen = 0;
        m_pDoc->m_database.SetFaultHook([&](const std::string& sql) {
            const bool bWrite = sql.rfind("INSERT", 0) == 0 || sql.rfind("UPDATE", 0) == 0 ||
                                sql.rfind("DELETE", 0) == 0 || sql.rfind("COMMIT", 0) == 0;
            if (bWrite && ++nSeen == nth && std::getenv("SHOWSQL"))
                std::cerr << "FAULT " << nth << " " << sql << "\n";
            if (bWrite && nSeen == nth)
                throw CDbException("disk I/O error (fault of the test)", 10);
        });
        const bool bDone = RunYesToAll();
        m_pDoc->m_database.SetFaultHook(nullptr);
        if (nSeen < nth) {
            EXPECT_TRUE(bDone);
            EXPECT_GT(nth, 10);
            break;
        }
        EXPECT_FALSE(bDone) << nth;
        ExpectWholeOrAbsent("row write " + std::to_string(nth));
    }
}

}  // namespace

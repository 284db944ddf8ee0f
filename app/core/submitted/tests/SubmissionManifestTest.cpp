// The submission manifest: its bytes against hand-written files, which files
// and folders it names, and what a failing table or save leaves behind.
#include "SubmittedTestSupport.h"

#include "Golden.h"
#include "StringUtil.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <regex>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

namespace fs = std::filesystem;

// The Work Area's small tree with letter.pdf (9) in Stage A and an empty
// subfolder (22) in Stage B; the Submitted Area's project P1 (1) with the
// outstanding submission S300 (2) and correspondence C400 (3). Files 5 and 8
// and the folders 3 and 7 are marked for S300, file 9 and folder 2 for C400.
class SubmissionManifestTest : public SubmittedAreaTest {
protected:
    void SetUp() override
    {
        SubmittedAreaTest::SetUp();
        AddSmallTree();
        AddFile(9, 2, "letter.pdf", "P1/Stage A/letter.pdf");
        AddFolder(22, 3, "Empty", false, "P1/Stage B/Empty");
        Exec("DELETE FROM ZU_ProjectRef");
        AddSubmitProject(1, "P1", 1);
        AddSubmission(2, 1, "S300", "P1/S300", "FAILED_5");
        AddSubmission(3, 1, "C400", "P1/C400", "FAILED_5", 3);
        Exec("UPDATE ZU_SUBMISSIONREF SET LAST_SUB_REF='S300', CORR_REPLY_NO='R & 17' WHERE NODE_ID=3");
        Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('A', 'Agency A', 'A'), ('B', 'Agency B', 'A')");
        Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (5, 'A', 0), (5, 'B', 0), (5, 'C', 1)");
        Exec("INSERT INTO ZU_BILL (NODE_ID, TYPE, PAYMENT_AMOUNT, PAYMENT_MODE_CODE) VALUES (5, 0, 12.5, 'CASH'), "
             "(8, 1, 3, 'CARD')");
        Exec("UPDATE ZU_WORKFILE SET ORG_FILENAME='BP1', ORG_FORM_TYPE='XFDL', REMARKS='first edition' WHERE NODE_ID=5");
        Exec("UPDATE ZU_WorkFolder SET ORIGINAL_NAME='Stage B (service)', CHECKLIST_ID=7 WHERE NODE_ID=3");
        Exec("UPDATE ZU_WorkFolder SET CHECKLIST_ID=7 WHERE NODE_ID=2");
        Exec("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION, SYNC_STATUS) VALUES (7, 'Building plan checklist', 0)");
        Exec("INSERT INTO ZU_Checklist_Item (CHECKLIST_ID, SEQUENCE, ITEM_ID, DESCRIPTION, FILENAME, COMPULSORY, "
             "ALLOW_MULTIPLE, CUSTOM_INFORM, SYNC_STATUS) VALUES (7, 1, 'L1', 'Drawings', '', 0, 0, '', 0), "
             "(7, 2, 'A1', 'Site plan', '*.dwg;*.pdf', 1, 1, 'Scale 1:100', 0)");
        // Site plan (6) is assigned but not part of S300.
        Exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('A1', 5), ('A1', 6)");
        SetSwitch("Billing_On", true);
        SetSwitch("CHECKLIST_ON", true);
        SetSwitch("Workarea_SelFile_Checkbox_On", false);
        OpenDoc();
        for (int id : {5, 8})
            File(id)->SetCurrentSub(2, false);
        File(9)->SetCurrentSub(3, false);
        for (int id : {3, 7})
            Node(id)->SetFieldValue("CURRENT_SUB", CFieldValue::Long(2));
        Node(2)->SetFieldValue("CURRENT_SUB", CFieldValue::Long(3));
        m_pDoc->m_strLoginUserId = "BOB";
    }

    fs::path ManifestPath() const { return TempFolder() / "ZU_Submission.xml"; }

    // The written file, or "<none>" when the writer gave false.
    std::string Write(CSubmission* pSubmission, const CWorkFolderList& folders, bool bForCheck)
    {
        std::error_code ec;
        fs::remove(ManifestPath(), ec);
        if (!pSubmission->WriteInfoXml(ManifestPath().string(), folders, bForCheck))
            return fs::exists(ManifestPath()) ? "<written anyway>" : "<none>";
        return ReadFile(ManifestPath());
    }

    // A manifest written for a check with its moving parts made fixed: the
    // current time and the application folder.
    std::string Settled(std::string text)
    {
        static const std::regex date("<submission_date>\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d</submission_date>");
        text = std::regex_replace(text, date, "<submission_date>NOW</submission_date>");
        return ReplaceAll(text, m_app.Path().string(), "APP");
    }

    static std::vector<std::string> Matches(const std::string& text, const std::regex& re)
    {
        std::vector<std::string> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
            found.push_back((*it)[1]);
        return found;
    }
    static std::vector<std::string> SubmittedFileIds(const std::string& text)
    {
        static const std::regex re("<submit><file_id>(\\d+)</file_id>");
        return Matches(text, re);
    }
    static std::vector<std::string> FolderNames(const std::string& text)
    {
        static const std::regex re("<submit_folder><name>([^<]*)</name>");
        return Matches(text, re);
    }
    static std::vector<std::string> ChecklistFileIds(const std::string& text)
    {
        static const std::regex re("<file><file_id>(\\d+)</file_id></file>");
        return Matches(text, re);
    }

    std::string Golden(const char* name) const
    {
        return SourcePath(std::string("app/core/submitted/tests/golden/") + name).string();
    }
};

TEST_F(SubmissionManifestTest, FinalManifestIsWrittenFromTheStoredSubmission)
{
    const std::string text = Write(SSubmission(2), {Folder(3)}, false);
    EXPECT_TRUE(MatchesGolden(text, Golden("ManifestFinal.xml")));
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
    EXPECT_EQ(RunCommand({"xmllint", "--noout", ManifestPath().string()}), 0);
    // Nothing else is left in the folder (no temporary file of the save).
    EXPECT_EQ(Snapshot(TempFolder()).size(), 1u);
}

TEST_F(SubmissionManifestTest, WithoutProjectsTheListedFoldersFollowInListOrder)
{
    SetSwitch("Project_On", false);
    SetSwitch("Billing_On", false);
    SetSwitch("CHECKLIST_ON", false);
    File(9)->SetCurrentSub(2, false);
    EXPECT_TRUE(MatchesGolden(Write(SSubmission(2), {Folder(3), Folder(2)}, false), Golden("ManifestNoProject.xml")));
}

TEST_F(SubmissionManifestTest, CorrespondenceForACheckAndFinal)
{
    Exec("UPDATE ZU_ProjectRef SET TYPE=1");
    CCorrespondence fresh;
    fresh.m_strBaseRef = "S300";
    fresh.m_strReplyToNo = "R & 17";
    const std::string check = Write(&fresh, {Folder(2)}, true);
    EXPECT_TRUE(std::regex_search(check, std::regex("<submission_date>\\d\\d/\\d\\d/20\\d\\d \\d\\d:\\d\\d:\\d\\d<")));
    EXPECT_TRUE(MatchesGolden(Settled(check), Golden("ManifestCorrespondenceCheck.xml")));
    EXPECT_TRUE(MatchesGolden(Write(SSubmission(3), {Folder(2)}, false), Golden("ManifestCorrespondenceFinal.xml")));
    EXPECT_EQ(RunCommand({"xmllint", "--noout", ManifestPath().string()}), 0);
}

TEST_F(SubmissionManifestTest, SelectionRules)
{
    struct Case {
        const char* name;
        bool bForCheck;
        bool bCheckboxOn;
        std::vector<int> selected;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::vector<std::string> checklistFiles;
    };
    const std::vector<Case> cases = {
        {"check, boxes off: every file", true, false, {}, {"5", "6", "8"}, {"Stage B", "Sub"}, {"5", "6"}},
        {"check, boxes on, one file here", true, true, {5}, {"5"}, {"Stage B"}, {"5", "6"}},
        {"check, boxes on, one file below", true, true, {8}, {"8"}, {"Stage B", "Sub"}, {"5", "6"}},
        {"check, nothing selected", true, true, {}, {}, {"Stage B"}, {"5", "6"}},
        {"final: the marks decide", false, true, {6}, {"8", "5"}, {"Stage B", "Sub"}, {"5"}},
        {"final, boxes off", false, false, {5, 6}, {"8", "5"}, {"Stage B", "Sub"}, {"5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSwitch("Workarea_SelFile_Checkbox_On", c.bCheckboxOn);
        for (int id : {5, 6, 8})
            File(id)->m_bSelected = std::find(c.selected.begin(), c.selected.end(), id) != c.selected.end();
        const std::string text = Write(SSubmission(2), {Folder(3)}, c.bForCheck);
        std::vector<std::string> files = SubmittedFileIds(text);
        std::sort(files.begin(), files.end());
        std::vector<std::string> expected = c.files;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected);
        EXPECT_EQ(FolderNames(text), c.folders);  // the empty subfolder never
        EXPECT_EQ(ChecklistFileIds(text), c.checklistFiles);
        EXPECT_EQ(text.find("file_full_path") != std::string::npos, c.bForCheck && !c.files.empty());
        EXPECT_EQ(text.find("<reference_no>submission_ref_no</reference_no>") != std::string::npos, c.bForCheck);
    }
}

TEST_F(SubmissionManifestTest, ValuesThatCannotBeReadOnDisk)
{
    fs::remove(WorkFolder() / "P1/Stage B/Sub/a.txt");
    const std::string text = Write(SSubmission(2), {Folder(3)}, false);
    EXPECT_NE(text.find("<file_id>8</file_id><file_name>a.txt</file_name><file_descr/><file_comments/>"
                        "<file_version>1</file_version><file_size>-1</file_size>"),
              std::string::npos);
    // A correspondence never carries a checklist, whatever CHECKLIST_ON says.
    EXPECT_EQ(Write(SSubmission(3), {Folder(2)}, false).find("<checklist>"), std::string::npos);
}

TEST_F(SubmissionManifestTest, RewrittenAfterSelectionsAndLoginChangedIsTheSameFile)
{
    const std::string first = Write(SSubmission(2), {Folder(3)}, false);
    ASSERT_NE(first, "<none>");
    SetSwitch("Workarea_SelFile_Checkbox_On", true);
    for (int id : {5, 6, 8})
        File(id)->m_bSelected = id == 6;
    m_pDoc->m_strLoginUserId = "SOMEONE";
    SSubmission(2)->m_dtSubDate = CDateTime(2020, 1, 2, 3, 4, 5);
    EXPECT_EQ(Write(SSubmission(2), {Folder(3)}, false), first);
}

TEST_F(SubmissionManifestTest, ATableErrorWritesNothing)
{
    for (const char* table :
         {"ZU_BILL", "ZU_RecipientAssign", "ZU_WORKFILE", "ZU_WorkFolder", "ZU_Checklist_Item", "ZU_SUBMISSIONREF"}) {
        SCOPED_TRACE(table);
        m_prompter.Clear();
        WriteFile(ManifestPath(), "previous");
        Exec(std::string("ALTER TABLE ") + table + " RENAME TO away");
        EXPECT_FALSE(SSubmission(2)->WriteInfoXml(ManifestPath().string(), {Folder(3)}, false));
        Exec(std::string("ALTER TABLE away RENAME TO ") + table);
        EXPECT_EQ(ReadFile(ManifestPath()), "previous");
        ASSERT_FALSE(m_prompter.Texts().empty());
        EXPECT_EQ(m_prompter.Texts().front().rfind("E8075 - Error accessing table: ", 0), 0u) << m_prompter.Texts().front();
        fs::remove(ManifestPath());
        Exec(std::string("ALTER TABLE ") + table + " RENAME TO away");
        EXPECT_EQ(Write(SSubmission(2), {Folder(3)}, false), "<none>");
        Exec(std::string("ALTER TABLE away RENAME TO ") + table);
    }
    // A final manifest without its reference row has nothing to be written from.
    Exec("DELETE FROM ZU_SUBMISSIONREF WHERE NODE_ID=2");
    EXPECT_EQ(Write(SSubmission(2), {Folder(3)}, false), "<none>");
}

TEST_F(SubmissionManifestTest, AFailingSaveLeavesThePreviousFile)
{
    WriteFile(ManifestPath(), "previous");
    // The child may write at most 64 bytes to any file, as on a full disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
#ifdef __SANITIZE_ADDRESS__
        __lsan_disable();
#endif
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool bWritten = SSubmission(2)->WriteInfoXml(ManifestPath().string(), {Folder(3)}, false);
        const bool bMessage = !m_prompter.Texts().empty() &&
                              m_prompter.Texts().back() == "E8052 - Unable to save file " + ManifestPath().string() + " !";
        ::_exit(!bWritten && bMessage ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(ManifestPath()), "previous");
    EXPECT_EQ(Snapshot(TempFolder()).size(), 1u);
}

}  // namespace

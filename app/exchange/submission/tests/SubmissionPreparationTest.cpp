// The submission preparation against the service double on fresh
// application folders: where it stops, what it shows, what it asks of the
// service and in which order, the checklists and the outside checks, and a
// whole submission through the run.
#include "Golden.h"
#include "PreparationTestSupport.h"
#include "DbException.h"
#include "Utility.h"

#include <QUrl>

namespace {

// The double space is part of the text, which is compared as a whole.
constexpr char kE8124[] = "E8124 - You have not selected any  file for submission.";
constexpr char kNewerVersionText[] = "E8650 - Unable to continue with the current process. A newer version of Varnel is available "
                          "on the server.\nYou  are required to install the latest version of Varnel.";
// Names as the service double records them, compared with what ServletsAsked returns.
constexpr char kLoginServlet[] = "QoVarnelLoginServlet";
constexpr char kVersionServlet[] = "QoApplicationVersionSyncServlet";

// Matches whole entries, not parts of them: "summary" is found only as an entry of its own.
bool Contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Each case leaves one submission at its first upload and then submits anew. Submit must deal with
// the old one and return false, even when resuming has just completed it; the user has to submit
// again for the new one.
TEST_F(PreparationTest, OutstandingSubmissionStopsANewOneWhateverIsChosen)
{
    struct CCase {
        const char* pszName;
        int nAnswer;
        bool bRemove;
        bool bStillOutstanding;
    };
    const CCase cases[] = {
        {"cancel", IDCANCEL, false, true},
        {"resume", IDOK, false, false},
        {"remove", IDOK, true, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // A run that stopped at its first upload stays outstanding.
        const CRunOutcome first = RunNew(SUBMISSION_TYPE_SUBMISSION, {2, 8}, [](const CRunEvent& event) {
            // Failing at step 3, the uploads, leaves a submission that already has its number and
            // can be resumed.
            return !(event.eKind == ERunEvent::FileStep && event.nStep == 3);
        });
        ASSERT_FALSE(first.bCompleted);
        ASSERT_NE(SubRoot().FindPendingSubmission(), nullptr);
        m_dialogs.m_calls.clear();
        m_dialogs.m_nOutstanding = c.nAnswer;
        m_dialogs.m_bRemove = c.bRemove;
        // Resuming goes on to the service and needs a login, while removing asks for a
        // confirmation; each case scripts just what it will meet.
        if (c.nAnswer == IDOK && !c.bRemove)
            ExpectLogin();
        if (c.bRemove)
            m_prompter.Answer(IDYES);

        // Counted per case because ZU_SUBMISSIONREF is not emptied between cases. The check below
        // allows fewer rows, as a removal may drop one, but an added row would mean a new
        // submission.
        const long long nRefs = Count("SELECT count(*) FROM ZU_SUBMISSIONREF");
        EXPECT_FALSE(SubmitNew({2, 8}));
        EXPECT_EQ(m_dialogs.m_calls, std::vector<std::string>{"outstanding " + first.strNumber});
        EXPECT_EQ(SubRoot().FindPendingSubmission() != nullptr, c.bStillOutstanding);
        // No new submission was made.
        EXPECT_LE(Count("SELECT count(*) FROM ZU_SUBMISSIONREF"), nRefs);
        EXPECT_FALSE(Contains(m_runner.Dialogs(), "224"));
        if (c.bStillOutstanding) {
            // Out of the way for the next case.
            m_prompter.Answer(IDYES);
            ASSERT_TRUE(m_pDoc->RemoveOutstandingSubmission(SubRoot().FindPendingSubmission()));
        }
        // The files the removal or the freeze took are laid out again.
        CloseDoc();
        // The work tables are emptied while the document is closed, so that LayOutWorkArea can
        // insert the same node ids again and no loaded tree refers to the old rows.
        Exec("DELETE FROM ZU_WORKAREA");
        Exec("DELETE FROM ZU_WORKFILE");
        Exec("DELETE FROM ZU_WorkFolder");
        Exec("DELETE FROM ZU_ProjectRef");
        std::filesystem::remove_all(WorkFolder());
        std::filesystem::create_directories(WorkFolder());
        LayOutWorkArea(true, 3000);
        OpenDoc();
        // SetUp gave the frame to the document closed above, so it is set again.
        m_pDoc->SetMainFrame(&m_frame);
    }
}

// These stops come before the login: neither a dialog of the login library nor a request to the
// service may be seen.
TEST_F(PreparationTest, StopsBeforeTheServiceIsAsked)
{
    struct CCase {
        const char* pszName;
        int nType;
        std::function<void()> arrange;
        std::vector<std::string> dialogs;
        std::vector<std::string> messages;
    };
    // The correspondence case relies on the scripted dialog's default answer, Cancel. In the
    // second case Plans still has marked files, so the stop shows that one folder without any is
    // enough. Its change to file 9 is not undone, which does no harm in the last case.
    const CCase cases[] = {
        {"correspondence cancelled", SUBMISSION_TYPE_CORRESPONDENCE, [] {}, {"correspondence"}, {}},
        {"second folder without marked files", SUBMISSION_TYPE_SUBMISSION,
         [this] { File(9)->m_bSelected = false; }, {}, {kE8124}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_dialogs.m_calls.clear();
        m_prompter.Clear();
        c.arrange();
        EXPECT_FALSE(SubmitNew({2, 8}, c.nType));
        EXPECT_EQ(m_dialogs.m_calls, c.dialogs);
        EXPECT_EQ(m_prompter.Texts(), c.messages);
        // Counts from the end of SetUp, so it covers the earlier case as well.
        EXPECT_TRUE(ServletsAsked().empty());
        EXPECT_TRUE(m_runner.Dialogs().empty());  // no login dialog
    }
}

TEST_F(PreparationTest, FileChecksReportTheFirstFailingFolder)
{
    // empty.txt: out of date and made from a form that is not published;
    // big.bin: a file type that is not accepted. Forms fails as well, but is
    // not reached.
    File(3)->SetUpToDate(false);
    // A second fault on the same file: the report has to list both, together with the refused type
    // of big.bin.
    File(3)->SetOrgFileName("gone.xfdl");
    // SetUp registered this extension as accepted; without its row the file's type is refused.
    Exec("DELETE FROM ZU_FILETYPE WHERE EXTENSION='bin'");
    // Makes the second folder fail too. If the checks went on past Plans, this file would turn up
    // in the text and the comparison would fail.
    File(9)->SetUpToDate(false);
    ExpectLogin();
    EXPECT_FALSE(SubmitNew({2, 8}));
    ASSERT_FALSE(m_prompter.Texts().empty());
    EXPECT_TRUE(MatchesGolden(m_prompter.Texts().back(), SourcePath("app/exchange/submission/tests/golden/E8300.txt")));
    // All faults of the folder come in one message, not in one message each.
    EXPECT_EQ(m_prompter.Texts().size(), 1U);
    // The login took place, but no submission number may have been asked for.
    EXPECT_EQ(SubmissionRequestsLogged(), 0);
}

// The one test here with all four switches on and nothing standing in the way, so it shows the
// full order: login, version, three synchronisations, checklist, pre-check, summary, post-check
// and run.
TEST_F(PreparationTest, ServiceIsAskedInOrderAndAWholeSubmissionRuns)
{
    SetSwitch("CHECKLIST_ON", true);
    SetSwitch("CallExPreLVSubmChk_On", true);
    SetSwitch("CallExPostLVSubmChk_On", true);
    SetSwitch("Display_Submission_Summary_On", true);
    // An empty script lets both checks pass, as the completed run below shows.
    InstallVetora(VETORA_SCRIPTED, "");
    // I1 allows several files and gets two; I2 is compulsory and gets big.bin, so the checklist is
    // satisfied at the first try.
    m_dialogs.m_assign = Assigning({{"I1", {3, 4}}, {"I2", {5}}});
    ExpectLogin();

    ASSERT_TRUE(SubmitNew({2, 8}));
    const std::vector<std::string> servlets = ServletsAsked();
    ASSERT_GE(servlets.size(), 6U);
    // Only the first six are compared, because the run's own requests follow. The number is asked
    // for last, after each synchronisation, so a stop before that point uses up none.
    EXPECT_EQ(std::vector<std::string>(servlets.begin(), servlets.begin() + 6),
              (std::vector<std::string>{kLoginServlet, kVersionServlet, "QoChecklistSyncServlet",
                                        "QoFormTemplateAreaSyncServlet", "QoFolderSyncServlet", "QoCreateNewSubmServlet"}));
    // One assignment dialog, for Plans: the second folder has no checklist allowed and is passed
    // over.
    EXPECT_EQ(m_dialogs.m_calls, (std::vector<std::string>{"assign Plans 1", "summary"}));
    // Once in the checklist loop, once more before the summary, then the post-check.
    EXPECT_EQ(VetoraCalls(), (std::vector<std::string>{"PreLVSubmChk 0", "PreLVSubmChk 1", "PostLVSubmChk 0"}));
    // The calls are numbered per export from 0, so this is the manifest as the first post-check
    // found it. It holds full paths into the work folder, and the checklist with them.
    const std::string strChecked = CheckedManifest("PostLVSubmChk", 0);
    EXPECT_NE(strChecked.find("<file_full_path>" + (WorkFolder() / "P1/Plans/big.bin").string()), std::string::npos);
    EXPECT_NE(strChecked.find("<checklist"), std::string::npos);

    // The wait messages, each hidden again.
    const std::vector<std::string> waits{"wait: Synchronising check list.\nPlease wait...",
                                         "wait: Synchronising templates.\nPlease wait...",
                                         "wait: Synchronizing ZU_Folder \nPlease wait...",
                                         "wait: Pre-submission checking\nPlease wait..."};
    for (const std::string& wait : waits)
        EXPECT_TRUE(Contains(m_frame.m_calls, wait)) << wait;
    // Stops the test here if nothing was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(m_frame.m_calls.empty());
    EXPECT_EQ(m_frame.m_calls.back(), "hidden");
    std::vector<std::string> log = Lines(ReadFile(TempFolder() / "SyncLog.txt"));
    // Guards the range below, which reads four lines from the start; what the synchronisations log
    // after them is not compared.
    ASSERT_GE(log.size(), 4U);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
              (std::vector<std::string>{"Synchronization begin", "", "Application version checking", "\t\tPassed"}));

    // The run went through: the service assembled it, and it is frozen.
    ASSERT_FALSE(m_strNumber.empty());
    const CSubmissionOutcome outcome = m_service->ReadOutcome(m_strNumber);
    EXPECT_EQ(outcome.status, "ASSEMBLED") << outcome.message;
    std::map<std::string, std::string> frozen = FilesBelow(SubmissionDir(m_strNumber));
    // The checklist file is not among the expected entries. Erasing it proves with the count of 1
    // that it was there, and lets the rest be compared exactly.
    EXPECT_EQ(frozen.erase("Plans/ZU_Checklist.XML"), 1U);
    EXPECT_EQ(frozen, ExpectedEntries());
    EXPECT_EQ(SubRoot().FindPendingSubmission(), nullptr);
    EXPECT_EQ(Count("SELECT CHECKLIST_ID FROM ZU_WorkFolder WHERE NODE_ID=2"), 7);
}

// Both cases end the submission before the checklist and template synchronisations. Only a version
// the service refuses also closes the program, shows the message and opens a page; a dropped
// request leaves the program running.
TEST_F(PreparationTest, VersionEndsTheProgramOnlyWhenItIsRefused)
{
    struct CCase {
        const char* pszName;
        const char* pszCompatible;
        const char* pszUpgrade;
        const char* pszFault;
        bool bClosed;
    };
    const CCase cases[] = {
        {"refused", "N", "Y", "", true},
        {"request failed", "Y", "N", "QoApplicationVersionSyncServlet * drop", false},
    };
    std::vector<std::string> opened;
    // Records the page instead of opening it, and returns true as if it had been opened.
    SetDesktopOpener([&](const QUrl& url) {
        opened.push_back(url.toString().toStdString());
        return true;
    });
    SetServerInfoReader([](char* buffer) {
        std::snprintf(buffer, 128, "http://127.0.0.1/site");
        return 0;
    });
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_service->SetVersionReply(c.pszCompatible, c.pszUpgrade);
        m_service->SetFaults(c.pszFault);
        m_frame.m_calls.clear();
        m_prompter.Clear();
        opened.clear();
        ExpectLogin();
        EXPECT_FALSE(SubmitNew({2, 8}));
        EXPECT_EQ(Contains(m_frame.m_calls, "closed"), c.bClosed);
        EXPECT_EQ(m_prompter.Saw(kNewerVersionText), c.bClosed);
        EXPECT_EQ(opened.size(), c.bClosed ? 1U : 0U);
        EXPECT_FALSE(Contains(ServletsAsked(), "QoChecklistSyncServlet"));
        EXPECT_FALSE(Contains(ServletsAsked(), "QoFormTemplateAreaSyncServlet"));
        // The flag is reset so that the refusal in the first case cannot influence the second.
        SetOutOfDateFlag(0);
        // Moves the starting point of ServletsAsked, so that the next case sees its own requests
        // only.
        m_nRequestsBefore = m_service->Requests().size();
    }
    // The opener holds a reference to the local vector and must be taken out before the test
    // returns.
    SetDesktopOpener({});
    SetServerInfoReader(nullptr);
    m_service->ClearFaults();
}

// The pre-check is called in the checklist loop and once more before the summary, so the number of
// calls tells where a submission stopped. In the loop, -2 opens the assignment again, -1 stops,
// and 0 or 1 goes on; before the summary, 1 stops.
TEST_F(PreparationTest, ChecklistLoopAndPreCheck)
{
    struct CCase {
        const char* pszName;
        std::map<std::string, std::vector<int>> assigned;
        const char* pszScript;
        int nAssignDialogs;
        int nPreChecks;
        bool bSummary;
    };
    // With "-2 0 0" the first call reopens the dialog, the second ends the loop and the third
    // passes before the summary: two dialogs, three calls. A single value serves both calls, so
    // "1" ends the loop and then stops. In the last case compulsory I2 has no file, and the
    // pre-check is not reached.
    const CCase cases[] = {
        {"pre-check fails in the loop", {{"I1", {3}}, {"I2", {5}}}, "PreLVSubmChk -1", 1, 1, false},
        {"-2 reopens the dialog", {{"I1", {3}}, {"I2", {5}}}, "PreLVSubmChk -2 0 0", 2, 3, true},
        {"0 passes both", {{"I1", {3}}, {"I2", {5}}}, "PreLVSubmChk 0", 1, 2, true},
        {"1 ends the loop but stops before the summary", {{"I1", {3}}, {"I2", {5}}}, "PreLVSubmChk 1", 1, 2, false},
        {"checklist not satisfied", {{"I1", {3}}}, "", 1, 0, false},
    };
    SetSwitch("CHECKLIST_ON", true);
    SetSwitch("CallExPreLVSubmChk_On", true);
    SetSwitch("Display_Submission_Summary_On", true);
    // Cancelling the summary keeps the passing cases from starting a run, so SubmitNew returns
    // false in all of them and the counts tell them apart.
    m_dialogs.m_nSummary = IDCANCEL;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        InstallVetora(VETORA_SCRIPTED, c.pszScript);
        // The log would otherwise still hold the calls of the case before and spoil the count.
        std::filesystem::remove(m_script.string() + ".log");
        m_dialogs.m_assign = Assigning(c.assigned);
        m_dialogs.m_calls.clear();
        ExpectLogin();
        EXPECT_FALSE(SubmitNew({2, 8}));
        const auto nAssign = std::count_if(m_dialogs.m_calls.begin(), m_dialogs.m_calls.end(),
                                           [](const std::string& s) { return s == "assign Plans 1"; });
        EXPECT_EQ(nAssign, c.nAssignDialogs);
        EXPECT_EQ(VetoraCalls().size(), static_cast<std::size_t>(c.nPreChecks));
        EXPECT_EQ(Contains(m_dialogs.m_calls, "summary"), c.bSummary);
        // What the dialog chose stays after the stop.
        EXPECT_EQ(Count("SELECT CHECKLIST_ID FROM ZU_WorkFolder WHERE NODE_ID=2"), 7);
        // File 3 is assigned to I1 in each case, yet there is one row: assigning again replaces
        // the rows and does not add to them.
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_ChecklistAssign WHERE NODE_ID=3 AND ITEM_ID='I1'"), 1);
    }
    EXPECT_EQ(SubmissionRequestsLogged(), 0);

    // A correspondence has no checklist step.
    m_dialogs.m_calls.clear();
    // The checklist switch is still on, so the missing "assign" entry comes from the type of
    // submission. The reference is given with blanks on both sides and must reach the manifest as
    // SUB000001.
    m_dialogs.m_nCorrespondence = IDOK;
    m_dialogs.m_strBaseRef = "  SUB000001 ";
    ExpectLogin();
    EXPECT_FALSE(SubmitNew({2, 8}, SUBMISSION_TYPE_CORRESPONDENCE));
    EXPECT_EQ(m_dialogs.m_calls, (std::vector<std::string>{"correspondence", "summary"}));
    // Its check manifest is written under the submission's name, with the
    // numbers trimmed.
    EXPECT_NE(ReadFile(TempFolder() / kManifestName).find("<last_sub_no>SUB000001</last_sub_no>"), std::string::npos);
}

TEST_F(PreparationTest, AssignmentMarksFilesInOneStepAndTheyAreChecked)
{
    // The dialog assigns a file that is not marked, which is out of date: it
    // is marked with the assignment, and the file checks then stop it.
    SetSwitch("CHECKLIST_ON", true);
    File(4)->m_bSelected = false;
    // Saved as well as changed in memory, so that the mark found later in both places can only
    // come from the assignment.
    ASSERT_TRUE(File(4)->SaveRecord(false));
    File(4)->SetUpToDate(false);
    m_dialogs.m_assign = Assigning({{"I1", {3, 4}}, {"I2", {5}}});
    ExpectLogin();
    EXPECT_FALSE(SubmitNew({2, 8}));
    EXPECT_TRUE(File(4)->m_bSelected);
    EXPECT_EQ(Count("SELECT SELECTED FROM ZU_WORKAREA WHERE NODE_ID=4"), 1);
    ASSERT_FALSE(m_prompter.Texts().empty());
    // Compared as a whole: one.txt is the only file named, so no other file of the folder failed.
    EXPECT_EQ(m_prompter.Texts().back(),
              "E8300 - Pre-submission check failed!\n\nE8125 - Out-of-date templates detected:\n * P1/Plans/one.txt\n  ");
    EXPECT_EQ(SubmissionRequestsLogged(), 0);

    // A table that fails half way leaves neither the assignment nor the mark.
    File(4)->m_bSelected = false;
    ASSERT_TRUE(File(4)->SaveRecord(false));
    // Takes back what the first half stored, so that anything found after the failure would have
    // been written by the second submission.
    Exec("UPDATE ZU_WorkFolder SET CHECKLIST_ID=0 WHERE NODE_ID=2");
    Exec("DELETE FROM ZU_ChecklistAssign");
    // Refuses updates of ZU_WORKAREA, where the mark is stored. It is set after SaveRecord above,
    // which needs that table. The checklist and its assignments go to other tables and must be
    // undone along with the mark.
    m_pDoc->m_database.SetFaultHook([](const std::string& sql) {
        if (sql.find("ZU_WORKAREA") != std::string::npos && sql.find("UPDATE") != std::string::npos)
            throw CDbException("disk I/O error", 10);
    });
    m_prompter.Clear();
    ExpectLogin();
    EXPECT_FALSE(SubmitNew({2, 8}));
    m_pDoc->m_database.SetFaultHook({});
    // The mark in memory has to go back too, or the tree would show a file as selected that the
    // table does not.
    EXPECT_FALSE(File(4)->m_bSelected);
    EXPECT_EQ(Count("SELECT SELECTED FROM ZU_WORKAREA WHERE NODE_ID=4"), 0);
    EXPECT_EQ(Count("SELECT CHECKLIST_ID FROM ZU_WorkFolder WHERE NODE_ID=2"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ChecklistAssign"), 0);
}

TEST_F(PreparationTest, AutoSelectsAssignedFilesOnlyWhenAsked)
{
    // An assignment stored earlier for a file the user has since unmarked.
    SetSwitch("CHECKLIST_ON", true);
    Exec("UPDATE ZU_WorkFolder SET CHECKLIST_ID=7 WHERE NODE_ID=2");
    // Written straight to the tables, as if an earlier submission had left them; file 5 is still
    // marked, so file 4 is the one to ask about.
    Exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('I1', 4), ('I2', 5)");
    File(4)->m_bSelected = false;
    ASSERT_TRUE(File(4)->SaveRecord(false));
    // Makes the file fail the checks once it is marked, which is how the Yes case shows that they
    // include it.
    File(4)->SetUpToDate(false);
    CSubmission submission;
    // No comes first: it changes nothing, whereas Yes marks the file and would leave nothing to
    // ask about.
    for (const int nAnswer : {IDNO, IDYES}) {
        SCOPED_TRACE(nAnswer);
        CSubmissionPreparation preparation(*m_pDoc, {Folder(2), Folder(8)}, false, false, &submission);
        m_prompter.Clear();
        m_prompter.Answer(nAnswer);
        // The result tells whether files were marked, so after No the caller sees that nothing
        // changed.
        EXPECT_EQ(preparation.SelectAssignedFiles(Folder(2), 7), nAnswer == IDYES);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{PREP_AUTO_SELECT});
        EXPECT_EQ(File(4)->m_bSelected, nAnswer == IDYES);
        EXPECT_EQ(Count("SELECT SELECTED FROM ZU_WORKAREA WHERE NODE_ID=4"), nAnswer == IDYES ? 1 : 0);
        if (nAnswer == IDYES) {
            // The file marked now passes the file checks before anything is sent.
            m_prompter.Clear();
            EXPECT_FALSE(preparation.CheckFiles());
            EXPECT_TRUE(m_prompter.Saw("E8125 - Out-of-date templates detected:\n * P1/Plans/one.txt"));
        }
    }
}

TEST_F(PreparationTest, OutsideCheckResults)
{
    struct CCase {
        const char* pszName;
        const char* pszLibrary;  // nullptr: none in BIN
        const char* pszScript;
        bool bPre;
        bool bPost;
        bool bGoesOn;
        const char* pszMessage;
    };
    // The two exports read their results differently: the pre-check passes on 0 alone, while the
    // post-check stops on 0 and passes on 1 and -1. Without the library or the export the result
    // is -1 for the pre-check and 0 for the post-check, so both stop. In the last case the
    // pre-check is on too and passes, leaving one message.
    const CCase cases[] = {
        {"pre 0", VETORA_SCRIPTED, "PreLVSubmChk 0", true, false, true, nullptr},
        {"pre -1", VETORA_SCRIPTED, "PreLVSubmChk -1", true, false, false, nullptr},
        {"pre 1", VETORA_SCRIPTED, "PreLVSubmChk 1", true, false, false, nullptr},
        {"post 1", VETORA_SCRIPTED, "PostLVSubmChk 1", false, true, true, nullptr},
        {"post 0", VETORA_SCRIPTED, "PostLVSubmChk 0", false, true, false, nullptr},
        {"post -1", VETORA_SCRIPTED, "PostLVSubmChk -1", false, true, true, nullptr},
        {"pre, no library", nullptr, "", true, false, false, "E8301 - Unable to load Vetora.dll!"},
        {"post, no library", nullptr, "", false, true, false, "E8301 - Unable to load Vetora.dll!"},
        {"post, no export", VETORA_PRE_ONLY, "", true, true, false,
         "E8302 - Unable to get function PostLVSubmChk() address!"},
    };
    SetSwitch("Display_Submission_Summary_On", true);
    m_dialogs.m_nSummary = IDCANCEL;  // the summary is as far as each case goes
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        SetSwitch("CallExPreLVSubmChk_On", c.bPre);
        SetSwitch("CallExPostLVSubmChk_On", c.bPost);
        // Removes the library of the case before, so that a case with nullptr really finds none in
        // BIN.
        std::filesystem::remove(m_app->Bin() / "libVetora.so");
        if (c.pszLibrary != nullptr)
            InstallVetora(c.pszLibrary, c.pszScript);
        m_dialogs.m_calls.clear();
        m_prompter.Clear();
        ExpectLogin();
        EXPECT_FALSE(SubmitNew({2, 8}));
        // SubmitNew returns false either way, because the summary is cancelled; whether the
        // summary was reached is what tells a pass from a stop.
        EXPECT_EQ(Contains(m_dialogs.m_calls, "summary"), c.bGoesOn);
        // A refusal by the check itself adds no message here; only a missing library or export is
        // reported.
        EXPECT_EQ(m_prompter.Texts(), c.pszMessage != nullptr ? std::vector<std::string>{c.pszMessage}
                                                               : std::vector<std::string>{});
    }

    // A check that is on is never left out: no manifest, no submission.
    SetSwitch("CallExPreLVSubmChk_On", true);
    SetSwitch("CallExPostLVSubmChk_On", false);
    // This name leads out of the folder for the manifest and is refused. The library is installed
    // and would pass, so the stop comes from the manifest alone.
    SetItem("XML_ZUSUBMISSION", "../escape.xml");
    InstallVetora(VETORA_SCRIPTED, "");
    m_dialogs.m_calls.clear();
    m_prompter.Clear();
    ExpectLogin();
    EXPECT_FALSE(SubmitNew({2, 8}));
    EXPECT_FALSE(Contains(m_dialogs.m_calls, "summary"));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8114 - Unable to create submission XML file."});
    // Nothing may have been written at the place the name points to, one folder up.
    EXPECT_FALSE(std::filesystem::exists(m_app->DataRoot() / "escape.xml"));
}

}  // namespace

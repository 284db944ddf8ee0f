// The document's periodic check and commands on a started application: when the
// synchronisation reminder shows and what each answer stores, the outstanding
// submission offered once, removing and resuming it, the import file choice
// and the contact list.
#include "CodeFile.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "ScriptedDialogRunner.h"
#include "ShellTestSupport.h"
#include "Golden.h"
#include "submitted/SubmissionManager.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;


// Runs a real application and document on a fresh folder, with everything that would need a user
// answered by the fixture. The fixture is itself the workspace's dialog provider: the Run...
// overrides record what they were asked and answer from members that a test sets beforehand.
// Message boxes go to m_prompter and the time comes from m_now. A test first adds the rows that
// must exist at startup, then calls Start, and only after that uses Doc or Config.
class DocumentCommandsTest : public ::testing::Test, public CWorkspaceDialogs {
protected:
    void SetUp() override { SetWorkspaceDialogs(this); }
    // ExitInstance runs only after a successful start, and while the dialogs are still installed.
    // The program starter is reset because a test's starter refers to that test's local variables,
    // which are gone by now.
    void TearDown() override
    {
        if (m_bStarted)
            m_application.ExitInstance();
        SetWorkspaceDialogs(nullptr);
        SetProgramStarter({});
    }

    // Starts the application with a recording frame and the test's clock. Messages shown during
    // the start are cleared, so a test sees only those of its own commands.
    void Start()
    {
        // The factory must be set before InitInstance. The returned unique_ptr gives the frame
        // away; m_pFrame only looks at it.
        m_application.SetFrameFactory([this](CPalodinApp&, CPalodinDoc&) {
            auto frame = std::make_unique<CRecordingFrame>();
            m_pFrame = frame.get();
            return frame;
        });
        ASSERT_TRUE(m_application.InitInstance());
        m_bStarted = true;
        // The clock reads m_now at each call, so a test moves the time by assigning that member.
        Doc().SetClock([this] { return m_now; });
        m_prompter.Clear();
    }
    // Needs a started application, as does Config.
    CPalodinDoc& Doc() { return *m_application.GetDocument(); }
    CAppConfig& Config() { return *m_application.m_pConfig; }
    // Goes through the application folder and not the document, so it also works before Start.
    void Sql(const std::string& sql, const CDbParams& params = {}) { ExecSql(m_app, sql, params); }

    // An outstanding submission S200 (8) of project P1 whose folder Stage B (3)
    // and file plan.dwg (5) are marked for it.
    void AddOutstandingSubmission(bool bMarked = true)
    {
        // With bMarked false, CURRENT_SUB is 0 in the folder and file rows: the submission is
        // still there, but no work node belongs to it.
        Sql("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, CURRENT_SUB) VALUES "
            "(1, 0, 'P1', 'PJ', 0), (3, 1, 'Stage B', 'FD', ?), (5, 3, 'plan.dwg', 'FL', ?)",
            {bMarked ? 8 : 0, bMarked ? 8 : 0});
        Sql("INSERT INTO ZU_WorkFolder (NODE_ID) VALUES (3)");
        Sql("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) VALUES (5, 'plan.dwg')");
        // Ties the project's two trees together: node 1 in the work area and node 7 in the submit
        // area.
        Sql("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, SUBMIT_NODE_ID) VALUES ('P1', 1, 7)");
        Sql("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) VALUES "
            "(7, 0, 'P1', 'PJ', 0), (8, 7, 'S200', 'SM', 1)");
        Sql("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, STATUS) VALUES (8, 'S200', 1, 'FAILED_3')");
        // The folders on disk follow the names in the tree, as the removal test checks that
        // submit/P1/S200 disappears.
        fs::create_directories(m_app.DataRoot() / "submit/P1/S200");
        fs::create_directories(m_app.DataRoot() / "work/P1/Stage B");
        WriteFile(m_app.DataRoot() / "work/P1/Stage B/plan.dwg", "plan");
    }

    int Count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& t : m_prompter.Texts())
            n += t == text ? 1 : 0;
        return n;
    }

    // The workspace's dialogs, answered from the test.
    int RunOutstandingSubmissionDlg(CSubmission*, bool* pbRemove) override
    {
        // Counts the offer and cancels it without asking for removal, so the submission stays
        // outstanding.
        ++m_nOffers;
        *pbRemove = false;
        return IDCANCEL;
    }
    // Answers with the preset choice and span. Choice 0 starts the synchronisation, 1 reminds
    // later and 2 dismisses; the span matters for choice 1.
    int RunSyncNotifyDlg(int* pChoice, int* pSpan) override
    {
        ++m_nReminders;
        *pChoice = m_nChoice;
        *pSpan = m_nSpan;
        return IDOK;
    }
    // Records title, filter and start folder as one text joined by bars. An empty m_strChosen acts
    // as the user's cancel, and the path is then left untouched.
    int RunOpenFileDlg(const std::string& strTitle, const std::string& strFilter, const std::string& strFolder,
                       std::string* pPath) override
    {
        m_opened.push_back(strTitle + "|" + strFilter + "|" + strFolder);
        if (m_strChosen.empty())
            return IDCANCEL;
        *pPath = m_strChosen;
        return IDOK;
    }
    int RunImportDlg(const std::string& strFile) override
    {
        m_imports.push_back("Import " + strFile);
        return IDOK;
    }
    int RunImportProjectDlg(const std::string& strFile) override
    {
        m_imports.push_back("Import Project " + strFile);
        return IDOK;
    }

    // Declared before m_application, and so destroyed after it: the folder and the prompter
    // outlive the application that uses them.
    CFreshAppFolder m_app{true, "http://127.0.0.1:8089"};
    CScriptedPrompter m_prompter;
    CPalodinApp m_application;
    CRecordingFrame* m_pFrame = nullptr;
    bool m_bStarted = false;
    int m_nOffers = 0;
    CDateTime m_now{2026, 5, 10, 12, 0, 0};
    int m_nReminders = 0;
    int m_nChoice = 1;
    // An index into the reminder's spans, not a number of minutes: 1 gives 5 minutes and 9 gives 7
    // days, while -1 means none selected.
    int m_nSpan = 0;
    std::string m_strChosen;
    std::vector<std::string> m_opened;
    std::vector<std::string> m_imports;
};

// The reminder shows when it is armed, the next time has passed and the last synchronisation is
// not within the configured 14 days. A null or invalid next time counts as passed, and a missing
// last date as never synchronised.
TEST_F(DocumentCommandsTest, ReminderIsDueByTheNextTimeAndTheLastSynchronisation)
{
    Start();
    const CDateTime now = m_now;
    struct Case {
        const char* name;
        std::optional<CDateTime> lastSync;  // nullopt: no row
        bool bNullLastDate;
        CDateTime next;
        bool bArmed;
        bool bShown;
    };
    // One minute to either side of the clock. The comparison is strict: a next time equal to now
    // does not show the reminder yet.
    const CDateTime past = now.AddSeconds(-60);
    const CDateTime future = now.AddSeconds(60);
    const std::vector<Case> cases = {
        {"no row, next time past", std::nullopt, false, past, true, true},
        {"no row, no next time from the ini file", std::nullopt, false, CDateTime(), true, true},
        {"no row, next time not readable", std::nullopt, false, CDateTime::Invalid(), true, true},
        {"synchronised yesterday, 14 days", now.AddSeconds(-86400), false, past, true, false},
        {"synchronised 15 days ago", now.AddSeconds(-15 * 86400), false, past, true, true},
        {"a row without a date", std::nullopt, true, past, true, true},
        {"next time still to come", now.AddSeconds(-15 * 86400), false, future, true, false},
        {"exactly at the next time", std::nullopt, false, now, true, false},
        {"reminder off for this run", std::nullopt, false, past, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the row of the previous case, which would otherwise decide this one.
        Doc().m_database.Execute("DELETE FROM ZU_Last_Syn_Date");
        if (c.lastSync)
            Doc().SetLastSyncDate(*c.lastSync, "CODETABLES");
        // Only the type is given, so the row exists while its date is missing.
        if (c.bNullLastDate)
            Doc().m_database.Execute("INSERT INTO ZU_Last_Syn_Date (SYN_TYPE) VALUES ('CODETABLES')");
        Config().m_nSyncRemindDays = 14;
        Config().m_dtNextSyncRemind = c.next;
        Doc().m_bSyncReminder = c.bArmed;
        // Keeps the offer of an outstanding submission out of this check, which CheckSyncReminder
        // also makes.
        Doc().m_bRunOutstanding = false;
        m_nReminders = 0;
        // Dismissing neither starts a synchronisation nor writes a next time. It does disarm the
        // reminder, which is why each case sets m_bSyncReminder again.
        m_nChoice = 2;
        Doc().CheckSyncReminder();
        EXPECT_EQ(m_nReminders, c.bShown ? 1 : 0);
    }
}

TEST_F(DocumentCommandsTest, EachAnswerOfTheReminder)
{
    Start();
    const fs::path ini = m_app.IniFile();
    struct Case {
        const char* name;
        int nChoice;
        int nSpan;
        bool bArmedAfter;
        const char* stored;  // the ini file's next time afterwards; nullptr: not written
    };
    // With the clock at 12:00:00 on 10 May, span 1 stores 12:05:00, span 9 the same hour on 17
    // May, and a missing span falls back to one minute, 12:01:00.
    const std::vector<Case> cases = {
        {"remind me later, 5 minutes", 1, 1, true, "10-May-2026 12:05:00"},
        {"remind me later, 7 days", 1, 9, true, "17-May-2026 12:00:00"},
        {"remind me later without a span", 1, -1, true, "10-May-2026 12:01:00"},
        {"dismiss", 2, 0, false, nullptr},
        {"start sync that fails", 0, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A next time one second ago makes the reminder due. It is saved before the file is read,
        // so any later difference from that text comes from the answer itself.
        Config().m_dtNextSyncRemind = m_now.AddSeconds(-1);
        m_application.SaveSettings();
        const std::string before = ReadFile(ini);
        Doc().m_bSyncReminder = true;
        m_nChoice = c.nChoice;
        m_nSpan = c.nSpan;
        m_prompter.Clear();
        Doc().CheckSyncReminder();
        EXPECT_EQ(Doc().m_bSyncReminder, c.bArmedAfter);
        if (c.stored != nullptr) {
            EXPECT_NE(ReadFile(ini).find(std::string("NextSyncRemind_DateTime=") + c.stored), std::string::npos);
        } else {
            EXPECT_EQ(ReadFile(ini), before);
        }
        // A start whose login is not given ends without a message of its own.
        EXPECT_TRUE(m_prompter.Texts().empty());
    }

    // Five minutes later: not before they have passed.
    Config().m_dtNextSyncRemind = m_now.AddSeconds(-1);
    Doc().m_bSyncReminder = true;
    m_nChoice = 1;
    m_nSpan = 1;
    m_nReminders = 0;
    Doc().CheckSyncReminder();
    const CDateTime start = m_now;
    // The answer at 12:00:00 sets the next time to 12:05:00. After 299 and 300 seconds the count
    // is still 1, because the exact time is not yet past; at 301 the second reminder comes.
    for (const auto& [seconds, shown] : std::vector<std::pair<int, int>>{{299, 1}, {300, 1}, {301, 2}}) {
        m_now = start.AddSeconds(seconds);
        Doc().CheckSyncReminder();
        EXPECT_EQ(m_nReminders, shown) << seconds;
    }
}

TEST_F(DocumentCommandsTest, OutstandingSubmissionIsOfferedOncePerRun)
{
    AddOutstandingSubmission();
    Start();
    // Puts the reminder an hour away, so that the checks below can only bring up the offer.
    Config().m_dtNextSyncRemind = m_now.AddSeconds(3600);
    EXPECT_TRUE(Doc().CheckOutstandingSubmission());
    EXPECT_TRUE(Doc().OnUpdateOutstanding());
    // Repeated checks stand for the periodic timer; the total must stay at one offer, with
    // m_bRunOutstanding false at the end.
    for (int tick = 0; tick < 3; ++tick)
        Doc().CheckSyncReminder();
    EXPECT_EQ(m_nOffers, 1);
    EXPECT_FALSE(Doc().m_bRunOutstanding);
}

TEST_F(DocumentCommandsTest, NothingOutstandingOffersNothingAndAsksNothing)
{
    Start();
    Config().m_dtNextSyncRemind = m_now.AddSeconds(3600);
    Doc().CheckSyncReminder();
    Doc().OnRemoveOutstanding();
    Doc().OnResumeOutstanding();
    Doc().OnViewOutstanding();
    // The streamed text is evaluated only if the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
    EXPECT_FALSE(Doc().CheckOutstandingSubmission());
    EXPECT_FALSE(Doc().OnUpdateOutstanding());
    // A table that cannot be read changes the indicator without a message.
    Doc().m_bOutstanding = true;
    Doc().m_database.Execute("ALTER TABLE ZU_SUBMISSIONREF RENAME TO away");
    // The same call returned false a moment ago; with the table unreadable it now returns the
    // value set by hand above.
    EXPECT_TRUE(Doc().CheckOutstandingSubmission());
    EXPECT_TRUE(m_prompter.Messages().empty());
    // The name is restored before TearDown ends the application on this database.
    Doc().m_database.Execute("ALTER TABLE away RENAME TO ZU_SUBMISSIONREF");
}

TEST_F(DocumentCommandsTest, RemoveAnsweredNoThenYes)
{
    AddOutstandingSubmission();
    Start();
    auto& root = *static_cast<CSubmissionManager*>(Doc().m_pSubmittedArea);
    m_prompter.Answer(IDNO);
    Doc().OnRemoveOutstanding();
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Do you want to remove the outstanding submission?"});
    // The mask keeps only the button bits of the type, so an icon flag does not disturb the
    // comparison.
    EXPECT_EQ(m_prompter.Messages().front().type & MB_TYPEMASK, static_cast<unsigned>(MB_YESNO));
    // Answering No must leave both the node in the tree and its folder on disk.
    EXPECT_NE(root.FindPendingSubmission(), nullptr);
    EXPECT_TRUE(fs::exists(m_app.DataRoot() / "submit/P1/S200"));

    m_prompter.Answer(IDYES);
    Doc().CheckOutstandingSubmission();
    Doc().OnRemoveOutstanding();
    EXPECT_EQ(root.FindPendingSubmission(), nullptr);
    EXPECT_FALSE(fs::exists(m_app.DataRoot() / "submit/P1/S200"));
    EXPECT_FALSE(Doc().OnUpdateOutstanding());
    // Its marks went with it.
    EXPECT_EQ(Doc().m_database.QueryInt("SELECT count(*) FROM ZU_WORKAREA WHERE CURRENT_SUB<>0"), 0);
}

TEST_F(DocumentCommandsTest, ResumeRunsTheSubmissionOnlyWithItsFolders)
{
    AddOutstandingSubmission(false);
    Start();
    CScriptedDialogRunner runner;
    SetDialogRunner(&runner);
    // Qt dialogs need an application object, and a process may have only one, so an existing one
    // is reused. QApplication keeps references to argc and argv for its whole life, hence the
    // static variables.
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_core";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    // An empty list: it can only be removed, and the user is told so.
    Doc().OnResumeOutstanding();
    // Stops here if there is no message, since the next line reads the first one.
    ASSERT_EQ(m_prompter.Texts().size(), 1U);
    EXPECT_NE(m_prompter.Texts()[0].find("can only be removed"), std::string::npos);
    EXPECT_TRUE(runner.Dialogs().empty());

    // With its folders it goes to the login of the resumed run (cancelled here).
    Doc().m_database.Execute("UPDATE ZU_WORKAREA SET CURRENT_SUB=8 WHERE NODE_ID IN (3, 5)");
    Doc().OnResumeOutstanding();
    EXPECT_EQ(runner.Dialogs(), std::vector<std::string>{"201"});
    // The runner is a local variable and must not stay installed after the test.
    SetDialogRunner(nullptr);
}

TEST_F(DocumentCommandsTest, ImportCommandsRememberTheirFoldersApart)
{
    Start();
    const std::string temp = Doc().m_strTempFolder;
    const std::string filter = "Zip Files (*.Zip)|*.Zip||";
    m_strChosen = "/data/exports/first.zip";
    Doc().OnImport();
    m_strChosen = "/data/other/second.zip";
    Doc().OnImport();
    Doc().OnImportProject();
    m_strChosen.clear();  // cancelled: no import dialog
    Doc().OnImportProject();
    // Each command starts in the temp folder and then reopens where its own last file was chosen.
    // OnImport has already moved on to /data/other when the first project import still opens in
    // temp. The cancelled fourth call appears here but adds no entry to m_imports.
    const std::vector<std::string> opened = {
        "Choose Import File|" + filter + "|" + temp,
        "Choose Import File|" + filter + "|/data/exports",
        "Import Project |" + filter + "|" + temp,
        "Import Project |" + filter + "|/data/other",
    };
    EXPECT_EQ(m_opened, opened);
    EXPECT_EQ(m_imports, (std::vector<std::string>{"Import /data/exports/first.zip", "Import /data/other/second.zip",
                                                    "Import Project /data/other/second.zip"}));
}

TEST_F(DocumentCommandsTest, ContactListStartsTheProgramWithItsListFile)
{
    Start();
    std::vector<std::string> started;
    bool bStarts = true;
    // Takes the place of launching a process: it records the program followed by its arguments in
    // one flat list and reports bStarts as the result.
    SetProgramStarter([&](const std::string& program, const std::vector<std::string>& args) {
        started.push_back(program);
        for (const std::string& arg : args)
            started.push_back(arg);
        return bStarts;
    });
    const std::string app = m_app.Path().string();
    const std::string list = app + "/DASTREL/Data/Contacts/Trellin.XML";
    Doc().OnContacts();
    EXPECT_EQ(started, (std::vector<std::string>{app + "/BIN/Trellin", list}));
    EXPECT_TRUE(m_prompter.Messages().empty());

    // Moved by the code-file table; a LOCATION leading out of the folder is not taken.
    for (const auto& [location, folder] : std::vector<std::pair<std::string, std::string>>{
             {"Tools\\Contacts", "/Tools/Contacts"}, {"..\\elsewhere", "/BIN"}}) {
        // Each round inserts its row under ID 1, so the previous one has to go first.
        Doc().m_database.Execute("DELETE FROM ZU_CodeFile");
        Doc().m_database.Execute("INSERT INTO ZU_CodeFile (ID, FILE_NAME, LOCATION, STATUS) VALUES (1, ?, ?, 'A')",
                                 {CODEFILE_TRELLIN, location});
        started.clear();
        Doc().OnContacts();
        // Only the program's folder follows the table; the list file given to it stays the same.
        EXPECT_EQ(started, (std::vector<std::string>{app + folder + "/Trellin", list})) << location;
    }

    // A starter that reports failure leads to the one message of this test.
    bStarts = false;
    Doc().OnContacts();
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8801 - Failed to launch Trellin.exe!"});
}

TEST_F(DocumentCommandsTest, WaitMessageAndSigningReachTheirOwners)
{
    Start();
    // Drops the calls recorded during the start, so that the exact comparison below covers only
    // these two.
    m_pFrame->m_calls.clear();
    Doc().ShowWaitMessage("Please wait...");
    Doc().HideWaitMessage();
    EXPECT_EQ(m_pFrame->m_calls, (std::vector<std::string>{"ShowWaitMessage Please wait...", "HideWaitMessage"}));
    // An empty list signs nothing and asks nothing.
    Doc().SignOrExtractFiles({}, true, false);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

}  // namespace

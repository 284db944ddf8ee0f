// The synchronisation run against the service double: the login through the
// login library's dialog, the version check, the kinds in their order with
// the sync log (golden) shown in the summary, the switches read at their
// step, the settings reloaded but the server address kept, and the ways a run
// ends early.
#include "SyncTestSupport.h"

#include "LVSDK.h"
#include "Registry.h"
#include "StringUtil.h"
#include "ScriptedDialogRunner.h"
#include "Utility.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace {

const CLvsdkSegment g_segment("sync-test", CLvsdkSegment::EKeyFile::OwnFolder);

// Compared whole with the text the prompter recorded, so the line feed and the two spaces after
// "You" have to stay as they are.
const char kE8650[] = "E8650 - Unable to continue with the current process. A newer version of Varnel is available "
                      "on the server.\nYou  are required to install the latest version of Varnel.";

// Unlike the base fixture's recording frame, it also records CloseFrame, and it writes to a list
// owned by the fixture, so waits and the closing stand in one sequence. Closing is only noted: the
// document and its frame live on, and the test can go on to look at them.
class CClosingFrame final : public CMainFrameInterface {
public:
    explicit CClosingFrame(std::vector<std::string>& events) : m_events(events) {}
    void FillShortcutBar() override {}
    void CreateToolBars() override {}
    void PruneMenus() override {}
    void ShowWaitMessage(const std::string& text) override { m_events.push_back("wait: " + text); }
    void HideWaitMessage() override { m_events.push_back("wait hidden"); }
    void ShowFrame(int, const QRect&) override {}
    void ActivateFrame() override {}
    CAreaTreeInterface* GetAreaTree(int) override { return nullptr; }
    void ShowManual(const std::string&) override {}
    void CloseHelpWindows() override {}
    void CloseFrame() override { m_events.push_back("closed"); }
    // A reference, not a copy: the list must be constructed before this frame and outlive it.
    std::vector<std::string>& m_events;
};

// The summary the driver runs, as the dialogs record it.
class CSummaryDialogs final : public CWorkspaceDialogs {
public:
    // Returns IDOK at once, so a run never waits for a user here. The text is kept as it was
    // handed over, line ends included, and an empty list afterwards shows that no summary was
    // asked for.
    int RunSyncSummaryDlg(const std::string& strLog) override
    {
        m_summaries.push_back(strLog);
        return IDOK;
    }
    std::vector<std::string> m_summaries;
};

// Runs the document's whole Synchronize, where the base's Run drives one kind with a log the test
// made. A test first arranges the service and the switches, then queues the login with
// AnswerLogin, then calls Synchronize, and reads the records afterwards.
class SynchronizeTest : public SyncTest {
protected:
    void SetUp() override
    {
        // One application object serves all tests of the process: Qt allows only one at a time, so
        // the first test makes it and later ones find it. It is never deleted.
        if (QApplication::instance() == nullptr) {
            // QApplication keeps a reference to argc and uses argv for as long as it lives, so
            // these must be static; locals would be gone when SetUp returns.
            static int argc = 1;
            static char name[] = "test_exchange";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        // Comes first because it creates the service, the application folder and the document that
        // the lines below use.
        SyncTest::SetUp();
        // Takes the place of the base's m_frame, which OpenDoc had set. A test that calls OpenDoc
        // again gets m_frame back, and its events no longer reach m_events.
        m_pDoc->SetMainFrame(&m_closing);
        SetWorkspaceDialogs(&m_dialogs);
        // The tests expect the run to ask for the login in its dialog, so each one starts without
        // a user or password left by the test before.
        SetLoginUserID("");
        SetLoginPassword("");
        // This address is not the double's. The case of the refused version looks for exactly this
        // text among the opened links, which tells the two sources apart.
        SetServerInfoReader([](char* buffer) {
            std::strcpy(buffer, "https://service.example");
            return 0;
        });
        // Records the link instead of starting a browser. The lambda holds this fixture, so
        // TearDown has to take it out again.
        SetDesktopOpener([this](const QUrl& url) {
            m_opened.push_back(url.toString().toStdString());
            return true;
        });
        // The empty second argument files each of these under "no date yet", which is what a first
        // run asks for. A test that runs again after a kind has stored its date must put a file
        // under that date as well.
        m_service->PutSyncFile("CHECKLIST", "", Fixture("checklist_full.xml"));
        m_service->PutSyncFile("TEMPLATELIST", "", Fixture("template_full.xml"));
        m_service->PutSyncFile("ZUFOLDER", "", Fixture("folder_full.xml"));
        m_service->PutSyncFile("CODETABLES", "", Fixture("driver_codetables.xml"));
        m_service->PutSyncFile("CODEFILES", "", Fixture("driver_codefiles.xml"));
        m_service->PutCodeFile(21, "<p>support</p>");
        // Synchronize_CodeFile_On is left alone here, because the code tables' file turns it on
        // during the run.
        SetSwitch("CHECKLIST_ON", true);
        SetSwitch("FormPublish_On", true);
    }
    // The hooks go first, as they point into this fixture. The base then closes the document while
    // m_closing still exists: members of this class are destroyed before those of the base, so
    // leaving it to the destructors would let the document outlive its frame. The database is
    // closed last, after its document.
    void TearDown() override
    {
        SetDesktopOpener(nullptr);
        SetServerInfoReader(nullptr);
        SetWorkspaceDialogs(nullptr);
        SyncTest::TearDown();
        ZU_CloseDB();
    }
    // The user logs in (or cancels) when the run asks.
    void AnswerLogin(bool bLogin = true)
    {
        // Only queues the answer, so it must be called before Synchronize, once for each run.
        // Cancelling leaves the fields untouched.
        m_runner.Then([bLogin](QDialog& dlg) {
            if (!bLogin)
                return static_cast<int>(QDialog::Rejected);
            // The fields are found by their object names. The user is typed in lower case although
            // the double knows ALICE, and the login is still expected to succeed.
            dlg.findChild<QLineEdit*>("1194")->setText("alice");
            dlg.findChild<QLineEdit*>("1190")->setText(kSyncPassword);
            // The click runs the button's handler before it returns, so the dialog's result is
            // already set on the next line.
            dlg.findChild<QPushButton*>("1")->click();
            return dlg.result();
        });
    }
    // Forgets the messages and events of the run before, so checks speak of this run alone. The
    // double's request list is not emptied but its length noted. m_opened and the summaries are
    // not reset and add up over the runs of a test.
    bool Synchronize()
    {
        m_prompter.Clear();
        m_events.clear();
        m_nRequestsBefore = m_service->Requests().size();
        return m_pDoc->Synchronize();
    }
    // The requests of the last run.
    std::vector<CRequestRecord> RunRequests()
    {
        // With 5 requests before the run and 12 after it, the last 7 are returned. This relies on
        // the double's list only growing.
        const std::vector<CRequestRecord> all = m_service->Requests();
        return std::vector<CRequestRecord>(all.begin() + static_cast<std::ptrdiff_t>(m_nRequestsBefore), all.end());
    }
    // The servlets the last run asked, in order, but the login's.
    std::vector<std::string> Servlets()
    {
        std::vector<std::string> servlets;
        for (const CRequestRecord& r : RunRequests())
            if (r.servlet != "QoVarnelLoginServlet")
                servlets.push_back(r.servlet);
        return servlets;
    }
    // Reads the order of the kinds from the log file. The log's first line, "Synchronization
    // begin", is not taken, since it does not start with "Sychronize "; the prefix must keep the
    // log's own spelling.
    std::vector<std::string> BeginLines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : Tokenize(ReadFile(LogFile()), "\n"))
            if (line.starts_with("Sychronize ") && line.ends_with(" begin"))
                lines.push_back(line);
        return lines;
    }

    // Declared before m_closing, which binds to it: members are constructed in the order of
    // declaration.
    std::vector<std::string> m_events;
    CClosingFrame m_closing{m_events};
    CSummaryDialogs m_dialogs;
    CScriptedDialogRunner m_runner;
    std::vector<std::string> m_opened;
    std::size_t m_nRequestsBefore = 0;
};

TEST_F(SynchronizeTest, TheKindsRunInTheirOrderAndTheSummaryShowsTheLog)
{
    // The code tables also move the service to another address.
    m_service->PutSyncFile("CODETABLES", "",
                           ReplaceAll(Fixture("driver_codetables.xml"), "</table_record_group>",
                                      "<record><action>M</action><column_group><column><name>ITEM</name><value>"
                                      "UD_SERVER_INFO_WITHPROTOCOL</value></column><column><name>ITEM_VALUE</name>"
                                      "<value>https://new-service.example</value></column></column_group></record>"
                                      "</table_record_group>"));
    // Copied before the run, because the run reloads the settings into this same m_config.
    const std::string server = m_config.m_strServerInfo;
    AnswerLogin();
    ASSERT_TRUE(Synchronize());
    // The streamed text is evaluated only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
    // The login's dialog; the summary went through the workspace's dialogs.
    EXPECT_EQ(m_runner.Dialogs().size(), 1U);
    EXPECT_TRUE(MatchesGolden(ReadFile(LogFile()), Golden("driver_log.txt")));

    // The summary: every line of the file ended by CR LF, the empty ones too.
    ASSERT_EQ(m_dialogs.m_summaries.size(), 1U);
    EXPECT_EQ(m_dialogs.m_summaries[0], ReplaceAll(ReadFile(LogFile()), "\n", "\r\n"));

    // Seven requests for five kinds: the version check comes before them, and the code files need
    // two, one for their list and one for the content of the file.
    EXPECT_EQ(Servlets(), (std::vector<std::string>{"QoApplicationVersionSyncServlet", "QoChecklistSyncServlet",
                                                    "QoFormTemplateAreaSyncServlet", "QoFolderSyncServlet",
                                                    "QoCodeSyncServlet", "QoCodeFileSyncServlet",
                                                    "QoCodeFileDownloadServlet"}));
    // Each kind behind the driver's wait message, the kinds' own in between.
    std::vector<std::string> driverWaits;
    // Both spellings are searched for, since the folders' message is written with a "z" and the
    // others with an "s".
    for (const std::string& event : m_events)
        if (event.find("Synchronising") != std::string::npos || event.find("Synchronizing") != std::string::npos)
            driverWaits.push_back(event);
    EXPECT_EQ(driverWaits, (std::vector<std::string>{"wait: Synchronising check list.\nPlease wait...",
                                                     "wait: Synchronising check list.\nPlease wait...",
                                                     "wait: Synchronising templates.\nPlease wait...",
                                                     "wait: Synchronising template list.\nPlease wait...",
                                                     "wait: Synchronizing ZU_Folder \nPlease wait...",
                                                     "wait: Synchronising code table information.\nPlease wait...",
                                                     "wait: Synchronising code files.\nPlease wait..."}));
    EXPECT_EQ(m_events.back(), "wait hidden");

    // The code tables turned the code files on for the same run, whose last
    // requests still went to the old address; the settings read in bulk are
    // the new ones, but the server's address stays until the program starts
    // again.
    EXPECT_EQ(ReadFile(m_app->Bin() / "HelpSupport.html"), "<p>support</p>");
    EXPECT_EQ(m_config.m_strAppTitle, "Varnel Renewed");
    EXPECT_EQ(m_config.m_nSplitSize, 20);
    EXPECT_EQ(m_config.m_strServerInfo, server);
    EXPECT_EQ(Rows("SELECT ITEM_VALUE FROM ZU_System WHERE ITEM='UD_SERVER_INFO_WITHPROTOCOL'"),
              "https://new-service.example\n");
    // Each kind keeps a row of its own. The service writes the date as 25/12/2025 14:03:00, the
    // table holds it with the year first.
    for (const char* kind : {"CHECKLIST", "TEMPLATE", "ZUFOLDER", "CODETABLES", "CODEFILES"})
        EXPECT_EQ(StoredDate(kind), "2025-12-25 14:03:00") << kind;
}

// The second and third cases differ from a run that reads all switches at its start: with code
// files on before and turned off by the code tables, such a run would still list them. The first
// case is the reverse, off before and on by the tables, and the code files must run.
TEST_F(SynchronizeTest, SwitchesAreReadAtTheirStep)
{
    const struct {
        const char* name;
        bool bChecklists;
        bool bCodeFilesBefore;
        // The value the code tables' file writes to the switch in the middle of the run, after
        // bCodeFilesBefore was set in the database.
        bool bCodeFilesByTables;
        std::vector<std::string> begins;
    } cases[] = {
        {"checklists off", false, false, true,
         {"Sychronize template data begin", "Sychronize ZU_FOLDER begin", "Sychronize code tables begin",
          "Sychronize code files begin"}},
        {"code files off and left off", true, false, false,
         {"Sychronize checklist begin", "Sychronize template data begin", "Sychronize ZU_FOLDER begin",
          "Sychronize code tables begin"}},
        {"code files on, turned off by the code tables", true, true, false,
         {"Sychronize checklist begin", "Sychronize template data begin", "Sychronize ZU_FOLDER begin",
          "Sychronize code tables begin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetSwitch("CHECKLIST_ON", c.bChecklists);
        SetSwitch("Synchronize_CodeFile_On", c.bCodeFilesBefore);
        // When the switch is to be on, the text is replaced by itself and the fixture stays as it
        // is. Otherwise every value element holding 1 becomes 0.
        m_service->PutSyncFile(
            "CODETABLES", "",
            ReplaceAll(Fixture("driver_codetables.xml"), "<value>1</value>",
                       c.bCodeFilesByTables ? "<value>1</value>" : "<value>0</value>"));
        // The case before has stored its dates. Without this the next run would ask for changes
        // since 25/12/2025 14:03:00, and the files are filed under no date.
        Exec("DELETE FROM ZU_Last_Syn_Date");
        AnswerLogin();
        ASSERT_TRUE(Synchronize());
        EXPECT_EQ(BeginLines(), c.begins);
        if (!c.bChecklists) {
            // Straight from the version check to the templates.
            EXPECT_TRUE(ReadFile(LogFile()).starts_with(
                "Synchronization begin\n\nApplication version checking\n    Passed\n\nSychronize template data begin\n"));
        }
    }
}

TEST_F(SynchronizeTest, AFailingKindStopsTheRunWithoutASummary)
{
    // The templates fail at their download: the checklists stay done.
    ASSERT_TRUE(m_service->SetFaults("QoFormTemplateAreaSyncServlet * error 200 17 Denied"));
    AnswerLogin();
    EXPECT_FALSE(Synchronize());
    EXPECT_TRUE(m_dialogs.m_summaries.empty());
    // The first text carries the number and words of the double's error, the second is the kind's
    // own message for the failed download.
    EXPECT_EQ(m_prompter.Texts(),
              (std::vector<std::string>{"17 - Denied", "E8205 - Unable to download template data file"}));
    EXPECT_EQ(Servlets(), (std::vector<std::string>{"QoApplicationVersionSyncServlet", "QoChecklistSyncServlet",
                                                    "QoFormTemplateAreaSyncServlet"}));
    EXPECT_EQ(StoredDate("CHECKLIST"), "2025-12-25 14:03:00");
    EXPECT_EQ(StoredDate("TEMPLATE"), "none");
    // The log holds the lines up to the failure, without an end line for a
    // kind that ended at its download.
    EXPECT_TRUE(ReadFile(LogFile()).ends_with("Sychronize checklist end -- successful\n\nSychronize template data begin\n"));
    EXPECT_EQ(m_events.back(), "wait hidden");

    // The next run asks for the checklists since the date they reached.
    m_service->ClearFaults();
    // The checklists now have a stored date, so their request needs a file under it. The templates
    // have none and are asked for in full again.
    m_service->PutSyncFile("CHECKLIST", "25/12/2025 14:03:00", Fixture("checklist_incremental.xml"));
    AnswerLogin();
    ASSERT_TRUE(Synchronize());
    // Checked before the list is indexed. The login is at 0, the version check at 1 and the
    // checklists at 2, as RunRequests, unlike Servlets, keeps the login.
    ASSERT_GE(RunRequests().size(), 3U);
    EXPECT_EQ(RunRequests()[2].servlet, "QoChecklistSyncServlet");
    // The date travels percent-encoded: %2F for the slash, %20 for the space and %3A for the
    // colon.
    EXPECT_NE(RunRequests()[2].target.find("LASTSYNCDATE=25%2F12%2F2025%2014%3A03%3A00"), std::string::npos)
        << RunRequests()[2].target;

    // A code table that cannot be written fails its kind the same way: the
    // settings are not reloaded and the code files do not run.
    m_service->PutSyncFile("CODETABLES", "25/12/2025 14:03:00",
                           "<zuroot><synchronization_date>26/12/2025 09:00:00</synchronization_date><code_table_group>"
                           "<code_table><name>UD_ROAD</name><table_record_group><record><action>N</action>"
                           "<column_group/></record></table_record_group></code_table></code_table_group></zuroot>");
    // A marker: a reload would overwrite it with the title from the settings table, so finding it
    // unchanged later shows that none took place.
    m_config.m_strAppTitle = "Before";
    AnswerLogin();
    EXPECT_FALSE(Synchronize());
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8200 - Synchronisation terminated with errors."});
    EXPECT_EQ(m_config.m_strAppTitle, "Before");
    EXPECT_TRUE(ReadFile(LogFile()).ends_with("Sychronize code tables end -- failed\n"));
    EXPECT_EQ(Servlets().back(), "QoCodeSyncServlet");
    // The one summary is from the second of the three runs, the only one that succeeded.
    EXPECT_EQ(m_dialogs.m_summaries.size(), 1U);
}

TEST_F(SynchronizeTest, LoginVersionAndLogEndTheRunBeforeAnyKind)
{
    const struct {
        const char* name;
        // Called after the loop has restored the defaults, so it only states what differs in its
        // case.
        std::function<void()> arrange;
        bool bLogin;
        std::vector<std::string> messages;
        bool bClosed;
        bool bLog;  // a sync log was made
    } cases[] = {
        {"login cancelled", [] {}, false, {}, false, false},
        {"version refused", [this] { m_service->SetVersionReply("N", "Y"); }, true, {kE8650}, true,
         false},
        {"version request failed",
         [this] { ASSERT_TRUE(m_service->SetFaults("QoApplicationVersionSyncServlet * drop")); }, true,
         {}, false, false},
        {"sync log not creatable",
         [this] { std::filesystem::create_directory(LogFile()); }, true,
         {"E8223 -Unable to open SyncLog.txt!"}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // The path may hold a file or the folder of the last case, so everything is removed. With
        // the error code, a failure does not throw, and a missing path is no error.
        std::filesystem::remove_all(LogFile(), ec);
        // The flag is kept outside the document, so it is reset here lest a value set in one case
        // reach the next.
        CRegistry().SetDword(VARNEL_REG_KEY, VARNEL_REG_OUTOFDATEFLAG, 0);
        m_service->ClearFaults();
        m_service->SetVersionReply("Y", "N");
        m_opened.clear();
        // Must follow the resets above, which would undo it, and come before the run.
        c.arrange();
        AnswerLogin(c.bLogin);
        EXPECT_FALSE(Synchronize());
        // The dropped request's messages are not compared, so its empty list does not say that
        // none appear. The std::string makes this a comparison of text, not of pointers.
        if (c.name != std::string("version request failed")) {
            EXPECT_EQ(m_prompter.Texts(), c.messages);
        }
        EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "closed"), c.bClosed ? 1 : 0);
        EXPECT_EQ(m_opened, c.bClosed ? std::vector<std::string>{"https://service.example"}
                                      : std::vector<std::string>{});
        // In the last case this is true because the folder put at the log's path is still there.
        EXPECT_EQ(std::filesystem::exists(LogFile()), c.bLog);
        EXPECT_TRUE(m_dialogs.m_summaries.empty());
        // No kind asked the service.
        for (const std::string& servlet : Servlets())
            EXPECT_EQ(servlet, "QoApplicationVersionSyncServlet");
    }
}

} // namespace

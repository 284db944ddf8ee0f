// The workspace on a fresh installation: the main window as it starts, a second
// start, the wait popup, the help windows and what the window keeps when it closes.
#include "BrowserView.h"
#include "Database.h"
#include "Dialogs.h"
#include "dialogs/SyncNotifyDlg.h"
#include "FreshAppFolder.h"
#include "IniFile.h"
#include "frame/BitmapStatusBar.h"
#include "frame/CommandIds.h"
#include "frame/MainFrame.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "trees/PalodinView.h"
#include "Registry.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "SplashWindow.h"
#include "UiTestSupport.h"
#include "Utility.h"
#include "WaitDlg.h"
#include "WidgetPicture.h"
#include "Workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Gives each test a fresh installation folder and a prompter that records the program's messages.
// A test makes its own CPalodinApp, calls InstallWorkspace and then InitInstance, and reaches the
// window through FrameOf. The app is a local of the test body, so it is gone before TearDown runs
// and before the folder is removed from under it.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        // Must come before a test starts the program: the tests compare whole lists of dialogs and
        // messages, and a reminder would add to them.
        PostponeSyncReminder(m_folder);
    }
    void TearDown() override
    {
        // A test may end while the splash window is still up; Current() is null once it has gone.
        if (CSplashWindow* pSplash = CSplashWindow::Current())
            pSplash->HideSplash();
        // Qt keeps deleteLater() objects until an event loop handles their DeferredDelete events,
        // so they are flushed here; otherwise widgets of this test could live on into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Null when the app has no main frame or it is of another class.
    static CMainFrame* FrameOf(CPalodinApp& app) { return dynamic_cast<CMainFrame*>(app.GetMainFrame()); }

    CFreshAppFolder m_folder{true};
    CScriptedPrompter m_prompter;
};

TEST_F(MainFrameTest, FreshInstallationShowsTheMainWindow)
{
    CPalodinApp app;
    InstallWorkspace(app);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* pFrame = FrameOf(app);
    ASSERT_NE(pFrame, nullptr);
    EXPECT_TRUE(pFrame->isVisible());
    EXPECT_EQ(pFrame->windowTitle(), "Varnel");
    EXPECT_FALSE(pFrame->windowIcon().isNull());
    // The default rectangle is the window's outer one, frame included.
    EXPECT_EQ(pFrame->frameGeometry(), QRect(0, 0, 800, 600));
    // The splash is still up when InitInstance returns; it goes away only while events are
    // processed, which the wait before the picture does.
    EXPECT_NE(CSplashWindow::Current(), nullptr);
    EXPECT_EQ(pFrame->GetView(AREA_WORK)->GetArea(), AREA_WORK);
    EXPECT_EQ(app.GetDocument()->m_nActiveArea, AREA_WORK);
    EXPECT_TRUE(m_prompter.Messages().empty());
    // The frame wrote the ini file once its panes existed.
    EXPECT_EQ(CIniFile(m_folder.IniFile()).GetString("Application", "ShowStatus"), "0");
    ProcessEventsUntil([] { return CSplashWindow::Current() == nullptr; });
    SaveWidgetPicture(*pFrame, "MainFrame");
    pFrame->close();
    // Closing the frame already ends the document, before ExitInstance, so a test must use the
    // document before it closes the window.
    EXPECT_EQ(app.GetDocument(), nullptr);
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(MainFrameTest, OutstandingIndicatorAndThePeriodicCheck)
{
    // An outstanding submission of project P1.
    {
        // The rows are written in a block of their own, ahead of InitInstance, so the main window
        // finds them when it first fills its indicator.
        CDatabase db;
        db.Open(m_folder.Database());
        // Node 7 is the project at the root (parent 0) and node 8 its submission. The next two
        // rows refer to them by number: the submission reference to 8, the project reference to 7.
        // The folder made below follows the same two names, P1/S200.
        db.Execute("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) VALUES "
                   "(7, 0, 'P1', 'PJ', 0), (8, 7, 'S200', 'SM', 1)");
        db.Execute("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, STATUS) VALUES (8, 'S200', 1, 'FAILED_3')");
        db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, SUBMIT_NODE_ID) VALUES ('P1', 7)");
    }
    std::filesystem::create_directories(m_folder.DataRoot() / "submit/P1/S200");
    // The outstanding submission's dialog is cancelled.
    CScriptedDialogRunner runner;
    SetDialogRunner(&runner);
    CPalodinApp app;
    InstallWorkspace(app);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* pFrame = FrameOf(app);
    ASSERT_NE(pFrame, nullptr);
    // The pane's object name is its command id in decimal.
    auto* pPane = pFrame->findChild<COutstandingPane*>(QString::number(ID_INDICATOR_OUTSTANDING));
    ASSERT_NE(pPane, nullptr);
    EXPECT_EQ(pPane->Text(), "An outstanding submission exists.");

    // The first tick comes a second after the window showed; it offers the
    // outstanding submission, once, and the next timer takes over.
    EXPECT_EQ(pFrame->TickCount(), 0);
    // The wait ends as soon as the count reaches 1; the limit of 4000 only leaves room beyond the
    // first second.
    ASSERT_TRUE(ProcessEventsUntil([&] { return pFrame->TickCount() >= 1; }, 4000));
    // A list of exactly one entry also proves that the dialog was not offered twice.
    EXPECT_EQ(runner.Dialogs(), std::vector<std::string>{"223"});
    EXPECT_TRUE(m_prompter.Texts().empty());
    // The hand-over between the timers: Timer0 has stopped and Timer1 runs on at 6000
    // milliseconds, so later checks come every six seconds.
    EXPECT_TRUE(pFrame->findChild<QTimer*>("Timer1")->isActive());
    EXPECT_FALSE(pFrame->findChild<QTimer*>("Timer0")->isActive());
    EXPECT_EQ(pFrame->findChild<QTimer*>("Timer1")->interval(), 6000);
    ProcessEventsUntil([] { return CSplashWindow::Current() == nullptr; });
    SaveWidgetPicture(*pFrame, "MainFrameOutstanding");

    // Removed: the Submitted Area's hint changes the indicator, without a message.
    m_prompter.Clear();
    // The answer has to be waiting before the removal starts, because OnRemoveOutstanding asks its
    // question before it does anything.
    m_prompter.Answer(IDYES);
    app.GetDocument()->OnRemoveOutstanding();
    // The pane changes while events are processed, so its text is polled; the comparison after it
    // prints the actual text if the time runs out.
    ProcessEventsUntil([&] { return pPane->Text() == "No outstanding submission"; }, 2000);
    EXPECT_EQ(pPane->Text(), "No outstanding submission");
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"Do you want to remove the outstanding submission?",
                                                            "Outstanding submission has been removed."}));
    SaveWidgetPicture(*pFrame, "MainFrameNoOutstanding");
    pFrame->close();
    EXPECT_EQ(app.ExitInstance(), 0);
    // The runner is a local of this test, so the pointer to it is taken back before it dies.
    SetDialogRunner(nullptr);
}

TEST_F(MainFrameTest, SecondStartBringsTheFirstForwardAndEnds)
{
    CPalodinApp first;
    InstallWorkspace(first);
    ASSERT_TRUE(first.InitInstance());
    CMainFrame* pFrame = FrameOf(first);
    // Minimized first, so that the second start's effect on the window can be seen.
    pFrame->showMinimized();
    ASSERT_TRUE(pFrame->isMinimized());
    {
        CPalodinApp second;
        InstallWorkspace(second);
        // InitInstance gives false here although nothing failed, so the exit code stays 0; a
        // refused start such as the forced update ends with another code.
        EXPECT_FALSE(second.InitInstance());
        EXPECT_EQ(second.GetExitCode(), 0);
        EXPECT_EQ(second.ExitInstance(), 0);
    }
    // The request reaches the first program through its event loop, which runs in this same
    // thread, so nothing arrives until events are processed.
    EXPECT_TRUE(ProcessEventsUntil([&] { return pFrame->ActivationCount() == 1; }));
    EXPECT_FALSE(pFrame->isMinimized());
    pFrame->close();
    // The object `first` is still alive when the third starts: it is closing and ExitInstance, not
    // the destructor, that make room for a new first start.
    first.ExitInstance();

    // Once the first has ended, a new start is a first start again.
    CPalodinApp third;
    InstallWorkspace(third);
    EXPECT_TRUE(third.InitInstance());
    FrameOf(third)->close();
}

TEST_F(MainFrameTest, StartsOnDifferentFoldersDoNotMeet)
{
    CPalodinApp first;
    InstallWorkspace(first);
    ASSERT_TRUE(first.InitInstance());
    CFreshAppFolder other(true);  // points the registry at another installation
    CPalodinApp second;
    InstallWorkspace(second);
    // Both programs are alive at once, yet the second starts fully, since it runs on another
    // folder.
    EXPECT_TRUE(second.InitInstance());
    FrameOf(second)->close();
    FrameOf(first)->close();
}

TEST_F(MainFrameTest, ClosingKeepsPlacementAndPaneSizes)
{
    QRect outer;
    {
        CPalodinApp app;
        InstallWorkspace(app);
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* pFrame = FrameOf(app);
        // In Qt, move() places the outer frame while resize() sets the inner size without it,
        // hence the separate checks of pos, size and frameGeometry after the restart.
        pFrame->move(30, 40);
        pFrame->resize(700, 500);
        QCoreApplication::processEvents();
        // The window's outer rectangle is kept.
        outer = pFrame->frameGeometry();
        pFrame->close();
        const CIniFile ini(m_folder.IniFile());
        EXPECT_EQ(ini.GetInt("Application", "ShowStatus", -1), 0);
        EXPECT_EQ(ini.GetInt("Application", "MainFrm_Left", -1), 30);
        EXPECT_EQ(ini.GetInt("Application", "MainFrm_Top", -1), 40);
        // Right is left plus width, one more than QRect::right() gives: an outer width of 700 is
        // kept as 730, not 729.
        EXPECT_EQ(ini.GetInt("Application", "MainFrm_Right", -1), 30 + outer.width());
        EXPECT_EQ(ini.GetInt("Application", "MainFrm_Bottom", -1), 40 + outer.height());
        EXPECT_GT(ini.GetInt("Application", "Workarea_x", 0), 0);
        // The two defaults differ (-1 and -2), so the comparison also fails when both keys are
        // absent.
        EXPECT_EQ(ini.GetInt("Application", "Workarea_y", -1), ini.GetInt("Application", "Submitarea_y", -2));
        // The first run must be over before the next block starts on the same folder, or that
        // start would be turned away as a second one.
        app.ExitInstance();
    }
    {
        CPalodinApp app;
        InstallWorkspace(app);
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* pFrame = FrameOf(app);
        EXPECT_EQ(pFrame->pos(), QPoint(30, 40));
        EXPECT_EQ(pFrame->frameGeometry(), outer);
        EXPECT_EQ(pFrame->size(), QSize(700, 500));
        pFrame->showMinimized();
        pFrame->close();
        const CIniFile ini(m_folder.IniFile());
        // A window closed while minimized is kept as 2, where the normal one above gave 0.
        EXPECT_EQ(ini.GetInt("Application", "ShowStatus", -1), 2);
        app.ExitInstance();
    }
}

TEST_F(MainFrameTest, WaitPopupAndHelpWindows)
{
    CScriptedDialogRunner runner;
    std::string aboutPage;
    // The step runs while the dialog exists, so the page is copied out to be compared later. The
    // cast to a reference throws if another dialog comes up.
    runner.Then([&](QDialog& dlg) {
        aboutPage = dynamic_cast<CAppAboutDlg&>(dlg).Browser()->Page();
        SaveWidgetPicture(dlg, "AboutDialog");
        return int(QDialog::Accepted);
    });
    CPalodinApp app;
    InstallWorkspace(app);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* pFrame = FrameOf(app);

    app.GetDocument()->GetMainFrame()->ShowWaitMessage("Please wait...");
    EXPECT_TRUE(pFrame->GetWaitDlg()->isVisible());
    pFrame->HideWaitMessage();
    EXPECT_FALSE(pFrame->GetWaitDlg()->isVisible());

    app.OnAppAbout();
    EXPECT_EQ(runner.Dialogs(), std::vector<std::string>{"100"});
    EXPECT_EQ(aboutPage, m_folder.Path().string() + "/BIN/HelpAbout.html");

    app.OnHelpTopics();
    // The manual is a window that stays open after the call returns, so it is examined directly
    // and not in a runner's step.
    ASSERT_NE(pFrame->GetHelpWindow(), nullptr);
    EXPECT_TRUE(pFrame->GetHelpWindow()->isVisible());
    EXPECT_EQ(pFrame->GetHelpWindow()->Browser()->Page(), m_folder.Path().string() + "/BIN/Varnel_UserManual.html");
    EXPECT_TRUE(pFrame->GetHelpWindow()->Browser()->toPlainText().contains("Varnel User Manual"));
    SaveWidgetPicture(*pFrame->GetHelpWindow(), "UserManual");
    pFrame->close();
    app.ExitInstance();
}

TEST(ForcedUpdateTest, WebSiteAddressComesFromTheLoginLibrary)
{
    EnsureApplication();
    CFreshAppFolder folder(true, "https://service.example:8443/zus");
    // The flag is set before the start, and InitInstance is then expected to refuse and open the
    // web site.
    CRegistry(folder.RegistryFile()).SetDword(VARNEL_REG_KEY, VARNEL_REG_OUTOFDATEFLAG, 1);
    CScriptedPrompter prompter;
    std::vector<std::string> opened;
    // Stands in for the desktop's browser and records each address; it refers to the local list,
    // so it is replaced by an empty function after the start.
    SetDesktopOpener([&](const QUrl& url) {
        opened.push_back(url.toString().toStdString());
        return true;
    });
    CPalodinApp app;
    InstallWorkspace(app);
    EXPECT_FALSE(app.InitInstance());
    SetDesktopOpener({});
    EXPECT_TRUE(prompter.Saw("E8650"));
    EXPECT_EQ(opened, std::vector<std::string>{"https://service.example:8443/zus"});
    EXPECT_NE(app.ExitInstance(), 0);
}

TEST(SmallDialogsTest, ScriptedRunsGiveTheirChoices)
{
    EnsureApplication();
    CScriptedDialogRunner runner;
    // Steps are used up in order, one for each dialog run; the third run below finds none left.
    runner.Then([](QDialog& dlg) {
        dlg.findChild<QComboBox*>("1210")->setCurrentIndex(7);
        dlg.findChild<QPushButton*>("3")->click();
        // The click has already ended the dialog, so its own result is handed on.
        return dlg.result();
    });
    runner.Then([](QDialog& dlg) {
        EXPECT_TRUE(dlg.findChild<QCheckBox*>("1236")->isChecked());
        dlg.findChild<QCheckBox*>("1236")->setChecked(false);
        return int(QDialog::Accepted);
    });
    CQtWorkspaceDialogs dialogs;
    // Starting at -1 shows that a span of 0 was written by the run; row 7, chosen in the first
    // step, does not come through on a dismissal.
    int choice = -1, span = -1;
    dialogs.RunSyncNotifyDlg(&choice, &span);
    EXPECT_EQ(choice, CSyncNotifyDlg::DISMISS);
    // Only a reminder reads the list.
    EXPECT_EQ(span, 0);
    bool keep = true;
    // Accepted comes back as IDOK, and the box cleared in the step as false in `keep`.
    EXPECT_EQ(dialogs.RunFileExistDlg(&keep), IDOK);
    EXPECT_FALSE(keep);
    // Without a step the notification is closed: remind later, first span.
    dialogs.RunSyncNotifyDlg(&choice, &span);
    EXPECT_EQ(choice, CSyncNotifyDlg::REMIND_LATER);
    EXPECT_EQ(span, 0);
    EXPECT_EQ((runner.Dialogs()), (std::vector<std::string>{"267", "236", "267"}));
}

} // namespace

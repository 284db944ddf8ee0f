// The splash window and the wait popup.
#include "FreshAppFolder.h"
#include "PalodinApp.h"
#include "ScriptedPrompter.h"
#include "SplashWindow.h"
#include "UiTestSupport.h"
#include "WaitDlg.h"
#include "WidgetPicture.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Runs the splash tests on a clock the test moves by hand, so the closing time can be checked to
// the millisecond without waiting. The splash keeps its clock, its enabled flag and its current
// window in static state, which outlives a test: SetUp puts the first two in a known state, and
// TearDown closes a window left open and resets both.
class SplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        CSplashWindow::SetClock([this] { return m_nNow; });
        CSplashWindow::EnableSplash(false);
    }
    void TearDown() override
    {
        if (CSplashWindow* pSplash = CSplashWindow::Current())
            pSplash->HideSplash();
        // Deletions put off with deleteLater are delivered here, while the fixture and its clock
        // still exist; no event loop is running that would do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The clock's lambda holds this fixture's address, so it must not stay set once the
        // fixture is gone.
        CSplashWindow::SetClock({});
        CSplashWindow::EnableSplash(false);
    }
    // An application object whose path is the folder (pictures linked when asked).
    void UseFolder(const CFreshAppFolder& folder) { m_app.m_pConfig->m_strAppPath = folder.Path().string(); }

    qint64 m_nNow = 1000;
    // Declared before the application object, so it is there first and is destroyed after it.
    CScriptedPrompter m_prompter;
    CPalodinApp m_app;
};

TEST_F(SplashTest, ShownOnceWhileEnabledAndClosesAfterItsTime)
{
    CFreshAppFolder folder(true);
    UseFolder(folder);
    CSplashWindow::ShowSplash(nullptr);
    EXPECT_EQ(CSplashWindow::Current(), nullptr);  // not enabled: nothing, no message

    CSplashWindow::EnableSplash(true);
    CSplashWindow::ShowSplash(nullptr);
    CSplashWindow* pSplash = CSplashWindow::Current();
    ASSERT_NE(pSplash, nullptr);
    EXPECT_TRUE(pSplash->isVisible());
    EXPECT_EQ(pSplash->size(), QSize(480, 300));
    SaveWidgetPicture(*pSplash, "SplashWindow");

    CSplashWindow::ShowSplash(nullptr);  // a second one while shown does nothing
    EXPECT_EQ(CSplashWindow::Current(), pSplash);

    // Shown at 1000, the window must survive a tick at 1000 + kShowMs - 1 and close on the one at
    // 1000 + kShowMs. OnTimer is called directly, so the outcome rests on the clock alone.
    m_nNow += CSplashWindow::kShowMs - 1;
    pSplash->OnTimer();
    EXPECT_EQ(CSplashWindow::Current(), pSplash);
    m_nNow += 1;
    pSplash->OnTimer();
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    CSplashWindow::ShowSplash(nullptr);  // closed: it shows again
    EXPECT_NE(CSplashWindow::Current(), nullptr);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(SplashTest, MissingBitmapShowsE8073AndNoWindow)
{
    CFreshAppFolder folder(false);  // BIN without its pictures
    UseFolder(folder);
    CSplashWindow::EnableSplash(true);
    CSplashWindow::ShowSplash(nullptr);
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8073 - Unable to find the splash bitmap file!"});
}

TEST_F(SplashTest, TheRealTimerClosesIt)
{
    CFreshAppFolder folder(true);
    UseFolder(folder);
    // The fixture's clock stands still at 1000: with it no time would ever pass for the window,
    // and the tick would not close it.
    CSplashWindow::SetClock({});
    CSplashWindow::EnableSplash(true);
    CSplashWindow::ShowSplash(nullptr);
    ASSERT_NE(CSplashWindow::Current(), nullptr);
    // Its first tick comes no earlier than its time, so that tick closes it.
    EXPECT_EQ(CSplashWindow::Current()->Timer().timerType(), Qt::PreciseTimer);
    EXPECT_EQ(CSplashWindow::Current()->Timer().interval(), CSplashWindow::kShowMs);
    QElapsedTimer shown;
    shown.start();
    EXPECT_TRUE(ProcessEventsUntil([] { return CSplashWindow::Current() == nullptr; }));
    // The measurement starts only after ShowSplash has returned, so it may come out a little
    // shorter than the window's own time; 50 ms allow for that.
    EXPECT_GE(shown.elapsed(), CSplashWindow::kShowMs - 50);
}

TEST(WaitDlgTest, EveryShowingRestartsTheAnimation)
{
    EnsureApplication();
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    CWaitDlg wait(&parent, QIcon());
    EXPECT_FALSE(wait.isVisible());
    wait.ShowMessage("Downloading template Plan.\nPlease wait...");
    EXPECT_TRUE(wait.isVisible());
    EXPECT_EQ(wait.Message(), "Downloading template Plan.\nPlease wait...");
    // The animation has to leave frame 0 first, or the check for frame 0 after the second showing
    // would pass without a restart.
    EXPECT_TRUE(ProcessEventsUntil([&] { return wait.Animation()->Frame() > 1; }));
    SaveWidgetPicture(wait, "WaitPopup");
    wait.ShowMessage("Again");
    EXPECT_EQ(wait.Animation()->Frame(), 0);
    wait.HideMessage();
    EXPECT_FALSE(wait.isVisible());
}

} // namespace

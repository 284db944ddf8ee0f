// The varnel program itself on fresh installations.
#include "FreshAppFolder.h"
#include "IniFile.h"
#include "PalodinApp.h"
#include "SingleInstance.h"
#include "TempDir.h"
#include "TestEnvironment.h"
#include "UiTestSupport.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ProgramTest, ShowsItsWindowOnAFreshFolderAndSavesAPicture)
{
    CFreshAppFolder folder(true);
    PostponeSyncReminder(folder);
    CTempDir pictures;
    CScopedEnv quit("VARNEL_QUIT_WHEN_SHOWN", "1");
    CScopedEnv shots("VARNEL_SCREENSHOTS", pictures.Path().string());
    std::string output;
    EXPECT_EQ(RunCommand({(folder.Bin() / "varnel").string()}, &output), 0) << output;
    EXPECT_TRUE(std::filesystem::exists(pictures.Path() / "varnel-main.png"));
    // Closed the normal way: the window's placement is in the ini file.
    EXPECT_EQ(CIniFile(folder.IniFile()).GetString("Application", "MainFrm_Right"), "800");
}

TEST(ProgramTest, MissingInstallationEndsWithAnError)
{
    CFreshAppFolder folder(true);
    std::filesystem::remove(folder.RegistryFile());
    CScopedEnv messages("VARNEL_MESSAGES", "stderr");
    std::string output;
    EXPECT_NE(RunCommand({(folder.Bin() / "varnel").string()}, &output), 0);
    EXPECT_NE(output.find("E8070 - Application has not been installed successfully."), std::string::npos) << output;
}

TEST(ProgramTest, SecondStartEndsAtOnceWhileTheFirstRuns)
{
    EnsureApplication();
    CFreshAppFolder folder(true);
    PostponeSyncReminder(folder);
    QProcess first;
    first.start(QString::fromStdString((folder.Bin() / "varnel").string()), {});
    ASSERT_TRUE(first.waitForStarted());
    // The first has its window once the frame has written the ini file.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return CIniFile(folder.IniFile()).GetRawValue("Application", "ShowStatus").has_value(); }, 20000));
    std::string output;
    EXPECT_EQ(RunCommand({(folder.Bin() / "varnel").string()}, &output), 0) << output;
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    first.waitForFinished();
    // A killed program leaves its lock and socket behind (the next start takes
    // them over); the test leaves nothing.
    CSingleInstance guard(CPalodinApp::GetAppName(), folder.Path().string());
    QFile::remove(guard.LockFilePath());
    QFile::remove(guard.SocketPath());
}

} // namespace

// The program's log: its per-user folder and modes, the lines of a run, the
// line layout, the size rule at start, and the log window.
#include "RegistrationTestSupport.h"

#include "BrevantApp.h"
#include "BrevantDlg.h"
#include "BrevantLog.h"
#include "LogWindow.h"
#include "WidgetPicture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace brevant_test;
namespace fs = std::filesystem;

namespace {

// Checks the log from both ends: CBrevantLog opened directly for its folder, name and modes, and
// whole runs of the program for the text they leave behind. A run goes through Run, whose runner
// acts on the open dialog, and the log file is read back once Run has returned. File modes are
// compared without the file type bits; a path that cannot be looked at counts as mode 0, so a
// missing file fails the comparison as well.
unsigned ModeOf(const fs::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

class AppLog : public CBrevantTest {};

TEST_F(AppLog, FolderIsTheUsersOwnStateFolder)
{
    struct CFolderCase {
        const char* name;
        std::optional<std::string> state;  // XDG_STATE_HOME; "<tmp>" stands for the test's folder
        const char* expected;              // below the test's folder
    };
    // Neither "state" nor "home" exists in this folder at first, so Open has to make the whole
    // chain of folders.
    const CTempDir home;
    const CFolderCase cases[] = {
        {"XDG_STATE_HOME", std::string("<tmp>/state"), "state/VARNEL"},
        {"relative XDG_STATE_HOME ignored", std::string("relative/state"), "home/.local/state/VARNEL"},
        {"no XDG_STATE_HOME", std::nullopt, "home/.local/state/VARNEL"},
    };
    for (const CFolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> state = c.state;
        // Tests for the prefix and replaces its five characters: "<tmp>/state" becomes the test's
        // folder followed by "/state". The relative path has no such prefix and is passed on
        // unchanged.
        if (state && state->rfind("<tmp>", 0) == 0)
            state = home.Path().string() + state->substr(5);
        CScopedEnv stateEnv("XDG_STATE_HOME", state);
        CScopedEnv homeEnv("HOME", (home.Path() / "home").string());
        CBrevantLog log;
        log.Open("Sidemoor");
        EXPECT_EQ(log.Path(), home.Path() / c.expected / "Sidemoor.log");
        EXPECT_EQ(ModeOf(log.Path().parent_path()), 0700u);
        // A line is written before the mode is looked at, so that the file is sure to exist.
        log.Write(CBrevantLog::FormatLine("x"));
        EXPECT_EQ(ModeOf(log.Path()), 0600u);
    }
}

TEST_F(AppLog, NameThatIsNoFileNameFallsBackToBrevant)
{
    // None of these can name a file directly in the log folder: one is empty, one is the parent
    // folder and one holds a separator.
    for (const char* name : {"", "..", "a/b"}) {
        CBrevantLog log;
        log.Open(name);
        EXPECT_EQ(log.Path().filename(), "brevant.log") << name;
    }
}

TEST_F(AppLog, RunIsFramedByStartAndEndAndEveryLineHasTheLayout)
{
    Run({"VIEW_PROJ", QString::fromStdString(TempProfile().string())},
        {[](CBrevantDlg& dlg) {
            dlg.OnCancel();
            return dlg.result();
        }},
        "Project");
    const std::string text = LogText("Project");
    const QStringList lines = QString::fromStdString(text).split(QStringLiteral("\r\n"));
    // START, the command line, END and the empty piece after the last CR LF make four; with fewer,
    // the fixed positions used below would not be distinct lines.
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines.last().isEmpty()) << "the file ends with CR LF";
    // The text part admits neither CR nor LF, so a lone one inside a line fails the match.
    const QRegularExpression layout(QStringLiteral("^ \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d: [^\\r\\n]*$"));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(layout.match(lines.at(i)).hasMatch()) << lines.at(i).toStdString();
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(": START: ----------------------------------")));
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral(": Command Line: VIEW_PROJ ")));
    EXPECT_TRUE(lines.at(lines.size() - 2).endsWith(QStringLiteral(": END: ------------------------------------")));
    EXPECT_NE(text.find(": Editing type: VIEW_PROJ\r\n"), std::string::npos);
    EXPECT_NE(text.find(": COMMAND: Cancel\r\n"), std::string::npos);
}

TEST_F(AppLog, FileAboveOneHundredKilobytesIsEmptiedAtStart)
{
    struct CSizeCase {
        std::size_t size;
        bool bKept;
    };
    // The limit is 100 * 1024 = 102400 bytes and is itself still allowed; one byte more empties
    // the file.
    for (const CSizeCase& c : {CSizeCase{102400, true}, CSizeCase{102401, false}}) {
        SCOPED_TRACE(c.size);
        // The old log is put in place before the program has run, so its folder must be made here.
        fs::create_directories(LogFile().parent_path());
        WriteFile(LogFile(), std::string(c.size, 'x'));
        Run({"VIEW_PROJ", QString::fromStdString(TempProfile().string())});
        const std::string text = LogText();
        if (c.bKept) {
            EXPECT_EQ(text.substr(0, c.size), std::string(c.size, 'x'));
            // The filler has no blanks and a log line begins with one, so a blank found exactly at
            // the old size means that the new text starts right there.
            EXPECT_EQ(text.find(" ", c.size), c.size) << "the run's lines follow the old ones";
        } else {
            EXPECT_EQ(text.rfind(" ", 0), 0u) << "the file begins with this run's first line";
            EXPECT_NE(text.find(": START: "), std::string::npos);
        }
    }
}

TEST_F(AppLog, LogWindowHasEveryLineAndTheMenuShowsAndHidesIt)
{
    // Filled inside the runner, while the application and its log window exist, and checked after
    // Run has returned.
    bool bShownByMenu = false;
    bool bHiddenByMenu = false;
    QString windowText;
    Run({"VIEW_PROJ", QString::fromStdString(TempProfile().string())},
        {[&](CBrevantDlg& dlg) {
            CBrevantApp* app = CBrevantApp::Current();
            EXPECT_FALSE(app->IsLogWindowVisible()) << "made hidden";
            // The same command shows and hides the window by turns: shown here, hidden by the
            // second call, shown again by the third. The run therefore ends with the log window
            // still open.
            dlg.OnSysCommand(CBrevantDlg::kCmdLogWindow);
            bShownByMenu = app->IsLogWindowVisible();
            windowText = app->GetLogWindow()->GetText();
            app->GetLogWindow()->resize(640, 240);
            SaveWidgetPicture(*app->GetLogWindow(), "brevant-log-window");
            dlg.OnSysCommand(CBrevantDlg::kCmdLogWindow);
            bHiddenByMenu = !app->IsLogWindowVisible();
            dlg.OnSysCommand(CBrevantDlg::kCmdLogWindow);
            return static_cast<int>(QDialog::Rejected);
        }});
    EXPECT_TRUE(bShownByMenu);
    EXPECT_TRUE(bHiddenByMenu);
    EXPECT_TRUE(windowText.contains(QStringLiteral(": START: ")));
    EXPECT_TRUE(windowText.contains(QStringLiteral(": Editing type: VIEW_PROJ")));
    // The window's text has its line ends without the CR that the file has.
    EXPECT_FALSE(windowText.contains(QLatin1Char('\r')));
}

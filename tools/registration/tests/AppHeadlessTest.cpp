// The start-up's unattended modes: VARNEL_QUIT_WHEN_SHOWN closes as Cancel
// once the dialog is shown; VARNEL_BREVANT_HEADLESS names a script that fills
// the pages and presses Ok, and is refused unless it is plainly meant.
#include "RegistrationTestSupport.h"

#include "BrevantApp.h"
#include "BrevantDlg.h"
#include "HeadlessScript.h"
#include "LogLines.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace brevant_test;
namespace fs = std::filesystem;

namespace {

// Exercises the dialog without a user, in the test process and by starting the staged programs. A
// script is either handed to CHeadlessScript, where Read checks and takes the file and Apply then
// works on an open dialog, or named in the environment for the start-up to find. In the second way
// the variable must be set before Run, and the runner given to Run mostly just pumps events until
// the dialog has closed by itself. The outcome is then judged from the exit status, the prompter's
// messages, the log and the profile file. If the dialog stays open past the wait, the test fails
// but its result is still returned.
int WaitUntilClosed(CBrevantDlg& dlg)
{
    EXPECT_TRUE(ProcessEventsUntil([&] { return !dlg.isVisible(); }));
    return dlg.result();
}

}  // namespace

class AppHeadless : public CBrevantTest {
protected:
    // The mode is set by chmod after the file is written, so the umask has no say in it: 0620
    // really gives the group write access. The counter is raised before use, which makes the first
    // script of a test "script1".
    fs::path WriteScript(const std::string& text, unsigned mode = 0600)
    {
        const fs::path script = m_scripts.Path() / ("script" + std::to_string(++m_nScripts));
        WriteFile(script, text);
        ::chmod(script.c_str(), mode);
        return script;
    }

    CTempDir m_scripts;
    // Starts at 0 for each test, since the framework builds a new fixture object for every one.
    int m_nScripts = 0;
};

TEST_F(AppHeadless, ScriptIsReadOnlyWhenPlainlyMeant)
{
    // Also covers what a script may hold: a blank line between entries, and a value that has "="
    // in it. The title is cut at the first "=", so the rest stays part of the value.
    const fs::path good = WriteScript("#brevant-headless 1\nserial=00012\n\ntitle=A title = with equals\n");
    // The link leads to the script that is accepted below, so being a link is the one thing left
    // to refuse it for.
    const fs::path link = m_scripts.Path() / "link";
    fs::create_symlink(good, link);
    struct CCase {
        const char* name;
        std::string path;
        const char* reason;
    };
    // The scripts are written while this table is built, so they exist before the loop starts. The
    // large one passes 64 KB through its frame: 20 bytes of first line, 6 of "title=", 65536 of
    // text and a line end make 65563.
    const CCase cases[] = {
        {"relative path", "script1", "not an absolute path"},
        {"a link", link.string(), "not a regular file"},
        {"a folder", m_scripts.Path().string(), "not a regular file"},
        {"writable by the group", WriteScript("#brevant-headless 1\n", 0620).string(), "writable by others"},
        {"another first line", WriteScript("serial=1\n").string(), "the first line is not"},
        {"an unknown key", WriteScript("#brevant-headless 1\npassword=x\n").string(), "unknown key \"password\""},
        {"a line without a value", WriteScript("#brevant-headless 1\nserial\n").string(), "has no \"=\""},
        {"larger than 64 KB", WriteScript("#brevant-headless 1\ntitle=" + std::string(64 * 1024, 'x') + "\n").string(),
         "too large"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so that nothing taken from an earlier script can affect the
        // answer.
        CHeadlessScript script;
        QString reason;
        EXPECT_FALSE(script.Read(QString::fromStdString(c.path), &reason));
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
    }
    CHeadlessScript script;
    QString reason;
    EXPECT_TRUE(script.Read(QPath(good), &reason)) << reason.toStdString();

    CBrevantDlg dlg;
    dlg.LoadOrCreateProfile(QPath(TempProfile()));
    ASSERT_TRUE(script.Apply(dlg, &reason));
    // The serial number is kept as text; passing through a number would turn "00012" into "12".
    EXPECT_EQ(dlg.m_projectInfo.m_strSerialNo.toStdString(), "00012");
    EXPECT_EQ(dlg.m_projectInfo.m_strTitle.toStdString(), "A title = with equals");
}

TEST_F(AppHeadless, LoadedProfileFillsThePagesButKeepsTheOpenedReference)
{
    // The two profiles differ in their reference, E1 in the one opened and E9 in the one loaded,
    // so the check below shows which of them was kept.
    WriteFile(TempProfile(), "<zuroot><project><reference_no>E1-00001-2026</reference_no></project></zuroot>");
    const fs::path source = m_scripts.Path() / "source.xml";
    WriteFile(source, "<zuroot><project><reference_no>E9-00009-2026</reference_no></project></zuroot>");
    const fs::path script = WriteScript("#brevant-headless 1\nload=" + source.string() + "\n");
    CHeadlessScript headless;
    QString reason;
    ASSERT_TRUE(headless.Read(QPath(script), &reason)) << reason.toStdString();
    CBrevantDlg dlg;
    dlg.LoadOrCreateProfile(QPath(TempProfile()));
    ASSERT_TRUE(headless.Apply(dlg, &reason)) << reason.toStdString();
    EXPECT_EQ(dlg.m_projectInfo.m_strOldReference.toStdString(), "E1-00001-2026");

    CHeadlessScript missing;
    // Read accepts a load= path that does not exist; the file is looked for in Apply, which is
    // where the failure is expected.
    ASSERT_TRUE(missing.Read(QPath(WriteScript("#brevant-headless 1\nload=/nonexistent.xml\n")), &reason));
    EXPECT_FALSE(missing.Apply(dlg, &reason));

    // A file that holds no project changes nothing on the pages.
    struct CSource {
        const char* name;
        std::string text;
    };
    // The texts fail at different depths: no XML, a wrong root, a right root without a project,
    // and a complete project whose title needs an entity. Expanded, that last title would be
    // "AxC"; the whole file is refused instead, for the same reason as the others.
    const CSource sources[] = {
        {"not XML", "not a profile <"},
        {"another root", "<other><project><reference_no>E8-00008-2026</reference_no></project></other>"},
        {"no project", "<zuroot><authority/></zuroot>"},
        {"a title that uses an entity",
         "<!DOCTYPE zuroot [<!ENTITY b \"x\">]><zuroot><project><profile><title>A&b;C</title></profile></project>"
         "</zuroot>"},
    };
    for (const CSource& c : sources) {
        SCOPED_TRACE(c.name);
        // Set again before each case, so that a page filled before the refusal would show as a
        // changed title.
        dlg.m_projectInfo.m_strTitle = QStringLiteral("Kept title");
        WriteFile(source, c.text);
        // The same script object is applied again after its source file was rewritten, which works
        // because Apply reads the file at each call.
        EXPECT_FALSE(headless.Apply(dlg, &reason));
        EXPECT_TRUE(reason.contains(QLatin1String("no profile to load"))) << reason.toStdString();
        EXPECT_EQ(dlg.m_projectInfo.m_strTitle.toStdString(), "Kept title");
        EXPECT_EQ(dlg.m_projectInfo.m_strOldReference.toStdString(), "E1-00001-2026");
    }
}

TEST_F(AppHeadless, OkIsPressedOnceShownAndARefusedOkClosesAsCancel)
{
    // An empty serial number makes Ok fail its check, which leaves the dialog open and leads to
    // the closing as Cancel.
    const fs::path script = WriteScript("#brevant-headless 1\nserial=\n");
    CScopedEnv headless(CHeadlessScript::kVariable, script.string());
    const int status = Run({"NEW_PROJ", QPath(TempProfile())}, {[](CBrevantDlg& dlg) { return WaitUntilClosed(dlg); }});
    EXPECT_EQ(status, BREVANT_EXIT_CANCEL);
    EXPECT_TRUE(m_prompter.Messages().empty()) << "nobody is asked";
    const std::string log = LogText();
    EXPECT_NE(log.find(": Headless script: " + script.string() + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": Headless script: Ok\r\n"), std::string::npos) << log;
    // The message's line end is written escaped, as every control character of a logged text.
    EXPECT_NE(log.find(": Message: Invalid project reference number\\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": Headless script: Ok left the dialog open; closed as Cancel.\r\n"), std::string::npos);
    // The refused Ok must not have saved the new profile.
    EXPECT_FALSE(fs::exists(TempProfile()));
}

// In a headless run a message goes to standard error too: a profile's name in
// it, and in the parser's report before it, stays one line there, escaped as
// the log escapes it.
TEST_F(AppHeadless, NamesOnStandardErrorAreEscaped)
{
    // The first line alone is a valid script: it fills nothing and goes straight to Ok.
    const fs::path script = WriteScript("#brevant-headless 1\n");
    CScopedEnv headless(CHeadlessScript::kVariable, script.string());
    for (const CHostileLogText& c : HostileLogTexts()) {
        SCOPED_TRACE(c.name);
        // A command line is UTF-8 or refused before any file is read.
        if (!c.bUtf8)
            continue;
        const fs::path profile = m_scripts.Path() / ("p" + c.text + ".xml");
        // The element "a" is left open, so the parser has an error to report with the file's name
        // in it.
        WriteFile(profile, "<zuroot><a></zuroot>\n");
        const std::string shown = (m_scripts.Path() / ("p" + c.shown + ".xml")).string();
        ::testing::internal::CaptureStderr();
        Run({"EDIT_PROJ", QPath(profile)}, {[](CBrevantDlg& dlg) { return WaitUntilClosed(dlg); }});
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(" in \"" + shown + "\".\n"), std::string::npos) << err;
        // The search starts with a line end, so the escaped name must begin a line of its own; a
        // raw line break in the name would split it.
        EXPECT_NE(err.find("\n" + shown + "  ----  file not found / parse error.\n"), std::string::npos) << err;
        EXPECT_EQ(err.find(c.text), std::string::npos) << err;
    }
}

TEST_F(AppHeadless, RefusedScriptIsLoggedAndTheProgramRunsAsUsual)
{
    // With write access for group and others the script is refused, although its text is valid.
    const fs::path script = WriteScript("#brevant-headless 1\n", 0666);
    CScopedEnv headless(CHeadlessScript::kVariable, script.string());
    // The answer is queued before Run, because OnCancel asks its question while Run is still
    // going.
    m_prompter.Answer(IDYES);
    const int status = Run({"NEW_PROJ", QPath(TempProfile())}, {[](CBrevantDlg& dlg) {
                               // The runner has to close the dialog itself here, since an ignored
                               // script presses nothing. The question it raises shows that the run
                               // is an ordinary one.
                               dlg.OnCancel();
                               return dlg.result();
                           }});
    EXPECT_EQ(status, BREVANT_EXIT_CANCEL);
    EXPECT_TRUE(m_prompter.Saw("Are you sure you want to abort changes?"));
    EXPECT_NE(LogText().find(": Headless script ignored: "), std::string::npos);
}

TEST_F(AppHeadless, QuitWhenShownClosesAsCancelWithoutAsking)
{
    CScopedEnv quit("VARNEL_QUIT_WHEN_SHOWN", std::string("1"));
    const int status = Run({"EDIT_PROJ", QPath(TempProfile())}, {[](CBrevantDlg& dlg) { return WaitUntilClosed(dlg); }});
    EXPECT_EQ(status, BREVANT_EXIT_CANCEL);
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_NE(LogText().find(": Closed as Cancel once shown (VARNEL_QUIT_WHEN_SHOWN).\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(TempProfile()));
}

TEST_F(AppHeadless, StagedProgramStartsUnderItsNamesAndEndsCleanly)
{
    const std::string profile = "<zuroot><project><reference_no>E1-00001-2026</reference_no></project></zuroot>";
    WriteFile(TempProfile(), profile);
    CScopedEnv quit("VARNEL_QUIT_WHEN_SHOWN", std::string("1"));
    // Under the offscreen platform nobody can answer a message box: the
    // program's messages go to standard error.
    CScopedEnv messages("VARNEL_MESSAGES", std::nullopt);
    struct CCase {
        const char* program;
        std::vector<std::string> arguments;
        int status;
    };
    // The first two programs open the dialog and are closed by the variable set above; the third
    // ends at its usage text, with the usage status.
    const CCase cases[] = {
        {"Project", {"VIEW_PROJ", TempProfile().string()}, BREVANT_EXIT_CANCEL},
        {"Sidemoor", {"EDIT_PROJ", TempProfile().string()}, BREVANT_EXIT_CANCEL},
        {"brevant", {"--help"}, BREVANT_EXIT_USAGE},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.program);
        std::vector<std::string> argv{(App().Bin() / c.program).string()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string output;
        EXPECT_EQ(RunCommand(argv, &output), c.status) << output;
        if (c.status == BREVANT_EXIT_USAGE) {
            EXPECT_NE(output.find("Accepted command lines:"), std::string::npos) << output;
        }
        // Compared byte for byte: neither viewing nor a cancelled edit may rewrite the profile.
        EXPECT_EQ(ReadFile(TempProfile()), profile);
        // The log is named after the program that was started, and the run with --help leaves one
        // too.
        EXPECT_TRUE(fs::exists(LogFile(c.program)));
    }
}

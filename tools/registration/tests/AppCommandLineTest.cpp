// The strict command line: what is accepted as typed, what is refused before
// anything loads (exit status 2, the accepted forms shown and logged).
#include "RegistrationTestSupport.h"

#include "BrevantApp.h"
#include "BrevantCommandLine.h"
#include "BrevantDlg.h"

#include <QWindow>

#include <gtest/gtest.h>

using namespace brevant_test;

namespace {

// Serves accepted and refused lines alike: the texts that do not apply to a case are "". Failures
// are traced by name, so each name should tell its case apart.
struct CLineCase {
    const char* name;
    QStringList arguments;
    bool bAccepted;
    const char* verb;       // accepted: as kept
    const char* path;
    const char* reference;
    const char* reason;     // refused: a part of the reason
    // Stays 0 where a case leaves it out, as all of kLines do, and 0 stands for no window named.
    quint64 nOwner = 0;     // the window named to stay above
};

// The refused cases also fix which reason is given. An empty path counts as a missing one, and a
// surplus argument is quoted in the message, so the user sees which one was too many.
const CLineCase kLines[] = {
    {"no argument", {}, true, "", "", "", ""},
    {"new project", {"NEW_PROJ", "/a/MasterProfile.XML"}, true, "NEW_PROJ", "/a/MasterProfile.XML", "", ""},
    {"lower-case verb kept as typed", {"view_proj", "/a/p.xml"}, true, "view_proj", "/a/p.xml", "", ""},
    {"mixed-case edit", {"Edit_Proj", "/a/p.xml"}, true, "Edit_Proj", "/a/p.xml", "", ""},
    {"local project", {"LOCAL_PROJ", "p.xml"}, true, "LOCAL_PROJ", "p.xml", "", ""},
    {"path with blanks", {"EDIT_PROJ", "/my docs/Master Profile.XML"}, true, "EDIT_PROJ",
     "/my docs/Master Profile.XML", "", ""},
    {"ancillary with its reference", {"NEW_PROJ_REF", "/a/p.xml", "E123-00001-2026"}, true, "NEW_PROJ_REF",
     "/a/p.xml", "E123-00001-2026", ""},
    {"unknown verb", {"EDIT_PRJ", "/a/p.xml"}, false, "", "", "", "is not a verb"},
    {"a switch", {"--help"}, false, "", "", "", "no switches"},
    {"a switch after the verb", {"NEW_PROJ", "-x"}, false, "", "", "", "no switches"},
    {"missing path", {"NEW_PROJ"}, false, "", "", "", "needs the path"},
    {"empty path", {"EDIT_PROJ", ""}, false, "", "", "", "needs the path"},
    {"extra argument", {"NEW_PROJ", "/a/p.xml", "more"}, false, "", "", "", "\"more\" is one argument too many"},
    {"ancillary without reference", {"NEW_PROJ_REF", "/a/p.xml"}, false, "", "", "", "needs the reference"},
    {"ancillary with extra argument", {"NEW_PROJ_REF", "/a/p.xml", "R", "X"}, false, "", "", "",
     "\"X\" is one argument too many"},
};

// The line parsed as the case says: accepted with its parts, or refused with
// its reason.
void ExpectParsed(const CLineCase& c)
{
    SCOPED_TRACE(c.name);
    CBrevantCommand command;
    QString reason;
    const bool accepted = CBrevantCommandLine::Parse(c.arguments, command, &reason);
    EXPECT_EQ(accepted, c.bAccepted) << reason.toStdString();
    // Checked for refused lines too: NEW_PROJ with "--transient-for=7" and no path must leave the
    // owner at 0, not 7.
    EXPECT_EQ(command.nOwnerWindow, c.nOwner);
    // Branches on what the parser did, not on what was expected. If a good line is refused, the
    // empty expected reason is found in any text, so only the first check fails, and it prints the
    // reason.
    if (accepted) {
        EXPECT_EQ(command.strVerb.toStdString(), c.verb);
        EXPECT_EQ(command.strPath.toStdString(), c.path);
        EXPECT_EQ(command.strReference.toStdString(), c.reference);
    } else {
        EXPECT_NE(reason.toStdString().find(c.reason), std::string::npos) << reason.toStdString();
    }
}

}  // namespace

TEST(AppCommandLine, AcceptsTheListedFormsAndRefusesTheRest)
{
    for (const CLineCase& c : kLines)
        ExpectParsed(c);
}

// The main program names its window after the other arguments, which keep
// their places; the switch nowhere else and with nothing but a window id of
// decimal digits.
TEST(AppCommandLine, WindowToStayAboveIsNamedAtTheEndOnly)
{
    // The numbers sit on the edges: 18446744073709551616 is 2 to the power 64, one more than a
    // quint64 holds, and 0x400007 is the accepted 4194311 written in hexadecimal. A switch in the
    // last place does not stand in for a missing path or reference, and of two switches the first
    // counts as misplaced.
    const CLineCase cases[] = {
        {"none named", {"NEW_PROJ", "/a/p.xml"}, true, "NEW_PROJ", "/a/p.xml", "", "", 0},
        {"after verb and path", {"VIEW_PROJ", "/a/p.xml", "--transient-for=4194311"}, true, "VIEW_PROJ", "/a/p.xml",
         "", "", 4194311},
        {"after the reference", {"NEW_PROJ_REF", "/a/p.xml", "R1", "--transient-for=77"}, true, "NEW_PROJ_REF",
         "/a/p.xml", "R1", "", 77},
        {"alone", {"--transient-for=77"}, true, "", "", "", "", 77},
        {"no id", {"NEW_PROJ", "/a/p.xml", "--transient-for="}, false, "", "", "", "decimal digits"},
        {"id zero", {"NEW_PROJ", "/a/p.xml", "--transient-for=0"}, false, "", "", "", "decimal digits"},
        {"not a number", {"NEW_PROJ", "/a/p.xml", "--transient-for=0x400007"}, false, "", "", "", "decimal digits"},
        {"a sign", {"NEW_PROJ", "/a/p.xml", "--transient-for=+5"}, false, "", "", "", "decimal digits"},
        {"too large", {"NEW_PROJ", "/a/p.xml", "--transient-for=18446744073709551616"}, false, "", "", "",
         "decimal digits"},
        {"id as an argument of its own", {"NEW_PROJ", "/a/p.xml", "--transient-for", "7"}, false, "", "", "",
         "no switches"},
        {"before the verb", {"--transient-for=7", "NEW_PROJ", "/a/p.xml"}, false, "", "", "", "no switches"},
        {"twice", {"NEW_PROJ", "/a/p.xml", "--transient-for=7", "--transient-for=8"}, false, "", "", "",
         "no switches"},
        {"in place of the path", {"NEW_PROJ", "--transient-for=7"}, false, "", "", "", "needs the path"},
        {"in place of the reference", {"NEW_PROJ_REF", "/a/p.xml", "--transient-for=7"}, false, "", "", "",
         "needs the reference"},
        {"after an unknown verb", {"EDIT_PRJ", "/a/p.xml", "--transient-for=7"}, false, "", "", "", "is not a verb"},
    };
    for (const CLineCase& c : cases)
        ExpectParsed(c);
}

TEST(AppCommandLine, DescribesArgumentsWithBlanksInQuotes)
{
    // Only the argument with a blank is quoted; the verb stays bare.
    EXPECT_EQ(CBrevantCommandLine::Describe({"NEW_PROJ", "/my docs/Master Profile.XML"}).toStdString(),
              "NEW_PROJ \"/my docs/Master Profile.XML\"");
    // Without the quotes an empty argument would leave no visible trace in the logged line.
    EXPECT_EQ(CBrevantCommandLine::Describe({"EDIT_PROJ", ""}).toStdString(), "EDIT_PROJ \"\"");
    EXPECT_EQ(CBrevantCommandLine::Describe({}).toStdString(), "");
}

// The tests above call static functions of the parser only. Those on this fixture start the
// program through Run, which takes the arguments and one handler for each dialog expected; a
// handler's return value is the dialog's result.
class AppCommandLineRun : public CBrevantTest {};

TEST_F(AppCommandLineRun, RefusedLineShowsTheFormsLogsAndEndsBeforeAnythingLoads)
{
    // No application folder to load from: a start that went on would ask for
    // a database.
    CScopedEnv noRegistry("VARNEL_REGISTRY", std::string("/nonexistent/VERSION_2.ini"));
    // No handlers are given, since no dialog may open. "Project" is the program name that the
    // accepted forms begin with below, and also the name of the log read.
    const int status = Run({"EDIT_PRJ", "/my docs/p.xml"}, {}, "Project");
    EXPECT_EQ(status, BREVANT_EXIT_USAGE);
    // Must stop the test on failure, as front() on an empty list is undefined.
    ASSERT_EQ(m_prompter.Messages().size(), 1u);
    const std::string shown = m_prompter.Messages().front().text;
    EXPECT_NE(shown.find("\"EDIT_PRJ\" is not a verb"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Project NEW_PROJ_REF <profile file> <reference number>"), std::string::npos) << shown;
    // Together with the exit status this shows that the start ended at the command line: the
    // message was the only thing the user saw.
    EXPECT_TRUE(m_runner.Dialogs().empty());
    const std::string log = LogText("Project");
    // The log has the line as typed, with the path quoted for its blank, ahead of the reason. The
    // END entry checked last shows that a refused start still closes its log.
    EXPECT_NE(log.find(": Command Line: EDIT_PRJ \"/my docs/p.xml\"\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": Command line refused: "), std::string::npos) << log;
    EXPECT_NE(log.find(": END: "), std::string::npos) << log;
}

TEST_F(AppCommandLineRun, ViewVerbInAnyCaseSetsViewOnlyAndKeepsItsSpelling)
{
    // Starts as the opposite of what is expected, so the check also fails if the handler never
    // runs.
    bool bViewOnly = false;
    QString editType;
    const int status = Run({"view_proj", QString::fromStdString(TempProfile().string())},
                           {[&](CBrevantDlg& dlg) {
                               // Asked while the dialog is up, when the application object is sure
                               // to be there.
                               bViewOnly = CBrevantApp::Current()->IsViewOnly();
                               editType = dlg.GetEditType();
                               return static_cast<int>(QDialog::Rejected);
                           }});
    EXPECT_EQ(status, BREVANT_EXIT_CANCEL);
    EXPECT_TRUE(bViewOnly);
    // The verb is matched without regard to case but kept as typed; anything that compares the
    // edit type has to allow for that.
    EXPECT_EQ(editType.toStdString(), "view_proj");
}

TEST_F(AppCommandLineRun, NoArgumentIsALocalProjectWithoutAFile)
{
    // Both texts are expected to end up empty. Starting from "unset" tells an empty answer of the
    // dialog from a handler that never ran.
    QString editType = QStringLiteral("unset");
    QString path = QStringLiteral("unset");
    Run({}, {[&](CBrevantDlg& dlg) {
        editType = dlg.GetEditType();
        path = dlg.GetProfilePath();
        return static_cast<int>(QDialog::Rejected);
    }});
    EXPECT_EQ(editType.toStdString(), "");
    EXPECT_EQ(path.toStdString(), "");
}

// Started from the main program, the dialog (also the one a dropped profile
// opens) is transient for the main window that the command line names, so a
// window manager keeps it above that window. Alone it stands on its own.
TEST_F(AppCommandLineRun, DialogIsKeptAboveTheWindowItWasStartedFor)
{
    std::vector<quint64> asked;
    std::vector<const QWindow*> given;
    // Replaces the search for a real window and notes each id asked for. The window is handed over
    // to the caller; the raw pointer kept in "given" serves for comparison only and must not be
    // dereferenced, as the window may be gone after Run.
    CBrevantApp::SetOwnerWindowLookup([&](quint64 nId) {
        asked.push_back(nId);
        auto pWindow = std::make_unique<QWindow>();
        given.push_back(pWindow.get());
        return pWindow;
    });
    const QString profile = QString::fromStdString(TempProfile().string());
    const std::filesystem::path dropped = TempProfile().parent_path() / "dropped.xml";
    WriteFile(dropped, "<zuroot><project><reference_no>A9-00001-2026</reference_no></project></zuroot>");
    // One id is expected for the named case although two dialogs open: the window is looked up
    // once and serves both.
    const struct {
        const char* name;
        QStringList arguments;
        std::vector<quint64> asked;
    } cases[] = {
        {"named", {"VIEW_PROJ", profile, "--transient-for=4194311"}, {4194311}},
        {"alone", {"VIEW_PROJ", profile}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup writes to both vectors through references, so the results of the previous
        // case have to go first.
        asked.clear();
        given.clear();
        std::vector<const QWindow*> owners;
        auto ownerOf = [&](CBrevantDlg& dlg) {
            // A dialog without a native window is recorded as having no owner, which fails the
            // named case instead of crashing the test.
            owners.push_back(dlg.windowHandle() != nullptr ? dlg.windowHandle()->transientParent() : nullptr);
        };
        // The handlers are taken in order. The first records the main dialog's owner and then
        // drops a file on it, which opens the second dialog for the second handler; owners
        // therefore holds the main dialog first.
        Run(c.arguments, {[&](CBrevantDlg& dlg) {
                              ownerOf(dlg);
                              // A profile dropped on it opens a dialog of its own.
                              dlg.OnDropFiles({QString::fromStdString(dropped.string())});
                              return dlg.result();
                          },
                          [&](CBrevantDlg& dlg) {
                              ownerOf(dlg);
                              return static_cast<int>(QDialog::Rejected);
                          }});
        EXPECT_EQ(asked, c.asked);
        // The two indexed reads below need exactly these entries, so a missing dialog stops the
        // test here.
        ASSERT_EQ(owners.size(), 2u);
        // With no window named the lookup is not called, "given" is empty, and both dialogs must
        // have no owner.
        const QWindow* pExpected = given.empty() ? nullptr : given.front();
        EXPECT_EQ(owners[0], pExpected);
        EXPECT_EQ(owners[1], pExpected);
    }
    // Where the platform cannot reach another program's window the dialog
    // runs as before, and the log says why it is not kept above it.
    CBrevantApp::SetOwnerWindowLookup([](quint64) { return std::unique_ptr<QWindow>(); });
    // An address that is never dereferenced. Being non-null, it lets the null check below prove
    // that the handler ran and found no owner.
    const QWindow* pOwner = reinterpret_cast<const QWindow*>(1);
    // A window that is not found does not count as an error: the dialog still opens, and the exit
    // status is that of an ordinary cancel.
    EXPECT_EQ(Run({"NEW_PROJ", profile, "--transient-for=99"}, {[&](CBrevantDlg& dlg) {
                      pOwner = dlg.windowHandle() != nullptr ? dlg.windowHandle()->transientParent() : nullptr;
                      return static_cast<int>(QDialog::Rejected);
                  }}),
              BREVANT_EXIT_CANCEL);
    EXPECT_EQ(pOwner, nullptr);
    EXPECT_NE(LogText().find(": Window 99 cannot be found on this platform; the dialog is not kept above it.\r\n"),
              std::string::npos)
        << LogText();
    // The lookup is set on the class and would outlast this test, so it is taken out for the tests
    // that follow.
    CBrevantApp::SetOwnerWindowLookup({});
}

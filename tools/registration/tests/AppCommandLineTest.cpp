// The strict command line: what is accepted as typed, what is refused before
// anything loads (exit status 2, the accepted forms shown and logged).
#include "RegistrationTestSupport.h"

#include "BrevantApp.h"
#include "BrevantCommandLine.h"
#include "BrevantDlg.h"

#include <gtest/gtest.h>

using namespace brevant_test;

namespace {

struct CLineCase {
    const char* name;
    QStringList arguments;
    bool bAccepted;
    const char* verb;       // accepted: as kept
    const char* path;
    const char* reference;
    const char* reason;     // refused: a part of the reason
};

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

}  // namespace

TEST(AppCommandLine, AcceptsTheListedFormsAndRefusesTheRest)
{
    for (const CLineCase& c : kLines) {
        SCOPED_TRACE(c.name);
        CBrevantCommand command;
        QString reason;
        const bool accepted = CBrevantCommandLine::Parse(c.arguments, command, &reason);
        EXPECT_EQ(accepted, c.bAccepted) << reason.toStdString();
        if (accepted) {
            EXPECT_EQ(command.strVerb.toStdString(), c.verb);
            EXPECT_EQ(command.strPath.toStdString(), c.path);
            EXPECT_EQ(command.strReference.toStdString(), c.reference);
        } else {
            EXPECT_NE(reason.toStdString().find(c.reason), std::string::npos) << reason.toStdString();
        }
    }
}

TEST(AppCommandLine, DescribesArgumentsWithBlanksInQuotes)
{
    EXPECT_EQ(CBrevantCommandLine::Describe({"NEW_PROJ", "/my docs/Master Profile.XML"}).toStdString(),
              "NEW_PROJ \"/my docs/Master Profile.XML\"");
    EXPECT_EQ(CBrevantCommandLine::Describe({"EDIT_PROJ", ""}).toStdString(), "EDIT_PROJ \"\"");
    EXPECT_EQ(CBrevantCommandLine::Describe({}).toStdString(), "");
}

class AppCommandLineRun : public CBrevantTest {};

TEST_F(AppCommandLineRun, RefusedLineShowsTheFormsLogsAndEndsBeforeAnythingLoads)
{
    // No application folder to load from: a start that went on would ask for
    // a database.
    CScopedEnv noRegistry("VARNEL_REGISTRY", std::string("/nonexistent/VERSION_2.ini"));
    const int status = Run({"EDIT_PRJ", "/my docs/p.xml"}, {}, "Project");
    EXPECT_EQ(status, BREVANT_EXIT_USAGE);
    ASSERT_EQ(m_prompter.Messages().size(), 1u);
    const std::string shown = m_prompter.Messages().front().text;
    EXPECT_NE(shown.find("\"EDIT_PRJ\" is not a verb"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Project NEW_PROJ_REF <profile file> <reference number>"), std::string::npos) << shown;
    EXPECT_TRUE(m_runner.Dialogs().empty());
    const std::string log = LogText("Project");
    EXPECT_NE(log.find(": Command Line: EDIT_PRJ \"/my docs/p.xml\"\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": Command line refused: "), std::string::npos) << log;
    EXPECT_NE(log.find(": END: "), std::string::npos) << log;
}

TEST_F(AppCommandLineRun, ViewVerbInAnyCaseSetsViewOnlyAndKeepsItsSpelling)
{
    bool bViewOnly = false;
    QString editType;
    const int status = Run({"view_proj", QString::fromStdString(TempProfile().string())},
                           {[&](CBrevantDlg& dlg) {
                               bViewOnly = CBrevantApp::Current()->IsViewOnly();
                               editType = dlg.GetEditType();
                               return static_cast<int>(QDialog::Rejected);
                           }});
    EXPECT_EQ(status, BREVANT_EXIT_CANCEL);
    EXPECT_TRUE(bViewOnly);
    EXPECT_EQ(editType.toStdString(), "view_proj");
}

TEST_F(AppCommandLineRun, NoArgumentIsALocalProjectWithoutAFile)
{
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

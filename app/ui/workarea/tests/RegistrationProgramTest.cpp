// New Project, New Ancillary Project and Project Properties with the staged
// registration program itself (BIN/Project, BIN/Sidemoor), not a stand-in:
// what the program saves and the row LVSDK makes are what the Work Area
// takes up, and a restart finds the project as it was left.
#include "RegistrationProgramSupport.h"
#include "ServiceFrameTestSupport.h"

#include "frame/CommandIds.h"
#include "workarea/Project.h"

namespace {

using namespace service_test;
using registration_program::AddDemoCodes;
using registration_program::CRegistrationProgram;
using registration_program::DemoReference;

// What the Work Area, its rows and the disk say of a project named `ref`.
void ExpectProjectInPlace(CFreshAppFolder& folder, CPalodinDoc& doc, const std::string& ref, int nNodeId)
{
    // Follows one node id through the tree in memory, the two tables and the disk, so a project
    // that is only half in place fails here. An ASSERT that fails ends just this helper, and the
    // calling test goes on.
    SCOPED_TRACE(ref);
    CNode* pNode = doc.m_pWorkArea->FindChild(ref);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->m_nNodeId, nNodeId);
    EXPECT_EQ(static_cast<CProject*>(pNode)->m_strProjectRef, ref);
    // A connection of its own reads what was written to the database file, so the rows are checked
    // apart from the nodes the document holds in memory.
    CDatabase db;
    db.Open(folder.Database());
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=? AND NAME=? AND NODE_TYPE='PJ'",
                          {nNodeId, ref}),
              1);
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF=? AND WORK_NODE_ID=?", {ref, nNodeId}),
              1);
    // A row with both ids 0 is one that no area has taken up. The count is over the whole table,
    // so a row left under another reference fails too.
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM ZU_ProjectRef WHERE WORK_NODE_ID=0 AND SUBMIT_NODE_ID=0"), 0);
    EXPECT_TRUE(fs::is_directory(folder.DataRoot() / "work" / ref));
    // The profile the program saved, with the project's own reference.
    const fs::path profile = folder.DataRoot() / "ProjectProfile" / ref / "MasterProfile.XML";
    std::string output;
    // xmllint must be on the machine. With --noout it prints only its complaints, and it ends with
    // 0 when the profile is well-formed; the captured output becomes the failure text.
    EXPECT_EQ(RunCommand({"xmllint", "--noout", profile.string()}, &output), 0) << output;
    const std::string text = ReadText(profile);
    EXPECT_NE(text.find("<reference_no>" + ref + "</reference_no>"), std::string::npos) << text;
    EXPECT_NE(text.find("<title>DEMONSTRATION PROJECT - NEW DETACHED HOUSE AT BEACH ROAD</title>"), std::string::npos);
}

// Runs the New Project and Properties commands against the real program. The poll interval is
// static in CRegistrationStarter and outlives a test, so SetUp shortens it to 1 and TearDown puts
// the default back.
class RegistrationProgramTest : public CFrameTest {
protected:
    void SetUp() override
    {
        CFrameTest::SetUp();
        CRegistrationStarter::SetPollInterval(1);
    }
    void TearDown() override
    {
        CRegistrationStarter::SetPollInterval(CRegistrationStarter::kDefaultPollMs);
        CFrameTest::TearDown();
    }
    // The path handed to the program with NEW_PROJ. The project's own profile is a copy of this
    // file, which is still there after the command.
    fs::path TempProfile() { return Folder().DataRoot() / "Temp" / "MasterProfile.XML"; }
    fs::path Profile(const std::string& ref)
    {
        return Folder().DataRoot() / "ProjectProfile" / ref / "MasterProfile.XML";
    }
    // Gives 0 when there is no such project, so a caller asserts that the id is not 0 before using
    // it.
    int IdOf(const std::string& name)
    {
        CNode* pNode = Doc().m_pWorkArea->FindChild(name);
        return pNode != nullptr ? pNode->m_nNodeId : 0;
    }
    // Stops the program and starts it again on the same folder.
    void Restart()
    {
        // An ASSERT that fails here leaves only Restart, not the test. Callers keep node ids
        // across the call and look the nodes up again.
        Stop();
        ASSERT_NE(Start(), nullptr);
    }
};

TEST_F(RegistrationProgramTest, NewProjectThenItsReferenceEditedStandInTheWorkAreaAlsoAfterARestart)
{
    {
        CWorkAreaFixture f(Folder());
        f.Switch("CreateProject_On", "1");
        // P1 and loose.txt give the new project a neighbour on each side, so that its place
        // between projects and files can be checked below.
        f.Project(1, "P1", 0, true);
        f.File(2, 0, "loose.txt");
    }
    AddDemoCodes(Folder().Database());
    // A profile left from an earlier start goes before the program starts.
    WriteTestFile(TempProfile(), "stale");
    ASSERT_NE(Start(), nullptr);

    const std::string ref = DemoReference("00007");
    {
        // The program is given "7" and the project is expected under the reference made from
        // "00007": a short number is filled up to five digits. The edit further down passes all
        // five, "00008".
        CRegistrationProgram program(CRegistrationProgram::HEADLESS, "7");
        // Run comes back only after the program has ended, which is why the counts and the log can
        // be checked right after it without waiting.
        ASSERT_TRUE(Commands().Run(ID_NEW_PROJECT));
        EXPECT_EQ(program.Starts("Project"), 1);
        EXPECT_EQ(program.Ends("Project"), 1);
        const std::string log = program.Log("Project");
        EXPECT_NE(log.find(": Command Line: NEW_PROJ " + TempProfile().string() + " " + OwnerArgument(*m_pFrame) +
                           "\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(": LVSdkDef::CreateProject ret: 0\r\n"), std::string::npos) << log;
    }
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
    // The row was there when the program ended: one read.
    EXPECT_EQ(CRegistrationStarter::LastPollCount(), 1);
    const int nId = IdOf(ref);
    ASSERT_NE(nId, 0);
    ExpectProjectInPlace(Folder(), Doc(), ref, nId);
    // Both files exist and hold the same text: the profile is copied from Temp, not moved or
    // rewritten on the way.
    EXPECT_EQ(ReadText(Profile(ref)), ReadText(TempProfile()));
    // After the projects, ahead of the root's files; focused, and not registered.
    EXPECT_EQ(Doc().m_pWorkArea->FindChild(ref)->m_pNextSibling->m_strName, "loose.txt");
    EXPECT_EQ(Tree()->FocusedId(), nId);
    EXPECT_EQ(WorkCommands()->LookOf(Doc().m_pWorkArea->FindChild(ref)).nImage, WORK_IMAGE_PROJECT_UNREGISTERED);

    Restart();
    ExpectProjectInPlace(Folder(), Doc(), ref, nId);
    ASSERT_NE(Item(nId), nullptr);
    EXPECT_EQ(Item(nId)->text(0).toStdString(), ref);

    // Properties of the unregistered project: EDIT_PROJ, the program renames
    // the reference and the Work Area follows with both folders.
    WriteTestFile(Folder().DataRoot() / "work" / ref / "notes.txt", "mine");
    const std::string edited = DemoReference("00008");
    {
        CRegistrationProgram program(CRegistrationProgram::HEADLESS, "00008");
        // The command acts on the selected project, so the selection has to be made before Run.
        SelectIds({nId});
        ASSERT_TRUE(Commands().Run(ID_PROJECT_PROPERTIES));
        const std::string log = program.Log("Project");
        EXPECT_NE(log.find(": Command Line: EDIT_PROJ " + Profile(ref).string() + " " + OwnerArgument(*m_pFrame) +
                           "\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(": LVSdkDef::RenameProject ret: 0\r\n"), std::string::npos) << log;
    }
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
    // The item is found by the id from before the edit: a rename changes the name and the folders,
    // never the node id.
    EXPECT_EQ(Item(nId)->text(0).toStdString(), edited);
    ExpectProjectInPlace(Folder(), Doc(), edited, nId);
    // The note was written under the old reference, so finding it here shows that the work folder
    // itself was moved. A new empty folder would pass the directory check above.
    EXPECT_EQ(ReadText(Folder().DataRoot() / "work" / edited / "notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(Folder().DataRoot() / "work" / ref));
    EXPECT_FALSE(fs::exists(Folder().DataRoot() / "ProjectProfile" / ref));

    Restart();
    ExpectProjectInPlace(Folder(), Doc(), edited, nId);
    EXPECT_EQ(Doc().m_pWorkArea->FindChild(ref), nullptr);
}

TEST_F(RegistrationProgramTest, PropertiesOfARegisteredProjectShowTheProgramToViewAndChangeNothing)
{
    {
        CWorkAreaFixture f(Folder());
        // The third argument is the project's type and the fourth says that it is registered. Type
        // 0 is opened by Project and type 1 by Sidemoor, so the two rows cover both programs.
        f.Project(1, "P1", 0, true);
        f.Project(2, "A1", 1, true);
    }
    AddDemoCodes(Folder().Database());
    // The demonstration's profile as each project's own.
    for (const char* name : {"P1", "A1"})
        WriteTestFile(Profile(name), ReadText(registration_program::DemoProfile()));
    ASSERT_NE(Start(), nullptr);
    struct Case {
        int nId;
        const char* program;
        const char* ref;
    };
    for (const Case& c : {Case{1, "Project", "P1"}, Case{2, "Sidemoor", "A1"}}) {
        SCOPED_TRACE(c.program);
        // Read before the program starts and compared afterwards, so that even a save of the same
        // project with other formatting would show as a change.
        const std::string before = ReadText(Profile(c.ref));
        CRegistrationProgram program(CRegistrationProgram::QUIT_WHEN_SHOWN);
        SelectIds({c.nId});
        ASSERT_TRUE(Commands().Run(ID_PROJECT_PROPERTIES));
        const std::string log = program.Log(c.program);
        EXPECT_EQ(program.Starts(c.program), 1) << log;
        EXPECT_EQ(program.Ends(c.program), 1) << log;
        EXPECT_NE(log.find(": Command Line: VIEW_PROJ " + Profile(c.ref).string() + " " + OwnerArgument(*m_pFrame) +
                           "\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(": Closed as Cancel once shown (VARNEL_QUIT_WHEN_SHOWN).\r\n"), std::string::npos) << log;
        EXPECT_EQ(ReadText(Profile(c.ref)), before);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
        // The main window is disabled while the program runs; it must take input again once the
        // program has ended, also when nothing was changed.
        EXPECT_TRUE(m_pFrame->isEnabled());
        EXPECT_EQ(Item(c.nId)->text(0).toStdString(), c.ref);
    }
    CDatabase db;
    db.Open(Folder().Database());
    // The total and the two exact rows belong together: 2 in all rules out an added row, the next
    // two checks rule out a renamed or relinked one.
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM ZU_ProjectRef"), 2);
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='P1' AND WORK_NODE_ID=1"), 1);
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='A1' AND WORK_NODE_ID=2"), 1);
}

// New Ancillary Project: the service's reference goes to Sidemoor, which
// saves the project under the reference of its pages.
class RegistrationProgramServiceTest : public CServiceFrameTest {};

TEST_F(RegistrationProgramServiceTest, NewAncillaryProjectThroughSidemoor)
{
    {
        CWorkAreaFixture f(Folder());
        f.Switch("Case_On", "1");
        f.Project(1, "A1", 1, true);
    }
    AddDemoCodes(Folder().Database());
    ASSERT_NE(Start(), nullptr);
    const std::string ref = DemoReference("00003");
    {
        CRegistrationProgram program(CRegistrationProgram::HEADLESS, "3");
        // Has to come before Run, because the command gets its reference from the service before
        // it starts Sidemoor.
        ScriptLogin();
        ASSERT_TRUE(Commands().Run(ID_NEW_ANCILLARY_PROJECT));
        const std::string log = program.Log("Sidemoor");
        // NEW_PROJ_REF takes one argument more than NEW_PROJ, the service's reference between
        // profile and owner. PRJ000001 is not the project's name: the project is looked up below
        // under the reference made from "00003".
        EXPECT_NE(log.find(": Command Line: NEW_PROJ_REF " + TempProfile().string() + " PRJ000001 " +
                           OwnerArgument(*m_pFrame) + "\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(": Reference number from the service: PRJ000001\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find(": LVSdkDef::CreateProject ret: 0\r\n"), std::string::npos) << log;
        EXPECT_EQ(program.Ends("Sidemoor"), 1);
    }
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
    // A missing project becomes id 0, so the ASSERT below stops the test instead of a null node
    // being read.
    const int nId = Doc().m_pWorkArea->FindChild(ref) != nullptr ? Doc().m_pWorkArea->FindChild(ref)->m_nNodeId : 0;
    ASSERT_NE(nId, 0);
    ExpectProjectInPlace(Folder(), Doc(), ref, nId);
    EXPECT_EQ(Tree()->FocusedId(), nId);
    // An ancillary project, not registered: its row says so, not only the tree.
    EXPECT_EQ(Count("SELECT TYPE FROM ZU_ProjectRef WHERE PROJECT_REF=?", {ref}), 1);
    EXPECT_EQ(WorkCommands()->LookOf(Doc().m_pWorkArea->FindChild(ref)).nImage, WORK_IMAGE_ANCILLARY_UNREGISTERED);

    Stop();
    ASSERT_NE(Start(), nullptr);
    ExpectProjectInPlace(Folder(), Doc(), ref, nId);
    // After the restart the image can come only from what was stored, so this shows that type and
    // registration state were saved and read back.
    EXPECT_EQ(WorkCommands()->LookOf(Doc().m_pWorkArea->FindChild(ref)).nImage, WORK_IMAGE_ANCILLARY_UNREGISTERED);
    // The other project is as it was.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='A1' AND WORK_NODE_ID=1 AND TYPE=1"), 1);
}

// The ancillary project's type is the last row written: a table that refuses
// it leaves nothing of the new project, on disk or in the tables, also after a
// restart.
TEST_F(RegistrationProgramServiceTest, AncillaryTypeRefusedLeavesNothingOfTheProject)
{
    {
        CWorkAreaFixture f(Folder());
        f.Switch("Case_On", "1");
        f.Project(1, "A1", 1, true);
        // The trigger fires only for an UPDATE that names TYPE. Inserts and updates of other
        // columns still pass, so the refusal comes late, when there is already something to undo.
        // It is stored in the database and so stays in force after the restart.
        f.Db().Execute("CREATE TRIGGER refuse BEFORE UPDATE OF TYPE ON ZU_ProjectRef "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    AddDemoCodes(Folder().Database());
    ASSERT_NE(Start(), nullptr);
    const std::string ref = DemoReference("00004");
    {
        CRegistrationProgram program(CRegistrationProgram::HEADLESS, "4");
        ScriptLogin();
        ASSERT_TRUE(Commands().Run(ID_NEW_ANCILLARY_PROJECT));
        // Sidemoor itself ends in the usual way; the refusal meets the main program's own write
        // afterwards.
        EXPECT_EQ(program.Ends("Sidemoor"), 1);
    }
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_ProjectRef"});
    // Run once after the refusal and once after the restart. Doc() is called anew each time, so
    // the second run looks at the newly loaded document.
    auto expectNothing = [&] {
        EXPECT_EQ(Doc().m_pWorkArea->FindChild(ref), nullptr);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF=?", {ref}), 0);
        // The query does not filter on DELETED, so a row that was merely marked as deleted would
        // be counted and fail.
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NAME=?", {ref}), 0);
        EXPECT_FALSE(fs::exists(Folder().DataRoot() / "work" / ref));
        EXPECT_FALSE(fs::exists(Folder().DataRoot() / "ProjectProfile" / ref));
        // Undoing the new project must not reach the one that was there before: A1 keeps its row,
        // its node and its type.
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='A1' AND WORK_NODE_ID=1 AND TYPE=1"), 1);
    };
    expectNothing();
    Stop();
    ASSERT_NE(Start(), nullptr);
    // The second pass shows that loading the folder again does not bring back any part of the
    // refused project.
    expectNothing();
}

}  // namespace

// The Work Area's service commands in the real main window: which folders
// Submit and Correspondence choose, and Register Project, Update Project
// Profile and New Ancillary Project against the service double (New Ancillary
// Project with a stand-in registration program).
#include "ServiceFrameTestSupport.h"

#include "LVSDK.h"
#include "ServiceDouble.h"
#include "Utility.h"
#include "frame/CommandIds.h"
#include "submitted/Correspondence.h"
#include "submitted/Submission.h"
#include "workarea/Project.h"
#include "workarea/ProjectFolder.h"
#include "workarea/RegistrationStarter.h"
#include "workarea/ServiceCommands.h"
#include "workarea/WorkContextMenu.h"

#include <QLineEdit>
#include <QPushButton>
#include <fstream>
#include <sstream>

namespace {

using namespace service_test;

// ---- Submit and Correspondence ------------------------------------------------------
//   P1 (1)
//     Plans (2)        fixed, checkable
//       Sub (3)
//         a.txt (4)
//       b.txt (5)
//     Letters (6)      fixed
//       Drafts (7)
//         c.txt (8)
//     Reports (9)      fixed, checkable
//       r.txt (10)
//   P2 (11)
//     Other (12)       fixed
//       o.txt (13)
class SubmitChoiceTest : public CServiceFrameTest {
protected:
    // One starting state of the tree drawn above. The ids in `selected` get their SELECTED flag in
    // the database before the window opens, which is separate from the row focus that SelectIds
    // sets later.
    struct CLayout {
        std::vector<int> selected;  // nodes SELECTED in the rows
        bool bCheckboxes = true;
    };
    // Builds a fresh folder with the tree above, opens the main window on it and replaces the real
    // submission with a recorder. Each table case calls it again, so no selection, answer or
    // recorded folder carries over from the case before.
    void StartWith(const CLayout& layout)
    {
        NewServiceFolder();
        {
            // The fixture lives in its own block, so it is gone before Start() opens the window on
            // the same folder. The rows and switches have to be complete by then.
            CWorkAreaFixture f(Folder());
            f.Switch("Workarea_SelFile_Checkbox_On", layout.bCheckboxes ? "1" : "0");
            f.Switch("Correspondence_On", "1");
            f.Project(1, "P1");
            f.Folder(2, 1, "Plans", true, true);
            f.Folder(3, 2, "Sub", false);
            f.File(4, 3, "a.txt");
            f.File(5, 2, "b.txt");
            f.Folder(6, 1, "Letters");
            f.Folder(7, 6, "Drafts", false);
            f.File(8, 7, "c.txt");
            f.Folder(9, 1, "Reports", true, true);
            f.File(10, 9, "r.txt");
            f.Project(11, "P2");
            f.Folder(12, 11, "Other");
            f.File(13, 12, "o.txt");
            // Selection comes after the nodes are made, because it refers to them by id.
            for (int nId : layout.selected)
                f.Select(nId, true);
        }
        ASSERT_NE(Start(), nullptr);
        ExpandAll();
        // Takes the place of the step that would carry out the submission. It notes the chosen
        // folders in the order received, the subtype and whether the object is a CCorrespondence,
        // then returns false so that nothing is run. The tests can therefore look at the choice
        // alone.
        Service().SetSubmitter([this](const std::vector<CProjectFolder*>& folders, CSubmission* pSubmission) {
            m_sent.clear();
            for (CProjectFolder* pFolder : folders)
                m_sent.push_back(pFolder->m_nNodeId);
            m_nType = pSubmission->m_nSubType;
            // The subtype is only a number; the cast tells whether the command really built the
            // derived class.
            m_bCorrespondenceObject = dynamic_cast<CCorrespondence*>(pSubmission) != nullptr;
            return false;
        });
        // Whatever opening and expanding the tree left behind is dropped, so later checks see the
        // command's own effects.
        m_sent.clear();
        m_prompter.Clear();
    }

    std::vector<int> m_sent;
    int m_nType = 0;
    bool m_bCorrespondenceObject = false;
};

// The command state depends on which folder would be submitted for the focused item, not on the
// item alone. With b.txt (5) selected and Sub (3) focused, the checkable ancestor Plans (2) is the
// folder and holds 5, so the commands are enabled. With c.txt (8) selected instead, the same focus
// leads to Plans, which holds nothing selected, and they are disabled.
TEST_F(SubmitChoiceTest, EnabledWhenTheSubmissionFolderHoldsASelectedFile)
{
    struct Case {
        const char* name;
        CLayout layout;
        std::vector<int> focusThenSelected;
        bool bEnabled;
    };
    // In the layouts the first braces list the selected nodes and an optional `false` turns the
    // check boxes off. `{{}, false}` thus means nothing selected and no boxes, where a file counts
    // without being selected.
    const std::vector<Case> cases = {
        {"Project", {{4}}, {1}, false},
        {"FileEvenUnselected", {{}}, {4}, true},
        {"FolderBelowCheckable", {{5}}, {3}, true},
        {"CheckableWithoutSelectedFile", {{8}}, {3}, false},
        {"NoCheckableOneFixedFolder", {{8}}, {7}, true},
        {"NoCheckableNothingSelected", {{}}, {7}, false},
        // Items of one parent only can be selected together.
        {"NoCheckableTwoFixedFolders", {{8}}, {6, 2}, false},
        {"NoCheckableOneFixedFolderFocused", {{8}}, {6}, true},
        {"CheckboxesOffEveryFileCounts", {{}, false}, {3}, true},
        {"EmptyCheckableEvenWithoutBoxes", {{}, false}, {9}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(c.layout);
        SelectIds(c.focusThenSelected);
        // Both commands and the CanSubmit query behind the Work Area must agree, so a change to
        // the rule in one place shows up here.
        EXPECT_EQ(Commands().State(ID_SUBMIT).bEnabled, c.bEnabled);
        EXPECT_EQ(Commands().State(ID_CORRESPONDENCE).bEnabled, c.bEnabled);
        EXPECT_EQ(WorkCommands()->CanSubmit(), c.bEnabled);
    }
}

// Checks the folders handed over, the question asked on the way and the answer's effect. With
// a.txt (4) and Letters (6) selected and 4 focused, the choice climbs from a.txt through Sub to
// Plans (2). Letters is also selected, so the user is asked: Yes sends {2, 6}, No sends {2}.
TEST_F(SubmitChoiceTest, FoldersChosenForTheFocusedItem)
{
    // The exact wording matters, since it is compared as a whole. It names the chosen folder by
    // project and folder, then lists the others on indented lines.
    const std::string kTogether = "Following folders are selected besides 'P1/Plans' : \n\n\tP1/Letters\n\nAre you "
                                  "going to submit them together?";
    struct Case {
        const char* name;
        CLayout layout;
        int nFocused;
        std::vector<int> answers;
        std::vector<std::string> questions;
        std::vector<int> sent;
    };
    // An empty `questions` list is a check in itself: the command must not ask anything in that
    // case. The order in `sent` counts too, with the chosen folder first.
    const std::vector<Case> cases = {
        // A file below a checkable ancestor: the ancestor is chosen, selected,
        // and the other selected folders of the project are asked about.
        {"DerivedTogether", {{4, 6}}, 4, {IDYES}, {kTogether}, {2, 6}},
        {"DerivedAlone", {{4, 6}}, 4, {IDNO}, {kTogether}, {2}},
        // A file of the checkable folder itself is derived too.
        {"FileOfTheCheckableFolder", {{5, 6}}, 5, {IDNO}, {kTogether}, {2}},
        // The checkable folder focused: no question, every selected folder goes.
        {"CheckableFocused", {{5, 6}}, 2, {}, {}, {2, 6}},
        // Another project's folder is not of this submission.
        {"OtherProjectLeftOut", {{4, 12}}, 4, {}, {}, {2}},
        // No checkable ancestor and nothing selected: the fixed folder goes.
        {"SubfolderToItsFixedFolder", {{8}}, 7, {}, {}, {6}},
        {"FileWithoutCheckableAncestor", {{8}}, 8, {}, {}, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(c.layout);
        SelectIds({c.nFocused});
        // Answers are queued before the command runs, because the prompts come up while Run is
        // still working.
        for (int nAnswer : c.answers)
            m_prompter.Answer(nAnswer);
        // Run returns true although the recorder reports false, so its result tells that the
        // command was carried out, not that a submission succeeded.
        ASSERT_TRUE(Commands().Run(ID_SUBMIT));
        EXPECT_EQ(m_prompter.Texts(), c.questions);
        EXPECT_EQ(m_sent, c.sent);
        EXPECT_EQ(m_nType, SUBMISSION_TYPE_SUBMISSION);
        EXPECT_FALSE(m_bCorrespondenceObject);
        // The chosen checkable folder is selected, in its row and its check box.
        if (c.sent.front() == 2) {
            // The query yields the SELECTED column itself, so 1 here is the flag's value and not a
            // number of rows. In the Derived cases Plans was not in the layout's selection, so the
            // command must have set it.
            EXPECT_EQ(Count("SELECT SELECTED FROM ZU_WORKAREA WHERE NODE_ID=2"), 1);
            // Pending events are delivered first, so that the check box is read after any queued
            // refresh of the tree.
            QCoreApplication::processEvents();
            EXPECT_EQ(Item(2)->checkState(0), Qt::Checked);
        }
    }
}

TEST_F(SubmitChoiceTest, CorrespondenceSendsACorrespondence)
{
    // Plans is focused and b.txt below it is selected, which makes the command available without a
    // question about other folders.
    StartWith({{5}});
    SelectIds({2});
    ASSERT_TRUE(Commands().Run(ID_CORRESPONDENCE));
    EXPECT_EQ(m_sent, std::vector<int>{2});
    // Same choice of folder as Submit; the subtype and the object's class are what set the two
    // commands apart.
    EXPECT_EQ(m_nType, SUBMISSION_TYPE_CORRESPONDENCE);
    EXPECT_TRUE(m_bCorrespondenceObject);
    // Nothing was run: no node stays in the Submitted Area.
    EXPECT_EQ(Doc().m_pSubmittedArea->m_pFirstChild, nullptr);
}

// ---- Register Project and Update Project Profile -------------------------------------

class ProjectServiceTest : public CServiceFrameTest {
protected:
    // Opens the window on two projects, P1 not registered and P2 registered, so that a test can
    // pick the state it needs. The folder definitions are there for registration to build from:
    // Plans with its child Structure, then Letters. Manual has AUTO_CREATABLE 0 and must not
    // appear in a project.
    void StartWithProjects()
    {
        NewServiceFolder();
        {
            CWorkAreaFixture f(Folder());
            f.Project(1, "P1");
            f.Project(2, "P2", 0, true);
            // The top fixed-folder definitions, one with a child, and one not made automatically.
            f.Db().Execute("INSERT INTO ZU_Folder (FOLDER_NODEID, PARENT_NODEID, NAME, CHECKABLE, AUTO_CREATABLE, "
                           "SORT_ORDER, STATUS) VALUES (100, 0, 'Plans', 1, 1, 1, 'A'), (101, 100, 'Structure', 0, "
                           "1, 1, 'A'), (102, 0, 'Letters', 0, 1, 2, 'A'), (103, 0, 'Manual', 0, 0, 3, 'A')");
        }
        ASSERT_NE(Start(), nullptr);
        ExpandAll();
        m_prompter.Clear();
    }
    // Names of a node's direct children in the order of the in-memory list, so callers check sort
    // order as well as content. The id must exist, as the found node is used without a test.
    std::vector<std::string> ChildNames(int nId)
    {
        std::vector<std::string> names;
        for (CNode* pChild = Doc().m_pWorkArea->FindNode(nId)->m_pFirstChild; pChild != nullptr;
             pChild = pChild->m_pNextSibling)
            names.push_back(pChild->m_strName);
        return names;
    }
};

TEST_F(ProjectServiceTest, RegisterProject)
{
    StartWithProjects();
    // P1 gets a profile with text of its own, so the later comparison with the service's copy
    // shows that this file was sent.
    WriteTestFile(Profile("P1"), "<?xml version=\"1.0\"?>\n<zuroot><project ref=\"P1\"/></zuroot>\n");
    SelectIds({1});
    // A failed login ends before anything is asked.
    ASSERT_TRUE(Commands().Run(ID_REGISTER_PROJECT));
    EXPECT_EQ(Registered("P1"), 0);
    EXPECT_TRUE(m_prompter.Texts().empty());

    // A login is scripted anew before each run that has to get past it. The run above had none,
    // which is how it failed.
    ScriptLogin();
    ASSERT_TRUE(Commands().Run(ID_REGISTER_PROJECT));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Project is registered successfully"});
    EXPECT_EQ(Registered("P1"), 1);
    // The registered flag and the date are checked separately, because a row could carry one
    // without the other.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='P1' AND REGISTER_DATE IS NOT NULL"), 1);
    // The service holds the profile of the reference's folder.
    EXPECT_EQ(ReadText(m_service->ProjectFolder("P1") / "MasterProfile.XML"), ReadText(Profile("P1")));
    // The fixed folders of the top definitions, on disk and in the tree.
    EXPECT_EQ(ChildNames(1), (std::vector<std::string>{"Plans", "Letters"}));
    // The id of Plans was given out during registration, so it is reached as the first child of
    // P1, the position the check above has just confirmed.
    EXPECT_EQ(ChildNames(Doc().m_pWorkArea->FindNode(1)->m_pFirstChild->m_nNodeId),
              std::vector<std::string>{"Structure"});
    EXPECT_TRUE(fs::is_directory(Work() / "P1" / "Plans" / "Structure"));
    EXPECT_TRUE(fs::is_directory(Work() / "P1" / "Letters"));
    // The tree widget is expanded again before its items are counted, so the new folders are
    // checked on screen as well as in the model and on disk.
    ExpandAll();
    EXPECT_EQ(Item(1)->childCount(), 2);
    // Registered now: Update Project Profile is offered.
    SelectIds({1});
    EXPECT_TRUE(Commands().State(ID_UPDATE_PROJECT_PROFILE).bEnabled);

    // The service has it registered already: its message, nothing more.
    m_prompter.Clear();
    ScriptLogin();
    // The command still runs for a project already registered here; the refusal comes from the
    // service, so a login is needed again.
    ASSERT_TRUE(Commands().Run(ID_REGISTER_PROJECT));
    EXPECT_EQ(m_prompter.Texts(),
              std::vector<std::string>{
                  "E8692 - Project Reference Number already exists. Please enter a new project reference number."});
}

TEST_F(ProjectServiceTest, RegisterProjectWhoseRowCannotBeSaved)
{
    StartWithProjects();
    {
        CWorkAreaFixture f(Folder());
        // The trigger goes in after the projects were set up and the window opened, so those
        // writes succeed. From here an UPDATE of the project's row aborts, which makes the saving
        // step of registration fail.
        f.Db().Execute("CREATE TRIGGER refuse BEFORE UPDATE ON ZU_ProjectRef BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    SelectIds({1});
    ScriptLogin();
    ASSERT_TRUE(Commands().Run(ID_REGISTER_PROJECT));
    // Never "registered successfully" without the row saying so, and no folders.
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_ProjectRef"});
    EXPECT_EQ(Registered("P1"), 0);
    // Folder creation has to depend on the saved row. Neither the model nor the disk may show a
    // folder once saving failed.
    EXPECT_TRUE(ChildNames(1).empty());
    EXPECT_FALSE(fs::exists(Work() / "P1" / "Plans"));
}

TEST_F(ProjectServiceTest, UpdateProjectProfile)
{
    StartWithProjects();
    const std::string oldProfile = ReadText(Profile("P2"));
    const std::string newProfile = "<?xml version=\"1.0\"?>\n<zuroot><project name=\"new\"/></zuroot>\n";
    // The service gets a profile that differs from the local one, so the file's content alone
    // tells whether an update took place.
    m_service->PutProject("P2", kUser, "0", "Building", newProfile);

    // Unregistered: disabled; a folder or two projects focused: disabled.
    SelectIds({1});
    EXPECT_FALSE(Commands().State(ID_UPDATE_PROJECT_PROFILE).bEnabled);
    // Run returns false for a disabled command, unlike the failed login in the registration test,
    // where the command ran and still returned true.
    EXPECT_FALSE(Commands().Run(ID_UPDATE_PROJECT_PROFILE));
    SelectIds({2});
    EXPECT_TRUE(Commands().State(ID_UPDATE_PROJECT_PROFILE).bEnabled);

    // A copy that fails keeps the old profile whole.
    SetCopyFaultHook([](const std::string&, const std::string&) { return false; });
    ScriptLogin();
    ASSERT_TRUE(Commands().Run(ID_UPDATE_PROJECT_PROFILE));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8803 - Failed to copy file!\nProject profile is not updated!"});
    // The download worked and the copy did not, so this holds only if the old file is left
    // untouched until the new one can replace it.
    EXPECT_EQ(ReadText(Profile("P2")), oldProfile);
    // The hook would otherwise stay in force and fail the next copy too.
    SetCopyFaultHook({});

    m_prompter.Clear();
    ScriptLogin();
    ASSERT_TRUE(Commands().Run(ID_UPDATE_PROJECT_PROFILE));
    EXPECT_TRUE(m_prompter.Texts().empty());
    EXPECT_EQ(ReadText(Profile("P2")), newProfile);
}

// P2 is registered in the local database, which enables the command, but was never put on the
// service. The download therefore fails and the local profile must survive.
TEST_F(ProjectServiceTest, UpdateProjectProfileTheServiceDoesNotHave)
{
    StartWithProjects();
    const std::string oldProfile = ReadText(Profile("P2"));
    SelectIds({2});
    ScriptLogin();
    ASSERT_TRUE(Commands().Run(ID_UPDATE_PROJECT_PROFILE));
    // Guards the call of back() below, which is undefined on an empty list. The last message is
    // compared because others may come before it.
    ASSERT_FALSE(m_prompter.Texts().empty());
    EXPECT_EQ(m_prompter.Texts().back(), "E8481 - Unable to download project profile.");
    EXPECT_EQ(ReadText(Profile("P2")), oldProfile);
}

// ---- New Ancillary Project -------------------------------------------------------

class NewAncillaryTest : public CServiceFrameTest {
protected:
    fs::path StandInFolder() { return Folder().Path() / "standin"; }
    // The stand-in registration program: records its arguments, then runs
    // `body` with $1 the verb, $2 the profile, $3 the reference and sq "SQL".
    void StandIn(const std::string& body, bool bInstall = true)
    {
        // Call it after NewServiceFolder, since the row and the files go into the current folder.
        // The code-file row is written in any case, so with bInstall false the table names a
        // program that is not on disk.
        CWorkAreaFixture f(Folder());
        f.Switch("Case_On", "1");
        f.Db().Execute("INSERT INTO ZU_CodeFile (ID, FILE_NAME, LOCATION, STATUS) VALUES "
                       "(2, 'Sidemoor.exe', 'standin', 'A')");
        if (!bInstall)
            return;
        // Each start appends its arguments one per line and closes with `--`, so the log shows how
        // often the program ran. The script is sourced, not started, which lets it use sq and the
        // same $1 to $3. The timeout makes sqlite3 wait when the application holds the database.
        // The exit code is 0 whatever the script does.
        const std::string program = "#!/bin/sh\n"
                                    "dir=$(dirname \"$0\")\n"
                                    "{ for a in \"$@\"; do echo \"$a\"; done; echo --; } >> \"$dir/args.log\"\n"
                                    "sq() { sqlite3 -cmd '.timeout 5000' " +
                                    Quote(Folder().Database().string()) +
                                    " \"$1\"; }\n"
                                    ". \"$dir/script.sh\"\n"
                                    "exit 0\n";
        WriteTestFile(StandInFolder() / "Sidemoor", program, true);
        // The closing `:` is a command that does nothing and succeeds, so an empty body is still a
        // valid script.
        WriteTestFile(StandInFolder() / "script.sh", body + "\n:\n");
    }
    // Tests compare this with an empty string when the program must not have been started and
    // there is no log.
    std::string Starts() { return ReadText(StandInFolder() / "args.log"); }
    // The last argument the program gets: the main window to stay above.
    std::string Owner() { return OwnerArgument(*m_pFrame); }
    // Looks through the top-level nodes for an exact name, case included, and gives nullptr when
    // there is none. The outcome checks use that to tell created from not created.
    CNode* RootChild(const std::string& name)
    {
        for (CNode* p = Doc().m_pWorkArea->m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
            if (p->m_strName == name)
                return p;
        return nullptr;
    }
};

// Runs the whole command once per case against a fresh service and folder. The program reports
// through the profile it writes and the ZU_ProjectRef row it adds. A success must link that row to
// a new node; a failure must leave no trace of the new project and never touch A1, the project
// already there.
TEST_F(NewAncillaryTest, ProgramOutcomes)
{
    const std::string writeProfile = "printf '<?xml version=\"1.0\"?>\\n<zuroot><ancillary/></zuroot>\\n' > \"$2\"\n";
    // Both node ids are 0 in the row the program leaves. The command has to fill in WORK_NODE_ID,
    // and a row still at 0 and 0 afterwards is a leftover.
    const std::string addRow =
        "sq \"INSERT INTO ZU_ProjectRef (PROJECT_REF, TYPE, WORK_NODE_ID, SUBMIT_NODE_ID) VALUES ('$3', 1, 0, 0)\"\n";
    // Work() is evaluated when the case's `prepare` runs, by which time the new folder for that
    // case exists.
    const auto existingFolder = [this] { WriteTestFile(Work() / "PRJ000001" / "old.txt", "old"); };
    // %W and %D stand for paths that are known only once the case has its folder, so they are
    // filled in inside the loop.
    const std::string kExisting = "The project folder %W already exists.\nDo you want to remove it with everything in it?";
    struct Case {
        const char* name;
        std::string script;
        std::function<void()> prepare;
        std::vector<int> answers;
        std::vector<std::string> messages;
        bool bCreated;
    };
    // In Cancelled and NoRow the program also exits with 0, and the missing row alone means that
    // no project is wanted, without a message. NoFreeId inserts rows for the ids from 1 to 64000
    // that are not yet in use. They are marked deleted, so the case also shows that ids of deleted
    // nodes are not handed out again.
    const std::vector<Case> cases = {
        {"Cancelled", "", {}, {}, {}, false},
        {"NoRow", writeProfile, {}, {}, {}, false},
        {"Created", writeProfile + addRow, {}, {}, {}, true},
        {"ExistingFolderYes", writeProfile + addRow, existingFolder, {IDYES}, {kExisting}, true},
        {"ExistingFolderNo", writeProfile + addRow, existingFolder, {IDNO}, {kExisting}, false},
        {"ProfileFolderFails", writeProfile + addRow,
         [this] { WriteTestFile(Folder().DataRoot() / "ProjectProfile" / "PRJ000001", "a file in the way"); }, {},
         {"E8802 - Failed to copy MasterProfile.XML to the profile folder!"}, false},
        {"NodeRowFails", writeProfile + addRow,
         [this] {
             // Runs after A1's nodes were inserted, so only later inserts into the table are
             // refused.
             CWorkAreaFixture f(Folder());
             f.Db().Execute("CREATE TRIGGER refuse BEFORE INSERT ON ZU_WORKAREA BEGIN SELECT RAISE(ABORT, 'x'); END");
         },
         {}, {"E8075 - Error accessing table: ZU_WORKAREA"}, false},
        {"UnsafeReference",
         writeProfile + "sq \"INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, SUBMIT_NODE_ID) VALUES ('..', 0, 0)\"\n",
         {}, {}, {"E8690 - Unable to create new project folder :\n%D/work/.."}, false},
        // The program saved under another project's name (in other case): that
        // project, its row and its folder stay as they are.
        {"AnotherProjectsName",
         writeProfile + "sq \"INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, SUBMIT_NODE_ID) VALUES ('a1', 0, 0)\"\n",
         {}, {}, {"E8691 - Failed to remove existing project directory %D/work/a1!"}, false},
        {"NoFreeId",
         writeProfile + addRow +
             "sq \"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<64000) INSERT INTO "
             "ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, DELETED) SELECT i, 99999, 'x'||i, 'FD', 1 FROM n "
             "WHERE i NOT IN (SELECT NODE_ID FROM ZU_WORKAREA)\"\n",
         {}, {}, {WORK_NO_NODE_ID_TEXT}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh service starts its numbering over, which is why the reference is PRJ000001 in
        // each case.
        NewService(c.name);
        NewServiceFolder();
        {
            CWorkAreaFixture f(Folder());
            f.Project(1, "A1", 1, true);
            f.Folder(2, 1, "Plans");
            f.File(3, 2, "keep.txt", true, "theirs");
        }
        // An old file lies where the program is to write its profile. In Cancelled the program
        // does not replace it, and it must not become a project's profile.
        WriteTestFile(TempProfile(), "stale");
        StandIn(c.script);
        if (c.prepare)
            c.prepare();
        ASSERT_NE(Start(), nullptr);
        m_prompter.Clear();
        for (int nAnswer : c.answers)
            m_prompter.Answer(nAnswer);
        ScriptLogin();
        ASSERT_TRUE(Commands().Run(ID_NEW_ANCILLARY_PROJECT));
        // One block in the log means exactly one start, with the verb, the profile path, the
        // reference and the owner in this order.
        EXPECT_EQ(Starts(), "NEW_PROJ_REF\n" + TempProfile().string() + "\nPRJ000001\n" + Owner() + "\n--\n");
        std::vector<std::string> messages;
        // Each message is copied because the case table is const. The first %W and the first %D
        // are replaced, which is enough for these texts.
        for (std::string m : c.messages) {
            if (auto at = m.find("%W"); at != std::string::npos)
                m.replace(at, 2, (Work() / "PRJ000001").string());
            if (auto at = m.find("%D"); at != std::string::npos)
                m.replace(at, 2, Folder().DataRoot().string());
            messages.push_back(m);
        }
        EXPECT_EQ(m_prompter.Texts(), messages);

        CNode* pNew = RootChild("PRJ000001");
        if (c.bCreated) {
            ASSERT_NE(pNew, nullptr);
            EXPECT_EQ(Tree()->FocusedId(), pNew->m_nNodeId);
            // The reference row must point to the node just made, not keep the 0 it was inserted
            // with.
            EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='PRJ000001' AND WORK_NODE_ID=?",
                            {pNew->m_nNodeId}),
                      1);
            EXPECT_EQ(ReadText(Profile("PRJ000001")), ReadText(TempProfile()));
            EXPECT_TRUE(fs::is_directory(Work() / "PRJ000001"));
            EXPECT_FALSE(fs::exists(Work() / "PRJ000001" / "old.txt"));
            // An ancillary project, unregistered.
            EXPECT_EQ(WorkCommands()->LookOf(pNew).nImage, WORK_IMAGE_ANCILLARY_UNREGISTERED);
        } else {
            // ASSERT_NE above covers the created cases; here no node of that name may be left in
            // the model, whichever step failed.
            EXPECT_EQ(pNew, nullptr);
            // The row the program left is gone after every failure.
            EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE WORK_NODE_ID=0 AND SUBMIT_NODE_ID=0"), 0);
            // The one project node is A1's.
            EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_TYPE='PJ'"), 1);
            EXPECT_FALSE(fs::is_regular_file(Profile("PRJ000001")));
            // Refusing the removal is the one failure that leaves a folder of this name, namely
            // the user's own. In the others it was never made or has to be gone again, as in
            // NodeRowFails.
            EXPECT_EQ(fs::exists(Work() / "PRJ000001"), std::string(c.name) == "ExistingFolderNo");
        }
        if (std::string(c.name) == "ExistingFolderNo") {
            EXPECT_EQ(ReadText(Work() / "PRJ000001" / "old.txt"), "old");
        }
        // The other project keeps its row, its folder and its file.
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='A1' AND WORK_NODE_ID=1"), 1);
        EXPECT_EQ(ReadText(Work() / "A1" / "Plans" / "keep.txt"), "theirs");
        EXPECT_NE(RootChild("A1"), nullptr);
        // With `..` as the reference, the profile path would climb out of ProjectProfile into the
        // data root, so no profile may turn up there.
        EXPECT_FALSE(fs::exists(Folder().DataRoot() / "ProjectProfile" / ".."/ "MasterProfile.XML"));
    }
}

// The service hands out PRJ000001 while a project named prj000001 exists, so the clash must be
// found regardless of case. Yes fetches the next number and starts the program with PRJ000002; No
// ends the command without a start.
TEST_F(NewAncillaryTest, ReferenceAlreadyAProject)
{
    const std::string kAgain = SERVICE_REF_EXISTS_TEXT;
    struct Case {
        const char* name;
        std::vector<int> answers;
        std::string starts;
    };
    const std::vector<Case> cases = {
        {"AnotherOnYes", {IDYES}, "NEW_PROJ_REF\n%P\nPRJ000002\n%O\n--\n"},
        {"EndsOnNo", {IDNO}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewService(c.name);
        NewServiceFolder();
        {
            CWorkAreaFixture f(Folder());
            f.Project(1, "prj000001", 1, false);
        }
        StandIn("");
        ASSERT_NE(Start(), nullptr);
        m_prompter.Clear();
        for (int nAnswer : c.answers)
            m_prompter.Answer(nAnswer);
        ScriptLogin();
        ASSERT_TRUE(Commands().Run(ID_NEW_ANCILLARY_PROJECT));
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{kAgain});
        std::string starts = c.starts;
        // %P and %O become the temporary profile's path and the window argument. The expected text
        // for No is empty and passes through unchanged.
        if (auto at = starts.find("%P"); at != std::string::npos)
            starts.replace(at, 2, TempProfile().string());
        if (auto at = starts.find("%O"); at != std::string::npos)
            starts.replace(at, 2, Owner());
        EXPECT_EQ(Starts(), starts);
    }
}

// Three runs in one window, each stopped at a later or different point: at the login, at starting
// the program and at getting a reference. The messages are cleared before the last run so that its
// own can be told apart.
TEST_F(NewAncillaryTest, ProgramOrServiceMissing)
{
    NewServiceFolder();
    StandIn("", false);
    ASSERT_NE(Start(), nullptr);
    // No login: nothing is asked of the service.
    ASSERT_TRUE(Commands().Run(ID_NEW_ANCILLARY_PROJECT));
    EXPECT_TRUE(m_prompter.Texts().empty());
    // No program where the code-file table puts it.
    ScriptLogin();
    ASSERT_TRUE(Commands().Run(ID_NEW_ANCILLARY_PROJECT));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8801 - Failed to launch Sidemoor.exe!"});
    // The service refuses a reference.
    m_prompter.Clear();
    // Makes the service fail the request for a new reference number. The program is still not
    // installed, so the message also shows that the reference is fetched before the program is
    // started.
    ASSERT_TRUE(m_service->SetFaults("QoGenerateProjectRefNoServlet 1 error"));
    ScriptLogin();
    ASSERT_TRUE(Commands().Run(ID_NEW_ANCILLARY_PROJECT));
    ASSERT_FALSE(m_prompter.Texts().empty());
    EXPECT_EQ(m_prompter.Texts().back(), "E8694 - Failed to get project reference no from server!");
    // No project was set up for this test, so a count of 0 covers all three runs.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_TYPE='PJ'"), 0);
}

}  // namespace

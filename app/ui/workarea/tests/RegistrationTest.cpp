// Project Properties and New Project through a stand-in registration program:
// a script found where the code-file table puts "Project.exe" and
// "Sidemoor.exe", which records how it was started and does what a case
// scripts (writes a profile, adds or renames a project-reference row).
#include "FrameTestSupport.h"
#include "UserInput.h"

#include "Node.h"
#include "frame/CommandIds.h"
#include "workarea/Project.h"
#include "workarea/RegistrationStarter.h"
#include "submitted/SubmitTree.h"
#include "submitted/SubmitTreeView.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string RegistrationReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& path, const std::string& text, bool bExecutable = false)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    if (bExecutable)
        fs::permissions(path, fs::perms::owner_all);
}

class RegistrationTest : public CFrameTest {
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

    fs::path StandInFolder() { return Folder().Path() / "standin"; }
    // The programs live in "standin" (the code-file table's LOCATION); `body`
    // is shell run after the arguments were recorded, with $1 the verb, $2 the
    // profile and sq "SQL" writing to the database.
    void StandIn(const std::string& body, bool bInstall = true)
    {
        CWorkAreaFixture f(Folder());
        f.Db().Execute("INSERT INTO ZU_CodeFile (ID, FILE_NAME, LOCATION, STATUS) VALUES "
                       "(1, 'Project.exe', 'standin', 'A'), (2, 'Sidemoor.exe', 'standin', 'A')");
        if (!bInstall)
            return;
        const std::string program = "#!/bin/sh\n"
                                    "dir=$(dirname \"$0\")\n"
                                    "{ basename \"$0\"; for a in \"$@\"; do echo \"$a\"; done; echo --; } >> \"$dir/args.log\"\n"
                                    "sq() { sqlite3 -cmd '.timeout 5000' " +
                                    Quote(Folder().Database().string()) +
                                    " \"$1\"; }\n"
                                    ". \"$dir/script.sh\"\n"
                                    "exit 0\n";
        WriteFile(StandInFolder() / "Project", program, true);
        WriteFile(StandInFolder() / "Sidemoor", program, true);
        WriteFile(StandInFolder() / "script.sh", body + "\n:\n");
    }
    // What the programs were started with: per start, the program and its arguments.
    std::vector<std::vector<std::string>> Starts()
    {
        std::vector<std::vector<std::string>> starts(1);
        std::istringstream in(RegistrationReadText(StandInFolder() / "args.log"));
        for (std::string line; std::getline(in, line);) {
            if (line == "--")
                starts.emplace_back();
            else
                starts.back().push_back(line);
        }
        starts.pop_back();
        return starts;
    }
    std::string Profile(const std::string& ref)
    {
        return (Folder().DataRoot() / "ProjectProfile" / ref / "MasterProfile.XML").string();
    }
    std::string TempProfile() { return (Folder().DataRoot() / "Temp" / "MasterProfile.XML").string(); }
    long long Count(const std::string& sql, const CDbParams& params = {})
    {
        CDatabase db;
        db.Open(Folder().Database());
        return db.QueryInt(sql, params);
    }
    std::string NameOf(int nId)
    {
        CNode* pNode = Doc().m_pWorkArea->FindNode(nId);
        return pNode != nullptr ? pNode->m_strName : std::string();
    }
    // Project Properties on the project of this id.
    bool RunProperties(int nId)
    {
        SelectIds({nId});
        return Commands().Run(ID_PROJECT_PROPERTIES);
    }
    // The last argument the program gets: the main window to stay above.
    std::string Owner() { return OwnerArgument(*m_pFrame); }
    // Projects 1 and 3 registered, 2 not, New Project on, the program's
    // script; the window shown at 800 x 600 and active. The project toolbar.
    QToolBar* StartWithThreeProjects(const std::string& script)
    {
        {
            CWorkAreaFixture f(Folder());
            f.Switch("CreateProject_On", "1");
            f.Project(1, "P1", 0, true);
            f.Project(2, "P2", 0, false);
            f.Project(3, "P3", 0, true);
        }
        StandIn(script);
        if (Start() == nullptr)
            return nullptr;
        m_pFrame->resize(800, 600);
        if (!ShowActive(*m_pFrame))
            return nullptr;
        return m_pFrame->GetProjectToolBar();
    }
};

TEST_F(RegistrationTest, PropertiesOfARegisteredProjectOnlyViewIt)
{
    {
        CWorkAreaFixture f(Folder());
        f.Project(1, "P1", 0, true);
        f.Project(2, "A1", 1, true);
    }
    StandIn("sq \"UPDATE ZU_ProjectRef SET PROJECT_REF='CHANGED' WHERE WORK_NODE_ID=1\"");
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(RunProperties(1));
    ASSERT_TRUE(RunProperties(2));
    EXPECT_EQ(Starts(), (std::vector<std::vector<std::string>>{{"Project", "VIEW_PROJ", Profile("P1"), Owner()},
                                                               {"Sidemoor", "VIEW_PROJ", Profile("A1"), Owner()}}));
    // Nothing is read back: the name stays whatever the row says now.
    EXPECT_EQ(NameOf(1), "P1");
    EXPECT_TRUE(m_prompter.Texts().empty());
    // Two selected items: the command is disabled.
    ExpandAll();
    SelectIds({1, 2});
    EXPECT_FALSE(Commands().Run(ID_PROJECT_PROPERTIES));
}

// Started by a user from the menu, the program is told, after its verb and
// profile, which window it is to stay above: the main window.
TEST_F(RegistrationTest, ProgramStartedFromTheMenuIsToldTheWindowToStayAbove)
{
    {
        CWorkAreaFixture f(Folder());
        f.Switch("CreateProject_On", "1");
        f.Project(1, "P1", 0, true);
    }
    // The program leaves nothing: New Project ends as cancelled.
    StandIn("");
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(ShowActive(*m_pFrame));
    const struct {
        const char* name;
        int nClickedId;  // the tree item clicked first; 0 none
        int nCommand;
        std::vector<std::string> started;
    } cases[] = {
        {"File > New Project", 0, ID_NEW_PROJECT, {"Project", "NEW_PROJ", TempProfile(), Owner()}},
        {"a project clicked, File > Properties", 1, ID_PROJECT_PROPERTIES,
         {"Project", "VIEW_PROJ", Profile("P1"), Owner()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(StandInFolder() / "args.log");
        if (c.nClickedId != 0) {
            ASSERT_NE(Item(c.nClickedId), nullptr);
            hands::Click(Tree()->viewport(), Tree()->visualItemRect(Item(c.nClickedId)).center());
        }
        ChooseFromMenu("File", c.nCommand);
        ASSERT_TRUE(hands::WaitFor([&] { return !Starts().empty() && m_pFrame->isEnabled(); }));
        EXPECT_EQ(Starts(), (std::vector<std::vector<std::string>>{c.started}));
    }
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
}

TEST_F(RegistrationTest, EditedReferenceIsReadBackAndFollowed)
{
    struct Case {
        const char* name;
        std::string script;
        std::function<void()> prepare;
        std::string name2;          // the project's name afterwards
        std::string message;
        int nReads;
    };
    const std::vector<Case> cases = {
        {"Unchanged", "", {}, "P2", "", CRegistrationStarter::kEditReads},
        {"Renamed", "sq \"UPDATE ZU_ProjectRef SET PROJECT_REF='P2NEW' WHERE WORK_NODE_ID=2\"", {}, "P2NEW", "", 1},
        {"CaseOnlyIsNoChange", "sq \"UPDATE ZU_ProjectRef SET PROJECT_REF='p2' WHERE WORK_NODE_ID=2\"", {}, "P2", "",
         CRegistrationStarter::kEditReads},
        {"Unsafe", "sq \"UPDATE ZU_ProjectRef SET PROJECT_REF='../evil' WHERE WORK_NODE_ID=2\"", {}, "P2",
         "E8526 - Unable to rename folder.", 1},
        {"MoveFails", "sq \"UPDATE ZU_ProjectRef SET PROJECT_REF='P2NEW' WHERE WORK_NODE_ID=2\"",
         [this] { WriteFile(Folder().DataRoot() / "work" / "P2NEW" / "someone.txt", "theirs"); }, "P2",
         "E8526 - Unable to rename folder.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewFolder();
        {
            CWorkAreaFixture f(Folder());
            f.Project(1, "P1", 0, true);
            f.Project(2, "P2", 0, false);
            f.Folder(3, 2, "Letters");
            f.File(4, 3, "a.txt");
        }
        StandIn(c.script);
        if (c.prepare)
            c.prepare();
        ASSERT_NE(Start(), nullptr);
        m_prompter.Clear();
        // While the program runs the window takes no input and cannot close.
        bool bEnabledMeanwhile = true;
        bool bClosedMeanwhile = true;
        SelectIds({2});
        QTimer::singleShot(0, m_pFrame, [&] {
            bEnabledMeanwhile = m_pFrame->isEnabled();
            bClosedMeanwhile = m_pFrame->close();
        });
        ASSERT_TRUE(Commands().Run(ID_PROJECT_PROPERTIES));
        EXPECT_FALSE(bEnabledMeanwhile);
        EXPECT_FALSE(bClosedMeanwhile);
        EXPECT_TRUE(m_pFrame->isEnabled());
        EXPECT_EQ(Starts(), (std::vector<std::vector<std::string>>{{"Project", "EDIT_PROJ", Profile("P2"), Owner()}}));
        EXPECT_EQ(CRegistrationStarter::LastPollCount(), c.nReads);
        EXPECT_EQ(NameOf(2), c.name2);
        EXPECT_EQ(Item(2)->text(0).toStdString(), c.name2);
        EXPECT_EQ(m_prompter.Texts(),
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        // Name, rows, profile folder and work folder in step.
        const std::string& now = c.name2;
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=2 AND NAME=?", {now}), 1);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE WORK_NODE_ID=2 AND PROJECT_REF=?", {now}), 1);
        EXPECT_TRUE(fs::exists(Profile(now)));
        EXPECT_TRUE(fs::exists(Folder().DataRoot() / "work" / now / "Letters" / "a.txt"));
        if (now != "P2") {
            EXPECT_FALSE(fs::exists(Folder().DataRoot() / "ProjectProfile" / "P2"));
            EXPECT_FALSE(fs::exists(Folder().DataRoot() / "work" / "P2"));
        }
        if (std::string(c.name) == "MoveFails") {
            EXPECT_EQ(RegistrationReadText(Folder().DataRoot() / "work" / "P2NEW" / "someone.txt"), "theirs");
            EXPECT_FALSE(fs::exists(Profile("P2NEW")));
        }
        EXPECT_FALSE(fs::exists(Folder().DataRoot() / "evil"));
    }
}

TEST_F(RegistrationTest, PropertiesWithoutProfileOrProgram)
{
    {
        CWorkAreaFixture f(Folder());
        f.Project(1, "P1", 0, false, false);
        f.Project(2, "P2", 0, false);
        f.Project(3, "X3", 7, false);
    }
    StandIn("", false);
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(RunProperties(1));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8536 - Unable to access project's MasterProfile.XML!"});
    m_prompter.Clear();
    ASSERT_TRUE(RunProperties(2));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8801 - Failed to launch Project.exe!"});
    EXPECT_EQ(NameOf(2), "P2");
    EXPECT_TRUE(m_pFrame->isEnabled());
    // A type without a program.
    m_prompter.Clear();
    ASSERT_TRUE(RunProperties(3));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8801 - Failed to launch !"});
}

TEST_F(RegistrationTest, NewProject)
{
    const std::string writeProfile = "printf '<?xml version=\"1.0\"?>\\n<zuroot><project/></zuroot>\\n' > \"$2\"\n";
    const std::string addRow =
        "sq \"INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, SUBMIT_NODE_ID) VALUES ('NEWP', 0, 0)\"\n";
    struct Case {
        const char* name;
        std::string script;
        std::function<void()> prepare;
        std::vector<int> answers;
        std::vector<std::string> messages;
        bool bCreated;
        int nReads;  // -1: not read back
    };
    const auto existingFolder = [this] { WriteFile(Folder().DataRoot() / "work" / "NEWP" / "old.txt", "old"); };
    const std::vector<Case> cases = {
        {"Cancelled", "", {}, {}, {}, false, -1},
        {"NoRow", writeProfile, {}, {}, {}, false, CRegistrationStarter::kNewReads},
        {"Created", writeProfile + addRow, {}, {}, {}, true, 1},
        {"ExistingFolderYes", writeProfile + addRow, existingFolder, {IDYES},
         {"The project folder %W already exists.\nDo you want to remove it with everything in it?"}, true, 1},
        {"ExistingFolderNo", writeProfile + addRow, existingFolder, {IDNO},
         {"The project folder %W already exists.\nDo you want to remove it with everything in it?"}, false, 1},
        {"NoFreeId",
         writeProfile + addRow +
             "sq \"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<64000) INSERT INTO "
             "ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, DELETED) SELECT i, 99999, 'x'||i, 'FD', 1 FROM n "
             "WHERE i NOT IN (SELECT NODE_ID FROM ZU_WORKAREA)\"\n",
         {}, {}, {WORK_NO_NODE_ID_TEXT}, false, 1},
        {"ProfileFolderFails", writeProfile + addRow,
         [this] { WriteFile(Folder().DataRoot() / "ProjectProfile" / "NEWP", "a file in the way"); }, {},
         {"E8802 - Failed to copy MasterProfile.XML to the profile folder!"}, false, 1},
        {"RowFails", writeProfile + addRow,
         [this] {
             CWorkAreaFixture f(Folder());
             f.Db().Execute("CREATE TRIGGER refuse BEFORE INSERT ON ZU_WORKAREA BEGIN SELECT RAISE(ABORT, 'refused'); END");
         },
         {}, {"E8075 - Error accessing table: ZU_WORKAREA"}, false, 1},
        {"UnsafeReference",
         writeProfile + "sq \"INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, SUBMIT_NODE_ID) VALUES ('..', 0, 0)\"\n",
         {}, {}, {"E8690 - Unable to create new project folder :\n%D/work/.."}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewFolder();
        {
            CWorkAreaFixture f(Folder());
            f.Switch("CreateProject_On", "1");
            f.Project(1, "P1", 0, true);
            f.File(2, 0, "loose.txt");
        }
        // A profile left from before goes before the program starts.
        WriteFile(TempProfile(), "stale");
        StandIn(c.script);
        if (c.prepare)
            c.prepare();
        ASSERT_NE(Start(), nullptr);
        m_prompter.Clear();
        for (int nAnswer : c.answers)
            m_prompter.Answer(nAnswer);
        ASSERT_TRUE(Commands().Run(ID_NEW_PROJECT));
        EXPECT_EQ(Starts(), (std::vector<std::vector<std::string>>{{"Project", "NEW_PROJ", TempProfile(), Owner()}}));
        if (c.nReads >= 0) {
            EXPECT_EQ(CRegistrationStarter::LastPollCount(), c.nReads);
        }
        std::vector<std::string> messages;
        for (std::string m : c.messages) {
            if (auto at = m.find("%W"); at != std::string::npos)
                m.replace(at, 2, (Folder().DataRoot() / "work" / "NEWP").string());
            if (auto at = m.find("%D"); at != std::string::npos)
                m.replace(at, 2, Folder().DataRoot().string());
            messages.push_back(m);
        }
        EXPECT_EQ(m_prompter.Texts(), messages);

        CNode* pNew = Doc().m_pWorkArea->m_pFirstChild;
        while (pNew != nullptr && pNew->m_strName != "NEWP")
            pNew = pNew->m_pNextSibling;
        const fs::path newWork = Folder().DataRoot() / "work" / "NEWP";
        if (c.bCreated) {
            ASSERT_NE(pNew, nullptr);
            const int nId = pNew->m_nNodeId;
            // After the projects, ahead of the root's files; its item focused.
            EXPECT_EQ(pNew->m_pNextSibling != nullptr ? pNew->m_pNextSibling->m_strName : "", "loose.txt");
            EXPECT_EQ(Tree()->FocusedId(), nId);
            EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=? AND NAME='NEWP' AND NODE_TYPE='PJ'", {nId}), 1);
            EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='NEWP' AND WORK_NODE_ID=?", {nId}), 1);
            EXPECT_EQ(RegistrationReadText(Profile("NEWP")), RegistrationReadText(TempProfile()));
            EXPECT_TRUE(fs::is_directory(newWork));
            EXPECT_FALSE(fs::exists(newWork / "old.txt"));
        } else {
            EXPECT_EQ(pNew, nullptr);
            EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE WORK_NODE_ID=0 AND SUBMIT_NODE_ID=0"), 0);
            EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_TYPE='PJ'"), 1);
            EXPECT_FALSE(fs::is_regular_file(Profile("NEWP")));
            EXPECT_EQ(fs::exists(newWork), std::string(c.name) == "ExistingFolderNo");
        }
        if (std::string(c.name) == "ExistingFolderNo") {
            EXPECT_EQ(RegistrationReadText(newWork / "old.txt"), "old");
        }
        if (std::string(c.name) == "ProfileFolderFails") {
            EXPECT_EQ(RegistrationReadText(Folder().DataRoot() / "ProjectProfile" / "NEWP"), "a file in the way");
        }
        if (std::string(c.name) == "Cancelled") {
            EXPECT_FALSE(fs::exists(TempProfile()));
        }
    }
}


// When the program ends, by the toolbar's New Project or File > Properties,
// the main window takes keys and clicks at once: the Work Area tree has the
// keyboard again (a key moves its caret), and New Project and Add Project on
// the toolbar are there to click, without a click into the tree first.
TEST_F(RegistrationTest, WhenTheProgramEndsTheWindowTakesInputAtOnce)
{
    QToolBar* pBar = StartWithThreeProjects("");
    ASSERT_NE(pBar, nullptr);
    const auto button = [&](int nId) { return pBar->widgetForAction(Commands().Action(nId)); };
    const struct {
        const char* name;
        int nProject;  // clicked first
        bool bToolbar;  // New Project on the toolbar, else File > Properties
        const char* verb;
        int nNext;  // the item below the project
    } cases[] = {
        {"New Project", 1, true, "NEW_PROJ", 2},
        {"Properties, viewed", 3, false, "VIEW_PROJ", -1},
        {"Properties, edited and read back", 2, false, "EDIT_PROJ", 3},
    };
    std::size_t nStarts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect rect = Tree()->visualItemRect(Item(c.nProject));
        hands::Click(Tree()->viewport(), QPoint(rect.left() + 30, rect.center().y()));
        ASSERT_EQ(Tree()->FocusedId(), c.nProject);
        if (c.bToolbar)
            hands::Click(button(ID_NEW_PROJECT));
        else
            ChooseFromMenu("File", ID_PROJECT_PROPERTIES);
        ASSERT_EQ(Starts().size(), ++nStarts);
        EXPECT_EQ(Starts().back().at(1), c.verb);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});

        // Nothing in between: what the user meets right away.
        EXPECT_TRUE(m_pFrame->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), Tree());
        EXPECT_TRUE(button(ID_NEW_PROJECT)->isEnabled());
        EXPECT_TRUE(button(ID_ADD_EXISTING_PROJECT)->isEnabled());
        const int nFocused = Tree()->FocusedId();
        hands::Key(c.nNext < 0 ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(Tree()->FocusedId(), c.nNext < 0 ? 2 : c.nNext) << "from " << nFocused;
    }
}


// While the program runs the main window takes no click: a click on the
// properties pane or on the Submitted Area, or a right click on another
// project of the Work Area, as the user makes while waiting, changes neither
// the active pane nor the focused item, and opens nothing. When the program
// ends, by the toolbar's New Project or File > Properties, the Work Area has
// the keys and its commands at once.
TEST_F(RegistrationTest, ClicksOnTheWaitingWindowChangeNothing)
{
    // The program waits until the test has clicked (at most ten seconds).
    QToolBar* pBar = StartWithThreeProjects(
        "i=0; while [ ! -e \"$dir/go\" ] && [ $i -lt 500 ]; do sleep 0.02; i=$((i+1)); done; rm -f \"$dir/go\"");
    ASSERT_NE(pBar, nullptr);
    const auto button = [&](int nId) { return pBar->widgetForAction(Commands().Action(nId)); };
    auto* pSubmitView = dynamic_cast<CSubmitTreeView*>(m_pFrame->GetView(AREA_SUBMITTED));
    ASSERT_NE(pSubmitView, nullptr);
    QWidget* pProperties = m_pFrame->GetView(AREA_PROPERTIES);
    ASSERT_NE(pProperties, nullptr);
    const auto clickProject = [this](int nId, Qt::MouseButton button) {
        const QRect rect = Tree()->visualItemRect(Item(nId));
        hands::Click(Tree()->viewport(), QPoint(rect.left() + 30, rect.center().y()), button);
    };

    enum class Target { PropertiesPane, SubmittedArea, OtherProject };
    const struct {
        const char* name;
        Target target;  // clicked while the program runs
        int nProject;  // clicked first
        bool bToolbar;  // New Project on the toolbar, else File > Properties
        int nNext;  // the item below the project
    } cases[] = {
        {"properties pane, New Project", Target::PropertiesPane, 1, true, 2},
        {"properties pane, Properties", Target::PropertiesPane, 2, false, 3},
        {"Submitted Area, New Project", Target::SubmittedArea, 1, true, 2},
        {"Submitted Area, Properties", Target::SubmittedArea, 2, false, 3},
        {"right click on another project", Target::OtherProject, 2, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clickProject(c.nProject, Qt::LeftButton);
        ASSERT_EQ(Tree()->FocusedId(), c.nProject);
        ASSERT_EQ(QApplication::focusWidget(), Tree());

        // The click, once the window waits for the program; then it ends.
        bool bClicked = false;
        QTimer waiting;
        waiting.setInterval(10);
        QObject::connect(&waiting, &QTimer::timeout, [&] {
            if (GetChildProgramCount() == 0 || m_pFrame->isEnabled())
                return;
            waiting.stop();
            switch (c.target) {
            case Target::PropertiesPane:
                hands::Click(pProperties);
                break;
            case Target::SubmittedArea:
                hands::Click(pSubmitView->GetSubmitTree()->viewport(), QPoint(20, 10));
                break;
            case Target::OtherProject:
                clickProject(3, Qt::RightButton);
                break;
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(Doc().m_nActiveArea, AREA_WORK);
            EXPECT_EQ(Tree()->FocusedId(), c.nProject);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            if (QWidget* pPopup = QApplication::activePopupWidget())
                pPopup->close();
            bClicked = true;
            WriteFile(StandInFolder() / "go", "");
        });
        waiting.start();
        if (c.bToolbar)
            hands::Click(button(ID_NEW_PROJECT));
        else
            ChooseFromMenu("File", ID_PROJECT_PROPERTIES);
        ASSERT_TRUE(hands::WaitFor([this] { return m_pFrame->isEnabled(); }));
        ASSERT_TRUE(bClicked);

        EXPECT_EQ(Doc().m_nActiveArea, AREA_WORK);
        EXPECT_EQ(m_pFrame->GetActiveView(), WorkView());
        EXPECT_EQ(QApplication::focusWidget(), Tree());
        // The toolbar's buttons and the File menu's items are these actions.
        for (int nId : {ID_NEW_PROJECT, ID_ADD_EXISTING_PROJECT}) {
            EXPECT_TRUE(button(nId)->isEnabled()) << nId;
            EXPECT_TRUE(Commands().Action(nId)->isEnabled()) << nId;
        }
        EXPECT_TRUE(Commands().Action(ID_PROJECT_PROPERTIES)->isEnabled());
        hands::Key(Qt::Key_Down);
        EXPECT_EQ(Tree()->FocusedId(), c.nNext);
    }
}

}  // namespace

// The Work Area's folder commands through the real main window: Rename by
// every way in, Create Subfolder, Choose Folders with the Create Folders
// dialog, the "Create Folder..." entries and Select All, with the tick rules
// of the definition tree and failures midway.

#include "WorkEditingSupport.h"

#include "Database.h"
#include "dialogs/CreateFoldersDlg.h"
#include "dialogs/FolderCheckTree.h"
#include "dialogs/FolderDefNode.h"
#include "dialogs/FolderDefTicks.h"
#include "workarea/WorkContextMenu.h"
#include "workarea/WorkFolderCommands.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace {

// Fixture for the folder commands. Most tests lay down rows and disk entries first, call Start()
// to bring up the window, then drive it by Select and Run. Results are checked in up to four
// places (nodes, rows, disk and tree items), because a command can succeed in one and fail in
// another.
class WorkFolderTest : public WorkEditingTest {
protected:
    // The defaults describe a published definition: status "A" and sync 0. No uniqueness of the id
    // is assumed, so the same id can be added twice under different parents, which Definitions()
    // uses for its looping rows.
    void AddDefinition(int id, int parent, const std::string& name, int sort = 0, bool bCheckable = false,
                       const std::string& status = "A", int sync = 0)
    {
        Exec("INSERT INTO ZU_Folder (FOLDER_NODEID, PARENT_NODEID, NAME, CHECKABLE, SORT_ORDER, STATUS, SYNC_STATUS) "
             "VALUES (?,?,?,?,?,?,?)",
             {id, parent, name, bCheckable ? 1 : 0, sort, status, sync});
    }
    // Design (1) > Drawings (11) > Plans (111) > Sheets (1111); Design >
    // Reports (12); Contracts (2); a withdrawn and an unsynchronised one; rows
    // whose parent links run back up the tree; a name that is no folder name
    // ("a/b", 8) with a child (81).
    void Definitions()
    {
        // Design is the one definition here with the checkable flag set, so a test can tell a
        // copied flag from a constant 0.
        AddDefinition(1, 0, "Design", 1, true);
        AddDefinition(11, 1, "Drawings", 1);
        AddDefinition(111, 11, "Plans", 1);
        AddDefinition(1111, 111, "Sheets", 1);
        AddDefinition(12, 1, "Reports", 2);
        AddDefinition(2, 0, "Contracts", 2);
        // Status "D" alone has to hide this row; the next one has status "A" and is hidden by its
        // sync value 1.
        AddDefinition(3, 0, "Withdrawn", 3, false, "D");
        AddDefinition(4, 0, "Unsynced", 3, false, "A", 1);
        AddDefinition(5, 5, "Itself", 1);
        // Closes the circle 1 > 11 > 111 > 1111 > 1. A loader that followed parent links without
        // remembering the ids it has seen would never end here.
        AddDefinition(1, 1111, "Design again", 1);
        // No circle in itself, but a second parent for 11. It must not show up again below
        // Reports, since 11 is already loaded below Design.
        AddDefinition(11, 12, "Drawings again", 1);
        AddDefinition(8, 1, "a/b", 3);
        AddDefinition(81, 8, "Inner", 1);
    }
    // Project P1 (1) with Plans (2, fixed, from definition 1 "Design"), its
    // subfolder Sub (3); Docs (6) fixed from no definition; file a.dwg (4).
    void Layout()
    {
        // Node 2 has the name Design and the disk folder P1/Design, the same name as definition 1.
        // Node 3 is the one folder here that is not fixed, and it is not a fixed child of node 2
        // for the enabling rule.
        AddProject(1, "P1");
        AddFolder(2, 1, "Design", true, "P1/Design", 1, 1);
        AddFolder(3, 2, "Sub", false, "P1/Design/Sub");
        AddFile(4, 2, "a.dwg", "P1/Design/a.dwg", "A");
        AddFolder(6, 1, "Docs", true, "P1/Docs", 2, 0);
    }
    // Finds the in-place editor of the tree, or nullptr when no name is being edited. Hidden line
    // edits are passed over because Qt hides a closed editor first and deletes it later.
    QLineEdit* Editor() const
    {
        for (QLineEdit* pEdit : Tree()->findChildren<QLineEdit*>())
            if (pEdit->isVisible())
                return pEdit;
        return nullptr;
    }
    // Escape ends the edit without taking the text. Does nothing but run pending events when no
    // editor is open, so it can be called at the start of each round of a loop.
    void CloseEditor()
    {
        if (QLineEdit* pEdit = Editor())
            QTest::keyClick(pEdit, Qt::Key_Escape);
        QCoreApplication::processEvents();
        // processEvents() may leave deleteLater() objects alive, so their deletion is forced here.
        // Otherwise the old line edit would still be a child of the tree in the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Looks in the loaded nodes, not in the database. The parent must exist, as its pointer is
    // used unchecked; a missing child comes back as nullptr, which tests use to prove that nothing
    // was made.
    CProjectFolder* ChildFolder(int parent, const std::string& name) const
    {
        return Folder(parent)->FindFolder(name);
    }
    // The column goes into the SQL text because a column name cannot be bound as a parameter. FROM
    // is an SQL keyword, so callers pass it with its own double quotes.
    long long FolderRow(int id, const std::string& column)
    {
        return Count("SELECT " + column + " FROM ZU_WorkFolder WHERE NODE_ID=?", {id});
    }
    std::string OriginalName(int id)
    {
        for (const CDbRow& r :
             m_pDoc->m_database.Query("SELECT ORIGINAL_NAME FROM ZU_WorkFolder WHERE NODE_ID=?", {id}))
            return r[0].AsText();
        // A text no folder would have, so a missing row shows up differently from a row with an
        // empty name.
        return "<no row>";
    }
    // The rows of the Work Area, to compare before and after a failure.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        // The LEFT JOIN keeps work area rows that have no folder row, such as files. A folder
        // written to the first table but not to the second would therefore still show as a
        // difference. The fixed order makes two snapshots comparable.
        for (const CDbRow& r : m_pDoc->m_database.Query(
                 "SELECT w.NODE_ID, w.NAME, w.SELECTED, f.NODE_ID FROM ZU_WORKAREA w LEFT JOIN ZU_WorkFolder f "
                 "ON f.NODE_ID=w.NODE_ID ORDER BY w.NODE_ID"))
            rows.push_back(r[0].AsText() + "|" + r[1].AsText() + "|" + r[2].AsText() + "|" + r[3].AsText());
        return rows;
    }
    // Lists everything below the folder by relative path, for example "P1/Design/Sub". The sort is
    // needed because directory iteration has no promised order. Contents of files are not
    // compared.
    std::vector<std::string> DiskEntries(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.push_back(fs::relative(entry.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// ---- the definition tree and its ticks (no window) --------------------------------------

TEST_F(WorkFolderTest, DefinitionsLoadOnceEachInTheirOrder)
{
    Definitions();
    AddDefinition(13, 1, "Appendix", 1);  // same sort order as Drawings: by name
    Start();
    CFolderDefNode root;
    root.LoadChildren();
    std::vector<std::string> names;
    // A std::function rather than auto, because the lambda has to call itself. Two spaces per
    // level put the shape of the tree into a flat list, so a node under the wrong parent fails the
    // comparison as well as a wrong order.
    std::function<void(CNode*, int)> walk = [&](CNode* p, int depth) {
        for (CNode* c = p->m_pFirstChild; c != nullptr; c = c->m_pNextSibling) {
            names.push_back(std::string(depth * 2, ' ') + c->m_strName);
            walk(c, depth + 1);
        }
    };
    walk(&root, 0);
    // Withdrawn, unsynchronised and looping rows are not there; each id once.
    EXPECT_EQ(names, (std::vector<std::string>{"Design", "  Appendix", "  Drawings", "    Plans", "      Sheets",
                                               "  Reports", "  a/b", "    Inner", "Contracts"}));
    EXPECT_EQ(root.m_strName, "ZU_FOLDER");
    EXPECT_TRUE(root.Child(1)->IsCheckable());
    EXPECT_FALSE(root.Child(2)->IsCheckable());
    // Child() searches below the first level too: 11 is a child of Design, not of the root.
    EXPECT_EQ(root.Child(11)->GetName(), "Drawings");
    CFieldValue value;
    // A node built by hand for a withdrawn definition gets no field, although its row with id 3 is
    // still in the table.
    EXPECT_FALSE(CFolderDefNode(3, "Withdrawn").GetField("NAME", value));
    // "a/b" is loaded and shown but would be two path parts on disk, so it counts as no folder
    // name.
    EXPECT_FALSE(root.Child(8)->HasSafeName());
}

TEST_F(WorkFolderTest, TickRules)
{
    Definitions();
    Start();
    CFolderDefNode root;
    root.LoadChildren();
    // The tick object works on the nodes of this tree: the ticks are the m_bTicked flags of the
    // nodes, which the test also sets directly.
    CFolderDefTicks ticks(root);
    // Asks for the ids in one fixed order, so the lists in the cases must use that order too. 81
    // has a usable name of its own but lies below "a/b", and so it is never expected to be
    // tickable.
    const auto tickable = [&] {
        std::vector<int> ids;
        for (int id : {1, 11, 111, 1111, 12, 2, 8, 81})
            if (ticks.CanTick(id))
                ids.push_back(id);
        return ids;
    };
    const auto ticked = [&] {
        std::vector<int> ids;
        for (int id : {1, 11, 111, 1111, 12, 2, 8, 81})
            if (ticks.IsTicked(id))
                ids.push_back(id);
        return ids;
    };
    struct Case {
        const char* name;
        int start;
        std::vector<int> clicks;
        std::vector<int> tickable;
        std::vector<int> ticked;
    };
    // Ticking adds the ancestors up to the start; unticking takes away the subtree and leaves the
    // ancestors. In TickAgainAfterUntick the first click on 111 ticks 1, 11 and 111, the second
    // removes 111 and leaves {1, 11}. In UntickSubtree the last click on 11 removes 11, 111 and
    // 1111, while 12 stays.
    const std::vector<Case> cases = {
        // Start 0: every definition with a folder name may be ticked.
        {"Start0", 0, {}, {1, 11, 111, 1111, 12, 2}, {}},
        {"Start0DeepTickGoesToTheTop", 0, {1111}, {1, 11, 111, 1111, 12, 2}, {1, 11, 111, 1111}},
        // Three levels below the start: its two ancestors, not the start.
        {"ThreeLevelsBelowTheStart", 1, {1111}, {11, 111, 1111, 12}, {11, 111, 1111}},
        {"StartOneLevelDown", 11, {1111}, {111, 1111}, {111, 1111}},
        // Unticking a folder unticks its subtree, also what was ticked on its own.
        {"UntickSubtree", 1, {1111, 12, 11}, {11, 111, 1111, 12}, {12}},
        {"UntickTop", 0, {1111, 12, 1}, {1, 11, 111, 1111, 12, 2}, {}},
        {"TickAgainAfterUntick", 0, {111, 111}, {1, 11, 111, 1111, 12, 2}, {1, 11}},
        // Grey rows ignore clicks.
        {"GreyIgnoresClicks", 1, {2, 8, 81, 1}, {11, 111, 1111, 12}, {}},
        {"UnknownStart", 999, {1, 11}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one tree, so ticks left by the case before are removed by hand.
        for (int id : {1, 11, 111, 1111, 12, 2, 8, 81})
            root.Child(id)->m_bTicked = false;
        // An unknown start is reported by false. After that no row may be ticked and the clicks on
        // 1 and 11 must have no effect.
        EXPECT_EQ(ticks.Start(c.start), c.start != 999);
        for (int id : c.clicks)
            ticks.Click(id);
        EXPECT_EQ(tickable(), c.tickable);
        EXPECT_EQ(ticked(), c.ticked);
    }
    // What one click changed, the clicked one first.
    for (int id : {1, 11, 111, 1111, 12})
        root.Child(id)->m_bTicked = false;
    ticks.Start(0);
    // From 111 the list goes upwards, 11 and then 1, which lets a view repaint just the rows that
    // changed.
    EXPECT_EQ(ticks.Click(111), (std::vector<int>{111, 11, 1}));
    // 1 is ticked by now, so this click unticks. 1111 and 12 were not ticked and are therefore not
    // in the list.
    EXPECT_EQ(ticks.Click(1), (std::vector<int>{1, 11, 111}));
}

// ---- Create Subfolder ----------------------------------------------------------------

TEST_F(WorkFolderTest, CreateSubfolderEnabling)
{
    Layout();
    AddFolder(7, 6, "Inner", true, "P1/Docs/Inner", 2, 0);  // Docs has a fixed child
    // Ties the subfolder to a submission. The two Outstanding cases differ in nothing but the
    // switch that allows adding there.
    Exec("UPDATE ZU_WORKAREA SET CURRENT_SUB=5 WHERE NODE_ID=3");
    struct Case {
        const char* name;
        std::vector<int> selection;
        bool bSwitch;
        bool bAllowInSub;
        bool bEnabled;
    };
    // A fixed folder qualifies when it has no fixed child. Folder 2 passes although it contains
    // Sub, because Sub is not fixed; folder 6 fails because of 7, and 7 itself passes.
    const std::vector<Case> cases = {
        {"LowestFixedFolder", {2}, true, false, true},
        {"FixedFolderWithFixedChild", {6}, true, false, false},
        {"LowestFixedChild", {7}, true, false, true},
        {"SwitchOff", {2}, false, false, false},
        {"ProjectWithFixedFolders", {1}, true, false, false},
        {"SubfolderOfOutstandingSubmission", {3}, true, false, false},
        {"SubfolderOfOutstandingSubmissionAllowed", {3}, true, true, true},
        {"File", {4}, true, false, false},
        {"TwoSelected", {2, 7}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The switches are written in every round, also while the window is open, so the enabling
        // has to follow a changed value and not one kept from the start.
        SetSwitch("SUBFOLDER_ON", c.bSwitch ? "1" : "0");
        SetSwitch("AllowAddFileInCurSubFolder_On", c.bAllowInSub ? "1" : "0");
        // The window comes up once, after the first case has written its switches, and serves all
        // later cases.
        if (m_pApp == nullptr)
            Start();
        Tree()->expandAll();
        Select(c.selection);
        EXPECT_EQ(Enabled(ID_CREATE_SUBFOLDER), c.bEnabled);
    }
}

TEST_F(WorkFolderTest, CreateSubfolderTakesTheFirstFreeName)
{
    Layout();
    SetSwitch("SUBFOLDER_ON", "1");
    struct Case {
        const char* name;
        // Puts the obstacles in place before the window starts. It gets the id of the case's
        // parent folder and that folder's path relative to Work().
        std::function<void(int, const fs::path&)> before;
        std::string expected;
    };
    // Names are tried from NewFolder_0 upwards and compared without regard to case, against
    // folders, files and untracked disk entries. In OtherCaseTaken NEWFOLDER_0 blocks number 0 and
    // newfolder_1 blocks number 1, which leaves NewFolder_2.
    const std::vector<Case> cases = {
        {"Empty", [](int, const fs::path&) {}, "NewFolder_0"},
        {"FolderTaken",
         [this](int id, const fs::path& disk) {
             AddFolder(id + 1, id, "NewFolder_0", false, disk / "NewFolder_0");
         },
         "NewFolder_1"},
        {"FileTaken",
         [this](int id, const fs::path& disk) {
             AddFile(id + 1, id, "NewFolder_0", disk / "NewFolder_0");
         },
         "NewFolder_1"},
        {"OtherCaseTaken",
         [this](int id, const fs::path& disk) {
             AddFolder(id + 1, id, "NEWFOLDER_0", false, disk / "NEWFOLDER_0");
             AddFile(id + 2, id, "newfolder_1", disk / "newfolder_1");
         },
         "NewFolder_2"},
        {"DiskOnlyFolder",
         [this](int, const fs::path& disk) { fs::create_directories(Work() / disk / "newFolder_0"); },
         "NewFolder_1"},
    };
    // Parents get 100, 110 and so on up to 140. The gap of ten leaves room for the ids id + 1 and
    // id + 2 that the obstacles use.
    int nParent = 100;
    for (const Case& c : cases) {
        const fs::path disk = fs::path("P1/Design/Sub") / c.name;
        AddFolder(nParent, 3, c.name, false, disk);
        c.before(nParent, disk);
        nParent += 10;
    }
    Start();
    Tree()->expandAll();
    // The second loop has to count exactly like the first, since the id is the link between a case
    // and its folder.
    nParent = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case leaves the new folder's name in edit. Without closing it, Editor() could
        // return the line edit of the case before.
        CloseEditor();
        const int id = nParent;
        nParent += 10;
        const fs::path disk = Work() / "P1/Design/Sub" / c.name;
        Select({id});
        ASSERT_TRUE(Run(ID_CREATE_SUBFOLDER));
        CProjectFolder* pNew = ChildFolder(id, c.expected);
        ASSERT_NE(pNew, nullptr);
        EXPECT_EQ(pNew->m_strName, c.expected);
        EXPECT_FALSE(pNew->m_bFixed);
        EXPECT_TRUE(fs::is_directory(disk / c.expected));
        // The mask drops the special bits, such as set-group-id inherited from a parent directory,
        // and compares the plain rights: all for the owner, none for others.
        EXPECT_EQ((fs::status(disk / c.expected).permissions() & fs::perms::all), fs::perms::owner_all);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=? AND PARENT_NODEID=? AND NODE_TYPE='SF' "
                        "AND SELECTED=0",
                        {pNew->m_nNodeId, id}),
                  1);
        // A subfolder made by hand comes from no definition, so its origin is 0, against 1 for
        // folders made through Choose Folders.
        EXPECT_EQ(FolderRow(pNew->m_nNodeId, "\"FROM\""), 0);
        EXPECT_EQ(FolderRow(pNew->m_nNodeId, "CHECKABLE"), 0);
        // Its item is the last folder item, selected, with its name in the editor.
        QTreeWidgetItem* pItem = Item(pNew->m_nNodeId);
        ASSERT_NE(pItem, nullptr);
        EXPECT_EQ(Tree()->currentItem(), pItem);
        // Finds the position of the last child that is not a file. The new item must be there, so
        // that folders stay ahead of files even in a parent that holds both.
        int nLastFolder = -1;
        QTreeWidgetItem* pParent = Item(id);
        for (int i = 0; i < pParent->childCount(); ++i)
            if (!static_cast<CProjectNode*>(Node(CAreaTree::NodeIdOf(pParent->child(i))))->IsFile())
                nLastFolder = i;
        EXPECT_EQ(pParent->indexOfChild(pItem), nLastFolder);
        QLineEdit* pEdit = Editor();
        ASSERT_NE(pEdit, nullptr);
        EXPECT_EQ(pEdit->text().toStdString(), c.expected);
    }
    // The name typed goes through the rename.
    QLineEdit* pEdit = Editor();
    ASSERT_NE(pEdit, nullptr);
    pEdit->setText("Named");
    QTest::keyClick(pEdit, Qt::Key_Return);
    // The rename is awaited, as it may finish after the key press has returned. 140 is the parent
    // of the fifth case, whose editor the loop left open.
    ProcessEventsUntil([&] { return ChildFolder(140, "Named") != nullptr; }, 2000);
    EXPECT_TRUE(fs::is_directory(Work() / "P1/Design/Sub/DiskOnlyFolder/Named"));
}

// A new folder touches the disk, two tables, the nodes and the tree. Whichever of the two tables
// refuses, all of them must look as if the command had not run.
TEST_F(WorkFolderTest, CreateSubfolderFailingMidwayLeavesDiskAndRowsAsBefore)
{
    Layout();
    SetSwitch("SUBFOLDER_ON", "1");
    Start();
    Tree()->expandAll();
    const std::vector<std::string> rowsBefore = Rows();
    const std::vector<std::string> diskBefore = DiskEntries(Work());
    for (const char* table : {"ZU_WORKAREA", "ZU_WORKFOLDER"}) {
        SCOPED_TRACE(table);
        m_prompter.Clear();
        const std::string strTable = table;
        // The hook sees each statement and throws in place of the database. The text is put in
        // upper case first, so the table names in the loop must be in upper case too.
        m_pDoc->m_database.SetFaultHook([strTable](const std::string& sql) {
            const QString text = QString::fromStdString(sql).toUpper();
            if ((text.startsWith("INSERT") || text.startsWith("UPDATE")) && text.contains(QString::fromStdString(strTable)))
                throw CDbException("disk I/O error", 10);
        });
        Select({3});
        Run(ID_CREATE_SUBFOLDER);
        // Taken out before anything is checked, so that the fault hits nothing but the command.
        m_pDoc->m_database.SetFaultHook({});
        EXPECT_TRUE(m_prompter.Saw("E8075"));
        EXPECT_EQ(Rows(), rowsBefore);
        EXPECT_EQ(DiskEntries(Work()), diskBefore);
        EXPECT_EQ(Children(3), std::vector<std::string>{});
        EXPECT_EQ(Editor(), nullptr);
    }
    // A folder that cannot be made on disk (its parent gone): E8531, nothing in the rows.
    fs::remove_all(Work() / "P1/Design/Sub");
    m_prompter.Clear();
    Select({3});
    Run(ID_CREATE_SUBFOLDER);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8531 - Failed to create new folder!"});
    EXPECT_EQ(Rows(), rowsBefore);
    EXPECT_EQ(Children(3), std::vector<std::string>{});
}

// ---- Choose Folders ----------------------------------------------------------------------

TEST_F(WorkFolderTest, ChooseFoldersStartsFromTheFoldersDefinition)
{
    Definitions();
    Layout();
    AddFolder(9, 1, "Gone", true, "P1/Gone", 1, 3);       // its definition was withdrawn
    AddFolder(10, 1, "Renamed", true, "P1/Renamed", 1, 2);  // ORIGINAL_NAME no longer the definition's
    // Definition 2 is still published, but as "Contracts". The id alone is not enough: the stored
    // original name must match as well.
    Exec("UPDATE ZU_WorkFolder SET ORIGINAL_NAME='Contracts old' WHERE NODE_ID=10");
    Start();
    Tree()->expandAll();
    struct Case {
        const char* name;
        int node;
        std::vector<std::string> texts;
        int start;  // -1: no dialog
    };
    const std::vector<Case> cases = {
        {"Project", 1, {}, 0},
        {"FolderFromDefinition", 2, {}, 1},
        {"Subfolder", 3, {"8542 - Cannot create folder under this folder!"}, -1},
        {"FolderFromTemplate", 6, {"8542 - Cannot create folder under this folder!"}, -1},
        {"WithdrawnDefinition", 9, {"E8533 - Cannot get original folder information!"}, -1},
        {"NameNoLongerPublished", 10, {"E8533 - Cannot get original folder information!"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter.Clear();
        int nStart = -1;
        // The runner's list of dialogs grows over the whole test, so each case compares with the
        // count before it.
        const std::size_t nDialogs = m_runner.Dialogs().size();
        // A reply is set up just for the cases that should open the dialog. It notes the start id
        // and cancels, so no case adds folders to the layout of the next.
        if (c.start >= 0)
            m_runner.Then([&](QDialog& dlg) {
                nStart = static_cast<CCreateFoldersDlg&>(dlg).m_nStartId;
                return int(QDialog::Rejected);
            });
        Select({c.node});
        // Must report success for the refused folders too: the command is available on them, and
        // the refusal comes as a message.
        ASSERT_TRUE(Run(ID_CHOOSE_FOLDERS));
        EXPECT_EQ(m_prompter.Texts(), c.texts);
        EXPECT_EQ(nStart, c.start);
        EXPECT_EQ(m_runner.Dialogs().size(), nDialogs + (c.start >= 0 ? 1 : 0));
    }
}

TEST_F(WorkFolderTest, CreateFoldersDialogTicksAndCreates)
{
    Definitions();
    Layout();
    // "Drawings" is taken below Design by a file; "Reports" by a disk folder nobody tracks.
    AddFile(30, 2, "Drawings", "P1/Design/Drawings");
    // Differs from "Reports" in case alone, and that is enough to push the new folder to
    // Reports_0.
    fs::create_directories(Work() / "P1/Design/reports");
    Start();
    Tree()->expandAll();
    Select({2});
    // Runs while the dialog is open. ASSERT macros return void and cannot be used in a lambda that
    // returns int, hence the EXPECTs and the plain check for a missing tree.
    m_runner.Then([&](QDialog& dlg) {
        EXPECT_EQ(dlg.objectName(), "280");
        EXPECT_EQ(dlg.windowTitle(), "Create Folders");
        auto* pTree = dlg.findChild<CFolderCheckTree*>("1287");
        EXPECT_NE(dlg.findChild<QPushButton*>("1"), nullptr);
        EXPECT_NE(dlg.findChild<QPushButton*>("2"), nullptr);
        if (pTree == nullptr)
            return int(QDialog::Rejected);
        // Every definition shows; only those below the start have boxes.
        EXPECT_EQ(pTree->topLevelItemCount(), 2);
        // An invalid value means that no box is drawn, which is not the same as an empty box. 1 is
        // the start itself, 2 lies outside it, 8 has no usable name and 81 lies below 8.
        for (int id : {1, 2, 8, 81})
            EXPECT_FALSE(pTree->FindItem(id)->data(0, Qt::CheckStateRole).isValid()) << id;
        for (int id : {11, 111, 1111, 12})
            EXPECT_EQ(pTree->FindItem(id)->data(0, Qt::CheckStateRole).toInt(), Qt::Unchecked) << id;
        EXPECT_EQ(pTree->FindItem(8)->foreground(0).color(), QColor(128, 128, 128));
        EXPECT_EQ(pTree->FindItem(11)->foreground(0).color(), QColor(Qt::black));
        EXPECT_TRUE(pTree->FindItem(1)->isExpanded());
        SaveWidgetPicture(dlg, "CreateFoldersDlg");
        // A click on the box of Sheets ticks its path up to the start; Space on Reports.
        pTree->expandAll();
        QTreeWidgetItem* pSheets = pTree->FindItem(1111);
        // The mouse click goes to viewport coordinates, so the row must be scrolled into view
        // before its box is located.
        pTree->scrollToItem(pSheets);
        QTest::mouseClick(pTree->viewport(), Qt::LeftButton, Qt::NoModifier, pTree->CheckRect(pSheets).center());
        EXPECT_EQ(pTree->FindItem(11)->data(0, Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(pTree->FindItem(111)->data(0, Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_FALSE(pTree->FindItem(1)->data(0, Qt::CheckStateRole).isValid());
        // Space acts on the current item, so this must come before the key press.
        pTree->setCurrentItem(pTree->FindItem(12));
        QTest::keyClick(pTree, Qt::Key_Space);
        EXPECT_EQ(pTree->FindItem(12)->data(0, Qt::CheckStateRole).toInt(), Qt::Checked);
        // A click on a grey row's place changes nothing.
        QTest::mouseClick(pTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          pTree->visualItemRect(pTree->FindItem(8)).topLeft() + QPoint(4, 4));
        EXPECT_FALSE(pTree->FindItem(8)->data(0, Qt::CheckStateRole).isValid());
        SaveWidgetPicture(dlg, "CreateFoldersDlgTicked");
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(Run(ID_CHOOSE_FOLDERS));
    EXPECT_TRUE(m_prompter.Texts().empty());
    // The name Drawings is taken by file 30, so the folder gets the suffix. Plans and Sheets keep
    // their names, because the folder they go into is new and empty.
    CProjectFolder* pDrawings = ChildFolder(2, "Drawings_0");
    ASSERT_NE(pDrawings, nullptr);
    CProjectFolder* pPlans = ChildFolder(pDrawings->m_nNodeId, "Plans");
    ASSERT_NE(pPlans, nullptr);
    CProjectFolder* pSheets = ChildFolder(pPlans->m_nNodeId, "Sheets");
    ASSERT_NE(pSheets, nullptr);
    CProjectFolder* pReports = ChildFolder(2, "Reports_0");
    ASSERT_NE(pReports, nullptr);
    EXPECT_TRUE(fs::is_directory(Work() / "P1/Design/Drawings_0/Plans/Sheets"));
    EXPECT_TRUE(fs::is_directory(Work() / "P1/Design/Reports_0"));
    struct Row {
        CProjectFolder* pFolder;
        const char* original;
        int originalId;
    };
    // The original name and id come from the definition, without the suffix: Drawings_0 is stored
    // with "Drawings" and 11. A later lookup of the definition compares that name.
    for (const Row& r : {Row{pDrawings, "Drawings", 11}, Row{pPlans, "Plans", 111}, Row{pSheets, "Sheets", 1111},
                         Row{pReports, "Reports", 12}}) {
        SCOPED_TRACE(r.original);
        EXPECT_TRUE(r.pFolder->m_bFixed);
        EXPECT_EQ(OriginalName(r.pFolder->m_nNodeId), r.original);
        EXPECT_EQ(FolderRow(r.pFolder->m_nNodeId, "ORIGINAL_NODEID"), r.originalId);
        EXPECT_EQ(FolderRow(r.pFolder->m_nNodeId, "\"FROM\""), 1);
        EXPECT_EQ(FolderRow(r.pFolder->m_nNodeId, "CHECKABLE"), 0);
        // Folders from a definition have the type 'FD', those from Create Subfolder 'SF'.
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=? AND NODE_TYPE='FD' AND SELECTED=0",
                        {r.pFolder->m_nNodeId}),
                  1);
        EXPECT_NE(Item(r.pFolder->m_nNodeId), nullptr);
    }
    // Folders before the file, in the order they were made.
    EXPECT_EQ(Children(2), (std::vector<std::string>{"Sub", "Drawings_0", "Reports_0", "a.dwg", "Drawings"}));
}

TEST_F(WorkFolderTest, ChooseFoldersOnAProjectCopiesCheckableAndStopsAtAFailure)
{
    Definitions();
    // Sort order 9 puts Zeta after Contracts, so it is the one left when the second folder fails.
    AddDefinition(20, 0, "Zeta", 9);
    AddProject(1, "P1");
    Start();
    Tree()->expandAll();
    // Selects the project, runs the command and answers the dialog by ticking the given ids. Both
    // steps are needed in this order, as the reply has to be waiting before Run opens the dialog.
    const auto choose = [&](std::vector<int> ids) {
        m_runner.Then([ids](QDialog& dlg) {
            auto* pTree = dlg.findChild<CFolderCheckTree*>("1287");
            for (int id : ids)
                pTree->ClickCheck(pTree->FindItem(id));
            return int(QDialog::Accepted);
        });
        Select({1});
        Run(ID_CHOOSE_FOLDERS);
    };
    // Ticking Design does not tick what lies below it, so two folders are made and neither has
    // children.
    choose({1, 2});
    ASSERT_NE(ChildFolder(1, "Design"), nullptr);
    EXPECT_EQ(FolderRow(ChildFolder(1, "Design")->m_nNodeId, "CHECKABLE"), 1);
    ASSERT_NE(ChildFolder(1, "Contracts"), nullptr);
    EXPECT_EQ(Children(1), (std::vector<std::string>{"Design", "Contracts"}));

    // Design again ("Design_0"), Contracts_0 fails on its rows, Zeta is not made.
    const std::vector<std::string> rowsBefore = Rows();
    int nInserts = 0;
    m_pDoc->m_database.SetFaultHook([&](const std::string& sql) {
        const QString text = QString::fromStdString(sql).toUpper();
        // The counter moves for inserts into ZU_WORKAREA and no others, because it stands last in
        // the condition. Design_0 is insert 1 and passes; Contracts_0 is insert 2 and throws.
        if (text.startsWith("INSERT INTO") && text.contains("ZU_WORKAREA") && ++nInserts == 2)
            throw CDbException("disk I/O error", 10);
    });
    m_prompter.Clear();
    choose({1, 2, 20});
    m_pDoc->m_database.SetFaultHook({});
    EXPECT_TRUE(m_prompter.Saw("E8075"));
    // What was finished before the failure stays. There is no rollback over the whole choice, just
    // over the folder that failed.
    EXPECT_EQ(Children(1), (std::vector<std::string>{"Design", "Contracts", "Design_0"}));
    EXPECT_FALSE(fs::exists(Work() / "P1/Contracts_0"));
    EXPECT_FALSE(fs::exists(Work() / "P1/Zeta"));
    // One more row for Design_0. Contracts_0 has left nothing behind.
    EXPECT_EQ(Rows().size(), rowsBefore.size() + 1);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NAME='Contracts_0'"), 0);
}

TEST_F(WorkFolderTest, UnsafeDefinitionNamesAreRefused)
{
    AddProject(1, "P1");
    // On disk ".." would lead out of the project to the folder above it, so a name like this must
    // not get as far as creating a directory.
    AddDefinition(1, 0, "..", 1);
    AddDefinition(2, 0, "a:b", 2);
    AddDefinition(3, 0, "Good", 3);
    Start();
    Tree()->expandAll();
    Select({1});
    // Ticked in spite of the dialog (a caller that sets the flags itself).
    CFolderDefNode root;
    root.LoadChildren();
    for (int id : {1, 2, 3})
        root.Child(id)->m_bTicked = true;
    m_prompter.Clear();
    // The names are checked again when folders are made, not just in the dialog. The first refusal
    // ends the run: there is one message, for "..", and even "Good" is not made.
    EXPECT_EQ(Commands().Folders().CreateFoldersFromDefinition(root, Folder(1)), nullptr);
    EXPECT_EQ(m_prompter.Texts(),
              std::vector<std::string>{"E8805 - Failed to create new folder " + (Work() / "P1/..").string()});
    EXPECT_EQ(Children(1), std::vector<std::string>{});
    // In the dialog they are grey.
    m_runner.Then([](QDialog& dlg) {
        auto* pTree = dlg.findChild<CFolderCheckTree*>("1287");
        EXPECT_FALSE(pTree->FindItem(1)->data(0, Qt::CheckStateRole).isValid());
        EXPECT_FALSE(pTree->FindItem(2)->data(0, Qt::CheckStateRole).isValid());
        EXPECT_TRUE(pTree->FindItem(3)->data(0, Qt::CheckStateRole).isValid());
        return int(QDialog::Rejected);
    });
    Run(ID_CHOOSE_FOLDERS);
}

// ---- the "Create Folder..." entries --------------------------------------------------------

TEST_F(WorkFolderTest, CreateFolderEntryMakesTheDefinitionItCarries)
{
    Definitions();
    Layout();
    // A folder from definition 2, used at the end as a target that does not fit the entries listed
    // for Design.
    AddFolder(40, 1, "Contracts", true, "P1/Contracts", 1, 2);
    Start();
    Tree()->expandAll();
    // Opening the context menu is what writes the definition ids into the "Create Folder..."
    // actions. They keep them after the menu is closed, and the test relies on that when it runs
    // them later.
    const auto openMenu = [&](int id) {
        Select({id});
        const QRect rect = Tree()->visualItemRect(Item(id));
        Input()->OnRightClick(QPoint(rect.left() + 30, rect.center().y()));
        QMenu* pMenu = Input()->LastMenu();
        EXPECT_NE(pMenu, nullptr);
        if (pMenu != nullptr)
            pMenu->close();
    };
    // On Design (from definition 1): Drawings, Reports, a/b.
    openMenu(2);
    // The entries follow the order of the definitions: position 0 is Drawings (11), position 1 is
    // Reports (12).
    EXPECT_EQ(Frame()->Commands().Action(ID_CREATE_FOLDER_FIRST + 1)->data().toInt(), 12);
    // A definition published meanwhile before Reports shifts the positions: the entry keeps its own.
    AddDefinition(14, 1, "Budget", 1);
    // Budget now sorts before Drawings, so a fresh list would have Drawings at position 1. Reports
    // must still be made, because the id in the entry decides and not its position.
    ASSERT_TRUE(Run(ID_CREATE_FOLDER_FIRST + 1));
    EXPECT_TRUE(m_prompter.Texts().empty());
    ASSERT_NE(ChildFolder(2, "Reports"), nullptr);
    EXPECT_EQ(FolderRow(ChildFolder(2, "Reports")->m_nNodeId, "ORIGINAL_NODEID"), 12);
    // Only that folder, not its definitions below.
    openMenu(2);
    // With the menu opened again Budget is at position 0 and Drawings at position 1.
    EXPECT_EQ(Frame()->Commands().Action(ID_CREATE_FOLDER_FIRST + 1)->data().toInt(), 11);
    ASSERT_TRUE(Run(ID_CREATE_FOLDER_FIRST + 1));
    ASSERT_NE(ChildFolder(2, "Drawings"), nullptr);
    EXPECT_EQ(Children(ChildFolder(2, "Drawings")->m_nNodeId), std::vector<std::string>{});
    // Withdrawn after the menu was made: E8533, nothing made.
    openMenu(2);
    Exec("UPDATE ZU_Folder SET STATUS='D' WHERE FOLDER_NODEID=14");
    m_prompter.Clear();
    // The entry still holds 14 although the definition is withdrawn by now, so the status has to
    // be read again when the command runs.
    EXPECT_EQ(Frame()->Commands().Action(ID_CREATE_FOLDER_FIRST)->data().toInt(), 14);
    Run(ID_CREATE_FOLDER_FIRST);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8533 - Cannot get original folder information!"});
    EXPECT_EQ(ChildFolder(2, "Budget"), nullptr);
    // An entry listed for Design, run on a folder of another definition or on the project: E8533.
    openMenu(2);
    // The target has to be a folder made from the parent of the entry's definition. 40 comes from
    // definition 2, and the project from none.
    for (int id : {40, 1}) {
        SCOPED_TRACE(id);
        Select({id});
        m_prompter.Clear();
        Run(ID_CREATE_FOLDER_FIRST + 1);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8533 - Cannot get original folder information!"});
    }
    EXPECT_EQ(Children(40), std::vector<std::string>{});
}

// ---- Rename -----------------------------------------------------------------------------------

TEST_F(WorkFolderTest, RenameByEveryWayIn)
{
    Layout();
    // Belongs to submission 7, which makes it the marked file that must not be renamed.
    AddFile(5, 3, "sent.pdf", "P1/Design/Sub/sent.pdf", "S", 7);
    Start();
    Tree()->expandAll();
    QCoreApplication::processEvents();
    enum Way { FILE_COMMAND, FOLDER_COMMAND, F2, CLICK };
    struct Case {
        const char* name;
        Way way;
        int node;
        bool bEdits;
        bool bE8513;
    };
    // When a rename is asked for by command or key on a marked file, E8513 explains the refusal.
    // On the project and the root nothing is said, as no name can be edited there.
    const std::vector<Case> cases = {
        {"FileCommandOnFile", FILE_COMMAND, 4, true, false},
        {"FolderCommandOnFolder", FOLDER_COMMAND, 3, true, false},
        {"F2OnFixedFolder", F2, 2, true, false},
        {"ClickOnSelectedFile", CLICK, 4, true, false},
        {"FileCommandOnMarkedFile", FILE_COMMAND, 5, false, true},
        {"FolderCommandOnMarkedFile", FOLDER_COMMAND, 5, false, true},
        {"F2OnMarkedFile", F2, 5, false, true},
        // A click asks for no rename: nothing starts and nothing is said.
        {"ClickOnMarkedFile", CLICK, 5, false, false},
        {"CommandOnProject", FOLDER_COMMAND, 1, false, false},
        {"F2OnProject", F2, 1, false, false},
        {"ClickOnRoot", CLICK, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseEditor();
        m_prompter.Clear();
        Select({c.node});
        // F2 is handled by the widget that gets the key, so the tree takes the focus before each
        // way in.
        Tree()->setFocus();
        QCoreApplication::processEvents();
        switch (c.way) {
        case FILE_COMMAND:
            Run(ID_FILE_RENAME);
            break;
        case FOLDER_COMMAND:
            Run(ID_FOLDER_RENAME);
            break;
        case F2:
            QTest::keyClick(Tree(), Qt::Key_F2);
            break;
        case CLICK: {
            const QRect rect = Tree()->visualItemRect(Item(c.node));
            QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() + 30, rect.center().y()));
            // The edit after a click on a selected item starts once a double click is ruled out,
            // so the wait is longer than that interval. It ends early when an editor or a message
            // appears; where neither is expected, the full time passes before the check.
            ProcessEventsUntil([&] { return Editor() != nullptr || !m_prompter.Texts().empty(); },
                               QApplication::doubleClickInterval() + 500);
            break;
        }
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(Editor() != nullptr, c.bEdits);
        if (c.bE8513)
            EXPECT_EQ(m_prompter.Texts(),
                      std::vector<std::string>{"E8513 - sent.pdf is readonly, unable to rename selected node(s)."});
        else
            EXPECT_TRUE(m_prompter.Texts().empty());
    }
    CloseEditor();
    // The folder command wants exactly one item.
    Select({3, 4});
    // With two items the folder command is off, while the file command stays available.
    EXPECT_FALSE(Enabled(ID_FOLDER_RENAME));
    EXPECT_TRUE(Enabled(ID_FILE_RENAME));

    // Marked while its name is edited: the end of the edit refuses.
    Select({4});
    Run(ID_FILE_RENAME);
    QLineEdit* pEdit = Editor();
    ASSERT_NE(pEdit, nullptr);
    // Changes the row behind the open editor. The check made when the edit began is out of date,
    // so the end of the edit must look again before it touches the disk.
    Exec("UPDATE ZU_WORKAREA SET CURRENT_SUB=7 WHERE NODE_ID=4");
    m_prompter.Clear();
    pEdit->setText("b.dwg");
    QTest::keyClick(pEdit, Qt::Key_Return);
    // Waits for the refusal, since the end of the edit may be handled after the key press. Node
    // and file then still have the old name.
    ProcessEventsUntil([&] { return !m_prompter.Texts().empty(); }, 2000);
    EXPECT_EQ(m_prompter.Texts(),
              std::vector<std::string>{"E8513 - a.dwg is readonly, unable to rename selected node(s)."});
    EXPECT_EQ(Node(4)->m_strName, "a.dwg");
    EXPECT_TRUE(fs::exists(Work() / "P1/Design/a.dwg"));
}

// ---- Select All ---------------------------------------------------------------------------------

TEST_F(WorkFolderTest, SelectAllMarksTheFilesBelow)
{
    Layout();
    AddFile(5, 3, "b.dwg", "P1/Design/Sub/b.dwg");
    AddFile(8, 3, "sent.pdf", "P1/Design/Sub/sent.pdf", "S", 7);
    AddFile(9, 6, "c.dwg", "P1/Docs/c.dwg");
    // Starts with nothing selected, so whatever is found later was selected by the commands.
    Exec("UPDATE ZU_WORKAREA SET SELECTED=0");
    Start();
    Tree()->expandAll();
    struct Case {
        const char* name;
        std::vector<int> selection;
        bool bEnabled;
    };
    // The Edit menu's command is off as soon as a file or the root is in the selection. The
    // context menu's command stays on for all four selections.
    for (const Case& c : std::vector<Case>{{"Folder", {2}, true},
                                           {"ProjectAndFolder", {1, 3}, true},
                                           {"WithAFile", {2, 4}, false},
                                           {"Root", {0}, false}}) {
        SCOPED_TRACE(c.name);
        Select(c.selection);
        EXPECT_EQ(Enabled(ID_EDIT_SELECT_ALL), c.bEnabled);
        EXPECT_TRUE(Enabled(ID_SELECT_ALL_FILES));
    }
    // Reads the rows; the nodes are checked separately through m_bSelected, because the two could
    // drift apart after a failure.
    const auto selected = [&] {
        std::vector<int> ids;
        for (const CDbRow& r : m_pDoc->m_database.Query(
                 "SELECT NODE_ID FROM ZU_WORKAREA WHERE SELECTED=1 AND NODE_TYPE='FL' ORDER BY NODE_ID"))
            ids.push_back(static_cast<int>(r[0].AsInteger()));
        return ids;
    };
    // A row failing midway: rows and nodes as before.
    int nUpdates = 0;
    m_pDoc->m_database.SetFaultHook([&](const std::string& sql) {
        const QString text = QString::fromStdString(sql).toUpper();
        // Files 4 and 5 are to be updated below folder 2, so the second update fails after the
        // first has been written. That makes the test prove that the first one is undone.
        if (text.startsWith("UPDATE") && text.contains("ZU_WORKAREA") && ++nUpdates == 2)
            throw CDbException("disk I/O error", 10);
    });
    Select({2});
    Run(ID_SELECT_ALL_FILES);
    m_pDoc->m_database.SetFaultHook({});
    EXPECT_TRUE(m_prompter.Saw("E8075"));
    EXPECT_EQ(selected(), std::vector<int>{});
    for (int id : {4, 5, 8})
        EXPECT_FALSE(static_cast<CProjectNode*>(Node(id))->m_bSelected) << id;

    // The context menu's command, then the Edit menu's.
    Select({2});
    ASSERT_TRUE(Run(ID_SELECT_ALL_FILES));
    // Goes down into Sub for 5, but leaves out 8, which belongs to a submission.
    EXPECT_EQ(selected(), (std::vector<int>{4, 5}));
    EXPECT_EQ(Item(4)->data(0, Qt::CheckStateRole).toInt(), Qt::Checked);
    Select({6});
    ASSERT_TRUE(Run(ID_EDIT_SELECT_ALL));
    // 9 is added to the earlier choice: selecting below Docs does not clear the files selected
    // below Design.
    EXPECT_EQ(selected(), (std::vector<int>{4, 5, 9}));
    EXPECT_FALSE(static_cast<CProjectNode*>(Node(8))->m_bSelected);
}

}  // namespace

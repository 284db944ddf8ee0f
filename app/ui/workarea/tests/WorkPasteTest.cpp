// Copy, Cut, Paste and drops in the Work Area of the running program: what may
// go where, each source's road into a folder, and what stays when a step fails.
#include "WorkEditingSupport.h"
#include "DbException.h"
#include "workarea/IncomingFiles.h"
#include "workarea/WorkPasteController.h"

#include <QDropEvent>

namespace {

TEST_F(WorkEditingTest, CanCopyBySelection)
{
    StandardLayout();
    Start();
    struct Case {
        std::vector<int> ids;
        bool bCopy;
    };
    const Case cases[] = {
        {{0}, false},     // the root
        {{1}, false},     // a project
        {{2}, false},     // a fixed folder
        {{3}, true},      // a subfolder
        {{4}, true},      // a file
        {{3, 4}, true},   // subfolder and file
        {{2, 6}, false},  // fixed folders
    };
    for (const Case& c : cases) {
        Select(c.ids);
        EXPECT_EQ(Enabled(ID_EDIT_COPY), c.bCopy) << c.ids.front();
        EXPECT_EQ(Enabled(ID_EDIT_CUT), c.bCopy) << c.ids.front();
    }
    // Copying a fixed folder puts nothing on the clipboard.
    Select({2});
    EXPECT_FALSE(Editing().Clipboard().CopySelection({Node(2)}, false));
    EXPECT_FALSE(ClipboardHoldsOwnBlock());
}

TEST_F(WorkEditingTest, CopyPastesAgainAndCutMovesOnce)
{
    StandardLayout();
    Start();
    // Copy a.dwg, paste into Docs and into Other: the copy stays on offer.
    Select({4});
    ASSERT_TRUE(Run(ID_EDIT_COPY));
    Select({6});
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_EQ(Children(6), std::vector<std::string>{"a.dwg"});
    EXPECT_EQ(ReadFile(Work() / "P1/Docs/a.dwg"), "A");
    Select({7});
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_EQ(Children(7), std::vector<std::string>{"a.dwg"});
    ExpectInStep(6);
    ExpectInStep(7);
    // The tree shows the new file, focused.
    ASSERT_NE(Tree()->currentItem(), nullptr);
    EXPECT_EQ(Tree()->currentItem()->text(0), "a.dwg");
    EXPECT_EQ(Tree()->currentItem()->parent()->text(0), "Other");
    SaveWidgetPicture(*Frame(), "WorkAreaAfterPaste");

    // Cut b.dwg (in Sub), paste into Docs: it moves; a second paste does nothing.
    Select({5});
    ASSERT_TRUE(Run(ID_FILE_CUT));
    Select({6});
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_EQ(Children(6), (std::vector<std::string>{"a.dwg", "b.dwg"}));
    EXPECT_TRUE(Children(3).empty());
    EXPECT_FALSE(fs::exists(Work() / "P1/Plans/Sub/b.dwg"));
    EXPECT_EQ(ReadFile(Work() / "P1/Docs/b.dwg"), "B");
    EXPECT_EQ(Count("SELECT PARENT_NODEID FROM ZU_WORKAREA WHERE NODE_ID=5"), 6);
    Select({7});
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
    Editing().Paste().Paste(Folder(7));
    EXPECT_EQ(Children(7), std::vector<std::string>{"a.dwg"});
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(WorkEditingTest, PasteIntoItsOwnFolderOrBelowIsRefused)
{
    StandardLayout();
    Start();
    Select({3, 4});
    ASSERT_TRUE(Run(ID_FOLDER_COPY));
    // Into the folder that holds them: disabled, and E8510 when run anyway.
    Select({2});
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
    Editing().Paste().Paste(Folder(2));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{WORK_E8510_TEXT});
    // Into the copied folder itself and below it.
    m_prompter.Clear();
    Select({3});
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
    Editing().Paste().Paste(Folder(3));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{WORK_E8510_TEXT});
    m_prompter.Clear();
    Select({4});
    Run(ID_FILE_COPY);
    Select({3});
    Run(ID_FOLDER_COPY);
    AddFolder(8, 3, "Deep", false, "P1/Plans/Sub/Deep");
    m_pDoc->m_pWorkArea->FindNode(3)->InsertChild(new CProjectFolder(8, "Deep", WORK_NODE_FOLDER), nullptr);
    Editing().Paste().Paste(Folder(8));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{WORK_E8532_TEXT});
    EXPECT_EQ(Children(8).size(), 0u);
}

TEST_F(WorkEditingTest, CanPasteIntoBySourceSwitchesAndTarget)
{
    StandardLayout();
    AddFolder(9, 6, "Low", true, "P1/Docs/Low");  // Docs is no longer a lowest fixed folder
    AddFile(10, 9, "marked.pdf", "P1/Docs/Low/marked.pdf", "M", 5);
    Exec("UPDATE ZU_WORKAREA SET CURRENT_SUB=5 WHERE NODE_ID=9");
    Start();
    CWorkClipboard& clip = Editing().Clipboard();
    const fs::path outside = m_folder.Path() / "outside.txt";
    WriteFile(outside, "x");
    CTreeOffer foreign;
    foreign.kind = CTreeOffer::FOREIGN;
    foreign.paths = {outside.string()};
    CTreeOffer own;
    own.kind = CTreeOffer::OWN;
    own.nArea = TREE_AREA_WORK;
    const auto work = [&](int nTarget, std::vector<int> sources) {
        std::vector<CNode*> nodes;
        for (int id : sources)
            nodes.push_back(Node(id));
        return clip.CanPasteInto(static_cast<CProjectNode*>(Node(nTarget)), own, nodes);
    };
    const auto fromOutside = [&](int nTarget) {
        return clip.CanPasteInto(static_cast<CProjectNode*>(Node(nTarget)), foreign, {});
    };
    struct Case {
        const char* name;
        bool bResult;
        bool bExpected;
    };
    const Case cases[] = {
        {"file into a subfolder", work(3, {4}), true},
        {"file into its own folder", work(2, {4}), false},
        {"folder into itself", work(3, {3}), false},
        {"into a file", work(4, {5}), false},
        {"into the root", work(0, {5}), false},
        {"into a project (Project_On)", work(1, {5}), false},
        {"into an inner fixed folder", work(6, {5}), false},
        {"into a lowest fixed folder of an outstanding submission", work(9, {5}), false},
        {"into a lowest fixed folder", work(2, {5}), true},
        {"nothing resolved", work(7, {}), false},
        {"foreign into a subfolder", fromOutside(7), true},
        {"foreign into the root", fromOutside(0), false},
        {"foreign into a project", fromOutside(1), false},
        {"foreign into an inner fixed folder", fromOutside(6), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bResult, c.bExpected) << c.name;
    // With the switch, files may go into folders of an outstanding submission.
    SetSwitch("AllowAddFileInCurSubFolder_On", "1");
    EXPECT_TRUE(work(9, {5}));
    // Without projects, a project takes files of other programs.
    SetSwitch("Project_On", "0");
    EXPECT_TRUE(fromOutside(1));
    EXPECT_FALSE(fromOutside(0));
}

TEST_F(WorkEditingTest, FilesOfOtherProgramsArriveOneByOne)
{
    StandardLayout();
    Start();
    const fs::path outside = m_folder.Path() / "outside";
    WriteFile(outside / "new.pdf", "N");
    WriteFile(outside / "A.DWG", "new A");  // a.dwg in another case
    fs::create_directories(outside / "dir");
    WriteFile(outside / "last.txt", "L");
    // Keep attributes on: only the content changes.
    Exec("UPDATE ZU_WORKFILE SET ORG_FILENAME='Form1', REMARKS='r' WHERE NODE_ID=4");
    m_runner.Then([](QDialog& dlg) {
        EXPECT_TRUE(dlg.findChild<QCheckBox*>("1236")->isChecked());
        return int(QDialog::Accepted);
    });
    QGuiApplication::clipboard()->setMimeData(
        ForeignFiles({outside / "new.pdf", outside / "dir", outside / "A.DWG", outside / "last.txt"}));
    Select({2});
    ASSERT_TRUE(Enabled(ID_EDIT_PASTE));
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{WORK_DIRECTORY_TEXT + (outside / "dir").string() +
                                                           WORK_DIRECTORY_TAIL_TEXT});
    EXPECT_EQ(m_runner.Dialogs(), std::vector<std::string>{"236"});
    EXPECT_EQ(Children(2), (std::vector<std::string>{"Other", "Sub", "a.dwg", "new.pdf", "last.txt"}));
    EXPECT_EQ(ReadFile(Work() / "P1/Plans/a.dwg"), "new A");
    EXPECT_FALSE(fs::exists(Work() / "P1/Plans/A.DWG"));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=4 AND ORG_FILENAME='Form1' AND REMARKS='r'"), 1);
    ExpectInStep(2);

    // Keep attributes off: the file takes the new name, its attributes reset.
    m_prompter.Clear();
    m_runner.Then([](QDialog& dlg) {
        dlg.findChild<QCheckBox*>("1236")->setChecked(false);
        return int(QDialog::Accepted);
    });
    QGuiApplication::clipboard()->setMimeData(ForeignFiles({outside / "A.DWG"}));
    Select({2});
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_EQ(static_cast<CProjectDoc*>(Node(4))->m_strFileName, "A.DWG");
    EXPECT_TRUE(fs::exists(Work() / "P1/Plans/A.DWG"));
    EXPECT_FALSE(fs::exists(Work() / "P1/Plans/a.dwg"));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=4 AND FILENAME='A.DWG' AND ORG_FILENAME='' "
                    "AND REMARKS='' AND UPTODATE=1"),
              1);
    ExpectInStep(2);

    // A name the program refuses ends the run.
    m_prompter.Clear();
    WriteFile(outside / "b;c.pdf", "x");
    WriteFile(outside / "x.ab", "x");
    QGuiApplication::clipboard()->setMimeData(ForeignFiles({outside / "b;c.pdf", outside / "last.txt"}));
    Select({7});
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    ASSERT_EQ(m_prompter.Texts().size(), 1u);
    EXPECT_EQ(m_prompter.Texts().front(),
              "E8530 - Unable to add file 'b;c.pdf', file names with special characters such as "
              "\\/,:;'><?~!@#$%^&*+=|\" are not allowed in Varnel.");
    EXPECT_TRUE(Children(7).empty());
    // A file that went away disables Paste and empties the clipboard.
    QGuiApplication::clipboard()->setMimeData(ForeignFiles({outside / "gone.pdf"}));
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
}

// A drag that enters the tree, moves to the point and drops there: whether
// the move was accepted, and whether the drop was.
std::pair<bool, bool> DragAndDrop(QWidget* pViewport, const QPoint& at, const QMimeData* pData)
{
    QDragEnterEvent enter(at, Qt::CopyAction, pData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pViewport, &enter);
    QDragMoveEvent over(at, Qt::CopyAction, pData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pViewport, &over);
    QDropEvent drop(at, Qt::CopyAction, pData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pViewport, &drop);
    return {over.isAccepted(), drop.isAccepted()};
}

TEST_F(WorkEditingTest, DropsCarryWhatADragBuilds)
{
    StandardLayout();
    Start();
    Tree()->expandAll();
    const auto pointOn = [&](int id) {
        const QRect rect = Tree()->visualItemRect(Item(id));
        return QPoint(rect.left() + 40, rect.center().y());
    };
    // A drag of b.dwg from Sub, dropped on Other: a move unless Ctrl was held.
    Select({5});
    std::unique_ptr<QMimeData> pMove(Editing().StartDrag(true));
    ASSERT_NE(pMove, nullptr);
    EXPECT_EQ(DragAndDrop(Tree()->viewport(), pointOn(7), pMove.get()), std::make_pair(true, true));
    EXPECT_EQ(Children(7), std::vector<std::string>{"b.dwg"});
    EXPECT_TRUE(Children(3).empty());
    EXPECT_FALSE(fs::exists(Work() / "P1/Plans/Sub/b.dwg"));

    // A copy (Ctrl at the start) of a.dwg dropped on its own folder is refused;
    // on Docs it is copied.
    Select({4});
    std::unique_ptr<QMimeData> pCopy(Editing().StartDrag(false));
    EXPECT_EQ(DragAndDrop(Tree()->viewport(), pointOn(2), pCopy.get()), std::make_pair(false, false));
    EXPECT_EQ(DragAndDrop(Tree()->viewport(), pointOn(6), pCopy.get()), std::make_pair(true, true));
    EXPECT_EQ(Children(6), std::vector<std::string>{"a.dwg"});
    EXPECT_NE(Node(4), nullptr);
    // Files of another program dropped on a folder.
    const fs::path outside = m_folder.Path() / "dropped.pdf";
    WriteFile(outside, "D");
    std::unique_ptr<QMimeData> pFiles(ForeignFiles({outside}));
    EXPECT_EQ(DragAndDrop(Tree()->viewport(), pointOn(7), pFiles.get()), std::make_pair(true, true));
    EXPECT_EQ(Children(7), (std::vector<std::string>{"b.dwg", "dropped.pdf"}));
    // Data that is neither ours nor files is refused; a block of an earlier
    // drag offers only its files.
    QMimeData text;
    text.setText("hello");
    EXPECT_EQ(DragAndDrop(Tree()->viewport(), pointOn(7), &text), std::make_pair(false, false));
    Select({5});
    std::unique_ptr<QMimeData> pStale(Editing().StartDrag(false));
    Select({4});
    std::unique_ptr<QMimeData> pNewer(Editing().StartDrag(false));
    EXPECT_EQ(ReadTreeOffer(pStale.get()).kind, CTreeOffer::FOREIGN);
    EXPECT_EQ(DragAndDrop(Tree()->viewport(), pointOn(3), pStale.get()), std::make_pair(true, true));
    EXPECT_EQ(Children(3), std::vector<std::string>{"b.dwg"});
    EXPECT_NE(Folder(3)->m_pFirstChild, Node(5));
    EXPECT_EQ(Children(7), (std::vector<std::string>{"b.dwg", "dropped.pdf"}));
    ExpectInStep(7);
    ExpectInStep(6);
}

TEST_F(WorkEditingTest, NoFreeIdOrAFailedRowKeepsDiskAndTablesInStep)
{
    StandardLayout();
    Start();
    const fs::path outside = m_folder.Path() / "outside";
    std::vector<fs::path> files;
    for (const char* name : {"f1.pdf", "f2.pdf", "f3.pdf", "f4.pdf"}) {
        WriteFile(outside / name, name);
        files.push_back(outside / name);
    }
    // The third file's row fails: the first two stay, the third leaves nothing.
    int nInserts = 0;
    m_pDoc->m_database.SetFaultHook([&](const std::string& sql) {
        const QString text = QString::fromStdString(sql).toUpper();
        if (text.startsWith("INSERT INTO") && text.contains("ZU_WORKFILE") && ++nInserts == 3)
            throw CDbException("disk I/O error", 10);
    });
    QGuiApplication::clipboard()->setMimeData(ForeignFiles(files));
    Select({7});
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    m_pDoc->m_database.SetFaultHook({});
    EXPECT_EQ(Children(7), (std::vector<std::string>{"f1.pdf", "f2.pdf"}));
    EXPECT_FALSE(fs::exists(Work() / "P1/Plans/Other/f3.pdf"));
    EXPECT_TRUE(m_prompter.Saw("E8075"));
    ExpectInStep(7);

    // With every id in use nothing is copied.
    m_prompter.Clear();
    Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<64000) "
         "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, DELETED) "
         "SELECT i, 99999, 'x', 'FL', 1 FROM n WHERE i NOT IN (SELECT NODE_ID FROM ZU_WORKAREA)");
    QGuiApplication::clipboard()->setMimeData(ForeignFiles({outside / "f4.pdf"}));
    Select({7});
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{WORK_NO_NODE_ID_TEXT});
    EXPECT_FALSE(fs::exists(Work() / "P1/Plans/Other/f4.pdf"));
    ExpectInStep(7);
}

}  // namespace

namespace {

TEST_F(WorkEditingTest, EntriesThatNoLongerResolveAreDropped)
{
    StandardLayout();
    Start();
    // An unknown id and a known id with another serial (a node that went and
    // whose id came back): nothing is pasted, and nothing stays on offer.
    CNode* pFile = Node(4);
    const std::vector<CTreeEntry> entries = {{999, 1}, {4, pFile->m_nSerial + 1000}};
    QGuiApplication::clipboard()->setMimeData(BuildTreeMime(TREE_AREA_WORK, false, entries, {}));
    Select({7});
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
    Editing().Paste().Paste(Folder(7));
    EXPECT_TRUE(Children(7).empty());
    EXPECT_FALSE(ClipboardHoldsOwnBlock());
    EXPECT_TRUE(m_prompter.Messages().empty());
    // A copied file that was deleted since: the others still go.
    Select({4, 3});
    ASSERT_TRUE(Run(ID_EDIT_COPY));
    m_prompter.Answer(IDYES);
    Select({4});
    ASSERT_TRUE(Run(ID_EDIT_DELETE));
    Select({6});
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_EQ(Children(6), std::vector<std::string>{"Sub"});
    EXPECT_EQ(Children(Node(6)->m_pFirstChild->m_nNodeId), std::vector<std::string>{"b.dwg"});
}

}  // namespace

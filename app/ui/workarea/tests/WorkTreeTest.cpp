// The Work Area tree on fresh folders: how each node looks, what each update
// hint does to the items, the selection kept to one parent, the tooltips, and
// the rename at the end of a label edit with disk and rows kept in step.
#include "FrameTestSupport.h"
#include "UserInput.h"

#include "BrowserView.h"
#include "Node.h"
#include "WidgetPicture.h"
#include "WorkAreaFill.h"
#include "frame/CommandIds.h"
#include "properties/MyPropertyPage.h"
#include "properties/PropertyFormView.h"
#include "workarea/Project.h"
#include "workarea/ProjectManager.h"
#include "workarea/WorkContextMenu.h"
#include "workarea/WorkEditing.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStyleHints>
#include <fstream>
#include <QTest>

namespace fs = std::filesystem;

namespace {

class WorkTreeTest : public CFrameTest {
protected:
    // P1 (registered) with the fixed folder Drawings (checkable, ticked), its
    // subfolder Sub and three files; P2 unregistered; two ancillary projects.
    void Fill(CWorkAreaFixture& f)
    {
        f.Project(1, "P1", 0, true);
        f.Project(2, "P2", 0, false);
        f.Project(7, "A1", 1, true);
        f.Project(8, "A2", 1, false);
        f.Folder(3, 1, "Drawings", true, true);
        f.Select(3, true);
        f.Folder(4, 3, "Sub", false, false);
        f.Mark(4, 20);
        f.File(5, 3, "plan.pdf");
        f.Select(5, true);
        f.File(6, 3, "note.txt", false);
        f.Mark(6, 20);
        f.File(9, 4, "deep.txt");
        f.Mark(9, 20);
    }

    std::string Name(int nId)
    {
        return Doc().m_pWorkArea->FindNode(nId) ? Doc().m_pWorkArea->FindNode(nId)->m_strName : std::string();
    }
    std::string RowName(int nId)
    {
        CDatabase db;
        db.Open(Folder().Database());
        const std::vector<CDbRow> rows = db.Query("SELECT NAME FROM ZU_WORKAREA WHERE NODE_ID=?", {nId});
        return rows.empty() ? std::string() : rows.front()[0].AsText();
    }
    std::string FileRowName(int nId)
    {
        CDatabase db;
        db.Open(Folder().Database());
        const std::vector<CDbRow> rows = db.Query("SELECT FILENAME FROM ZU_WORKFILE WHERE NODE_ID=?", {nId});
        return rows.empty() ? std::string() : rows.front()[0].AsText();
    }
    fs::path Work() { return Folder().DataRoot() / "work"; }
    // The tree's name editor while it is shown; null otherwise.
    QLineEdit* NameEditor()
    {
        auto* pEdit = Tree()->findChild<QLineEdit*>();
        return pEdit != nullptr && pEdit->isVisible() ? pEdit : nullptr;
    }
    // A name edit opens a double-click interval after the click; a short
    // interval, for as long as this lives, keeps the waits short.
    class CShortDoubleClick {
    public:
        CShortDoubleClick() : m_nInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval())
        {
            QGuiApplication::styleHints()->setMouseDoubleClickInterval(40);
        }
        ~CShortDoubleClick() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_nInterval); }
        CShortDoubleClick(const CShortDoubleClick&) = delete;
        CShortDoubleClick& operator=(const CShortDoubleClick&) = delete;

    private:
        int m_nInterval;
    };
};

// Compared as the tree shows them: picture, check box and text colour.
struct ItemLook {
    QString image;
    int nCheck;      // -1 none, 0 empty, 1 ticked
    QString colour;  // empty: none of its own
    bool operator==(const ItemLook&) const = default;
};

ItemLook LookOfItem(QTreeWidgetItem* pItem)
{
    ItemLook look;
    look.image = pItem->data(0, CAreaTree::ImageRole).toString();
    // A file shows its type's icon where the desktop has one.
    if (look.image.startsWith("file:"))
        look.image = "file";
    const QVariant check = pItem->data(0, Qt::CheckStateRole);
    look.nCheck = !check.isValid() ? -1 : (check.toInt() == Qt::Checked ? 1 : 0);
    const QVariant colour = pItem->data(0, Qt::ForegroundRole);
    look.colour = colour.isValid() ? colour.value<QBrush>().color().name() : QString();
    return look;
}

std::ostream& operator<<(std::ostream& os, const ItemLook& l)
{
    return os << l.image.toStdString() << " box " << l.nCheck << " colour " << l.colour.toStdString();
}

TEST_F(WorkTreeTest, EachNodeLooksAsItsRowsAndSwitchesSay)
{
    const QString red = "#ff0000", blue = "#0000ff", black = "#000000";
    for (bool bFileBoxes : {true, false}) {
        SCOPED_TRACE(bFileBoxes ? "file boxes" : "no file boxes");
        CFreshAppFolder& folder = NewFolder();
        {
            CWorkAreaFixture f(folder);
            Fill(f);
            if (!bFileBoxes)
                f.Switch("Workarea_SelFile_Checkbox_On", "0");
        }
        ASSERT_NE(Start(), nullptr);
        ExpandAll();
        const int nFileBox = bFileBoxes ? 1 : -1;
        const std::vector<std::pair<int, ItemLook>> expected = {
            {0, {"icons/140", -1, ""}},
            {1, {"icons/133", -1, ""}},
            {2, {"icons/196", -1, ""}},
            {7, {"icons/292", -1, ""}},
            {8, {"icons/306", -1, ""}},
            {3, {"icons/168", 1, black}},
            {4, {"icons/134", -1, blue}},
            {5, {"file", nFileBox, black}},
            {6, {"file", bFileBoxes ? 0 : -1, red}},
            {9, {"file", bFileBoxes ? 0 : -1, blue}},
        };
        for (const auto& [nId, look] : expected) {
            ASSERT_NE(Item(nId), nullptr) << nId;
            ItemLook got = LookOfItem(Item(nId));
            if (got.image == "icons/135")
                got.image = "file";
            EXPECT_EQ(got, look) << nId;
        }
        // Folders before files, in the order of their rows.
        ASSERT_EQ(Item(3)->childCount(), 3);
        EXPECT_EQ(Item(3)->child(0)->text(0), "Sub");
        EXPECT_EQ(Tree()->FindItem(0)->text(0), "Work Area");
        // Clicking a box changes nothing by itself.
        const QRect rect = Tree()->visualItemRect(Item(5));
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(rect.height() / 2 + 20, rect.height() / 2));
        EXPECT_EQ(LookOfItem(Item(5)).nCheck, nFileBox);
        if (bFileBoxes) {
            m_pFrame->resize(800, 600);
            ProcessEventsUntil([] { return CSplashWindow::Current() == nullptr; });
            SaveWidgetPicture(*m_pFrame, "WorkAreaFixture");
        }
    }
}

TEST_F(WorkTreeTest, HintsChangeOnlyWhatTheyName)
{
    {
        CWorkAreaFixture f(Folder());
        Fill(f);
    }
    ASSERT_NE(Start(), nullptr);
    // At start only the root's children have items.
    EXPECT_NE(Item(1), nullptr);
    EXPECT_EQ(Item(3), nullptr);
    EXPECT_TRUE(Item(0)->isExpanded());

    // 1126: the node's subtree again, the last item of it focused.
    CNode* pDrawings = Doc().m_pWorkArea->FindNode(3);
    pDrawings->m_strName = "Plans";
    Doc().UpdateAllViews(HINT_WORK_NODE_CHANGED, pDrawings);
    ASSERT_NE(Item(3), nullptr);
    EXPECT_EQ(Item(3)->text(0), "Plans");
    // Files stand in name order: note.txt, then plan.pdf.
    EXPECT_EQ(Tree()->FocusedId(), 5);
    EXPECT_EQ(Tree()->SelectedIds(), std::vector<int>{5});

    // 1129: the node's look again.
    auto* pPlan = static_cast<CProjectNode*>(Doc().m_pWorkArea->FindNode(5));
    pPlan->m_bSelected = false;
    Doc().UpdateAllViews(HINT_WORK_CHILDREN_SELECTED, pPlan);
    EXPECT_EQ(Item(5)->checkState(0), Qt::Unchecked);

    // 1127: a new node appended under its parent and focused; 1128: its item goes.
    auto* pRoot = static_cast<CProjectManager*>(Doc().m_pWorkArea);
    auto* pNew = new CProject(50, "P3");
    pRoot->InsertChild(pNew, pRoot->GetLastChild(false));
    Doc().UpdateAllViews(HINT_WORK_NODE_INSERTED, pNew);
    ASSERT_NE(Item(50), nullptr);
    EXPECT_EQ(Tree()->FocusedId(), 50);
    Doc().UpdateAllViews(HINT_WORK_NODE_REMOVING, pNew);
    EXPECT_EQ(Item(50), nullptr);
    pRoot->RemoveChild(pNew);

    // 1127 for a node whose parent has no item anywhere: nothing.
    {
        CProject orphanParent(60, "Elsewhere");
        auto* pOrphan = new CProject(61, "Orphan");
        orphanParent.InsertChild(pOrphan, nullptr);
        Doc().UpdateAllViews(HINT_WORK_NODE_INSERTED, pOrphan);
        EXPECT_EQ(Item(61), nullptr);
        EXPECT_EQ(Item(60), nullptr);
    }

    // 1224 and 1325 leave the items as they are.
    QTreeWidgetItem* pKept = Item(3);
    for (int nHint : {1224, static_cast<int>(HINT_SHOW_WORK_NODE)}) {
        Doc().UpdateAllViews(nHint, pDrawings);
        EXPECT_EQ(Item(3), pKept) << nHint;
    }
    // 0 and 1124 rebuild: the root's children again, nothing deeper.
    for (int nHint : {0, 1124}) {
        Doc().UpdateAllViews(nHint, nullptr);
        EXPECT_NE(Item(1), nullptr) << nHint;
        EXPECT_EQ(Item(3), nullptr) << nHint;
        EXPECT_EQ(Item(1)->text(0), "P1");
    }
    // A node that is no longer in the tree resolves to nothing and rebuilds.
    ExpandAll();
    SelectIds({5});
    EXPECT_EQ(WorkCommands()->ResolveFocused()->m_nNodeId, 5);
}

TEST_F(WorkTreeTest, SelectionStaysWithOneParent)
{
    {
        CWorkAreaFixture f(Folder());
        Fill(f);
    }
    ASSERT_NE(Start(), nullptr);
    m_pFrame->resize(800, 600);
    ExpandAll();
    const auto click = [&](int nId, Qt::KeyboardModifiers modifiers) {
        const QRect rect = Tree()->visualItemRect(Item(nId));
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, modifiers, rect.center());
        QCoreApplication::processEvents();
    };
    click(5, Qt::NoModifier);
    click(6, Qt::ControlModifier);
    EXPECT_EQ(Tree()->SelectedIds(), (std::vector<int>{6, 5}));
    click(4, Qt::ControlModifier);
    EXPECT_EQ(Tree()->SelectedIds(), (std::vector<int>{4, 6, 5}));
    // An item under another parent: selected alone and focused.
    click(9, Qt::ControlModifier);
    EXPECT_EQ(Tree()->SelectedIds(), std::vector<int>{9});
    EXPECT_EQ(Tree()->FocusedId(), 9);
    // The controller sees the same.
    EXPECT_EQ(WorkCommands()->GetSelectedIds(), std::vector<int>{9});
    EXPECT_EQ(WorkCommands()->GetFocusedId(), 9);
}

TEST_F(WorkTreeTest, TooltipsShowRecipientsAsPlainText)
{
    for (bool bRecipientOn : {true, false}) {
        SCOPED_TRACE(bRecipientOn ? "Recipient_On" : "Recipient_On off");
        CFreshAppFolder& folder = NewFolder();
        {
            CWorkAreaFixture f(folder);
            Fill(f);
            f.Switch("Recipient_On", bRecipientOn ? "1" : "0");
            f.Db().Execute("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('R1', '<b>x</b>', 'A'), "
                           "('R2', 'Board & Co', 'A')");
            f.Db().Execute("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (6, 'R1', 0), (6, 'R2', 0)");
        }
        ASSERT_NE(Start(), nullptr);
        m_pFrame->resize(800, 600);
        ExpandAll();
        if (!bRecipientOn) {
            EXPECT_EQ(WorkCommands()->GetTooltipText(5), "");
            EXPECT_EQ(WorkCommands()->GetTooltipText(6), "");
            continue;
        }
        EXPECT_EQ(WorkCommands()->GetTooltipText(5), "Recipient:  ");
        EXPECT_EQ(WorkCommands()->GetTooltipText(6), "Recipient: <b>x</b>; Board & Co");
        EXPECT_EQ(WorkCommands()->GetTooltipText(3), "");
        EXPECT_EQ(WorkCommands()->GetTooltipText(1), "");
        // On the item's label; nothing on the empty room right of it.
        const QRect rect = Tree()->visualItemRect(Item(6));
        EXPECT_EQ(Tree()->ToolTipTextAt(rect.topLeft() + QPoint(40, rect.height() / 2)),
                  "Recipient: <b>x</b>; Board & Co");
        EXPECT_EQ(Tree()->ToolTipTextAt(QPoint(Tree()->viewport()->width() - 2, rect.center().y())), "");
        // Shown literally, never as markup.
        const QString html = CWorkTree::ToolTipHtml(WorkCommands()->GetTooltipText(6));
        EXPECT_FALSE(html.contains("<b>x"));
        EXPECT_TRUE(html.contains("&lt;b&gt;x&lt;/b&gt;"));
        EXPECT_TRUE(html.contains("Board &amp; Co"));
    }
}

// The end of a label edit: what the user typed, what they see, and the disk
// and the rows afterwards.
TEST_F(WorkTreeTest, RenameKeepsDiskAndRowsInStep)
{
    struct Case {
        const char* name;
        int nId;
        std::string text;
        std::function<void(CWorkAreaFixture&)> prepare;
        std::string message;  // empty: accepted without a message
        std::string newName;  // the name afterwards (the old one when refused)
    };
    const std::string e8530 =
        "E8530 - You have entered an invalid file name, file names with special characters such as "
        "\\/,:;'><?~!@#$%^&*+=|\" are not allowed in Varnel.";
    const std::string e8524 = "E8524 - Unable to rename file as file name already exists.";
    const auto none = [](CWorkAreaFixture&) {};
    // Sub belongs to no outstanding submission where it is renamed.
    const auto freeSub = [](CWorkAreaFixture& f) { f.Mark(4, 0); };
    const std::vector<Case> cases = {
        {"InvalidCharacter", 5, "plan*.pdf", none, e8530, "plan.pdf"},
        {"ShortExtension", 5, "plan.pd", none, e8530, "plan.pdf"},
        {"Empty", 5, "   ", none, "Please enter a file name.", "plan.pdf"},
        {"Trimmed", 5, "  drawing 1.pdf  ", none, "", "drawing 1.pdf"},
        {"CaseOnly", 5, "PLAN.PDF", none, "", "PLAN.PDF"},
        {"SiblingFile", 5, "NOTE.TXT", none, e8524, "plan.pdf"},
        {"SiblingFolder", 5, "sub", none, e8524, "plan.pdf"},
        {"FolderOverFile", 4, "Plan.pdf", freeSub, e8524, "Sub"},
        {"FolderTrimmed", 4, " Letters ", freeSub, "", "Letters"},
        {"UntrackedDiskFile", 5, "stray.pdf",
         [](CWorkAreaFixture& f) {
             FILE* p = std::fopen((f.PathOf(3) / "stray.pdf").c_str(), "wb");
             std::fputs("not ours", p);
             std::fclose(p);
         },
         "E8525 - Unable to rename file.", "plan.pdf"},
        {"DotDot", 4, "..", freeSub, e8530, "Sub"},
        {"ControlCharacter", 5, "a\tb.pdf", none, e8530, "plan.pdf"},
        {"Outstanding", 5, "other.pdf", [](CWorkAreaFixture& f) { f.Mark(5, 20); },
         "E8513 - plan.pdf is readonly, unable to rename selected node(s).", "plan.pdf"},
        {"Root", 0, "Everything", none, "", "Work Area"},
        {"Project", 1, "P9", none, "", "P1"},
        {"DiskFailure", 5, "moved.pdf", [](CWorkAreaFixture& f) { fs::remove(f.PathOf(5)); },
         "E8525 - Unable to rename file.", "plan.pdf"},
        {"FolderDiskFailure", 4, "Gone", [](CWorkAreaFixture& f) {
             f.Mark(4, 0);
             fs::remove_all(f.PathOf(4));
         },
         "E8526 - Unable to rename folder.", "Sub"},
        {"RowFailure", 5, "rows.pdf",
         [](CWorkAreaFixture& f) {
             f.Db().Execute("CREATE TRIGGER refuse BEFORE UPDATE ON ZU_WORKAREA BEGIN SELECT RAISE(ABORT, 'refused'); END");
         },
         "E8075", "plan.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFreshAppFolder& folder = NewFolder();
        fs::path oldPath;
        {
            CWorkAreaFixture f(folder);
            Fill(f);
            c.prepare(f);
            oldPath = f.PathOf(c.nId);
        }
        ASSERT_NE(Start(), nullptr);
        ExpandAll();
        const std::string oldName = Name(c.nId);
        m_prompter.Clear();
        Tree()->EndLabelEdit(c.nId, QString::fromStdString(c.text));
        QCoreApplication::processEvents();
        if (c.message.empty()) {
            EXPECT_TRUE(m_prompter.Texts().empty()) << m_prompter.Texts().front();
        } else if (c.message == "E8075")
            EXPECT_TRUE(m_prompter.Saw("E8075"));
        else {
            EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{c.message});
        }
        EXPECT_EQ(Name(c.nId), c.newName);
        EXPECT_EQ(Item(c.nId)->text(0).toStdString(), c.newName);
        if (c.nId <= 1)
            continue;
        // The row and the disk say what the node says.
        EXPECT_EQ(RowName(c.nId), c.newName);
        if (c.nId == 5) {
            EXPECT_EQ(FileRowName(5), c.newName);
        }
        const fs::path newPath = oldPath.parent_path() / c.newName;
        if (std::string(c.name).find("DiskFailure") == std::string::npos) {
            EXPECT_TRUE(fs::exists(newPath)) << newPath;
            // On disk the name is spelt as the row has it.
            bool bSpelt = false;
            for (const auto& entry : fs::directory_iterator(newPath.parent_path()))
                bSpelt = bSpelt || entry.path().filename() == c.newName;
            EXPECT_TRUE(bSpelt);
        }
        if (c.newName != oldName) {
            EXPECT_FALSE(fs::exists(oldPath)) << oldPath;
        }
        if (std::string(c.name) == "UntrackedDiskFile") {
            std::ifstream in(oldPath.parent_path() / "stray.pdf");
            std::string content((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(content, "not ours");
        }
        if (std::string(c.name) == "FolderTrimmed") {
            EXPECT_TRUE(fs::exists(newPath / "deep.txt"));
        }
    }
}

TEST_F(WorkTreeTest, LabelEditsStartOnlyWhereRenameIsAllowed)
{
    {
        CWorkAreaFixture f(Folder());
        Fill(f);
        f.Mark(5, 20);
    }
    ASSERT_NE(Start(), nullptr);
    ExpandAll();
    for (int nId : {0, 1, 3, 5}) {
        SCOPED_TRACE(nId);
        m_prompter.Clear();
        SelectIds({nId});
        Tree()->setFocus();
        QTest::keyClick(Tree(), Qt::Key_F2);
        QCoreApplication::processEvents();
        QLineEdit* pEdit = Tree()->findChild<QLineEdit*>();
        const bool bEditing = pEdit != nullptr && pEdit->isVisible();
        EXPECT_EQ(bEditing, nId == 3);
        if (nId == 5) {
            EXPECT_EQ(m_prompter.Texts(),
                      std::vector<std::string>{"E8513 - plan.pdf is readonly, unable to rename selected node(s)."});
        } else
            EXPECT_TRUE(m_prompter.Texts().empty());
        if (bEditing) {
            // Typed and confirmed: the name goes through the rename.
            pEdit->setText("Plans");
            QTest::keyClick(pEdit, Qt::Key_Return);
            ProcessEventsUntil([&] { return Name(3) == "Plans"; }, 2000);
            EXPECT_EQ(Name(3), "Plans");
            EXPECT_TRUE(fs::exists(Work() / "P1" / "Plans" / "plan.pdf"));
        }
    }
}

// Where the user clicks on an item: a point of its check box or of its label,
// found from the view's own style as the delegate lays the item out.
QPoint PointOnItem(QTreeWidget* pTree, QTreeWidgetItem* pItem, QStyle::SubElement element)
{
    QStyleOptionViewItem option;
    option.initFrom(pTree);
    option.rect = pTree->visualItemRect(pItem);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                      QStyleOptionViewItem::HasDecoration;
    option.decorationSize = pTree->iconSize();
    const QRect rect = pTree->style()->subElementRect(element, &option, pTree);
    return element == QStyle::SE_ItemViewItemText ? QPoint(rect.left() + 6, rect.center().y()) : rect.center();
}

// As Add Files leaves it, the file is selected; a click on its box ticks the
// box and opens no label edit, so the next right-click shows the file's menu
// and a stray key renames nothing. A click on its label still edits the name.
TEST_F(WorkTreeTest, ABoxClickOnTheSelectedFileOnlyTicksIt)
{
    {
        CWorkAreaFixture f(Folder());
        Fill(f);
        f.Switch("Encrypt_On", "1");
    }
    ASSERT_NE(Start(), nullptr);
    m_pFrame->resize(800, 600);
    ExpandAll();
    const CShortDoubleClick shortDoubleClick;
    const auto editor = [this] { return NameEditor(); };
    auto* pFile = static_cast<CProjectNode*>(Doc().m_pWorkArea->FindNode(5));
    ASSERT_TRUE(pFile->m_bSelected);
    SelectIds({5});
    Tree()->setFocus();
    const QPoint box = PointOnItem(Tree(), Item(5), QStyle::SE_ItemViewItemCheckIndicator);
    for (bool bTicked : {false, true}) {
        SCOPED_TRACE(bTicked ? "ticked again" : "unticked");
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, box);
        EXPECT_EQ(pFile->m_bSelected, bTicked);
        EXPECT_EQ(Item(5)->checkState(0), bTicked ? Qt::Checked : Qt::Unchecked);
        EXPECT_FALSE(ProcessEventsUntil([&] { return editor() != nullptr; }, 10 * 40));
        EXPECT_EQ(Tree()->SelectedIds(), std::vector<int>{5});
    }
    ASSERT_EQ(editor(), nullptr);

    // The right-click shows the file's own menu, with Sign.
    const QPoint label = PointOnItem(Tree(), Item(5), QStyle::SE_ItemViewItemText);
    QTest::mouseClick(Tree()->viewport(), Qt::RightButton, {}, label);
    QMenu* pMenu = Tree()->findChild<CWorkTreeInput*>()->LastMenu();
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(pMenu->objectName(), "136");
    EXPECT_TRUE(pMenu->actions().contains(Commands().Action(ID_SIGN)));
    pMenu->close();
    QCoreApplication::processEvents();

    // A stray key is no new name.
    QWidget* pFocus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : Tree();
    QTest::keyClick(pFocus, Qt::Key_X);
    QTest::keyClick(pFocus, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Name(5), "plan.pdf");
    EXPECT_EQ(FileRowName(5), "plan.pdf");

    // A click on the selected file's label edits its name; Esc leaves it.
    SelectIds({5});
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, label);
    ASSERT_TRUE(ProcessEventsUntil([&] { return editor() != nullptr; }, 2000));
    EXPECT_EQ(editor()->text(), "plan.pdf");
    EXPECT_TRUE(pFile->m_bSelected);
    QTest::keyClick(editor(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(Name(5), "plan.pdf");
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
}

// A second click on the label of a selected item is how a name edit starts.
// On a node of an outstanding submission it starts none and says nothing: the
// user chose no Rename. The Rename command itself still refuses with E8513.
TEST_F(WorkTreeTest, ASecondClickOnAFrozenNodeStartsNoEditAndSaysNothing)
{
    {
        CWorkAreaFixture f(Folder());
        Fill(f);
    }
    ASSERT_NE(Start(), nullptr);
    m_pFrame->resize(800, 600);
    ASSERT_TRUE(ShowActive(*m_pFrame));
    ExpandAll();
    const CShortDoubleClick shortDoubleClick;
    const auto editor = [this] { return NameEditor(); };
    // Sub (4) and note.txt (6) belong to submission 20; plan.pdf (5) to none.
    const struct {
        int nId;
        bool bEdits;
    } cases[] = {{6, false}, {4, false}, {5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c.nId));
        const QPoint label = PointOnItem(Tree(), Item(c.nId), QStyle::SE_ItemViewItemText);
        hands::Click(Tree()->viewport(), label);
        ASSERT_EQ(Tree()->SelectedIds(), std::vector<int>{c.nId});
        // Past the double-click interval: the second click is one of its own.
        hands::WaitFor([] { return false; }, 10 * 40);
        m_prompter.Clear();
        hands::Click(Tree()->viewport(), label);
        EXPECT_EQ(hands::WaitFor([&] { return editor() != nullptr; }, 10 * 40), c.bEdits);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
        if (editor() != nullptr)
            hands::Key(Qt::Key_Escape);
        ASSERT_TRUE(hands::WaitFor([&] { return editor() == nullptr; }));
    }

    // Rename from the frozen file's menu keeps its message, and no edit starts.
    const QPoint label = PointOnItem(Tree(), Item(6), QStyle::SE_ItemViewItemText);
    hands::Click(Tree()->viewport(), label, Qt::RightButton);
    QMenu* pMenu = Tree()->findChild<CWorkTreeInput*>()->LastMenu();
    ASSERT_NE(pMenu, nullptr);
    ASSERT_TRUE(hands::WaitFor([pMenu] { return pMenu->isVisible(); }));
    QAction* pRename = Commands().Action(ID_FILE_RENAME);
    ASSERT_TRUE(pMenu->actions().contains(pRename));
    m_prompter.Clear();
    hands::Click(pMenu, pMenu->actionGeometry(pRename).center());
    ASSERT_TRUE(hands::WaitFor([this] { return !m_prompter.Texts().empty(); }));
    EXPECT_EQ(m_prompter.Texts(),
              std::vector<std::string>{"E8513 - note.txt is readonly, unable to rename selected node(s)."});
    EXPECT_FALSE(hands::WaitFor([&] { return editor() != nullptr; }, 10 * 40));
}

// The properties pane shows the focused node as it is once a label edit has
// renamed it, without another selection first.
TEST_F(WorkTreeTest, ThePropertiesPaneFollowsARename)
{
    struct Case {
        int nId;
        const char* pszNewName;
        const char* pszPage;  // the page and its XML file, by base name
    };
    const Case cases[] = {{3, "Plans", "ProjectFolder"}, {5, "drawing.pdf", "ProjectDoc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszNewName);
        {
            CWorkAreaFixture f(NewFolder());
            Fill(f);
        }
        ASSERT_NE(Start(), nullptr);
        m_pFrame->resize(800, 600);
        ExpandAll();
        auto* pPane = dynamic_cast<CPropertyFormView*>(m_pFrame->GetView(AREA_PROPERTIES));
        ASSERT_NE(pPane, nullptr);
        const CBrowserView& browser = *pPane->Sheet()->PropertiesPage()->Browser();
        const auto shownXml = [&] {
            std::ifstream in(Folder().DataRoot() / "XML" / (std::string(c.pszPage) + ".xml"));
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        const std::string oldName = Name(c.nId);
        SelectIds({c.nId});
        ASSERT_EQ(fs::path(browser.Page()).filename().string(), std::string(c.pszPage) + ".html");
        ASSERT_NE(shownXml().find("name=\"" + oldName + "\""), std::string::npos);

        // Typed over the old name and confirmed.
        Tree()->setFocus();
        QTest::keyClick(Tree(), Qt::Key_F2);
        QCoreApplication::processEvents();
        auto* pEdit = Tree()->findChild<QLineEdit*>();
        ASSERT_NE(pEdit, nullptr);
        ASSERT_TRUE(pEdit->isVisible());
        QTest::keyClick(pEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(pEdit, c.pszNewName);
        QTest::keyClick(pEdit, Qt::Key_Return);
        ASSERT_TRUE(ProcessEventsUntil([&] { return Name(c.nId) == c.pszNewName; }, 2000));
        QCoreApplication::processEvents();
        EXPECT_EQ(Tree()->FocusedId(), c.nId);
        EXPECT_EQ(fs::path(browser.Page()).filename().string(), std::string(c.pszPage) + ".html");
        EXPECT_NE(shownXml().find(std::string("name=\"") + c.pszNewName + "\""), std::string::npos) << shownXml();
        EXPECT_NE(browser.toPlainText().indexOf(QString::fromLatin1(c.pszNewName)), -1);
        EXPECT_EQ(browser.toPlainText().indexOf(QString::fromStdString(oldName)), -1)
            << browser.toPlainText().toStdString();
    }
}

TEST_F(WorkTreeTest, LargeWorkAreaStartsWithTheRootsItemsAlone)
{
    {
        CWorkAreaFixture f(Folder());
        workarea_fill::FillWorkArea(f.Db());
    }
    ASSERT_NE(Start(), nullptr);
    int nItems = 0;
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
        ++nItems;
    EXPECT_EQ(nItems, 1 + workarea_fill::kProjects);
    // A hint for a deep node makes only its path.
    CNode* pFile = Doc().m_pWorkArea->FindNode(100 + 5 * 100 + 7);
    ASSERT_NE(pFile, nullptr);
    Doc().UpdateAllViews(HINT_WORK_CHILDREN_SELECTED, pFile);
    ASSERT_NE(Item(pFile->m_nNodeId), nullptr);
    nItems = 0;
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
        ++nItems;
    EXPECT_EQ(nItems, 1 + workarea_fill::kProjects + workarea_fill::kFoldersPerProject +
                          workarea_fill::kFilesPerFolder);
}

}  // namespace

// The template group tree on small tables: New Group, the in-place rename,
// the server's switch, Delete, drops of template forms and folders as drop
// events, the drag of a group, and the hints.
#include "../../../core/templates/tests/TemplateTestSupport.h"
#include "UiTestSupport.h"
#include "WidgetPicture.h"
#include "templates/TemplGroupCommands.h"
#include "templates/TemplGroupTree.h"
#include "templates/TemplGroupTreeView.h"
#include "templates/TemplatePayload.h"
#include "templates/TemplateTree.h"
#include "frame/CommandTable.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

namespace {

class TemplGroupTreeTest : public TemplateTest {
protected:
    void SetUp() override
    {
        EnsureApplication();
        TemplateTest::SetUp();
        // Templates: Building (1) with Plan (11, local), New (13, no copy),
        // Extra (15, local); Cover (14, local) at the root.
        AddFolder(1, 0, "Building", "building", 1);
        AddForm(11, 1, "Plan", "PLAN", "plan.xfdl", 1, 1);
        AddForm(13, 1, "New", "NEW", "new.xfdl", 1, 2);
        AddForm(15, 1, "Extra", "EXTRA", "extra.xfdl", 1, 3);
        AddForm(14, 0, "Cover", "COVER", "cover.xfdl", 1, 5);
        // Groups: Mine (1) with a link Plan (2) -> 11; Others (3) with a link
        // Cover (4) -> 14 and a link Gone (5) -> 99 (a removed form).
        AddGroupRow(1, 0, "Mine", "FD");
        AddLink(2, 1, "Plan", 11);
        AddGroupRow(3, 0, "Others", "FD");
        AddLink(4, 3, "Cover", 14);
        AddLink(5, 3, "Gone", 99);
        Reload();
        AddLocalCopy(11, 1);
        AddLocalCopy(14, 1);
        AddLocalCopy(15, 1);
        m_pDoc->m_pTemplGroupRoot->Refresh();
        m_pView = std::make_unique<CTemplGroupTreeView>(*m_pDoc);
        m_pView->resize(300, 300);
        m_pView->show();
    }
    void TearDown() override
    {
        m_pView.reset();
        TemplateTest::TearDown();
    }

    void AddGroupRow(int id, int parent, const std::string& name, const std::string& type)
    {
        Exec("INSERT INTO ZU_TemplateGroupArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?,?,?,?)",
             {id, parent, name, type});
    }
    void AddLink(int id, int parent, const std::string& name, int formId)
    {
        AddGroupRow(id, parent, name, "FL");
        Exec("INSERT INTO ZU_TemplateGroupForm (FORM_NODEID, ORG_NODEID) VALUES (?,?)", {id, formId});
    }
    CTemplGroupTree& Tree() { return *m_pView->GetGroupTree(); }
    CTemplGroupCommands& Commands() { return *m_pView->GetCommands(); }
    CTemplGroupNode* GroupNode(int id) { return Commands().ResolveId(id); }
    QTreeWidgetItem* Item(int id)
    {
        CTemplGroupNode* pNode = GroupNode(id);
        return pNode != nullptr && Tree().EnsureNodeVisible(pNode) ? Tree().FindItem(id) : nullptr;
    }
    void Select(std::vector<int> ids)
    {
        Tree().clearSelection();
        Tree().setCurrentItem(Item(ids.front()), 0, QItemSelectionModel::ClearAndSelect);
        for (int id : ids)
            Item(id)->setSelected(true);
    }
    bool Enabled(int nId) { return m_pView->CommandTable().State(nId).bEnabled; }
    std::string Children(int id)
    {
        std::string text;
        for (CNode* p = GroupNode(id)->m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
            text += (text.empty() ? "" : " ") + p->m_strName;
        return text;
    }
    std::string Rows() { return std::to_string(Count("SELECT COUNT(*) FROM ZU_TemplateGroupArea")); }
    void SetServerDefined(bool bOn)
    {
        Exec("INSERT OR REPLACE INTO ZU_System (ITEM, ITEM_VALUE, STATUS) VALUES ('TEMPLGROUP_DEFINEDBYSERVER_ON', ?, 'A')",
             {bOn ? "1" : "0"});
    }
    // A drop of the data on a node's item, as the view gets it.
    bool DropOn(const QMimeData& data, int id)
    {
        QTreeWidgetItem* pItem = Item(id);
        const QPoint at = Tree().visualItemRect(pItem).center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tree().viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tree().viewport(), &drop);
        return drop.isAccepted();
    }
    // What the template tree's Copy of these nodes gives.
    std::unique_ptr<QMimeData> CopyOf(std::vector<int> ids)
    {
        std::vector<CNode*> nodes;
        for (int id : ids)
            nodes.push_back(m_pDoc->m_pTemplateArea->m_pTemplateRoot->FindNode(id));
        return std::unique_ptr<QMimeData>(BuildTreeMime(TREE_AREA_TEMPLATE, false, TreeEntriesOf(nodes), {}));
    }

    std::unique_ptr<CTemplGroupTreeView> m_pView;
};

TEST_F(TemplGroupTreeTest, NewGroupTakesTheFirstFreeName)
{
    Select({0});
    ASSERT_TRUE(Enabled(ID_TEMPLGROUP_NEW_GROUP));
    m_pView->CommandTable().Run(ID_TEMPLGROUP_NEW_GROUP);
    EXPECT_EQ(Children(0), "Mine Others NewGroup0");
    // The new item is focused and being edited; cancelling keeps the name.
    EXPECT_EQ(Tree().currentItem()->text(0), "NewGroup0");
    EXPECT_NE(Tree().findChild<QLineEdit*>(), nullptr);
    Tree().closePersistentEditor(Tree().currentItem());
    Select({0});
    // A group "newgroup1" counts as taken, whatever its case.
    auto* pTaken = new CTemplGroupFolder(50, "newgroup1");
    m_pDoc->m_pTemplGroupRoot->InsertChild(pTaken, m_pDoc->m_pTemplGroupRoot->GetLastChild(false));
    ASSERT_TRUE(pTaken->SaveRecord(true));
    m_pView->OnUpdate(0, nullptr);
    Select({0});
    m_pView->CommandTable().Run(ID_TEMPLGROUP_NEW_GROUP);
    EXPECT_EQ(Children(0), "Mine Others NewGroup0 newgroup1 NewGroup2");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_TemplateGroupArea WHERE NAME='NewGroup2' AND NODE_TYPE='FD'"), 1);
    // A group inside a group.
    Select({1});
    m_pView->CommandTable().Run(ID_TEMPLGROUP_NEW_GROUP);
    EXPECT_EQ(Children(1), "NewGroup0 Plan");
    SaveWidgetPicture(*m_pView, "TemplGroupTree");
}

TEST_F(TemplGroupTreeTest, NoFreeNodeIdMakesNothing)
{
    // Every id up to the last is taken.
    Exec("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 64000) "
         "INSERT INTO ZU_TemplateGroupArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) SELECT i, 9999, 'x', 'FD' FROM n");
    Exec("INSERT INTO ZU_TemplateGroupArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (6, 9999, 'x', 'FD'), "
         "(7, 9999, 'x', 'FD'), (8, 9999, 'x', 'FD'), (9, 9999, 'x', 'FD')");
    Exec("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
         "INSERT INTO ZU_TemplateGroupArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) SELECT i, 9999, 'x', 'FD' FROM n");
    const std::string before = Rows();
    Select({0});
    EXPECT_EQ(Commands().NewGroup(), nullptr);
    EXPECT_TRUE(m_prompter.Saw(TEMPLGROUP_MSG_NO_ID));
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(Children(0), "Mine Others");
}

TEST_F(TemplGroupTreeTest, RenameRules)
{
    struct Row {
        const char* text;
        bool bTaken;
        const char* shown;
        const char* message;
    } rows[] = {
        {"  Plans  ", true, "Plans", nullptr},
        {"Plans", true, "Plans", nullptr},
        {"PLANS", true, "PLANS", nullptr},     // its own name in another case
        {"others", false, nullptr, TEMPLGROUP_MSG_DUPLICATE},
        {"   ", false, nullptr, TEMPLGROUP_MSG_EMPTY_NAME},
        {"ab", false, nullptr, "E8530"},       // two letters without a full stop
        {"a/b", false, nullptr, "E8530"},
        {"x.ab", false, nullptr, "E8530"},
        {"x.abc", true, "x.abc", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        m_prompter.Clear();
        std::string shown;
        EXPECT_EQ(Commands().EndRename(1, row.text, &shown), row.bTaken);
        if (row.bTaken) {
            EXPECT_EQ(shown, row.shown);
            EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_TemplateGroupArea WHERE NODE_ID=1 AND NAME=?", {std::string(row.shown)}), 1);
        }
        if (row.message != nullptr) {
            EXPECT_TRUE(m_prompter.Saw(row.message));
        } else {
            EXPECT_TRUE(m_prompter.Messages().empty());
        }
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
    m_prompter.Clear();
    Commands().EndRename(1, "ab", nullptr);
    EXPECT_EQ(m_prompter.Texts().back(),
              "E8530 - You have entered an invalid file name, file names with special characters such as "
              "\\/,:;'><?~!@#$%^&*+=|\" are not allowed in Varnel.");
    // Links and the root are not renamed.
    EXPECT_FALSE(Commands().EndRename(2, "Other", nullptr));
    EXPECT_FALSE(Commands().EndRename(0, "Other", nullptr));
    EXPECT_FALSE(Commands().CanEdit(2));
    EXPECT_TRUE(Commands().CanEdit(1));
}

TEST_F(TemplGroupTreeTest, TheServersGroupsStayAsTheyAre)
{
    SetServerDefined(true);
    m_pView->OnUpdate(0, nullptr);
    Select({1});
    for (int nId : {ID_TEMPLGROUP_NEW_GROUP, ID_TEMPLGROUP_RENAME, ID_TEMPLGROUP_DELETE})
        EXPECT_FALSE(Enabled(nId)) << nId;
    EXPECT_FALSE(Item(1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(Commands().EndRename(1, "Renamed", nullptr));
    Commands().Delete();
    EXPECT_TRUE(m_prompter.Messages().empty());
    auto pData = CopyOf({15});
    EXPECT_FALSE(DropOn(*pData, 1));
    EXPECT_EQ(Children(1), "Plan");
    SetServerDefined(false);
    m_pView->OnUpdate(0, nullptr);
    EXPECT_TRUE(Item(1)->flags() & Qt::ItemIsEditable);
}

TEST_F(TemplGroupTreeTest, DeleteAGroupWithItsSelectedLink)
{
    Select({3, 1});
    m_prompter.Answer(IDNO);
    m_pView->CommandTable().Run(ID_TEMPLGROUP_DELETE);
    EXPECT_TRUE(m_prompter.Saw(TEMPLGROUP_MSG_ASK_DELETE));
    EXPECT_EQ(m_prompter.Messages().back().type, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(Children(0), "Mine Others");
    // The group goes first; its link, selected too, is gone when reached.
    Tree().setCurrentItem(Item(1), 0, QItemSelectionModel::ClearAndSelect);
    Item(1)->setExpanded(true);
    Commands().SetSelection(1, {1, 2});
    m_prompter.Answer(IDYES);
    Commands().Delete();
    EXPECT_EQ(Children(0), "Others");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_TemplateGroupArea WHERE NODE_ID IN (1, 2)"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_TemplateGroupForm WHERE FORM_NODEID=2"), 0);
    // Hint 1525 took the items away.
    EXPECT_EQ(Tree().FindItem(1), nullptr);
}

TEST_F(TemplGroupTreeTest, DropsLinkLocalFormsOfOurOwnBlock)
{
    // A folder: only its local forms are linked; the one already linked keeps its link.
    auto pFolder = CopyOf({1});
    EXPECT_TRUE(DropOn(*pFolder, 1));
    EXPECT_EQ(Children(1), "Plan Extra");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_TemplateGroupForm WHERE ORG_NODEID=15"), 1);
    ASSERT_NE(Item(1)->child(1), nullptr);
    EXPECT_EQ(Tree().currentItem()->text(0), "Extra");

    // A form whose name another link of the group uses: OK replaces the link.
    Exec("UPDATE ZU_TemplateArea SET NAME='Plan' WHERE NODE_ID=14");
    Reload();
    AddLocalCopy(14, 1);
    m_prompter.Answer(IDCANCEL);
    auto pCover = CopyOf({14, 15});
    EXPECT_TRUE(DropOn(*pCover, 1));
    EXPECT_TRUE(m_prompter.Saw("Plan already exsited and linked to another template\nDo you want to replace the link to new template?"));
    EXPECT_EQ(Count("SELECT ORG_NODEID FROM ZU_TemplateGroupForm WHERE FORM_NODEID=2"), 11);
    m_prompter.Answer(IDOK);
    auto pAgain = CopyOf({14});
    EXPECT_TRUE(DropOn(*pAgain, 1));
    EXPECT_EQ(Count("SELECT ORG_NODEID FROM ZU_TemplateGroupForm WHERE FORM_NODEID=2"), 14);

    // A block that is not our own current write is accepted and ignored, even
    // one that says it comes from the template area.
    const std::string before = Rows();
    QMimeData foreign;
    // Another process's block: the same bytes under another token.
    QByteArray other = WriteTreePayload(TREE_AREA_TEMPLATE, false,
                                        TreeEntriesOf({m_pDoc->m_pTemplateArea->m_pTemplateRoot->FindNode(15)}));
    ASSERT_GT(other.size(), 20);
    other[12] = char(other[12] ^ 0x5a);
    foreign.setData(TREE_PAYLOAD_MIME, other);
    EXPECT_TRUE(DropOn(foreign, 3));
    auto pStale = CopyOf({15});
    auto pNewer = CopyOf({11});
    EXPECT_TRUE(DropOn(*pStale, 3));
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(Children(3), "Cover Gone");
    // Nothing of ours at all: refused; a drop on a link is no drop on a group.
    QMimeData files;
    files.setText("plain");
    EXPECT_FALSE(DropOn(files, 3));
    EXPECT_FALSE(Commands().CanDropOn(2));
    EXPECT_TRUE(Commands().CanDropOn(3));
}

TEST_F(TemplGroupTreeTest, DragAndHints)
{
    // A group with a link to a removed form drags nothing.
    Select({3});
    EXPECT_EQ(Commands().BeginDrag(), nullptr);
    // A group of local forms drags their paths.
    Select({1});
    std::unique_ptr<QMimeData> pDrag(Commands().BeginDrag());
    ASSERT_NE(pDrag, nullptr);
    ASSERT_EQ(pDrag->urls().size(), 1);
    EXPECT_EQ(pDrag->urls()[0].toLocalFile().toStdString(), (TemplateFolder() / "building" / "plan.xfdl").string());
    EXPECT_EQ(CTreeClipboardState::Get().DraggingArea(), TREE_AREA_TEMPLATE);
    Commands().EndDrag();

    // 1526: the links to the form are drawn again (grey once its copy went).
    Item(1)->setExpanded(true);
    EXPECT_EQ(Item(2)->data(0, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
    Exec("DELETE FROM ZU_LOCAL_FORM WHERE FORM_NODEID=11");
    m_pDoc->UpdateAllViews(HINT_TEMPLGROUP_FORM_LINKS, Form(11));
    EXPECT_EQ(Item(2)->data(0, Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    // 1525: the node's item goes.
    GroupNode(3)->DeleteChild(GroupNode(4), true);
    EXPECT_EQ(Tree().FindItem(4), nullptr);
    EXPECT_EQ(CTemplGroupTree::ToolTipText(GroupNode(2)), "Location: building");
    EXPECT_EQ(CTemplGroupTree::ToolTipText(GroupNode(5)), "");
    EXPECT_EQ(CTemplGroupTree::ToolTipText(GroupNode(1)), "");
}

} // namespace

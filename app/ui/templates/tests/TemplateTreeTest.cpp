// The template tree on small template tables: how items look, the check-box
// mark, the stored expand states, Mark and UnMark, the menus, Copy and the
// drag, and deleting local forms.
#include "../../../core/templates/tests/TemplateTestSupport.h"
#include "UiTestSupport.h"
#include "WidgetPicture.h"
#include "frame/CommandTable.h"
#include "templates/TemplateTree.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace {

namespace fs = std::filesystem;

class TemplateTreeTest : public TemplateTest {
protected:
    void SetUp() override
    {
        EnsureApplication();
        TemplateTest::SetUp();
        //   Template Area
        //     Building (1, creatable, expanded)
        //       Plan (11)        local, current        black
        //       Old (12)         local, older copy     red
        //       New (13)         no copy, marked       grey, checked
        //       Extra (15)       local
        //       Sub (2, not creatable, collapsed)
        //         Deep (21)      no copy               grey
        //     Cover (14)         local
        AddFolder(1, 0, "Building", "building", 1);
        AddFolder(2, 1, "Sub", "sub", 9);
        AddForm(11, 1, "Plan", "PLAN", "plan.xfdl", 1, 1);
        AddForm(12, 1, "Old", "OLD", "old.xfdl", 3, 2);
        AddForm(13, 1, "New", "NEW", "new.xfdl", 1, 3);
        AddForm(15, 1, "Extra", "EXTRA", "extra.xfdl", 1, 4);
        AddForm(21, 2, "Deep", "DEEP", "deep.xfdl", 1, 1);
        AddForm(14, 0, "Cover", "COVER", "cover.xfdl", 1, 5);
        Exec("UPDATE ZU_TemplateFolder SET CREATABLE=1, EXPAND=1 WHERE NODE_ID=1");
        Exec("UPDATE ZU_TemplateFolder SET CREATABLE=0, EXPAND=0 WHERE NODE_ID=2");
        Exec("UPDATE ZU_Form SET SELECTED=1, DESCRIPTION='The new form' WHERE FORM_NODEID=13");
        Reload();
        AddLocalCopy(11, 1);
        AddLocalCopy(12, 2);
        AddLocalCopy(14, 1);
        AddLocalCopy(15, 1);
        m_pTree = std::make_unique<CTemplateTree>(*m_pDoc);
        m_pTree->resize(300, 400);
        m_pTree->show();
        m_pTree->Rebuild();
    }
    void TearDown() override
    {
        m_pTree.reset();
        TemplateTest::TearDown();
    }

    QTreeWidgetItem* Item(int id) { return m_pTree->FindKey(CTemplateKey{0, id}); }
    void Select(std::vector<int> ids)
    {
        m_pTree->clearSelection();
        for (int id : ids)
            Item(id)->setSelected(true);
        m_pTree->setCurrentItem(Item(ids.front()), 0, QItemSelectionModel::NoUpdate);
        for (int id : ids)
            Item(id)->setSelected(true);
    }
    CTemplateCommands& Commands() { return m_pTree->Commands(); }
    void SetDragFolderOff() { SetSwitch("Drag_TemplateFolder_On", false); }
    bool Enabled(int nId) { return m_pTree->CommandTable().State(nId).bEnabled; }
    long long Selected(int id) { return Count("SELECT SELECTED FROM ZU_Form WHERE FORM_NODEID=?", {id}); }
    long long Expand(int id) { return Count("SELECT EXPAND FROM ZU_TemplateFolder WHERE NODE_ID=?", {id}); }

    std::unique_ptr<CTemplateTree> m_pTree;
};

TEST_F(TemplateTreeTest, ItemsShowCopiesMarksAndExpandStates)
{
    struct Row {
        int id;
        QColor colour;
        QVariant check;
        const char* image;
    } rows[] = {
        {11, QColor(0, 0, 0), QVariant(), "icons/135"},
        {12, QColor(255, 0, 0), QVariant(), "icons/135"},
        {13, QColor(128, 128, 128), QVariant(int(Qt::Checked)), "icons/135"},
        {21, QColor(128, 128, 128), QVariant(int(Qt::Unchecked)), "icons/135"},
        {1, QColor(), QVariant(), "icons/134"},
        {2, QColor(), QVariant(), "icons/283"},
        {0, QColor(), QVariant(), "icons/182"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        QTreeWidgetItem* pItem = Item(row.id);
        ASSERT_NE(pItem, nullptr);
        EXPECT_EQ(pItem->data(0, Qt::ForegroundRole).value<QColor>(), row.colour);
        EXPECT_EQ(pItem->data(0, Qt::CheckStateRole).isNull(), row.check.isNull());
        if (!row.check.isNull()) {
            EXPECT_EQ(pItem->data(0, Qt::CheckStateRole).toInt(), row.check.toInt());
        }
        const QString image = pItem->data(0, CAreaTree::ImageRole).toString();
        EXPECT_TRUE(image == row.image || image == "shell") << image.toStdString();
    }
    EXPECT_TRUE(Item(0)->isExpanded());
    EXPECT_TRUE(Item(1)->isExpanded());
    EXPECT_FALSE(Item(2)->isExpanded());
    EXPECT_EQ(CTemplateTree::ToolTipText(Form(13)), "The new form");
    EXPECT_EQ(CTemplateTree::ToolTipText(Folder(1)), "Building");
    SaveWidgetPicture(*m_pTree, "TemplateTree");

    // Rebuilding wrote nothing: only the user's expand stores a state.
    EXPECT_EQ(Expand(2), 0);
    Item(2)->setExpanded(true);
    EXPECT_EQ(Expand(2), 1);
    Item(1)->setExpanded(false);
    EXPECT_EQ(Expand(1), 0);
    m_pTree->Rebuild();
    EXPECT_FALSE(Item(1)->isExpanded());
    EXPECT_EQ(Expand(1), 0);

    // Only local forms with ShowLocalFormOnly.
    m_config.m_bShowLocalFormOnly = true;
    m_pTree->Rebuild();
    EXPECT_EQ(Item(13), nullptr);
    EXPECT_EQ(Item(21), nullptr);
    EXPECT_NE(Item(11), nullptr);
}

TEST_F(TemplateTreeTest, CheckBoxClickAndMarkWriteTheMark)
{
    // A user's click on the check box.
    Item(21)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(Selected(21), 1);
    Item(13)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Selected(13), 0);
    // Mark on the folder: every form without a copy below it.
    Select({1});
    ASSERT_TRUE(Enabled(ID_TEMPL_MARK));
    m_pTree->CommandTable().Run(ID_TEMPL_MARK);
    EXPECT_EQ(Selected(13), 1);
    EXPECT_EQ(Selected(21), 1);
    EXPECT_EQ(Selected(11), 0);
    EXPECT_EQ(Item(13)->checkState(0), Qt::Checked);
    Select({13, 11});
    m_pTree->CommandTable().Run(ID_TEMPL_UNMARK);
    EXPECT_EQ(Selected(13), 0);
    EXPECT_EQ(Selected(21), 1);
    // A form that has gone since its item was made does nothing.
    Commands().OnCheckBox(CTemplateKey{0, 99}, true);
    Commands().OnCheckBox(CTemplateKey{1, 13}, true);
    EXPECT_EQ(Selected(13), 0);
}

TEST_F(TemplateTreeTest, MenusAsATable)
{
    using Ids = std::vector<int>;
    struct Row {
        Ids selection;
        int nMenu;
        int nPopup;
        Ids enabled;
    } rows[] = {
        {{0}, 0, 0, {}},
        {{1}, 187, 0, {ID_TEMPL_COPY, ID_TEMPL_MARK, ID_TEMPL_UNMARK}},
        {{11}, 184, 0, {ID_TEMPL_OPEN, ID_TEMPL_OPEN_WITH, ID_TEMPL_COPY, ID_TEMPL_DELETE}},
        {{13}, 184, 0, {ID_TEMPL_MARK, ID_TEMPL_UNMARK}},
        {{11, 12}, 184, 1, {ID_TEMPL_COPY, ID_TEMPL_DELETE}},
        {{11, 13}, 184, 1, {ID_TEMPL_COPY, ID_TEMPL_MARK, ID_TEMPL_UNMARK}},
        {{2, 11}, 187, 0, {ID_TEMPL_COPY, ID_TEMPL_MARK, ID_TEMPL_UNMARK}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.selection.front());
        Select(row.selection);
        const CTemplateMenu menu = Commands().ContextMenu();
        EXPECT_EQ(menu.nMenu, row.nMenu);
        EXPECT_EQ(menu.nPopup, row.nPopup);
        Ids enabled;
        for (int nId : menu.ids)
            if (Enabled(nId))
                enabled.push_back(nId);
        EXPECT_EQ(enabled, row.enabled);
        std::unique_ptr<QMenu> pMenu(m_pTree->MakeContextMenu());
        EXPECT_EQ(pMenu == nullptr, row.nMenu == 0);
    }
    // Copy of a folder with no local form only with Drag_TemplateFolder_On.
    Select({2});
    EXPECT_TRUE(Enabled(ID_TEMPL_COPY));
    SetDragFolderOff();
    EXPECT_FALSE(Enabled(ID_TEMPL_COPY));
}

TEST_F(TemplateTreeTest, CopyAndDragGiveTheLocalFormsAndTheNodes)
{
    QGuiApplication::clipboard()->clear();
    Select({11, 13, 12});
    m_pTree->CommandTable().Run(ID_TEMPL_COPY);
    const QMimeData* pData = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(pData, nullptr);
    const CTreeOffer offer = ReadTreeOffer(pData);
    EXPECT_EQ(offer.kind, CTreeOffer::OWN);
    EXPECT_EQ(offer.nArea, TREE_AREA_TEMPLATE);
    EXPECT_FALSE(offer.bMove);
    // In tree order, each node with its serial.
    ASSERT_EQ(offer.entries.size(), 3u);
    std::vector<int> ids;
    for (const CTreeEntry& entry : offer.entries) {
        ids.push_back(entry.nNodeId);
        EXPECT_EQ(entry.nSerial, Commands().Resolve(CTemplateKey{0, entry.nNodeId})->m_nSerial);
    }
    EXPECT_EQ(ids, (std::vector<int>{11, 12, 13}));
    // Only the local forms travel as files.
    ASSERT_EQ(pData->urls().size(), 2);
    EXPECT_EQ(pData->urls()[0].toLocalFile().toStdString(), (TemplateFolder() / "building" / "plan.xfdl").string());

    // Nothing to copy: our earlier block leaves the clipboard, nothing is placed.
    SetDragFolderOff();
    Select({2});
    Commands().OnCopy();
    EXPECT_FALSE(ClipboardHoldsOwnBlock());

    // A folder's drag does not ask the switch; the template area drags until
    // the drag ends.
    Select({2});
    std::unique_ptr<QMimeData> pDrag(Commands().BeginDrag());
    ASSERT_NE(pDrag, nullptr);
    EXPECT_EQ(CTreeClipboardState::Get().DraggingArea(), TREE_AREA_TEMPLATE);
    EXPECT_TRUE(pDrag->urls().isEmpty());
    EXPECT_EQ(ReadTreeOffer(pDrag.get()).entries.size(), 1u);
    Commands().EndDrag();
    EXPECT_EQ(CTreeClipboardState::Get().DraggingArea(), TREE_AREA_NONE);
    // A drag with a root selected does not start.
    Select({0});
    EXPECT_EQ(Commands().BeginDrag(), nullptr);
}

TEST_F(TemplateTreeTest, DeleteLocalFormsAsksAndStopsAtAFailure)
{
    const fs::path plan = TemplateFolder() / "building" / "plan.xfdl";
    const fs::path old = TemplateFolder() / "building" / "old.xfdl";
    const fs::path extra = TemplateFolder() / "building" / "extra.xfdl";
    Select({11, 12});
    ASSERT_TRUE(Enabled(ID_TEMPL_DELETE));
    m_prompter.Answer(IDCANCEL);
    m_pTree->CommandTable().Run(ID_TEMPL_DELETE);
    EXPECT_TRUE(m_prompter.Saw("Do you want to delete selected local form(s)?"));
    EXPECT_EQ(m_prompter.Messages().back().type, unsigned(MB_OKCANCEL | MB_ICONQUESTION));
    EXPECT_TRUE(fs::exists(plan));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_LOCAL_FORM"), 4);

    // The second form's file cannot go: a folder with something in it stands there.
    fs::remove(old);
    fs::create_directories(old / "inside");
    Select({11, 12, 15});
    m_prompter.Answer(IDOK);
    m_pTree->CommandTable().Run(ID_TEMPL_DELETE);
    EXPECT_FALSE(fs::exists(plan));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_LOCAL_FORM WHERE FORM_NODEID=11"), 0);
    EXPECT_EQ(Item(11)->data(0, Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    EXPECT_TRUE(m_prompter.Saw("E8506"));
    // Its row went first; the third form is untouched.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_LOCAL_FORM WHERE FORM_NODEID=12"), 0);
    EXPECT_TRUE(fs::exists(extra));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ZU_LOCAL_FORM WHERE FORM_NODEID=15"), 1);
    // A link hint for each form whose item was drawn again.
    EXPECT_NE(std::find_if(m_hints.begin(), m_hints.end(),
                           [this](const auto& h) { return h.first == HINT_TEMPLGROUP_FORM_LINKS && h.second == Form(11); }),
              m_hints.end());
}

} // namespace

// The Work Area's context menus and what the mouse does on the tree.
#include "WorkEditingSupport.h"
#include "IniFile.h"
#include "Prompter.h"
#include "workarea/ProjectDoc.h"

#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>

namespace {

constexpr int S = -1;  // separator
constexpr int P = -2;  // popup "Create Folder..."
constexpr int E = -3;  // end of the popup

class WorkMenuTest : public WorkEditingTest {
protected:
    // Flattens the menu for a selection into one vector, so a single comparison covers entries,
    // order and separators. The marks S, P and E are negative to stay apart from command ids;
    // whatever stands between P and E belongs to the popup.
    std::vector<int> LayoutFor(const std::vector<int>& ids)
    {
        std::vector<CNode*> nodes;
        for (int id : ids)
            nodes.push_back(Node(id));
        return Editing().Menus().MenuFor(nodes).Layout();
    }
    void AddDefinition(int id, int parent, const std::string& name, int nSort = 0)
    {
        Exec("INSERT INTO ZU_Folder (FOLDER_NODEID, PARENT_NODEID, NAME, SORT_ORDER) VALUES (?,?,?,?)",
             {id, parent, name, nSort});
    }
};

TEST_F(WorkMenuTest, MenusByNodeKindAndSelection)
{
    StandardLayout();
    AddProject(20, "P2", true);
    AddFolder(8, 1, "Drawings", true, "P1/Drawings", 1, 500);
    // Folder 8 was added with 500 as its definition, so its popup lists the children of 500.
    // Definition 510 has no such parent and must not appear there.
    AddDefinition(500, 0, "Drawings");
    AddDefinition(501, 500, "Site", 2);
    AddDefinition(502, 500, "Plan", 1);
    AddDefinition(503, 500, "Gone");
    // With sort order 0, definition 503 would come before Plan (1) and Site (2). Its status 'D'
    // keeps it out, which leaves two entries, ID_CREATE_FOLDER_FIRST and the id after it.
    Exec("UPDATE ZU_Folder SET STATUS='D' WHERE FOLDER_NODEID=503");
    AddDefinition(510, 0, "Top");
    Start();
    struct Case {
        const char* name;
        std::vector<int> ids;
        std::vector<int> layout;
    };
    const Case cases[] = {
        // Project_On: no Paste on the root, "Create Folder..." removed; the
        // switches of the fresh installation drop New Project (CreateProject_On)
        // and New Ancillary Project (Case_On).
        {"root", {0}, {ID_ADD_EXISTING_PROJECT}},
        {"unregistered project", {1}, {ID_EDIT_PASTE, S, ID_EDIT_DELETE, S, ID_PROJECT_PROPERTIES}},
        {"registered project", {20}, {ID_UPDATE_PROJECT_PROFILE, S, ID_EDIT_PASTE, S, ID_EDIT_DELETE, S,
                                      ID_SET_FOLDER_RECIPIENT, ID_PROJECT_PROPERTIES}},
        {"fixed folder from a definition",
         {8},
         {ID_SUBMIT, S, P, ID_CHOOSE_FOLDERS, S, ID_CREATE_FOLDER_FIRST, ID_CREATE_FOLDER_FIRST + 1, E, ID_ADD_FILES, S,
          ID_EDIT_PASTE, S, ID_EDIT_DELETE, ID_FOLDER_RENAME, S, ID_SELECT_ALL_FILES, S, ID_CHECKLIST,
          ID_SET_FOLDER_RECIPIENT}},
        {"subfolder",
         {3},
         {ID_ADD_FILES, S, ID_FOLDER_CUT, ID_FOLDER_COPY, ID_EDIT_PASTE, S, ID_EDIT_DELETE, ID_FOLDER_RENAME, S,
          ID_SELECT_ALL_FILES, S, ID_SET_FOLDER_RECIPIENT}},
        {"file",
         {4},
         {ID_OPEN, ID_OPEN_WITH, S, ID_FILE_CUT, ID_FILE_COPY, S, ID_EDIT_DELETE, ID_FILE_RENAME, S,
          ID_SET_FILE_RECIPIENT, S, ID_FILE_PROPERTIES}},
        {"projects", {1, 20}, {ID_EDIT_PASTE, S, ID_EDIT_DELETE}},
        {"folders", {3, 7}, {ID_FOLDER_CUT, ID_FOLDER_COPY, S, ID_EDIT_DELETE, S, ID_SELECT_ALL_FILES, S,
                             ID_SET_FOLDER_RECIPIENT}},
        {"fixed folders", {2, 6}, {ID_EDIT_DELETE, S, ID_SELECT_ALL_FILES, S, ID_SET_FOLDER_RECIPIENT}},
        {"files and a folder", {3, 4}, {ID_FILE_CUT, ID_FILE_COPY, S, ID_EDIT_DELETE}},
    };
    // EXPECT lets the loop go on after a mismatch, and the case name tells which selection failed.
    for (const Case& c : cases)
        EXPECT_EQ(LayoutFor(c.ids), c.layout) << c.name;
    // The entries carry their definitions, in SORT_ORDER.
    const CContextMenu menu = Editing().Menus().MenuFor({Node(8)});
    // The lower-case spelling checks that the popup is found whatever the case of its title.
    const CMenuEntry* pPopup = menu.FindPopup("create folder...");
    ASSERT_NE(pPopup, nullptr);
    // Items 0 and 1 are ID_CHOOSE_FOLDERS and the separator, so the first definition stands at
    // index 2.
    EXPECT_EQ(pPopup->items[2].text, "Plan");
    EXPECT_EQ(pPopup->items[2].nDefinitionId, 502);
    // A fixed folder from a template folder keeps the popup, disabled.
    EXPECT_FALSE(Editing().Menus().MenuFor({Node(2)}).FindPopup(WORK_CREATE_FOLDER_POPUP)->bEnabled);
}

TEST_F(WorkMenuTest, SwitchesPruneAndFill)
{
    StandardLayout();
    // 105 definitions are five more than the popup takes, so the limit is really reached.
    for (int i = 0; i < 105; ++i)
        AddDefinition(1000 + i, 0, "D" + std::to_string(1000 + i), i);
    SetSwitch("Project_On", "0");
    SetSwitch("Encrypt_On", "1");
    SetSwitch("Recipient_On", "0");
    SetSwitch("Workarea_SelFile_Checkbox_On", "0");
    SetSwitch("SUBFOLDER_ON", "1");
    SetSwitch("Case_On", "1");
    SetSwitch("Correspondence_On", "1");
    Start();
    // Without projects the root takes files and offers the top definitions,
    // at most 100 of them.
    const CContextMenu root = Editing().Menus().MenuFor({Node(0)});
    EXPECT_FALSE(root.Has(ID_NEW_PROJECT));
    EXPECT_TRUE(root.Has(ID_NEW_ANCILLARY_PROJECT));
    EXPECT_TRUE(root.Has(ID_EDIT_PASTE));
    const CMenuEntry* pPopup = root.FindPopup(WORK_CREATE_FOLDER_POPUP);
    ASSERT_NE(pPopup, nullptr);
    // ID_CHOOSE_FOLDERS, a separator and 100 definitions make 102 items. The last one uses up the
    // id range reserved for definitions; a longer list would run into ids beyond
    // ID_CREATE_FOLDER_LAST.
    ASSERT_EQ(pPopup->items.size(), 102u);
    EXPECT_EQ(pPopup->items.back().nId, ID_CREATE_FOLDER_LAST);
    // Compared with the file menu of the test above, the three signature commands come in and the
    // recipient command goes, and no doubled separator is left where it stood.
    EXPECT_EQ(LayoutFor({4}), (std::vector<int>{ID_OPEN, ID_OPEN_WITH, S, ID_FILE_CUT, ID_FILE_COPY, S,
                                                 ID_EDIT_DELETE, ID_FILE_RENAME, S, ID_SIGN, ID_EXTRACT_ORIGINAL,
                                                 ID_VERIFY_SIGNATURE, S, ID_FILE_PROPERTIES}));
    // Losing both the select-all and the recipient entries empties the end of this menu, so the
    // separators before them must go too.
    EXPECT_EQ(LayoutFor({3}), (std::vector<int>{ID_CREATE_SUBFOLDER, ID_ADD_FILES, S, ID_FOLDER_CUT, ID_FOLDER_COPY,
                                                 ID_EDIT_PASTE, S, ID_EDIT_DELETE, ID_FOLDER_RENAME}));
    const CContextMenu fixed = Editing().Menus().MenuFor({Node(2)});
    EXPECT_TRUE(fixed.Has(ID_CORRESPONDENCE));
    // A root without definitions has the popup disabled.
    Exec("DELETE FROM ZU_Folder");
    // The menu is asked for again because the definitions have changed since the first one was
    // built.
    EXPECT_FALSE(Editing().Menus().MenuFor({Node(0)}).FindPopup(WORK_CREATE_FOLDER_POPUP)->bEnabled);
}

TEST_F(WorkMenuTest, TheMouseOnTheTree)
{
    StandardLayout();
    AddFile(8, 2, "sent.pdf", "P1/Plans/sent.pdf", "S", 4);
    Start();
    // Qt gives an empty rectangle for an item inside a collapsed parent, so everything is expanded
    // before any point is computed.
    Tree()->expandAll();
    QCoreApplication::processEvents();
    const auto pointOn = [&](int id) {
        QTreeWidgetItem* pItem = Item(id);
        const QRect rect = Tree()->visualItemRect(pItem);
        // 40 pixels in from the left edge keeps the press on the item but off its check box.
        return QPoint(rect.left() + 40, rect.center().y());
    };
    // Right click on an item that is not selected selects it, then the menu opens.
    Select({3});
    const QPoint onFile = pointOn(4);
    QMouseEvent right(QEvent::MouseButtonPress, onFile, Tree()->viewport()->mapToGlobal(onFile), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Tree()->viewport(), &right);
    EXPECT_EQ(Commands().GetSelectedIds(), std::vector<int>{4});
    QMenu* pMenu = Input()->LastMenu();
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(pMenu->objectName(), "136");
    // Opening the menu does not block the test, so events are processed until it shows, for a
    // limited time.
    ProcessEventsUntil([&] { return pMenu->isVisible(); }, 1000);
    SaveWidgetPicture(*pMenu, "MenuWorkDoc");
    pMenu->close();
    for (int id : {0, 1, 2}) {
        const QPoint at = pointOn(id);
        QMouseEvent press(QEvent::MouseButtonPress, at, Tree()->viewport()->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tree()->viewport(), &press);
        ASSERT_NE(Input()->LastMenu(), nullptr);
        ProcessEventsUntil([&] { return Input()->LastMenu()->isVisible(); }, 1000);
        SaveWidgetPicture(*Input()->LastMenu(), "Menu" + Input()->LastMenu()->objectName().toStdString());
        Input()->LastMenu()->close();
    }

    // A click on the check box: a file toggles, one of an outstanding submission does not.
    const auto clickBox = [&](int id) {
        QTreeWidgetItem* pItem = Item(id);
        // The style is asked where it draws the check box, so the click does not depend on a fixed
        // offset. Without HasCheckIndicator among the features it would reserve no room for one.
        QStyleOptionViewItem option;
        option.initFrom(Tree());
        option.rect = Tree()->visualItemRect(pItem);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                          QStyleOptionViewItem::HasDecoration;
        option.decorationSize = Tree()->iconSize();
        const QPoint at =
            Tree()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, Tree()).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, Tree()->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tree()->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Tree()->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tree()->viewport(), &release);
    };
    ASSERT_FALSE(static_cast<CProjectNode*>(Node(4))->m_bSelected);
    clickBox(4);
    EXPECT_TRUE(static_cast<CProjectNode*>(Node(4))->m_bSelected);
    // The toggle must reach the table as well as the node in memory.
    EXPECT_EQ(Count("SELECT SELECTED FROM ZU_WORKAREA WHERE NODE_ID=4"), 1);
    clickBox(8);
    EXPECT_FALSE(static_cast<CProjectNode*>(Node(8))->m_bSelected);

    // A double click opens a file with its viewer, never a folder.
    std::vector<std::string> opened;
    // Records the arguments instead of starting a program; returning true reports a successful
    // start.
    SetViewerStarter([&](const std::string&, const std::vector<std::string>& args) {
        opened.insert(opened.end(), args.begin(), args.end());
        return true;
    });
    Exec("INSERT INTO ZU_VIEWER (EXTENSION, VIEWER, STATUS) VALUES ('dwg', '/usr/bin/true', 'A')");
    ASSERT_TRUE(CIniFile(m_folder.IniFile()).WriteString("Application", INI_TRUSTED_VIEWERS, "/usr/bin/true"));
    // The folder goes first: had it opened anything, its path would be at the front of the list
    // instead of a.dwg. Each point is computed inside the loop, since a double click may collapse
    // folder 3 and shift the rows below.
    for (int id : {3, 4}) {
        const QPoint at = pointOn(id);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, Tree()->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Tree()->viewport(), &twice);
    }
    // The starter refers to the local list, so it is removed before an ASSERT can leave the test.
    SetViewerStarter({});
    ASSERT_FALSE(opened.empty());
    EXPECT_NE(opened.front().find("a.dwg"), std::string::npos);
    EXPECT_EQ(Commands().GetFocusedId(), 4);
}

TEST_F(WorkMenuTest, MessagesShowTheirTextAsItStands)
{
    EnsureApplication();
    // Without the test prompter, ShowMessage opens a real message box.
    SetPrompter(nullptr);
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // ShowMessage blocks until its box is closed, so the timer is set beforehand and fires inside
    // the box's own event loop. Accepting the box there lets the call return.
    QTimer::singleShot(0, [&] {
        for (QWidget* pWidget : QApplication::topLevelWidgets())
            if (auto* pBox = qobject_cast<QMessageBox*>(pWidget); pBox != nullptr && pBox->isVisible()) {
                shown = pBox->text();
                format = pBox->textFormat();
                pBox->accept();
            }
    });
    ShowMessage("E8519 - <b>x</b> is readonly, unable to drop files.", MB_OK);
    SetPrompter(&m_prompter);
    EXPECT_EQ(shown, "E8519 - <b>x</b> is readonly, unable to drop files.");
    // text() returns the tags whatever the format, so only this check proves that they are
    // displayed and not taken as bold. Starting from AutoText shows that the value came from the
    // box.
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(WorkMenuTest, FileExistsDialog)
{
    EnsureApplication();
    CFileExistDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "File already exist");
    auto* pKeep = dlg.findChild<QCheckBox*>("1236");
    ASSERT_NE(pKeep, nullptr);
    // Keeping the attributes is the default; a user must clear the box to have them reset.
    EXPECT_TRUE(pKeep->isChecked());
    EXPECT_EQ(pKeep->text(), "Keep existing file attributes");
    auto* pIcon = dlg.findChild<QLabel*>("1250");
    ASSERT_NE(pIcon, nullptr);
    EXPECT_FALSE(pIcon->pixmap().isNull());
    // show() returns at once, unlike exec(), so the picture can be taken without anyone answering
    // the dialog.
    dlg.show();
    SaveWidgetPicture(dlg, "FileExists");
}

}  // namespace

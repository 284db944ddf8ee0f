#pragma once
// The template group tree: the root "Template Group Area", the user's groups
// and their links to template forms (grey when the form has no local copy,
// black when it has one). Only groups can be renamed in place, and only while
// the service does not define the groups; links to template forms are dragged
// out, and template forms or folders dropped onto a group are linked into it.
// Items hold node ids; building items blocks the tree's signals.

#include "trees/AreaTree.h"
#include "trees/FileIconCache.h"

class CTemplGroupCommands;
class CTemplGroupNode;
class QMenu;

class CTemplGroupTree : public CAreaTree {
    Q_OBJECT
public:
    CTemplGroupTree(CTemplGroupCommands& commands, QWidget* pParent = nullptr);
    ~CTemplGroupTree() override;

    CNode* GetRootNode() const override;
    CTemplGroupCommands& Commands() const { return m_commands; }

    // Deletes every item and inserts the root with its subtree, expanded.
    void Rebuild();
    // The item of a node just made: under its parent's item, focused.
    void InsertNewNode(CTemplGroupNode* pNode, bool bEdit);
    // Sets the image and colour of the node's item again.
    void RefreshItem(QTreeWidgetItem* pItem);
    // Starts the in-place edit of the focused item.
    void EditFocused();
    // The tooltip of a node: "Location: " and the template folder of a link's
    // form; empty otherwise. At most 79 characters.
    static QString ToolTipText(const CNode* pNode);
    // The context menu for a click on the item, made of the table's actions.
    QMenu* MakeContextMenu(QTreeWidgetItem* pClicked);
    // The table whose actions the menus show (the main window's when there is
    // one).
    void SetCommandTable(class CCommandTable* pTable) { m_pTable = pTable; }

protected:
    void UpdateItemAppearance(QTreeWidgetItem* pItem, const CNode* pNode) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    bool viewportEvent(QEvent* pEvent) override;

private:
    CTemplGroupCommands& m_commands;
    CFileIconCache m_icons;
    class CCommandTable* m_pTable = nullptr;
};

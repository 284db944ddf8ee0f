#pragma once
// The tree control of the Submitted Area view: the root, projects,
// submissions, folders and submitted files as items that hold node ids, made
// lazily. Nothing is edited in place, no item has a check box, and nothing
// can be dropped here. A right click shows the node's menu made of the main
// window's actions; a double click opens a file; a drag offers copies only.

#include "trees/AreaTree.h"
#include "trees/FileIconCache.h"

#include <QHash>
#include <QIcon>

class CCommandTable;
class CSubmitTreeCommands;
class QMenu;

class CSubmitTree : public CAreaTree {
    Q_OBJECT
public:
    CSubmitTree(CSubmitTreeCommands& commands, QWidget* pParent = nullptr);
    ~CSubmitTree() override;

    CNode* GetRootNode() const override;

    // Every item again from the root: the root's item, expanded, nothing selected.
    void Rebuild();
    // The node's item under pParent (last); with bSelect it becomes the
    // focused one and is scrolled into view.
    QTreeWidgetItem* InsertNode(const CNode* pNode, QTreeWidgetItem* pParent, bool bSelect);
    // Text and picture again, focused, its children's items made again.
    void RefreshItem(QTreeWidgetItem* pItem);

    // The table whose actions the menus show.
    void SetCommandTable(CCommandTable* pTable) { m_pTable = pTable; }
    // Right click at a point of the viewport: the item there is focused and
    // selected, then its menu pops up (not waited for).
    void OnRightClick(const QPoint& point);
    // The last menu shown (nullptr when none).
    QMenu* LastMenu() const { return m_pMenu; }
    // The item whose picture or label is at the point; nullptr elsewhere.
    QTreeWidgetItem* HitItem(const QPoint& point) const;

protected:
    void UpdateItemAppearance(QTreeWidgetItem* pItem, const CNode* pNode) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    QMenu* BuildMenu();
    void StartDrag();

    CSubmitTreeCommands& m_commands;
    CFileIconCache m_fileIcons;
    QHash<QString, QIcon> m_pictures;
    CCommandTable* m_pTable = nullptr;
    QMenu* m_pMenu = nullptr;
    QPoint m_pressPoint;
    bool m_bPressed = false;
    bool m_bCtrlAtPress = false;
};

#pragma once
// The tree control of the area views: a multi-selection QTreeWidget whose
// items hold node ids (never pointers), with an index from id to item. Items
// are made lazily: an item's children are made when it is first expanded (or
// when a path to a node must be shown), so a large area costs only what is on
// screen. A multiple selection is kept to the children of one parent. Colours,
// check boxes and icons are item roles the subclasses set; the tree never
// toggles a check box itself.

#include <QTreeWidget>
#include <functional>
#include <unordered_map>
#include <vector>

class CNode;

class CAreaTree : public QTreeWidget {
    Q_OBJECT
public:
    // Item roles beside Qt's own.
    enum : int {
        NodeIdRole = Qt::UserRole,      // the node id (int)
        FilledRole = Qt::UserRole + 1,  // the children's items were made (bool)
        ImageRole = Qt::UserRole + 2,   // which picture the item shows (QString)
    };

    explicit CAreaTree(QWidget* pParent = nullptr);
    ~CAreaTree() override;

    // The area's root node (nullptr: an empty tree).
    virtual CNode* GetRootNode() const = 0;

    static int NodeIdOf(const QTreeWidgetItem* pItem);
    // The item of a node id, or nullptr.
    QTreeWidgetItem* FindItem(int nNodeId) const;
    // The node an item shows, found by the path of ids from the root; nullptr
    // when the path no longer leads to it.
    CNode* ResolveItem(const QTreeWidgetItem* pItem) const;

    // Deletes every item.
    void DeleteAllItems();
    // Every item made again: the root's item expanded with its children.
    void RebuildFromRoot();
    // Deletes an item with its subtree.
    void DeleteItem(QTreeWidgetItem* pItem);
    // A new item for the node under pParent (top level when nullptr), after
    // pAfter (last when nullptr), its children to be made when it expands.
    QTreeWidgetItem* InsertItem(const CNode* pNode, QTreeWidgetItem* pParent, QTreeWidgetItem* pAfter = nullptr);
    // Makes the children's items of an item that has none yet.
    void FillItem(QTreeWidgetItem* pItem);
    // Deletes the children's items and makes them again from the node.
    void RefillItem(QTreeWidgetItem* pItem);

    // The node's item scrolled into view (TRUE), or the chain of its
    // ancestors' items made and expanded until the node has one (TRUE) or
    // cannot (FALSE: the node is not below the root; nothing changes).
    bool EnsureNodeVisible(const CNode* pNode);
    // Makes the last item of the node's subtree in tree order (descending
    // through each last child, making only that path) the focused one alone.
    void FocusLastOfSubtree(QTreeWidgetItem* pItem);
    // Makes the item the focused one and the only selected one.
    void FocusItem(QTreeWidgetItem* pItem);

    // Whether a point of the viewport lies on the item's check box (false
    // for an item without one).
    bool IsOnCheckBox(const QTreeWidgetItem* pItem, const QPoint& point) const;

    // The focused item's node id (-1) and the selected items' ids in tree order.
    int FocusedId() const;
    std::vector<int> SelectedIds() const;

signals:
    // The focused item or the selection changed (after the one-parent rule).
    void SelectionStateChanged();

protected:
    // Sets text, icon, check box and colour of an item from its node.
    virtual void UpdateItemAppearance(QTreeWidgetItem* pItem, const CNode* pNode) = 0;
    // Appearance of the children's items made together (subclasses may read
    // what they need of the tables once for all of them).
    virtual void UpdateChildrenAppearance(const std::vector<std::pair<QTreeWidgetItem*, const CNode*>>& items);

    void OnSelChanged();

private:
    void Unindex(QTreeWidgetItem* pItem);
    void OnItemExpanded(QTreeWidgetItem* pItem);

    std::unordered_map<int, QTreeWidgetItem*> m_index;
    bool m_bInSelectionRule = false;
};

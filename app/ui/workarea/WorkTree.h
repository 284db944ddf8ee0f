#pragma once
// The tree control of the Work Area view: the root, the projects, their folders
// and work files as items that hold node ids. Items are made lazily; what a
// hint or a refresh must show (a new project, the last item of a rebuilt
// subtree) is made along its path alone. Pictures, check boxes and colours
// come from the controller's looks; a name is edited in place only where the
// controller allows a rename, and the end of the edit goes to the controller.

#include "trees/AreaTree.h"
#include "trees/FileIconCache.h"

#include <string>

class CWorkTreeCommands;
struct CWorkItemLook;

class CWorkTree : public CAreaTree {
    Q_OBJECT
public:
    CWorkTree(CWorkTreeCommands& commands, QWidget* pParent = nullptr);
    ~CWorkTree() override;

    CNode* GetRootNode() const override;

    // Every item again from the root: the root's item, expanded.
    void Rebuild();
    // The node's item under pParent (last), or the one it already has once
    // the parent's children are made; with bSelect the last item of its
    // subtree becomes the focused one.
    QTreeWidgetItem* InsertNode(const CNode* pNode, QTreeWidgetItem* pParent, bool bSelect);
    // Appearance, then the children's items again, the last item of the
    // subtree focused (when the node has children).
    void RefreshItem(QTreeWidgetItem* pItem);
    // RefreshItem of the node's item, or of the nearest ancestor that has one.
    void RefreshNode(const CNode* pNode);
    using CAreaTree::UpdateItemAppearance;
    void UpdateItemAppearance(QTreeWidgetItem* pItem);

    // The tooltip of the item at a point of the viewport (plain text; empty
    // when the point is on no item's picture, box or label).
    std::string ToolTipTextAt(const QPoint& point);
    // A plain text as the tooltip shows it: escaped, one line.
    static QString ToolTipHtml(const std::string& text);

    // The end of a label edit, handled once the editor has closed.
    void EndLabelEdit(int nNodeId, const QString& text);

signals:
    // A label edit ended; bAccepted tells whether the name was taken.
    void LabelEditEnded(int nNodeId, bool bAccepted);

protected:
    void UpdateItemAppearance(QTreeWidgetItem* pItem, const CNode* pNode) override;
    void UpdateChildrenAppearance(const std::vector<std::pair<QTreeWidgetItem*, const CNode*>>& items) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* pEvent) override;
    bool viewportEvent(QEvent* pEvent) override;

private:
    void ApplyLook(QTreeWidgetItem* pItem, const CNode* pNode, const CWorkItemLook& look);

    CWorkTreeCommands& m_commands;
    CFileIconCache m_fileIcons;
};

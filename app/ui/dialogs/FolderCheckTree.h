#pragma once
// The tree of folder definitions in the Create Folders dialog: items hold
// definition ids; a definition that may be ticked shows a check box, the
// others are grey without one. The boxes change only through the tick rules:
// a click on a box, or Space on the focused item, asks them and shows every
// item whose tick changed.

#include <QTreeWidget>

class CFolderDefNode;
class CFolderDefTicks;

class CFolderCheckTree : public QTreeWidget {
    Q_OBJECT
public:
    enum { DefinitionIdRole = Qt::UserRole + 1 };

    explicit CFolderCheckTree(QWidget* pParent = nullptr);

    // The root's children as top-level items, each with its subtree.
    void Fill(CFolderDefNode& root, CFolderDefTicks& ticks);
    QTreeWidgetItem* FindItem(int nDefinitionId) const;
    // Where an item's box is drawn (empty without a box).
    QRect CheckRect(QTreeWidgetItem* pItem) const;
    // The click on an item's box.
    void ClickCheck(QTreeWidgetItem* pItem);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void InsertSubtree(CFolderDefNode* pNode, QTreeWidgetItem* pParent);
    void UpdateItem(QTreeWidgetItem* pItem);

    CFolderDefTicks* m_pTicks = nullptr;
};

#pragma once
// The template area tree of the form template page: the published forms under
// "Template Area" and, with form publishing on, those still to be published
// under "To_be_published". It shows which forms have a local copy (grey: none,
// red: older than the service's revision, black: current), lets the user mark
// forms for download with check boxes, and offers the commands of
// CTemplateCommands in its context menus (a command scope of its own). Items
// hold keys (tree, node id), never nodes; nothing can be dropped on it.
//
// Only the user writes: building items, applying the stored expand states and
// setting check states block the tree's signals, so only a user's expand or
// click stores EXPAND or SELECTED.

#include "TemplateCommands.h"
#include "trees/AreaTree.h"
#include "trees/FileIconCache.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <optional>

class CCommandTable;
class CTemplateNode;
class QMenu;

class CTemplateTree : public CAreaTree {
    Q_OBJECT
public:
    // Item role of the tree a node belongs to (0 published, 1 to be published).
    enum : int { TreeRole = Qt::UserRole + 10 };

    explicit CTemplateTree(CPalodinDoc& doc, QWidget* pParent = nullptr);
    ~CTemplateTree() override;

    CTemplateCommands& Commands() const { return *m_pCommands; }
    CCommandTable& CommandTable() const { return *m_pTable; }
    CNode* GetRootNode() const override;

    // Deletes every item and inserts both roots with their subtrees, applying
    // the stored expand states; the first root is scrolled into view.
    void Rebuild();
    // Draws the node's item again with its children (hint 1526 for a form).
    void RefreshNode(const CNode* pNode);
    void RefreshKey(const CTemplateKey& key);

    static std::optional<CTemplateKey> KeyOf(const QTreeWidgetItem* pItem);
    QTreeWidgetItem* FindKey(const CTemplateKey& key) const;
    // The tooltip of a node: its name (root, folder), the form's description,
    // "Info" otherwise; at most 79 characters.
    static QString ToolTipText(const CTemplateNode* pNode);
    // The context menu for the selection as it stands, built of the scope's
    // actions with their states (nullptr: no menu).
    QMenu* MakeContextMenu();
    // How many items the last Rebuild made.
    int ItemCount() const { return m_nItems; }

signals:
    // A form's item was drawn again (its links in the template groups follow).
    void FormRefreshed(CNode* pForm);

protected:
    void UpdateItemAppearance(QTreeWidgetItem* pItem, const CNode* pNode) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void startDrag(Qt::DropActions supportedActions) override;
    bool viewportEvent(QEvent* pEvent) override;

private:
    QTreeWidgetItem* MakeItem(CTemplateNode* pNode, int nTree);
    void ApplyExpandStates();
    void OnSelection();
    void OnItemChanged(QTreeWidgetItem* pItem, int nColumn);
    void OnExpandChanged(QTreeWidgetItem* pItem, bool bExpanded);

    CPalodinDoc& m_doc;
    std::unique_ptr<CTemplateCommands> m_pCommands;
    CCommandTable* m_pTable = nullptr;
    CFileIconCache m_icons;
    std::unordered_map<std::string, QIcon> m_pictures;
    std::vector<std::pair<QTreeWidgetItem*, bool>> m_expand;
    int m_nItems = 0;
};

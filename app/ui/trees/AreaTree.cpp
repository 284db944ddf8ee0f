/*
 * Builds tree items from an area's nodes as they are needed and finds the way back from an item to
 * its node. InsertItem and FillItem make items and enter them in m_index, and expanding an item
 * fills it. Items hold only ids, so ResolveItem follows the ids from the root through the current
 * nodes before a node is used. An item has to leave m_index before it is deleted, or FindItem
 * would return a dangling pointer. Changes of focus and selection end in SelectionStateChanged.
 */
#include "AreaTree.h"

#include "Node.h"
#include "widgets/TreeCheckBox.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>

CAreaTree::CAreaTree(QWidget* pParent) : QTreeWidget(pParent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The root's item carries no button of its own (no lines at the root).
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(true);
    connect(this, &QTreeWidget::itemExpanded, this, &CAreaTree::OnItemExpanded);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CAreaTree::OnSelChanged);
    // The one-parent rule answers a change of the selection; a new focused item
    // alone is only told (a Ctrl-click moves the focus before it selects, and
    // the rule applied then would be undone by the click's toggle).
    connect(this, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_bInSelectionRule)
            emit SelectionStateChanged();
    });
}

CAreaTree::~CAreaTree() = default;

int CAreaTree::NodeIdOf(const QTreeWidgetItem* pItem)
{
    if (pItem == nullptr)
        return -1;
    // An item without the role would read as 0, which could pass for an id, so a failed conversion
    // becomes -1.
    bool bOk = false;
    const int nId = pItem->data(0, NodeIdRole).toInt(&bOk);
    return bOk ? nId : -1;
}

QTreeWidgetItem* CAreaTree::FindItem(int nNodeId) const
{
    auto it = m_index.find(nNodeId);
    return it == m_index.end() ? nullptr : it->second;
}

CNode* CAreaTree::ResolveItem(const QTreeWidgetItem* pItem) const
{
    if (pItem == nullptr)
        return nullptr;
    // Collected from the item upwards: item 9 under 4 under root 1 gives {9, 4, 1}. The last entry
    // must match the root, then the loop looks for 4 among its children and 9 among those of 4.
    std::vector<int> path;
    for (const QTreeWidgetItem* p = pItem; p != nullptr; p = p->parent())
        path.push_back(NodeIdOf(p));
    CNode* pNode = GetRootNode();
    if (pNode == nullptr || path.back() != pNode->m_nNodeId)
        return nullptr;
    // Down the path from the root: each id among the children of the one before.
    for (auto it = path.rbegin() + 1; it != path.rend(); ++it) {
        CNode* pChild = pNode->m_pFirstChild;
        while (pChild != nullptr && pChild->m_nNodeId != *it)
            pChild = pChild->m_pNextSibling;
        if (pChild == nullptr)
            return nullptr;
        pNode = pChild;
    }
    return pNode;
}

// Takes the item and the items below it out of the index. It reads ids and children from the items
// themselves, so it must run before they are deleted, but works on items already detached from the
// tree.
void CAreaTree::Unindex(QTreeWidgetItem* pItem)
{
    std::vector<QTreeWidgetItem*> stack{pItem};
    while (!stack.empty()) {
        QTreeWidgetItem* p = stack.back();
        stack.pop_back();
        auto it = m_index.find(NodeIdOf(p));
        // The id may already point to a newer item, as when InsertItem made one before the old one
        // is deleted; that entry has to stay.
        if (it != m_index.end() && it->second == p)
            m_index.erase(it);
        for (int i = 0; i < p->childCount(); ++i)
            stack.push_back(p->child(i));
    }
}

void CAreaTree::DeleteAllItems()
{
    {
        // The inner block keeps the tree silent while m_index still points to items being deleted.
        // It ends before the emit below, which would otherwise be blocked too; listeners then find
        // an empty tree and an empty index.
        const QSignalBlocker block(this);
        clear();
    }
    m_index.clear();
    emit SelectionStateChanged();
}

void CAreaTree::DeleteItem(QTreeWidgetItem* pItem)
{
    if (pItem == nullptr)
        return;
    Unindex(pItem);
    delete pItem;
}

QTreeWidgetItem* CAreaTree::InsertItem(const CNode* pNode, QTreeWidgetItem* pParent, QTreeWidgetItem* pAfter)
{
    auto* pItem = new QTreeWidgetItem;
    pItem->setData(0, NodeIdRole, pNode->m_nNodeId);
    pItem->setData(0, FilledRole, false);
    // No child items exist yet, so the expand button has to be forced on for a node with children;
    // without it the user could not expand the item and so fill it.
    pItem->setText(0, QString::fromStdString(pNode->m_strName));
    pItem->setChildIndicatorPolicy(pNode->m_pFirstChild != nullptr ? QTreeWidgetItem::ShowIndicator
                                                                   : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    if (pParent == nullptr) {
        const int nIndex = pAfter != nullptr ? indexOfTopLevelItem(pAfter) + 1 : topLevelItemCount();
        insertTopLevelItem(nIndex, pItem);
    } else {
        // If pAfter is not a child of pParent, indexOfChild gives -1 and the new item goes first,
        // at index 0.
        const int nIndex = pAfter != nullptr ? pParent->indexOfChild(pAfter) + 1 : pParent->childCount();
        pParent->insertChild(nIndex, pItem);
        pParent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    m_index[pNode->m_nNodeId] = pItem;
    UpdateItemAppearance(pItem, pNode);
    return pItem;
}

void CAreaTree::FillItem(QTreeWidgetItem* pItem)
{
    if (pItem == nullptr || pItem->data(0, FilledRole).toBool())
        return;
    // A node that no longer resolves leaves FilledRole false, so a later call tries again.
    const CNode* pNode = ResolveItem(pItem);
    if (pNode == nullptr)
        return;
    std::vector<std::pair<QTreeWidgetItem*, const CNode*>> made;
    QList<QTreeWidgetItem*> items;
    for (const CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pChildItem = new QTreeWidgetItem;
        pChildItem->setData(0, NodeIdRole, pChild->m_nNodeId);
        pChildItem->setData(0, FilledRole, false);
        pChildItem->setText(0, QString::fromStdString(pChild->m_strName));
        pChildItem->setChildIndicatorPolicy(pChild->m_pFirstChild != nullptr
                                                ? QTreeWidgetItem::ShowIndicator
                                                : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        m_index[pChild->m_nNodeId] = pChildItem;
        made.emplace_back(pChildItem, pChild);
        items << pChildItem;
    }
    // Set for a node without children as well, so that it is not resolved again at each expansion.
    pItem->setData(0, FilledRole, true);
    // The children go in together, so the view handles one insertion instead of one per child.
    // From here on the button follows the real child items.
    pItem->addChildren(items);
    pItem->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // Runs once the items are in the tree, so an override can reach their parent and the tree from
    // them.
    UpdateChildrenAppearance(made);
}

void CAreaTree::UpdateChildrenAppearance(const std::vector<std::pair<QTreeWidgetItem*, const CNode*>>& items)
{
    for (const auto& [pItem, pNode] : items)
        UpdateItemAppearance(pItem, pNode);
}

void CAreaTree::RefillItem(QTreeWidgetItem* pItem)
{
    if (pItem == nullptr)
        return;
    const QList<QTreeWidgetItem*> children = pItem->takeChildren();
    for (QTreeWidgetItem* pChild : children) {
        Unindex(pChild);
        delete pChild;
    }
    // FillItem returns at once for an item marked as filled, so the mark must be cleared first. If
    // the node is gone, the item stays empty and unfilled.
    pItem->setData(0, FilledRole, false);
    FillItem(pItem);
}

void CAreaTree::OnItemExpanded(QTreeWidgetItem* pItem)
{
    FillItem(pItem);
}

bool CAreaTree::EnsureNodeVisible(const CNode* pNode)
{
    if (pNode == nullptr)
        return false;
    // The index matches only the id; ResolveItem confirms that the item's path still leads to this
    // very node.
    if (QTreeWidgetItem* pItem = FindItem(pNode->m_nNodeId); pItem != nullptr && ResolveItem(pItem) == pNode) {
        scrollToItem(pItem);
        return true;
    }
    // The chain from the root down to the node's parent; the node must lie
    // below this tree's root.
    std::vector<const CNode*> chain;
    for (const CNode* p = pNode->m_pParent; p != nullptr; p = p->m_pParent)
        chain.push_back(p);
    // Checked before any item is filled or expanded. The chain starts at the parent, so it is
    // empty for a node without one.
    if (chain.empty() || chain.back() != GetRootNode() || FindItem(chain.back()->m_nNodeId) == nullptr)
        return false;
    // Runs from the root down, because filling one item makes the item the next step looks up. For
    // C under B under root A the chain is {B, A}: A is filled, then B, and then C has an item.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        QTreeWidgetItem* pItem = FindItem((*it)->m_nNodeId);
        if (pItem == nullptr)
            return false;
        FillItem(pItem);
        pItem->setExpanded(true);
    }
    return FindItem(pNode->m_nNodeId) != nullptr;
}

void CAreaTree::FocusLastOfSubtree(QTreeWidgetItem* pItem)
{
    QTreeWidgetItem* pLast = pItem;
    while (pLast != nullptr) {
        // Filled before the children are counted, since an item never expanded has none yet and
        // would pass for a leaf.
        FillItem(pLast);
        if (pLast->childCount() == 0)
            break;
        pLast->setExpanded(true);
        pLast = pLast->child(pLast->childCount() - 1);
    }
    FocusItem(pLast);
}

void CAreaTree::FocusItem(QTreeWidgetItem* pItem)
{
    if (pItem == nullptr)
        return;
    setCurrentItem(pItem, 0, QItemSelectionModel::ClearAndSelect);
    scrollToItem(pItem);
}

bool CAreaTree::IsOnCheckBox(const QTreeWidgetItem* pItem, const QPoint& point) const
{
    return TreeCheckBoxRect(*this, pItem).contains(point);
}

int CAreaTree::FocusedId() const
{
    return NodeIdOf(currentItem());
}

std::vector<int> CAreaTree::SelectedIds() const
{
    std::vector<int> ids;
    // The iterator visits items in tree order, which selectedItems does not promise. It takes a
    // non-const tree, hence the cast, though nothing is changed here.
    for (QTreeWidgetItemIterator it(const_cast<CAreaTree*>(this), QTreeWidgetItemIterator::Selected); *it; ++it)
        ids.push_back(NodeIdOf(*it));
    return ids;
}

// Enforces the one-parent rule by comparing the parent of each selected item with that of the
// focused one. If two items under A are selected and the focus moves to a third under B, only the
// one under B stays selected.
void CAreaTree::OnSelChanged()
{
    if (m_bInSelectionRule)
        return;
    QTreeWidgetItem* pNew = currentItem();
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (pNew != nullptr && selected.size() >= 2) {
        bool bOtherParent = false;
        for (const QTreeWidgetItem* pItem : selected)
            if (pItem->parent() != pNew->parent())
                bOtherParent = true;
        if (bOtherParent) {
            // setCurrentItem raises the selection and focus signals again; the flag stops both
            // handlers, so listeners hear only the single emit at the end.
            m_bInSelectionRule = true;
            setCurrentItem(pNew, 0, QItemSelectionModel::ClearAndSelect);
            m_bInSelectionRule = false;
        }
    }
    emit SelectionStateChanged();
}

// Expansion and selection are not carried over. Listeners hear of the empty selection from
// DeleteAllItems, before the new items exist.
void CAreaTree::RebuildFromRoot()
{
    DeleteAllItems();
    CNode* pRoot = GetRootNode();
    if (pRoot == nullptr)
        return;
    QTreeWidgetItem* pRootItem = InsertItem(pRoot, nullptr);
    FillItem(pRootItem);
    pRootItem->setExpanded(true);
}

/*
 * Mirrors a tree of definition nodes as tree items and keeps their check boxes in step with the
 * tick rules. Fill stores the rules and inserts the items recursively; a mouse press on a box or
 * the Space key then goes through ClickCheck, which lets the rules change the ticks and refreshes
 * the items they report. Items carry just an id, and UpdateItem reads the state back from the
 * rules, so the rules and their nodes must stay alive while the tree is in use.
 */
#include "FolderCheckTree.h"

#include "FolderDefNode.h"
#include "FolderDefTicks.h"
#include "frame/Pictures.h"
#include "widgets/TreeCheckBox.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

const QColor kGrey(128, 128, 128);

}  // namespace

CFolderCheckTree::CFolderCheckTree(QWidget* pParent) : QTreeWidget(pParent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
}

void CFolderCheckTree::Fill(CFolderDefNode& root, CFolderDefTicks& ticks)
{
    clear();
    // Set before the first insertion, because UpdateItem would otherwise find no rules and draw
    // each item grey.
    m_pTicks = &ticks;
    for (CNode* p = root.m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
        InsertSubtree(static_cast<CFolderDefNode*>(p), nullptr);
}

void CFolderCheckTree::InsertSubtree(CFolderDefNode* pNode, QTreeWidgetItem* pParent)
{
    auto* pItem = pParent != nullptr ? new QTreeWidgetItem(pParent) : new QTreeWidgetItem(this);
    // Names are shown as they stand: never as markup.
    pItem->setText(0, QString::fromStdString(pNode->m_strName));
    // UpdateItem finds the definition through this id, so it must be stored before that call.
    pItem->setData(0, DefinitionIdRole, pNode->m_nNodeId);
    pItem->setIcon(0, LoadPicture("icons/134"));
    // Ticked by the rules only: the view itself may not toggle the box.
    pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    UpdateItem(pItem);
    for (CNode* p = pNode->m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
        InsertSubtree(static_cast<CFolderDefNode*>(p), pItem);
}

void CFolderCheckTree::UpdateItem(QTreeWidgetItem* pItem)
{
    const int nId = pItem->data(0, DefinitionIdRole).toInt();
    if (m_pTicks != nullptr && m_pTicks->CanTick(nId)) {
        pItem->setData(0, Qt::CheckStateRole, m_pTicks->IsTicked(nId) ? Qt::Checked : Qt::Unchecked);
        pItem->setForeground(0, QBrush(Qt::black));
    } else {
        // An invalid variant removes the check state altogether, so no box is drawn; Qt::Unchecked
        // would show an empty one.
        pItem->setData(0, Qt::CheckStateRole, QVariant());
        pItem->setForeground(0, QBrush(kGrey));
    }
}

QTreeWidgetItem* CFolderCheckTree::FindItem(int nDefinitionId) const
{
    // The iterator wants a non-const widget, hence the cast; the walk changes nothing. It visits
    // the items one by one, closed branches included.
    for (QTreeWidgetItemIterator it(const_cast<CFolderCheckTree*>(this)); *it != nullptr; ++it)
        if ((*it)->data(0, DefinitionIdRole).toInt() == nDefinitionId)
            return *it;
    return nullptr;
}

QRect CFolderCheckTree::CheckRect(QTreeWidgetItem* pItem) const
{
    return TreeCheckBoxRect(*this, pItem);
}

void CFolderCheckTree::ClickCheck(QTreeWidgetItem* pItem)
{
    if (pItem == nullptr || m_pTicks == nullptr)
        return;
    // One click may change several definitions, so each reported id is looked up and redrawn. For
    // a grey item the rules return an empty list and nothing happens.
    for (int nId : m_pTicks->Click(pItem->data(0, DefinitionIdRole).toInt()))
        if (QTreeWidgetItem* pChanged = FindItem(nId))
            UpdateItem(pChanged);
}

void CFolderCheckTree::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() == Qt::LeftButton) {
        const QPoint point = pEvent->position().toPoint();
        QTreeWidgetItem* pItem = itemAt(point);
        // An item without a box has an empty rectangle, which contains no point, so a click on it
        // merely selects.
        if (pItem != nullptr && CheckRect(pItem).contains(point))
            ClickCheck(pItem);
    }
    // Then the selection as for any click.
    QTreeWidget::mousePressEvent(pEvent);
}

void CFolderCheckTree::keyPressEvent(QKeyEvent* pEvent)
{
    // Space acts on the current item alone, even when several are selected. With a modifier held,
    // the key goes on to the base class and its selection handling.
    if (pEvent->key() == Qt::Key_Space && pEvent->modifiers() == Qt::NoModifier && currentItem() != nullptr) {
        ClickCheck(currentItem());
        pEvent->accept();
        return;
    }
    QTreeWidget::keyPressEvent(pEvent);
}

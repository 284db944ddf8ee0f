/*
 * Joins the Work Area's tree to the controllers that edit it. CWorkTreeInput filters the
 * viewport's events, finds the item under the point and passes its node id to CWorkEditing, which
 * turns ids into nodes at the moment of use and calls the controller concerned. Menu commands come
 * in through the handlers registered in the CWorkEditing constructor and end in the same
 * controllers. Press, move and release share m_bPressed, m_pressPoint and m_bCtrlAtPress: whether
 * a drag moves or copies is settled when the button goes down, not when the drag starts.
 */
#include "WorkEditing.h"

#include "PalodinDoc.h"
#include "WorkTreeCommands.h"
#include "frame/CommandIds.h"
#include "frame/CommandTable.h"
#include "trees/AreaTree.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

// ---- CWorkEditing ------------------------------------------------------------------

CWorkEditing::CWorkEditing(CWorkTreeCommands& commands)
    : m_commands(commands),
      m_clipboard(commands.GetDocument()),
      m_paste(commands.GetDocument(), m_clipboard),
      m_delete(commands.GetDocument()),
      m_addFiles(commands.GetDocument()),
      m_menus(commands.GetDocument())
{
    // File and folder menus have their own ids for the same action, so each pair shares one
    // handler and one rule.
    const auto canCopy = [this] { return CanCopy(); };
    for (int nId : {ID_FILE_COPY, ID_FOLDER_COPY})
        m_commands.On(nId, [this] { OnCopy(false); }, canCopy);
    for (int nId : {ID_FILE_CUT, ID_FOLDER_CUT})
        m_commands.On(nId, [this] { OnCopy(true); }, canCopy);
    for (int nId : {ID_EDIT_PASTE, ID_EDIT_PASTE_ALT})
        m_commands.On(nId, [this] { OnPaste(); }, [this] { return CanPaste(); });
    for (int nId : {ID_WORK_DELETE, ID_WORK_DELETE_ALT})
        m_commands.On(nId, [this] { OnDelete(); }, [this] { return CanDelete(); });
    m_commands.On(ID_UNDELETE, [this] { OnUndelete(); }, [this] { return CanUndelete(); });
    m_commands.On(ID_ADD_FILES, [this] { OnAddFiles(); }, [this] { return CanAddFiles(); });
}

CProjectNode* CWorkEditing::Focused() const
{
    // A negative id means nothing has the focus. Otherwise front() relies on ResolveIds answering
    // with one entry per id asked for, which is null when the node is not found.
    const int nId = m_commands.GetFocusedId();
    return nId < 0 ? nullptr : static_cast<CProjectNode*>(m_commands.ResolveIds({nId}).front());
}

std::vector<CNode*> CWorkEditing::Selection() const
{
    // Ids that no longer resolve are dropped here, so the controllers get no null pointers. The
    // order of the ids is kept.
    std::vector<CNode*> nodes;
    for (CNode* pNode : m_commands.ResolveIds(m_commands.GetSelectedIds()))
        if (pNode != nullptr)
            nodes.push_back(pNode);
    return nodes;
}

CProjectNode* CWorkEditing::Resolve(int nNodeId) const
{
    return static_cast<CProjectNode*>(m_commands.ResolveIds({nNodeId}).front());
}

bool CWorkEditing::CanCopy() const
{
    return CWorkClipboard::CanCopy(Selection());
}

void CWorkEditing::OnCopy(bool bCut)
{
    m_clipboard.CopySelection(Selection(), bCut);
}

bool CWorkEditing::CanPaste() const
{
    // Paste looks at the focused node alone, however many are selected.
    return m_clipboard.CanPasteFromClipboard(Focused());
}

void CWorkEditing::OnPaste()
{
    m_paste.Paste(Focused());
}

bool CWorkEditing::CanDelete() const
{
    // Without an editing query set, no edit is taken to be going on.
    return CWorkDeleteController::CanDelete(Selection(), m_isEditing && m_isEditing());
}

void CWorkEditing::OnDelete()
{
    // Read when the command runs, before the question is shown, so releasing Shift while answering
    // changes nothing. A query that has been set replaces the keyboard.
    const bool bShift = m_isShift ? m_isShift()
                                  : (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
    m_delete.DeleteSelection(Selection(), bShift);
}

bool CWorkEditing::CanUndelete() const
{
    return m_delete.CanUndelete();
}

void CWorkEditing::OnUndelete()
{
    m_delete.Undelete();
}

bool CWorkEditing::CanAddFiles() const
{
    return m_addFiles.CanAddFiles(Focused());
}

void CWorkEditing::OnAddFiles()
{
    m_addFiles.OnAddFiles(Focused());
}

CContextMenu CWorkEditing::ContextMenu()
{
    return m_menus.MenuFor(Selection());
}

QMimeData* CWorkEditing::StartDrag(bool bMove)
{
    return m_clipboard.BuildDrag(Selection(), bMove);
}

bool CWorkEditing::CanDropOn(int nNodeId, const QMimeData* pData)
{
    // Hovering and dropping each resolve the id anew: a node that went away in between is refused
    // instead of used through an old pointer.
    CProjectNode* pTarget = Resolve(nNodeId);
    return pTarget != nullptr && m_paste.CanDrop(pTarget, pData);
}

bool CWorkEditing::DropOn(int nNodeId, const QMimeData* pData)
{
    CProjectNode* pTarget = Resolve(nNodeId);
    return pTarget != nullptr && m_paste.Drop(pTarget, pData);
}

bool CWorkEditing::OnCheckClick(int nNodeId)
{
    // The outstanding submission blocks files only; a folder toggles whatever its GetCurrentSub
    // says.
    CProjectNode* pNode = Resolve(nNodeId);
    if (pNode == nullptr || (pNode->IsFile() && pNode->GetCurrentSub() != 0))
        return false;
    pNode->SetSelected(!pNode->m_bSelected);
    return true;
}

void CWorkEditing::OnDoubleClick(int nNodeId)
{
    CProjectNode* pNode = Resolve(nNodeId);
    if (pNode != nullptr && pNode->IsFile())
        static_cast<CProjectDoc*>(pNode)->Open(false);
}

// ---- CWorkTreeInput ------------------------------------------------------------------

CWorkTreeInput::CWorkTreeInput(CAreaTree* pTree, CWorkEditing& editing)
    : QObject(pTree), m_pTree(pTree), m_pViewport(pTree->viewport()), m_editing(editing)
{
    // The drag is ours: the view's own would offer its items, not our block.
    pTree->setDragEnabled(false);
    // Drag events reach a scroll area through its viewport, so the viewport has to accept drops as
    // well as the tree.
    pTree->setAcceptDrops(true);
    pTree->viewport()->setAcceptDrops(true);
    pTree->setDropIndicatorShown(false);
    // The right button's press opens the menu in eventFilter; the context menu event that follows
    // must not bring up a second one.
    pTree->setContextMenuPolicy(Qt::NoContextMenu);
    pTree->viewport()->installEventFilter(this);
}

QTreeWidgetItem* CWorkTreeInput::ItemAt(const QPoint& point, bool* pOnCheck) const
{
    // The output flag is set on every path, so a caller may read it even when no item comes back.
    QTreeWidgetItem* pItem = m_pTree->itemAt(point);
    if (pOnCheck != nullptr)
        *pOnCheck = false;
    if (pItem == nullptr)
        return nullptr;
    if (pOnCheck != nullptr)
        *pOnCheck = m_pTree->IsOnCheckBox(pItem, point);
    // On the item's box, picture or label, not the room beside it.
    QStyleOptionViewItem option;
    // The style works out where the label starts from these features. Leaving out the picture or
    // the check box would put the text rectangle too far left and cut off the end of the label.
    option.initFrom(m_pTree);
    option.rect = m_pTree->visualItemRect(pItem);
    option.font = m_pTree->font();
    option.text = pItem->text(0);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.decorationSize = m_pTree->iconSize();
    if (!pItem->icon(0).isNull())
        option.features |= QStyleOptionViewItem::HasDecoration;
    if (pItem->data(0, Qt::CheckStateRole).isValid())
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect text = m_pTree->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, m_pTree);
    // The item's rectangle can run past its label, so the limit comes from the text's own width. A
    // label starting at 60 and 100 wide takes points up to x = 168; a click at 200 counts as empty
    // space.
    const int nRight = text.left() + m_pTree->fontMetrics().horizontalAdvance(pItem->text(0)) + 8;
    return point.x() <= nRight ? pItem : nullptr;
}

void CWorkTreeInput::OnRightClick(const QPoint& point)
{
    // The click makes the Work Area the active view, as any click on it does.
    m_pTree->setFocus(Qt::MouseFocusReason);
    QTreeWidgetItem* pItem = ItemAt(point);
    if (pItem == nullptr)
        return;
    // The item under the mouse is focused and selected before the menu opens.
    if (!pItem->isSelected() || m_pTree->currentItem() != pItem) {
        // An item that is already part of a multiple selection just gets the focus, and NoUpdate
        // keeps the others selected. An unselected one goes through FocusItem instead.
        if (pItem->isSelected())
            m_pTree->setCurrentItem(pItem, 0, QItemSelectionModel::NoUpdate);
        else
            m_pTree->FocusItem(pItem);
    }
    // Sent before the menu is asked for, because ContextMenu works from the ids the commands
    // report and not from the tree's items.
    emit m_pTree->SelectionStateChanged();
    const CContextMenu menu = m_editing.ContextMenu();
    if (menu.items.empty())
        return;
    // popup() returns at once, so the menu has to outlive this call. It is kept until the next one
    // replaces it.
    delete m_pMenu;
    m_pMenu = BuildMenu(menu);
    if (m_pMenu != nullptr)
        m_pMenu->popup(m_pTree->viewport()->mapToGlobal(point));
}

QMenu* CWorkTreeInput::BuildMenu(const CContextMenu& menu)
{
    // The commands are looked for directly under the main window. Without a table there is no
    // menu, and LastMenu then gives nullptr.
    auto* pTable = m_pTree->window()->findChild<CCommandTable*>(QString(), Qt::FindDirectChildrenOnly);
    if (pTable == nullptr)
        return nullptr;
    auto* pMenu = new QMenu(m_pTree);
    pMenu->setObjectName(QString::number(menu.nResource));
    pMenu->setTitle(QString::fromStdString(menu.title));
    // A std::function, because the lambda calls itself for the entries of a popup.
    const std::function<void(QMenu*, const std::vector<CMenuEntry>&)> fill = [&](QMenu* pTo,
                                                                                 const std::vector<CMenuEntry>& items) {
        for (const CMenuEntry& entry : items) {
            switch (entry.kind) {
            case CMenuEntry::SEPARATOR:
                pTo->addSeparator();
                break;
            case CMenuEntry::POPUP: {
                QMenu* pSub = pTo->addMenu(QString::fromStdString(entry.text));
                pSub->setObjectName(QString::fromStdString(entry.text));
                pSub->setEnabled(entry.bEnabled);
                fill(pSub, entry.items);
                break;
            }
            case CMenuEntry::COMMAND: {
                QAction* pAction = pTable->Action(entry.nId);
                // A known command reuses the table's action and so shares its state. A "Create
                // Folder..." entry goes through Add each time, since its id only gives a place in
                // the list: 2124 may stand for definition 7 in one menu and 12 in the next.
                if (entry.nDefinitionId != 0 || pAction == nullptr) {
                    // The definitions' names are shown as they stand.
                    std::string text = entry.text;
                    // A single & would be taken as a shortcut mark, so "R&D" is passed as "R&&D"
                    // and shows as "R&D".
                    if (entry.nDefinitionId != 0)
                        text = QString::fromStdString(text).replace("&", "&&").toStdString();
                    pAction = pTable->Add({entry.nId, text, {}, {}, {}});
                    // The definition's id travels with the action, as the command id alone does
                    // not tell it.
                    pAction->setData(entry.nDefinitionId);
                }
                pTo->addAction(pAction);
                break;
            }
            }
        }
    };
    fill(pMenu, menu.items);
    // States are brought up to date now and again just before showing, so a change in between is
    // not missed.
    connect(pMenu, &QMenu::aboutToShow, pTable, &CCommandTable::UpdateStates);
    pTable->UpdateStates();
    return pMenu;
}

void CWorkTreeInput::StartDrag()
{
    // No Ctrl at the press means a move. That choice goes into the data, because the drag itself
    // offers copy in either case.
    QMimeData* pData = m_editing.StartDrag(!m_bCtrlAtPress);
    if (pData == nullptr)
        return;
    auto* pDrag = new QDrag(m_pTree);
    pDrag->setMimeData(pData);
    // exec() blocks until the drag ends and runs the drag events meanwhile. The area is set around
    // it so they can tell whose drag it is, and has to be cleared afterwards or later drags would
    // seem to come from here.
    CTreeClipboardState::Get().SetDraggingArea(TREE_AREA_WORK);
    pDrag->exec(Qt::CopyAction, Qt::CopyAction);
    CTreeClipboardState::Get().SetDraggingArea(TREE_AREA_NONE);
}

bool CWorkTreeInput::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Compared with the pointer kept: the tree may be going away.
    if (pWatched != m_pViewport)
        return QObject::eventFilter(pWatched, pEvent);
    // A filter sees the clicks on a disabled tree too (the main window while
    // it waits for a program): it takes none.
    if (!static_cast<QWidget*>(pWatched)->isEnabled() && dynamic_cast<QMouseEvent*>(pEvent) != nullptr)
        return QObject::eventFilter(pWatched, pEvent);
    // Returning true ends the event here; false lets the tree handle it as well. Left presses,
    // moves and releases pass through so that the tree's own selecting still works.
    switch (pEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto* pMouse = static_cast<QMouseEvent*>(pEvent);
        const QPoint point = pMouse->position().toPoint();
        if (pMouse->button() == Qt::RightButton) {
            OnRightClick(point);
            return true;
        }
        if (pMouse->button() == Qt::LeftButton) {
            bool bOnCheck = false;
            QTreeWidgetItem* pItem = ItemAt(point, &bOnCheck);
            // A click on the box still counts as a press on the item, so it goes on to the tree
            // and can begin a drag.
            if (pItem != nullptr && bOnCheck)
                m_editing.OnCheckClick(CAreaTree::NodeIdOf(pItem));
            m_pressPoint = point;
            m_bPressed = pItem != nullptr;
            // Either Ctrl key: the platform does not tell left from right.
            m_bCtrlAtPress = (pMouse->modifiers() & Qt::ControlModifier) != 0;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* pMouse = static_cast<QMouseEvent*>(pEvent);
        // The distance is the sum of both directions: with a start distance of 10, moving 6 across
        // and 4 down is enough.
        if (m_bPressed && (pMouse->buttons() & Qt::LeftButton) != 0 &&
            (pMouse->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the drag, whose own event loop can take the button's release. Left
            // set, the next move could start a second drag.
            m_bPressed = false;
            StartDrag();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_bPressed = false;
        return false;
    case QEvent::MouseButtonDblClick: {
        auto* pMouse = static_cast<QMouseEvent*>(pEvent);
        // The event is kept from the tree even beside an item, so its built-in double click, such
        // as expanding a branch, does not run.
        if (QTreeWidgetItem* pItem = ItemAt(pMouse->position().toPoint())) {
            m_pTree->FocusItem(pItem);
            m_editing.OnDoubleClick(CAreaTree::NodeIdOf(pItem));
        }
        return true;
    }
    case QEvent::DragEnter: {
        // Kept while it moves over the items; each item then decides.
        auto* pDrag = static_cast<QDragEnterEvent*>(pEvent);
        const QMimeData* pData = pDrag->mimeData();
        // Only the formats are checked on entering; the target is judged as the mouse moves.
        if (pData != nullptr && (pData->hasFormat(TREE_PAYLOAD_MIME) || pData->hasFormat(TREE_URI_LIST_MIME))) {
            pDrag->setDropAction(Qt::CopyAction);
            pDrag->accept();
        } else {
            pDrag->ignore();
        }
        return true;
    }
    case QEvent::DragMove: {
        auto* pDrag = static_cast<QDragMoveEvent*>(pEvent);
        QTreeWidgetItem* pItem = ItemAt(pDrag->position().toPoint());
        // A drag from another area is accepted over any item without asking CanDropOn. DropOn
        // still has the last word when it is released.
        const bool bTake = pItem != nullptr && (CWorkClipboard::IsOtherAreaDragging() ||
                                                m_editing.CanDropOn(CAreaTree::NodeIdOf(pItem), pDrag->mimeData()));
        if (bTake) {
            pDrag->setDropAction(Qt::CopyAction);
            pDrag->accept();
        } else {
            pDrag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* pDrop = static_cast<QDropEvent*>(pEvent);
        QTreeWidgetItem* pItem = ItemAt(pDrop->position().toPoint());
        // -1 stands for a drop beside the items, which is then refused without asking the
        // controller.
        const int nNodeId = pItem != nullptr ? CAreaTree::NodeIdOf(pItem) : -1;
        // The drop's data lives only as long as the event: it is read now.
        const bool bDone = nNodeId >= 0 && m_editing.DropOn(nNodeId, pDrop->mimeData());
        if (bDone) {
            pDrop->setDropAction(Qt::CopyAction);
            pDrop->accept();
        } else {
            pDrop->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}

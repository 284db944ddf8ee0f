/*
 * Shows submitted nodes as tree items and turns mouse input on them into commands. The commands
 * class supplies the root node, pictures, menu entries and drag data, while the base class finds,
 * fills and resolves the items. A left press records its point, whether it hit an item and the
 * Ctrl key; later moves read these to decide on a drag, and a release clears the hit. A command
 * table has to be set before a right click can show a menu.
 */
#include "SubmitTree.h"

#include "SubmitTreeCommands.h"
#include "submitted/SubmissionManager.h"
#include "Utility.h"
#include "frame/CommandTable.h"
#include "frame/Pictures.h"
#include "submitted/SubmissionDoc.h"
#include "trees/TreePayload.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalBlocker>

CSubmitTree::CSubmitTree(CSubmitTreeCommands& commands, QWidget* pParent) : CAreaTree(pParent), m_commands(commands)
{
    setObjectName("SubmitTree");
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    // The drag is ours; nothing is ever dropped here.
    setDragEnabled(false);
    // Accepting drops brings drag events to the handlers below, which refuse them.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

CSubmitTree::~CSubmitTree() = default;

CNode* CSubmitTree::GetRootNode() const
{
    return m_commands.GetSubmitRoot();
}

void CSubmitTree::Rebuild()
{
    RebuildFromRoot();
}

QTreeWidgetItem* CSubmitTree::InsertNode(const CNode* pNode, QTreeWidgetItem* pParent, bool bSelect)
{
    // Once the parent's children are made the node is among them already.
    FillItem(pParent);
    // An item may carry this node's id and yet resolve to something else; it is stale then, and is
    // replaced by a new one.
    QTreeWidgetItem* pItem = FindItem(pNode->m_nNodeId);
    if (pItem == nullptr || ResolveItem(pItem) != pNode) {
        if (pItem != nullptr)
            DeleteItem(pItem);
        pItem = InsertItem(pNode, pParent);
    }
    if (bSelect)
        FocusItem(pItem);
    return pItem;
}

void CSubmitTree::RefreshItem(QTreeWidgetItem* pItem)
{
    const CNode* pNode = ResolveItem(pItem);
    // The node is gone, so the whole tree is made again; pItem must not be used after that.
    if (pNode == nullptr) {
        Rebuild();
        return;
    }
    UpdateItemAppearance(pItem, pNode);
    FocusItem(pItem);
    RefillItem(pItem);
    if (pItem->childCount() > 0)
        pItem->setExpanded(true);
}

void CSubmitTree::UpdateItemAppearance(QTreeWidgetItem* pItem, const CNode* pNode)
{
    // Setting text, icon or data would emit itemChanged; signals stay blocked until this method
    // returns.
    const QSignalBlocker block(this);
    auto* pMutable = const_cast<CNode*>(pNode);
    pItem->setText(0, QString::fromStdString(pNode->m_strName));
    const int nImage = CSubmitTreeCommands::ImageOf(pMutable);
    // A negative image number leaves the item's picture and its ImageRole as they were.
    if (nImage >= 0) {
        QString image = QStringLiteral("icons/%1").arg(SUBMIT_IMAGE_ICONS[nImage]);
        QIcon icon;
        if (CSubmitTreeCommands::ShowsFileIcon(pNode)) {
            // The file's type icon; the sheet when the desktop has none.
            const auto* pFile = static_cast<const CSubmissionDoc*>(pNode);
            const std::string strPath = pFile->GetDiskPath();
            if (!strPath.empty())
                icon = m_fileIcons.IconFor(strPath);
            // Lower case gives "PDF" and "pdf" the same name in ImageRole.
            if (!icon.isNull())
                image = QStringLiteral("file:") +
                        QString::fromStdString(GetFileExtension(pFile->m_strFileName)).toLower();
        }
        if (icon.isNull()) {
            // Drawn once per picture: every file of a large folder shares it.
            auto it = m_pictures.find(image);
            if (it == m_pictures.end())
                it = m_pictures.insert(image, LoadPicture(image.toStdString()));
            icon = it.value();
        }
        pItem->setIcon(0, icon);
        pItem->setData(0, ImageRole, image);
    }
    // An invalid value removes the check box; an unchecked state would still draw one.
    pItem->setData(0, Qt::CheckStateRole, QVariant());
    pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
}

QTreeWidgetItem* CSubmitTree::HitItem(const QPoint& point) const
{
    QTreeWidgetItem* pItem = itemAt(point);
    if (pItem == nullptr)
        return nullptr;
    // On the picture or the label, not the empty room beside them.
    const QRect rect = visualItemRect(pItem);
    // With the row's left edge at 20, a 16 pixel icon and a 50 pixel label, the limit is 20 + 16 +
    // 50 + 12 = 98: x = 98 hits, 99 misses.
    const int nRight = rect.left() + iconSize().width() + fontMetrics().horizontalAdvance(pItem->text(0)) + 12;
    return point.x() <= nRight ? pItem : nullptr;
}

void CSubmitTree::OnRightClick(const QPoint& point)
{
    setFocus(Qt::MouseFocusReason);
    QTreeWidgetItem* pItem = HitItem(point);
    if (pItem == nullptr)
        return;
    // A click inside the selection keeps all of it and just moves the current item; a click
    // outside replaces it.
    if (!pItem->isSelected())
        FocusItem(pItem);
    else if (currentItem() != pItem)
        setCurrentItem(pItem, 0, QItemSelectionModel::NoUpdate);
    // Sent before the menu is built, so directly connected slots have run when its entries are
    // chosen.
    emit SelectionStateChanged();
    // popup() returns at once, so the menu has to outlive this call; it is kept until the next one
    // replaces it.
    delete m_pMenu;
    m_pMenu = BuildMenu();
    if (m_pMenu != nullptr)
        m_pMenu->popup(viewport()->mapToGlobal(point));
}

QMenu* CSubmitTree::BuildMenu()
{
    const CContextMenu menu = m_commands.ContextMenu();
    if (menu.items.empty() || m_pTable == nullptr)
        return nullptr;
    auto* pMenu = new QMenu(this);
    pMenu->setObjectName(QString::number(menu.nResource));
    pMenu->setTitle(QString::fromStdString(menu.title));
    for (const CMenuEntry& entry : menu.items) {
        if (entry.kind == CMenuEntry::SEPARATOR) {
            pMenu->addSeparator();
            continue;
        }
        QAction* pAction = m_pTable->Action(entry.nId);
        if (pAction == nullptr)
            pAction = m_pTable->Add({entry.nId, entry.text, {}, {}, {}});
        // The menu does not own the table's actions, so deleting it leaves them in place.
        pMenu->addAction(pAction);
    }
    connect(pMenu, &QMenu::aboutToShow, m_pTable, &CCommandTable::UpdateStates);
    m_pTable->UpdateStates();
    return pMenu;
}

void CSubmitTree::StartDrag()
{
    // The block says move unless Ctrl was held; the drag only ever copies:
    // frozen files never leave their place.
    QMimeData* pData = m_commands.StartDrag(!m_bCtrlAtPress);
    if (pData == nullptr)
        return;
    auto* pDrag = new QDrag(this);
    pDrag->setMimeData(pData);
    // exec() returns when the drag is over, so the area is marked for exactly that long.
    CTreeClipboardState::Get().SetDraggingArea(TREE_AREA_SUBMITTED);
    pDrag->exec(Qt::CopyAction, Qt::CopyAction);
    CTreeClipboardState::Get().SetDraggingArea(TREE_AREA_NONE);
}

void CSubmitTree::mousePressEvent(QMouseEvent* pEvent)
{
    const QPoint point = pEvent->position().toPoint();
    if (pEvent->button() == Qt::RightButton) {
        // The base class does not see right presses, so its own selection handling cannot undo the
        // choice made here.
        OnRightClick(point);
        pEvent->accept();
        return;
    }
    if (pEvent->button() == Qt::LeftButton) {
        m_pressPoint = point;
        m_bPressed = HitItem(point) != nullptr;
        m_bCtrlAtPress = (pEvent->modifiers() & Qt::ControlModifier) != 0;
    }
    CAreaTree::mousePressEvent(pEvent);
}

void CSubmitTree::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (m_bPressed && (pEvent->buttons() & Qt::LeftButton) != 0 &&
        (pEvent->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared first, as the drag may swallow the release; one press starts one drag at most.
        // With a start distance of 10, a move of 6 across and 4 down is enough.
        m_bPressed = false;
        StartDrag();
        return;
    }
    CAreaTree::mouseMoveEvent(pEvent);
}

void CSubmitTree::mouseReleaseEvent(QMouseEvent* pEvent)
{
    m_bPressed = false;
    CAreaTree::mouseReleaseEvent(pEvent);
}

void CSubmitTree::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (QTreeWidgetItem* pItem = HitItem(pEvent->position().toPoint())) {
        FocusItem(pItem);
        m_commands.OnDoubleClick(NodeIdOf(pItem));
    }
    CAreaTree::mouseDoubleClickEvent(pEvent);
}

void CSubmitTree::dragEnterEvent(QDragEnterEvent* pEvent)
{
    pEvent->ignore();
}

void CSubmitTree::dragMoveEvent(QDragMoveEvent* pEvent)
{
    pEvent->ignore();
}

void CSubmitTree::dropEvent(QDropEvent* pEvent)
{
    // Refusing the action as well as the event tells the drag's source that nothing was copied or
    // moved.
    pEvent->setDropAction(Qt::IgnoreAction);
    pEvent->ignore();
}

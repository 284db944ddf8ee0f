/*
 * Shows the template groups and their links as tree items and turns mouse, keyboard and drag
 * events into calls on the commands object, which makes the decisions. Items carry node ids and
 * are resolved to nodes when needed. Changes come back through the two handlers set in the
 * constructor: one adds or updates an item, the other opens the name editor. A rename runs through
 * the delegate, which marks the edit as open, offers the text to the commands and writes back the
 * name they accept.
 */
#include "TemplGroupTree.h"

#include "PalodinDoc.h"
#include "TemplGroupCommands.h"
#include "frame/CommandTable.h"
#include "frame/Pictures.h"
#include "templates/TemplGroup.h"
#include "templates/TemplateForm.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// Counts the label too: "Location: " takes 10 characters, which leaves 69 for the path.
constexpr int kToolTipMax = 79;

// The in-place rename: the commands decide, and only a name they take is
// written into the item (trimmed).
class CRenameDelegate : public QStyledItemDelegate {
public:
    // The tree is the delegate's parent and so deletes it, which keeps the reference valid for the
    // delegate's life.
    CRenameDelegate(CTemplGroupTree& tree) : QStyledItemDelegate(&tree), m_tree(tree) {}

    // Sets the editing flag that turns Delete off in the commands; destroyEditor clears it, so the
    // two must stay a pair.
    QWidget* createEditor(QWidget* pParent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_tree.Commands().SetEditing(true);
        return QStyledItemDelegate::createEditor(pParent, option, index);
    }
    void destroyEditor(QWidget* pEditor, const QModelIndex& index) const override
    {
        m_tree.Commands().SetEditing(false);
        QStyledItemDelegate::destroyEditor(pEditor, index);
    }
    // The base class is not called, because it would write the typed text unchecked. On a refusal
    // the model is left alone and the item shows its old name again.
    void setModelData(QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& index) const override
    {
        auto* pEdit = qobject_cast<QLineEdit*>(pEditor);
        if (pEdit == nullptr)
            return;
        const int nId = index.data(CAreaTree::NodeIdRole).toInt();
        std::string shown;
        if (m_tree.Commands().EndRename(nId, pEdit->text().toStdString(), &shown))
            pModel->setData(index, QString::fromStdString(shown), Qt::EditRole);
    }

private:
    CTemplGroupTree& m_tree;
};

} // namespace

CTemplGroupTree::CTemplGroupTree(CTemplGroupCommands& commands, QWidget* pParent)
    : CAreaTree(pParent), m_commands(commands)
{
    setObjectName("TemplGroupTree");
    setRootIsDecorated(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // A drop makes links and leaves the dragged forms where they are, hence copy and not move.
    setDefaultDropAction(Qt::CopyAction);
    // These triggers apply to items flagged as editable, a flag that UpdateItemAppearance gives to
    // groups alone.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new CRenameDelegate(*this));
    // Both handlers capture this tree, so the commands must not call them once the tree is gone.
    m_commands.SetInsertHandler([this](CTemplGroupNode* pNode, bool bEdit) { InsertNewNode(pNode, bEdit); });
    m_commands.SetEditHandler([this] { EditFocused(); });
}

CTemplGroupTree::~CTemplGroupTree() = default;

CNode* CTemplGroupTree::GetRootNode() const
{
    return m_commands.GetRoot();
}

void CTemplGroupTree::Rebuild()
{
    {
        // The inner block ends the signal blocker before the emit below; inside it
        // SelectionStateChanged would be blocked as well.
        const QSignalBlocker block(this);
        RebuildFromRoot();
    }
    emit SelectionStateChanged();
}

// Serves new nodes as well as links that were renamed or pointed to another form, so the item may
// already exist. The node must already stand under its parent, because the parent's item is looked
// up first.
void CTemplGroupTree::InsertNewNode(CTemplGroupNode* pNode, bool bEdit)
{
    if (pNode == nullptr || !EnsureNodeVisible(pNode->m_pParent))
        return;
    QTreeWidgetItem* pParentItem = FindItem(pNode->m_pParent->m_nNodeId);
    QTreeWidgetItem* pItem = FindItem(pNode->m_nNodeId);
    // A matching id is not enough: the item must also resolve to this very node before it is
    // reused.
    if (pItem != nullptr && ResolveItem(pItem) == pNode) {
        UpdateItemAppearance(pItem, pNode);
    } else {
        // Filling the parent can already create the item, as the node is among its children. It is
        // therefore looked up again, and inserted by hand only if still missing, or it would
        // appear twice.
        FillItem(pParentItem);
        pItem = FindItem(pNode->m_nNodeId);
        if (pItem == nullptr || ResolveItem(pItem) != pNode) {
            const QSignalBlocker block(this);
            pItem = InsertItem(pNode, pParentItem);
        }
    }
    // The parent is opened before the item takes the focus, and the editor comes last, on an item
    // that is in view.
    pParentItem->setExpanded(true);
    FocusItem(pItem);
    if (bEdit)
        editItem(pItem, 0);
}

void CTemplGroupTree::EditFocused()
{
    if (QTreeWidgetItem* pItem = currentItem(); pItem != nullptr && m_commands.CanEdit(NodeIdOf(pItem)))
        editItem(pItem, 0);
}

void CTemplGroupTree::RefreshItem(QTreeWidgetItem* pItem)
{
    if (CNode* pNode = ResolveItem(pItem))
        UpdateItemAppearance(pItem, pNode);
}

QString CTemplGroupTree::ToolTipText(const CNode* pNode)
{
    const auto* pLink = dynamic_cast<const CTemplGroupForm*>(pNode);
    if (pLink == nullptr)
        return QString();
    // A link whose form is gone, or whose form has no parent, has no location to show and gets no
    // tooltip.
    const CTemplateForm* pForm = pLink->GetTemplateForm();
    if (pForm == nullptr || pForm->m_pParent == nullptr)
        return QString();
    const std::string path = pForm->m_pParent->GetPath(false);
    if (path.empty())
        return QString();
    return QString::fromStdString("Location: " + path).left(kToolTipMax);
}

void CTemplGroupTree::UpdateItemAppearance(QTreeWidgetItem* pItem, const CNode* pBase)
{
    const auto* pNode = dynamic_cast<const CTemplGroupNode*>(pBase);
    if (pItem == nullptr || pNode == nullptr)
        return;
    // Setting text, flags or data makes the widget report a changed item, which must not happen
    // for a mere redraw.
    const QSignalBlocker block(this);
    pItem->setText(0, QString::fromStdString(pNode->m_strName));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    std::string picture = "icons/182";
    // Stays invalid for the root, groups and links without a form, which clears a colour set
    // earlier.
    QVariant colour;
    QIcon icon;
    if (pNode->m_nNodeType == TEMPLGROUP_NODE_GROUP) {
        picture = "icons/134";
        // The setting is read when the item is drawn up, so a later change shows in the flag after
        // the next update of the item.
        if (!m_commands.IsDefinedByServer())
            flags |= Qt::ItemIsEditable;
    } else if (pNode->m_nNodeType == TEMPLGROUP_NODE_FORM) {
        picture = "icons/135";
        // The cast relies on nodes of type TEMPLGROUP_NODE_FORM being CTemplGroupForm objects, as
        // MakeLink creates them. A link without its form keeps the plain picture.
        if (const CTemplateForm* pForm = static_cast<const CTemplGroupForm*>(pNode)->GetTemplateForm()) {
            const std::string path = pForm->GetPath(true);
            if (!path.empty())
                icon = m_icons.IconFor(path);
            colour = pForm->HasLocalCopy() ? QColor(0, 0, 0) : QColor(128, 128, 128);
        }
    }
    pItem->setFlags(flags);
    // Records which picture the item has: the resource name, or "shell" when the icon came from
    // the form's file.
    pItem->setData(0, ImageRole, QString::fromStdString(icon.isNull() ? picture : "shell"));
    pItem->setIcon(0, icon.isNull() ? LoadPicture(picture) : icon);
    pItem->setData(0, Qt::ForegroundRole, colour);
}

QMenu* CTemplGroupTree::MakeContextMenu(QTreeWidgetItem* pClicked)
{
    const CTemplGroupMenu model = m_commands.ContextMenu(NodeIdOf(pClicked));
    if (model.nMenu == 0 || m_pTable == nullptr)
        return nullptr;
    // The actions belong to the table and are shared with it, so their states are brought up to
    // date before they are shown.
    m_pTable->UpdateStates();
    auto* pMenu = new QMenu(this);
    pMenu->setObjectName(QString::number(model.nMenu));
    for (int nId : model.ids)
        pMenu->addAction(m_pTable->Action(nId));
    if (model.nMenu == 266)
        // The link menu's text, as it always stood.
        for (QAction* pAction : pMenu->actions())
            if (pAction == m_pTable->Action(ID_TEMPLGROUP_DELETE))
                pAction->setText(QStringLiteral("Detete"));
    return pMenu;
}

void CTemplGroupTree::contextMenuEvent(QContextMenuEvent* pEvent)
{
    QTreeWidgetItem* pItem = itemAt(pEvent->pos());
    if (pItem == nullptr)
        return;
    // Select without a clear adds an unselected item to the selection. On a selected item the
    // focus moves and the selection stays, so a menu command can act on several nodes.
    if (!pItem->isSelected())
        setCurrentItem(pItem, 0, QItemSelectionModel::Select);
    else
        setCurrentItem(pItem, 0, QItemSelectionModel::NoUpdate);
    // Passes the new selection to the commands before the menu is built, since ContextMenu counts
    // the selected ids.
    emit SelectionStateChanged();
    if (QMenu* pMenu = MakeContextMenu(pItem)) {
        // popup returns while the menu is still open, so the menu has to delete itself when it
        // closes.
        pMenu->setAttribute(Qt::WA_DeleteOnClose);
        // MakeContextMenu changed the text of a shared action, so it is set back as the menu
        // closes.
        connect(pMenu, &QMenu::aboutToHide, this, [this] {
            if (m_pTable != nullptr)
                m_pTable->Action(ID_TEMPLGROUP_DELETE)->setText(QStringLiteral("Delete"));
        });
        pMenu->popup(pEvent->globalPos());
    }
}

void CTemplGroupTree::startDrag(Qt::DropActions)
{
    QMimeData* pData = m_commands.BeginDrag();
    if (pData == nullptr)
        return;
    auto* pDrag = new QDrag(this);
    pDrag->setMimeData(pData);
    // exec returns when the drag is over, so the dragging area stays set for the whole drop and is
    // reset just after it.
    pDrag->exec(Qt::CopyAction);
    m_commands.EndDrag();
}

void CTemplGroupTree::dragEnterEvent(QDragEnterEvent* pEvent)
{
    // Qt sends move events only after the enter event was accepted; the target is judged there,
    // item by item.
    pEvent->acceptProposedAction();
}

void CTemplGroupTree::dragMoveEvent(QDragMoveEvent* pEvent)
{
    QTreeWidgetItem* pItem = itemAt(pEvent->position().toPoint());
    // Tests the target alone; what is being dragged is examined by Drop.
    if (pItem != nullptr && m_commands.CanDropOn(NodeIdOf(pItem))) {
        pEvent->setDropAction(Qt::CopyAction);
        pEvent->accept();
    } else {
        pEvent->ignore();
    }
}

// The base class is not called, so Qt inserts no items of its own; new items come through the
// insert handler.
void CTemplGroupTree::dropEvent(QDropEvent* pEvent)
{
    QTreeWidgetItem* pItem = itemAt(pEvent->position().toPoint());
    if (m_commands.Drop(pEvent->mimeData(), pItem != nullptr ? NodeIdOf(pItem) : -1)) {
        pEvent->setDropAction(Qt::CopyAction);
        pEvent->accept();
    } else {
        pEvent->ignore();
    }
}

bool CTemplGroupTree::viewportEvent(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ToolTip) {
        auto* pHelp = static_cast<QHelpEvent*>(pEvent);
        const QString text = ToolTipText(ResolveItem(itemAt(pHelp->pos())));
        if (text.isEmpty()) {
            // Takes away a tooltip left from another item, and returning true keeps the base class
            // from showing its own.
            QToolTip::hideText();
            return true;
        }
        // The div makes Qt read the text as rich text, so a path with "&" or "<" has to be escaped
        // first.
        QToolTip::showText(pHelp->globalPos(),
                           QStringLiteral("<div style=\"white-space:pre-wrap\">%1</div>").arg(text.toHtmlEscaped()),
                           viewport(), QRect(), -1);
        return true;
    }
    return CAreaTree::viewportEvent(pEvent);
}

#include "WorkTree.h"

#include "Utility.h"
#include "WorkTreeCommands.h"
#include "frame/Pictures.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectManager.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

namespace {

QColor ToColor(long long nColour)
{
    const auto c = static_cast<unsigned>(nColour);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

QString ImageName(int nImage)
{
    return QStringLiteral("icons/%1").arg(WORK_IMAGE_ICONS[nImage]);
}

// Edits a name in place; the end of the edit goes to the tree (and from it to
// the controller) once the editor has closed, never into the item directly.
class CLabelEditDelegate : public QStyledItemDelegate {
public:
    explicit CLabelEditDelegate(CWorkTree* pTree) : QStyledItemDelegate(pTree), m_pTree(pTree) {}

    void setModelData(QWidget* pEditor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* pEdit = qobject_cast<QLineEdit*>(pEditor);
        if (pEdit == nullptr)
            return;
        const int nNodeId = index.data(CAreaTree::NodeIdRole).toInt();
        const QString text = pEdit->text();
        CWorkTree* pTree = m_pTree;
        QTimer::singleShot(0, pTree, [pTree, nNodeId, text] { pTree->EndLabelEdit(nNodeId, text); });
    }

private:
    CWorkTree* m_pTree;
};

}  // namespace

CWorkTree::CWorkTree(CWorkTreeCommands& commands, QWidget* pParent) : CAreaTree(pParent), m_commands(commands)
{
    setObjectName("WorkTree");
    setItemDelegate(new CLabelEditDelegate(this));
    // Click on a selected item or F2; whether the edit starts is the rename rule's.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setIconSize(QSize(16, 16));
}

CWorkTree::~CWorkTree() = default;

CNode* CWorkTree::GetRootNode() const
{
    return m_commands.GetRoot();
}

void CWorkTree::Rebuild()
{
    RebuildFromRoot();
}

QTreeWidgetItem* CWorkTree::InsertNode(const CNode* pNode, QTreeWidgetItem* pParent, bool bSelect)
{
    // The parent's children made first: the node is among them already.
    FillItem(pParent);
    QTreeWidgetItem* pItem = FindItem(pNode->m_nNodeId);
    if (pItem == nullptr || ResolveItem(pItem) != pNode) {
        if (pItem != nullptr)
            DeleteItem(pItem);
        pItem = InsertItem(pNode, pParent);
        pItem->setData(0, FilledRole, false);
    }
    if (bSelect)
        FocusLastOfSubtree(pItem);
    return pItem;
}

void CWorkTree::RefreshItem(QTreeWidgetItem* pItem)
{
    const CNode* pNode = ResolveItem(pItem);
    if (pNode == nullptr) {
        Rebuild();
        return;
    }
    UpdateItemAppearance(pItem, pNode);
    RefillItem(pItem);
    if (pItem->childCount() > 0) {
        pItem->setExpanded(true);
        FocusLastOfSubtree(pItem->child(pItem->childCount() - 1));
    }
}

void CWorkTree::RefreshNode(const CNode* pNode)
{
    for (const CNode* p = pNode; p != nullptr; p = p->m_pParent)
        if (QTreeWidgetItem* pItem = FindItem(p->m_nNodeId)) {
            RefreshItem(pItem);
            return;
        }
}

void CWorkTree::UpdateItemAppearance(QTreeWidgetItem* pItem)
{
    if (const CNode* pNode = ResolveItem(pItem))
        UpdateItemAppearance(pItem, pNode);
}

void CWorkTree::UpdateItemAppearance(QTreeWidgetItem* pItem, const CNode* pNode)
{
    ApplyLook(pItem, pNode, m_commands.LookOf(pNode));
}

void CWorkTree::UpdateChildrenAppearance(const std::vector<std::pair<QTreeWidgetItem*, const CNode*>>& items)
{
    std::vector<const CNode*> nodes;
    nodes.reserve(items.size());
    for (const auto& entry : items)
        nodes.push_back(entry.second);
    const std::vector<CWorkItemLook> looks = m_commands.LooksOf(nodes);
    for (std::size_t i = 0; i < items.size(); ++i)
        ApplyLook(items[i].first, items[i].second, looks[i]);
}

void CWorkTree::ApplyLook(QTreeWidgetItem* pItem, const CNode* pNode, const CWorkItemLook& look)
{
    const QSignalBlocker block(this);
    pItem->setText(0, QString::fromStdString(pNode->m_strName));
    QString image = ImageName(look.nImage);
    QIcon icon;
    if (look.bFileIcon) {
        // The file's type icon; the sheet when the desktop has none.
        const std::string strPath = static_cast<const CProjectNode*>(pNode)->GetPath(true);
        icon = m_fileIcons.IconFor(strPath.empty() ? static_cast<const CProjectDoc*>(pNode)->m_strFileName : strPath);
        if (!icon.isNull())
            image = QStringLiteral("file:") +
                    QString::fromStdString(GetFileExtension(static_cast<const CProjectDoc*>(pNode)->m_strFileName))
                        .toLower();
    }
    if (icon.isNull())
        icon = LoadPicture(image.toStdString());
    pItem->setIcon(0, icon);
    pItem->setData(0, ImageRole, image);
    if (look.nCheck < 0)
        pItem->setData(0, Qt::CheckStateRole, QVariant());
    else
        pItem->setCheckState(0, look.nCheck == 1 ? Qt::Checked : Qt::Unchecked);
    if (look.nColour < 0)
        pItem->setData(0, Qt::ForegroundRole, QVariant());
    else
        pItem->setForeground(0, ToColor(look.nColour));
    // Names of folders and files may be edited; the tree never ticks a box itself.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int nType = static_cast<const CProjectNode*>(pNode)->m_nNodeType;
    if (nType == WORK_NODE_FOLDER || nType == WORK_NODE_FILE)
        flags |= Qt::ItemIsEditable;
    pItem->setFlags(flags);
}

bool CWorkTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* pEvent)
{
    // A click on the box of the selected item ticks the box and nothing else;
    // only a click on its label edits the name.
    if (trigger == SelectedClicked && pEvent != nullptr &&
        (pEvent->type() == QEvent::MouseButtonRelease || pEvent->type() == QEvent::MouseButtonPress)) {
        const QPoint point = static_cast<QMouseEvent*>(pEvent)->position().toPoint();
        if (IsOnCheckBox(itemFromIndex(index), point))
            return false;
    }
    const bool bWouldEdit = trigger == AllEditTriggers || (trigger & editTriggers()) != 0;
    if (bWouldEdit && index.isValid() && state() != EditingState &&
        (index.flags() & Qt::ItemIsEditable) != 0) {
        // The rename rule decides. Its message for a node of an outstanding
        // submission answers a rename the user asked for (the command, F2),
        // never a click that only happened to land on a selected label.
        const bool bClicked = trigger == SelectedClicked;
        if (!m_commands.CanRename(index.data(NodeIdRole).toInt(), !bClicked))
            return false;
    }
    return CAreaTree::edit(index, trigger, pEvent);
}

void CWorkTree::EndLabelEdit(int nNodeId, const QString& text)
{
    std::string strShown;
    const bool bAccepted = m_commands.RenameNode(nNodeId, text.toStdString(), strShown);
    if (bAccepted) {
        if (QTreeWidgetItem* pItem = FindItem(nNodeId)) {
            pItem->setText(0, QString::fromStdString(strShown));
            UpdateItemAppearance(pItem);
        }
    }
    emit LabelEditEnded(nNodeId, bAccepted);
    emit SelectionStateChanged();
}

std::string CWorkTree::ToolTipTextAt(const QPoint& point)
{
    QTreeWidgetItem* pItem = itemAt(point);
    if (pItem == nullptr)
        return std::string();
    // On the item's picture, box or label, not the empty room beside it.
    const QModelIndex index = indexFromItem(pItem);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    const int nRight = option.rect.left() + itemDelegate()->sizeHint(option, index).width();
    if (point.x() > nRight)
        return std::string();
    return m_commands.GetTooltipText(NodeIdOf(pItem));
}

QString CWorkTree::ToolTipHtml(const std::string& text)
{
    // Names from other people are shown as they stand, never as markup.
    return Qt::convertFromPlainText(QString::fromStdString(text), Qt::WhiteSpaceNoWrap);
}

bool CWorkTree::viewportEvent(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ToolTip) {
        auto* pHelp = static_cast<QHelpEvent*>(pEvent);
        const std::string text = ToolTipTextAt(pHelp->pos());
        if (text.empty()) {
            QToolTip::hideText();
            pEvent->ignore();
        } else {
            QToolTip::showText(pHelp->globalPos(), ToolTipHtml(text), viewport(),
                               visualItemRect(itemAt(pHelp->pos())));
        }
        return true;
    }
    return CAreaTree::viewportEvent(pEvent);
}

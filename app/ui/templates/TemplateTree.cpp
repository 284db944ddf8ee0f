/*
 * Shows the two template roots side by side in one tree widget and passes the user's clicks,
 * expands, keys and drags to CTemplateCommands as keys. Rebuild makes the items through MakeItem,
 * which also notes expand states in m_expand, and ApplyExpandStates uses them once the items are
 * in the tree. When a command changes a form, the refresh handler leads back to RefreshKey, which
 * redraws that item. The tree's signals stand for user actions, so code that changes items itself
 * blocks them first and brings the commands' selection up to date by calling OnSelection where
 * needed.
 */
#include "TemplateTree.h"

#include "AppConfig.h"
#include "PalodinDoc.h"
#include "frame/CommandTable.h"
#include "frame/Pictures.h"
#include "templates/TemplateArea.h"
#include "templates/TemplateForm.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QToolTip>

namespace {

constexpr int kToolTipMax = 79;

const CCommandInfo kTreeCommands[] = {
    {ID_TEMPL_OPEN, "Open", "Open the local form", {}, {}},
    {ID_TEMPL_OPEN_WITH, "Open With...", "Open the local form with a program of your choice", {}, {}},
    {ID_TEMPL_DELETE, "Delete", "Delete the local copies of the selected forms", {}, {}},
    {ID_TEMPL_MARK, "Mark", "Mark the selected forms for download", {}, {}},
    {ID_TEMPL_UNMARK, "UnMark", "Clear the download mark of the selected forms", {}, {}},
    {ID_TEMPL_COPY, "Copy", "Copy the selected local forms", {}, {}},
};

const QColor kGrey(128, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

} // namespace

CTemplateTree::CTemplateTree(CPalodinDoc& doc, QWidget* pParent)
    : CAreaTree(pParent), m_doc(doc), m_pCommands(std::make_unique<CTemplateCommands>(doc))
{
    setObjectName("1007");
    setRootIsDecorated(true);
    setAcceptDrops(false);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // The tree's own scope: its menus' commands reach this tree alone.
    m_pTable = new CCommandTable(this);
    for (const CCommandInfo& info : kTreeCommands)
        m_pTable->Add(info);
    m_pTable->SetChain([this] { return std::vector<CCommandHandler*>{m_pCommands.get()}; });
    m_pCommands->SetRefreshHandler([this](const CTemplateKey& key) { RefreshKey(key); });
    // The sender of these four connections is the tree itself, so one QSignalBlocker on the tree
    // silences them together.
    connect(this, &CAreaTree::SelectionStateChanged, this, &CTemplateTree::OnSelection);
    connect(this, &QTreeWidget::itemChanged, this, &CTemplateTree::OnItemChanged);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* p) { OnExpandChanged(p, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* p) { OnExpandChanged(p, false); });
}

CTemplateTree::~CTemplateTree() = default;

// Gives the published root alone. Code that has to reach the second tree goes through keys and
// GetRoot(1).
CNode* CTemplateTree::GetRootNode() const
{
    return m_pCommands->GetRoot(0);
}

// A null item gives no key, so the results of itemAt and currentItem can be passed in unchecked.
std::optional<CTemplateKey> CTemplateTree::KeyOf(const QTreeWidgetItem* pItem)
{
    if (pItem == nullptr)
        return std::nullopt;
    return CTemplateKey{pItem->data(0, TreeRole).toInt(), NodeIdOf(pItem)};
}

QTreeWidgetItem* CTemplateTree::FindKey(const CTemplateKey& key) const
{
    // Ids repeat across the two trees: search below the tree's own root item.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* pTop = topLevelItem(i);
        if (pTop->data(0, TreeRole).toInt() != key.nTree)
            continue;
        std::vector<QTreeWidgetItem*> stack{pTop};
        while (!stack.empty()) {
            QTreeWidgetItem* p = stack.back();
            stack.pop_back();
            if (NodeIdOf(p) == key.nNodeId)
                return p;
            // Children are pushed last to first so that the first child is popped next. The search
            // then runs in the order shown on screen, without recursion.
            for (int c = p->childCount() - 1; c >= 0; --c)
                stack.push_back(p->child(c));
        }
    }
    return nullptr;
}

void CTemplateTree::Rebuild()
{
    // The blocker lasts to the end of the method, so neither deleting the old items nor expanding
    // the new ones is taken for a user action and stored.
    const QSignalBlocker block(this);
    setUpdatesEnabled(false);
    DeleteAllItems();
    m_nItems = 0;
    for (int nTree : {0, 1}) {
        if (CTemplate* pRoot = m_pCommands->GetRoot(nTree)) {
            addTopLevelItem(MakeItem(pRoot, nTree));
            // Runs straight after the root joins the tree, because setExpanded has no effect on an
            // item that belongs to no view. It also empties m_expand before the next root adds its
            // pairs.
            ApplyExpandStates();
        }
    }
    if (topLevelItemCount() > 0)
        scrollToItem(topLevelItem(0));
    setUpdatesEnabled(true);
    // The blocked signals kept the commands from hearing that the old selection is gone, so it is
    // handed over here by hand.
    OnSelection();
}

// Builds the item and, by recursion, its whole subtree, and gives back an item without a parent
// that the caller must insert. The pairs left in m_expand are raw item pointers, so
// ApplyExpandStates has to follow once the item is in the tree.
QTreeWidgetItem* CTemplateTree::MakeItem(CTemplateNode* pNode, int nTree)
{
    auto* pForm = pNode->IsForm() ? dynamic_cast<CTemplateForm*>(pNode) : nullptr;
    // Only forms are hidden by this setting. A folder keeps its item even when every form in it is
    // left out, and the nullptr is skipped by the parent's loop.
    if (pForm != nullptr && m_doc.GetConfig().m_bShowLocalFormOnly && !pForm->HasLocalCopy())
        return nullptr;
    // The item and its subtree are made before they join the tree, so that the
    // view does not lay itself out again for every item.
    auto* pItem = new QTreeWidgetItem;
    pItem->setData(0, NodeIdRole, pNode->m_nNodeId);
    pItem->setData(0, TreeRole, nTree);
    pItem->setData(0, FilledRole, true);
    ++m_nItems;
    UpdateItemAppearance(pItem, pNode);
    // The stored expand states, applied once the items are in the tree.
    if (pNode->m_nNodeType == TEMPLATE_NODE_ROOT)
        m_expand.emplace_back(pItem, true);
    else if (auto* pFolder = pNode->m_nNodeType == TEMPLATE_NODE_FOLDER ? dynamic_cast<CTemplateFolder*>(pNode) : nullptr)
        m_expand.emplace_back(pItem, pFolder->GetExpand());
    QList<QTreeWidgetItem*> children;
    for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
        if (auto* pTemplateChild = dynamic_cast<CTemplateNode*>(pChild))
            if (QTreeWidgetItem* pChildItem = MakeItem(pTemplateChild, nTree))
                children << pChildItem;
    pItem->addChildren(children);
    return pItem;
}

// MakeItem notes a parent before its children, so the backward walk turns root, folder, subfolder
// into subfolder, folder, root. Clearing the list at the end keeps pointers to items that are
// deleted later from being used again.
void CTemplateTree::ApplyExpandStates()
{
    // Children first, so that expanding a parent shows them as they are meant.
    for (auto it = m_expand.rbegin(); it != m_expand.rend(); ++it)
        it->first->setExpanded(it->second);
    m_expand.clear();
}

QString CTemplateTree::ToolTipText(const CTemplateNode* pNode)
{
    std::string text = "Info";
    if (pNode != nullptr) {
        if (pNode->IsFolder())
            text = pNode->m_strName;
        else if (const auto* pForm = pNode->IsForm() ? dynamic_cast<const CTemplateForm*>(pNode) : nullptr)
            text = pForm->GetDescription();
    }
    // The cut counts QString characters, so a description of 100 characters shows its first 79. It
    // is made on the plain text, before viewportEvent escapes it, so no markup is cut in half.
    return QString::fromStdString(text).left(kToolTipMax);
}

void CTemplateTree::UpdateItemAppearance(QTreeWidgetItem* pItem, const CNode* pBase)
{
    const auto* pNode = dynamic_cast<const CTemplateNode*>(pBase);
    if (pItem == nullptr || pNode == nullptr)
        return;
    // Setting the check state would otherwise raise itemChanged, and OnItemChanged would store it
    // as if the user had clicked.
    const QSignalBlocker block(this);
    pItem->setText(0, QString::fromStdString(pNode->m_strName));
    std::string picture = "icons/140";
    // Both values start out invalid, and writing an invalid value clears what the item held
    // before. A form that has just gained its local copy loses its check box this way, and folders
    // and roots keep the default text colour.
    QVariant check;
    QVariant colour;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    switch (pNode->m_nNodeType) {
    case TEMPLATE_NODE_ROOT: picture = "icons/182"; break;
    case TEMPLATE_NODE_FOLDER: {
        const auto* pFolder = dynamic_cast<const CTemplateFolder*>(pNode);
        // A node that fails the cast takes the second picture, the same as a folder that is not
        // creatable.
        picture = pFolder != nullptr && pFolder->GetCreatable() ? "icons/134" : "icons/283";
        break;
    }
    case TEMPLATE_NODE_FORM:
        picture = "icons/135";
        if (const auto* pForm = dynamic_cast<const CTemplateForm*>(pNode)) {
            if (!pForm->HasLocalCopy()) {
                check = pForm->IsSelected() ? Qt::Checked : Qt::Unchecked;
                flags |= Qt::ItemIsUserCheckable;
                colour = kGrey;
            } else {
                colour = pForm->IsLocalUpToDate() ? kBlack : kRed;
            }
        }
        break;
    default: break;
    }
    pItem->setFlags(flags);
    pItem->setData(0, Qt::CheckStateRole, check);
    pItem->setData(0, ImageRole, QString::fromStdString(picture));
    // The reference points into the map, so a picture loaded here is kept for later items with the
    // same name. A picture that came back null is tried again next time.
    QIcon& cached = m_pictures[picture];
    if (cached.isNull())
        cached = LoadPicture(picture);
    // Works on a copy, so that a desktop icon chosen below for one form does not replace the
    // cached picture of all forms.
    QIcon icon = cached;
    if (const auto* pForm = pNode->IsForm() ? dynamic_cast<const CTemplateForm*>(pNode) : nullptr) {
        // The desktop's icon of the form's type (its file name tells it), when
        // it has one.
        const std::string name = pForm->GetFileName();
        if (!name.empty()) {
            const QIcon shell = m_icons.IconFor(name);
            if (!shell.isNull()) {
                icon = shell;
                pItem->setData(0, ImageRole, QStringLiteral("shell"));
            }
        }
    }
    pItem->setIcon(0, icon);
    pItem->setData(0, Qt::ForegroundRole, colour);
}

// Needs both an item and a node: a form hidden by the local-only setting has no item, and a key
// whose node has gone has no node. In both cases nothing is drawn.
void CTemplateTree::RefreshKey(const CTemplateKey& key)
{
    QTreeWidgetItem* pItem = FindKey(key);
    CTemplateNode* pNode = m_pCommands->Resolve(key);
    if (pItem == nullptr || pNode == nullptr)
        return;
    const QSignalBlocker block(this);
    UpdateItemAppearance(pItem, pNode);
    if (pNode->IsForm()) {
        emit FormRefreshed(pNode);
        m_doc.UpdateAllViews(HINT_TEMPLGROUP_FORM_LINKS, pNode);
    }
    // The children again, as they stand now.
    for (QTreeWidgetItem* pChild : pItem->takeChildren())
        delete pChild;
    // The new child items are made from the nodes as in MakeItem, so the local-only setting is
    // applied again and a form that no longer qualifies disappears from its folder.
    QList<QTreeWidgetItem*> children;
    for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
        if (auto* pTemplateChild = dynamic_cast<CTemplateNode*>(pChild))
            if (QTreeWidgetItem* pChildItem = MakeItem(pTemplateChild, key.nTree))
                children << pChildItem;
    pItem->addChildren(children);
    // The item itself was not replaced, so it keeps the state it has on screen, while the folders
    // made anew below it take their stored states.
    m_expand.emplace_back(pItem, pItem->isExpanded());
    ApplyExpandStates();
}

void CTemplateTree::RefreshNode(const CNode* pNode)
{
    const auto* pTemplateNode = dynamic_cast<const CTemplateNode*>(pNode);
    if (pTemplateNode == nullptr)
        return;
    const CNode* pTop = pNode;
    while (pTop->m_pParent != nullptr)
        pTop = pTop->m_pParent;
    // A node whose topmost ancestor is neither root gets -1 and is passed over, so a detached node
    // never redraws an item of tree 0 that happens to have the same id.
    const int nTree = pTop == m_pCommands->GetRoot(1) ? 1 : pTop == m_pCommands->GetRoot(0) ? 0 : -1;
    if (nTree >= 0)
        RefreshKey(CTemplateKey{nTree, pNode->m_nNodeId});
}

void CTemplateTree::OnSelection()
{
    std::vector<CTemplateKey> keys;
    for (QTreeWidgetItemIterator it(this, QTreeWidgetItemIterator::Selected); *it; ++it)
        if (const std::optional<CTemplateKey> key = KeyOf(*it))
            keys.push_back(*key);
    // The current item is passed as the focus separately from the selected keys, since it need not
    // be selected itself. Keys are plain numbers and stay usable after the items are deleted.
    m_pCommands->SetSelection(KeyOf(currentItem()), std::move(keys));
    m_pTable->UpdateStatesLater();
}

void CTemplateTree::OnItemChanged(QTreeWidgetItem* pItem, int nColumn)
{
    // Only a user's click reaches here: every change of ours blocks signals.
    if (nColumn != 0 || pItem->data(0, Qt::CheckStateRole).isNull())
        return;
    // The click comes back as a redraw: OnCheckBox sets the mark and calls Refresh, and RefreshKey
    // redraws with signals blocked, so this method is not entered a second time.
    if (const std::optional<CTemplateKey> key = KeyOf(pItem))
        m_pCommands->OnCheckBox(*key, pItem->checkState(0) == Qt::Checked);
}

void CTemplateTree::OnExpandChanged(QTreeWidgetItem* pItem, bool bExpanded)
{
    if (const std::optional<CTemplateKey> key = KeyOf(pItem))
        m_pCommands->OnExpand(*key, bExpanded);
}

QMenu* CTemplateTree::MakeContextMenu()
{
    const CTemplateMenu model = m_pCommands->ContextMenu();
    if (model.nMenu == 0)
        return nullptr;
    // OnSelection only asks for a later update of the action states, so they are brought up to
    // date here before the menu shows them.
    m_pTable->UpdateStates();
    auto* pMenu = new QMenu(this);
    // The name joins menu and popup number, so the menu for several forms is called 184/1.
    pMenu->setObjectName(QStringLiteral("%1/%2").arg(model.nMenu).arg(model.nPopup));
    for (int nId : model.ids)
        pMenu->addAction(m_pTable->Action(nId));
    return pMenu;
}

void CTemplateTree::contextMenuEvent(QContextMenuEvent* pEvent)
{
    // A click on an item adds it to the selection and focuses it.
    if (QTreeWidgetItem* pItem = itemAt(pEvent->pos())) {
        // Select adds the item without clearing the others, and NoUpdate moves the focus while the
        // selection stays. A right click on one of five selected forms thus keeps all five for the
        // menu.
        if (!pItem->isSelected())
            setCurrentItem(pItem, 0, QItemSelectionModel::Select);
        else
            setCurrentItem(pItem, 0, QItemSelectionModel::NoUpdate);
        // Called directly so that the commands know the new focus and selection before
        // MakeContextMenu picks a menu from them.
        OnSelection();
    }
    if (QMenu* pMenu = MakeContextMenu()) {
        // popup returns while the menu is still open, so the menu has to delete itself when it
        // closes.
        pMenu->setAttribute(Qt::WA_DeleteOnClose);
        pMenu->popup(pEvent->globalPos());
    }
}

void CTemplateTree::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Delete) {
        m_pTable->Run(ID_TEMPL_DELETE);
        return;
    }
    CAreaTree::keyPressEvent(pEvent);
}

void CTemplateTree::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    // The base class goes first, so its own handling of the click is done before a form is opened.
    // The key below only tells whether a form lies under the pointer; OnOpen then takes the
    // focused one.
    CAreaTree::mouseDoubleClickEvent(pEvent);
    const std::optional<CTemplateKey> key = KeyOf(itemAt(pEvent->position().toPoint()));
    CTemplateNode* pNode = key ? m_pCommands->Resolve(*key) : nullptr;
    if (pNode != nullptr && pNode->IsForm())
        m_pCommands->OnOpen(false);
}

void CTemplateTree::startDrag(Qt::DropActions)
{
    QMimeData* pData = m_pCommands->BeginDrag();
    if (pData == nullptr)
        return;
    auto* pDrag = new QDrag(this);
    pDrag->setMimeData(pData);
    // exec returns once the drag is over, dropped or not, so EndDrag runs after either outcome.
    // Only copying is offered, so a target cannot ask for a move.
    pDrag->exec(Qt::CopyAction);
    m_pCommands->EndDrag();
}

bool CTemplateTree::viewportEvent(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ToolTip) {
        auto* pHelp = static_cast<QHelpEvent*>(pEvent);
        const std::optional<CTemplateKey> key = KeyOf(itemAt(pHelp->pos()));
        // Over empty space the old tooltip is taken down and the event is ignored, yet true is
        // returned so that the base class does not handle it as well.
        if (!key) {
            QToolTip::hideText();
            pEvent->ignore();
            return true;
        }
        // Plain text, wrapped within 300 pixels.
        const QString text = ToolTipText(m_pCommands->Resolve(*key));
        // The div makes Qt treat the text as rich text, so it is escaped first and a description
        // with a < in it shows that character. The pre-wrap style keeps the description's own line
        // breaks.
        QToolTip::showText(pHelp->globalPos(),
                           QStringLiteral("<div style=\"white-space:pre-wrap\">%1</div>").arg(text.toHtmlEscaped()),
                           viewport(), QRect(), -1);
        return true;
    }
    return CAreaTree::viewportEvent(pEvent);
}

/*
 * Joins the Work Area's tree widget to its controller and to the document's update hints. The
 * constructor hands the controller to the base class, builds the tree on it, and gives the editing
 * and folder commands callbacks into the tree, so they can ask about focus or start a label edit
 * without knowing the widget. Later, OnUpdate turns each hint into a change of one item or a
 * rebuild, then passes the tree's selection on again.
 */
#include "WorkTreeView.h"

#include "Node.h"
#include "PalodinDoc.h"
#include "WorkTree.h"
#include "WorkTreeCommands.h"
#include "WorkEditing.h"
#include "WorkFolderCommands.h"
#include "frame/CommandTable.h"

#include <QAction>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include <QVBoxLayout>

CWorkTreeView::CWorkTreeView(CPalodinDoc& doc, QWidget* pParent)
    : CWorkTreeView(doc, pParent, std::make_unique<CWorkTreeCommands>(doc))
{
}

CWorkTreeView::CWorkTreeView(CPalodinDoc& doc, QWidget* pParent, std::unique_ptr<CWorkTreeCommands> pCommands)
    : CPalodinView(doc, AREA_WORK, pParent)
{
    setObjectName("WorkTreeView");
    if (!pCommands)
        pCommands = std::make_unique<CWorkTreeCommands>(doc);
    // Taken before the move, because pCommands can no longer be used once the base class has the
    // controller.
    CWorkTreeCommands& commands = *pCommands;
    SetController(std::move(pCommands));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pTree = new CWorkTree(commands, this);
    pLayout->addWidget(m_pTree);
    WatchForActivation(m_pTree);
    // Mouse events of a Qt item view arrive at its viewport, so watching the tree alone would miss
    // clicks on items.
    WatchForActivation(m_pTree->viewport());
    connect(m_pTree, &CAreaTree::SelectionStateChanged, this, &CWorkTreeView::TakeTreeSelection);
    // Mouse, drags and drops go to the editing commands.
    // A name is edited while an editor inside the tree has the focus.
    commands.Editing().SetEditingQuery([this] {
        QWidget* pFocus = QApplication::focusWidget();
        // Focus on the tree itself is not editing; only a widget inside it counts.
        return pFocus != nullptr && pFocus != m_pTree && m_pTree->isAncestorOf(pFocus);
    });
    new CWorkTreeInput(m_pTree, commands.Editing());
    // Rename and a new subfolder edit the name in place.
    commands.Folders().SetLabelEditStarter([this](int nNodeId) {
        QTreeWidgetItem* pItem = m_pTree->FindItem(nNodeId);
        if (pItem == nullptr)
            return;
        m_pTree->scrollToItem(pItem);
        m_pTree->editItem(pItem, 0);
    });
    // A "Create Folder..." entry carries the definition it was listed for.
    commands.Folders().SetEntryDefinition([this](int nCommandId) {
        auto* pTable = window()->findChild<CCommandTable*>(QString(), Qt::FindDirectChildrenOnly);
        QAction* pAction = pTable != nullptr ? pTable->Action(nCommandId) : nullptr;
        // Gives 0 when the table or the action is not found.
        return pAction != nullptr ? pAction->data().toInt() : 0;
    });
    // Paste follows what the clipboard holds.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &CPalodinView::CommandStateChanged);
}

CWorkTreeView::~CWorkTreeView() = default;

CAreaTree* CWorkTreeView::GetTree() const
{
    return m_pTree;
}

CWorkTreeCommands* CWorkTreeView::GetCommands() const
{
    // The cast holds because the constructor installs a CWorkTreeCommands; a controller of another
    // type would break it.
    return static_cast<CWorkTreeCommands*>(GetController());
}

void CWorkTreeView::OnUpdate(int nHint, CNode* pNode)
{
    // Hint 1325, for example, leaves both tree and selection alone.
    if (nHint != 0 && (nHint < 1025 || nHint > 1223))
        return;
    switch (nHint) {
    case HINT_WORK_NODE_CHANGED:
        if (m_pTree->EnsureNodeVisible(pNode))
            m_pTree->RefreshNode(pNode);
        break;
    case HINT_WORK_NODE_INSERTED:
        if (pNode != nullptr && m_pTree->EnsureNodeVisible(pNode->m_pParent))
            m_pTree->InsertNode(pNode, m_pTree->FindItem(pNode->m_pParent->m_nNodeId), true);
        break;
    case HINT_WORK_NODE_REMOVING:
        // The node's id is read here, so this hint must come while the node still exists.
        if (m_pTree->EnsureNodeVisible(pNode))
            m_pTree->DeleteItem(m_pTree->FindItem(pNode->m_nNodeId));
        break;
    case HINT_WORK_CHILDREN_SELECTED:
        if (m_pTree->EnsureNodeVisible(pNode))
            m_pTree->UpdateItemAppearance(m_pTree->FindItem(pNode->m_nNodeId));
        break;
    default:
        m_pTree->Rebuild();
        break;
    }
    // Last, since the changes above can alter the selection.
    TakeTreeSelection();
}

void CWorkTreeView::OnActivateView(bool bActivate)
{
    if (!bActivate)
        return;
    ShowSelectionInPane(false);
    CPalodinView::OnActivateView(true);
}

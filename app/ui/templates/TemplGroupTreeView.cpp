/*
 * Puts the template group tree into a view of the main window and connects it to its commands and
 * to the document's update hints. Selection changes go from the tree to the controller, which the
 * commands read, and are then announced so that command states can be refreshed. Hints from the
 * document go the other way and remove one item, refresh some links or rebuild the tree. The menus
 * use the main window's command table when the view sits in a frame, and a table of the view's own
 * otherwise.
 */
#include "TemplGroupTreeView.h"

#include "PalodinDoc.h"
#include "TemplGroupCommands.h"
#include "TemplGroupTree.h"
#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "templates/TemplGroup.h"

#include <QVBoxLayout>

namespace {

const CCommandInfo kGroupCommands[] = {
    {ID_TEMPLGROUP_NEW_GROUP, "New Group", "Make a new template group", {}, {}},
    {ID_TEMPLGROUP_RENAME, "Rename", "Rename the template group", {}, {}},
    {ID_TEMPLGROUP_DELETE, "Delete", "Delete the template group or form", {}, {}},
};

} // namespace

CTemplGroupTreeView::CTemplGroupTreeView(CPalodinDoc& doc, QWidget* pParent) : CPalodinView(doc, AREA_TEMPLGROUP, pParent)
{
    setObjectName("TemplGroupTreeView");
    auto pCommands = std::make_unique<CTemplGroupCommands>(doc);
    // Taken before the move below empties pCommands; the object itself stays where it is, so the
    // reference remains valid for the tree.
    CTemplGroupCommands& commands = *pCommands;
    SetController(std::move(pCommands));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pTree = new CTemplGroupTree(commands, this);
    pLayout->addWidget(m_pTree);
    WatchForActivation(m_pTree);
    WatchForActivation(m_pTree->viewport());
    connect(m_pTree, &CAreaTree::SelectionStateChanged, this, &CTemplGroupTreeView::OnSelectionChanged);
    m_pTree->SetCommandTable(&CommandTable());
    // Comes after the connect, so the signal sent by the first rebuild already gives the
    // controller its selection.
    m_pTree->Rebuild();
}

CTemplGroupTreeView::~CTemplGroupTreeView() = default;

CAreaTree* CTemplGroupTreeView::GetTree() const
{
    return m_pTree;
}

CTemplGroupCommands* CTemplGroupTreeView::GetCommands() const
{
    // Holds because the constructor sets a CTemplGroupCommands as the controller.
    return static_cast<CTemplGroupCommands*>(GetController());
}

CCommandTable& CTemplGroupTreeView::CommandTable()
{
    // The main window's commands, routed through the active view's controller.
    for (QWidget* p = parentWidget(); p != nullptr; p = p->parentWidget())
        if (auto* pFrame = qobject_cast<CMainFrame*>(p)) {
            // Runs again at each show, so commands the frame already has are skipped.
            for (const CCommandInfo& info : kGroupCommands)
                if (pFrame->Commands().Action(info.nId) == nullptr)
                    pFrame->Commands().Add(info);
            return pFrame->Commands();
        }
    // Outside a frame one table is made on first need and kept, with this view's controller as its
    // sole handler.
    if (m_pOwnTable == nullptr) {
        m_pOwnTable = new CCommandTable(this);
        for (const CCommandInfo& info : kGroupCommands)
            m_pOwnTable->Add(info);
        m_pOwnTable->SetChain([this] { return std::vector<CCommandHandler*>{GetController()}; });
    }
    return *m_pOwnTable;
}

void CTemplGroupTreeView::showEvent(QShowEvent* pEvent)
{
    CPalodinView::showEvent(pEvent);
    // Once in the frame, the menus show the main window's actions.
    m_pTree->SetCommandTable(&CommandTable());
}

void CTemplGroupTreeView::OnUpdate(int nHint, CNode* pNode)
{
    // Hint 0 and the two ranges go on, so 1524 is handled while 1124 returns without touching the
    // selection.
    const bool bArea = nHint >= 1524 && nHint <= 1623;
    const bool bAll = nHint >= 1025 && nHint <= 1123;
    if (nHint != 0 && !bArea && !bAll)
        return;
    switch (nHint) {
    case HINT_TEMPLGROUP_NODE_REMOVING:
        // The node must still exist when this hint arrives, since its id is read to find the item.
        if (m_pTree->EnsureNodeVisible(pNode))
            m_pTree->DeleteItem(m_pTree->FindItem(pNode->m_nNodeId));
        break;
    case HINT_TEMPLGROUP_FORM_LINKS: {
        CTemplGroupRoot* pRoot = m_doc.m_pTemplGroupRoot;
        if (pRoot == nullptr || pNode == nullptr)
            break;
        // Every link of every group to that form.
        std::vector<CNode*> stack{pRoot};
        // Walks the nodes, not the items, with a stack in place of recursion. Links are compared
        // by the form's id and not entered; other nodes are pushed to be searched.
        while (!stack.empty()) {
            CNode* p = stack.back();
            stack.pop_back();
            for (CNode* pChild = p->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
                auto* pLink = dynamic_cast<CTemplGroupForm*>(pChild);
                if (pLink != nullptr && pLink->m_nOrgNodeId == pNode->m_nNodeId && m_pTree->EnsureNodeVisible(pLink))
                    m_pTree->RefreshItem(m_pTree->FindItem(pLink->m_nNodeId));
                else if (pLink == nullptr)
                    stack.push_back(pChild);
            }
        }
        break;
    }
    default:
        // Other hints that passed the test above have no finer handling and rebuild the whole
        // tree.
        m_pTree->Rebuild();
        break;
    }
    // Items may have gone, so the controller gets the tree's present focus and selection in place
    // of old ids.
    OnSelectionChanged();
}

void CTemplGroupTreeView::OnSelectionChanged()
{
    // The controller is updated before the signal, so whoever asks for command states in response
    // sees the new selection.
    GetController()->SetSelection(m_pTree->FocusedId(), m_pTree->SelectedIds());
    emit CommandStateChanged();
}

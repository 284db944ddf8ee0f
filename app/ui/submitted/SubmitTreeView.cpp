/*
 * Puts the submitted tree in its pane, joins it to its controller and turns the document's hints
 * into changes of the tree. The menus' actions come from the main window's command table if a
 * parent is the main frame, else from a table of the view's own; showEvent asks again because the
 * parent can change after construction. OnUpdate patches single items for three hints and rebuilds
 * for the others it accepts, then passes the selection on.
 */
#include "SubmitTreeView.h"

#include "Node.h"
#include "PalodinDoc.h"
#include "SubmitTree.h"
#include "SubmitTreeCommands.h"
#include "frame/CommandIds.h"
#include "frame/CommandTable.h"
#include "frame/MainFrame.h"

#include <QVBoxLayout>

namespace {

// Project Properties is not in this list; the view's own table adds it separately.
const CCommandInfo kSubmitCommands[] = {
    {ID_SUBMIT_OPEN, "Open", "Open the submitted file with its viewer", {}, {}},
    {ID_SUBMIT_OPEN_WITH, "Open With", "Open the submitted file with a program of your choice", {}, {}},
    {ID_SUBMIT_COPY, "Copy", "Copy the submitted files to the Clipboard", {}, {}},
    {ID_SUBMIT_FILE_PROPERTIES, "Properties", "Show the properties of the submitted file", {}, {}},
    {ID_SUBMISSION_PROPERTIES, "Properties", "Show the properties of the submission", {}, {}},
    {ID_SUBMIT_DELETE, "Delete", "Delete the selection from the Submitted Area for good", {}, {}},
    {ID_PRINT_RECEIPT, "Print Receipt", "Print the receipt of the submission", {}, {}},
    {ID_SUBMIT_CHECKLIST, "Checklist", "Show the checklist the folder was submitted with", {}, {}},
};

}  // namespace

CSubmitTreeView::CSubmitTreeView(CPalodinDoc& doc, QWidget* pParent) : CPalodinView(doc, AREA_SUBMITTED, pParent)
{
    setObjectName("SubmitTreeView");
    auto pCommands = std::make_unique<CSubmitTreeCommands>(doc);
    // Taken before the pointer is moved away. The object itself stays where it is, so the tree can
    // keep using the reference.
    CSubmitTreeCommands& commands = *pCommands;
    SetController(std::move(pCommands));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pTree = new CSubmitTree(commands, this);
    pLayout->addWidget(m_pTree);
    WatchForActivation(m_pTree);
    WatchForActivation(m_pTree->viewport());
    connect(m_pTree, &CAreaTree::SelectionStateChanged, this, &CSubmitTreeView::TakeTreeSelection);
    m_pTree->SetCommandTable(&CommandTable());
    m_pTree->Rebuild();
}

CSubmitTreeView::~CSubmitTreeView() = default;

CAreaTree* CSubmitTreeView::GetTree() const
{
    return m_pTree;
}

CSubmitTreeCommands* CSubmitTreeView::GetCommands() const
{
    // The cast holds because the constructor installs a CSubmitTreeCommands as the controller.
    return static_cast<CSubmitTreeCommands*>(GetController());
}

CCommandTable& CSubmitTreeView::CommandTable()
{
    // The main window's commands, routed through the active view's controller.
    for (QWidget* p = parentWidget(); p != nullptr; p = p->parentWidget())
        if (auto* pFrame = qobject_cast<CMainFrame*>(p)) {
            // IDs the frame already has are skipped, so the repeated calls from showEvent do not
            // add a command twice.
            for (const CCommandInfo& info : kSubmitCommands)
                if (pFrame->Commands().Action(info.nId) == nullptr)
                    pFrame->Commands().Add(info);
            return pFrame->Commands();
        }
    // Built on first need and kept; the view is its parent. Its chain leads straight to this
    // view's controller, as there is no main window to route through.
    if (m_pOwnTable == nullptr) {
        m_pOwnTable = new CCommandTable(this);
        for (const CCommandInfo& info : kSubmitCommands)
            m_pOwnTable->Add(info);
        m_pOwnTable->Add({ID_SUBMITTED_PROJECT_PROPERTIES, "Properties", "", {}, {}});
        m_pOwnTable->SetChain([this] { return std::vector<CCommandHandler*>{GetController()}; });
    }
    return *m_pOwnTable;
}

void CSubmitTreeView::showEvent(QShowEvent* pEvent)
{
    CPalodinView::showEvent(pEvent);
    // Once in the frame, the menus show the main window's actions.
    m_pTree->SetCommandTable(&CommandTable());
}

void CSubmitTreeView::OnUpdate(int nHint, CNode* pNode)
{
    const bool bArea = nHint >= 1224 && nHint <= 1323;
    const bool bAll = nHint >= 1025 && nHint <= 1123;
    // 1225 lies in the first range and goes on; 1326, meant for the properties pane, lies in
    // neither and leaves the tree and the selection alone.
    if (nHint != 0 && !bArea && !bAll)
        return;
    switch (nHint) {
    case HINT_SUBMIT_NODE_INSERTED:
        // The new item needs its parent's item to hang from, so the parent is made visible and
        // looked up first.
        if (pNode != nullptr && m_pTree->EnsureNodeVisible(pNode->m_pParent))
            if (QTreeWidgetItem* pParentItem = m_pTree->FindItem(pNode->m_pParent->m_nNodeId))
                m_pTree->InsertNode(pNode, pParentItem, true);
        break;
    case HINT_SUBMIT_NODE_REMOVING:
        // The hint has to arrive while the node still exists, since its ID is read to find the
        // item.
        if (m_pTree->EnsureNodeVisible(pNode))
            m_pTree->DeleteItem(m_pTree->FindItem(pNode->m_nNodeId));
        break;
    case HINT_SUBMIT_CHILDREN_CHANGED:
        if (m_pTree->EnsureNodeVisible(pNode))
            m_pTree->RefreshItem(m_pTree->FindItem(pNode->m_nNodeId));
        break;
    default:
        m_pTree->Rebuild();
        break;
    }
    // Items may have gone or been rebuilt above, so the selection is read from the tree again.
    TakeTreeSelection();
}

void CSubmitTreeView::OnActivateView(bool bActivate)
{
    // Losing activation is ignored here and is not passed on to the base class either.
    if (!bActivate)
        return;
    ShowSelectionInPane(false);
    CPalodinView::OnActivateView(true);
}

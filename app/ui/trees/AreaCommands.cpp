/*
 * Holds an area's selection as plain node ids and turns them into nodes only when a command asks.
 * SetSelection stores what the view reports, and the Resolve methods all end in ResolveIds, which
 * walks the tree that GetRoot names. Apart from ResolveIds itself, a lookup that finds an id gone
 * also calls the stale handler, so the view can rebuild.
 */
#include "AreaCommands.h"

#include "Node.h"
#include "PalodinDoc.h"

#include <algorithm>
#include <unordered_map>

CAreaCommands::CAreaCommands(CPalodinDoc& doc, int nArea) : m_doc(doc), m_nArea(nArea) {}

CAreaCommands::~CAreaCommands() = default;

CNode* CAreaCommands::GetRoot() const
{
    switch (m_nArea) {
    case AREA_WORK:
        return m_doc.m_pWorkArea;
    case AREA_SUBMITTED:
        return m_doc.m_pSubmittedArea;
    default:
        return nullptr;
    }
}

void CAreaCommands::SetSelection(int nFocusedId, std::vector<int> selectedIds)
{
    m_nFocusedId = nFocusedId;
    m_selectedIds = std::move(selectedIds);
}

std::vector<CNode*> CAreaCommands::ResolveIds(const std::vector<int>& ids) const
{
    std::vector<CNode*> nodes(ids.size(), nullptr);
    CNode* pRoot = GetRoot();
    if (pRoot == nullptr || ids.empty())
        return nodes;
    // Maps each id to its positions in ids, so duplicates cost one lookup. For {7, -1, 7} it holds
    // 7 -> {0, 2} and nLeft is 1; finding node 7 fills slots 0 and 2, and slot 1 stays null.
    std::unordered_map<int, std::vector<std::size_t>> wanted;
    for (std::size_t i = 0; i < ids.size(); ++i)
        // No node has a negative id ("none"): it would walk the whole tree for nothing.
        if (ids[i] >= 0)
            wanted[ids[i]].push_back(i);
    std::size_t nLeft = wanted.size();
    // Depth first without recursion; stops once every id is found.
    std::vector<CNode*> stack{pRoot};
    while (!stack.empty() && nLeft > 0) {
        CNode* pNode = stack.back();
        stack.pop_back();
        // The test for an empty slot lets the first node with an id win; without it a second node
        // with the same id would lower nLeft twice and end the walk early.
        if (auto it = wanted.find(pNode->m_nNodeId); it != wanted.end() && nodes[it->second.front()] == nullptr) {
            for (std::size_t i : it->second)
                nodes[i] = pNode;
            --nLeft;
        }
        // The sibling goes on the stack before the child, so the child is taken first. The root's
        // own siblings lie outside the area and are skipped.
        if (pNode->m_pNextSibling != nullptr && pNode != pRoot)
            stack.push_back(pNode->m_pNextSibling);
        if (pNode->m_pFirstChild != nullptr)
            stack.push_back(pNode->m_pFirstChild);
    }
    return nodes;
}

CNode* CAreaCommands::ResolveOne(int nId)
{
    // Having no id is a normal state, so it returns before anything is reported as stale.
    if (nId < 0)
        return nullptr;
    CNode* pNode = ResolveIds({nId}).front();
    if (pNode == nullptr)
        ReportStale();
    return pNode;
}

CNode* CAreaCommands::ResolveFocused()
{
    return ResolveOne(m_nFocusedId);
}

std::vector<CNode*> CAreaCommands::ResolveSelection()
{
    std::vector<CNode*> nodes;
    bool bStale = false;
    for (CNode* pNode : ResolveIds(m_selectedIds)) {
        if (pNode != nullptr)
            nodes.push_back(pNode);
        else
            bStale = true;
    }
    // Reported once after the loop, however many ids are gone, so one call asks for one rebuild at
    // most.
    if (bStale)
        ReportStale();
    return nodes;
}

int CAreaCommands::GetShownId() const
{
    if (m_selectedIds.empty())
        return -1;
    const bool bFocusedSelected =
        std::find(m_selectedIds.begin(), m_selectedIds.end(), m_nFocusedId) != m_selectedIds.end();
    // With 3 and 5 selected, a focus on 5 gives 5, while a focus on 9 gives 3.
    return bFocusedSelected ? m_nFocusedId : m_selectedIds.front();
}

CNode* CAreaCommands::ResolveShown()
{
    return ResolveOne(GetShownId());
}

void CAreaCommands::ReportStale()
{
    if (m_onStale)
        m_onStale();
}

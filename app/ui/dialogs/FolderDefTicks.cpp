/*
 * Decides what may be ticked and carries out the clicks, with the two flags in each node as the
 * shared state. Start sets which nodes may be ticked and has to run before Click can have an
 * effect, as the flags begin as false. Click then changes ticks and returns the changed ids, so
 * that a view can refresh just those.
 */
#include "FolderDefTicks.h"

#include "FolderDefNode.h"

namespace {

// An unsafe child is turned off with its whole subtree, so there is no need to descend into it.
// The name of the node passed in is not tested.
void GreyUnsafe(CFolderDefNode* pNode)
{
    for (CNode* p = pNode->m_pFirstChild; p != nullptr; p = p->m_pNextSibling) {
        auto* pChild = static_cast<CFolderDefNode*>(p);
        if (!pChild->HasSafeName())
            pChild->SetCheckable(false, true);
        else
            GreyUnsafe(pChild);
    }
}

// Handles the nodes below pNode but not pNode itself, which the caller has already toggled and
// recorded. It also descends through unticked children, so a tick further down is still found.
void Untick(CFolderDefNode* pNode, std::vector<int>& changed)
{
    for (CNode* p = pNode->m_pFirstChild; p != nullptr; p = p->m_pNextSibling) {
        auto* pChild = static_cast<CFolderDefNode*>(p);
        if (pChild->m_bTicked) {
            pChild->m_bTicked = false;
            changed.push_back(pChild->m_nNodeId);
        }
        Untick(pChild, changed);
    }
}

}  // namespace

CFolderDefNode* CFolderDefTicks::Find(int nId) const
{
    return m_root.Child(nId);
}

bool CFolderDefTicks::Start(int nStartId)
{
    // Clears the flags of an earlier start first; with an unknown id the tree stays in this state.
    m_root.SetCheckable(false, true);
    CFolderDefNode* pStart = Find(nStartId);
    if (pStart == nullptr)
        return false;
    pStart->SetCheckable(true, true);
    // The order matters: the recursive call turns on the start node too, and this one takes back
    // that node alone.
    pStart->SetCheckable(false, false);
    GreyUnsafe(pStart);
    return true;
}

bool CFolderDefTicks::CanTick(int nId) const
{
    const CFolderDefNode* pNode = Find(nId);
    return pNode != nullptr && pNode->m_bCheckable;
}

bool CFolderDefTicks::IsTicked(int nId) const
{
    const CFolderDefNode* pNode = Find(nId);
    return pNode != nullptr && pNode->m_bTicked;
}

std::vector<int> CFolderDefTicks::Click(int nId)
{
    std::vector<int> changed;
    CFolderDefNode* pNode = Find(nId);
    if (pNode == nullptr || !pNode->m_bCheckable)
        return changed;
    pNode->m_bTicked = !pNode->m_bTicked;
    changed.push_back(nId);
    if (pNode->m_bTicked) {
        // With start 1, 2 below it and 3 below 2, a click on 3 ticks 3 and 2, stops at 1 and
        // returns {3, 2}. An ancestor that is already ticked is not reported, but the climb goes
        // on past it.
        for (CNode* p = pNode->m_pParent; p != nullptr; p = p->m_pParent) {
            auto* pUp = static_cast<CFolderDefNode*>(p);
            if (!pUp->m_bCheckable)
                break;
            if (!pUp->m_bTicked) {
                pUp->m_bTicked = true;
                changed.push_back(pUp->m_nNodeId);
            }
        }
    } else {
        // Ancestors keep their ticks. In the same tree, a click on the ticked 2 gives {2, 3},
        // while a click on 3 gives {3} and leaves 2 ticked.
        Untick(pNode, changed);
    }
    return changed;
}

/*
 * Keeps a tree whose nodes link to their parent, first child and next sibling, and own the last
 * two. Deleting a node therefore deletes its subtree and the siblings after it, so one still in a
 * tree must be unlinked through DetachChild first. The insert methods only set links and take over
 * the node, which must not be null or linked elsewhere. Subtree walks use a stack of pending nodes
 * instead of recursion.
 */
#include "Node.h"

#include <atomic>

#include <QString>

std::uint64_t CNode::NextSerial()
{
    static std::atomic<std::uint64_t> s_nNext{1};
    // Relaxed order is enough: the atomic add alone gives each caller a different number, and no
    // other data depends on it.
    return s_nNext.fetch_add(1, std::memory_order_relaxed);
}

CNode::CNode(int nNodeId, std::string strName, bool bDocument)
    : m_nNodeId(nNodeId), m_strName(std::move(strName)), m_bDocument(bDocument)
{
}

// The links are not copied, or two nodes would own, and delete, the same children.
CNode::CNode(const CNode& other)
    : m_nNodeId(other.m_nNodeId), m_strName(other.m_strName), m_bDocument(other.m_bDocument)
{
}

CNode::~CNode()
{
    // The owned chain is walked with an explicit stack: a folder holding many
    // thousands of files would exhaust the call stack if each sibling deleted the next.
    std::vector<CNode*> pending;
    if (m_pFirstChild != nullptr)
        pending.push_back(m_pFirstChild);
    if (m_pNextSibling != nullptr)
        pending.push_back(m_pNextSibling);
    m_pFirstChild = nullptr;
    m_pNextSibling = nullptr;
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (node->m_pNextSibling != nullptr)
            pending.push_back(node->m_pNextSibling);
        if (node->m_pFirstChild != nullptr)
            pending.push_back(node->m_pFirstChild);
        // Both links are already on the stack; clearing them leaves the nested destructor nothing
        // to walk.
        node->m_pFirstChild = nullptr;
        node->m_pNextSibling = nullptr;
        delete node;
    }
}

// ClaimedPaths leaves an empty path out of its set.
std::string CNode::GetPath(bool) const
{
    return std::string();
}

void CNode::LoadChildren()
{
}

bool CNode::InsertFirstChild(CNode* pNode)
{
    pNode->m_pNextSibling = m_pFirstChild;
    pNode->m_pParent = this;
    m_pFirstChild = pNode;
    return true;
}

bool CNode::InsertAfter(CNode* pNode)
{
    pNode->m_pNextSibling = m_pNextSibling;
    pNode->m_pParent = m_pParent;
    m_pNextSibling = pNode;
    return true;
}

// A null pAfter puts the node first. Otherwise the parent is taken from pAfter, which must be a
// child of this node.
bool CNode::InsertChild(CNode* pNode, CNode* pAfter)
{
    if (pAfter != nullptr)
        return pAfter->InsertAfter(pNode);
    return InsertFirstChild(pNode);
}

// Keeps folder-like children before file-like ones. With folders A, B and file x, a new folder
// lands between B and x, a new file after x; with no folder yet, a folder goes first.
bool CNode::InsertByRule(CNode* pNode)
{
    return InsertChild(pNode, GetLastChild(pNode->m_bDocument));
}

CNode* CNode::GetLastChild(bool bDocument) const
{
    CNode* last = nullptr;
    for (CNode* child = m_pFirstChild; child != nullptr; child = child->m_pNextSibling) {
        if (!bDocument && child->m_bDocument)
            break; // folder-like children stand before every file-like one
        last = child;
    }
    return last;
}

bool CNode::RemoveChild(CNode* pChild)
{
    if (!DetachChild(pChild))
        return false;
    delete pChild;
    return true;
}

// On success the caller owns the child and its subtree.
bool CNode::DetachChild(CNode* pChild)
{
    if (pChild == nullptr || pChild->m_pParent != this)
        return false;
    CNode* prev = nullptr;
    CNode* node = m_pFirstChild;
    while (node != nullptr && node != pChild) {
        prev = node;
        node = node->m_pNextSibling;
    }
    if (node == nullptr)
        return false;
    if (prev != nullptr)
        prev->m_pNextSibling = pChild->m_pNextSibling;
    else
        m_pFirstChild = pChild->m_pNextSibling;
    // Without this, deleting the detached node would also delete siblings still in the tree.
    pChild->m_pNextSibling = nullptr;
    pChild->m_pParent = nullptr;
    return true;
}

// Walks from the parent's first child, so the cost grows with the position. Null for a first child
// as well as for a node without a parent.
CNode* CNode::GetPrevSibling() const
{
    if (m_pParent == nullptr)
        return nullptr;
    CNode* prev = nullptr;
    for (CNode* node = m_pParent->m_pFirstChild; node != nullptr && node != this; node = node->m_pNextSibling)
        prev = node;
    return prev;
}

CNode* CNode::FindNode(int nNodeId)
{
    if (m_nNodeId == nNodeId)
        return this;
    // Depth-first in child order, without recursion along the sibling chains.
    std::vector<CNode*> pending;
    if (m_pFirstChild != nullptr)
        pending.push_back(m_pFirstChild);
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (node->m_nNodeId == nNodeId)
            return node;
        // Pushed before the first child, so that the subtree is popped and searched before the
        // next sibling.
        if (node->m_pNextSibling != nullptr)
            pending.push_back(node->m_pNextSibling);
        if (node->m_pFirstChild != nullptr)
            pending.push_back(node->m_pFirstChild);
    }
    return nullptr;
}

// Looks at direct children only; the first match wins. QString compares without case beyond ASCII
// letters too.
CNode* CNode::FindChild(const std::string& strName) const
{
    const QString name = QString::fromStdString(strName);
    for (CNode* child = m_pFirstChild; child != nullptr; child = child->m_pNextSibling)
        if (QString::fromStdString(child->m_strName).compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

bool CNode::IsDescendantOf(const CNode* pNode) const
{
    for (const CNode* p = m_pParent; p != nullptr; p = p->m_pParent)
        if (p == pNode)
            return true;
    return false;
}

// Appends to the list without clearing it. A folder without children counts as a leaf; this node
// itself is never listed.
void CNode::GetLeafNodes(std::vector<CNode*>& list, bool bRecursive) const
{
    std::vector<CNode*> pending;
    if (m_pFirstChild != nullptr)
        pending.push_back(m_pFirstChild);
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        if (node->m_pNextSibling != nullptr)
            pending.push_back(node->m_pNextSibling);
        if (node->m_pFirstChild == nullptr)
            list.push_back(node);
        else if (bRecursive)
            pending.push_back(node->m_pFirstChild);
    }
}

// pStopAt itself is left out: for B under A under Root, stopping at Root gives "A\B". Null, or a
// node that is not an ancestor, gives "Root\A\B".
std::string CNode::GetNamePath(const CNode* pStopAt) const
{
    std::vector<const CNode*> chain;
    for (const CNode* node = this; node != nullptr; node = node->m_pParent) {
        chain.push_back(node);
        if (node->m_pParent == pStopAt || node->m_pParent == nullptr)
            break;
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // The iterator test keeps the separator after an empty first name: "" then "A" gives "\A".
        if (!path.empty() || it != chain.rbegin())
            path += '\\';
        path += (*it)->m_strName;
    }
    return path;
}

#pragma once
// The base of every node of the area trees. A node mirrors one row of its area's
// table; the tree views show the nodes and the document owns the roots.
//
// Ownership: a node owns its first child and its next sibling, so deleting a node
// deletes its subtree and every sibling after it. Unlink a node that is still in a
// chain before deleting it (RemoveChild does both in the right order).

#include <cstdint>
#include <string>
#include <vector>

class CNode {
public:
    CNode() = default;
    CNode(int nNodeId, std::string strName, bool bDocument);
    // Copies the id, the name and the document flag; the copy belongs to no tree.
    CNode(const CNode& other);
    CNode& operator=(const CNode&) = delete;
    virtual ~CNode();

    // The node's path on disk: full (rooted at the area's folder) or relative to
    // the area's folder; empty for a node without a disk counterpart.
    virtual std::string GetPath(bool bFull) const;
    // Reads the node's child rows and builds their nodes, recursively.
    virtual void LoadChildren();

    bool InsertFirstChild(CNode* pNode);
    // Called on a child: makes pNode its next sibling.
    bool InsertAfter(CNode* pNode);
    bool InsertChild(CNode* pNode, CNode* pAfter);
    // The insertion rule of every loader, copy, move and import: folder-like nodes
    // after the last folder-like child, file-like nodes last.
    bool InsertByRule(CNode* pNode);
    // With false the last child whose document flag is false; with true the last child.
    CNode* GetLastChild(bool bDocument) const;
    // Unlinks and deletes a direct child (with its subtree); false when pChild is not one.
    bool RemoveChild(CNode* pChild);
    // Unlinks a direct child without deleting it; the caller owns it then.
    bool DetachChild(CNode* pChild);
    CNode* GetPrevSibling() const;

    // Depth-first, this node first.
    CNode* FindNode(int nNodeId);
    // The first direct child whose name equals strName without regard to case.
    CNode* FindChild(const std::string& strName) const;
    // True when pNode is this node's parent or a further ancestor.
    bool IsDescendantOf(const CNode* pNode) const;
    // Appends, in child order, every child without children; descends into
    // children that have children when bRecursive. The list does not own the nodes.
    void GetLeafNodes(std::vector<CNode*>& list, bool bRecursive) const;
    // The names from just below pStopAt down to this node, joined with "\".
    std::string GetNamePath(const CNode* pStopAt) const;

    // Unique among all nodes this process ever made (a copy gets its own):
    // with the id it tells a node apart from a later one that reuses the id.
    static std::uint64_t NextSerial();

    CNode* m_pFirstChild = nullptr;
    CNode* m_pNextSibling = nullptr;
    CNode* m_pParent = nullptr;
    int m_nNodeId = 0;
    std::string m_strName;
    bool m_bDocument = false;
    const std::uint64_t m_nSerial = NextSerial();
};

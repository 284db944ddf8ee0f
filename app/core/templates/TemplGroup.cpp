/*
 * Keeps the tree of template groups and form links in step with its two database tables. A load
 * starts at the root's Refresh and hangs nodes below their parents, each link fetching its form's
 * id from the link table. Deletions collect the nodes, drop their rows in one transaction and only
 * then tell the views and change the tree, so a database failure leaves both sides as they were. A
 * link holds just a form id, which is resolved against the document's template tree when asked
 * for.
 */
#include "TemplGroup.h"

#include "DbAccess.h"
#include "NodeIdAllocator.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "StringUtil.h"
#include "TemplateArea.h"
#include "TemplateForm.h"
#include "TemplateNode.h"

#include <unordered_set>
#include <vector>

namespace {

const char* const kAreaTable = "ZU_TemplateGroupArea";
const char* const kLinkTable = "ZU_TemplateGroupForm";

std::string AccessText(const char* table)
{
    return std::string("Unable to access ") + table;
}

std::string LinkAccessText()
{
    return AccessText(kLinkTable) + " table!";
}

// The nodes below pNode, each after everything below it, in child order.
void CollectBottomUp(CTemplGroupNode* pNode, std::vector<CTemplGroupNode*>& nodes)
{
    // Without recursion: a node is emitted once all its children have been.
    struct CFrame {
        CTemplGroupNode* pNode;
        CNode* pNextChild;
    };
    // For a group A holding links L1 and L2 the result is L1, L2, A: A's frame stays on the stack
    // until its child cursor runs out.
    std::vector<CFrame> stack{{pNode, pNode->m_pFirstChild}};
    while (!stack.empty()) {
        CFrame& top = stack.back();
        if (top.pNextChild != nullptr) {
            auto* pChild = static_cast<CTemplGroupNode*>(top.pNextChild);
            // The cursor must move on before the push: push_back may reallocate the stack, and top
            // would then refer to freed memory.
            top.pNextChild = pChild->m_pNextSibling;
            stack.push_back({pChild, pChild->m_pFirstChild});
            continue;
        }
        nodes.push_back(top.pNode);
        stack.pop_back();
    }
}

// Removes the rows of the nodes (a link's link row, then its own row) in one
// transaction; false, with every row kept, when that fails (its message shown
// after the rollback).
bool DeleteRowsOf(const std::vector<CTemplGroupNode*>& nodes)
{
    // Tracks the table in use, so that the handler can name the one that failed.
    const char* table = kAreaTable;
    try {
        CDatabase& db = DocDatabase();
        // Declared inside the try block, so it is destroyed, and an uncommitted transaction rolled
        // back, before the handler shows its message.
        CTransaction transaction(db);
        for (CTemplGroupNode* pNode : nodes) {
            if (pNode->IsFormLink()) {
                table = kLinkTable;
                db.Execute("DELETE FROM ZU_TemplateGroupForm WHERE FORM_NODEID=?", {pNode->m_nNodeId});
            }
            // Set anew for each node, since a link handled before leaves the link table's name
            // here.
            table = kAreaTable;
            db.Execute("DELETE FROM ZU_TemplateGroupArea WHERE NODE_ID=?", {pNode->m_nNodeId});
        }
        transaction.Commit();
    } catch (const std::exception&) {
        ShowMessage(table == kLinkTable ? LinkAccessText() : AccessText(kAreaTable), MB_OK);
        return false;
    }
    return true;
}

// Sends the hint through the document that pNode belongs to; without a document nobody is told.
// Callers pass the parent as pNode and the node being removed as pObject.
void UpdateGroupViews(const CNode* pNode, int nHint, CNode* pObject)
{
    if (CPalodinDoc* pDoc = GetTemplateDocument(pNode))
        pDoc->UpdateAllViews(nHint, pObject);
}

// A row copied out of the recordset, so that the recordset is closed before LoadLink opens another
// one for a link.
struct CGroupRow {
    int nNodeId = 0;
    std::string strName;
    std::string strType;
};

} // namespace

// ---- CTemplGroupNode ----------------------------------------------------------------

CTemplGroupNode::CTemplGroupNode(int nNodeId, std::string strName, bool bDocument, int nNodeType)
    : CNode(nNodeId, std::move(strName), bDocument), m_nNodeType(nNodeType)
{
}

void CTemplGroupNode::LoadChildren()
{
    if (IsFormLink())
        return;
    // Each id once: a row naming itself or a node below it as its parent would
    // otherwise be loaded again and again.
    std::unordered_set<int> taken;
    // Starts with this node and its ancestors, so a load begun in the middle of the tree cannot
    // hang one of them below itself either.
    for (const CNode* p = this; p != nullptr; p = p->m_pParent)
        taken.insert(p->m_nNodeId);
    // One level read whole before the next; without recursion, so no chain of
    // groups can exhaust the stack.
    std::vector<CTemplGroupNode*> pending{this};
    while (!pending.empty()) {
        CTemplGroupNode* pParent = pending.back();
        pending.pop_back();
        std::vector<CGroupRow> rows;
        try {
            CTemplGroupareaDaoRecordset rs(&DocDatabase());
            rs.SetFilter("PARENT_NODEID=?", pParent->m_nNodeId);
            rs.m_strSort = "NAME";
            rs.Open();
            for (; !rs.IsEOF(); rs.MoveNext())
                rows.push_back({rs.m_NODE_ID, Trim(rs.m_NAME), rs.m_NODE_TYPE});
        } catch (const std::exception&) {
            ShowMessage("Cannot open table ZU_TemplateGroupArea !", MB_OK);
            // Only this group stays without the rows just asked for, even those already read; the
            // groups still pending are loaded as usual.
            continue;
        }
        std::vector<CTemplGroupNode*> groups;
        for (const CGroupRow& row : rows) {
            const bool bGroup = EqualsNoCase(row.strType, TEMPLGROUP_TYPE_GROUP);
            // The type is tested first, so a row of an unknown type is skipped without using up
            // its id. With node 3 below the root and 4 below 3, a further row 3 whose parent is 4
            // fails the insert and ends the loop.
            if ((!bGroup && !EqualsNoCase(row.strType, TEMPLGROUP_TYPE_FORM)) || !taken.insert(row.nNodeId).second)
                continue;
            if (bGroup) {
                auto* pGroup = new CTemplGroupFolder(row.nNodeId, row.strName, TEMPLGROUP_NODE_GROUP);
                pParent->InsertByRule(pGroup);
                groups.push_back(pGroup);
            } else {
                auto* pLink = new CTemplGroupForm(row.nNodeId, row.strName, TEMPLGROUP_NODE_FORM);
                // The result is not needed: a link without a link row still enters the tree, with
                // 0 as its form id.
                pLink->LoadLink();
                pParent->InsertByRule(pLink);
            }
        }
        // Reversed because pending is taken from the back: groups A, B are pushed as B, A, so A is
        // loaded next, and the groups found in A before B.
        pending.insert(pending.end(), groups.rbegin(), groups.rend());
    }
}

bool CTemplGroupNode::SaveRecord(bool bNew)
{
    const char* pszType = m_nNodeType == TEMPLGROUP_NODE_GROUP  ? TEMPLGROUP_TYPE_GROUP
                          : m_nNodeType == TEMPLGROUP_NODE_FORM ? TEMPLGROUP_TYPE_FORM
                                                                : nullptr;
    if (pszType == nullptr)
        return false;  // the root has no row
    if (bNew && m_nNodeId <= 0) {
        // Id 0 is the root's: a row with it would stand for the root itself.
        ShowMessage("Cannot insert new record into table ZU_TemplateGroupArea", MB_OK);
        return false;
    }
    try {
        CTemplGroupareaDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        // Must come before the fields are set, as it puts the recordset into add or edit mode for
        // Update to write.
        if (!AddOrEditRow(rs, bNew)) {
            ShowMessage("Cannot update record in table ZU_TemplateGroupArea!", MB_OK);
            return false;
        }
        rs.m_NODE_TYPE = pszType;
        rs.m_NODE_ID = m_nNodeId;
        rs.m_NAME = m_strName;
        // The parent comes from the tree, so a node has to hang below its parent before it is
        // saved. Without a parent 0 is stored, the same as for a child of the root.
        rs.m_PARENT_NODEID = m_pParent != nullptr ? m_pParent->m_nNodeId : 0;
        rs.Update();
    } catch (const std::exception&) {
        ShowMessage(AccessText(kAreaTable), MB_OK);
        return false;
    }
    return true;
}

// Touches just the node's own area row. A link's row in the link table, rows of nodes below and
// the tree itself stay; DeleteChild deals with those.
bool CTemplGroupNode::DeleteRecord()
{
    try {
        DocDatabase().Execute("DELETE FROM ZU_TemplateGroupArea WHERE NODE_ID=?", {m_nNodeId});
    } catch (const std::exception&) {
        ShowMessage(AccessText(kAreaTable), MB_OK);
        return false;
    }
    return true;
}

bool CTemplGroupNode::DeleteChildren()
{
    // The children are noted first, because RemoveChild changes the sibling chain that this loop
    // follows.
    std::vector<CTemplGroupNode*> children;
    for (CNode* p = m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
        children.push_back(static_cast<CTemplGroupNode*>(p));
    std::vector<CTemplGroupNode*> nodes;
    for (CTemplGroupNode* pChild : children)
        CollectBottomUp(pChild, nodes);
    // The rows of all subtrees go in one call and so in one transaction: either every child is
    // deleted or none.
    if (!DeleteRowsOf(nodes))
        return false;
    // The views get the node pointers while the nodes still hang in the tree; the removal has to
    // wait until all hints are out.
    for (CTemplGroupNode* pNode : nodes)
        UpdateGroupViews(this, HINT_TEMPLGROUP_NODE_REMOVING, pNode);
    for (CTemplGroupNode* pChild : children)
        RemoveChild(pChild);
    return true;
}

bool CTemplGroupNode::DeleteChild(CTemplGroupNode* pChild, bool bDeleteChildren)
{
    // A node that is not a direct child is refused before any row is touched.
    if (pChild == nullptr || pChild->m_pParent != this)
        return false;
    std::vector<CTemplGroupNode*> nodes;
    if (bDeleteChildren)
        CollectBottomUp(pChild, nodes);
    else
        nodes.push_back(pChild);
    if (!DeleteRowsOf(nodes))
        return false;
    for (CTemplGroupNode* pNode : nodes) {
        // The link gives up its form before the hint goes out: a view that calls FindFormLink with
        // the form's id no longer gets this node, though it is still among the children.
        if (pNode->IsFormLink())
            static_cast<CTemplGroupForm*>(pNode)->m_nOrgNodeId = 0;
        UpdateGroupViews(this, HINT_TEMPLGROUP_NODE_REMOVING, pNode);
    }
    return RemoveChild(pChild);
}

// ---- CTemplGroupFolder ----------------------------------------------------------------

CTemplGroupFolder::CTemplGroupFolder(int nNodeId, std::string strName, int nNodeType)
    : CTemplGroupNode(nNodeId, std::move(strName), false, nNodeType)
{
}

// Links are passed over, so a group may bear the same name as a form link beside it.
bool CTemplGroupFolder::HasGroupNamed(const std::string& strName) const
{
    for (const CNode* p = m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
        if (!static_cast<const CTemplGroupNode*>(p)->IsFormLink() && EqualsNoCase(p->m_strName, strName))
            return true;
    return false;
}

bool CTemplGroupFolder::HasFormLink(int nFormNodeId) const
{
    return FindFormLink(nFormNodeId) != nullptr;
}

bool CTemplGroupFolder::HasFormLinkNamed(const std::string& strName) const
{
    return FindFormLinkNamed(strName) != nullptr;
}

// Compares the id of the linked form, not the link's own node id. Asking for 0 finds the first
// link that has no form.
CTemplGroupForm* CTemplGroupFolder::FindFormLink(int nFormNodeId) const
{
    for (CNode* p = m_pFirstChild; p != nullptr; p = p->m_pNextSibling) {
        auto* pNode = static_cast<CTemplGroupNode*>(p);
        if (pNode->IsFormLink() && static_cast<CTemplGroupForm*>(pNode)->m_nOrgNodeId == nFormNodeId)
            return static_cast<CTemplGroupForm*>(pNode);
    }
    return nullptr;
}

CTemplGroupForm* CTemplGroupFolder::FindFormLinkNamed(const std::string& strName) const
{
    for (CNode* p = m_pFirstChild; p != nullptr; p = p->m_pNextSibling) {
        auto* pNode = static_cast<CTemplGroupNode*>(p);
        if (pNode->IsFormLink() && EqualsNoCase(p->m_strName, strName))
            return static_cast<CTemplGroupForm*>(pNode);
    }
    return nullptr;
}

// ---- CTemplGroupForm --------------------------------------------------------------------

CTemplGroupForm::CTemplGroupForm(int nNodeId, std::string strName, int nNodeType)
    : CTemplGroupNode(nNodeId, std::move(strName), true, nNodeType)
{
}

// False has two causes: no link row, which stays silent, or a failed read, which shows a message.
// The member keeps its value in both.
bool CTemplGroupForm::LoadLink()
{
    try {
        CTemplGroupFormDaoRecordset rs(&DocDatabase());
        rs.SetFilter("FORM_NODEID=?", m_nNodeId);
        rs.Open();
        if (rs.IsEOF())
            return false;
        m_nOrgNodeId = rs.m_ORG_NODEID;
    } catch (const std::exception&) {
        ShowMessage(LinkAccessText(), MB_OK);
        return false;
    }
    return true;
}

bool CTemplGroupForm::SetLink(int nFormNodeId)
{
    try {
        CTemplGroupFormDaoRecordset rs(&DocDatabase());
        rs.SetFilter("FORM_NODEID=?", m_nNodeId);
        rs.Open();
        // The row is keyed by this node's id, and an existing one is edited, not doubled. For node
        // 12, SetLink(40) adds the row 12/40, SetLink(41) changes it to 12/41 and SetLink(0)
        // deletes it; a second SetLink(0) finds no row and still succeeds.
        if (nFormNodeId != 0) {
            AddOrEditRow(rs, rs.IsEOF());
            rs.m_FORM_NODEID = m_nNodeId;
            rs.m_ORG_NODEID = nFormNodeId;
            rs.Update();
        } else if (!rs.IsEOF()) {
            rs.Delete();
        }
    } catch (const std::exception&) {
        ShowMessage(LinkAccessText(), MB_OK);
        return false;
    }
    // Set only after the table work has succeeded, so after a failure the member still holds the
    // former form.
    m_nOrgNodeId = nFormNodeId;
    return true;
}

// Looked up afresh on every call and not kept, because the template tree can be emptied and loaded
// again while this link lives on.
CTemplateForm* CTemplGroupForm::GetTemplateForm() const
{
    const CPalodinDoc* pDoc = GetTemplateDocument(this);
    if (pDoc == nullptr || pDoc->m_pTemplateArea == nullptr || pDoc->m_pTemplateArea->m_pTemplateRoot == nullptr)
        return nullptr;
    auto* pNode = static_cast<CTemplateNode*>(pDoc->m_pTemplateArea->m_pTemplateRoot->FindNode(m_nOrgNodeId));
    // IsForm has to be checked before the cast: the id may belong to another kind of template
    // node.
    return pNode != nullptr && pNode->IsForm() ? static_cast<CTemplateForm*>(pNode) : nullptr;
}

// ---- CTemplGroupRoot ------------------------------------------------------------------

CTemplGroupRoot::CTemplGroupRoot(CPalodinDoc* pDoc, int nNodeId, std::string strName)
    : CTemplGroupFolder(nNodeId, std::move(strName), TEMPLGROUP_NODE_ROOT), m_pDoc(pDoc)
{
}

// True even if a table could not be read; LoadChildren reports that by message alone.
bool CTemplGroupRoot::Refresh()
{
    LoadChildren();
    return true;
}

// A 0 returned here is turned away by SaveRecord when it is asked to add a row.
int CTemplGroupRoot::GetNextNodeId()
{
    return FindFreeTemplGroupareaNodeId();
}

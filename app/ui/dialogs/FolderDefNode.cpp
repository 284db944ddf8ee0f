/*
 * Builds the tree of folder definitions from the database and answers questions about single
 * definitions. LoadChildren collects the ids already known around a node, and LoadBelow reads one
 * level, adds the new nodes and recurses with the same set of ids. The name and flags in a node
 * are a copy in memory, whereas GetName and IsCheckable query the table through GetField on each
 * call, so the two can differ.
 */
#include "FolderDefNode.h"

#include "DbAccess.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"
#include "workarea/FolderDefinitions.h"
#include "workarea/NodeInterfaces.h"

#include <vector>

CFolderDefNode::CFolderDefNode() : CNode(0, FOLDER_DEF_ROOT_NAME, false) {}

CFolderDefNode::CFolderDefNode(int nNodeId, std::string strName) : CNode(nNodeId, std::move(strName), false) {}

void CFolderDefNode::LoadChildren()
{
    // Seeded with this node, its ancestors and the children it already has. A second call
    // therefore does not insert those children again, nor does it descend into them.
    std::set<int> loaded;
    for (CNode* p = this; p != nullptr; p = p->m_pParent)
        loaded.insert(p->m_nNodeId);
    for (CNode* p = m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
        loaded.insert(p->m_nNodeId);
    LoadBelow(loaded);
}

void CFolderDefNode::LoadBelow(std::set<int>& loaded)
{
    std::vector<CFolderDefinition> definitions;
    // A failed read leaves this branch without new children; the siblings are still loaded by the
    // caller's loop.
    if (!ReadFolderDefinitions(m_nNodeId, definitions))
        return;
    std::vector<CFolderDefNode*> added;
    for (const CFolderDefinition& def : definitions) {
        // insert() reports false for an id seen before. If 7 lies below 5 and the table also lists
        // 5 below 7, the second 5 is dropped and the descent ends there.
        if (!loaded.insert(def.nId).second)
            continue;
        auto* pChild = new CFolderDefNode(def.nId, def.strName);
        InsertChild(pChild, GetLastChild(false));
        added.push_back(pChild);
    }
    // Deeper levels wait until this one is entered in the set, so an id listed both here and
    // further down keeps its place here.
    for (CFolderDefNode* pChild : added)
        pChild->LoadBelow(loaded);
}

void CFolderDefNode::SetCheckable(bool bCheckable, bool bRecursive)
{
    m_bCheckable = bCheckable;
    if (!bRecursive)
        return;
    // The cast relies on the tree holding CFolderDefNode objects and no other kind of node.
    for (CNode* p = m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
        static_cast<CFolderDefNode*>(p)->SetCheckable(bCheckable, true);
}

bool CFolderDefNode::GetField(const std::string& strColumn, CFieldValue& value) const
{
    return AccessTable("ZU_FOLDER", false, [&] {
        CFolderDaoRecordset rs(&DocDatabase());
        rs.SetFilter("Folder_NodeId=? and STATUS='A' and SYNC_STATUS=0", m_nNodeId);
        rs.Open();
        if (rs.IsEOF())
            return false;
        if (strColumn == "NAME")
            value = CFieldValue::Text(Trim(rs.m_NAME));
        else if (strColumn == "CHECKABLE")
            value = CFieldValue::Bool(rs.m_CHECKABLE);
        else if (strColumn == "AUTO_CREATABLE")
            value = CFieldValue::Bool(rs.m_AUTO_CREATABLE);
        else if (strColumn == "ORG_TEMPLATEFOLDER_ID")
            value = CFieldValue::Long(rs.m_ORG_TEMPLATEFOLDER_ID);
        // True says that the row was found, not that the column was known: another column name
        // leaves value untouched.
        return true;
    });
}

bool CFolderDefNode::IsCheckable() const
{
    CFieldValue value;
    return GetField("CHECKABLE", value) && value.GetBool();
}

std::string CFolderDefNode::GetName() const
{
    CFieldValue value;
    return GetField("NAME", value) ? value.GetText() : std::string();
}

bool CFolderDefNode::HasSafeName() const
{
    // Tests the name held in memory, which is the one the tree shows, and so needs no query.
    return IsSafePathComponent(m_strName) && IsValidFileName(m_strName, false);
}

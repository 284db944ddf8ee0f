/*
 * Lets a file be linked with others under one folder through a shared dependency id. Fill splits
 * the folder's other files into those already in the group and those that may be added, and
 * remembers the members it found. MoveRows shifts rows between two such lists. Store compares the
 * chosen ids with the remembered members, so it relies on an earlier Fill, and writes ids and,
 * when needed, merged recipients within one work step.
 */
#include "DependencyGroupEdit.h"

#include "AppConfig.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/WorkRecipientCommands.h"
#include "workarea/WorkStep.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The path below the folder's own path, without the separator after it.
std::string Below(const std::string& strPath, const std::string& strFolder)
{
    if (strFolder.empty())
        return strPath;
    // The separator test keeps a sibling with the same prefix from matching: with folder "a/b",
    // "a/b/c.txt" gives "c.txt", but "a/bc/d.txt" comes back whole.
    if (strPath.size() > strFolder.size() && strPath.compare(0, strFolder.size(), strFolder) == 0 &&
        strPath[strFolder.size()] == '/')
        return strPath.substr(strFolder.size() + 1);
    return strPath;
}

bool Contains(const std::vector<int>& ids, int nId)
{
    return std::find(ids.begin(), ids.end(), nId) != ids.end();
}

}  // namespace

CDependencyGroupEdit::CDependencyGroupEdit(CProjectDoc* pFile) : m_pFile(pFile) {}

void CDependencyGroupEdit::Fill()
{
    m_left.clear();
    m_right.clear();
    m_earlier.clear();
    m_strFolder.clear();
    if (m_pFile == nullptr)
        return;
    m_bOutstanding = m_pFile->GetCurrentSub() != 0;
    CProjectFolder* pFixed = m_pFile->GetFixedFolder();
    if (pFixed == nullptr)
        return;
    m_strFolder = pFixed->GetPath(false);
    CWorkFileList files;
    pFixed->GetFiles(files, true, WORK_FILES_ALL);
    const int nGroup = m_pFile->m_nDependId;
    for (CProjectDoc* pOther : files) {
        // The node id is compared as well as the pointer, so a second object for the same file
        // isn't listed as its own partner.
        if (pOther == m_pFile || pOther->m_nNodeId == m_pFile->m_nNodeId)
            continue;
        CDependRow row{pOther->m_nNodeId, Below(pOther->GetPath(false), m_strFolder)};
        if (pOther->m_nDependId != 0) {
            // Another group's files are never offered.
            if (nGroup != 0 && pOther->m_nDependId == nGroup) {
                m_left.push_back(row);
                m_earlier.push_back(pOther->m_nNodeId);
            }
            continue;
        }
        // An outstanding file cannot join; nothing joins an outstanding file.
        if (nGroup == 0 ? m_bOutstanding : pOther->GetCurrentSub() != 0)
            continue;
        m_right.push_back(row);
    }
}

// Appends the matching rows to the target and keeps the order of those that stay. Ids with no row
// in the source are ignored.
void CDependencyGroupEdit::MoveRows(std::vector<CDependRow>& from, std::vector<CDependRow>& to,
                                    const std::vector<int>& ids)
{
    std::vector<CDependRow> kept;
    for (CDependRow& row : from) {
        if (Contains(ids, row.nNodeId))
            to.push_back(row);
        else
            kept.push_back(row);
    }
    from = std::move(kept);
}

// Looks the id up again under the fixed folder and gives null for an id that isn't there or
// belongs to something other than a file. Store drops such ids from its lists.
CProjectDoc* CDependencyGroupEdit::Find(int nNodeId) const
{
    CProjectFolder* pFixed = m_pFile->GetFixedFolder();
    CNode* pNode = pFixed != nullptr ? pFixed->FindNode(nNodeId) : nullptr;
    auto* pWork = static_cast<CProjectNode*>(pNode);
    return pWork != nullptr && pWork->IsFile() ? static_cast<CProjectDoc*>(pWork) : nullptr;
}

// Returns true when there is nothing to do as well as on success: an outstanding file, or an
// ungrouped one with no partners chosen, is left untouched.
bool CDependencyGroupEdit::Store(const std::vector<int>& leftIds, const RecipientQuestion& ask)
{
    if (m_pFile == nullptr || m_pFile->GetCurrentSub() != 0)
        return true;
    int nGroup = m_pFile->m_nDependId;
    if (nGroup == 0 && leftIds.empty())
        return true;

    std::vector<CProjectDoc*> left;
    for (int nId : leftIds)
        if (CProjectDoc* pOther = Find(nId))
            left.push_back(pOther);
    // With m_earlier {4, 7} and leftIds {7, 9}, file 9 joins, file 4 leaves and file 7 keeps its
    // id.
    std::vector<CProjectDoc*> joiners;
    for (CProjectDoc* pOther : left)
        if (!Contains(m_earlier, pOther->m_nNodeId))
            joiners.push_back(pOther);
    std::vector<CProjectDoc*> leavers;
    for (int nId : m_earlier)
        if (!Contains(leftIds, nId))
            if (CProjectDoc* pOther = Find(nId))
                leavers.push_back(pOther);

    // The group's recipients are merged only when a file joins.
    const bool bMerge = !joiners.empty() && GetWorkConfig().IsRecipientOn();
    // The check covers members that stay too, because the merge rewrites their recipients as well.
    if (bMerge) {
        std::vector<CProjectDoc*> reached{m_pFile};
        reached.insert(reached.end(), left.begin(), left.end());
        if (!CWorkRecipientCommands::CheckFree(reached))
            return false;
    }

    if (nGroup == 0) {
        CPalodinDoc* pDoc = GetWorkDocument();
        nGroup = pDoc != nullptr ? pDoc->GetNextDependId(true) : 0;
        if (nGroup == 0) {
            ShowMessage(DEPEND_NO_FREE_ID_TEXT, MB_OK);
            return false;
        }
    }

    // The shared recipients, asked before any row changes.
    std::vector<std::string> shared;
    if (bMerge) {
        ::CRecipientList recipients;
        auto collect = [&recipients](CProjectDoc* pOther) {
            ::CRecipientList own;
            pOther->GetRecipients(own);
            for (CRecipient*& pRecipient : own)
                if (pRecipient != nullptr && !IsInRecipientList(recipients, pRecipient->m_strRecipientId)) {
                    // Ownership moves to the merged list. The slot is cleared so that freeing the
                    // rest of own doesn't release this entry. For a duplicate id the first one
                    // found wins, starting with m_pFile.
                    recipients.push_back(pRecipient);
                    pRecipient = nullptr;
                }
            FreeRecipientList(own);
        };
        collect(m_pFile);
        for (CProjectDoc* pOther : left)
            collect(pOther);
        if (!recipients.empty() && ask)
            ask(recipients);
        // Only the ids are copied, before the list is freed, and ids that no longer exist are left
        // out.
        for (const CRecipient* pRecipient : recipients)
            if (pRecipient != nullptr && RecipientExists(pRecipient->m_strRecipientId))
                shared.push_back(pRecipient->m_strRecipientId);
        FreeRecipientList(recipients);
    }

    // Old ids must be captured before the first SetDependId, since the undo handler puts these
    // values back into the objects.
    std::vector<std::pair<CProjectDoc*, int>> before{{m_pFile, m_pFile->m_nDependId}};
    for (CProjectDoc* pOther : left)
        before.emplace_back(pOther, pOther->m_nDependId);
    for (CProjectDoc* pOther : leavers)
        before.emplace_back(pOther, pOther->m_nDependId);
    CWorkStep step;
    step.OnUndo([before] {
        for (const auto& [pOther, nWas] : before)
            pOther->m_nDependId = nWas;
    });
    if (m_pFile->m_nDependId == 0) {
        if (!m_pFile->SetDependId(nGroup))
            return step.Fail();
    } else if (left.empty()) {
        if (!m_pFile->SetDependId(0))
            return step.Fail();
        // No partners remain, so the group dissolves: joiners is empty here, and the leavers loop
        // clears the other former members.
        nGroup = 0;
    }
    for (CProjectDoc* pOther : joiners)
        if (!pOther->SetDependId(nGroup))
            return step.Fail();
    for (CProjectDoc* pOther : leavers)
        if (!pOther->SetDependId(0))
            return step.Fail();
    if (bMerge) {
        std::vector<CProjectDoc*> members{m_pFile};
        members.insert(members.end(), left.begin(), left.end());
        for (CProjectDoc* pOther : members) {
            // Each member's own list is replaced by the shared one, so all end up with the same
            // recipients. Leavers keep theirs.
            if (!pOther->RemoveAllRecipients())
                return step.Fail();
            for (const std::string& id : shared)
                if (!pOther->AddRecipient(id, false))
                    return step.Fail();
        }
    }
    return step.Commit();
}

#include "SubmissionManager.h"

#include "AppConfig.h"
#include "DbAccess.h"
#include "HoldingFolder.h"
#include "NodeIdAllocator.h"
#include "PalodinDoc.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Submission.h"
#include "SubmissionProject.h"
#include "SubmittedSupport.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectManager.h"

#include <set>

CSubmissionManager::CSubmissionManager(CPalodinDoc*, int nNodeId, std::string strName)
    : CSubmissionFolder(nNodeId, std::move(strName), SUBMIT_NODE_ROOT)
{
}

bool CSubmissionManager::Refresh()
{
    // A reload replaces what was loaded before; nothing may stay twice.
    m_clipboardNodes.clear();
    m_bClipboardCopy = false;
    delete m_pFirstChild;
    m_pFirstChild = nullptr;
    LoadChildren();
    return true;
}

int CSubmissionManager::GetNextNodeId()
{
    return FindFreeSubmitareaNodeId();
}

CSubmission* CSubmissionManager::FindPendingSubmission()
{
    CSubmission* pFound = nullptr;
    AccessTable("ZU_SubmissionRef", [&] {
        // In node-id order; a row whose node is gone does not hide a later one.
        for (const CDbRow& row : DocDatabase().Query("SELECT NODE_ID, SUB_REF FROM ZU_SUBMISSIONREF "
                                                     "WHERE coalesce(STATUS,'') <> ? COLLATE NOCASE "
                                                     "ORDER BY NODE_ID, rowid",
                                                     {SUBMISSION_STATUS_SUCCESS})) {
            pFound = FindSubmissionNode(static_cast<int>(row[0].AsInteger()), row[1].AsText());
            if (pFound != nullptr)
                return;
        }
    });
    return pFound;
}

CSubmission* CSubmissionManager::FindSubmissionNode(int nNodeId, const std::string& strReference)
{
    if (nNodeId == 0)
        return nullptr;
    auto* pNode = static_cast<CSubmissionNode*>(FindNode(nNodeId));
    if (pNode == nullptr || pNode->m_nNodeType != SUBMIT_NODE_SUBMISSION ||
        !EqualsNoCaseCollated(pNode->m_strName, strReference))
        return nullptr;
    return static_cast<CSubmission*>(pNode);
}

bool CSubmissionManager::DeleteNode(CSubmission* pSubmission)
{
    if (pSubmission == nullptr || pSubmission->m_pParent == nullptr || !pSubmission->IsDescendantOf(this))
        return false;
    auto* pParent = static_cast<CSubmissionNode*>(pSubmission->m_pParent);
    // A project left without children goes with its last submission, as one
    // deletion; its profile stays.
    const bool bProjectGoes = pParent->m_nNodeType == SUBMIT_NODE_PROJECT && pParent->m_pFirstChild == pSubmission &&
                              pSubmission->m_pNextSibling == nullptr && GetWorkConfig().IsProjectOn();
    CSubmissionNode* pTop = bProjectGoes ? pParent : pSubmission;
    if (!RunSubmitDeletion(pTop, false))
        return false;
    UpdateWorkViews(HINT_SUBMIT_NODE_REMOVING, pSubmission);
    if (bProjectGoes)
        UpdateWorkViews(HINT_SUBMIT_NODE_REMOVING, pParent);
    pTop->m_pParent->RemoveChild(pTop);
    return true;
}

void CSubmissionManager::RecoverHeldData()
{
    // Units that did not commit first: their leftovers never stand in the
    // way of data that goes back.
    RecoverMadeRecords();
    if (RecoverReplacements())
        Refresh();
    for (const CHeldEntry& entry : ListHeldEntries(HOLDING_AREA_SUBMIT)) {
        long long nRows = -1;
        AccessTableQuietly(false, [&] {
            nRows = DocDatabase().QueryInt("SELECT count(*) FROM ZU_SUBMITAREA WHERE NODE_ID=?", {entry.nNodeId});
            return true;
        });
        if (nRows < 0)
            continue;  // the table cannot tell: the data waits for the next start
        if (nRows > 0) {
            // The deletion did not commit: the data goes back to its node.
            auto* pNode = static_cast<CSubmissionNode*>(FindNode(entry.nNodeId));
            if (pNode == nullptr || pNode == this)
                continue;  // a row the tree does not show: keep the data held
            bool bBack = entry.PutBack(HOLDING_PART_NODE, pNode->GetDiskPath());
            if (pNode->m_nNodeType == SUBMIT_NODE_PROJECT && IsSafePathComponent(pNode->m_strName) &&
                !GetProfileFolder().empty())
                bBack = entry.PutBack(HOLDING_PART_PROFILE, GetProfileFolder() + "/" + pNode->m_strName) && bBack;
            if (bBack)
                entry.Discard();
            continue;
        }
        // The deletion committed: its work files are free again, the data goes.
        const std::vector<int> ids = entry.ReadIds(HOLDING_PART_UNMARK);
        if (!ids.empty()) {
            CPalodinDoc* pDoc = GetWorkDocument();
            auto* pWorkRoot = pDoc != nullptr ? static_cast<CProjectManager*>(pDoc->m_pWorkArea) : nullptr;
            const std::set<int> unmark(ids.begin(), ids.end());
            CWorkFileList files;
            if (pWorkRoot != nullptr)
                pWorkRoot->GetFiles(files, true, WORK_FILES_ALL);
            for (CProjectDoc* pFile : files)
                if (unmark.contains(pFile->m_nNodeId) && pFile->GetCurrentSub() == 0)
                    SetFileReadOnly(pFile->GetPath(true), false);
        }
        entry.Discard();
    }
    RecoverHeldFreezes();
}

#include "SubmissionReplace.h"

#include "DbAccess.h"
#include "HoldingFolder.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Submission.h"
#include "SubmissionManager.h"
#include "SubmittedSupport.h"

#include <filesystem>

namespace {

// The old submission's row back below its parent, and the new submission's
// rows gone, in one transaction. Throws on a table error (pszTable names it).
void UndoRows(int nOldId, int nParentId, int nNewId, const char*& pszTable)
{
    CDatabase& db = DocDatabase();
    CTransaction transaction(db);
    pszTable = SUBMIT_AREA_TABLE;
    if (nNewId > 0 && nNewId != nOldId)
        DeleteSubmittedRows(db, ReadSubmittedSubtreeIds(db, nNewId), pszTable);
    pszTable = SUBMIT_AREA_TABLE;
    db.Execute("UPDATE ZU_SUBMITAREA SET PARENT_NODEID=? WHERE NODE_ID=?", {nParentId, nOldId});
    transaction.Commit();
}

}  // namespace

CSubmissionReplacement::CSubmissionReplacement() = default;

CSubmissionReplacement::~CSubmissionReplacement()
{
    delete m_pOld;
}

bool CSubmissionReplacement::SetAside(CSubmission* pOld)
{
    if (m_pOld != nullptr || pOld == nullptr || pOld->m_pParent == nullptr)
        return false;
    auto* pParent = static_cast<CSubmissionFolder*>(static_cast<CSubmissionNode*>(pOld->m_pParent));
    auto pHolding = std::make_unique<CHolding>(HOLDING_AREA_REPLACE, pOld->m_nNodeId);
    // Without a place on disk the old data could not leave the new one's way.
    if (pOld->GetDiskPath().empty()) {
        ShowMessage(StrFormat(E8505_TEXT, pOld->m_strName.c_str()), MB_OK);
        return false;
    }
    const auto failHold = [&] {
        pHolding->Restore();
        ShowMessage(StrFormat(E8505_TEXT, pOld->m_strName.c_str()), MB_OK);
        return false;
    };
    // The parent first: a start that finds the entry puts the row back there.
    // The root (id 0) is the default and writes nothing.
    if (pParent->m_nNodeId > 0 && !pHolding->WriteIds(HOLDING_PART_PARENT, {pParent->m_nNodeId}))
        return failHold();
    if (!pHolding->Hold(pOld->GetDiskPath(), HOLDING_PART_NODE))
        return failHold();
    // Named as its own parent, the row is reached from no other: no load of the
    // area shows it, while its rows and ids stay for the undo.
    if (!AccessTable(SUBMIT_AREA_TABLE, false, [&] {
            DocDatabase().Execute("UPDATE ZU_SUBMITAREA SET PARENT_NODEID=NODE_ID WHERE NODE_ID=?",
                                  {pOld->m_nNodeId});
            return true;
        })) {
        pHolding->Restore();
        return false;
    }
    UpdateWorkViews(HINT_SUBMIT_NODE_REMOVING, pOld);
    pParent->DetachChild(pOld);
    m_pOld = pOld;
    m_pParent = pParent;
    m_nNewId = 0;
    m_pHolding = std::move(pHolding);
    return true;
}

bool CSubmissionReplacement::NoteNew(int nNewId)
{
    if (m_pOld == nullptr || nNewId <= 0)
        return false;
    if (!m_pHolding->WriteIds(HOLDING_PART_NEW, {nNewId}))
        return false;
    m_nNewId = nNewId;
    return true;
}

bool CSubmissionReplacement::Complete()
{
    if (m_pOld == nullptr)
        return false;
    // Set aside, the node has no place on disk: the deletion holds nothing and
    // removes every row of its subtree with the marks of an outstanding one.
    if (!RunSubmitDeletion(m_pOld, false))
        return false;
    // A held entry that cannot go now goes at the next start.
    m_pHolding->Discard();
    delete m_pOld;
    m_pOld = nullptr;
    return true;
}

bool CSubmissionReplacement::Undo()
{
    if (m_pOld == nullptr)
        return false;
    CSubmissionNode* pNew = nullptr;
    for (CNode* pChild = m_pParent->m_pFirstChild; pChild != nullptr && m_nNewId > 0; pChild = pChild->m_pNextSibling)
        if (pChild->m_nNodeId == m_nNewId)
            pNew = static_cast<CSubmissionNode*>(pChild);
    // The new data leaves the old one's place first; its rows go with the old
    // row's return.
    const std::string strOldPath =
        m_pParent->GetDiskPath().empty() ? std::string() : m_pParent->GetDiskPath() + "/" + m_pOld->m_strName;
    std::string strNewPath = pNew != nullptr ? pNew->GetDiskPath() : std::string();
    std::error_code ec;
    if (m_nNewId > 0 && strNewPath.empty() && !strOldPath.empty() &&
        std::filesystem::exists(std::filesystem::symlink_status(strOldPath, ec)))
        strNewPath = strOldPath;  // left where the old one goes by a reader that did not commit
    // Held under the new id: a start that finds it without the new row deletes it.
    CHolding newHolding(HOLDING_AREA_SUBMIT, m_nNewId);
    if (m_nNewId > 0 && !newHolding.Hold(strNewPath, HOLDING_PART_NODE)) {
        ShowMessage(StrFormat(E8505_TEXT, m_pOld->m_strName.c_str()), MB_OK);
        return false;
    }
    const char* pszTable = SUBMIT_AREA_TABLE;
    try {
        UndoRows(m_pOld->m_nNodeId, m_pParent->m_nNodeId, m_nNewId, pszTable);
    } catch (const std::exception&) {
        newHolding.Restore();
        ShowTableAccessError(pszTable);
        return false;
    }
    if (pNew != nullptr) {
        UpdateWorkViews(HINT_SUBMIT_NODE_REMOVING, pNew);
        m_pParent->RemoveChild(pNew);
    }
    newHolding.Discard();
    // Data that cannot go back now goes back at the next start.
    m_pHolding->Restore();
    m_pParent->InsertByRule(m_pOld);
    UpdateWorkViews(HINT_SUBMIT_NODE_INSERTED, m_pOld);
    m_pOld = nullptr;
    return true;
}

// ---- at start -----------------------------------------------------------------------------

bool CSubmissionManager::RecoverReplacements()
{
    bool bChanged = false;
    for (const CHeldEntry& entry : ListHeldEntries(HOLDING_AREA_REPLACE)) {
        const int nOldId = entry.nNodeId;
        const std::vector<int> parents = entry.ReadIds(HOLDING_PART_PARENT);
        const int nParentId = parents.empty() ? 0 : parents.front();
        const std::vector<int> news = entry.ReadIds(HOLDING_PART_NEW);
        const int nNewId = news.empty() ? 0 : news.front();
        std::vector<CDbRow> rows;
        if (!AccessTableQuietly(false, [&] {
                rows = DocDatabase().Query("SELECT PARENT_NODEID, NAME FROM ZU_SUBMITAREA WHERE NODE_ID=?", {nOldId});
                return true;
            }))
            continue;  // the table cannot tell: the entry waits for the next start
        if (rows.empty()) {
            // The old one's rows are gone: the replacement committed.
            entry.Discard();
            continue;
        }
        if (rows.front()[0].AsInteger() != nOldId) {
            // Never set aside in the rows, or already back: only the data returns.
            auto* pNode = static_cast<CSubmissionNode*>(FindNode(nOldId));
            if (pNode != nullptr && pNode != this && entry.PutBack(HOLDING_PART_NODE, pNode->GetDiskPath()))
                entry.Discard();
            continue;
        }
        // Unfinished: the new one goes and the old one comes back.
        auto* pParent = nParentId == 0 ? static_cast<CSubmissionNode*>(this)
                                       : static_cast<CSubmissionNode*>(FindNode(nParentId));
        const std::string strOldName = Trim(rows.front()[1].AsText());
        if (pParent == nullptr || pParent->IsFile() || pParent->GetDiskPath().empty() ||
            !IsSafePathComponent(strOldName))
            continue;  // no place to go back to: the data stays held
        const std::string strParentPath = pParent->GetDiskPath();
        std::string strNewPath;
        if (nNewId > 0 && nNewId != nOldId) {
            AccessTableQuietly(false, [&] {
                for (const CDbRow& row : DocDatabase().Query(
                         "SELECT NAME FROM ZU_SUBMITAREA WHERE NODE_ID=? AND PARENT_NODEID=?", {nNewId, nParentId}))
                    if (IsSafePathComponent(Trim(row[0].AsText())))
                        strNewPath = strParentPath + "/" + Trim(row[0].AsText());
                return true;
            });
        }
        CHolding newHolding(HOLDING_AREA_SUBMIT, nNewId);
        if (!strNewPath.empty() && !newHolding.Hold(strNewPath, HOLDING_PART_NODE))
            continue;
        const char* pszTable = SUBMIT_AREA_TABLE;
        try {
            UndoRows(nOldId, nParentId, nNewId, pszTable);
        } catch (const std::exception&) {
            newHolding.Restore();
            continue;
        }
        newHolding.Discard();
        bChanged = true;
        if (entry.PutBack(HOLDING_PART_NODE, strParentPath + "/" + strOldName))
            entry.Discard();
    }
    return bChanged;
}

/*
 * Runs deletion and its reversal against the node tree and the ZU_WORKAREA table. DeleteSelection
 * asks first, then purges what the previous deletion kept, then works through the selection by
 * remembered ids. Undelete starts from the rows marked DELETED=1, so what links the two is in the
 * database and not in this object. Both need the root in m_doc.m_pWorkArea and do nothing without
 * it.
 */
#include "WorkDeleteController.h"

#include "DbAccess.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "WorkPasteController.h"
#include "workarea/ProjectManager.h"

#include <cstdint>

CWorkDeleteController::CWorkDeleteController(CPalodinDoc& doc) : m_doc(doc) {}

bool CWorkDeleteController::CanDelete(const std::vector<CNode*>& selection, bool bEditing)
{
    if (bEditing || selection.empty())
        return false;
    // One unsuitable node refuses the whole selection. A project passes before its GetCurrentSub
    // is looked at; the root is refused outright.
    for (CNode* pNode : selection) {
        auto* pWork = static_cast<CProjectNode*>(pNode);
        if (pWork->m_nNodeType == WORK_NODE_PROJECT)
            continue;
        if (pWork->m_nNodeType == WORK_NODE_ROOT || pWork->GetCurrentSub() != 0)
            return false;
    }
    return true;
}

void CWorkDeleteController::DeleteSelection(const std::vector<CNode*>& selection, bool bPermanent)
{
    auto* pRoot = static_cast<CProjectManager*>(m_doc.m_pWorkArea);
    if (selection.empty() || pRoot == nullptr)
        return;
    const bool bProjectFirst = static_cast<CProjectNode*>(selection.front())->m_nNodeType == WORK_NODE_PROJECT;
    const char* pszQuestion = bProjectFirst ? (selection.size() == 1 ? WORK_DELETE_PROJECT_TEXT : WORK_DELETE_PROJECTS_TEXT)
                                            : (bPermanent ? WORK_DELETE_PERMANENT_TEXT : WORK_DELETE_TEXT);
    if (ShowMessage(pszQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Only now is the previous deletion given up: No keeps it undoable.
    pRoot->PurgeDeletedNodes();

    // Ids are kept instead of pointers, because deleting a folder can take a selected child with
    // it. The serial must match as well, so an id that now belongs to another node is skipped.
    std::vector<std::pair<int, std::uint64_t>> order;
    for (const CNode* pNode : selection)
        order.emplace_back(pNode->m_nNodeId, pNode->m_nSerial);
    // Folder 12, project 20 and folder 31 without Shift: 12 goes plainly, 20 turns the flag on,
    // and 31 then goes for good too.
    bool bForGood = bPermanent;
    for (const auto& [nId, nSerial] : order) {
        CNode* pFound = pRoot->FindNode(nId);
        if (pFound == nullptr || pFound->m_nSerial != nSerial)
            continue;
        auto* pNode = static_cast<CProjectNode*>(pFound);
        // A project and everything after it go for good.
        if (pNode->m_nNodeType == WORK_NODE_PROJECT)
            bForGood = true;
        if (!DeleteWorkNode(pNode, bForGood ? DELETE_PERMANENT : DELETE_PLAIN))
            break;
    }
}

bool CWorkDeleteController::CanUndelete() const
{
    return AccessTableQuietly(false, [] {
        return DocDatabase().QueryInt("SELECT count(*) FROM ZU_WORKAREA WHERE DELETED=1") > 0;
    });
}

void CWorkDeleteController::Undelete()
{
    auto* pRoot = static_cast<CProjectManager*>(m_doc.m_pWorkArea);
    if (pRoot == nullptr)
        return;
    bool bAny = false;
    // The recordset is opened anew for each row, since restoring a node and clearing its mark
    // change the very set being read.
    for (;;) {
        struct {
            int nId = 0, nParent = 0;
            std::string strName, strType;
        } row;
        const bool bFound = AccessTable("ZU_WORKAREA", false, [&] {
            CWorkareaDaoRecordset rs(&DocDatabase());
            rs.SetFilter("DELETED=1");
            rs.Open();
            if (rs.IsEOF())
                return false;
            row = {rs.m_NODE_ID, rs.m_PARENT_NODEID, rs.m_NAME, rs.m_NODE_TYPE};
            return true;
        });
        if (!bFound)
            break;
        if (pRoot->UndeleteNode(row.strName, row.nId, row.nParent, row.strType) == nullptr) {
            ShowMessage(WORK_E8541_TEXT, MB_OK);
            break;
        }
        bAny = true;
        // A row that stays marked would be found again for ever.
        const bool bCleared = AccessTableQuietly(false, [&] {
            DocDatabase().Execute("UPDATE ZU_WORKAREA SET DELETED=0 WHERE NODE_ID=?", {row.nId});
            return DocDatabase().QueryInt("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=? AND DELETED=1",
                                          {row.nId}) == 0;
        });
        if (!bCleared) {
            ShowMessage(WORK_E8541_TEXT, MB_OK);
            break;
        }
    }
    // Reached after a failure too, so nodes restored before it are still shown.
    if (bAny)
        m_doc.UpdateAllViews(HINT_WORK_NODE_CHANGED, pRoot);
}

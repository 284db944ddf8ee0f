/*
 * Takes one file into a work folder, keeping disk, tree and rows in line. ArriveInFolder checks
 * the name and looks for a work file that has it; it then either copies the file and makes a node
 * with both rows, or overwrites the existing one. Changes that may have to be taken back are
 * registered in a CWorkStep, whose Fail undoes them and whose Commit keeps them. RenameInStep,
 * LeaveGroupInStep and ResetAttributes work in a step their caller owns, so they can run from an
 * onOverwrite rule.
 */
#include "IncomingFiles.h"

#include "AtomicFile.h"
#include "DbAccess.h"
#include "FrameInterface.h"
#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"
#include "workarea/WorkStep.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool IsRegularSource(const std::string& strPath)
{
    // Only a regular file is read: a pipe or a device would block or never end.
    std::error_code ec;
    // Links are followed, so a link to a regular file passes; a lookup that fails counts as not
    // regular.
    return fs::is_regular_file(fs::status(strPath, ec));
}

// The second path may not exist yet, and equivalent() reports an error for a missing file, so
// existence is tested first. An error gives false, which lets the caller try the copy.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(b, ec)) && fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

// Changes the node in memory only; saving the rows is left to the caller. The undo holds copies of
// the old values but a plain pointer to the node, which must outlive the step. A null pRemarks
// keeps the remarks, a pointer to an empty string clears them.
void RenameInStep(CProjectDoc* pFile, const std::string& strName, const std::string* pRemarks, CWorkStep& step)
{
    const std::string strOldName = pFile->m_strName;
    const std::string strOldFileName = pFile->m_strFileName;
    const std::string strOldRemarks = pFile->m_strRemarks;
    step.OnUndo([=] {
        pFile->m_strName = strOldName;
        pFile->m_strFileName = strOldFileName;
        pFile->m_strRemarks = strOldRemarks;
    });
    pFile->m_strName = strName;
    pFile->m_strFileName = strName;
    if (pRemarks != nullptr)
        pFile->m_strRemarks = *pRemarks;
}

// Dependency id 0 means the file is in no group. The ids of the whole group are noted before the
// change, because leaving can alter other members too.
void LeaveGroupInStep(CProjectDoc* pFile, CWorkStep& step)
{
    if (pFile->m_nDependId == 0)
        return;
    CWorkFileList members;
    pFile->GetDependentFiles(members);
    members.push_back(pFile);
    std::vector<std::pair<CProjectDoc*, int>> before;
    for (CProjectDoc* pMember : members)
        before.emplace_back(pMember, pMember->m_nDependId);
    step.OnUndo([before] {
        for (const auto& [pMember, nDependId] : before)
            pMember->m_nDependId = nDependId;
    });
    LeaveDependencyGroup(pFile);
}

// On false the changes made so far still stand: the caller must fail the step to take them back.
// The name is set before the rows are saved so that both carry it.
bool ResetAttributes(CProjectDoc* pFile, const std::string& strName, CWorkStep& step)
{
    const std::string strNoRemarks;
    RenameInStep(pFile, strName, &strNoRemarks, step);
    if (!pFile->SaveRecord(false))
        return false;
    if (!pFile->SaveFileRecord(false)) {
        ShowTableAccessError("ZU_WORKFILE");
        return false;
    }
    LeaveGroupInStep(pFile, step);
    if (!pFile->RemoveAllRecipients())
        return false;
    pFile->SetOrgFileName(std::string());
    pFile->SetOrgFormType(std::string());
    pFile->SetOrgUri(0);
    pFile->SetUpToDate(true);
    return true;
}

EIncoming ArriveInFolder(CProjectFolder* pTarget, const CIncomingFile& file, const CIncomingRules& rules,
                         CProjectDoc** ppNode)
{
    // Cleared first, so that each early return leaves the caller with null.
    if (ppNode != nullptr)
        *ppNode = nullptr;
    const std::string& strName = file.strName;
    // The name becomes a disk name in the folder: one component, and a name
    // the program allows.
    if (!IsSafePathComponent(strName) || !IsValidFileName(strName, true)) {
        if (rules.bNameMessage)
            ShowMessage(StrFormat(WORK_E8530_ADD_TEXT, strName.c_str(), WORK_FORBIDDEN_CHARACTERS), MB_OK);
        else
            ShowMessage(rules.pszCopyFailed, MB_OK);
        return EIncoming::Failed;
    }
    const std::string strFolder = pTarget->GetDiskPath();
    if (strFolder.empty())
        return EIncoming::Failed;

    CProjectDoc* pExisting = pTarget->FindFile(strName);
    if (pExisting == nullptr) {
        // The id first: without one nothing is copied.
        const int nNodeId = CProjectManager::GetNextNodeId();
        if (nNodeId <= 0) {
            ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
            return EIncoming::Failed;
        }
        const std::string strDest = strFolder + "/" + strName;
        // The source may already lie at the destination, for example a file in the folder's
        // directory that has no node yet. It is then registered without a copy, and no undo is set
        // that would delete the user's only file.
        const bool bSame = SameFile(file.strSource, strDest);
        if (!bSame && (!IsRegularSource(file.strSource) || !CopyDiskFile(file.strSource, strDest))) {
            ShowMessage(rules.pszCopyFailed, MB_OK);
            return EIncoming::Failed;
        }
        CWorkStep step;
        if (!bSame)
            step.OnUndo([strDest] {
                std::error_code ec;
                fs::remove(strDest, ec);
            });
        auto* pNew = new CProjectDoc(nNodeId, strName);
        pNew->m_bSelected = false;
        pTarget->InsertByRule(pNew);
        step.OnUndo([pTarget, pNew] { pTarget->RemoveChild(pNew); });
        // The comma runs Fail first, drops its result and returns Failed.
        if (!pNew->SaveRecord(true))
            return step.Fail(), EIncoming::Failed;
        if (!pNew->SaveFileRecord(true)) {
            ShowTableAccessError("ZU_WORKFILE");
            return step.Fail(), EIncoming::Failed;
        }
        // Called when node and both rows exist but before the commit, so a false from the caller
        // takes everything back.
        if (rules.onNew && !rules.onNew(pNew))
            return step.Fail(), EIncoming::Failed;
        if (!step.Commit())
            return EIncoming::Failed;
        if (ppNode != nullptr)
            *ppNode = pNew;
        return EIncoming::Added;
    }

    // Tested before the question, so the user is not asked about a file that cannot be
    // overwritten.
    if (pExisting->GetCurrentSub() != 0) {
        const std::string& strShown = file.strShownName.empty() ? strName : file.strShownName;
        ShowMessage(StrFormat(rules.pszReadonly, strShown.c_str()), MB_OK);
        return EIncoming::Refused;
    }
    // Stays true on the Yes/No path, which offers no such choice; only the File Exists dialog can
    // change it.
    bool bKeep = true;
    if (rules.bAskYesNo) {
        if (ShowMessage(StrFormat(WORK_OVERWRITE_QUESTION_TEXT, strName.c_str()), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return EIncoming::Cancelled;
    } else if (GetWorkspaceDialogs().RunFileExistDlg(&bKeep) != IDOK) {
        return EIncoming::Cancelled;
    }
    // Overwritten under the name its row gives, never written beside it.
    const std::string strDest = pExisting->GetDiskPath();
    if (strDest.empty())
        return EIncoming::Failed;
    // A file dropped onto itself is not copied, but the attribute rule below still runs.
    if (!SameFile(file.strSource, strDest) &&
        (!IsRegularSource(file.strSource) || !CopyDiskFile(file.strSource, strDest))) {
        ShowMessage(rules.pszOverwriteFailed, MB_OK);
        return EIncoming::Failed;
    }
    if (rules.onOverwrite) {
        CWorkStep step;
        // Remembered because the rule may rename the file. If "plan.doc" arrives for a row
        // "Plan.doc", the content goes to "Plan.doc" first; when the rule sets the name
        // "plan.doc", the disk file is renamed to match.
        const std::string strOldFileName = pExisting->m_strFileName;
        if (!rules.onOverwrite(pExisting, bKeep, step))
            return step.Fail(), EIncoming::Failed;
        // The disk file follows a new spelling of its row, in the same step.
        if (pExisting->m_strFileName != strOldFileName) {
            const std::string strNew = strFolder + "/" + pExisting->m_strFileName;
            if (!IsSafePathComponent(pExisting->m_strFileName) || !RenameNoReplace(strDest, strNew)) {
                ShowMessage(rules.pszOverwriteFailed, MB_OK);
                return step.Fail(), EIncoming::Failed;
            }
            // Registered only after the rename has worked, so a failed commit can give the disk
            // file its old name back.
            step.OnUndo([=] { RenameNoReplace(strNew, strDest); });
        }
        if (!step.Commit())
            return EIncoming::Failed;
    }
    if (ppNode != nullptr)
        *ppNode = pExisting;
    return EIncoming::Overwritten;
}

// The copy of a work folder into the Submitted Area, the part of a freeze that
// each submitted work folder does for itself.
#include "ProjectFolder.h"

#include "AppConfig.h"
#include "PalodinDoc.h"
#include "ProjectDoc.h"
#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "SubmittedCopy.h"
#include "Utility.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionDoc.h"
#include "submitted/SubmissionManager.h"
#include "submitted/SubmittedSupport.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kE8113[] = "E8113 - Unable to create new folder in submitted area:\n%s .";
constexpr char kE8130[] = "E8130 - Unable to submit file.";
constexpr char kE8134[] = "E8134 - Failed to generate checklist information file!";

// The submission being frozen: the target itself or the nearest one above it.
CSubmission* SubmissionOf(CSubmissionNode* pTarget)
{
    for (CNode* p = pTarget; p != nullptr; p = p->m_pParent)
        if (static_cast<CSubmissionNode*>(p)->m_nNodeType == SUBMIT_NODE_SUBMISSION)
            return static_cast<CSubmission*>(static_cast<CSubmissionNode*>(p));
    return nullptr;
}

bool HasFilesMarkedWith(const CProjectFolder* pFolder, int nSubId)
{
    for (CNode* pChild = pFolder->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CProjectNode*>(pChild);
        if (pNode->IsFile() ? pNode->GetCurrentSub() == nSubId
                            : HasFilesMarkedWith(static_cast<CProjectFolder*>(pNode), nSubId))
            return true;
    }
    return false;
}

int NextSubmittedNodeId()
{
    const int nNodeId = CSubmissionManager::GetNextNodeId();
    if (nNodeId == 0)
        ShowMessage(SUBMIT_NO_NODE_ID_TEXT, MB_OK);
    return nNodeId;
}

// One marked work file into the new submitted folder.
bool FreezeFile(CProjectDoc* pWork, CSubmissionFolder* pFolder, const std::string& strFolderPath, bool bFolderMade,
                bool bBillingOn, CSubmittedCopy& made)
{
    // The stored disk name becomes a name inside the submitted folder.
    if (!IsSafePathComponent(pWork->m_strFileName)) {
        ShowMessage(kE8130, MB_OK);
        return false;
    }
    const std::string strCopy = strFolderPath + "/" + pWork->m_strFileName;
    if (!CopyFileWhole(pWork->GetPath(true), strCopy, true)) {
        ShowMessage(kE8130, MB_OK);
        return false;
    }
    if (!bFolderMade)
        made.diskObjects.push_back(strCopy);
    const int nNodeId = NextSubmittedNodeId();
    if (nNodeId == 0)
        return false;
    auto* pFile = new CSubmissionDoc(nNodeId, pWork->m_strName);
    pFile->m_strRemarks = pWork->m_strRemarks;
    pFile->m_strFileName = pWork->m_strFileName;
    pFolder->InsertByRule(pFile);
    if (!pFile->SaveRecord(true))
        return false;
    if (!pFile->SaveFileRecord(true)) {
        ShowTableAccessError("ZU_SUBMITFILE");
        return false;
    }
    CRecipientList recipients;
    pWork->GetRecipients(recipients);
    const bool bRecipients = pFile->StoreRecipients(recipients);
    FreeRecipientList(recipients);
    if (!bRecipients)
        return false;
    if (pWork->m_nDependId != 0 && !pFile->SetDependId(pWork->m_nDependId))
        return false;
    const CDateTime dtLastUpdate = pWork->GetOrgLastUpdate();
    if (!pFile->SetField("ORG_FILENAME", CFieldValue::Text(pWork->GetOrgFileName())) ||
        (dtLastUpdate.IsValid() && !pFile->SetField("ORG_LAST_UPDATE", CFieldValue::Date(dtLastUpdate))) ||
        !pFile->SetField("ORG_URI", CFieldValue::Long(pWork->GetOrgUri())) ||
        !pFile->SetField("ORG_FORM_TYPE", CFieldValue::Text(pWork->GetOrgFormType())))
        return false;
    double dAmount = 0.0;
    std::string strMode;
    if (bBillingOn && pWork->GetPaymentAmount(dAmount) && pWork->GetPaymentModeCode(strMode) &&
        !pFile->SetPayment(dAmount, strMode))
        return false;
    return true;
}

}  // namespace

void UndoSubmittedCopy(CSubmittedCopy& made)
{
    for (auto it = made.nodes.rbegin(); it != made.nodes.rend(); ++it)
        if (CNode* pNode = *it; pNode != nullptr && pNode->m_pParent != nullptr)
            pNode->m_pParent->RemoveChild(pNode);
    for (auto it = made.diskObjects.rbegin(); it != made.diskObjects.rend(); ++it) {
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(*it, ec)))
            DeleteDirectoryTree(*it);
        else
            fs::remove(*it, ec);
    }
    made = CSubmittedCopy();
}

bool CProjectFolder::CopyToSubmittedArea(CSubmissionFolder* pTarget, CSubmittedCopy& made)
{
    if (pTarget == nullptr)
        return false;
    // Only the files of the submission being frozen go; another's marks stay.
    CSubmission* pSubmission = SubmissionOf(pTarget);
    const int nSubId = pSubmission != nullptr ? pSubmission->m_nNodeId : 0;
    if (nSubId <= 0 || !HasFilesMarkedWith(this, nSubId))
        return true;

    const std::string strTargetPath = pTarget->GetDiskPath();
    const std::string strPath = (strTargetPath.empty() ? pTarget->GetPath(true) : strTargetPath) + "/" + m_strName;
    // The stored name becomes a folder name; a node of that name below the
    // target would share the folder.
    std::error_code ec;
    const bool bExisted = fs::exists(fs::symlink_status(strPath, ec));
    if (strTargetPath.empty() || !IsSafePathComponent(m_strName) || pTarget->IsNameTaken(m_strName) ||
        (bExisted && !fs::is_directory(fs::symlink_status(strPath, ec))) || !CreateDirectoryPath(strPath)) {
        ShowMessage(StrFormat(kE8113, strPath.c_str()), MB_OK);
        return false;
    }
    if (!bExisted)
        made.diskObjects.push_back(strPath);

    const int nNodeId = NextSubmittedNodeId();
    if (nNodeId == 0)
        return false;
    auto* pFolder = new CSubmissionFolder(nNodeId, m_strName, SUBMIT_NODE_FOLDER);
    pFolder->m_bFixed = m_bFixed;
    pTarget->InsertByRule(pFolder);
    made.nodes.push_back(pFolder);
    if (!pFolder->SaveRecord(true) || !pFolder->SetField("ORIGINAL_NAME", CFieldValue::Text(GetOriginalName())) ||
        !pFolder->SetField("ORIGINAL_NODEID", CFieldValue::Long(GetOriginalNodeId())) ||
        !pFolder->SetField("FROM", CFieldValue::Byte(GetFrom())) ||
        !pFolder->SetField("CHECKABLE", CFieldValue::Bool(IsCheckable())))
        return false;

    CAppConfig& config = GetWorkConfig();
    const int nChecklistId = GetChecklistId();
    if (nChecklistId != 0 && pSubmission->m_nSubType == SUBMISSION_TYPE_SUBMISSION && config.IsChecklistOn()) {
        const std::string strChecklist = strPath + "/" + CHECKLIST_FILE_NAME;
        if (!WriteChecklistXml(strChecklist)) {
            ShowMessage(kE8134, MB_OK);
        } else {
            if (bExisted)
                made.diskObjects.push_back(strChecklist);
            if (!pFolder->SetField("CHECKLIST_ID", CFieldValue::Long(nChecklistId)))
                return false;
        }
    }

    const bool bBillingOn = config.IsBillingOn();
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CProjectNode*>(pChild);
        if (!pNode->IsFile()) {
            if (!static_cast<CProjectFolder*>(pNode)->CopyToSubmittedArea(pFolder, made))
                return false;
        } else if (pNode->GetCurrentSub() == nSubId) {
            if (!FreezeFile(static_cast<CProjectDoc*>(pNode), pFolder, strPath, !bExisted, bBillingOn, made))
                return false;
        }
    }
    return true;
}

/*
 * Copies nodes of the template tree into a work folder, on disk and in the work tree.
 * CopyTemplateForm brings in a form or the forms below a node, CreateLevel makes one folder, and
 * CopyTemplateFolder combines them recursively, first matching the template's folder path to the
 * target's unless a narrower mode is asked for. A null result ends the whole copy, and nothing
 * here takes back what earlier nodes added. What changed is left in m_bChanged and m_pOverwritten.
 */
#include "TemplateCopier.h"

#include "AppConfig.h"
#include "DateTime.h"
#include "IncomingFiles.h"
#include "Prompter.h"
#include "Recipient.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"
#include "WorkFolderCommands.h"
#include "templates/TemplateForm.h"
#include "templates/TemplateNode.h"
#include "workarea/FolderDefinitions.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"
#include "workarea/WorkStep.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The form's attributes given to a work file.
void TakeFormAttributes(CTemplateForm* pForm, CProjectDoc* pFile)
{
    pFile->SetOrgFileName(pForm->GetFormName());
    pFile->SetOrgLastUpdate(pForm->GetLastUpdate(true));
    pFile->SetOrgUri(pForm->GetUri(true));
    pFile->SetOrgFormType(pForm->GetFormType());
    pFile->SetUpToDate(pForm->IsLocalUpToDate());
    CRecipientList recipients;
    pForm->GetRecipients(recipients);
    pFile->SetRecipients(recipients);
    // The list is freed here, so this relies on SetRecipients having taken what it needs from it.
    FreeRecipientList(recipients);
}

bool NameTaken(const CProjectFolder* pTarget, const std::string& strFolder, const std::string& strName)
{
    // A name is taken if the work tree or the disk has it. The disk is asked without following
    // links, so a link whose target is missing also blocks the name.
    if (pTarget->FolderExists(strName) || pTarget->FileExists(strName))
        return true;
    std::error_code ec;
    return fs::exists(fs::symlink_status(strFolder + "/" + strName, ec));
}

}  // namespace

CProjectNode* CTemplateCopier::CopyTemplateForm(CTemplateNode* pNode, CProjectFolder* pTarget)
{
    if (pNode == nullptr || pTarget == nullptr)
        return nullptr;
    if (!pNode->IsForm()) {
        // Starting from the target makes a node without children a success, since null would mean
        // failure.
        CProjectNode* pLast = pTarget;
        for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
            // Every form below goes into the same target: template folders met on the way create
            // no work folders here.
            pLast = CopyTemplateForm(static_cast<CTemplateNode*>(pChild), pTarget);
            if (pLast == nullptr)
                return nullptr;
        }
        return pLast;
    }
    auto* pForm = static_cast<CTemplateForm*>(pNode);
    // A form without a local copy is passed over; the non-null answer lets the caller's loop go
    // on.
    if (!pForm->HasLocalCopy())
        return pTarget;
    const std::string strName = pForm->GetFileName();
    // A file of that name may be overwritten by the rules below, but a folder of that name cannot
    // be, so the copy ends.
    if (!pTarget->FileExists(strName) && pTarget->FolderExists(strName)) {
        ShowMessage(StrFormat(WORK_E8804_TEXT, strName.c_str()), MB_OK);
        return nullptr;
    }
    std::string strSource;
    if (!pForm->GetDiskPath(strSource)) {
        ShowMessage(WORK_E8521_TEXT, MB_OK);
        return nullptr;
    }
    CIncomingRules rules;
    rules.pszCopyFailed = WORK_E8521_TEXT;
    rules.pszReadonly = WORK_E8519_TEXT;
    rules.pszOverwriteFailed = WORK_E8520_TEXT;
    rules.onNew = [pForm](CProjectDoc* pNew) {
        TakeFormAttributes(pForm, pNew);
        return true;
    };
    // An overwritten file always takes the form's attributes.
    rules.onOverwrite = [pForm, strName](CProjectDoc* pExisting, bool, CWorkStep& step) {
        const std::string strNoRemarks;
        RenameInStep(pExisting, strName, &strNoRemarks, step);
        // The attributes are taken only once both records are saved.
        if (!pExisting->SaveRecord(false) || !pExisting->SaveFileRecord(false))
            return false;
        TakeFormAttributes(pForm, pExisting);
        LeaveGroupInStep(pExisting, step);
        return true;
    };
    CProjectDoc* pFile = nullptr;
    switch (ArriveInFolder(pTarget, {strSource, strName, pForm->m_strName}, rules, &pFile)) {
    case EIncoming::Added:
        m_bChanged = true;
        return pFile;
    case EIncoming::Overwritten:
        m_bChanged = true;
        // Holds just the latest one when several files are overwritten.
        m_pOverwritten = pFile;
        return pFile;
    case EIncoming::Cancelled:
        // A cancelled file does not stop its siblings, unlike the null of the default case.
        return pTarget;
    default:
        return nullptr;
    }
}

CProjectFolder* CTemplateCopier::CreateLevel(CTemplateNode* pNode, CProjectFolder* pTarget)
{
    // For anything but a folder the target itself is the level, so callers can go on with the
    // result either way.
    if (pNode->m_nNodeType != TEMPLATE_NODE_FOLDER)
        return pTarget;
    auto* pFolder = static_cast<CTemplateFolder*>(pNode);
    // Not creatable: its content merges into the target.
    if (!pFolder->GetCreatable())
        return pTarget;
    CFolderDefinition definition;
    // A folder definition that can be read takes precedence over the template folder for the name,
    // the origin and the checkable flag.
    const bool bDefinition = ReadFolderDefinition(pFolder->GetFolderDefinitionId(), definition);
    const std::string strBase = bDefinition ? definition.strName : pFolder->GetFolderName();
    const std::string strFolder = pTarget->GetDiskPath();
    // The name becomes a folder on disk.
    if (strFolder.empty() || !IsSafePathComponent(strBase) || !IsValidFileName(strBase, false)) {
        ShowMessage(WORK_E8531_TEXT, MB_OK);
        return nullptr;
    }
    std::string strName = strBase;
    // The first suffix is 0: with "Forms" taken the next try is "Forms_0", then "Forms_1".
    for (int n = 0; NameTaken(pTarget, strFolder, strName); ++n)
        strName = StrFormat("%s_%d", strBase.c_str(), n);
    // Fetched before anything touches the disk, so a failure here leaves nothing to undo.
    const int nNodeId = CProjectManager::GetNextNodeId();
    if (nNodeId <= 0) {
        ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
        return nullptr;
    }
    const std::string strPath = strFolder + "/" + strName;
    CWorkStep step;
    if (!CreateDirectoryPath(strPath)) {
        ShowMessage(WORK_E8531_TEXT, MB_OK);
        return step.Fail(), nullptr;
    }
    // Each undo is registered right after the change it reverses, so a later failure takes back
    // only what was done.
    step.OnUndo([strPath] {
        std::error_code ec;
        // Removes the directory only while it is empty, so files that got into it are not deleted.
        fs::remove(strPath, ec);
    });
    auto* pNew = new CProjectFolder(nNodeId, strName, WORK_NODE_FOLDER);
    pNew->m_bFixed = true;
    pNew->m_bSelected = false;
    pTarget->InsertByRule(pNew);
    step.OnUndo([pTarget, pNew] { pTarget->RemoveChild(pNew); });
    if (!pNew->SaveRecord(true))
        return step.Fail(), nullptr;
    if (bDefinition) {
        // 1 marks a folder made from a definition, 2 one made from the template folder. The
        // original name stays without the suffix, so a folder stored as "Forms_0" still carries
        // "Forms" for the comparison in CopyTemplateFolder.
        pNew->SetFrom(1);
        pNew->SetOriginalName(definition.strName);
        pNew->SetOriginalNodeId(definition.nId);
        pNew->SetCheckable(definition.bCheckable);
    } else {
        pNew->SetFrom(2);
        pNew->SetOriginalName(pFolder->GetFolderName());
        pNew->SetOriginalNodeId(pFolder->m_nNodeId);
        pNew->SetCheckable(pFolder->GetCheckable());
    }
    if (!step.Commit())
        return nullptr;
    m_bChanged = true;
    return pNew;
}

// The level mode makes just the folder and the folder mode adds its content. Any other mode first
// creates the missing folders above the node, then continues in folder mode.
CProjectFolder* CTemplateCopier::CopyTemplateFolder(CTemplateNode* pNode, CProjectFolder* pTarget, int nMode)
{
    if (pNode == nullptr || pTarget == nullptr)
        return nullptr;
    if (nMode == TEMPLATE_COPY_LEVEL)
        return CreateLevel(pNode, pTarget);
    if (nMode == TEMPLATE_COPY_FOLDER) {
        // When no folder is made, for a root or a folder that is not creatable, this is the target
        // and the children merge into it.
        CProjectFolder* pMade = CreateLevel(pNode, pTarget);
        if (pMade == nullptr)
            return nullptr;
        for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
            auto* pTemplateChild = static_cast<CTemplateNode*>(pChild);
            const bool bDone = pTemplateChild->m_nNodeType == TEMPLATE_NODE_FOLDER
                                   ? CopyTemplateFolder(pTemplateChild, pMade, TEMPLATE_COPY_FOLDER) != nullptr
                                   : CopyTemplateForm(pTemplateChild, pMade) != nullptr;
            if (!bDone)
                return nullptr;
        }
        return pMade;
    }

    CProjectFolder* pCurrent = pTarget;
    // The template root has no folders above it, so there is no path to match.
    if (pNode->m_nNodeType != TEMPLATE_NODE_ROOT) {
        // A: the creatable template folders above the node, topmost first.
        std::vector<CTemplateFolder*> above;
        for (CNode* p = pNode->m_pParent; p != nullptr; p = p->m_pParent) {
            auto* pFolder = static_cast<CTemplateNode*>(p);
            // Folders that are not creatable are left out, as they have no counterpart among the
            // work folders.
            if (pFolder->m_nNodeType == TEMPLATE_NODE_FOLDER && static_cast<CTemplateFolder*>(p)->GetCreatable())
                above.insert(above.begin(), static_cast<CTemplateFolder*>(p));
        }
        // B: the work folders from below the project (or root) down to the target.
        std::vector<CProjectFolder*> chain;
        for (CNode* p = pTarget; p != nullptr && static_cast<CProjectNode*>(p)->m_nNodeType == WORK_NODE_FOLDER;
             p = p->m_pParent)
            chain.insert(chain.begin(), static_cast<CProjectFolder*>(p));

        bool bMismatch = false;
        // Starts past the end, which means that no level is to be created.
        std::size_t nCreateFrom = above.size();
        if (!above.empty() && chain.empty()) {
            // The target is a project or the root, so the whole template path is built below it.
            nCreateFrom = 0;
        } else if (above.empty() && !chain.empty()) {
            // The node sits at the top of the template while the target is already inside a
            // folder.
            bMismatch = true;
        } else if (!above.empty()) {
            std::size_t i = 0;
            // Compared from the top down by original name. With A, B, C above the node and a
            // target chain of A, B and C are created in the target; a chain of A, X is a mismatch;
            // a chain longer than the template path that matches so far creates nothing.
            for (; i < above.size() && i < chain.size(); ++i)
                if (!EqualsNoCase(chain[i]->GetOriginalName(), above[i]->GetFolderName())) {
                    bMismatch = true;
                    break;
                }
            if (!bMismatch && i < above.size())
                nCreateFrom = i;
        }
        if (bMismatch) {
            // 0 goes on without asking, 1 asks, and any other value refuses. After going on, no
            // upper levels are made and the node is copied straight into the target.
            const int nRule = GetWorkConfig().GetAllowAlterFolderStruct();
            if (nRule == 1) {
                if (ShowMessage(WORK_ALTER_STRUCTURE_TEXT, MB_YESNO | MB_ICONQUESTION) != IDYES)
                    return nullptr;
            } else if (nRule != 0) {
                ShowMessage(WORK_E8545_TEXT, MB_OK);
                return nullptr;
            }
        } else {
            for (std::size_t i = nCreateFrom; i < above.size(); ++i) {
                // Each new level becomes the parent of the next, so the order from the top
                // matters.
                pCurrent = CreateLevel(above[i], pCurrent);
                if (pCurrent == nullptr)
                    return nullptr;
            }
        }
    }
    return CopyTemplateFolder(pNode, pCurrent, TEMPLATE_COPY_FOLDER);
}

/*
 * Creates, renames and selects folders of the Work Area from its menus. New folders, whether plain
 * or from a definition, pass through FreeName for an unused name and then MakeFolder, which brings
 * disk, tree and database into line or undoes what it did. Definitions arrive either as a tree
 * ticked in a dialog or as a single menu entry, and CreateFoldersFromDefinition handles both.
 * Handlers start from the focused node or the selection and check its kind before casting.
 * m_startEdit and m_entryDefinition are optional hooks, tested before each call.
 */
#include "WorkFolderCommands.h"

#include "DbAccess.h"
#include "DialogRunner.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"
#include "WorkContextMenu.h"
#include "WorkTreeCommands.h"
#include "dialogs/CreateFoldersDlg.h"
#include "frame/CommandIds.h"
#include "workarea/FolderDefinitions.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"
#include "workarea/WorkStep.h"

#include <QApplication>
#include <QDialog>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// FreeName adds the number: NewFolder_0, then NewFolder_1.
constexpr char kNewFolderBase[] = "NewFolder_";

// The check to make before casting to CProjectFolder. The root and projects pass as well as
// folders; null does not.
bool IsFolderLike(const CProjectNode* pNode)
{
    return pNode != nullptr && !pNode->IsFile();
}

}  // namespace

CWorkFolderCommands::CWorkFolderCommands(CWorkTreeCommands& commands) : m_commands(commands)
{
    m_commands.On(ID_FILE_RENAME, [this] { OnRename(); });
    m_commands.On(ID_FOLDER_RENAME, [this] { OnRename(); }, [this] { return CanRenameFolder(); });
    m_commands.On(ID_CREATE_SUBFOLDER, [this] { OnCreateSubfolder(); }, [this] { return CanCreateSubfolder(); });
    m_commands.On(ID_CHOOSE_FOLDERS, [this] { OnChooseFolders(); });
    // The whole range is registered up front, however many definitions exist. Each handler keeps
    // its own copy of the id, as the loop's variable is gone by the time it runs.
    for (int nId = ID_CREATE_FOLDER_FIRST; nId <= ID_CREATE_FOLDER_LAST; ++nId)
        m_commands.On(nId, [this, nId] { OnCreateFolder(nId); });
    m_commands.On(ID_SELECT_ALL_FILES, [this] { OnSelectAll(); });
}

CProjectNode* CWorkFolderCommands::Focused() const
{
    const int nId = m_commands.GetFocusedId();
    return nId < 0 ? nullptr : static_cast<CProjectNode*>(m_commands.ResolveIds({nId}).front());
}

// ---- rename ------------------------------------------------------------------------

void CWorkFolderCommands::OnRename()
{
    // This just opens the editor on the name; nothing is renamed here. CanRename is asked for both
    // rename commands, since the file one has no rule when registered.
    const CProjectNode* pNode = Focused();
    if (pNode == nullptr || !m_commands.CanRename(pNode->m_nNodeId, true))
        return;
    if (m_startEdit)
        m_startEdit(pNode->m_nNodeId);
}

bool CWorkFolderCommands::CanRenameFolder() const
{
    return m_commands.GetSelectedIds().size() == 1;
}

// ---- new folders -------------------------------------------------------------------

std::string CWorkFolderCommands::FreeName(const CProjectFolder* pParent, const std::string& strBase, bool bNumberFirst)
{
    // What stands on disk counts too: a folder nobody tracks is never taken over.
    std::set<std::string> onDisk;
    // Names on disk are compared in lower case, so an existing "reports" also blocks "Reports".
    const std::string strPath = pParent->GetPath(true);
    std::error_code ec;
    // The error code keeps an unreadable directory from throwing. The list may then be incomplete,
    // and mkdir in MakeFolder still refuses a name that exists.
    if (!strPath.empty())
        for (fs::directory_iterator it(strPath, ec), end; !ec && it != end; it.increment(ec))
            onDisk.insert(ToLower(it->path().filename().string()));
    const auto taken = [&](const std::string& strName) {
        return pParent->FolderExists(strName) || pParent->FileExists(strName) || onDisk.count(ToLower(strName)) != 0;
    };
    // With "Reports" free the name is used as it is; if taken, "Reports_0" is tried, then
    // "Reports_1". With bNumberFirst the bare name is not tried and no underscore is added.
    if (!bNumberFirst && !taken(strBase))
        return strBase;
    const std::string strStem = bNumberFirst ? strBase : strBase + "_";
    for (int n = 0;; ++n) {
        std::string strName = strStem + std::to_string(n);
        if (!taken(strName))
            return strName;
    }
}

// Makes the directory first, then the node, then its row, each with an undo, so a failure leaves
// no half-made folder behind. Returns nullptr on failure; on success the folder is already in the
// tree and the views know of it.
CProjectFolder* CWorkFolderCommands::MakeFolder(CProjectFolder* pParent, const std::string& strName, bool bFixed,
                                                const CFolderDefNode* pDefinition)
{
    const std::string strParent = pParent->GetPath(true);
    const std::string strPath = strParent + "/" + strName;
    const auto failed = [&]() -> CProjectFolder* {
        if (bFixed)
            ShowMessage(StrFormat(WORK_E8805_TEXT, strPath.c_str()), MB_OK);
        else
            ShowMessage(WORK_E8531_TEXT, MB_OK);
        return nullptr;
    };
    // The name is checked before any path made from it reaches the disk. An empty parent path
    // would otherwise put the folder directly under the file system's root.
    if (strParent.empty() || !IsSafePathComponent(strName))
        return failed();
    const bool bCheckable = pDefinition != nullptr && pDefinition->IsCheckable();
    // The id first, so that a refusal leaves nothing on disk.
    const int nNodeId = CProjectManager::GetNextNodeId();
    if (nNodeId <= 0) {
        ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
        return nullptr;
    }
    // A fresh folder only: one that appeared meanwhile is not adopted.
    if (::mkdir(strPath.c_str(), 0700) != 0)
        return failed();

    CWorkStep step;
    // remove() takes away an empty directory only, so anything put into it meanwhile is kept.
    step.OnUndo([strPath] {
        std::error_code ec;
        fs::remove(strPath, ec);
    });
    auto* pNew = new CProjectFolder(nNodeId, strName, WORK_NODE_FOLDER);
    pNew->m_bFixed = bFixed;
    pParent->InsertByRule(pNew);
    step.OnUndo([pParent, pNew] { pParent->RemoveChild(pNew); });
    // The row is written first and its further fields after it; the chain stops at the first write
    // that fails.
    bool bSaved = pNew->SaveRecord(true) && pNew->SetField("FROM", CFieldValue::Byte(bFixed ? 1 : 0)) &&
                  pNew->SetField("CHECKABLE", CFieldValue::Bool(bCheckable));
    // Remembers the definition the folder came from. OnChooseFolders and OnCreateFolder read it
    // back to find which definitions belong below it.
    if (bSaved && pDefinition != nullptr)
        bSaved = pNew->SetField("ORIGINAL_NAME", CFieldValue::Text(pDefinition->m_strName)) &&
                 pNew->SetField("ORIGINAL_NODEID", CFieldValue::Long(pDefinition->m_nNodeId));
    if (!bSaved) {
        step.Fail();
        return nullptr;
    }
    if (!step.Commit())
        return nullptr;
    // Told after the commit, so no view shows a folder that is then undone.
    m_commands.GetDocument().UpdateAllViews(HINT_WORK_NODE_INSERTED, pNew);
    return pNew;
}

bool CWorkFolderCommands::CanCreateSubfolder()
{
    CAppConfig& config = GetWorkConfig();
    if (!config.IsSubfolderOn() || m_commands.GetSelectedIds().size() != 1)
        return false;
    CProjectNode* pNode = Focused();
    if (!IsFolderLike(pNode))
        return false;
    // With the setting off, a folder with an outstanding submission takes no new subfolders.
    if (!config.IsAllowAddFileInCurSubFolderOn() && pNode->GetCurrentSub() != 0)
        return false;
    auto* pFolder = static_cast<CProjectFolder*>(pNode);
    // A folder the user made can be divided freely. A fixed one, a project or the root has to be
    // the lowest fixed level.
    if (pNode->m_nNodeType == WORK_NODE_FOLDER && !pFolder->m_bFixed)
        return true;
    return pFolder->IsLowestFixedFolder();
}

void CWorkFolderCommands::OnCreateSubfolder()
{
    CProjectNode* pNode = Focused();
    if (!IsFolderLike(pNode))
        return;
    auto* pParent = static_cast<CProjectFolder*>(pNode);
    // Neither fixed nor tied to a definition, so "Choose Folders" will later refuse to start from
    // it.
    CProjectFolder* pNew = MakeFolder(pParent, FreeName(pParent, kNewFolderBase, true), false, nullptr);
    // The user names it at once.
    if (pNew != nullptr && m_startEdit)
        m_startEdit(pNew->m_nNodeId);
}

void CWorkFolderCommands::OnChooseFolders()
{
    CProjectNode* pNode = Focused();
    if (pNode == nullptr)
        return;
    const int nTargetId = pNode->m_nNodeId;
    // 0 stays for a project or the root, where no single definition is the starting point.
    int nStartId = 0;
    if (pNode->IsFile()) {
        ShowMessage(WORK_8542_TEXT, MB_OK);
        return;
    }
    if (pNode->m_nNodeType == WORK_NODE_FOLDER) {
        auto* pFolder = static_cast<CProjectFolder*>(pNode);
        const std::string strName = pFolder->GetOriginalName();
        const int nOriginalId = pFolder->GetOriginalNodeId();
        // Only a folder made from a definition has one to start from.
        if (pFolder->GetFrom() != 1 || strName.empty() || nOriginalId == 0) {
            ShowMessage(WORK_8542_TEXT, MB_OK);
            return;
        }
        CFolderDaoRecordset rs(&DocDatabase());
        // Id and name must both match, so a definition renamed or removed since the folder was
        // made is refused.
        if (!rs.Exists(nOriginalId, strName)) {
            ShowMessage(WORK_E8533_TEXT, MB_OK);
            return;
        }
        nStartId = nOriginalId;
    }
    CCreateFoldersDlg dlg(QApplication::activeWindow());
    dlg.m_nStartId = nStartId;
    if (RunDialog(dlg) != QDialog::Accepted || dlg.GetRoot() == nullptr)
        return;
    // Found again: the tree may have changed while the dialog was up.
    auto* pTarget = static_cast<CProjectNode*>(m_commands.ResolveIds({nTargetId}).front());
    if (IsFolderLike(pTarget))
        CreateFoldersFromDefinition(*dlg.GetRoot(), static_cast<CProjectFolder*>(pTarget));
}

void CWorkFolderCommands::OnCreateFolder(int nCommandId)
{
    CProjectNode* pNode = Focused();
    if (!IsFolderLike(pNode))
        return;
    // Without the hook, or for an id it does not know, there is no definition and the command ends
    // quietly.
    const int nDefinitionId = m_entryDefinition ? m_entryDefinition(nCommandId) : 0;
    if (nDefinitionId <= 0)
        return;
    auto* pFolder = static_cast<CProjectFolder*>(pNode);
    // The entry was listed for the folder's own definition (0 for a project or
    // the root); the definitions may have changed since the menu was made.
    int nParentDefinition = 0;
    if (pNode->m_nNodeType == WORK_NODE_FOLDER) {
        nParentDefinition = pFolder->GetFrom() == 1 ? pFolder->GetOriginalNodeId() : 0;
        if (nParentDefinition == 0) {
            ShowMessage(WORK_E8533_TEXT, MB_OK);
            return;
        }
    }
    CFolderDefinition definition;
    // The parent must still agree: for a folder made from definition 5, an entry whose definition
    // now lies under 7 is refused with a message.
    if (!ReadFolderDefinition(nDefinitionId, definition) || definition.nParentId != nParentDefinition) {
        ShowMessage(WORK_E8533_TEXT, MB_OK);
        return;
    }
    // A node without children, ticked by hand, so exactly this one folder is made and nothing
    // below it.
    CFolderDefNode node(definition.nId, definition.strName);
    node.m_bTicked = true;
    CreateFoldersFromDefinition(node, pFolder);
}

// Walks the definitions depth first and makes a folder for each ticked one. An unticked one is
// passed over and its children go into the nearest folder above: with A and C ticked but B between
// them not, C lands directly in A. nullptr means a failure and stops the whole walk, but folders
// made before it stay, as each was committed by itself.
CProjectFolder* CWorkFolderCommands::CreateFoldersFromDefinition(CFolderDefNode& definition, CProjectFolder* pTarget)
{
    CProjectFolder* pUnder = pTarget;
    if (definition.m_bTicked) {
        if (!definition.HasSafeName()) {
            // A name from the service that cannot be a folder of ours.
            ShowMessage(StrFormat(WORK_E8805_TEXT, (pTarget->GetPath(true) + "/" + definition.m_strName).c_str()),
                        MB_OK);
            return nullptr;
        }
        pUnder = MakeFolder(pTarget, FreeName(pTarget, definition.m_strName, false), true, &definition);
        if (pUnder == nullptr)
            return nullptr;
    }
    // An unticked child returns its target, which is not null, so skipping it does not count as a
    // failure.
    for (CNode* p = definition.m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
        if (CreateFoldersFromDefinition(*static_cast<CFolderDefNode*>(p), pUnder) == nullptr)
            return nullptr;
    return pUnder;
}

// ---- select all -------------------------------------------------------------------

bool CWorkFolderCommands::CanSelectAll() const
{
    const std::vector<int>& ids = m_commands.GetSelectedIds();
    if (ids.empty())
        return false;
    // The root, a file or an id that no longer resolves rules out the whole selection.
    for (CNode* pNode : m_commands.ResolveIds(ids)) {
        const auto* pWork = static_cast<const CProjectNode*>(pNode);
        if (pWork == nullptr || (pWork->m_nNodeType != WORK_NODE_PROJECT && pWork->m_nNodeType != WORK_NODE_FOLDER))
            return false;
    }
    return true;
}

void CWorkFolderCommands::OnSelectAll()
{
    // Files in the selection are left out; only what lies in the selected folders is ticked.
    std::vector<CProjectFolder*> folders;
    for (CNode* pNode : m_commands.ResolveSelection())
        if (IsFolderLike(static_cast<CProjectNode*>(pNode)))
            folders.push_back(static_cast<CProjectFolder*>(pNode));
    if (folders.empty())
        return;
    // Declared outside the block because the undo refers to it, so it has to outlive the step.
    std::vector<CProjectNode*> changed;
    {
        CWorkStep step;
        // Clearing the flag is a true undo, as only files that were not selected get into the
        // list.
        step.OnUndo([&changed] {
            for (CProjectNode* pFile : changed)
                pFile->m_bSelected = false;
        });
        std::set<int> done;
        for (CProjectFolder* pFolder : folders) {
            CWorkFileList files;
            pFolder->GetFiles(files, true, WORK_FILES_ALL);
            for (CProjectDoc* pFile : files) {
                // A folder inside another selected one gives its files once.
                if (pFile->m_bSelected || !done.insert(pFile->m_nNodeId).second || pFile->GetCurrentSub() != 0)
                    continue;
                pFile->m_bSelected = true;
                // Listed before saving, so the file whose save fails gets its flag back too.
                changed.push_back(pFile);
                if (!pFile->SaveRecord(false)) {
                    step.Fail();
                    return;
                }
            }
        }
        if (!step.Commit())
            return;
    }
    // Views are refreshed once per folder, after the step has closed and the flags are final.
    for (CProjectFolder* pFolder : folders)
        m_commands.GetDocument().UpdateAllViews(HINT_WORK_NODE_CHANGED, pFolder);
}

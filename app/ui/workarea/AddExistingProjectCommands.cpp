/*
 * Brings projects from the service's list into the Work Area. The command logs in, downloads and
 * reads the list, drops what is already held, lets the user tick entries and passes each ticked
 * one to AddProject. Requests to the service go through the three functions of m_service, which
 * the constructor binds to the document. AddProject makes folder, profile, node and rows inside
 * one CWorkStep, registering an undo after a change it may have to take back. Fixed folders and
 * the hint to the views follow only when that step has been committed.
 */
#include "AddExistingProjectCommands.h"

#include "AtomicFile.h"
#include "FrameInterface.h"
#include "PalodinDoc.h"
#include "ProjectRefRecord.h"
#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"
#include "WorkTreeCommands.h"
#include "frame/CommandIds.h"
#include "sync/ProjectList.h"
#include "workarea/Project.h"
#include "workarea/ProjectManager.h"
#include "workarea/WorkStep.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The link itself is looked at, not its target, so a dangling link counts as present. The error
// code keeps a failed lookup from throwing.
bool Exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

CAddExistingProjectCommands::CAddExistingProjectCommands(CWorkTreeCommands& commands) : m_commands(commands)
{
    // The functions hold the document by reference, and the command map's entry holds this object,
    // so both must live as long as they can be called.
    CPalodinDoc& doc = m_commands.GetDocument();
    m_service.login = [&doc] { return doc.EnsureServerLogin(true, std::string()); };
    m_service.downloadList = [&doc](const std::string& strFile) { return doc.DownloadProjectList(strFile); };
    m_service.downloadProfile = [&doc](const std::string& strRef) { return doc.DownloadProjectProfile(strRef); };
    m_commands.On(ID_ADD_EXISTING_PROJECT, [this] { OnAddExistingProject(); });
}

bool CAddExistingProjectCommands::IsInWorkArea(const std::string& strRef) const
{
    if (CProjectRefRecord::IsInWorkArea(strRef))
        return true;
    // Only the direct children of the root are compared, ignoring case: a node "abc" blocks the
    // reference "ABC". Without a root the loop does not run and the answer is false.
    const CProjectManager* pRoot = m_commands.GetWorkRoot();
    for (const CNode* pChild = pRoot != nullptr ? pRoot->m_pFirstChild : nullptr; pChild != nullptr;
         pChild = pChild->m_pNextSibling)
        if (EqualsNoCase(pChild->m_strName, strRef))
            return true;
    return false;
}

void CAddExistingProjectCommands::OnAddExistingProject()
{
    if (!m_service.login())
        return;
    CPalodinDoc& doc = m_commands.GetDocument();
    if (!m_service.downloadList(WORK_PROJECT_LIST_FILE)) {
        ShowMessage(WORK_E8480_TEXT, MB_OK);
        return;
    }
    CProjectListArray listed;
    if (!ReadProjectListFile(fs::path(doc.m_strTempFolder) / WORK_PROJECT_LIST_FILE, &listed)) {
        ShowMessage(WORK_E8483_TEXT, MB_OK);
        return;
    }
    CProjectListArray entries;
    // Entries are compared with the Work Area, not with each other, so a reference listed twice is
    // still in the vector twice.
    for (const ProjectListEntry& entry : listed)
        if (!IsInWorkArea(entry.m_strProjectRef))
            entries.push_back(entry);
    if (entries.empty()) {
        ShowMessage(WORK_E8482_TEXT, MB_OK);
        return;
    }
    if (GetWorkspaceDialogs().RunAddExistingProjectDlg(entries) != IDOK)
        return;
    // The ticks are read from the same vector the dialog was given.
    for (const ProjectListEntry& entry : entries) {
        if (entry.m_nSelected == 0)
            continue;
        // The same reference listed twice, or placed meanwhile: its project
        // is there already.
        if (IsInWorkArea(entry.m_strProjectRef))
            continue;
        // A No skips this entry alone and the loop goes on, unlike a failure in AddProject, which
        // ends the command.
        if (CProjectRefRecord::IsInSubmitArea(entry.m_strProjectRef) &&
            ShowMessage(StrFormat(WORK_SUBMIT_AREA_PROJECT_TEXT, entry.m_strProjectRef.c_str()),
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
            continue;
        if (!AddProject(entry))
            return;
    }
}

bool CAddExistingProjectCommands::AddProject(const ProjectListEntry& entry)
{
    CPalodinDoc& doc = m_commands.GetDocument();
    const std::string& strRef = entry.m_strProjectRef;
    if (!m_service.downloadProfile(strRef)) {
        ShowMessage(WORK_E8481_TEXT, MB_OK);
        return false;
    }
    // Just a text until the check below has passed; it is built here because the refusal message
    // shows it.
    const std::string strWork = doc.m_strWorkFolder + "/" + strRef;
    // The reference names the project's folders.
    if (!IsSafePathComponent(strRef)) {
        ShowMessage(StrFormat(WORK_E8508_TEXT, strWork.c_str()), MB_OK);
        return false;
    }
    // The id is taken before anything is made.
    const int nNodeId = CProjectManager::GetNextNodeId();
    if (nNodeId <= 0) {
        ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
        return false;
    }
    CProjectManager* pRoot = m_commands.GetWorkRoot();
    // This function deletes the node itself if placing it fails; once the step is committed the
    // node stays in the tree.
    auto* pProject = new CProject(nNodeId, strRef);
    pProject->m_strProjectRef = strRef;
    bool bPlaced = false;
    {
        // The step lives in a scope of its own so that its undo actions, which use pProject, are
        // finished before the node is deleted below.
        CWorkStep step;
        bPlaced = [&] {
            // Must be read before the folder is made: the undo deletes the whole tree, which is
            // right only for a folder this call created. One that was there keeps its files.
            const bool bHadWork = Exists(strWork);
            if (!CreateDirectoryPath(strWork)) {
                ShowMessage(StrFormat(WORK_E8508_TEXT, strWork.c_str()), MB_OK);
                return false;
            }
            if (!bHadWork)
                step.OnUndo([strWork] { DeleteDirectoryTree(strWork); });
            const std::string strProfile = pProject->GetProfilePath();
            // The result is not looked at; if the folder is missing, the copy below fails and
            // shows the message.
            CreateDirectoryPath(fs::path(strProfile).parent_path().string());
            // Atomic: a copy that fails keeps the profile there was.
            if (strProfile.empty() ||
                !CopyFileAtomically(fs::path(doc.m_strTempFolder) / PROFILE_FILE_NAME, strProfile)) {
                ShowMessage(WORK_E8800_TEXT, MB_OK);
                return false;
            }
            pRoot->InsertChild(pProject, pRoot->GetLastChild(false));
            step.OnUndo([pRoot, pProject] { pRoot->DetachChild(pProject); });
            if (!pProject->SaveRecord(true))
                return false;
            // The row of the reference, if any, keeps what it has (its
            // Submitted Area node among it).
            CProjectRefRecord record;
            pProject->GetRecord(record);
            record.m_strProjectRef = strRef;
            record.m_bRegistered = true;
            record.m_nWorkNodeId = nNodeId;
            record.m_nType = static_cast<unsigned char>(entry.m_nProjectTypeCode);
            return record.Save();
        }();
        // The result of Commit or Fail decides, so a commit that fails is handled like a failed
        // placing.
        bPlaced = bPlaced ? step.Commit() : step.Fail();
    }
    if (!bPlaced) {
        delete pProject;
        return false;
    }
    // Runs after the commit, so nothing here takes the project back. The views are told last and
    // find the node with its folders.
    pProject->CreateFixedFolders(0);
    doc.UpdateAllViews(HINT_WORK_NODE_INSERTED, pProject);
    return true;
}

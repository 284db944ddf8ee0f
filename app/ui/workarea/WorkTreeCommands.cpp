/*
 * Carries out the Work Area tree's commands: it works out how nodes look, renames them, opens the
 * registration program for projects and checks signatures. Nodes come in as ids and are resolved
 * again before use, since the tree may have changed in the meantime. Work that touches disk,
 * memory and tables together runs inside a CWorkStep: each change that succeeds registers its
 * undo, Fail takes them back, and the views are told after Commit. Copying, folders, recipients,
 * signing and similar commands are handed to helper objects that are built with this controller.
 */
#include "WorkTreeCommands.h"

#include "AddExistingProjectCommands.h"
#include "SignCommands.h"

#include "AtomicFile.h"
#include "CodeFile.h"
#include "DbAccess.h"
#include "DigitalSigner.h"
#include "PalodinDoc.h"
#include "ProjectRefRecord.h"
#include "Prompter.h"
#include "RegistrationStarter.h"
#include "SafePath.h"
#include "ServiceCommands.h"
#include "WorkEditing.h"
#include "WorkFolderCommands.h"
#include "WorkFilePropertiesCommand.h"
#include "WorkRecipientCommands.h"
#include "StringUtil.h"
#include "Utility.h"
#include "IdQuery.h"
#include "frame/CommandIds.h"
#include "workarea/Project.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectManager.h"
#include "workarea/WorkStep.h"

#include <unistd.h>

#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

// Without the dot, as it is compared with what GetFileExtension returns.
constexpr char kSignedExtension[] = "ent";
constexpr char kRecipientPrefix[] = "Recipient: ";

// An unchecked cast: it holds only because the nodes handled here belong to the Work Area's tree.
const CProjectNode* AsWork(const CNode* pNode)
{
    return static_cast<const CProjectNode*>(pNode);
}

// Cuts a text to at most n characters without splitting a UTF-8 sequence.
std::string CutCharacters(const std::string& text, std::size_t n)
{
    // Counts lead bytes and passes over continuation bytes (10xxxxxx). For "aéb" and n = 2 the
    // lead bytes stand at 0, 1 and 3; the third one finds nChars equal to 2, so the cut falls at
    // byte 3 and "aé" stays whole. A text of n characters or fewer comes back unchanged.
    std::size_t nChars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (nChars++ == n)
            return text.substr(0, i);
    }
    return text;
}

// The link itself is looked at, not its target, so a symbolic link to a regular file is refused.
bool IsRegularFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(fs::symlink_status(path, ec));
}

// Links are not followed here either: a link whose target is gone still occupies its name and
// counts as existing.
bool Exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

CWorkTreeCommands::CWorkTreeCommands(CPalodinDoc& doc) : CAreaCommands(doc, AREA_WORK)
{
    On(ID_PROJECT_PROPERTIES, [this] { OnProjectProperties(); }, [this] { return CanProjectProperties(); });
    On(ID_NEW_PROJECT, [this] { OnNewProject(); });
    On(ID_OPEN, [this] { OnOpen(false); });
    On(ID_OPEN_WITH, [this] { OnOpen(true); });
    On(ID_VERIFY_SIGNATURE, [this] { OnVerifySignature(); });
    // The helpers are given this controller itself, so they must not be used after it is gone.
    m_pEditing = std::make_unique<CWorkEditing>(*this);
    m_pService = std::make_unique<CServiceCommands>(*this);
    m_pFolders = std::make_unique<CWorkFolderCommands>(*this);
    m_pRecipientCommands = std::make_unique<CWorkRecipientCommands>(*this);
    m_pFileProperties = std::make_unique<CWorkFilePropertiesCommand>(*this);
    m_pSign = std::make_unique<CSignCommands>(*this);
    m_pAddExisting = std::make_unique<CAddExistingProjectCommands>(*this);
}

// Defined here, where the helper classes are complete types, because destroying a unique_ptr needs
// the full class.
CWorkTreeCommands::~CWorkTreeCommands() = default;

void CWorkTreeCommands::OnCopy()
{
    m_pEditing->OnCopy(false);
}

// Cut goes the same way as Copy; only the flag tells the editing helper which of the two was asked
// for.
void CWorkTreeCommands::OnCut()
{
    m_pEditing->OnCopy(true);
}

void CWorkTreeCommands::OnDelete()
{
    m_pEditing->OnDelete();
}

bool CWorkTreeCommands::CanCopy() const
{
    return m_pEditing->CanCopy();
}

bool CWorkTreeCommands::CanDelete() const
{
    return m_pEditing->CanDelete();
}

void CWorkTreeCommands::OnSelectAll()
{
    m_pFolders->OnSelectAll();
}

bool CWorkTreeCommands::CanSelectAll() const
{
    return m_pFolders->CanSelectAll();
}

CProjectManager* CWorkTreeCommands::GetWorkRoot() const
{
    return static_cast<CProjectManager*>(m_doc.m_pWorkArea);
}

// Returns null after reporting the stale item, so callers just stop on null and need no message of
// their own. One id goes in, so front() is the answer for that id.
CProjectNode* CWorkTreeCommands::ResolveWorkNode(int nNodeId)
{
    CNode* pNode = ResolveIds({nNodeId}).front();
    if (pNode == nullptr)
        ReportStale();
    return static_cast<CProjectNode*>(pNode);
}

// ---- how items look ---------------------------------------------------------------

std::vector<CWorkItemLook> CWorkTreeCommands::LooksOf(const std::vector<const CNode*>& nodes)
{
    // What the looks need of the tables, read once for all the nodes: the
    // marks of an outstanding submission, the folders' check boxes, the files'
    // up-to-date flags and the projects' reference rows.
    std::vector<int> marked;
    std::vector<int> folders;
    std::vector<int> files;
    std::vector<std::string> refs;
    // Lets the configuration be asked about file boxes only when a file is among the nodes.
    bool bFiles = false;
    for (const CNode* pNode : nodes) {
        switch (AsWork(pNode)->m_nNodeType) {
        case WORK_NODE_FOLDER:
            folders.push_back(pNode->m_nNodeId);
            marked.push_back(pNode->m_nNodeId);
            break;
        case WORK_NODE_FILE:
            files.push_back(pNode->m_nNodeId);
            marked.push_back(pNode->m_nNodeId);
            bFiles = true;
            break;
        case WORK_NODE_PROJECT:
            refs.push_back(static_cast<const CProject*>(pNode)->m_strProjectRef);
            break;
        default:
            break;
        }
    }
    std::unordered_map<int, long long> currentSub;
    std::unordered_set<int> checkable;
    std::unordered_map<int, bool> upToDate;
    struct CRef {
        long long nType = 0;
        bool bRegistered = false;
    };
    std::unordered_map<std::string, CRef> refRows;
    // The outcome is not looked at, since drawing must go on without the tables. Whatever was not
    // read falls back below: a file turns red, a folder is black without a box, a project gets the
    // unregistered picture.
    AccessTableQuietly(false, [&] {
        QueryByIds("SELECT NODE_ID, CURRENT_SUB FROM ZU_WORKAREA WHERE NODE_ID IN", marked,
                   [&](const CDbRow& r) { currentSub.try_emplace(static_cast<int>(r[0].AsInteger()), r[1].AsInteger()); });
        // The table decides only whether a folder has a box at all; whether it is ticked comes
        // from the node's m_bSelected.
        QueryByIds("SELECT NODE_ID, CHECKABLE FROM ZU_WorkFolder WHERE NODE_ID IN", folders, [&](const CDbRow& r) {
            if (r[1].AsInteger() != 0)
                checkable.insert(static_cast<int>(r[0].AsInteger()));
        });
        QueryByIds("SELECT NODE_ID, UPTODATE FROM ZU_WORKFILE WHERE NODE_ID IN", files, [&](const CDbRow& r) {
            upToDate.try_emplace(static_cast<int>(r[0].AsInteger()), r[1].AsInteger() != 0);
        });
        // One pass over the table serves all projects, and is skipped when there are none. Keys
        // are upper-cased here and at the lookup, so case does not matter. try_emplace keeps the
        // first row: with "ab1" at rowid 3 and "AB1" at rowid 7, the row at 3 counts.
        if (!refs.empty())
            for (const CDbRow& r : DocDatabase().Query("SELECT PROJECT_REF, TYPE, REGISTERED FROM ZU_ProjectRef ORDER BY rowid"))
                refRows.try_emplace(ToUpper(r[0].AsText()), CRef{r[1].AsInteger(), r[2].AsInteger() != 0});
        return true;
    });
    const bool bFileBoxes = bFiles && GetWorkConfig().IsWorkareaSelFileCheckboxOn();

    std::vector<CWorkItemLook> looks;
    looks.reserve(nodes.size());
    for (const CNode* pNode : nodes) {
        const CProjectNode* pWork = AsWork(pNode);
        CWorkItemLook look;
        // A node without a row in ZU_WORKAREA counts as unmarked, just like one whose CURRENT_SUB
        // is 0.
        auto sub = currentSub.find(pNode->m_nNodeId);
        const bool bMarked = sub != currentSub.end() && sub->second != 0;
        switch (pWork->m_nNodeType) {
        case WORK_NODE_PROJECT: {
            // A project without a reference row keeps these defaults: type 0 and not registered.
            CRef ref;
            if (auto it = refRows.find(ToUpper(static_cast<const CProject*>(pNode)->m_strProjectRef));
                it != refRows.end())
                ref = it->second;
            if (ref.nType == 0)
                look.nImage = ref.bRegistered ? WORK_IMAGE_PROJECT : WORK_IMAGE_PROJECT_UNREGISTERED;
            else
                look.nImage = ref.bRegistered ? WORK_IMAGE_ANCILLARY : WORK_IMAGE_ANCILLARY_UNREGISTERED;
            break;
        }
        case WORK_NODE_FOLDER:
            look.nImage = static_cast<const CProjectFolder*>(pNode)->m_bFixed ? WORK_IMAGE_FIXED_FOLDER
                                                                               : WORK_IMAGE_SUBFOLDER;
            if (checkable.count(pNode->m_nNodeId) != 0)
                look.nCheck = pWork->m_bSelected ? 1 : 0;
            look.nColour = bMarked ? WORK_COLOUR_BLUE : WORK_COLOUR_BLACK;
            break;
        case WORK_NODE_FILE: {
            look.nImage = WORK_IMAGE_FILE;
            look.bFileIcon = true;
            if (bFileBoxes)
                look.nCheck = pWork->m_bSelected ? 1 : 0;
            auto up = upToDate.find(pNode->m_nNodeId);
            const bool bUpToDate = up != upToDate.end() && up->second;
            // Red outranks blue: a file with UPTODATE 0 and CURRENT_SUB 5 is red, and turns blue
            // only once it is up to date. A file without a row in ZU_WORKFILE is red as well.
            look.nColour = !bUpToDate ? WORK_COLOUR_RED : (bMarked ? WORK_COLOUR_BLUE : WORK_COLOUR_BLACK);
            break;
        }
        default:
            look.nImage = WORK_IMAGE_ROOT;
            break;
        }
        // Exactly one look for each node, in the order given: CWorkTree pairs looks[i] with its
        // i-th item, so no node may be skipped here.
        looks.push_back(look);
    }
    return looks;
}

// Reads the tables for a single node. For several nodes call LooksOf once instead, which shares
// the queries among them.
CWorkItemLook CWorkTreeCommands::LookOf(const CNode* pNode)
{
    return LooksOf({pNode}).front();
}

std::string CWorkTreeCommands::GetTooltipText(int nNodeId)
{
    CProjectNode* pNode = ResolveWorkNode(nNodeId);
    if (pNode == nullptr || !pNode->IsFile() || !GetWorkConfig().IsRecipientOn())
        return std::string();
    // The limit covers the prefix too: "Recipient: " takes 11 characters, which leaves
    // WORK_TOOLTIP_MAX - 11 for the names.
    return CutCharacters(kRecipientPrefix + static_cast<CProjectDoc*>(pNode)->GetRecipientNames(), WORK_TOOLTIP_MAX);
}

// ---- renaming -------------------------------------------------------------------

bool CWorkTreeCommands::CanRename(int nNodeId, bool bShowMessage)
{
    CProjectNode* pNode = ResolveWorkNode(nNodeId);
    if (pNode == nullptr || (pNode->m_nNodeType != WORK_NODE_FOLDER && pNode->m_nNodeType != WORK_NODE_FILE))
        return false;
    // A nonzero submission blocks the rename. The tree asks with bShowMessage false when a mere
    // click would start the edit; RenameNode asks with true, because by then a name has been
    // typed.
    if (pNode->GetCurrentSub() != 0) {
        if (bShowMessage)
            ShowMessage(StrFormat(WORK_E8513_TEXT, pNode->m_strName.c_str()), MB_OK);
        return false;
    }
    return true;
}

bool CWorkTreeCommands::RenameNode(int nNodeId, const std::string& strText, std::string& strShown)
{
    CProjectNode* pNode = ResolveWorkNode(nNodeId);
    if (pNode == nullptr || (pNode->m_nNodeType != WORK_NODE_FOLDER && pNode->m_nNodeType != WORK_NODE_FILE))
        return false;
    // Blanks around the name are dropped before any check, so " plan " becomes "plan" and a name
    // of blanks alone counts as empty.
    const std::string strName = Trim(strText);
    if (strName.empty()) {
        ShowMessage(WORK_EMPTY_NAME_TEXT, MB_OK);
        return false;
    }
    // Asked again at the end: the node may have become part of a submission
    // while its name was edited.
    if (!CanRename(nNodeId, true))
        return false;
    const bool bFile = pNode->IsFile();
    // The name becomes a disk name: one path component as well as a valid name.
    if (!IsValidFileName(strName, bFile) || !IsSafePathComponent(strName)) {
        ShowMessage(WORK_E8530_TEXT, MB_OK);
        return false;
    }
    auto* pParent = static_cast<CProjectFolder*>(pNode->m_pParent);
    auto* pFile = bFile ? static_cast<CProjectDoc*>(pNode) : nullptr;
    // A file is compared by its name on disk, which is held apart from its node name; a folder has
    // only the node name.
    const std::string strOldDisk = bFile ? pFile->m_strFileName : pNode->m_strName;
    // Another spelling of the same name needs no free name; any other name does.
    if (!EqualsNoCase(strName, strOldDisk) && (pParent->FileExists(strName) || pParent->FolderExists(strName))) {
        ShowMessage(WORK_E8524_TEXT, MB_OK);
        return false;
    }
    // Both paths are taken while the node still has its old name; the undo below needs the old one
    // after the name has changed.
    const std::string strOldPath = pNode->GetDiskPath();
    const std::string strParentPath = pParent->GetPath(true);
    if (strOldPath.empty() || strParentPath.empty())
        return false;
    const std::string strNewPath = strParentPath + "/" + strName;

    // A file without its row is known by its node name alone.
    bool bFileRow = false;
    // Asked before anything is changed, so a failed read can simply return with nothing to undo.
    if (bFile && !AccessTable("ZU_WORKFILE", false, [&] {
            bFileRow = DocDatabase().QueryInt("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=?", {nNodeId}) > 0;
            return true;
        }))
        return false;

    // From here on failures leave through step.Fail(), which takes back what was registered up to
    // that point.
    CWorkStep step;
    // A name that was confirmed unchanged gives the same path: the disk is left alone, but the
    // records are still saved.
    if (strNewPath != strOldPath) {
        // Never over something on disk: a file nobody tracks stays as it is.
        if (!RenameNoReplace(strOldPath, strNewPath)) {
            ShowMessage(bFile ? WORK_E8525_TEXT : WORK_E8526_TEXT, MB_OK);
            return step.Fail();
        }
        step.OnUndo([strOldPath, strNewPath] { RenameNoReplace(strNewPath, strOldPath); });
    }
    const std::string strOldName = pNode->m_strName;
    // Registered before the fields change, so a failure in either save below also restores the
    // names in memory.
    step.OnUndo([pNode, pFile, strOldName, strOldDisk] {
        pNode->m_strName = strOldName;
        if (pFile != nullptr)
            pFile->m_strFileName = strOldDisk;
    });
    pNode->m_strName = strName;
    if (pFile != nullptr)
        pFile->m_strFileName = strName;
    if (bFile && bFileRow && !pFile->SaveFileRecord(false)) {
        ShowTableAccessError("ZU_WORKFILE");
        return step.Fail();
    }
    if (!pNode->SaveRecord(false))
        return step.Fail();
    // The views and strShown wait for the commit. When it fails the caller gets false and the tree
    // does not put the new name on the item.
    if (!step.Commit())
        return false;
    // The properties pane shows the node by its new name.
    m_doc.UpdateAllViews(HINT_SHOW_WORK_NODE, pNode);
    // The trimmed name, which may differ from what was typed; the tree writes it back to the item.
    strShown = strName;
    return true;
}

// ---- project properties -------------------------------------------------------------

bool CWorkTreeCommands::CanProjectProperties()
{
    // With several items selected the command is off, even if the focused one is a project.
    if (m_selectedIds.size() != 1)
        return false;
    CNode* pNode = ResolveFocused();
    return pNode != nullptr && AsWork(pNode)->m_nNodeType == WORK_NODE_PROJECT;
}

void CWorkTreeCommands::OnProjectProperties()
{
    CNode* pFocused = ResolveFocused();
    if (pFocused == nullptr || AsWork(pFocused)->m_nNodeType != WORK_NODE_PROJECT)
        return;
    auto* pProject = static_cast<CProject*>(pFocused);
    // Kept beside the pointer: after the external program has run, the node must be looked up by
    // id before pProject may be used again.
    const int nNodeId = pProject->m_nNodeId;
    const std::string strProgram = CRegistrationStarter::ProgramOfType(pProject->GetType());
    const std::string strProfile = pProject->GetProfilePath();
    // Write access is required even for a registered project, which is only viewed, because this
    // check comes before the two cases part.
    if (!IsRegularFile(strProfile) || access(strProfile.c_str(), R_OK | W_OK) != 0) {
        ShowMessage(WORK_E8536_TEXT, MB_OK);
        return;
    }
    bool bRegistered = false;
    pProject->GetRegistered(bRegistered);
    const std::string strOldName = pProject->m_strName;

    CRegistrationStarter starter;
    // A registered project is opened for viewing only, so nothing can have been renamed and
    // nothing is read back.
    if (bRegistered) {
        starter.Run(strProgram, {REGISTRATION_VIEW_PROJECT, strProfile});
        return;
    }
    if (!starter.Run(strProgram, {REGISTRATION_EDIT_PROJECT, strProfile}))
        return;
    // The program may have renamed the reference: read it back a few times.
    bool bGone = false;
    const bool bChanged = starter.Poll(CRegistrationStarter::kEditReads, [&] {
        // The tree may have been rebuilt while the program ran. The fresh node is compared with
        // the old pointer without touching what that points to; if they differ, the polling ends
        // and pProject is not used again.
        auto* pNode = static_cast<CProject*>(ResolveIds({nNodeId}).front());
        if (pNode == nullptr || pNode != pProject) {
            bGone = true;
            return true;
        }
        pProject->LoadProjectRef();
        // Compared without case: from "AB1" to "ab1" is no change and moves no folder.
        return !EqualsNoCase(pProject->m_strProjectRef, strOldName);
    });
    if (bGone)
        return;
    if (bChanged) {
        // Even when this fails the hint below is sent, as the node's reference has been read anew
        // and then set back.
        if (!RenameProjectFolders(pProject, strOldName, pProject->m_strProjectRef))
            ShowMessage(WORK_E8526_TEXT, MB_OK);
        m_doc.UpdateAllViews(HINT_WORK_NODE_CHANGED, pProject);
    }
    m_doc.UpdateAllViews(HINT_SHOW_WORK_NODE, pProject);
}

// Called when the reference row already holds the new name. Folders and node either follow it
// completely, or the row and m_strProjectRef return to the old name, so that row, folders and node
// agree.
bool CWorkTreeCommands::RenameProjectFolders(CProject* pProject, const std::string& strOldName,
                                             const std::string& strNewRef)
{
    const auto keepOldName = [&] {
        // The node keeps its name: its reference row and reference follow it back.
        CProjectRefRecord record;
        // The row is stored under the new reference by now, so Save gets that one to find it,
        // while the record carries the old name.
        if (pProject->GetRecord(record)) {
            record.m_strProjectRef = strOldName;
            record.Save(strNewRef);
        }
        pProject->m_strProjectRef = strOldName;
        return false;
    };
    // Checked before the reference is used in a path: it comes from the external program and has
    // to be a single folder name.
    if (!IsSafePathComponent(strNewRef))
        return keepOldName();
    const std::string strOldWork = pProject->GetDiskPath();
    const std::string strOldProfile = m_doc.m_strProfileFolder + "/" + strOldName;
    const std::string strNewProfile = m_doc.m_strProfileFolder + "/" + strNewRef;
    const std::string strNewWork = m_doc.m_strWorkFolder + "/" + strNewRef;
    if (strOldWork.empty() || !IsSafePathComponent(strOldName))
        return keepOldName();
    {
        CWorkStep step;
        const bool bMoved = [&] {
            // Each folder moves without replacing anything that stands at its new name.
            if (!RenameNoReplace(strOldProfile, strNewProfile))
                return false;
            step.OnUndo([=] { RenameNoReplace(strNewProfile, strOldProfile); });
            // A missing work folder is no error. Going from P1 to P2, the profile folder must
            // move; the work folder P1 moves if it is there. If it is not, but something already
            // stands at P2, the rename is refused so the project does not take over a strange
            // folder.
            if (Exists(strOldWork)) {
                if (!RenameNoReplace(strOldWork, strNewWork))
                    return false;
                step.OnUndo([=] { RenameNoReplace(strNewWork, strOldWork); });
            } else if (Exists(strNewWork)) {
                return false;
            }
            step.OnUndo([pProject, strOldName] { pProject->m_strName = strOldName; });
            pProject->m_strName = strNewRef;
            return pProject->SaveRecord(false);
        }();
        if (bMoved && step.Commit())
            return true;
        if (bMoved)
            return keepOldName();
        // The step is rolled back first and the reference row repaired after it; inside the step,
        // the repair would be undone along with the rest.
        step.Fail();
    }
    return keepOldName();
}

// ---- new project ----------------------------------------------------------------------

void CWorkTreeCommands::OnNewProject()
{
    CreateProjectWithProgram(CODEFILE_PROJECT, REGISTRATION_NEW_PROJECT, {});
}

void CWorkTreeCommands::CreateProjectWithProgram(const std::string& strCodeFile, const std::string& strVerb,
                                                 const std::vector<std::string>& extraArgs)
{
    const std::string strProfile = m_doc.m_strTempFolder + "/" + PROFILE_FILE_NAME;
    // A leftover from an earlier run has to go: after the program ends, the presence of this file
    // is what tells a finished project from a cancelled one.
    if (Exists(strProfile)) {
        std::error_code ec;
        fs::permissions(strProfile, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
        if (!fs::remove(strProfile, ec)) {
            ShowMessage(WORK_TEMP_PROFILE_TEXT, MB_OK);
            return;
        }
    }
    CRegistrationStarter starter;
    std::vector<std::string> args = {strVerb, strProfile};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    if (!starter.Run(strCodeFile, args))
        return;
    // Cancelled in the program: no profile was written.
    if (!IsRegularFile(strProfile))
        return;
    CProjectRefRecord record;
    // The row may appear a little after the program ends, hence the repeated reads. If none turns
    // up there is no row to drop, so this simply returns.
    if (!starter.Poll(CRegistrationStarter::kNewReads, [&] { return CProjectRefRecord::LoadUnplaced(record); }))
        return;

    const std::string strRef = record.m_strProjectRef;
    const std::string strWork = m_doc.m_strWorkFolder + "/" + strRef;
    // Only the row the program left goes: the column ignores case, and a
    // placed project's row may carry the same reference.
    const auto dropRow = [&record] {
        // Each way out that gives up after this point calls it; otherwise the unplaced row would
        // stay and could be taken for the result of the next new project.
        AccessTable("ZU_ProjectRef", [&] {
            DocDatabase().Execute(
                "DELETE FROM ZU_ProjectRef WHERE PROJECT_REF=? AND WORK_NODE_ID=0 AND SUBMIT_NODE_ID=0",
                {record.m_strProjectRef});
            return true;
        });
    };
    // The reference names the project's folders.
    if (!IsSafePathComponent(strRef)) {
        dropRow();
        ShowMessage(StrFormat(WORK_E8690_TEXT, strWork.c_str()), MB_OK);
        return;
    }
    CProjectManager* pRoot = GetWorkRoot();
    const int nNodeId = CProjectManager::GetNextNodeId();
    if (nNodeId <= 0) {
        dropRow();
        ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
        return;
    }
    // A name (in any case) another node of the root has, with its folder, is
    // never taken over nor removed.
    for (CNode* pChild = pRoot->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
        if (EqualsNoCase(pChild->m_strName, strRef)) {
            dropRow();
            ShowMessage(StrFormat(WORK_E8691_TEXT, strWork.c_str()), MB_OK);
            return;
        }
    // No node has this name, yet the folder exists. It is removed only on a Yes; any other answer
    // leaves it and gives up the project.
    if (Exists(strWork)) {
        if (ShowMessage(StrFormat(WORK_EXISTING_FOLDER_TEXT, strWork.c_str()), MB_YESNO | MB_ICONQUESTION) != IDYES) {
            dropRow();
            return;
        }
        if (!DeleteDirectoryTree(strWork)) {
            dropRow();
            ShowMessage(StrFormat(WORK_E8691_TEXT, strWork.c_str()), MB_OK);
            return;
        }
    }

    // Owned by this function until the step commits; from then on it belongs to the tree.
    auto* pProject = new CProject(nNodeId, strRef);
    pProject->m_strProjectRef = strRef;
    bool bPlaced = false;
    {
        CWorkStep step;
        bPlaced = [&] {
            const std::string strProfileDir = m_doc.m_strProfileFolder + "/" + strRef;
            const std::string strTarget = strProfileDir + "/" + PROFILE_FILE_NAME;
            // Asked before the folder is created, because afterwards it always exists. Only a
            // folder made by this step may be deleted on undo; one that was there before keeps its
            // other files.
            const bool bHadProfileDir = Exists(strProfileDir);
            if (!CreateDirectoryPath(strProfileDir)) {
                ShowMessage(WORK_E8802_TEXT, MB_OK);
                return false;
            }
            if (!bHadProfileDir)
                step.OnUndo([strProfileDir] { DeleteDirectoryTree(strProfileDir); });
            // A profile left there before is set aside until the commit.
            if (Exists(strTarget)) {
                const std::string strAside = SetAsideName(strTarget, nNodeId);
                if (!RenameNoReplace(strTarget, strAside)) {
                    ShowMessage(WORK_E8802_TEXT, MB_OK);
                    return false;
                }
                // The new copy is removed first, since RenameNoReplace would not put the old
                // profile back over it.
                step.OnUndo([strTarget, strAside] {
                    std::error_code ec;
                    fs::remove(strTarget, ec);
                    RenameNoReplace(strAside, strTarget);
                });
                step.AfterCommit([strAside] {
                    std::error_code ec;
                    fs::remove(strAside, ec);
                });
            }
            if (!CopyFileAtomically(strProfile, strTarget)) {
                ShowMessage(WORK_E8802_TEXT, MB_OK);
                return false;
            }
            step.OnUndo([strTarget] {
                std::error_code ec;
                fs::remove(strTarget, ec);
            });
            if (!CreateDirectoryPath(strWork)) {
                ShowMessage(StrFormat(WORK_E8690_TEXT, strWork.c_str()), MB_OK);
                return false;
            }
            // Deleting the whole tree is right here because nothing stood at this path when the
            // step began.
            step.OnUndo([strWork] { DeleteDirectoryTree(strWork); });
            pRoot->InsertChild(pProject, pRoot->GetLastChild(false));
            step.OnUndo([pRoot, pProject] { pRoot->DetachChild(pProject); });
            // The node's record comes first, as a new row; then the reference row is given its
            // node id, which the update below relies on.
            if (!pProject->SaveRecord(true) || !pProject->SetProjectRefWorkNode())
                return false;
            // The program makes the row without a type; a project made by the
            // ancillary program is an ancillary project (its picture, its
            // program for Properties, its type in an export).
            if (strCodeFile != CODEFILE_SIDEMOOR)
                return true;
            // Picks the row by reference and node id, so another row with the same reference keeps
            // its type. It matches only because SetProjectRefWorkNode has run.
            return AccessTable("ZU_ProjectRef", [&] {
                DocDatabase().Execute("UPDATE ZU_ProjectRef SET TYPE=1 WHERE PROJECT_REF=? AND WORK_NODE_ID=?",
                                      {strRef, nNodeId});
            });
        }();
        if (bPlaced)
            bPlaced = step.Commit();
        else
            step.Fail();
    }
    if (!bPlaced) {
        // Comes after the step's end, when the undo has detached the node from the root. The row
        // is dropped last, because dropRow matches only while WORK_NODE_ID is 0, so the placing
        // must have been rolled back.
        delete pProject;
        dropRow();
        return;
    }
    m_doc.UpdateAllViews(HINT_WORK_NODE_INSERTED, pProject);
}

// ---- files ------------------------------------------------------------------------------

void CWorkTreeCommands::OnOpen(bool bOpenWith)
{
    // Acts on the focused item alone, however many are selected; on a folder or project it does
    // nothing.
    CNode* pNode = ResolveFocused();
    if (pNode != nullptr && AsWork(pNode)->IsFile())
        static_cast<CProjectDoc*>(pNode)->Open(bOpenWith);
}

void CWorkTreeCommands::OnVerifySignature()
{
    // Signed files selected, and every file directly inside a selected
    // project or folder, whatever its extension.
    std::vector<int> ids;
    for (CNode* pNode : ResolveSelection()) {
        const CProjectNode* pWork = AsWork(pNode);
        if (pWork->IsFile()) {
            // The extension is compared without case, so "ENT" passes as well.
            if (EqualsNoCase(GetFileExtension(static_cast<const CProjectDoc*>(pWork)->m_strFileName), kSignedExtension))
                ids.push_back(pNode->m_nNodeId);
        } else if (pWork->m_nNodeType == WORK_NODE_PROJECT || pWork->m_nNodeType == WORK_NODE_FOLDER) {
            for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
                if (AsWork(pChild)->IsFile())
                    ids.push_back(pChild->m_nNodeId);
        }
    }
    // Checked before the signer is created, so an empty choice gets its own message even where no
    // signer is installed.
    if (ids.empty()) {
        ShowMessage(WORK_E8454_TEXT, MB_OK);
        return;
    }
    std::unique_ptr<CDigitalSigner> pSigner = CreateDigitalSigner(GetSignerBinFolder());
    if (!pSigner) {
        ShowMessage(SIGNER_NOT_INSTALLED_TEXT, MB_OK);
        return;
    }
    for (int nId : ids) {
        // Each file is found again: a message before it may have taken time.
        auto* pFile = static_cast<CProjectDoc*>(ResolveWorkNode(nId));
        // A file that is gone, has no path or cannot be verified is passed over, and the rest are
        // still checked.
        if (pFile == nullptr)
            continue;
        const std::string strPath = pFile->GetDiskPath();
        if (strPath.empty())
            continue;
        std::string strResult;
        if (!pSigner->VerifyFile(strPath, strResult))
            continue;
        // The position matters: a result beginning with "Err" is found at 0 and shown, while in "x
        // Err" it is found at 2 and the file is passed over without a message.
        const std::size_t nErr = strResult.find("Err");
        if (nErr != std::string::npos && nErr > 0)
            continue;
        ShowMessage(strResult, MB_OK | MB_ICONINFORMATION);
    }
}

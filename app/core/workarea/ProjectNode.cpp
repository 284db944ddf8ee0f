#include "ProjectNode.h"

#include "AppConfig.h"
#include "AppDatabase.h"
#include "DbAccess.h"
#include "FrameInterface.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "Project.h"
#include "ProjectDoc.h"
#include "ProjectFolder.h"
#include "ProjectManager.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "ProjectRefRecord.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

const char* const kTable = "ZU_WORKAREA";
// The node row's columns that GetFieldValue and SetFieldValue reach; any other
// name reads and writes nothing, yet succeeds.
const char* const kNodeFields[] = {"NAME", "NODE_TYPE", "CURRENT_SUB", "PARENT_NODEID", "SELECTED", "DELETED"};
CPalodinDoc* g_pWorkDoc = nullptr;

// The switches a delete reads, read once for the whole of one outermost
// DeleteChildren or DeleteChild rather than once per file: each lookup walks
// the system table.
struct CDeleteSwitches {
    std::optional<bool> bRecipientOn;
    std::optional<bool> bBillingOn;
    std::optional<bool> bChecklistOn;
    int nDepth = 0;
};
CDeleteSwitches g_deleteSwitches;

// The outermost delete also runs as one transaction: a project of many
// thousand files would otherwise commit every row change on its own. What was
// done stays done when a step fails; the transaction only batches the commits.
// A question or message of the delete commits what was done first, so that no
// other process of the suite waits on the database while the user reads it.
class CDeleteBatch;
CDeleteBatch* g_pOuterDelete = nullptr;

class CDeleteBatch {
public:
    CDeleteBatch()
    {
        if (g_deleteSwitches.nDepth++ == 0) {
            g_pOuterDelete = this;
            Begin();
        }
    }
    ~CDeleteBatch()
    {
        if (g_pOuterDelete == this) {
            Commit();
            g_pOuterDelete = nullptr;
        }
        if (--g_deleteSwitches.nDepth == 0)
            g_deleteSwitches = CDeleteSwitches();
    }
    CDeleteBatch(const CDeleteBatch&) = delete;
    CDeleteBatch& operator=(const CDeleteBatch&) = delete;

    // Commits what was done; Begin starts the next batch.
    void Commit()
    {
        if (!m_pTransaction)
            return;
        try {
            m_pTransaction->Commit();
        } catch (const std::exception&) {
            ShowTableAccessError(kTable);
        }
        m_pTransaction.reset();
    }

    void Begin()
    {
        try {
            if (CDatabase* pDb = GetDocDatabase(); pDb != nullptr && pDb->IsOpen())
                m_pTransaction = std::make_unique<CTransaction>(*pDb);
        } catch (const std::exception&) {
            // Busy: each change commits on its own, as without the batch.
        }
    }

private:
    std::unique_ptr<CTransaction> m_pTransaction;
};

// ShowMessage for the delete: what was done so far is committed first.
int ShowDeleteMessage(const std::string& text, unsigned type)
{
    if (g_pOuterDelete != nullptr)
        g_pOuterDelete->Commit();
    const int nAnswer = ShowMessage(text, type);
    if (g_pOuterDelete != nullptr)
        g_pOuterDelete->Begin();
    return nAnswer;
}

// A switch read at its first use and then kept for the rest of one walk.
bool CachedSwitch(std::optional<bool>& cached, bool (CAppConfig::*switchOf)())
{
    if (!cached)
        cached = (GetWorkConfig().*switchOf)();
    return *cached;
}

struct CChildRow {
    int nNodeId = 0;
    std::string strName;
    std::string strType;
    bool bSelected = false;
};

}  // namespace

// ---- the document, the configuration and the disk ---------------------------------

CPalodinDoc* GetWorkDocument()
{
    if (g_pWorkDoc != nullptr)
        return g_pWorkDoc;
    CPalodinApp* pApp = GetPalodinApp();
    return pApp != nullptr ? pApp->GetDocument() : nullptr;
}

void SetWorkDocument(CPalodinDoc* pDoc)
{
    g_pWorkDoc = pDoc;
}

CAppConfig& GetWorkConfig()
{
    CPalodinApp* pApp = GetPalodinApp();
    if (pApp != nullptr && pApp->m_pConfig != nullptr)
        return *pApp->m_pConfig;
    static CAppConfig config;
    return config;
}

void UpdateWorkViews(int nHint, CNode* pNode)
{
    if (CPalodinDoc* pDoc = GetWorkDocument())
        pDoc->UpdateAllViews(nHint, pNode);
}

std::string GetParkedFilePath(int nNodeId)
{
    // Without a document there is no Temp folder, and no parking name.
    const CPalodinDoc* pDoc = GetWorkDocument();
    if (pDoc == nullptr || pDoc->m_strTempFolder.empty())
        return std::string();
    return pDoc->m_strTempFolder + "/" + StrFormat("%d.del", nNodeId);
}

bool SetFileReadOnly(const std::string& strPath, bool bReadOnly)
{
    struct stat st {};
    if (::lstat(strPath.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    mode_t mode = st.st_mode & 07777;
    if (bReadOnly)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IRUSR | S_IWUSR;
    return ::chmod(strPath.c_str(), mode) == 0;
}

bool CopyDiskFile(const std::string& strFrom, const std::string& strTo)
{
    std::error_code ec;
    if (!fs::is_regular_file(strFrom, ec))
        return false;
    if (fs::exists(fs::symlink_status(strTo, ec)))
        SetFileReadOnly(strTo, false);
    if (!fs::copy_file(strFrom, strTo, fs::copy_options::overwrite_existing, ec))
        return false;
    ::chmod(strTo.c_str(), S_IRUSR | S_IWUSR);
    return true;
}

bool MoveDiskObject(const std::string& strFrom, const std::string& strTo)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(strFrom, ec)) || fs::exists(fs::symlink_status(strTo, ec)))
        return false;
    fs::rename(strFrom, strTo, ec);
    if (!ec)
        return true;
    if (ec != std::errc::cross_device_link)
        return false;
    // Another file system: copy, then remove the source.
    const fs::file_status status = fs::symlink_status(strFrom, ec);
    if (fs::is_regular_file(status)) {
        if (!CopyDiskFile(strFrom, strTo))
            return false;
        SetFileReadOnly(strFrom, false);
        return fs::remove(strFrom, ec);
    }
    if (fs::is_directory(status)) {
        fs::copy(strFrom, strTo, fs::copy_options::recursive, ec);
        if (ec) {
            DeleteDirectoryTree(strTo);
            return false;
        }
        return DeleteDirectoryTree(strFrom);
    }
    return false;
}

void LeaveDependencyGroup(CProjectDoc* pFile)
{
    if (pFile == nullptr || pFile->m_nDependId == 0)
        return;
    CWorkFileList others;
    pFile->GetDependentFiles(others);
    if (others.size() == 1)
        others.front()->SetDependId(0);
    pFile->SetDependId(0);
}

// ---- construction --------------------------------------------------------------

CProjectNode::CProjectNode(int nNodeId, std::string strName, bool bDocument, int nNodeType)
    : CNode(nNodeId, std::move(strName), bDocument), m_nNodeType(nNodeType)
{
}

CProjectNode::CProjectNode(const CProjectNode& other)
    : CNode(other), m_bSelected(other.m_bSelected), m_nNodeType(other.m_nNodeType)
{
}

std::string CProjectNode::GetTypeCode() const
{
    switch (m_nNodeType) {
    case WORK_NODE_PROJECT:
        return WORK_TYPE_PROJECT;
    case WORK_NODE_FOLDER:
        return static_cast<const CProjectFolder*>(this)->m_bFixed ? WORK_TYPE_FIXED_FOLDER : WORK_TYPE_SUBFOLDER;
    case WORK_NODE_FILE:
        return WORK_TYPE_FILE;
    default:
        return std::string();
    }
}

// ---- path and loading ------------------------------------------------------------

std::string CProjectNode::GetPath(bool bFull) const
{
    if (m_nNodeType == WORK_NODE_ROOT) {
        if (!bFull)
            return std::string();
        const CPalodinDoc* pDoc = GetWorkDocument();
        return pDoc != nullptr ? pDoc->m_strWorkFolder : std::string();
    }
    const std::string& own = IsFile() ? static_cast<const CProjectDoc*>(this)->m_strFileName : m_strName;
    const std::string parent = m_pParent != nullptr ? m_pParent->GetPath(bFull) : std::string();
    return parent.empty() ? own : parent + "/" + own;
}

namespace {

// What the loader reads of the tables, each read once for the whole load: the
// live rows of ZU_WORKAREA grouped by parent (in name order), the first
// ZU_WORKFILE row and the first Work Area ZU_FileDepend row of each file, and
// the reference naming each project node. Reading them per node would cost
// three statements for every node of a large Work Area.
struct CWorkAreaSnapshot {
    std::unordered_map<int, std::vector<CChildRow>> children;
    std::unordered_map<int, std::pair<std::string, std::string>> fileRecords;
    std::unordered_map<int, int> dependIds;
    std::unordered_map<int, std::string> projectRefs;
};

bool ReadSnapshot(CWorkAreaSnapshot& snap)
{
    const bool bNodes = AccessTable(kTable, false, [&] {
        for (const CDbRow& row :
             DocDatabase().Query("SELECT NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SELECTED FROM ZU_WORKAREA "
                                 "WHERE DELETED=0 ORDER BY NAME, rowid"))
            snap.children[static_cast<int>(row[1].AsInteger())].push_back(
                {static_cast<int>(row[0].AsInteger()), Trim(row[2].AsText()), row[3].AsText(), row[4].AsInteger() != 0});
        return true;
    });
    if (!bNodes)
        return false;
    AccessTable("ZU_WORKFILE", [&] {
        for (const CDbRow& row : DocDatabase().Query("SELECT NODE_ID, FILENAME, REMARKS FROM ZU_WORKFILE ORDER BY rowid"))
            snap.fileRecords.try_emplace(static_cast<int>(row[0].AsInteger()), row[1].AsText(), row[2].AsText());
    });
    AccessTable("ZU_FileDepend", [&] {
        for (const CDbRow& row :
             DocDatabase().Query("SELECT NODE_ID, DEPEND_ID FROM ZU_FileDepend WHERE AREA=0 ORDER BY rowid"))
            snap.dependIds.try_emplace(static_cast<int>(row[0].AsInteger()), static_cast<int>(row[1].AsInteger()));
    });
    AccessTable("ZU_ProjectRef", [&] {
        for (const CDbRow& row :
             DocDatabase().Query("SELECT WORK_NODE_ID, PROJECT_REF FROM ZU_ProjectRef ORDER BY rowid"))
            snap.projectRefs.try_emplace(static_cast<int>(row[0].AsInteger()), row[1].AsText());
    });
    return true;
}

// Builds the children of pParent and, depth first, theirs.
void BuildChildren(CProjectNode* pParent, CWorkAreaSnapshot& snap)
{
    auto it = snap.children.find(pParent->m_nNodeId);
    if (it == snap.children.end())
        return;
    // Taken out of the map: each row is built once, whatever the links say.
    std::vector<CChildRow> rows = std::move(it->second);
    snap.children.erase(it);
    // Below a project in node-id order, elsewhere in name order.
    if (pParent->m_nNodeType == WORK_NODE_PROJECT)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const CChildRow& a, const CChildRow& b) { return a.nNodeId < b.nNodeId; });
    for (const CChildRow& row : rows) {
        // A row with id 0 would stand for the root itself.
        if (row.nNodeId == 0)
            continue;
        CProjectNode* pNode = nullptr;
        if (EqualsNoCase(row.strType, WORK_TYPE_PROJECT)) {
            auto* pProject = new CProject(row.nNodeId, row.strName);
            if (auto ref = snap.projectRefs.find(row.nNodeId); ref != snap.projectRefs.end())
                pProject->m_strProjectRef = ref->second;
            pNode = pProject;
        } else if (EqualsNoCase(row.strType, WORK_TYPE_FIXED_FOLDER) || EqualsNoCase(row.strType, WORK_TYPE_SUBFOLDER)) {
            auto* pFolder = new CProjectFolder(row.nNodeId, row.strName, WORK_NODE_FOLDER);
            pFolder->m_bFixed = row.strType == WORK_TYPE_FIXED_FOLDER;
            pNode = pFolder;
        } else if (EqualsNoCase(row.strType, WORK_TYPE_FILE)) {
            auto* pFile = new CProjectDoc(row.nNodeId, row.strName);
            if (auto rec = snap.fileRecords.find(row.nNodeId); rec != snap.fileRecords.end()) {
                pFile->m_strFileName = rec->second.first;
                pFile->m_strRemarks = rec->second.second;
            }
            if (auto dep = snap.dependIds.find(row.nNodeId); dep != snap.dependIds.end())
                pFile->m_nDependId = dep->second;
            pNode = pFile;
        } else {
            continue;
        }
        pNode->m_bSelected = row.bSelected;
        pParent->InsertByRule(pNode);
        if (!pNode->IsFile())
            BuildChildren(pNode, snap);
    }
}

}  // namespace

void CProjectNode::LoadChildren()
{
    // A work file has no children; its row is never a parent.
    if (IsFile())
        return;
    CWorkAreaSnapshot snap;
    if (ReadSnapshot(snap))
        BuildChildren(this, snap);
}

// ---- rows ----------------------------------------------------------------------

bool CProjectNode::SaveRecord(bool bNew)
{
    if (m_nNodeType == WORK_NODE_ROOT)
        return false;
    if (bNew && m_nNodeId <= 0) {
        // Never a row with id 0: that id is the root's.
        ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
        return false;
    }
    return AccessTable(kTable, false, [&] {
        CWorkareaDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        if (!AddOrEditRow(rs, bNew)) {
            ShowTableAccessError(kTable);
            return false;
        }
        rs.m_NODE_ID = m_nNodeId;
        rs.m_NAME = m_strName;
        rs.m_NODE_TYPE = GetTypeCode();
        rs.m_PARENT_NODEID = m_pParent != nullptr ? m_pParent->m_nNodeId : 0;
        rs.m_SELECTED = m_bSelected;
        rs.Update();
        return true;
    });
}

bool CProjectNode::DeleteRecord(bool bMarkDeleted)
{
    return AccessTable(kTable, false, [&] {
        CWorkareaDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        if (rs.IsEOF())
            return true;
        if (bMarkDeleted) {
            rs.Edit();
            rs.m_DELETED = true;
            rs.Update();
        } else {
            rs.Delete();
        }
        return true;
    });
}

bool CProjectNode::GetFieldValue(const std::string& strColumn, CFieldValue& value)
{
    return GetNodeRowField<CWorkareaDaoRecordset>(kTable, m_nNodeId, kNodeFields, strColumn, value);
}

bool CProjectNode::SetFieldValue(const std::string& strColumn, const CFieldValue& value)
{
    return SetNodeRowField<CWorkareaDaoRecordset>(kTable, m_nNodeId, kNodeFields, strColumn, value);
}

// ---- state -----------------------------------------------------------------------

void CProjectNode::SetSelected(bool bSelected)
{
    m_bSelected = bSelected;
    SaveRecord(false);
    UpdateWorkViews(HINT_WORK_CHILDREN_SELECTED, this);
}

int CProjectNode::GetCurrentSub()
{
    CFieldValue value;
    return GetFieldValue("CURRENT_SUB", value) ? value.GetLong() : 0;
}

namespace {

// SetCurrentSub's walk: the check-box switch is read at the first file and
// kept for the rest, not read again for every file.
void MarkCurrentSub(CProjectNode* pNode, int nSubId, bool bRecursive, std::optional<bool>& bCheckboxOn)
{
    if (pNode->IsFile()) {
        if (CachedSwitch(bCheckboxOn, &CAppConfig::IsWorkareaSelFileCheckboxOn) && !pNode->m_bSelected)
            return;
        pNode->SetFieldValue("CURRENT_SUB", CFieldValue::Long(nSubId));
        SetFileReadOnly(pNode->GetPath(true), nSubId > 0);
        return;
    }
    if (bRecursive)
        for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
            MarkCurrentSub(static_cast<CProjectNode*>(pChild), nSubId, bRecursive, bCheckboxOn);
    // A folder's mark is only in its row: on Linux a folder without write
    // permission would keep its marked files from being removed by the freeze,
    // and it protects nothing the mark itself does not.
    if (nSubId > 0) {
        if (static_cast<CProjectFolder*>(pNode)->HasCurrentSubFiles())
            pNode->SetFieldValue("CURRENT_SUB", CFieldValue::Long(nSubId));
    } else if (nSubId == 0) {
        pNode->SetFieldValue("CURRENT_SUB", CFieldValue::Long(0));
    }
}

}  // namespace

void CProjectNode::SetCurrentSub(int nSubId, bool bRecursive)
{
    std::optional<bool> bCheckboxOn;
    MarkCurrentSub(this, nSubId, bRecursive, bCheckboxOn);
}

CProject* CProjectNode::GetProject()
{
    for (CNode* pNode = this; pNode != nullptr; pNode = pNode->m_pParent) {
        auto* pWorkNode = static_cast<CProjectNode*>(pNode);
        if (pWorkNode->m_nNodeType == WORK_NODE_PROJECT)
            return static_cast<CProject*>(pWorkNode);
    }
    return nullptr;
}

CProjectFolder* CProjectNode::GetFixedFolder()
{
    if (m_nNodeType == WORK_NODE_FOLDER && static_cast<CProjectFolder*>(this)->m_bFixed)
        return static_cast<CProjectFolder*>(this);
    for (CNode* pNode = m_pParent; pNode != nullptr; pNode = pNode->m_pParent) {
        auto* pFolder = static_cast<CProjectFolder*>(pNode);
        if (pFolder->m_bFixed)
            return pFolder;
    }
    return nullptr;
}

bool CProjectNode::CanMove()
{
    switch (m_nNodeType) {
    case WORK_NODE_FILE:
        return GetCurrentSub() == 0;
    case WORK_NODE_FOLDER:
        for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
            if (!static_cast<CProjectNode*>(pChild)->CanMove())
                return false;
        return true;
    default:
        return false;
    }
}

// ---- copy ------------------------------------------------------------------------

namespace {

// The recipients and the template attributes of one file given to another.
void CopyLinkedAttributes(CProjectDoc* pFrom, CProjectDoc* pTo)
{
    CRecipientList recipients;
    pFrom->GetRecipients(recipients);
    pTo->SetRecipients(recipients);
    FreeRecipientList(recipients);
    pTo->SetOrgFileName(pFrom->GetOrgFileName());
    pTo->SetOrgLastUpdate(pFrom->GetOrgLastUpdate());
    pTo->SetOrgUri(pFrom->GetOrgUri());
    pTo->SetOrgFormType(pFrom->GetOrgFormType());
    pTo->SetUpToDate(pFrom->IsUpToDate());
}

}  // namespace

CProjectNode* CProjectNode::CopyTo(CProjectFolder* pTarget)
{
    if (pTarget == nullptr || m_nNodeType == WORK_NODE_PROJECT || m_nNodeType == WORK_NODE_ROOT)
        return nullptr;

    if (IsFile()) {
        auto* pThis = static_cast<CProjectDoc*>(this);
        const std::string strDest = pTarget->GetPath(true) + "/" + pThis->m_strFileName;
        if (CProjectDoc* pExisting = pTarget->FindFile(pThis->m_strFileName)) {
            if (pExisting->GetCurrentSub() != 0) {
                ShowMessage(StrFormat("E8500 - %s is readonly.\nUnable to copy files.", m_strName.c_str()), MB_OK);
                return nullptr;
            }
            bool bKeepAttributes = true;
            if (GetWorkspaceDialogs().RunFileExistDlg(&bKeepAttributes) != IDOK)
                return nullptr;
            if (!CopyDiskFile(GetPath(true), strDest)) {
                ShowMessage("E8501 - Unable to overwrite file.", MB_OK);
                return nullptr;
            }
            if (!bKeepAttributes) {
                // The disk file keeps the name it was copied under (the two
                // names differ at most in case); the node name may be another.
                pExisting->m_strName = m_strName;
                pExisting->m_strFileName = pThis->m_strFileName;
                pExisting->m_strRemarks = pThis->m_strRemarks;
                pExisting->SaveRecord(false);
                pExisting->SaveFileRecord(false);
                LeaveDependencyGroup(pExisting);
                CopyLinkedAttributes(pThis, pExisting);
            }
            return pExisting;
        }
        const int nNodeId = CProjectManager::GetNextNodeId();
        if (nNodeId == 0) {
            ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
            return nullptr;
        }
        if (!CopyDiskFile(GetPath(true), strDest)) {
            ShowMessage("E8501 - Unable to overwrite file.", MB_OK);
            return nullptr;
        }
        auto* pCopy = new CProjectDoc(*pThis);
        pCopy->m_nNodeId = nNodeId;
        pCopy->m_bSelected = false;
        pTarget->InsertByRule(pCopy);
        pCopy->SaveRecord(true);
        pCopy->SaveFileRecord(true);
        CopyLinkedAttributes(pThis, pCopy);
        return pCopy;
    }

    // A folder merges into a folder of the same name.
    CProjectFolder* pResult = pTarget->FolderExists(m_strName) ? pTarget->FindFolder(m_strName) : nullptr;
    if (pResult == nullptr) {
        const int nNodeId = CProjectManager::GetNextNodeId();
        if (nNodeId == 0) {
            ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
            return nullptr;
        }
        const std::string strDest = pTarget->GetPath(true) + "/" + m_strName;
        if (!CreateDirectoryPath(strDest)) {
            ShowMessage(StrFormat("E8509 - Unable to create new folder %s.", strDest.c_str()), MB_OK);
            return nullptr;
        }
        pResult = new CProjectFolder(*static_cast<CProjectFolder*>(this));
        pResult->m_nNodeId = nNodeId;
        pTarget->InsertByRule(pResult);
        pResult->SaveRecord(true);
    }
    // Every child is tried; one that fails does not stop the others.
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
        static_cast<CProjectNode*>(pChild)->CopyTo(pResult);
    return pResult;
}

// ---- move ------------------------------------------------------------------------

bool CProjectNode::MoveTo(CProjectFolder* pTarget, bool bMoveOnDisk)
{
    if (pTarget == nullptr)
        return false;
    if (!CanMove()) {
        ShowMessage(StrFormat("E8502 - Unable to move %s. File could be part of an outstanding submission.",
                              m_strName.c_str()),
                    MB_OK);
        return false;
    }

    if (IsFile()) {
        auto* pThis = static_cast<CProjectDoc*>(this);
        CProjectDoc* pExisting = pTarget->FindFile(pThis->m_strFileName);
        if (pExisting != nullptr) {
            if (pExisting->GetCurrentSub() != 0) {
                ShowMessage(StrFormat("E8502 - Unable to move %s. File could be part of an outstanding submission.",
                                      m_strName.c_str()),
                            MB_OK);
                return false;
            }
            if (ShowMessage(StrFormat("%s already exists, do you want to overwrite?", pThis->m_strFileName.c_str()),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
        }
        const bool bSameFixedFolder = pTarget->GetFixedFolder() == GetFixedFolder();
        bool bLeftGroup = false;
        if (pThis->m_nDependId != 0) {
            const bool bKeep =
                bSameFixedFolder &&
                ShowMessage("This file has a dependency link.\nnDo you want to keep the file dependency after the move?",
                            MB_YESNO | MB_ICONQUESTION) == IDYES;
            if (!bKeep) {
                LeaveDependencyGroup(pThis);
                bLeftGroup = true;
            }
        }
        if (bMoveOnDisk) {
            const std::string strDest = pTarget->GetPath(true) + "/" + pThis->m_strFileName;
            bool bMoved = false;
            if (pExisting != nullptr)
                bMoved = CopyDiskFile(GetPath(true), strDest) && pThis->DeleteDiskFile();
            else
                bMoved = MoveDiskObject(GetPath(true), strDest);
            if (!bMoved) {
                ShowMessage("E8504 - Unable to move file or folder.", MB_OK);
                return false;
            }
        }
        if (pExisting != nullptr) {
            // The overwritten file goes with every row keyed by its id, so that a
            // later node given the same id inherits nothing.
            pExisting->RemoveAllRecipients();
            pExisting->SetPayment(0.0, std::string());
            AccessTableQuietly(false, [&] {
                pExisting->SetChecklistItemId(std::string());
                return true;
            });
            pExisting->DeleteFileRecord();
            LeaveDependencyGroup(pExisting);
            pExisting->DeleteRecord(false);
            pTarget->RemoveChild(pExisting);
        }
        auto* pMoved = new CProjectDoc(*pThis);
        pMoved->m_bSelected = false;
        if (!bLeftGroup)
            pMoved->m_nDependId = pThis->m_nDependId;
        pTarget->InsertByRule(pMoved);
        pMoved->SaveRecord(false);
        if (!bSameFixedFolder && GetWorkConfig().IsChecklistOn())
            AccessTableQuietly(false, [&] {
                pMoved->SetChecklistItemId(std::string());
                return true;
            });
        return true;
    }

    // A folder.
    if (pTarget->FolderExists(m_strName)) {
        ShowMessage("E8503 - Unable to move folder.\nFolder already exists.", MB_OK);
        return false;
    }
    if (bMoveOnDisk && !MoveDiskObject(GetPath(true), pTarget->GetPath(true) + "/" + m_strName)) {
        ShowMessage("E8504 - Unable to move file or folder.", MB_OK);
        return false;
    }
    auto* pMoved = new CProjectFolder(*static_cast<CProjectFolder*>(this));
    pTarget->InsertByRule(pMoved);
    pMoved->SaveRecord(false);
    // The disk move carried the contents already.
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
        if (!static_cast<CProjectNode*>(pChild)->MoveTo(pMoved, false))
            return false;
    return true;
}

// ---- delete ----------------------------------------------------------------------

bool CProjectNode::DeleteChildren(bool bDeleteFile, bool bOnDisk, bool bMarkDeleted, bool bRemoveAssignments,
                                  bool bRemoveDependency, bool bDeleteFileRecord, bool bDeleteRecord)
{
    // A child that stays (refused, answered No, failed to go) makes the result
    // false, so that the caller keeps this node's folder, rows and node; the
    // other children are still deleted.
    CDeleteBatch batch;
    bool bAllGone = true;
    CNode* pChild = m_pFirstChild;
    while (pChild != nullptr) {
        CNode* pNext = pChild->m_pNextSibling;
        auto* pWorkChild = static_cast<CProjectNode*>(pChild);
        if (!pWorkChild->DeleteChildren(bDeleteFile, bOnDisk, bMarkDeleted, bRemoveAssignments, bRemoveDependency,
                                        bDeleteFileRecord, bDeleteRecord))
            bAllGone = false;
        else if (!DeleteChild(pWorkChild, false, bDeleteFile, bOnDisk, bMarkDeleted, bRemoveAssignments,
                              bRemoveDependency, bDeleteFileRecord, bDeleteRecord))
            bAllGone = false;
        pChild = pNext;
    }
    return bAllGone;
}

bool CProjectNode::DeleteChild(CProjectNode* pChild, bool bDeleteChildren, bool bDeleteFile, bool bOnDisk,
                               bool bMarkDeleted, bool bRemoveAssignments, bool bRemoveDependency,
                               bool bDeleteFileRecord, bool bDeleteRecord)
{
    if (pChild == nullptr || pChild->m_pParent != this)
        return false;
    CDeleteBatch batch;
    if (bDeleteChildren && !pChild->DeleteChildren(bDeleteFile, bOnDisk, bMarkDeleted, bRemoveAssignments,
                                                   bRemoveDependency, bDeleteFileRecord, bDeleteRecord))
        return false;
    // On Linux the owner deletes a read-only file as easily as any other, so the
    // mark of an outstanding submission is tested here, for the child and for
    // any file left below a folder that would go with it on disk.
    const bool bFrozen = pChild->GetCurrentSub() != 0 ||
                         (!pChild->IsFile() && static_cast<CProjectFolder*>(pChild)->HasCurrentSubFiles());
    if (bFrozen) {
        ShowDeleteMessage(StrFormat("E8522 - %s is readonly, unable to carry out any operation on it.",
                              pChild->m_strName.c_str()),
                    MB_OK);
        return false;
    }

    switch (pChild->m_nNodeType) {
    case WORK_NODE_FILE: {
        auto* pFile = static_cast<CProjectDoc*>(pChild);
        if (bOnDisk && bDeleteFile) {
            if (!pFile->DeleteDiskFile())
                return false;
        } else if (bOnDisk) {
            const std::string strParked = GetParkedFilePath(pFile->m_nNodeId);
            const std::string strPath = pFile->GetPath(true);
            std::error_code ec;
            if (fs::exists(fs::symlink_status(strParked, ec))) {
                SetFileReadOnly(strParked, false);
                fs::remove(strParked, ec);
            }
            if (!fs::exists(fs::symlink_status(strPath, ec))) {
                const std::string strQuestion = "E8127 - Unable to locate Physical file:\n" + strPath +
                                                "\nDelete file from work area anyway?(File cannot be undeleted)";
                if (ShowDeleteMessage(strQuestion, MB_YESNO) != IDYES)
                    return false;
                bMarkDeleted = false;
                bRemoveAssignments = bRemoveDependency = bDeleteFileRecord = bDeleteRecord = true;
            } else if (!MoveDiskObject(strPath, strParked)) {
                ShowDeleteMessage("E8523 - Unable to delete file.", MB_OK);
                return false;
            }
        }
        if (bRemoveAssignments) {
            if (CachedSwitch(g_deleteSwitches.bRecipientOn, &CAppConfig::IsRecipientOn))
                pFile->RemoveAllRecipients();
            if (CachedSwitch(g_deleteSwitches.bBillingOn, &CAppConfig::IsBillingOn))
                pFile->SetPayment(0.0, std::string());
            if (CachedSwitch(g_deleteSwitches.bChecklistOn, &CAppConfig::IsChecklistOn))
                AccessTableQuietly(false, [&] {
                    pFile->SetChecklistItemId(std::string());
                    return true;
                });
        }
        if (bRemoveDependency && pFile->m_nDependId != 0)
            LeaveDependencyGroup(pFile);
        if (bDeleteFileRecord)
            pFile->DeleteFileRecord();
        if (bDeleteRecord)
            pFile->DeleteRecord(false);
        if (bMarkDeleted)
            pFile->DeleteRecord(true);
        break;
    }
    case WORK_NODE_FOLDER: {
        auto* pFolder = static_cast<CProjectFolder*>(pChild);
        if (bOnDisk && !pFolder->DeleteDiskFolder())
            return false;
        if (bDeleteRecord)
            pFolder->DeleteRecord(false);
        if (bMarkDeleted)
            pFolder->DeleteRecord(true);
        break;
    }
    case WORK_NODE_PROJECT: {
        auto* pProject = static_cast<CProject*>(pChild);
        if (!pProject->DeleteDiskFolder())
            return false;
        CProjectRefRecord record;
        if (pProject->GetRecord(record)) {
            record.m_nWorkNodeId = 0;
            if (record.m_nSubmitNodeId == 0) {
                // In neither area any more: the profile and the reference go.
                if (const CPalodinDoc* pDoc = GetWorkDocument())
                    if (IsSafePathComponent(pProject->m_strName))
                        DeleteDirectoryTree(pDoc->m_strProfileFolder + "/" + pProject->m_strName);
                record.Delete();
            } else {
                record.Save();
            }
        }
        pProject->DeleteRecord(false);
        break;
    }
    default:
        break;
    }

    UpdateWorkViews(HINT_WORK_NODE_REMOVING, pChild);
    RemoveChild(pChild);
    return true;
}

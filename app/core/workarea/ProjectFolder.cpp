/*
 * Keeps a folder of the Work Area in step in three places: the node tree in memory, its database
 * rows and its directory on disk. Creation from definitions and import make the directory first,
 * then insert the node and save its rows, all inside a CWorkStep whose undo actions take back what
 * was done. Searches and lists walk the child chain, where a node that is not a file is treated as
 * a folder. The checklist methods share one walk over the files' assignments, and the XML methods
 * turn the folder into export, checklist and properties documents and read it back.
 */
#include "ProjectFolder.h"

#include "AppConfig.h"
#include "Checklist.h"
#include "DbAccess.h"
#include "PalodinDoc.h"
#include "ProjectDoc.h"
#include "ProjectManager.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"
#include "WorkStep.h"
#include "XmlUtility.h"

#include <QString>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

const char* const kFolderTable = "ZU_WorkFolder";
// The folder row's columns that GetField and SetField reach; any other name
// reads and writes nothing, yet succeeds.
const char* const kFolderFields[] = {"ORIGINAL_NAME", "FROM", "CHECKABLE", "ORIGINAL_NODEID", "CHECKLIST_ID"};

// Compares by Unicode case folding after decoding both strings as UTF-8, so "É" equals "é". No
// locale sorting rules are involved.
bool EqualsNoCaseCollated(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Copies an element made in another document into `parent`'s document as its
// first child.
void InsertCopyFirst(CXmlNode parent, CXmlNode element)
{
    if (!parent || !element)
        return;
    // The last argument asks for a deep copy with attributes and children. The copy belongs to the
    // parent's document, while the source stays with its own document and is freed with it.
    xmlNodePtr copy = xmlDocCopyNode(element.Get(), parent.Get()->doc, 1);
    if (copy == nullptr)
        return;
    // xmlAddPrevSibling needs an existing child to stand before, so an empty parent takes the copy
    // through xmlAddChild.
    if (parent.Get()->children != nullptr)
        xmlAddPrevSibling(parent.Get()->children, copy);
    else
        xmlAddChild(parent.Get(), copy);
}

}  // namespace

// ---- construction ----------------------------------------------------------------

CProjectFolder::CProjectFolder() : CProjectNode(0, std::string(), false, WORK_NODE_FOLDER)
{
}

CProjectFolder::CProjectFolder(int nNodeId, std::string strName, int nNodeType)
    : CProjectNode(nNodeId, std::move(strName), false, nNodeType)
{
}

// Only the base fields and the fixed flag are carried over; the CFolderInterface part starts
// fresh.
CProjectFolder::CProjectFolder(const CProjectFolder& other) : CProjectNode(other), CFolderInterface(), m_bFixed(other.m_bFixed)
{
}

// ---- rows ------------------------------------------------------------------------

bool CProjectFolder::SaveRecord(bool bNew)
{
    // The base row is written first. Only nodes of type WORK_NODE_FOLDER have a ZU_WorkFolder row
    // as well, so other node types are done after the base. When the second write fails, the first
    // is not taken back here; that is left to the caller's step.
    if (!CProjectNode::SaveRecord(bNew))
        return false;
    return m_nNodeType == WORK_NODE_FOLDER ? SaveFolderRecord(bNew) : true;
}

bool CProjectFolder::DeleteRecord(bool bMarkDeleted)
{
    // Marking as deleted keeps the ZU_WorkFolder row. On a real delete that row goes first, so a
    // failure there leaves the base row in place and the node can still be found.
    if (!bMarkDeleted && m_nNodeType == WORK_NODE_FOLDER && !DeleteFolderRecord())
        return false;
    return CProjectNode::DeleteRecord(bMarkDeleted);
}

bool CProjectFolder::SaveFolderRecord(bool bNew)
{
    // Stores nothing but the key. The original name, origin and other columns are set afterwards
    // by the callers through the setters, so a new folder is not complete after SaveRecord alone.
    return AccessTable(kFolderTable, false, [&] {
        CWorkFolderDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        if (!AddOrEditRow(rs, bNew)) {
            ShowTableAccessError(kFolderTable);
            return false;
        }
        rs.m_NODE_ID = m_nNodeId;
        rs.Update();
        return true;
    });
}

bool CProjectFolder::DeleteFolderRecord()
{
    // Deletes every row with this id, and having none counts as success, so the call can be
    // repeated.
    return AccessTable(kFolderTable, false, [&] {
        CWorkFolderDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext())
            rs.Delete();
        return true;
    });
}

bool CProjectFolder::GetField(const std::string& strColumn, CFieldValue& value)
{
    return GetNodeRowField<CWorkFolderDaoRecordset>(kFolderTable, m_nNodeId, kFolderFields, strColumn, value);
}

bool CProjectFolder::SetField(const std::string& strColumn, const CFieldValue& value)
{
    return SetNodeRowField<CWorkFolderDaoRecordset>(kFolderTable, m_nNodeId, kFolderFields, strColumn, value);
}

// ---- searches ----------------------------------------------------------------------

bool CProjectFolder::FileExists(const std::string& strFileName) const
{
    return FindFile(strFileName) != nullptr;
}

// Looks at direct children only and compares the disk file name, not the node name; the two can
// differ.
CProjectDoc* CProjectFolder::FindFile(const std::string& strFileName) const
{
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CProjectNode*>(pChild);
        if (pNode->IsFile() && EqualsNoCase(static_cast<CProjectDoc*>(pNode)->m_strFileName, strFileName))
            return static_cast<CProjectDoc*>(pNode);
    }
    return nullptr;
}

// Counts every child that is not a file, whatever its node type. FindFolder is narrower in type
// and compares differently, so a name found here does not promise a result there.
bool CProjectFolder::FolderExists(const std::string& strName) const
{
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
        if (!static_cast<CProjectNode*>(pChild)->IsFile() && EqualsNoCase(pChild->m_strName, strName))
            return true;
    return false;
}

// The node type is tested before the cast, so the result is a real subfolder among the direct
// children.
CProjectFolder* CProjectFolder::FindFolder(const std::string& strName) const
{
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CProjectNode*>(pChild);
        if (pNode->m_nNodeType == WORK_NODE_FOLDER && EqualsNoCaseCollated(pNode->m_strName, strName))
            return static_cast<CProjectFolder*>(pNode);
    }
    return nullptr;
}

bool CProjectFolder::MayPlaceFile(const std::string& strName, const std::string& strTarget, const char* pszUnable,
                                  CProjectDoc*& pExisting) const
{
    // Cleared first and set only on success, so a caller that gets false never holds a file to
    // replace.
    pExisting = nullptr;
    if (FolderExists(strName)) {
        ShowMessage(StrFormat("%s\nA folder named %s already exists.", pszUnable, strName.c_str()), MB_OK);
        return false;
    }
    CProjectDoc* pFile = FindFile(strName);
    // A work file whose disk path cannot be built refuses the placement here without a message of
    // this method.
    const std::string strExisting = pFile != nullptr ? pFile->GetDiskPath() : std::string();
    if (pFile != nullptr && strExisting.empty())
        return false;
    const DiskEntry target = GetDiskEntry(strTarget);
    const DiskEntry existing = pFile != nullptr ? GetDiskEntry(strExisting) : DiskEntry::None;
    // Something on disk at the target is accepted only when it is the existing work file's own
    // path. With no work file of that name strExisting is empty, so any entry at the target
    // refuses. Example: a work file at P/a.pdf and target P/a.pdf pass and give pExisting; a stray
    // P/a.pdf unknown to the tree does not. The comparison is of exact path text, so P/A.pdf and
    // P/a.pdf count as different.
    if ((target != DiskEntry::None && strExisting != strTarget) || target == DiskEntry::Other ||
        existing == DiskEntry::Other) {
        ShowMessage(StrFormat("%s\n%s already exists and is not a work file.", pszUnable, strName.c_str()), MB_OK);
        return false;
    }
    pExisting = pFile;
    return true;
}

CProjectDoc* CProjectFolder::FindFileByPath(const std::string& strPath) const
{
    // Takes either separator and peels off one folder per call: "A/B/x.doc" goes to folder A with
    // "B/x.doc", then to B with "x.doc". A leading separator is not split off, so the whole text
    // is then looked up as a file name.
    const std::size_t nSep = strPath.find_first_of("\\/");
    if (nSep != std::string::npos && nSep >= 1) {
        const CProjectFolder* pFolder = FindFolder(strPath.substr(0, nSep));
        return pFolder != nullptr ? pFolder->FindFileByPath(strPath.substr(nSep + 1)) : nullptr;
    }
    return FindFile(strPath);
}

bool CProjectFolder::IsLowestFixedFolder() const
{
    // Only direct children are tested; a fixed folder below a subfolder that is not fixed does not
    // count.
    if (!m_bFixed)
        return false;
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CProjectNode*>(pChild);
        if (pNode->m_nNodeType == WORK_NODE_FOLDER && static_cast<CProjectFolder*>(pNode)->m_bFixed)
            return false;
    }
    return true;
}

// ---- lists ---------------------------------------------------------------------------

namespace {

// The filter number with the two configuration switches it depends on. With a switch off, the
// matching test is passed by every file.
struct CFileFilter {
    int nFilter = WORK_FILES_ALL;
    bool bCheckboxOn = false;
    bool bRecipientOn = false;

    bool Passes(CProjectDoc* pFile) const
    {
        // Without the selection checkbox the user cannot choose, so every file counts as selected.
        const bool bSelected = !bCheckboxOn || pFile->m_bSelected;
        switch (nFilter) {
        case WORK_FILES_ALL:
            return true;
        case WORK_FILES_SELECTED:
            return bSelected;
        case WORK_FILES_SUBMITTABLE:
        case WORK_FILES_OUTSTANDING:
            // In the order of the rule; the first test that fails decides.
            if (!bSelected)
                return false;
            if (bRecipientOn && !pFile->HasRecipients())
                return false;
            if (!pFile->IsUpToDate())
                return false;
            if (!pFile->IsValidFileType())
                return false;
            // One comparison serves both filters. A file with current submission 0 gives true and
            // passes for SUBMITTABLE; one in submission 7 gives false and passes for OUTSTANDING.
            return (pFile->GetCurrentSub() == 0) == (nFilter == WORK_FILES_SUBMITTABLE);
        default:
            return false;
        }
    }
};

// Appends in tree order, going into a subfolder at the place where it stands among its siblings.
// The list is not emptied first.
void CollectFiles(const CProjectFolder* pFolder, CWorkFileList& list, bool bRecursive, const CFileFilter& filter)
{
    for (CNode* pChild = pFolder->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CProjectNode*>(pChild);
        if (pNode->IsFile()) {
            if (filter.Passes(static_cast<CProjectDoc*>(pNode)))
                list.push_back(static_cast<CProjectDoc*>(pNode));
        } else if (bRecursive) {
            CollectFiles(static_cast<CProjectFolder*>(pNode), list, bRecursive, filter);
        }
    }
}

}  // namespace

void CProjectFolder::GetFiles(CWorkFileList& list, bool bRecursive, int nFilter)
{
    // Found files are added to what the list already holds, so a caller wanting just this folder's
    // files passes an empty list.
    CFileFilter filter;
    filter.nFilter = nFilter;
    // The switches are read once for the walk, not once per file.
    if (nFilter == WORK_FILES_SELECTED || nFilter == WORK_FILES_SUBMITTABLE || nFilter == WORK_FILES_OUTSTANDING)
        filter.bCheckboxOn = GetWorkConfig().IsWorkareaSelFileCheckboxOn();
    if (nFilter == WORK_FILES_SUBMITTABLE || nFilter == WORK_FILES_OUTSTANDING)
        filter.bRecipientOn = GetWorkConfig().IsRecipientOn();
    CollectFiles(this, list, bRecursive, filter);
}

void CProjectFolder::GetFolders(CWorkFolderList& list, bool bRecursive, int nFilter)
{
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CProjectNode*>(pChild);
        if (pNode->m_nNodeType != WORK_NODE_FOLDER)
            continue;
        auto* pFolder = static_cast<CProjectFolder*>(pNode);
        // The filter decides only what is listed, not where the walk goes: a selected folder below
        // an unselected one is still found. A parent comes before its subfolders.
        if (nFilter == WORK_FOLDERS_ALL || (nFilter == WORK_FOLDERS_SELECTED && pFolder->m_bSelected))
            list.push_back(pFolder);
        if (bRecursive)
            pFolder->GetFolders(list, bRecursive, nFilter);
    }
}

void CProjectFolder::SelectAllFiles()
{
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CProjectNode*>(pChild);
        if (pNode->m_nNodeType == WORK_NODE_FOLDER) {
            // Files that belong to a submission are left as they are. The flag is set directly
            // instead of through SetSelected, which for a work file would also select its
            // dependency group, possibly in folders outside this one.
            static_cast<CProjectFolder*>(pNode)->SelectAllFiles();
        } else if (pNode->IsFile() && pNode->GetCurrentSub() == 0) {
            pNode->m_bSelected = true;
            pNode->SaveRecord(false);
        }
    }
}

// ---- fixed folders ---------------------------------------------------------------

namespace {

// Values copied out of a ZU_FOLDER row, so that the recordset is closed before folders are created
// and the next level is read.
struct CFolderDefinition {
    int nFolderNodeId = 0;
    std::string strName;
    bool bCheckable = false;
};

// One level of definitions; false when the creation must stop. `path` holds the
// definitions being created above, so that a definition table whose parent
// links run in a circle cannot recurse without end.
bool CreateFixedFoldersBelow(CProjectFolder* pFolder, int nDefParentId, std::set<int>& path)
{
    std::vector<CFolderDefinition> definitions;
    const bool bRead = AccessTable("ZU_FOLDER", false, [&] {
        CFolderDaoRecordset rs(&DocDatabase());
        rs.SetFilter("PARENT_NODEID=? and AUTO_CREATABLE=1 and STATUS='A' and SYNC_STATUS=0", nDefParentId);
        rs.m_strSort = "SORT_ORDER";
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext())
            definitions.push_back({rs.m_FOLDER_NODEID, rs.m_NAME, rs.m_CHECKABLE});
        return true;
    });
    if (!bRead)
        return false;
    for (const CFolderDefinition& def : definitions) {
        // Skips a definition that is its own ancestor. With 5 above 8 and 8 above 5, the level
        // below 8 finds 5 in the path and passes over it. The same definition in two separate
        // branches is still created in both.
        if (path.contains(def.nFolderNodeId))
            continue;
        // The id first, so that a refusal leaves no folder on disk.
        const int nNodeId = CProjectManager::GetNextNodeId();
        if (nNodeId == 0) {
            ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
            return false;
        }
        // The name comes from the service: it must be one path component.
        const std::string strParent = IsSafePathComponent(def.strName) ? pFolder->GetPath(true) : std::string();
        // An unsafe name leaves strParent empty, and the test below then fails before
        // CreateDirectoryPath is reached, so this path is not created.
        const std::string strPath = strParent + "/" + def.strName;
        std::error_code ec;
        // symlink_status does not follow links, so even a dangling link counts as existing. What
        // was there before must not be removed by the undo.
        const bool bExisted = fs::exists(fs::symlink_status(strPath, ec));
        // Each folder has its own step. A failure later on takes back only the folder in hand;
        // those committed before it stay.
        CWorkStep step;
        if (strParent.empty() || !CreateDirectoryPath(strPath)) {
            ShowMessage("E8544 - Failed to create fixed folders!", MB_OK);
            return step.Fail();
        }
        // fs::remove deletes a directory only when it is empty, so the undo cannot take files
        // along.
        if (!bExisted)
            step.OnUndo([strPath] {
                std::error_code ec2;
                fs::remove(strPath, ec2);
            });
        auto* pNew = new CProjectFolder(nNodeId, def.strName, WORK_NODE_FOLDER);
        // Set before the insert and the save, so that the node carries its kind when both happen.
        pNew->m_bFixed = true;
        pFolder->InsertByRule(pNew);
        step.OnUndo([pFolder, pNew] { pFolder->RemoveChild(pNew); });
        // A folder whose row was not written leaves the tree (and its id free).
        if (!pNew->SaveRecord(true))
            return step.Fail();
        // SaveRecord has written just the key into the folder row, so the values from the
        // definition follow here, still inside the step.
        pNew->SetOriginalName(def.strName);
        pNew->SetOriginalNodeId(def.nFolderNodeId);
        // Origin 1 makes GetChecklistIds look up the checklists of ORIGINAL_NODEID with TYPE 0, so
        // this value and the definition's id set above belong together.
        pNew->SetFrom(1);
        pNew->SetCheckable(def.bCheckable);
        if (!step.Commit())
            return false;
        pNew->SetSelected(false);
        // The id is in the path only while its own subtree is built. The recursion runs after the
        // commit, so a failure further down leaves this folder in place.
        path.insert(def.nFolderNodeId);
        const bool bGoOn = CreateFixedFoldersBelow(pNew, def.nFolderNodeId, path);
        path.erase(def.nFolderNodeId);
        if (!bGoOn)
            return false;
    }
    return true;
}

}  // namespace

void CProjectFolder::CreateFixedFolders(int nDefParentId)
{
    // The starting id goes into the path too, so a definition that leads back to it is not created
    // below itself.
    std::set<int> path;
    path.insert(nDefParentId);
    CreateFixedFoldersBelow(this, nDefParentId, path);
}

bool CProjectFolder::DeleteDiskFolder()
{
    // Only ever a folder strictly below the work folder, named by safe names.
    const CPalodinDoc* pDoc = GetWorkDocument();
    const std::string strPath = GetDiskPath();
    if (strPath.empty())
        return false;
    bool bInside = false;
    if (pDoc != nullptr && !pDoc->m_strWorkFolder.empty()) {
        std::error_code ec;
        // Both paths are resolved before they are compared, so ".." parts and links count by where
        // they really lead. The root itself is excluded, since deleting it would take the whole
        // work folder.
        const fs::path root = fs::weakly_canonical(pDoc->m_strWorkFolder, ec);
        const fs::path path = fs::weakly_canonical(strPath, ec);
        bInside = !ec && path != root && IsUnderRoot(root, path);
    }
    // The deletion is tried only when the path lies inside; both kinds of refusal show the same
    // message.
    if (!bInside || !DeleteDirectoryTree(strPath)) {
        ShowMessage(StrFormat("E8505 - Unable to remove folder '%s'.", m_strName.c_str()), MB_OK);
        return false;
    }
    return true;
}

namespace {

// A child row copied into memory, so that the reading recordset is closed before rows are deleted.
struct CPurgeRow {
    int nNodeId = 0;
    std::string strName;
    std::string strType;
};

// Declared ahead because the two functions call each other: a folder purges its rows below, and
// each of those rows purges what it keeps.
void PurgeBelow(int nNodeId, std::set<int>& path);

// What a purged node keeps besides its ZU_WORKAREA row: a folder its rows
// below and its folder row, a file its parked copy and its file row. `path`
// holds the folders being purged above, so that a cycle of rows ends.
void PurgeRecordsOf(int nNodeId, const std::string& strName, const std::string& strType, std::set<int>& path)
{
    // Any other type keeps nothing besides its ZU_WORKAREA row, so nothing is done for it.
    if (strType == WORK_TYPE_FIXED_FOLDER || strType == WORK_TYPE_SUBFOLDER) {
        if (!path.contains(nNodeId)) {
            path.insert(nNodeId);
            PurgeBelow(nNodeId, path);
            path.erase(nNodeId);
        }
        // A temporary node outside any tree, built only to reach the row deletion by its id.
        CProjectFolder folder(nNodeId, strName, WORK_NODE_FOLDER);
        folder.DeleteFolderRecord();
    } else if (strType == WORK_TYPE_FILE) {
        CProjectDoc file(nNodeId, strName);
        std::error_code ec;
        // A missing parked copy is no error for fs::remove, and a failure is ignored so that the
        // rows are still purged.
        fs::remove(GetParkedFilePath(nNodeId), ec);
        file.DeleteFileRecord();
    }
}

void PurgeBelow(int nNodeId, std::set<int>& path)
{
    // Works from the rows alone, so it also reaches nodes that are not loaded in the tree. A read
    // failure ends this level without a message.
    std::vector<CPurgeRow> rows;
    const bool bRead = AccessTableQuietly(false, [&] {
        CWorkareaDaoRecordset rs(&DocDatabase());
        rs.SetFilter("PARENT_NODEID=?", nNodeId);
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext())
            rows.push_back({rs.m_NODE_ID, rs.m_NAME, rs.m_NODE_TYPE});
        return true;
    });
    if (!bRead)
        return;
    for (const CPurgeRow& row : rows) {
        // What hangs on a row goes before the row itself. The parent link stays readable until
        // then, so a purge that was cut short can find the remaining rows when it runs again.
        PurgeRecordsOf(row.nNodeId, row.strName, row.strType, path);
        const bool bDeleted = AccessTableQuietly(false, [&] {
            DocDatabase().Execute("DELETE FROM ZU_WORKAREA WHERE NODE_ID=?", {row.nNodeId});
            return true;
        });
        if (!bDeleted)
            return;
    }
}

}  // namespace

void CProjectFolder::PurgeChildRecords()
{
    // Removes everything below this folder but leaves the folder's own rows. Its id in the path
    // keeps a cycle of rows from purging it as its own descendant.
    std::set<int> path{m_nNodeId};
    PurgeBelow(m_nNodeId, path);
}

void CProjectFolder::PurgeNodeRecords(int nNodeId, const std::string& strName, const std::string& strType)
{
    // The node's own ZU_WORKAREA row stays for the caller. For folder 5 holding file 9, the parked
    // copy and file row of 9 go, then the ZU_WORKAREA row of 9, then the folder row of 5.
    std::set<int> path;
    PurgeRecordsOf(nNodeId, strName, strType, path);
}

// ---- checklists ------------------------------------------------------------------

void CProjectFolder::GetChecklistIds(std::vector<int>& ids)
{
    // A folder that is not fixed throws, and so does a fixed one with an origin but no original
    // id. Origin 0 means no definition stands behind the folder and gives an empty list.
    // IsChecklistAllowed and HasChecklists pass these exceptions on.
    ids.clear();
    if (!m_bFixed)
        throw CTextError("Folder Error:This folder is not a fixed folder!");
    const int nFrom = GetFrom();
    if (nFrom == 0)
        return;
    const int nOriginalId = GetOriginalNodeId();
    if (nOriginalId == 0)
        throw CTextError("Folder Error:Cannot find this stage folder in database!");
    AccessTableOrThrow("ZU_Folder_ChecklistAssign", [&] {
        CFolderChklstAssignDaoRecordset rs(&DocDatabase());
        // The origin selects the kind of assignment: 1 looks for TYPE 0, any other non-zero value
        // for TYPE 1.
        rs.SetFilter("FOLDER_NODEID=? and TYPE=? and STATUS='A' and SYNC_STATUS=0", nOriginalId, nFrom == 1 ? 0 : 1);
        rs.m_strSort = "CHECKLIST_ID";
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext())
            ids.push_back(rs.m_CHECKLIST_ID);
    });
}

bool CProjectFolder::IsChecklistAllowed(int nChecklistId)
{
    std::vector<int> ids;
    GetChecklistIds(ids);
    return std::find(ids.begin(), ids.end(), nChecklistId) != ids.end();
}

bool CProjectFolder::HasChecklists()
{
    std::vector<int> ids;
    GetChecklistIds(ids);
    return !ids.empty();
}

void CProjectFolder::ClearChecklist()
{
    // Files on all levels lose their item, because an item id has meaning only within the
    // checklist the folder had. A table error on a file is thrown on and leaves the later files
    // untouched.
    SetChecklistId(0);
    CWorkFileList files;
    GetFiles(files, true, WORK_FILES_ALL);
    for (CProjectDoc* pFile : files)
        pFile->SetChecklistItemId(std::string());
}

namespace {

// The ITEM_ID of the file's assignment; false when it has none.
bool ReadAssignment(CChecklistAssignDaoRecordset& rs, int nNodeId, std::string& strItemId)
{
    // The recordset is used again for each file, so it is closed before the new filter. On success
    // it stays on the row found, which lets a visitor delete that row.
    rs.Close();
    rs.SetFilter("NODE_ID=?", nNodeId);
    rs.Open();
    if (rs.IsEOF())
        return false;
    strItemId = rs.m_ITEM_ID;
    return true;
}

// Loads the items of checklist nChecklistId for the folder, then walks the
// folder's files (all levels) that have an assignment: visit(rs, pFile, pItem)
// with the recordset at the assignment and the item it names (nullptr when the
// checklist has none); visit gives false to stop the walk, and so does the
// result. A database error shows E8075 with the table and is passed on.
template <class Visit>
bool WalkChecklistAssignments(CProjectFolder& folder, CChecklist& checklist, int nChecklistId, Visit&& visit)
{
    // The folder and the checklist id must be set before LoadItems, and the items must be loaded
    // before FindItem can match an assignment.
    checklist.m_pFolder = &folder;
    checklist.m_nChecklistId = nChecklistId;
    checklist.LoadItems();
    CWorkFileList files;
    folder.GetFiles(files, true, WORK_FILES_ALL);
    return AccessTableOrThrow("ZU_ChecklistAssign", [&] {
        CChecklistAssignDaoRecordset rs(&DocDatabase());
        for (CProjectDoc* pFile : files) {
            std::string strItemId;
            // Files without an assignment are passed over and never reach the visitor.
            if (!ReadAssignment(rs, pFile->m_nNodeId, strItemId))
                continue;
            if (!visit(rs, pFile, checklist.FindItem(strItemId)))
                return false;
        }
        return true;
    });
}

}  // namespace

void CProjectFolder::LoadChecklist(CChecklist& checklist)
{
    // Only reads: an assignment naming an item the checklist does not have is skipped here, while
    // VerifyChecklistAssignments deletes it.
    WalkChecklistAssignments(*this, checklist, GetChecklistId(),
                             [](CChecklistAssignDaoRecordset&, CProjectDoc* pFile, CChecklistItem* pItem) {
                                 if (pItem != nullptr)
                                     pItem->m_files.push_back(pFile);
                                 return true;
                             });
}

bool CProjectFolder::VerifyChecklistAssignments()
{
    const int nChecklistId = GetChecklistId();
    // Without a checklist no assignment can be valid, so leftovers are cleared and the check
    // succeeds. A checklist no longer allowed for this folder is dropped in the same way.
    if (nChecklistId == 0) {
        ClearChecklist();
        return true;
    }
    if (!IsChecklistAllowed(nChecklistId)) {
        SetChecklistId(0);
        ClearChecklist();
        return true;
    }
    CChecklist checklist;
    return WalkChecklistAssignments(
        *this, checklist, nChecklistId, [](CChecklistAssignDaoRecordset& rs, CProjectDoc* pFile, CChecklistItem* pItem) {
            // An assignment is deleted when its item is gone, names no files or does not match the
            // file. The match uses the node name, not the disk file name.
            if (pItem == nullptr || pItem->HasNoFileNames() || !pItem->MatchesFile(pFile->m_strName, false)) {
                rs.Delete();
                return true;
            }
            // False means two files claim an item that takes one. The first file is entered in
            // m_files below; the second finds HasFiles true and ends the walk, so assignments
            // after it are not checked.
            if (!pItem->m_bAllowMultiple && pItem->HasFiles())
                return false;
            pItem->m_files.push_back(pFile);
            return true;
        });
}

bool CProjectFolder::WriteChecklistXml(const std::string& strFilePath)
{
    CXmlDocument doc;
    doc.AddProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\"");
    // A folder without a checklist still gets its file, holding only the XML declaration. On a
    // failure the method returns before saving, so nothing is written to the path.
    if (GetChecklistId() != 0) {
        CChecklist checklist;
        CXmlNode element;
        try {
            LoadChecklist(checklist);
        } catch (const std::exception&) {
            // Its message has been shown.
            return false;
        }
        if (!checklist.WriteXml(doc, element, CHECKLIST_XML_FULL))
            return false;
        doc.DocumentNode().AppendChild(element);
    }
    SaveXmlDocument(doc, strFilePath);
    return true;
}

// ---- export, import, properties page ---------------------------------------------------

bool CProjectFolder::WriteExportXml(const std::string&, CXmlNode parent, CXmlNode& element)
{
    // The element is in the parent from the start, and only this folder is written; its children
    // are not visited here.
    element = parent.AppendElement("folder");
    SetXmlAttributeLong(element, "id", m_nNodeId);
    SetXmlAttribute(element, "name", m_strName);
    SetXmlAttributeLong(element, "fixed", m_bFixed ? 1 : 0);
    SetXmlAttribute(element, "original_name", GetOriginalName());
    SetXmlAttributeLong(element, "from", GetFrom());
    SetXmlAttributeLong(element, "original_node_id", GetOriginalNodeId());
    SetXmlAttributeLong(element, "checkable", IsCheckable() ? 1 : 0);
    if (GetWorkConfig().IsChecklistOn()) {
        try {
            CChecklist checklist;
            LoadChecklist(checklist);
            if (checklist.m_nChecklistId > 0) {
                // The checklist is built in a document of its own, so a failed write leaves no
                // half-made element in the export.
                CXmlDocument scratch;
                CXmlNode checklistElement;
                if (checklist.WriteExportXml(scratch, checklistElement))
                    InsertCopyFirst(element, checklistElement);
            }
        } catch (const std::exception&) {
            // The table's message has been shown; the folder goes without its checklist.
        }
    }
    return true;
}

namespace {

// The checks of a folder that an import makes anew, its disk folder made
// inside the step; false (E8531 shown) when it cannot be made.
bool CreateImportedFolder(CWorkStep& step, CProjectFolder* pFolder, CProjectFolder* pParent)
{
    // The caller must have given the node a positive id and a parent. Only the missing id has a
    // message here.
    if (pParent == nullptr || pFolder->m_nNodeId <= 0) {
        if (pFolder->m_nNodeId <= 0)
            ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
        return false;
    }
    // The name comes from the import file: it must be one path component.
    const std::string strParent = IsSafePathComponent(pFolder->m_strName) ? pParent->GetPath(true) : std::string();
    const std::string strPath = strParent + "/" + pFolder->m_strName;
    std::error_code ec;
    const bool bExisted = fs::exists(fs::symlink_status(strPath, ec));
    if (strParent.empty() || !CreateDirectoryPath(strPath)) {
        ShowMessage("E8531 - Failed to create new folder!", MB_OK);
        return false;
    }
    // Only a directory made here is taken back; one that was there before is kept with its
    // contents.
    if (!bExisted)
        step.OnUndo([strPath] {
            std::error_code ec2;
            fs::remove(strPath, ec2);
        });
    return true;
}

// Inserts a new imported folder and adds its rows inside the step; when they
// cannot be written it leaves the tree again (the caller still owns it).
bool InsertImportedFolder(CWorkStep& step, CProjectFolder* pFolder, CProjectFolder* pParent)
{
    pParent->InsertByRule(pFolder);
    // The undo is registered before the save so that a failed save is covered. It detaches the
    // node and does not remove it as the creation of fixed folders does, because the caller still
    // has to free it.
    step.OnUndo([pParent, pFolder] { pParent->DetachChild(pFolder); });
    return pFolder->SaveRecord(true);
}

// The folder attributes both import files carry (attribute names are read
// without regard to case); the imported folder starts unselected.
void ReadImportedAttributes(CProjectFolder* pFolder, CXmlNode element)
{
    // The value is narrowed to eight bits, so 257 would be stored as 1.
    pFolder->SetFrom(static_cast<std::uint8_t>(GetXmlAttributeInt(element, "from")));
    pFolder->SetOriginalName(GetXmlAttribute(element, "original_name"));
    pFolder->SetOriginalNodeId(GetXmlAttributeInt(element, "original_node_id"));
    pFolder->SetCheckable(GetXmlAttributeInt(element, "checkable") != 0);
    pFolder->SetSelected(false);
}

}  // namespace

bool CProjectFolder::ReadExportXml(CProjectFolder* pParent, const std::string&, CXmlNode element, bool bNew,
                                   bool bUpdate)
{
    CWorkStep step;
    if (bNew) {
        if (!CreateImportedFolder(step, this, pParent))
            return step.Fail();
        // The fixed flag is read only for a new folder; an update leaves the kind of an existing
        // one alone.
        m_bFixed = GetXmlAttributeInt(element, "fixed") != 0;
        if (!InsertImportedFolder(step, this, pParent))
            return step.Fail();
    }
    // An existing folder without bUpdate keeps all its values; only the commit and the view update
    // follow.
    if (bNew || bUpdate)
        ReadImportedAttributes(this, element);
    if (!step.Commit())
        return false;
    // The views are told only after the commit, so they do not show a folder that is then taken
    // back.
    UpdateWorkViews(bNew ? HINT_WORK_NODE_INSERTED : HINT_WORK_NODE_CHANGED, this);
    return true;
}

bool CProjectFolder::ReadWorkFolderXml(CProjectFolder* pParent, const std::string&, CXmlNode element, bool bNew,
                                       bool bUpdate)
{
    CWorkStep step;
    if (bNew) {
        if (!CreateImportedFolder(step, this, pParent))
            return step.Fail();
        // Here the kind is given as a node type text. Any other text leaves the flag as the
        // constructor set it.
        const std::string strType = GetXmlAttribute(element, "node_type");
        if (strType == WORK_TYPE_FIXED_FOLDER)
            m_bFixed = true;
        else if (strType == WORK_TYPE_SUBFOLDER)
            m_bFixed = false;
        if (!InsertImportedFolder(step, this, pParent))
            return step.Fail();
    }
    if (bNew || bUpdate) {
        // Must come before the next call: it sets the original id from "original_node_id", and the
        // value of "Original_NodeId" then replaces it. The names differ by an underscore, not only
        // in case, so one cannot stand for the other.
        ReadImportedAttributes(this, element);
        // The earlier layout spells the original node id its own way.
        SetOriginalNodeId(GetXmlAttributeInt(element, "Original_NodeId"));
        // This layout carries the checklist id as a folder attribute; ReadExportXml does not set
        // one.
        SetChecklistId(GetXmlAttributeInt(element, "checklist_id"));
    }
    if (!step.Commit())
        return false;
    UpdateWorkViews(bNew ? HINT_WORK_NODE_INSERTED : HINT_WORK_NODE_CHANGED, this);
    return true;
}

int CProjectFolder::WriteSummaryXml(CXmlDocument& doc)
{
    // Whatever the document held is dropped, so the caller can reuse one document for several
    // pages.
    doc.Clear();
    doc.AddProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\"");
    doc.AddProcessingInstruction("xml-stylesheet", "type=\"text/xsl\" href=\"ProjectFolder.xslt\"");
    CXmlNode root = doc.CreateElement("project_folder");
    SetXmlAttribute(root, "name", m_strName);
    SetXmlAttribute(root, "original_name", GetOriginalName());
    SetXmlAttribute(root, "fixed_folder", m_bFixed ? "Y" : "N");
    if (GetWorkConfig().IsChecklistOn()) {
        const int nChecklistId = GetChecklistId();
        // Three outcomes are kept apart: "None" for no checklist, an empty text when the
        // description cannot be read, and no attribute at all while checklists are off.
        std::string strChecklist = "None";
        if (nChecklistId != 0) {
            CChecklist checklist;
            checklist.m_nChecklistId = nChecklistId;
            try {
                strChecklist = checklist.GetDescription();
            } catch (const std::exception&) {
                strChecklist.clear();
            }
        }
        SetXmlAttribute(root, "checklist", strChecklist);
    }
    doc.DocumentNode().AppendChild(root);
    return 0;
}

// ---- outstanding submissions ----------------------------------------------------

bool CProjectFolder::ClearCurrentSub(int nSubId, bool bRemoveSubmitted)
{
    // Zero marks a node in no submission. Without this guard an id of 0 would match every such
    // file and, with bRemoveSubmitted, delete it.
    if (nSubId <= 0)
        return true;
    const bool bRemoveEmptyFixed = bRemoveSubmitted && GetWorkConfig().IsRemoveEmptySubmitFolderOn();
    CNode* pChild = m_pFirstChild;
    while (pChild != nullptr) {
        // Taken before the child is handled, since DeleteChild may free it together with its link.
        CNode* pNext = pChild->m_pNextSibling;
        auto* pNode = static_cast<CProjectNode*>(pChild);
        if (!pNode->IsFile()) {
            auto* pFolder = static_cast<CProjectFolder*>(pNode);
            // The subfolder is handled first, so one whose last file goes there is already empty
            // at the test below. Example: a plain subfolder with a single file of submission 12
            // loses the file and then goes itself; a fixed one goes only when the configuration
            // allows it. A subfolder that was empty before the call is treated the same.
            pFolder->ClearCurrentSub(nSubId, bRemoveSubmitted);
            if (bRemoveSubmitted && pFolder->m_pFirstChild == nullptr && (!pFolder->m_bFixed || bRemoveEmptyFixed))
                DeleteChild(pFolder, false, true, true, false, true, true, true, true);
        } else if (pNode->GetCurrentSub() == nSubId) {
            // The mark is cleared first, so the file is no longer in a submission when it is
            // deleted.
            pNode->SetCurrentSub(0, false);
            if (bRemoveSubmitted)
                DeleteChild(pNode, false, true, true, false, true, true, true, true);
        }
        pChild = pNext;
    }
    // Clears this folder's own mark but never deletes the folder; that is up to the call on its
    // parent.
    if (GetCurrentSub() == nSubId)
        SetCurrentSub(0, false);
    return true;
}

bool CProjectFolder::HasCurrentSubFiles()
{
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CProjectNode*>(pChild);
        // Only files count. A mark on a folder itself is ignored, unlike in GetSubmissionFolders.
        if (pNode->IsFile() ? pNode->GetCurrentSub() != 0 : static_cast<CProjectFolder*>(pNode)->HasCurrentSubFiles())
            return true;
    }
    return false;
}

void CProjectFolder::GetSubmissionFolders(const CNode* pSubmission, CWorkNodeList& list)
{
    if (pSubmission == nullptr)
        return;
    // Stops at the topmost folder carrying the submission's id, so folders below it are not listed
    // again. Separate branches can each add one, and entries already in the list stay.
    if (GetCurrentSub() == pSubmission->m_nNodeId) {
        list.push_back(this);
        return;
    }
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CProjectNode*>(pChild);
        if (!pNode->IsFile())
            static_cast<CProjectFolder*>(pNode)->GetSubmissionFolders(pSubmission, list);
    }
}

#include "ProjectNode.h"

#include "AppConfig.h"
#include "AppDatabase.h"
#include "AtomicFile.h"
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
#include "WorkStep.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

const char* const kTable = "ZU_WORKAREA";
// The node row's columns that GetFieldValue and SetFieldValue reach; any other
// name reads and writes nothing, yet succeeds.
const char* const kNodeFields[] = {"NAME", "NODE_TYPE", "CURRENT_SUB", "PARENT_NODEID", "SELECTED", "DELETED"};
CPalodinDoc* g_pWorkDoc = nullptr;

// A switch read at its first use and then kept for the rest of one walk.
bool CachedSwitch(std::optional<bool>& cached, bool (CAppConfig::*switchOf)())
{
    if (!cached)
        cached = (GetWorkConfig().*switchOf)();
    return *cached;
}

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
    // Inside an import's unit the views hear of the node once it is committed.
    if (CEnclosingUnit* pUnit = GetEnclosingUnit()) {
        pUnit->HoldHint(nHint, pNode);
        return;
    }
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
    // Written beside the target and renamed over it when complete: a full disk
    // leaves the old file whole. The copy is the owner's (0600), so writable.
    return !strFrom.empty() && !strTo.empty() && PassCopyFaultHook(strFrom, strTo) &&
           CopyFileAtomically(strFrom, strTo);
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

DiskEntry GetDiskEntry(const std::string& strPath)
{
    struct stat st {};
    if (::lstat(strPath.c_str(), &st) != 0)
        return errno == ENOENT ? DiskEntry::None : DiskEntry::Other;
    return S_ISREG(st.st_mode) ? DiskEntry::File : DiskEntry::Other;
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
    // The names come from the rows: each must be one path component, so that
    // no row can reach outside the work folder (nor name the folder itself,
    // as an empty file name would).
    std::vector<const std::string*> parts;
    for (const CNode* pNode = this; pNode != nullptr; pNode = pNode->m_pParent) {
        const auto* pWorkNode = static_cast<const CProjectNode*>(pNode);
        if (pWorkNode->m_nNodeType == WORK_NODE_ROOT)
            break;
        const std::string& own =
            pWorkNode->IsFile() ? static_cast<const CProjectDoc*>(pWorkNode)->m_strFileName : pWorkNode->m_strName;
        if (!IsSafePathComponent(own))
            return std::string();
        parts.push_back(&own);
    }
    std::string path;
    const CPalodinDoc* pDoc = GetWorkDocument();
    if (bFull) {
        if (pDoc == nullptr || pDoc->m_strWorkFolder.empty())
            return std::string();
        path = pDoc->m_strWorkFolder;
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!path.empty())
            path += '/';
        path += **it;
    }
    // A link inside the work folder may not lead out of it either.
    if (bFull && !parts.empty() && !IsUnderRoot(pDoc->m_strWorkFolder, path))
        return std::string();
    return path;
}

std::string CProjectNode::GetDiskPath() const
{
    std::string path = GetPath(true);
    if (path.empty()) {
        // The bad name is the file's own disk file name, or a name of the tree.
        const bool bFileName = IsFile() && !IsSafePathComponent(static_cast<const CProjectDoc*>(this)->m_strFileName);
        ShowTableAccessError(bFileName ? "ZU_WORKFILE" : kTable);
        return std::string();
    }
    return path;
}

namespace {

// The loader reads each table once, straight from its statement, in the
// table's own order (a scan; an index or an ORDER BY over tens of thousands of
// rows costs a lookup or a sort on disk per row) and puts the rows in order in
// memory. Nothing is read per node.

// The node a row's NODE_TYPE makes (compared without regard to case; a fixed
// folder only by the exact code).
enum class ERowKind : unsigned char { None, Project, FixedFolder, Subfolder, File };

ERowKind KindOf(const std::string& strType)
{
    if (EqualsNoCase(strType, WORK_TYPE_PROJECT))
        return ERowKind::Project;
    if (EqualsNoCase(strType, WORK_TYPE_FIXED_FOLDER) || EqualsNoCase(strType, WORK_TYPE_SUBFOLDER))
        return strType == WORK_TYPE_FIXED_FOLDER ? ERowKind::FixedFolder : ERowKind::Subfolder;
    if (EqualsNoCase(strType, WORK_TYPE_FILE))
        return ERowKind::File;
    return ERowKind::None;
}

// One live row of ZU_WORKAREA.
struct CAreaRow {
    int nNodeId = 0;
    int nParentId = 0;
    long long nRowId = 0;
    std::string strName;
    ERowKind kind = ERowKind::None;
    // The storage class of NAME, as SQLite orders them: NULL, text, blob.
    unsigned char nNameClass = 1;
    bool bSelected = false;
};

// One statement of the loader, stepped with SQLite's own calls: the rows are
// many, and reading each column through a wrapper object costs more than the
// read itself. Failures throw as the database layer does.
class CLoaderQuery {
public:
    explicit CLoaderQuery(const char* pszSql) : m_pDb(DocDatabase().GetConnection().getHandle())
    {
        if (sqlite3_prepare_v2(m_pDb, pszSql, -1, &m_pStatement, nullptr) != SQLITE_OK)
            Fail();
    }
    ~CLoaderQuery() { sqlite3_finalize(m_pStatement); }
    CLoaderQuery(const CLoaderQuery&) = delete;
    CLoaderQuery& operator=(const CLoaderQuery&) = delete;

    bool Step()
    {
        const int nResult = sqlite3_step(m_pStatement);
        if (nResult == SQLITE_ROW)
            return true;
        if (nResult != SQLITE_DONE)
            Fail();
        return false;
    }
    long long Integer(int nColumn) const { return sqlite3_column_int64(m_pStatement, nColumn); }
    int Type(int nColumn) const { return sqlite3_column_type(m_pStatement, nColumn); }
    // NULL reads as "".
    std::string Text(int nColumn) const
    {
        const unsigned char* pText = sqlite3_column_text(m_pStatement, nColumn);
        if (pText == nullptr)
            return std::string();
        return std::string(reinterpret_cast<const char*>(pText),
                           static_cast<std::size_t>(sqlite3_column_bytes(m_pStatement, nColumn)));
    }

private:
    [[noreturn]] void Fail() const { throw CDbException(sqlite3_errmsg(m_pDb), sqlite3_extended_errcode(m_pDb)); }

    sqlite3* m_pDb;
    sqlite3_stmt* m_pStatement = nullptr;
};

// NAME's order in SQLite: NULL first, then text by its NOCASE collation
// (ASCII letters folded, bytes compared), then blobs by their bytes.
int CompareNames(const CAreaRow& a, const CAreaRow& b)
{
    if (a.nNameClass != b.nNameClass)
        return a.nNameClass < b.nNameClass ? -1 : 1;
    if (a.nNameClass == 1)
        return CompareNoCase(a.strName, b.strName);
    return a.strName.compare(b.strName);
}

bool ReadAreaRows(std::vector<CAreaRow>& rows)
{
    return AccessTable(kTable, false, [&] {
        // "+DELETED" keeps the planner from walking the DELETED index, which
        // costs a row lookup for every live row.
        {
            CLoaderQuery count("SELECT count(*) FROM ZU_WORKAREA");
            if (count.Step())
                rows.reserve(static_cast<std::size_t>(std::max(0LL, count.Integer(0))));
        }
        CLoaderQuery query("SELECT NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SELECTED, rowid "
                           "FROM ZU_WORKAREA WHERE +DELETED=0");
        while (query.Step()) {
            CAreaRow& row = rows.emplace_back();
            row.nNodeId = static_cast<int>(query.Integer(0));
            row.nParentId = static_cast<int>(query.Integer(1));
            // The storage class before the text is taken (taking it may convert).
            const int nNameType = query.Type(2);
            row.nNameClass = static_cast<unsigned char>(nNameType == SQLITE_NULL ? 0 : nNameType == SQLITE_BLOB ? 2 : 1);
            row.strName = query.Text(2);
            row.kind = KindOf(query.Text(3));
            row.bSelected = query.Integer(4) != 0;
            row.nRowId = query.Integer(5);
        }
        return true;
    });
}

// Streams a query's rows (NODE_ID first) to onRow, in the table's order.
template <class OnRow>
void ForEachRow(const char* pszTable, const char* pszSql, OnRow&& onRow)
{
    AccessTable(pszTable, [&] {
        CLoaderQuery query(pszSql);
        while (query.Step())
            onRow(static_cast<int>(query.Integer(0)), query);
    });
}

// Puts nodes under one parent by the insertion rule (folder-like nodes after
// the last folder-like child, file-like nodes last), keeping both places so
// that each insertion costs the same however many children the parent has.
class CRuleAppender {
public:
    explicit CRuleAppender(CNode* pParent)
        : m_pParent(pParent), m_pLastFolder(pParent->GetLastChild(false)), m_pLast(pParent->GetLastChild(true))
    {
    }
    void Add(CNode* pNode)
    {
        if (pNode->m_bDocument) {
            m_pParent->InsertChild(pNode, m_pLast);
            m_pLast = pNode;
            return;
        }
        m_pParent->InsertChild(pNode, m_pLastFolder);
        if (m_pLast == m_pLastFolder)
            m_pLast = pNode;
        m_pLastFolder = pNode;
    }

private:
    CNode* m_pParent;
    CNode* m_pLastFolder;
    CNode* m_pLast;
};

// A node built by the load, with what it has taken of the other tables yet.
template <class TNode>
struct CLoaded {
    TNode* pNode = nullptr;
    bool bRecord = false;
    bool bDepend = false;
};
using CLoadedFiles = std::unordered_map<int, CLoaded<CProjectDoc>>;
using CLoadedProjects = std::unordered_map<int, CLoaded<CProject>>;

// Makes the node of one row; nullptr for a row of no known type.
CProjectNode* MakeNode(const CAreaRow& row)
{
    CProjectNode* pNode = nullptr;
    switch (row.kind) {
    case ERowKind::Project:
        pNode = new CProject(row.nNodeId, Trim(row.strName));
        break;
    case ERowKind::FixedFolder:
    case ERowKind::Subfolder: {
        auto* pFolder = new CProjectFolder(row.nNodeId, Trim(row.strName), WORK_NODE_FOLDER);
        pFolder->m_bFixed = row.kind == ERowKind::FixedFolder;
        pNode = pFolder;
        break;
    }
    case ERowKind::File:
        pNode = new CProjectDoc(row.nNodeId, Trim(row.strName));
        break;
    case ERowKind::None:
        return nullptr;
    }
    pNode->m_bSelected = row.bSelected;
    return pNode;
}

// Builds the subtree below pTop from the rows: below a project in node-id
// order, elsewhere in name order (then row order). Each parent's rows are
// taken once, whatever the links say, so rows that loop back are never built
// twice; no recursion, however deep the folders go.
void BuildTree(CProjectNode* pTop, std::vector<CAreaRow>& rows, CLoadedFiles& files, CLoadedProjects& projects)
{
    std::vector<std::uint32_t> order(rows.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const CAreaRow& ra = rows[a];
        const CAreaRow& rb = rows[b];
        if (ra.nParentId != rb.nParentId)
            return ra.nParentId < rb.nParentId;
        if (const int n = CompareNames(ra, rb); n != 0)
            return n < 0;
        return ra.nRowId < rb.nRowId;
    });
    // Each parent's rows are one run of the order.
    std::unordered_map<int, std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        while (j < order.size() && rows[order[j]].nParentId == rows[order[i]].nParentId)
            ++j;
        runs.emplace(rows[order[i]].nParentId, std::make_pair(i, j));
        i = j;
    }
    files.reserve(rows.size());

    std::vector<CProjectNode*> pending{pTop};
    std::vector<std::uint32_t> children;
    while (!pending.empty()) {
        CProjectNode* pParent = pending.back();
        pending.pop_back();
        auto run = runs.find(pParent->m_nNodeId);
        if (run == runs.end())
            continue;
        children.assign(order.begin() + static_cast<std::ptrdiff_t>(run->second.first),
                        order.begin() + static_cast<std::ptrdiff_t>(run->second.second));
        runs.erase(run);
        if (pParent->m_nNodeType == WORK_NODE_PROJECT)
            std::stable_sort(children.begin(), children.end(),
                             [&](std::uint32_t a, std::uint32_t b) { return rows[a].nNodeId < rows[b].nNodeId; });
        CRuleAppender appender(pParent);
        for (std::uint32_t index : children) {
            const CAreaRow& row = rows[index];
            // A row with id 0 would stand for the root itself.
            if (row.nNodeId == 0)
                continue;
            CProjectNode* pNode = MakeNode(row);
            if (pNode == nullptr)
                continue;
            appender.Add(pNode);
            if (pNode->IsFile()) {
                files.emplace(pNode->m_nNodeId, CLoaded<CProjectDoc>{static_cast<CProjectDoc*>(pNode)});
            } else {
                if (pNode->m_nNodeType == WORK_NODE_PROJECT)
                    projects.emplace(pNode->m_nNodeId, CLoaded<CProject>{static_cast<CProject*>(pNode)});
                pending.push_back(pNode);
            }
        }
    }
}

}  // namespace

void CProjectNode::LoadChildren()
{
    // A work file has no children; its row is never a parent.
    if (IsFile())
        return;
    std::vector<CAreaRow> rows;
    if (!ReadAreaRows(rows))
        return;
    CLoadedFiles files;
    CLoadedProjects projects;
    BuildTree(this, rows, files, projects);
    rows = std::vector<CAreaRow>();

    // A file takes the first ZU_WORKFILE row and the first Work Area
    // ZU_FileDepend row of its node id, a project the first reference naming it.
    ForEachRow("ZU_WORKFILE", "SELECT NODE_ID, FILENAME, REMARKS FROM ZU_WORKFILE ORDER BY rowid",
               [&](int nNodeId, const CLoaderQuery& row) {
                   auto it = files.find(nNodeId);
                   if (it == files.end() || it->second.bRecord)
                       return;
                   it->second.bRecord = true;
                   it->second.pNode->m_strFileName = row.Text(1);
                   it->second.pNode->m_strRemarks = row.Text(2);
               });
    ForEachRow("ZU_FileDepend", "SELECT NODE_ID, DEPEND_ID FROM ZU_FileDepend WHERE AREA=0 ORDER BY rowid",
               [&](int nNodeId, const CLoaderQuery& row) {
                   auto it = files.find(nNodeId);
                   if (it == files.end() || it->second.bDepend)
                       return;
                   it->second.bDepend = true;
                   it->second.pNode->m_nDependId = static_cast<int>(row.Integer(1));
               });
    ForEachRow("ZU_ProjectRef", "SELECT WORK_NODE_ID, PROJECT_REF FROM ZU_ProjectRef ORDER BY rowid",
               [&](int nNodeId, const CLoaderQuery& row) {
                   auto it = projects.find(nNodeId);
                   if (it == projects.end() || it->second.bRecord)
                       return;
                   it->second.bRecord = true;
                   it->second.pNode->m_strProjectRef = row.Text(1);
               });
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

// LeaveDependencyGroup inside a step: the group ids in memory come back when
// the step's rows roll back.
void LeaveDependencyGroup(CWorkStep& step, CProjectDoc* pFile)
{
    if (pFile == nullptr || pFile->m_nDependId == 0)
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

// A new node inserted into pParent inside a step: taken out of the tree again
// when the step fails.
void InsertInStep(CWorkStep& step, CProjectFolder* pParent, CProjectNode* pNode)
{
    pParent->InsertByRule(pNode);
    step.OnUndo([pParent, pNode] { pParent->RemoveChild(pNode); });
}

// A folder made on disk for a new node: removed again when the step fails,
// unless it was there before.
bool CreateFolderInStep(CWorkStep& step, const std::string& strPath)
{
    std::error_code ec;
    const bool bExisted = fs::exists(fs::symlink_status(strPath, ec));
    if (!CreateDirectoryPath(strPath))
        return false;
    if (!bExisted)
        step.OnUndo([strPath] {
            std::error_code ec2;
            fs::remove(strPath, ec2);
        });
    return true;
}

}  // namespace

CProjectNode* CProjectNode::CopyTo(CProjectFolder* pTarget)
{
    if (pTarget == nullptr || m_nNodeType == WORK_NODE_PROJECT || m_nNodeType == WORK_NODE_ROOT)
        return nullptr;

    if (IsFile()) {
        auto* pThis = static_cast<CProjectDoc*>(this);
        if (CProjectDoc* pExisting = pTarget->FindFile(pThis->m_strFileName)) {
            if (pExisting->GetCurrentSub() != 0) {
                ShowMessage(StrFormat("E8500 - %s is readonly.\nUnable to copy files.", m_strName.c_str()), MB_OK);
                return nullptr;
            }
            bool bKeepAttributes = true;
            if (GetWorkspaceDialogs().RunFileExistDlg(&bKeepAttributes) != IDOK)
                return nullptr;
            // The file found may be spelt otherwise: it is overwritten under the
            // name its row gives, never written beside it.
            const std::string strFrom = GetDiskPath();
            const std::string strDest = strFrom.empty() ? strFrom : pExisting->GetDiskPath();
            if (strDest.empty())
                return nullptr;
            if (!CopyDiskFile(strFrom, strDest)) {
                ShowMessage("E8501 - Unable to overwrite file.", MB_OK);
                return nullptr;
            }
            if (!bKeepAttributes) {
                CWorkStep step;
                const std::string strOldName = pExisting->m_strName;
                const std::string strOldFileName = pExisting->m_strFileName;
                const std::string strOldRemarks = pExisting->m_strRemarks;
                step.OnUndo([=] {
                    pExisting->m_strName = strOldName;
                    pExisting->m_strFileName = strOldFileName;
                    pExisting->m_strRemarks = strOldRemarks;
                });
                pExisting->m_strName = m_strName;
                pExisting->m_strFileName = pThis->m_strFileName;
                pExisting->m_strRemarks = pThis->m_strRemarks;
                if (!pExisting->SaveRecord(false)) {
                    step.Fail();
                    return nullptr;
                }
                if (!pExisting->SaveFileRecord(false)) {
                    ShowTableAccessError("ZU_WORKFILE");
                    step.Fail();
                    return nullptr;
                }
                LeaveDependencyGroup(step, pExisting);
                CopyLinkedAttributes(pThis, pExisting);
                // The disk file takes the new spelling with its row.
                if (pExisting->m_strFileName != strOldFileName) {
                    const std::string strNew = pExisting->GetPath(true);
                    if (strNew.empty() || !RenameNoReplace(strDest, strNew)) {
                        ShowMessage("E8501 - Unable to overwrite file.", MB_OK);
                        step.Fail();
                        return nullptr;
                    }
                    step.OnUndo([=] { RenameNoReplace(strNew, strDest); });
                }
                if (!step.Commit())
                    return nullptr;
            }
            return pExisting;
        }
        const int nNodeId = CProjectManager::GetNextNodeId();
        if (nNodeId == 0) {
            ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
            return nullptr;
        }
        const std::string strFrom = GetDiskPath();
        const std::string strFolder = strFrom.empty() ? strFrom : pTarget->GetDiskPath();
        if (strFolder.empty())
            return nullptr;
        const std::string strDest = strFolder + "/" + pThis->m_strFileName;
        if (!CopyDiskFile(strFrom, strDest)) {
            ShowMessage("E8501 - Unable to overwrite file.", MB_OK);
            return nullptr;
        }
        CWorkStep step;
        step.OnUndo([strDest] {
            std::error_code ec;
            fs::remove(strDest, ec);
        });
        auto* pCopy = new CProjectDoc(*pThis);
        pCopy->m_nNodeId = nNodeId;
        pCopy->m_bSelected = false;
        InsertInStep(step, pTarget, pCopy);
        // A node without its rows would hand its id out again.
        if (!pCopy->SaveRecord(true)) {
            step.Fail();
            return nullptr;
        }
        if (!pCopy->SaveFileRecord(true)) {
            ShowTableAccessError("ZU_WORKFILE");
            step.Fail();
            return nullptr;
        }
        CopyLinkedAttributes(pThis, pCopy);
        return step.Commit() ? pCopy : nullptr;
    }

    // A folder merges into a folder of the same name.
    CProjectFolder* pResult = pTarget->FolderExists(m_strName) ? pTarget->FindFolder(m_strName) : nullptr;
    if (pResult == nullptr) {
        const int nNodeId = CProjectManager::GetNextNodeId();
        if (nNodeId == 0) {
            ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
            return nullptr;
        }
        // This folder's own name must be one path component, like the target's.
        const std::string strFolder = GetDiskPath().empty() ? std::string() : pTarget->GetDiskPath();
        if (strFolder.empty())
            return nullptr;
        const std::string strDest = strFolder + "/" + m_strName;
        CWorkStep step;
        if (!CreateFolderInStep(step, strDest)) {
            ShowMessage(StrFormat("E8509 - Unable to create new folder %s.", strDest.c_str()), MB_OK);
            step.Fail();
            return nullptr;
        }
        pResult = new CProjectFolder(*static_cast<CProjectFolder*>(this));
        pResult->m_nNodeId = nNodeId;
        InsertInStep(step, pTarget, pResult);
        if (!pResult->SaveRecord(true)) {
            step.Fail();
            return nullptr;
        }
        if (!step.Commit())
            return nullptr;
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
        const bool bKeepGroup =
            pThis->m_nDependId != 0 && bSameFixedFolder &&
            ShowMessage("This file has a dependency link.\nnDo you want to keep the file dependency after the move?",
                        MB_YESNO | MB_ICONQUESTION) == IDYES;
        // Every disk path is settled before anything changes.
        std::string strFrom, strDest, strExisting;
        if (bMoveOnDisk) {
            strFrom = GetDiskPath();
            const std::string strFolder = strFrom.empty() ? strFrom : pTarget->GetDiskPath();
            if (strFolder.empty())
                return false;
            strDest = strFolder + "/" + pThis->m_strFileName;
            if (pExisting != nullptr && (strExisting = pExisting->GetDiskPath()).empty())
                return false;
        }

        CWorkStep step;
        if (pThis->m_nDependId != 0 && !bKeepGroup)
            LeaveDependencyGroup(step, pThis);
        if (pExisting != nullptr) {
            // The overwritten file goes with every row keyed by its id, so that a
            // later node given the same id inherits nothing.
            const bool bRowsGone =
                pExisting->RemoveAllRecipients() && pExisting->SetPayment(0.0, std::string()) &&
                AccessTableQuietly(false, [&] {
                    pExisting->SetChecklistItemId(std::string());
                    return true;
                }) &&
                pExisting->DeleteFileRecord();
            if (!bRowsGone)
                return step.Fail();
            LeaveDependencyGroup(step, pExisting);
            if (!pExisting->DeleteRecord(false))
                return step.Fail();
        }
        auto* pMoved = new CProjectDoc(*pThis);
        pMoved->m_bSelected = false;
        pMoved->m_nDependId = pThis->m_nDependId;
        InsertInStep(step, pTarget, pMoved);
        if (!pMoved->SaveRecord(false))
            return step.Fail();
        if (!bSameFixedFolder && GetWorkConfig().IsChecklistOn())
            AccessTableQuietly(false, [&] {
                pMoved->SetChecklistItemId(std::string());
                return true;
            });
        if (bMoveOnDisk) {
            // The file overwritten is set aside under its own spelling until the
            // rows are committed; the moved file keeps its own.
            std::string strAside;
            if (pExisting != nullptr) {
                strAside = SetAsideName(strExisting, pExisting->m_nNodeId);
                if (!RenameNoReplace(strExisting, strAside)) {
                    ShowMessage("E8504 - Unable to move file or folder.", MB_OK);
                    return step.Fail();
                }
                step.OnUndo([=] { RenameNoReplace(strAside, strExisting); });
                step.AfterCommit([=] {
                    std::error_code ec;
                    fs::remove(strAside, ec);
                });
            }
            if (!MoveDiskObject(strFrom, strDest)) {
                ShowMessage("E8504 - Unable to move file or folder.", MB_OK);
                return step.Fail();
            }
            step.OnUndo([=] { MoveDiskObject(strDest, strFrom); });
            if (pExisting != nullptr)
                SetFileReadOnly(strDest, false);
        }
        if (!step.Commit())
            return false;
        if (pExisting != nullptr)
            pTarget->RemoveChild(pExisting);
        return true;
    }

    // A folder.
    if (pTarget->FolderExists(m_strName)) {
        ShowMessage("E8503 - Unable to move folder.\nFolder already exists.", MB_OK);
        return false;
    }
    std::string strFrom, strDest;
    if (bMoveOnDisk) {
        strFrom = GetDiskPath();
        const std::string strFolder = strFrom.empty() ? strFrom : pTarget->GetDiskPath();
        if (strFolder.empty())
            return false;
        strDest = strFolder + "/" + m_strName;
    }
    CWorkStep step;
    auto* pMoved = new CProjectFolder(*static_cast<CProjectFolder*>(this));
    InsertInStep(step, pTarget, pMoved);
    if (!pMoved->SaveRecord(false))
        return step.Fail();
    if (bMoveOnDisk) {
        if (!MoveDiskObject(strFrom, strDest)) {
            ShowMessage("E8504 - Unable to move file or folder.", MB_OK);
            return step.Fail();
        }
        step.OnUndo([=] { MoveDiskObject(strDest, strFrom); });
    }
    if (!step.Commit())
        return false;
    // The disk move carried the contents already; the children keep their
    // parent's id, so their rows stay right whatever follows.
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
        if (!static_cast<CProjectNode*>(pChild)->MoveTo(pMoved, false))
            return false;
    return true;
}

// ---- delete ----------------------------------------------------------------------

namespace {

struct CDeleteFlags {
    bool bDeleteFile = false;
    bool bOnDisk = false;
    bool bMarkDeleted = false;
    bool bRemoveAssignments = false;
    bool bRemoveDependency = false;
    bool bDeleteFileRecord = false;
    bool bDeleteRecord = false;
};

// One delete: the nodes of the subtree are collected first, children before
// their parent, and each is then deleted on its own: its rows change in one
// step that goes with its disk step, and every message is shown after the
// commit (or rollback) of what came before it. The first node that is refused
// or fails ends the walk: it stays, with its disk object and rows as they
// were, and so do the nodes after it and every folder above it; what was
// deleted before stays deleted. The steps are committed in batches (a project
// of many thousand files would otherwise spend its time in commits); a batch
// whose commit fails puts every node of it back, on disk, in the rows and in
// the tree, and ends the walk too. The switches are read once for the whole walk.
class CDeleteWalk {
public:
    explicit CDeleteWalk(const CDeleteFlags& flags) : m_flags(flags)
    {
        if (flags.bRemoveAssignments) {
            CAppConfig& config = GetWorkConfig();
            m_bRecipientOn = config.IsRecipientOn();
            m_bBillingOn = config.IsBillingOn();
            m_bChecklistOn = config.IsChecklistOn();
        }
        if (flags.bMarkDeleted || flags.bDeleteRecord)
            m_bFolderChecklistOn = GetWorkConfig().IsChecklistOn();
    }

    // Deletes the children of pNode (with bChildren their subtrees first);
    // true when every one went.
    bool DeleteChildren(CProjectNode* pNode)
    {
        std::vector<CWalkEntry> order;
        for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
            Collect(static_cast<CProjectNode*>(pChild), order);
        Run(order);
        m_batch.Flush();
        return pNode->m_pFirstChild == nullptr;
    }

    // Deletes pChild, after its subtree when bWithChildren; true when it went.
    bool DeleteNode(CProjectNode* pChild, bool bWithChildren)
    {
        std::vector<CWalkEntry> order;
        if (bWithChildren)
            Collect(pChild, order);
        else
            order.push_back({pChild, false});
        return Run(order);
    }

private:
    struct CWalkEntry {
        CProjectNode* pNode;
        bool bChildrenWalked;
    };

    // Children before their parent, in child order.
    static void Collect(CProjectNode* pTop, std::vector<CWalkEntry>& order)
    {
        std::vector<std::pair<CProjectNode*, bool>> stack{{pTop, false}};
        while (!stack.empty()) {
            auto [pNode, bExpanded] = stack.back();
            stack.pop_back();
            if (bExpanded || pNode->m_pFirstChild == nullptr) {
                order.push_back({pNode, true});
                continue;
            }
            stack.push_back({pNode, true});
            std::vector<CProjectNode*> children;
            for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
                children.push_back(static_cast<CProjectNode*>(pChild));
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back({*it, false});
        }
    }

    // True when the last node of the order went; the first node that stays
    // ends the walk.
    bool Run(const std::vector<CWalkEntry>& order)
    {
        for (const CWalkEntry& entry : order) {
            // A folder one of whose children stayed stays too.
            if (entry.bChildrenWalked && HasChildLeft(entry.pNode))
                break;
            if (!DeleteOne(entry.pNode) || m_batch.HasFailed())
                break;
        }
        const CProjectNode* pLast = order.empty() ? nullptr : order.back().pNode;
        m_batch.Flush();
        return pLast != nullptr && m_gone.contains(pLast);
    }

    // A child still in the tree that has not gone with the batch.
    bool HasChildLeft(const CProjectNode* pNode) const
    {
        for (const CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
            if (!m_gone.contains(static_cast<const CProjectNode*>(pChild)))
                return true;
        return false;
    }

    bool DeleteOne(CProjectNode* pChild)
    {
        // On Linux the owner deletes a read-only file as easily as any other, so
        // the mark of an outstanding submission is tested here, for the child
        // and for any file left below a folder that would go with it on disk.
        const bool bFrozen = pChild->GetCurrentSub() != 0 ||
                             (!pChild->IsFile() && static_cast<CProjectFolder*>(pChild)->HasCurrentSubFiles());
        if (bFrozen) {
            ShowMessage(StrFormat("E8522 - %s is readonly, unable to carry out any operation on it.",
                                  pChild->m_strName.c_str()),
                        MB_OK);
            return false;
        }
        bool bDone = true;
        switch (pChild->m_nNodeType) {
        case WORK_NODE_FILE:
            bDone = DeleteFile(static_cast<CProjectDoc*>(pChild));
            break;
        case WORK_NODE_FOLDER:
            bDone = DeleteFolder(static_cast<CProjectFolder*>(pChild));
            break;
        case WORK_NODE_PROJECT:
            bDone = DeleteProject(static_cast<CProject*>(pChild));
            break;
        default: {
            CWorkStep step(&m_batch);
            LeaveWithStep(step, pChild);
            bDone = step.Commit();
            break;
        }
        }
        return bDone;
    }

    // The node leaves the tree with the commit that takes its step (children
    // first, as they were collected), or stays when that commit fails; handed
    // over with the step, so that a batch commit the step itself sets off
    // decides for it too.
    void LeaveWithStep(CWorkStep& step, CProjectNode* pNode)
    {
        m_gone.insert(pNode);
        step.OnUndo([this, pNode] { m_gone.erase(pNode); });
        step.AfterCommit([pNode] {
            UpdateWorkViews(HINT_WORK_NODE_REMOVING, pNode);
            pNode->m_pParent->RemoveChild(pNode);
        });
    }

    // The disk object at strPath is set aside in its folder; it comes back when
    // the step fails and goes for good once the rows are committed.
    static bool SetAside(CWorkStep& step, const std::string& strPath, int nNodeId)
    {
        const std::string strAside = SetAsideName(strPath, nNodeId);
        if (!RenameNoReplace(strPath, strAside))
            return false;
        step.OnUndo([=] { RenameNoReplace(strAside, strPath); });
        step.AfterCommit([strAside] {
            SetFileReadOnly(strAside, false);
            DeleteDirectoryTree(strAside);
            std::error_code ec;
            fs::remove(strAside, ec);
        });
        return true;
    }

    bool DeleteFile(CProjectDoc* pFile)
    {
        CDeleteFlags flags = m_flags;
        std::string strPath;
        bool bOnDisk = false;
        if (flags.bOnDisk) {
            if ((strPath = pFile->GetDiskPath()).empty())
                return false;
            std::error_code ec;
            bOnDisk = fs::exists(fs::symlink_status(strPath, ec));
        }
        std::string strParked;
        if (flags.bOnDisk && !flags.bDeleteFile) {
            strParked = GetParkedFilePath(pFile->m_nNodeId);
            std::error_code ec;
            if (!strParked.empty() && fs::exists(fs::symlink_status(strParked, ec))) {
                SetFileReadOnly(strParked, false);
                fs::remove(strParked, ec);
            }
            if (!bOnDisk) {
                // Asked before anything changes, with no lock held.
                const std::string strQuestion = "E8127 - Unable to locate Physical file:\n" + strPath +
                                                "\nDelete file from work area anyway?(File cannot be undeleted)";
                if (ShowMessage(strQuestion, MB_YESNO) != IDYES)
                    return false;
                flags.bMarkDeleted = false;
                flags.bRemoveAssignments = flags.bRemoveDependency = flags.bDeleteFileRecord = flags.bDeleteRecord =
                    true;
            }
        }

        CWorkStep step(&m_batch);
        // The rows: mark, then park.
        if (flags.bRemoveAssignments) {
            bool bRemoved = true;
            if (m_bRecipientOn)
                bRemoved = pFile->RemoveAllRecipients();
            if (bRemoved && m_bBillingOn)
                bRemoved = pFile->SetPayment(0.0, std::string());
            if (bRemoved && m_bChecklistOn)
                bRemoved = AccessTableQuietly(false, [&] {
                    pFile->SetChecklistItemId(std::string());
                    return true;
                });
            if (!bRemoved)
                return step.Fail();
        }
        if (flags.bRemoveDependency && pFile->m_nDependId != 0)
            LeaveDependencyGroup(step, pFile);
        if (flags.bDeleteFileRecord && !pFile->DeleteFileRecord()) {
            ShowTableAccessError("ZU_WORKFILE");
            return step.Fail();
        }
        if (flags.bDeleteRecord && !pFile->DeleteRecord(false))
            return step.Fail();
        if (flags.bMarkDeleted && !pFile->DeleteRecord(true))
            return step.Fail();

        if (bOnDisk && flags.bDeleteFile) {
            if (!SetAside(step, strPath, pFile->m_nNodeId)) {
                ShowMessage(StrFormat("E8506 - Unable to remove file '%s'.", pFile->m_strName.c_str()), MB_OK);
                return step.Fail();
            }
        } else if (bOnDisk && flags.bOnDisk) {
            if (strParked.empty() || !MoveDiskObject(strPath, strParked)) {
                ShowMessage("E8523 - Unable to delete file.", MB_OK);
                return step.Fail();
            }
            step.OnUndo([=] { MoveDiskObject(strParked, strPath); });
        }
        LeaveWithStep(step, pFile);
        return step.Commit();
    }

    bool DeleteFolder(CProjectFolder* pFolder)
    {
        std::string strPath;
        if (m_flags.bOnDisk && (strPath = pFolder->GetDiskPath()).empty())
            return false;
        CWorkStep step(&m_batch);
        // A fixed folder gives up its checklist with its rows, in the same step:
        // an undelete brings the folder back without it, as its files come back
        // without their items.
        if (m_bFolderChecklistOn && pFolder->m_bFixed && !ClearFolderChecklist(pFolder))
            return step.Fail();
        if (m_flags.bDeleteRecord && !pFolder->DeleteRecord(false))
            return step.Fail();
        if (m_flags.bMarkDeleted && !pFolder->DeleteRecord(true))
            return step.Fail();
        if (m_flags.bOnDisk && !SetAsideFolder(step, pFolder, strPath))
            return step.Fail();
        LeaveWithStep(step, pFolder);
        return step.Commit();
    }

    static bool ClearFolderChecklist(const CProjectFolder* pFolder)
    {
        return AccessTable("ZU_WorkFolder", [&] {
            DocDatabase().Execute("UPDATE ZU_WorkFolder SET CHECKLIST_ID=0 WHERE NODE_ID=?", {pFolder->m_nNodeId});
        });
    }

    // A folder's disk object goes with everything in it; only ever one
    // strictly below the work folder.
    static bool SetAsideFolder(CWorkStep& step, CProjectFolder* pFolder, const std::string& strPath)
    {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(strPath, ec)))
            return true;
        const CPalodinDoc* pDoc = GetWorkDocument();
        const bool bInside = pDoc != nullptr && !pDoc->m_strWorkFolder.empty() &&
                             fs::weakly_canonical(strPath, ec) != fs::weakly_canonical(pDoc->m_strWorkFolder, ec) &&
                             !ec;
        if (!bInside || !SetAside(step, strPath, pFolder->m_nNodeId)) {
            ShowMessage(StrFormat("E8505 - Unable to remove folder '%s'.", pFolder->m_strName.c_str()), MB_OK);
            return false;
        }
        return true;
    }

    bool DeleteProject(CProject* pProject)
    {
        const std::string strPath = pProject->GetDiskPath();
        if (strPath.empty())
            return false;
        CWorkStep step(&m_batch);
        CProjectRefRecord record;
        if (pProject->GetRecord(record)) {
            record.m_nWorkNodeId = 0;
            if (record.m_nSubmitNodeId == 0) {
                // In neither area any more: the profile and the reference go.
                if (!record.Delete())
                    return step.Fail();
                const CPalodinDoc* pDoc = GetWorkDocument();
                if (pDoc != nullptr && IsSafePathComponent(pProject->m_strName)) {
                    const std::string strProfile = pDoc->m_strProfileFolder + "/" + pProject->m_strName;
                    step.AfterCommit([strProfile] { DeleteDirectoryTree(strProfile); });
                }
            } else if (!record.Save()) {
                return step.Fail();
            }
        }
        if (!pProject->DeleteRecord(false))
            return step.Fail();
        if (!SetAsideFolder(step, pProject, strPath))
            return step.Fail();
        LeaveWithStep(step, pProject);
        return step.Commit();
    }

    CDeleteFlags m_flags;
    CWorkBatch m_batch;
    std::unordered_set<const CProjectNode*> m_gone;
    bool m_bRecipientOn = false;
    bool m_bBillingOn = false;
    bool m_bChecklistOn = false;
    // A fixed folder's checklist goes when its rows change (not for a delete
    // from the tree only, after a move that kept the rows).
    bool m_bFolderChecklistOn = false;
};

}  // namespace

bool CProjectNode::DeleteChildren(bool bDeleteFile, bool bOnDisk, bool bMarkDeleted, bool bRemoveAssignments,
                                  bool bRemoveDependency, bool bDeleteFileRecord, bool bDeleteRecord)
{
    CDeleteWalk walk({bDeleteFile, bOnDisk, bMarkDeleted, bRemoveAssignments, bRemoveDependency, bDeleteFileRecord,
                      bDeleteRecord});
    return walk.DeleteChildren(this);
}

bool CProjectNode::DeleteChild(CProjectNode* pChild, bool bDeleteChildren, bool bDeleteFile, bool bOnDisk,
                               bool bMarkDeleted, bool bRemoveAssignments, bool bRemoveDependency,
                               bool bDeleteFileRecord, bool bDeleteRecord)
{
    if (pChild == nullptr || pChild->m_pParent != this)
        return false;
    CDeleteWalk walk({bDeleteFile, bOnDisk, bMarkDeleted, bRemoveAssignments, bRemoveDependency, bDeleteFileRecord,
                      bDeleteRecord});
    return walk.DeleteNode(pChild, bDeleteChildren);
}

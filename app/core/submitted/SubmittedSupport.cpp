/*
 * Gives the import readers an undo for a half-made node and carries out deletions in the Submitted
 * Area so that tables, disk and tree stay in step. An undo object opens a transaction when it is
 * constructed, is told what the reader made, and reverses it on destruction unless the commit
 * succeeded. A deletion first collects everything it needs from the tree and the tables, then
 * moves the data into a holding entry, then removes the rows in one transaction. Only after that
 * commit does it discard the held data and change file attributes and nodes in memory.
 */
#include "SubmittedSupport.h"

#include "AppConfig.h"
#include "DbAccess.h"
#include "HoldingFolder.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Submission.h"
#include "SubmissionDoc.h"
#include "SubmissionProject.h"
#include "Utility.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectManager.h"
#include "workarea/WorkStep.h"
#include "ProjectRefRecord.h"

#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

std::string GetProfileFolder()
{
    const CPalodinDoc* pDoc = GetWorkDocument();
    return pDoc != nullptr ? pDoc->m_strProfileFolder : std::string();
}

bool EqualsNoCaseCollated(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// ---- the undo of a reader ---------------------------------------------------------

CReaderUndo::CReaderUndo()
{
    // An exception from the transaction ends here, so the object is still constructed but holds no
    // transaction. A reader has to ask IsOpen before it makes anything, since Commit can then only
    // return false.
    try {
        m_pTransaction = std::make_unique<CTransaction>(DocDatabase());
    } catch (const std::exception&) {
        ShowTableAccessError(SUBMIT_AREA_TABLE);
    }
}

CReaderUndo::~CReaderUndo()
{
    if (m_bDone)
        return;
    // The rows go first, then the node, then the disk object.
    m_pTransaction.reset();  // rolls the rows back
    if (m_pLinked != nullptr)
        UnlinkNode(m_pLinked);
    // symlink_status does not follow a link, so a link that stands at the path is removed itself
    // and the folder it points to is left alone. The error_code forms keep a disk error from
    // throwing out of the destructor.
    if (!m_strMade.empty()) {
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(m_strMade, ec)))
            DeleteDirectoryTree(m_strMade);
        else
            fs::remove(m_strMade, ec);
    }
}

bool CReaderUndo::Commit()
{
    if (!m_pTransaction)
        return false;
    try {
        m_pTransaction->Commit();
    } catch (const std::exception&) {
        // m_bDone stays false here, so the destructor still takes back the node and the disk
        // object.
        ShowTableAccessError(SUBMIT_AREA_TABLE);
        return false;
    }
    m_bDone = true;
    // Inside an import's unit the reader's savepoint is released, not committed:
    // the unit takes the node out and the made data away if it fails.
    if (CEnclosingUnit* pUnit = GetEnclosingUnit())
        pUnit->OnUndo([pLinked = m_pLinked, strMade = m_strMade] {
            // Works on its own copies of the pointer and the path, because the CReaderUndo may be
            // gone by the time the unit fails.
            if (pLinked != nullptr)
                UnlinkNode(pLinked);
            if (!strMade.empty()) {
                std::error_code ec;
                if (fs::is_directory(fs::symlink_status(strMade, ec)))
                    DeleteDirectoryTree(strMade);
                else
                    fs::remove(strMade, ec);
            }
        });
    return true;
}

bool CreateReaderFolder(const std::string& strPath, bool& bMade)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(strPath, ec);
    // A link or a plain file at the path counts as found, and the function then returns false
    // because it is not a folder. bMade is set before the folder is created, so it has a meaning
    // only when the function returns true.
    bMade = !fs::exists(status);
    if (!bMade)
        return fs::is_directory(status);
    return CreateDirectoryPath(strPath);
}

// ---- deletion -----------------------------------------------------------------------

namespace {

SubmitDeleteHook g_deleteHook;

void RunHook(ESubmitDeleteStep step)
{
    if (g_deleteHook)
        g_deleteHook(step);
}

// What is to happen to one project's reference row, worked out before the transaction starts and
// applied inside it.
struct CProjectRefChange {
    int nNodeId = 0;
    std::string strProjectRef;
    bool bRowExists = false;
    bool bDeleteRow = false;
};

}  // namespace

void SetSubmitDeleteHook(SubmitDeleteHook hook)
{
    g_deleteHook = std::move(hook);
}

void DeleteSubmittedRows(CDatabase& db, const std::vector<int>& ids, const char*& pszTable, bool bSubmissionRefs)
{
    // The ids travel as one JSON array in a single parameter, which json_each unpacks, so the same
    // statement text serves one id or thousands.
    const CDbParams subtree{JsonIdArray(ids)};
    // Rows keyed by the node id go whatever the switches say: ids are
    // reused, and a later node must not inherit them.
    const struct {
        // Points to a string with static lifetime, so the name handed out through the parameter
        // stays valid after this table of statements is gone.
        const char* pszTable;
        const char* pszSql;
    } deletes[] = {
        {"ZU_SUBMITFOLDER", "DELETE FROM ZU_SUBMITFOLDER WHERE NODE_ID IN (SELECT value FROM json_each(?))"},
        {"ZU_SubmissionRef", "DELETE FROM ZU_SUBMISSIONREF WHERE NODE_ID IN (SELECT value FROM json_each(?))"},
        {"ZU_SUBMITFILE", "DELETE FROM ZU_SUBMITFILE WHERE NODE_ID IN (SELECT value FROM json_each(?))"},
        {"ZU_RecipientAssign",
         "DELETE FROM ZU_RecipientAssign WHERE TYPE=1 AND NODE_ID IN (SELECT value FROM json_each(?))"},
        {"ZU_BILL", "DELETE FROM ZU_BILL WHERE TYPE=1 AND NODE_ID IN (SELECT value FROM json_each(?))"},
        {"ZU_FileDepend", "DELETE FROM ZU_FileDepend WHERE AREA=1 AND NODE_ID IN (SELECT value FROM json_each(?))"},
        {SUBMIT_AREA_TABLE, "DELETE FROM ZU_SUBMITAREA WHERE NODE_ID IN (SELECT value FROM json_each(?))"},
    };
    for (const auto& step : deletes) {
        if (!bSubmissionRefs && step.pszTable == std::string_view("ZU_SubmissionRef"))
            continue;
        // Set before the statement runs, so that after an exception the caller's message names the
        // table that failed.
        pszTable = step.pszTable;
        db.Execute(step.pszSql, subtree);
    }
}

std::vector<int> ReadSubmittedSubtreeIds(CDatabase& db, int nTopId)
{
    // The walk starts from the given id itself, so that id is in the result even when it has no
    // row. With rows 30 below 2 and 31 below 30, the top id 2 gives 2, 30 and 31.
    std::vector<int> ids;
    // UNION, not UNION ALL: rows that loop back end the walk. A row set aside
    // names itself as parent and is never reached from another.
    for (const CDbRow& row : db.Query("WITH RECURSIVE t(id) AS (SELECT ? UNION SELECT a.NODE_ID FROM ZU_SUBMITAREA a "
                                      "JOIN t ON a.PARENT_NODEID = t.id WHERE a.NODE_ID <> a.PARENT_NODEID) "
                                      "SELECT id FROM t",
                                      {nTopId}))
        ids.push_back(static_cast<int>(row[0].AsInteger()));
    return ids;
}

bool RunSubmitDeletion(CSubmissionNode* pTop, bool bRemoveUnusedProfile)
{
    // The subtree, the top first.
    std::vector<CSubmissionNode*> nodes{pTop};
    // The list grows while it is walked, which is why the loop uses an index: push_back may move
    // the elements and would invalidate an iterator. Each node appends its children, so parents
    // come before their children.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (CNode* pChild = nodes[i]->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
            nodes.push_back(static_cast<CSubmissionNode*>(pChild));
    std::vector<int> ids;
    std::set<const CNode*> inSubtree;
    for (CSubmissionNode* pNode : nodes) {
        ids.push_back(pNode->m_nNodeId);
        inSubtree.insert(pNode);
    }

    // Outstanding submissions take their Work Area marks with them.
    std::vector<int> outstanding;
    for (CSubmissionNode* pNode : nodes)
        if (pNode->m_nNodeType == SUBMIT_NODE_SUBMISSION && static_cast<CSubmission*>(pNode)->IsOutstanding())
            outstanding.push_back(pNode->m_nNodeId);
    CPalodinDoc* pDoc = GetWorkDocument();
    auto* pWorkRoot = pDoc != nullptr ? static_cast<CProjectManager*>(pDoc->m_pWorkArea) : nullptr;
    CWorkNodeList marked;
    CWorkFileList unmarked;
    if (!outstanding.empty() && pWorkRoot != nullptr) {
        std::set<int> markedFiles;
        // Has to be read before the transaction, which sets CURRENT_SUB to 0 and so loses which
        // files belonged to these submissions. The ids are matched with the Work Area's nodes
        // below.
        AccessTable("ZU_WORKAREA", [&] {
            for (const CDbRow& row : DocDatabase().Query(
                     "SELECT NODE_ID FROM ZU_WORKAREA WHERE CURRENT_SUB IN (SELECT value FROM json_each(?))",
                     {JsonIdArray(outstanding)}))
                markedFiles.insert(static_cast<int>(row[0].AsInteger()));
        });
        for (CSubmissionNode* pNode : nodes)
            if (std::find(outstanding.begin(), outstanding.end(), pNode->m_nNodeId) != outstanding.end())
                pWorkRoot->GetSubmissionFolders(pNode, marked);
        CWorkFileList files;
        pWorkRoot->GetFiles(files, true, WORK_FILES_ALL);
        for (CProjectDoc* pFile : files)
            if (markedFiles.contains(pFile->m_nNodeId))
                unmarked.push_back(pFile);
    }

    // Projects: their reference rows, and the profile when no area keeps them.
    std::vector<CProjectRefChange> refChanges;
    std::string strProfileToRemove;
    for (CSubmissionNode* pNode : nodes) {
        if (pNode->m_nNodeType != SUBMIT_NODE_PROJECT)
            continue;
        auto* pProject = static_cast<CSubmissionProject*>(pNode);
        CProjectRefChange change;
        change.nNodeId = pProject->m_nNodeId;
        change.strProjectRef = pProject->m_strProjectRef;
        CProjectRefRecord record;
        change.bRowExists = !pProject->m_strProjectRef.empty() && pProject->GetRecord(record);
        // The row is shared with the Work Area. With work node id 0 nobody else uses it and it is
        // deleted; with work node id 5 it stays and only its SUBMIT_NODE_ID is cleared.
        change.bDeleteRow = change.bRowExists && record.m_nWorkNodeId == 0;
        // The name becomes part of a path that is moved away, so it must be a single safe
        // component, and an empty profile folder must not turn the path into one below the root.
        if (pProject == pTop && bRemoveUnusedProfile && change.bDeleteRow && IsSafePathComponent(pProject->m_strName) &&
            !GetProfileFolder().empty())
            strProfileToRemove = GetProfileFolder() + "/" + pProject->m_strName;
        refChanges.push_back(change);
    }

    // Dependency groups: a file left alone in its group below its fixed folder
    // leaves it too.
    std::vector<CSubmissionDoc*> loners;
    {
        // A dependency id is looked at per fixed folder, hence the pair as key. If group 4 holds
        // two files and one is deleted, the other is the single survivor and loses its group; with
        // three files and one deleted, two survive and the group stays.
        std::set<std::pair<CSubmissionFolder*, int>> groups;
        for (CSubmissionNode* pNode : nodes)
            if (pNode->IsFile() && static_cast<CSubmissionDoc*>(pNode)->m_nDependId != 0)
                groups.emplace(pNode->GetFixedFolder(), static_cast<CSubmissionDoc*>(pNode)->m_nDependId);
        for (const auto& [pFixed, nDependId] : groups) {
            if (pFixed == nullptr)
                continue;
            CSubmitFileList files;
            pFixed->GetFiles(files);
            std::vector<CSubmissionDoc*> survivors;
            for (CSubmissionDoc* pFile : files)
                if (pFile->m_nDependId == nDependId && !inSubtree.contains(pFile))
                    survivors.push_back(pFile);
            if (survivors.size() == 1)
                loners.push_back(survivors.front());
        }
    }

    // The data leaves its place in one rename; nothing has changed when that fails.
    CHolding holding(HOLDING_AREA_SUBMIT, pTop->m_nNodeId);
    // Brings back whatever was held before the failing step, so a profile that cannot be held also
    // returns the node's data to its place.
    const auto failHold = [&] {
        holding.Restore();
        ShowMessage(StrFormat(pTop->IsFile() ? E8506_TEXT : E8505_TEXT, pTop->m_strName.c_str()), MB_OK);
        return false;
    };
    if (!holding.Hold(pTop->GetDiskPath(), HOLDING_PART_NODE))
        return failHold();
    if (!strProfileToRemove.empty() && !holding.Hold(strProfileToRemove, HOLDING_PART_PROFILE))
        return failHold();
    std::vector<int> unmarkIds;
    for (CProjectDoc* pFile : unmarked)
        unmarkIds.push_back(pFile->m_nNodeId);
    // Written while the deletion can still be given up, since no row has changed yet.
    if (!holding.WriteIds(HOLDING_PART_UNMARK, unmarkIds))
        return failHold();

    // Every row of the subtree, the references and the marks, together.
    const char* pszTable = SUBMIT_AREA_TABLE;
    try {
        RunHook(ESubmitDeleteStep::Held);
        CDatabase& db = DocDatabase();
        CTransaction transaction(db);
        DeleteSubmittedRows(db, ids, pszTable);
        pszTable = "ZU_FileDepend";
        for (CSubmissionDoc* pFile : loners)
            db.Execute("DELETE FROM ZU_FileDepend WHERE NODE_ID=? AND AREA=1", {pFile->m_nNodeId});
        pszTable = "ZU_ProjectRef";
        for (const CProjectRefChange& change : refChanges) {
            // Found by node id and not by reference, so it also covers a project whose reference
            // is empty.
            db.Execute("UPDATE ZU_ProjectRef SET SUBMIT_NODE_ID=0 WHERE SUBMIT_NODE_ID=?", {change.nNodeId});
            if (change.bDeleteRow)
                db.Execute("DELETE FROM ZU_ProjectRef WHERE PROJECT_REF=?", {change.strProjectRef});
        }
        pszTable = "ZU_WORKAREA";
        for (int nSubId : outstanding)
            db.Execute("UPDATE ZU_WORKAREA SET CURRENT_SUB=0 WHERE CURRENT_SUB=?", {nSubId});
        // A commit that fails belongs to no single statement; its message names the area table.
        pszTable = SUBMIT_AREA_TABLE;
        RunHook(ESubmitDeleteStep::BeforeCommit);
        transaction.Commit();
    } catch (const std::exception&) {
        // The transaction was destroyed when the exception left the try block, so the rows are
        // already rolled back when the data returns.
        holding.Restore();
        ShowTableAccessError(pszTable);
        return false;
    }
    RunHook(ESubmitDeleteStep::Committed);

    // What the commit made final. A held entry that cannot go now goes at the next start.
    holding.Discard();
    // File attributes and fields in memory are not covered by a rollback, so they change only now
    // that the rows are final.
    for (CProjectDoc* pFile : unmarked)
        SetFileReadOnly(pFile->GetPath(true), false);
    for (CSubmissionDoc* pFile : loners)
        pFile->m_nDependId = 0;
    for (CProjectNode* pFolder : marked)
        UpdateWorkViews(HINT_WORK_NODE_CHANGED, pFolder);
    return true;
}

// The freeze of a submission: what was sent is copied into the Submitted Area
// and leaves the Work Area, as one change of disk and tables.
//
// Order: (1) what an earlier, interrupted freeze left below the submission is
// held and its rows go; (2) the submitted folders and read-only copies are
// made; (3) the submitted work files and the work folders they empty are held;
// (4) one transaction writes the submitted rows, deletes the work rows, clears
// the submission's marks and records "SUCCESS". Only after the commit is the
// held data deleted and the trees told. A failure before the commit rolls the
// rows back, removes what (2) made and puts the held data back, so the
// submission stays outstanding and can be frozen again. A run that ends midway
// leaves the entry "work-<submission id>" in the holding folder; the next start
// completes or undoes it by the submission's STATUS.
#include "SubmissionManager.h"

#include "AppConfig.h"
#include "DbAccess.h"
#include "HoldingFolder.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Submission.h"
#include "SubmittedSupport.h"
#include "Utility.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"
#include "workarea/SubmittedCopy.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kE8113[] = "E8113 - Unable to create new folder in submitted area:\n%s .";

FreezeHook g_freezeHook;

void RunHook(EFreezeStep step)
{
    if (g_freezeHook)
        g_freezeHook(step);
}

// Part names of a freeze's holding entry: a leftover submitted node, a folder
// below the submission that no node stands for, a work file, a work folder.
std::string StalePart(int nNodeId)
{
    return "s" + std::to_string(nNodeId);
}
std::string StrayPart(int nIndex)
{
    return "x" + std::to_string(nIndex);
}
std::string WorkFilePart(int nNodeId)
{
    return "w" + std::to_string(nNodeId);
}
std::string WorkFolderPart(int nNodeId)
{
    return "d" + std::to_string(nNodeId);
}

void CollectSubtreeIds(const CNode* pTop, std::vector<int>& ids)
{
    std::vector<const CNode*> stack{pTop};
    while (!stack.empty()) {
        const CNode* p = stack.back();
        stack.pop_back();
        ids.push_back(p->m_nNodeId);
        for (const CNode* pChild = p->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
            stack.push_back(pChild);
    }
}

// Message boxes while the freeze holds its transaction are shown after the
// commit or the rollback, so that no other process of the suite waits on the
// database while the user reads them. Questions are asked at once.
class CDeferredMessages final : public CPrompter {
public:
    CDeferredMessages() : m_pPrevious(&GetPrompter()) { SetPrompter(this); }
    ~CDeferredMessages() override { Flush(); }
    CDeferredMessages(const CDeferredMessages&) = delete;
    CDeferredMessages& operator=(const CDeferredMessages&) = delete;

    int Show(const std::string& text, unsigned type, const std::string& caption) override
    {
        if ((type & MB_TYPEMASK) != MB_OK)
            return m_pPrevious->Show(text, type, caption);
        m_messages.push_back({text, type, caption});
        return IDOK;
    }

    void Flush()
    {
        if (m_pPrevious == nullptr)
            return;
        SetPrompter(m_pPrevious);
        CPrompter* pPrompter = m_pPrevious;
        m_pPrevious = nullptr;
        for (const CMessage& message : m_messages)
            pPrompter->Show(message.text, message.type, message.caption);
        m_messages.clear();
    }

private:
    struct CMessage {
        std::string text;
        unsigned type;
        std::string caption;
    };
    CPrompter* m_pPrevious;
    std::vector<CMessage> m_messages;
};

// A leftover node taken out of the tree, with the sibling it followed.
struct CStaleNode {
    CNode* pNode = nullptr;
    CNode* pAfter = nullptr;
};

// The work side of one freeze: the marked files and the folders they leave
// empty, in the order they are held (each folder after what lay in it).
struct CWorkRemoval {
    std::set<int> marked;             // every node marked with the submission
    std::vector<CProjectNode*> nodes;  // held, bottom-up
    std::set<int> ids;
};

class CFreezeFailure : public std::runtime_error {
public:
    CFreezeFailure() : std::runtime_error("freeze failed") {}
};

class CFreeze {
public:
    CFreeze(CSubmissionManager& root, CSubmission& submission, const CWorkFolderList& folders)
        : m_root(root), m_submission(submission), m_folders(folders), m_nSubId(submission.m_nNodeId),
          m_holding(HOLDING_AREA_WORK, submission.m_nNodeId)
    {
        CAppConfig& config = GetWorkConfig();
        m_bProjectOn = config.IsProjectOn();
        m_bRemoveEmptyFolders = config.IsRemoveEmptySubmitFolderOn();
    }

    bool Run();

private:
    void TakeLeftovers(CDatabase& db);
    CSubmissionFolder* EnsureAncestors(CProjectFolder* pFolder);
    bool PlanFolder(CProjectFolder* pFolder);
    void HoldWork(CProjectNode* pNode, const std::string& strPart);
    void WriteWorkRows(CDatabase& db);
    void Undo();
    void Complete();

    CSubmissionManager& m_root;
    CSubmission& m_submission;
    const CWorkFolderList& m_folders;
    const int m_nSubId;
    bool m_bProjectOn = false;
    bool m_bRemoveEmptyFolders = false;

    CHolding m_holding;
    CSubmittedCopy m_made;
    std::vector<CStaleNode> m_stale;
    CWorkRemoval m_removal;
    std::vector<CProjectDoc*> m_loners;          // left alone in their dependency group
    std::vector<CProjectFolder*> m_unselected;   // checkable listed folders that stay
    const char* m_pszTable = SUBMIT_AREA_TABLE;  // the table of the statement running
};

// (1) Everything below an outstanding submission is what an earlier freeze
// left: its nodes and rows, and folders that no node stands for.
void CFreeze::TakeLeftovers(CDatabase& db)
{
    std::vector<int> ids;
    while (CNode* pChild = m_submission.m_pFirstChild) {
        auto* pNode = static_cast<CSubmissionNode*>(pChild);
        CollectSubtreeIds(pNode, ids);
        if (!m_holding.Hold(pNode->GetDiskPath(), StalePart(pNode->m_nNodeId).c_str())) {
            ShowMessage(StrFormat(pNode->IsFile() ? E8506_TEXT : E8505_TEXT, pNode->m_strName.c_str()), MB_OK);
            throw CFreezeFailure();
        }
        m_stale.push_back({pNode, m_stale.empty() ? nullptr : m_stale.back().pNode});
        UnlinkNode(pNode);
    }
    const std::string strFolder = m_submission.GetDiskPath();
    if (!strFolder.empty()) {
        std::error_code ec;
        std::vector<fs::path> strays;
        for (const fs::directory_entry& entry : fs::directory_iterator(strFolder, ec))
            if (fs::is_directory(entry.symlink_status(ec)))
                strays.push_back(entry.path());
        std::sort(strays.begin(), strays.end());
        int nIndex = 0;
        for (const fs::path& stray : strays)
            if (!m_holding.Hold(stray.string(), StrayPart(++nIndex).c_str())) {
                ShowMessage(StrFormat(E8505_TEXT, stray.filename().string().c_str()), MB_OK);
                throw CFreezeFailure();
            }
    }
    if (ids.empty())
        return;
    // The rows of the nodes below the submission; reference rows belong to
    // submissions and stay.
    DeleteSubmittedRows(db, ids, m_pszTable, false);
}

// (2) The submitted folders of the work folder's ancestors below its project
// (below the root without projects), found or made from the submission down;
// the deepest of them, or the submission itself.
CSubmissionFolder* CFreeze::EnsureAncestors(CProjectFolder* pFolder)
{
    std::vector<CProjectFolder*> ancestors;
    for (CNode* p = pFolder->m_pParent; p != nullptr; p = p->m_pParent) {
        auto* pWork = static_cast<CProjectNode*>(p);
        if (pWork->m_nNodeType == WORK_NODE_ROOT || (m_bProjectOn && pWork->m_nNodeType == WORK_NODE_PROJECT))
            break;
        ancestors.push_back(static_cast<CProjectFolder*>(pWork));
    }
    CSubmissionFolder* pTarget = &m_submission;
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        CProjectFolder* pAncestor = *it;
        if (CSubmissionFolder* pFound = pTarget->FindFolder(pAncestor->m_strName)) {
            pTarget = pFound;
            continue;
        }
        const std::string strParent = pTarget->GetDiskPath();
        const std::string strPath = strParent + "/" + pAncestor->m_strName;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(strPath, ec);
        if (strParent.empty() || !IsSafePathComponent(pAncestor->m_strName) || pTarget->IsNameTaken(pAncestor->m_strName) ||
            (fs::exists(status) && !fs::is_directory(status)) || !CreateDirectoryPath(strPath)) {
            ShowMessage(StrFormat(kE8113, strPath.c_str()), MB_OK);
            throw CFreezeFailure();
        }
        if (!fs::exists(status))
            m_made.diskObjects.push_back(strPath);
        const int nNodeId = CSubmissionManager::GetNextNodeId();
        if (nNodeId == 0) {
            ShowMessage(SUBMIT_NO_NODE_ID_TEXT, MB_OK);
            throw CFreezeFailure();
        }
        auto* pNew = new CSubmissionFolder(nNodeId, pAncestor->m_strName, SUBMIT_NODE_FOLDER);
        pNew->m_bFixed = pAncestor->m_bFixed;
        pTarget->InsertByRule(pNew);
        m_made.nodes.push_back(pNew);
        if (!pNew->SaveRecord(true) ||
            !pNew->SetField("ORIGINAL_NAME", CFieldValue::Text(pAncestor->GetOriginalName())) ||
            !pNew->SetField("ORIGINAL_NODEID", CFieldValue::Long(pAncestor->GetOriginalNodeId())) ||
            !pNew->SetField("FROM", CFieldValue::Byte(pAncestor->GetFrom())) ||
            !pNew->SetField("CHECKABLE", CFieldValue::Bool(pAncestor->IsCheckable())))
            throw CFreezeFailure();
        pTarget = pNew;
    }
    return pTarget;
}

void CFreeze::HoldWork(CProjectNode* pNode, const std::string& strPart)
{
    if (!m_holding.Hold(pNode->GetPath(true), strPart.c_str())) {
        ShowMessage(StrFormat(pNode->IsFile() ? E8506_TEXT : E8505_TEXT, pNode->m_strName.c_str()), MB_OK);
        throw CFreezeFailure();
    }
    m_removal.nodes.push_back(pNode);
    m_removal.ids.insert(pNode->m_nNodeId);
}

// (3) Holds the folder's submitted files and the subfolders they leave empty;
// true when nothing of the folder stays. A subfolder goes when nothing is left
// in it (a fixed one only with RemoveEmptySubmitFolder_On) and its disk folder
// holds nothing the Work Area does not know.
bool CFreeze::PlanFolder(CProjectFolder* pFolder)
{
    bool bAllGo = true;
    for (CNode* pChild = pFolder->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CProjectNode*>(pChild);
        if (pNode->IsFile()) {
            if (m_removal.marked.contains(pNode->m_nNodeId))
                HoldWork(pNode, WorkFilePart(pNode->m_nNodeId));
            else
                bAllGo = false;
            continue;
        }
        auto* pSub = static_cast<CProjectFolder*>(pNode);
        if (PlanFolder(pSub) && pSub->m_nNodeType == WORK_NODE_FOLDER && (!pSub->m_bFixed || m_bRemoveEmptyFolders) &&
            IsFolderEmpty(pSub->GetPath(true)))
            HoldWork(pSub, WorkFolderPart(pSub->m_nNodeId));
        else
            bAllGo = false;
    }
    return bAllGo;
}

// (4) The Work Area's part of the transaction.
void CFreeze::WriteWorkRows(CDatabase& db)
{
    std::vector<int> ids(m_removal.ids.begin(), m_removal.ids.end());
    // A file left alone in its dependency group below its fixed folder leaves it too.
    std::set<std::pair<CProjectFolder*, int>> groups;
    for (CProjectNode* pNode : m_removal.nodes)
        if (pNode->IsFile() && static_cast<CProjectDoc*>(pNode)->m_nDependId != 0)
            groups.emplace(pNode->GetFixedFolder(), static_cast<CProjectDoc*>(pNode)->m_nDependId);
    for (const auto& [pFixed, nDependId] : groups) {
        if (pFixed == nullptr)
            continue;
        CWorkFileList files;
        pFixed->GetFiles(files, true, WORK_FILES_ALL);
        std::vector<CProjectDoc*> survivors;
        for (CProjectDoc* pFile : files)
            if (pFile->m_nDependId == nDependId && !m_removal.ids.contains(pFile->m_nNodeId))
                survivors.push_back(pFile);
        if (survivors.size() == 1)
            m_loners.push_back(survivors.front());
    }

    const CDbParams removed{JsonIdArray(ids)};
    // Every row keyed by a removed id goes, whatever the switches say: ids are
    // reused, and a later node must not inherit them.
    const struct {
        const char* pszTable;
        const char* pszSql;
    } deletes[] = {
        {"ZU_RecipientAssign",
         "DELETE FROM ZU_RecipientAssign WHERE TYPE=0 AND NODE_ID IN (SELECT value FROM json_each(?))"},
        {"ZU_BILL", "DELETE FROM ZU_BILL WHERE TYPE=0 AND NODE_ID IN (SELECT value FROM json_each(?))"},
        {"ZU_ChecklistAssign", "DELETE FROM ZU_ChecklistAssign WHERE NODE_ID IN (SELECT value FROM json_each(?))"},
        {"ZU_FileDepend", "DELETE FROM ZU_FileDepend WHERE AREA=0 AND NODE_ID IN (SELECT value FROM json_each(?))"},
        {"ZU_WORKFILE", "DELETE FROM ZU_WORKFILE WHERE NODE_ID IN (SELECT value FROM json_each(?))"},
        {"ZU_WorkFolder", "DELETE FROM ZU_WorkFolder WHERE NODE_ID IN (SELECT value FROM json_each(?))"},
        {"ZU_WORKAREA", "DELETE FROM ZU_WORKAREA WHERE NODE_ID IN (SELECT value FROM json_each(?))"},
    };
    for (const auto& step : deletes) {
        m_pszTable = step.pszTable;
        db.Execute(step.pszSql, removed);
    }
    m_pszTable = "ZU_FileDepend";
    for (CProjectDoc* pFile : m_loners)
        db.Execute("DELETE FROM ZU_FileDepend WHERE AREA=0 AND NODE_ID=?", {pFile->m_nNodeId});
    m_pszTable = "ZU_WORKAREA";
    db.Execute("UPDATE ZU_WORKAREA SET CURRENT_SUB=0 WHERE CURRENT_SUB=?", {m_nSubId});
    for (CProjectFolder* pFolder : m_folders)
        if (!m_removal.ids.contains(pFolder->m_nNodeId) && pFolder->IsCheckable()) {
            db.Execute("UPDATE ZU_WORKAREA SET SELECTED=0 WHERE NODE_ID=?", {pFolder->m_nNodeId});
            m_unselected.push_back(pFolder);
        }
}

bool CFreeze::Run()
{
    CPalodinDoc* pDoc = GetWorkDocument();
    auto* pWorkRoot = pDoc != nullptr ? static_cast<CProjectManager*>(pDoc->m_pWorkArea) : nullptr;
    if (pWorkRoot == nullptr || m_folders.empty())
        return false;
    for (CProjectFolder* pFolder : m_folders)
        if (pFolder == nullptr || !pFolder->IsDescendantOf(pWorkRoot))
            return false;

    bool bCommitted = false;
    {
        CDeferredMessages deferred;
        try {
            CDatabase& db = DocDatabase();
            CTransaction transaction(db);
            for (const CDbRow& row : db.Query("SELECT NODE_ID FROM ZU_WORKAREA WHERE CURRENT_SUB=?", {m_nSubId}))
                m_removal.marked.insert(static_cast<int>(row[0].AsInteger()));

            TakeLeftovers(db);
            for (CProjectFolder* pFolder : m_folders)
                if (!pFolder->CopyToSubmittedArea(EnsureAncestors(pFolder), m_made))
                    throw CFreezeFailure();
            RunHook(EFreezeStep::Copied);

            for (CProjectFolder* pFolder : m_folders) {
                if (m_removal.ids.contains(pFolder->m_nNodeId))
                    continue;
                // A listed folder left empty goes only with RemoveEmptySubmitFolder_On;
                // a project never goes with a freeze.
                if (PlanFolder(pFolder) && m_bRemoveEmptyFolders && pFolder->m_nNodeType == WORK_NODE_FOLDER &&
                    IsFolderEmpty(pFolder->GetPath(true)))
                    HoldWork(pFolder, WorkFolderPart(pFolder->m_nNodeId));
            }
            RunHook(EFreezeStep::Held);

            WriteWorkRows(db);
            m_pszTable = "ZU_SubmissionRef";
            db.Execute("UPDATE ZU_SUBMISSIONREF SET STATUS=? WHERE NODE_ID=?", {SUBMISSION_STATUS_SUCCESS, m_nSubId});
            RunHook(EFreezeStep::BeforeCommit);
            transaction.Commit();
            bCommitted = true;
        } catch (const CFreezeFailure&) {
            // Its message has been shown.
        } catch (const std::exception&) {
            ShowTableAccessError(m_pszTable);
        }
        if (!bCommitted)
            Undo();
        // The deferred messages are shown here, after the commit or the rollback.
    }
    if (!bCommitted)
        return false;
    RunHook(EFreezeStep::Committed);
    Complete();
    return true;
}

void CFreeze::Undo()
{
    UndoSubmittedCopy(m_made);
    m_holding.Restore();
    for (const CStaleNode& stale : m_stale)
        m_submission.InsertChild(stale.pNode, stale.pAfter);
    m_stale.clear();
}

void CFreeze::Complete()
{
    // A held work file is another name of its frozen copy: the entry goes
    // without any file's mode being touched. One that cannot go now goes at
    // the next start.
    if (DeleteTreeKeepingFileModes(m_holding.GetPath()))
        m_holding.Discard();
    for (const CStaleNode& stale : m_stale)
        delete stale.pNode;
    m_stale.clear();
    UpdateWorkViews(HINT_SUBMIT_CHILDREN_CHANGED, &m_submission);

    for (CProjectDoc* pFile : m_loners)
        pFile->m_nDependId = 0;
    // The listed folders that stay, told before any node goes (a listed folder may go).
    std::vector<CProjectFolder*> staying;
    for (CProjectFolder* pFolder : m_folders)
        if (!m_removal.ids.contains(pFolder->m_nNodeId))
            staying.push_back(pFolder);
    for (CProjectNode* pNode : m_removal.nodes) {
        UpdateWorkViews(HINT_WORK_NODE_REMOVING, pNode);
        pNode->m_pParent->RemoveChild(pNode);
    }
    for (CProjectFolder* pFolder : m_unselected) {
        pFolder->m_bSelected = false;
        UpdateWorkViews(HINT_WORK_CHILDREN_SELECTED, pFolder);
    }
    for (CProjectFolder* pFolder : staying)
        UpdateWorkViews(HINT_WORK_NODE_CHANGED, pFolder);

    // A file marked with the submission outside its folders is free again.
    if (CPalodinDoc* pDoc = GetWorkDocument()) {
        CWorkFileList files;
        static_cast<CProjectManager*>(pDoc->m_pWorkArea)->GetFiles(files, true, WORK_FILES_ALL);
        for (CProjectDoc* pFile : files)
            if (m_removal.marked.contains(pFile->m_nNodeId))
                SetFileReadOnly(pFile->GetPath(true), false);
    }
}

}  // namespace

void SetFreezeHook(FreezeHook hook)
{
    g_freezeHook = std::move(hook);
}

bool CSubmissionManager::FreezeSubmission(CSubmission* pSubmission, const CWorkFolderList& folders)
{
    if (pSubmission == nullptr || pSubmission->m_nNodeId <= 0 || !pSubmission->IsDescendantOf(this))
        return false;
    // A freeze that already succeeded is not done twice.
    if (!pSubmission->IsOutstanding())
        return true;
    return CFreeze(*this, *pSubmission, folders).Run();
}

void CSubmissionManager::RecoverHeldFreezes()
{
    CPalodinDoc* pDoc = GetWorkDocument();
    auto* pWorkRoot = pDoc != nullptr ? static_cast<CProjectManager*>(pDoc->m_pWorkArea) : nullptr;
    for (const CHeldEntry& entry : ListHeldEntries(HOLDING_AREA_WORK)) {
        std::optional<bool> bCommitted;
        AccessTableQuietly(false, [&] {
            const std::vector<CDbRow> rows =
                DocDatabase().Query("SELECT STATUS FROM ZU_SUBMISSIONREF WHERE NODE_ID=?", {entry.nNodeId});
            bCommitted = !rows.empty() && EqualsNoCaseCollated(rows.front()[0].AsText(), SUBMISSION_STATUS_SUCCESS);
            return true;
        });
        if (!bCommitted)
            continue;  // the table cannot tell: the data waits for the next start
        if (*bCommitted) {
            // The freeze committed: what it held is gone for good (its work
            // files may be other names of the frozen copies: modes stay).
            DeleteTreeKeepingFileModes(entry.strPath);
            continue;
        }
        // The freeze did not commit: every held part goes back to its node, the
        // work folders before what lay in them.
        std::error_code ec;
        std::vector<std::pair<std::string, std::string>> places;  // part, place
        bool bAll = true;
        for (const fs::directory_entry& part : fs::directory_iterator(entry.strPath, ec)) {
            const std::string strPart = part.path().filename().string();
            if (strPart.size() < 2 || strPart.size() > 10 ||
                !std::all_of(strPart.begin() + 1, strPart.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                bAll = false;  // not a part a freeze writes: left alone
                continue;
            }
            const int nNodeId = AtoI(strPart.substr(1));
            std::string strPlace;
            if (strPart[0] == 'w' || strPart[0] == 'd') {
                CNode* pNode = pWorkRoot != nullptr ? pWorkRoot->FindNode(nNodeId) : nullptr;
                if (pNode != nullptr && pNode != pWorkRoot)
                    strPlace = static_cast<CProjectNode*>(pNode)->GetPath(true);
            } else if (strPart[0] == 's') {
                CNode* pNode = FindNode(nNodeId);
                if (pNode != nullptr && pNode != this)
                    strPlace = static_cast<CSubmissionNode*>(pNode)->GetDiskPath();
            } else if (strPart[0] == 'x') {
                continue;  // a copy the freeze found without a node: nothing to keep
            } else {
                bAll = false;
                continue;
            }
            if (strPlace.empty())
                bAll = false;  // no node to go back to: the part stays held
            else
                places.emplace_back(strPart, strPlace);
        }
        std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
            return std::count(a.second.begin(), a.second.end(), '/') < std::count(b.second.begin(), b.second.end(), '/');
        });
        for (const auto& [strPart, strPlace] : places)
            if (!entry.PutBack(strPart.c_str(), strPlace))
                bAll = false;
        if (bAll)
            DeleteTreeKeepingFileModes(entry.strPath);
    }
}

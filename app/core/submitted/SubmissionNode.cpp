/*
 * Turns the rows of the Submitted Area into a tree of nodes and serves the paths, rows and
 * deletion of those nodes. Loading reads the tables into one snapshot; MakeNode creates a node
 * from each usable row and BuildSubtree hangs it below its parent, so no query runs per node. Disk
 * paths and saved parent ids both come from the parent links, so a node has to be in the tree
 * before either is right. Deletion clears data and rows first, then tells the views, and takes the
 * node out of the tree last.
 */
#include "SubmissionNode.h"

#include "DbAccess.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Submission.h"
#include "SubmissionDoc.h"
#include "SubmissionManager.h"
#include "SubmissionProject.h"
#include "SubmittedSupport.h"
#include "workarea/ProjectNode.h"

#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

CSubmissionManager* GetSubmittedRoot()
{
    CPalodinDoc* pDoc = GetWorkDocument();
    return pDoc != nullptr ? static_cast<CSubmissionManager*>(pDoc->m_pSubmittedArea) : nullptr;
}

// Siblings form a singly linked chain, so a node that is not the first child is removed by finding
// the one before it: with children A, B, C, taking out B makes A point to C. A null node or one
// without a parent is left as it is.
void UnlinkNode(CNode* pNode)
{
    CNode* pParent = pNode != nullptr ? pNode->m_pParent : nullptr;
    if (pParent == nullptr)
        return;
    if (pParent->m_pFirstChild == pNode) {
        pParent->m_pFirstChild = pNode->m_pNextSibling;
    } else {
        for (CNode* p = pParent->m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
            if (p->m_pNextSibling == pNode) {
                p->m_pNextSibling = pNode->m_pNextSibling;
                break;
            }
    }
    // The node lives on, so both links are cleared; a stale sibling pointer could drag the old
    // parent's later children along.
    pNode->m_pNextSibling = nullptr;
    pNode->m_pParent = nullptr;
}

// ---- construction ----------------------------------------------------------------

CSubmissionNode::CSubmissionNode(int nNodeId, std::string strName, bool bDocument, int nNodeType)
    : CNode(nNodeId, std::move(strName), bDocument), m_nNodeType(nNodeType)
{
}

// MakeNode builds a project from both PJ and AP, so one loaded as AP is written back as PJ when
// its row is saved. The empty text is what makes SaveRecord refuse the root.
std::string CSubmissionNode::GetTypeCode() const
{
    switch (m_nNodeType) {
    case SUBMIT_NODE_PROJECT:
        return SUBMIT_TYPE_PROJECT;
    case SUBMIT_NODE_SUBMISSION:
        return SUBMIT_TYPE_SUBMISSION;
    case SUBMIT_NODE_FOLDER:
        return static_cast<const CSubmissionFolder*>(this)->m_bFixed ? SUBMIT_TYPE_FIXED_FOLDER : SUBMIT_TYPE_SUBFOLDER;
    case SUBMIT_NODE_FILE:
        return SUBMIT_TYPE_FILE;
    default:
        return std::string();
    }
}

// ---- paths -------------------------------------------------------------------------

namespace {

// The reference points into the node itself, so it holds only while the node lives and its name is
// unchanged.
const std::string& OwnPart(const CSubmissionNode* pNode)
{
    return pNode->IsFile() ? static_cast<const CSubmissionDoc*>(pNode)->m_strFileName : pNode->m_strName;
}

std::string SubmitFolder()
{
    const CPalodinDoc* pDoc = GetWorkDocument();
    return pDoc != nullptr ? pDoc->m_strSubmitFolder : std::string();
}

}  // namespace

// Recurses up to the root and joins the parts on the way back. An empty parent path adds no slash,
// so submission Sub1 in project Alpha has the relative path "Alpha/Sub1"; without a submit folder
// the full path comes out the same.
std::string CSubmissionNode::GetPath(bool bFull) const
{
    if (m_nNodeType == SUBMIT_NODE_ROOT)
        return bFull ? SubmitFolder() : std::string();
    const std::string parent =
        m_pParent != nullptr ? static_cast<const CSubmissionNode*>(m_pParent)->GetPath(bFull) : std::string();
    return parent.empty() ? OwnPart(this) : parent + "/" + OwnPart(this);
}

std::string CSubmissionNode::GetDiskPath() const
{
    const std::string strRoot = SubmitFolder();
    if (strRoot.empty())
        return std::string();
    // Collected from the node upwards without the root, then walked backwards. File x.pdf in
    // folder Plans of submission Sub1 in project Alpha is gathered as x.pdf, Plans, Sub1, Alpha
    // and becomes Alpha/Sub1/Plans/x.pdf below the submit folder.
    std::vector<const CSubmissionNode*> chain;
    for (const CSubmissionNode* p = this; p != nullptr && p->m_nNodeType != SUBMIT_NODE_ROOT;
         p = static_cast<const CSubmissionNode*>(p->m_pParent))
        chain.push_back(p);
    // A node outside a tree has no place on disk.
    if (!chain.empty() && chain.back()->m_pParent == nullptr)
        return std::string();
    std::string strPath = strRoot;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!IsSafePathComponent(OwnPart(*it)))
            return std::string();
        strPath += "/" + OwnPart(*it);
    }
    // A folder on the way that is a link must not lead out of the area.
    if (!chain.empty() && !IsUnderRoot(strRoot, strPath))
        return std::string();
    return strPath;
}

// ---- loading -------------------------------------------------------------------------

namespace {

struct CSubmitRow {
    int nNodeId = 0;
    std::string strName;
    std::string strType;
    bool bSubmitted = false;
};

struct CSubmissionRef {
    std::string strRef;
    int nType = 1;
    CDateTime dtDate;
};

// What the loader reads, each table once for the whole load.
struct CSubmitAreaSnapshot {
    std::unordered_map<int, std::vector<CSubmitRow>> children;
    std::unordered_map<int, CSubmissionRef> refs;
    std::unordered_map<int, std::pair<std::string, std::string>> files;
    std::unordered_map<int, int> dependIds;
    std::unordered_map<int, std::string> projectRefs;
};

// NULL gives a default date and text that FromIso cannot read gives Invalid(), so one bad date
// does not cost a submission its reference or type.
CDateTime DateOf(const CDbValue& value)
{
    if (value.IsNull())
        return CDateTime();
    return CDateTime::FromIso(value.AsText()).value_or(CDateTime::Invalid());
}

// Only the node table decides the result, as there is no tree without it. When one of the other
// four tables fails, the tree is still built and the nodes concerned keep what their own row and
// constructor gave them.
bool ReadSnapshot(CSubmitAreaSnapshot& snap)
{
    // Rows are appended in query order, so each parent's list is already sorted by name;
    // BuildSubtree relies on this for everything but the children of a submission.
    const bool bNodes = AccessTable(SUBMIT_AREA_TABLE, false, [&] {
        for (const CDbRow& row : DocDatabase().Query(
                 "SELECT NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED FROM ZU_SUBMITAREA ORDER BY NAME, rowid"))
            snap.children[static_cast<int>(row[1].AsInteger())].push_back(
                {static_cast<int>(row[0].AsInteger()), Trim(row[2].AsText()), row[3].AsText(), row[4].AsInteger() != 0});
        return true;
    });
    if (!bNodes)
        return false;
    try {
        // try_emplace keeps the first entry for an id, so of two rows for one node the one with
        // the lower rowid counts. The three reads that follow work the same way.
        for (const CDbRow& row : DocDatabase().Query(
                 "SELECT NODE_ID, SUB_REF, SUB_TYPE, SUB_DATE FROM ZU_SUBMISSIONREF ORDER BY rowid"))
            snap.refs.try_emplace(static_cast<int>(row[0].AsInteger()),
                                  CSubmissionRef{row[1].AsText(), static_cast<int>(row[2].AsInteger()), DateOf(row[3])});
    } catch (const std::exception&) {
        ShowMessage("Open table ZU_SubmissionRef error", MB_OK);
    }
    AccessTable("ZU_SUBMITFILE", [&] {
        for (const CDbRow& row :
             DocDatabase().Query("SELECT NODE_ID, FILENAME, REMARKS FROM ZU_SUBMITFILE ORDER BY rowid"))
            snap.files.try_emplace(static_cast<int>(row[0].AsInteger()), row[1].AsText(), row[2].AsText());
    });
    AccessTable("ZU_FileDepend", [&] {
        for (const CDbRow& row :
             DocDatabase().Query("SELECT NODE_ID, DEPEND_ID FROM ZU_FileDepend WHERE AREA=1 ORDER BY rowid"))
            snap.dependIds.try_emplace(static_cast<int>(row[0].AsInteger()), static_cast<int>(row[1].AsInteger()));
    });
    AccessTable("ZU_ProjectRef", [&] {
        for (const CDbRow& row : DocDatabase().Query(
                 "SELECT SUBMIT_NODE_ID, PROJECT_REF FROM ZU_ProjectRef WHERE SUBMIT_NODE_ID<>0 ORDER BY rowid"))
            snap.projectRefs.try_emplace(static_cast<int>(row[0].AsInteger()), row[1].AsText());
    });
    return true;
}

// The node a row stands for; nullptr when it gives none.
CSubmissionNode* MakeNode(const CSubmitRow& row, CSubmitAreaSnapshot& snap)
{
    const std::string& code = row.strType;
    if (EqualsNoCase(code, SUBMIT_TYPE_PROJECT) || EqualsNoCase(code, SUBMIT_TYPE_ANCILLARY)) {
        auto* pProject = new CSubmissionProject(row.nNodeId, row.strName);
        if (auto it = snap.projectRefs.find(row.nNodeId); it != snap.projectRefs.end())
            pProject->m_strProjectRef = it->second;
        return pProject;
    }
    if (EqualsNoCase(code, SUBMIT_TYPE_SUBMISSION)) {
        // BuildSubtree looks up children only for nodes it has built, so everything below an
        // unsubmitted submission stays out of the tree too.
        if (!row.bSubmitted)
            return nullptr;
        auto* pSubmission = new CSubmission(row.nNodeId, row.strName);
        // The reference text takes the place of the row's NAME. Disk paths are built from
        // m_strName, so it also names the submission's folder on disk.
        if (auto it = snap.refs.find(row.nNodeId); it != snap.refs.end()) {
            pSubmission->m_strName = it->second.strRef;
            pSubmission->m_nSubType = it->second.nType;
            pSubmission->m_dtSubDate = it->second.dtDate;
        }
        pSubmission->m_bFixed = true;
        return pSubmission;
    }
    if (EqualsNoCase(code, SUBMIT_TYPE_FIXED_FOLDER) || EqualsNoCase(code, SUBMIT_TYPE_SUBFOLDER)) {
        auto* pFolder = new CSubmissionFolder(row.nNodeId, row.strName, SUBMIT_NODE_FOLDER);
        pFolder->m_bFixed = EqualsNoCase(code, SUBMIT_TYPE_FIXED_FOLDER);
        return pFolder;
    }
    // The file code is the one compared exactly.
    if (code == SUBMIT_TYPE_FILE) {
        auto* pFile = new CSubmissionDoc(row.nNodeId, row.strName);
        if (auto it = snap.files.find(row.nNodeId); it != snap.files.end()) {
            pFile->m_strFileName = it->second.first;
            pFile->m_strRemarks = it->second.second;
        }
        if (auto it = snap.dependIds.find(row.nNodeId); it != snap.dependIds.end())
            pFile->m_nDependId = it->second;
        return pFile;
    }
    return nullptr;
}

// Builds the subtree below pTop level by level, without recursion: a node's
// rows are taken out of the snapshot when it is built, so each row is built
// once, and a row that names itself or a node below it as parent is never
// reached from the top.
void BuildSubtree(CSubmissionNode* pTop, CSubmitAreaSnapshot& snap)
{
    // Starting with pTop's own id keeps a load that begins at an inner node from building that
    // node again below itself.
    std::unordered_set<int> built{pTop->m_nNodeId};
    std::vector<CSubmissionNode*> pending{pTop};
    while (!pending.empty()) {
        CSubmissionNode* pParent = pending.back();
        pending.pop_back();
        auto it = snap.children.find(pParent->m_nNodeId);
        if (it == snap.children.end())
            continue;
        // Moved out first, because the erase destroys the list the iterator refers to.
        std::vector<CSubmitRow> rows = std::move(it->second);
        snap.children.erase(it);
        // The folders and files of a submission keep their creation order.
        if (pParent->m_nNodeType == SUBMIT_NODE_SUBMISSION)
            std::stable_sort(rows.begin(), rows.end(),
                             [](const CSubmitRow& a, const CSubmitRow& b) { return a.nNodeId < b.nNodeId; });
        for (const CSubmitRow& row : rows) {
            // Id 0 belongs to the root. When two rows carry the same id, the first one that gives
            // a node wins and the other is passed over.
            if (row.nNodeId == 0 || built.contains(row.nNodeId))
                continue;
            CSubmissionNode* pNode = MakeNode(row, snap);
            if (pNode == nullptr)
                continue;
            // Noted only once a node exists, so a row that gives none does not use up its id for a
            // later row.
            built.insert(row.nNodeId);
            pParent->InsertByRule(pNode);
            // Files are not queued, so rows that name a file as their parent are never built.
            if (!pNode->IsFile())
                pending.push_back(pNode);
        }
    }
}

}  // namespace

void CSubmissionNode::LoadChildren()
{
    if (IsFile())
        return;
    CSubmitAreaSnapshot snap;
    if (ReadSnapshot(snap))
        BuildSubtree(this, snap);
}

// ---- rows ------------------------------------------------------------------------------

bool CSubmissionNode::SaveRecord(bool bNew)
{
    const std::string strCode = GetTypeCode();
    if (strCode.empty())
        return false;
    if (m_nNodeId <= 0) {
        // Never a row with id 0: that id is the root's.
        ShowMessage(SUBMIT_NO_NODE_ID_TEXT, MB_OK);
        return false;
    }
    return AccessTable(SUBMIT_AREA_TABLE, false, [&] {
        CSubmitareaDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        if (!AddOrEditRow(rs, bNew)) {
            ShowTableAccessError(SUBMIT_AREA_TABLE);
            return false;
        }
        rs.m_NODE_ID = m_nNodeId;
        rs.m_NAME = m_strName;
        rs.m_NODE_TYPE = strCode;
        // A node without a parent is stored like a child of the root, with parent id 0, so link a
        // node before saving its row.
        rs.m_PARENT_NODEID = m_pParent != nullptr ? m_pParent->m_nNodeId : 0;
        // The flag decides whether the submission is seen again: MakeNode gives no node for a row
        // saved with it off.
        if (m_nNodeType == SUBMIT_NODE_SUBMISSION)
            rs.m_SUBMITTED = static_cast<CSubmission*>(this)->m_bSubmitted;
        rs.Update();
        return true;
    });
}

bool CSubmissionNode::DeleteRecord()
{
    return AccessTable(SUBMIT_AREA_TABLE, false, [&] {
        CSubmitareaDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        if (!rs.IsEOF())
            rs.Delete();
        return true;
    });
}

// ---- ancestors -----------------------------------------------------------------------

CSubmissionFolder* CSubmissionNode::GetFixedFolder()
{
    // Reads each ancestor as a CSubmissionFolder, the root included. BuildSubtree keeps to this by
    // never placing a node below a file.
    for (CNode* p = m_pParent; p != nullptr; p = p->m_pParent) {
        auto* pFolder = static_cast<CSubmissionFolder*>(static_cast<CSubmissionNode*>(p));
        if (pFolder->m_bFixed)
            return pFolder;
    }
    return nullptr;
}

CSubmissionProject* CSubmissionNode::GetProject()
{
    for (CNode* p = this; p != nullptr; p = p->m_pParent) {
        auto* pNode = static_cast<CSubmissionNode*>(p);
        if (pNode->m_nNodeType == SUBMIT_NODE_PROJECT)
            return static_cast<CSubmissionProject*>(pNode);
    }
    return nullptr;
}

// ---- deletion ------------------------------------------------------------------------

bool CSubmissionNode::DeleteChildren()
{
    bool bAllGone = true;
    CNode* pChild = m_pFirstChild;
    while (pChild != nullptr) {
        // Read before the deletion, which takes the child out of the chain. A child that stays
        // does not stop the others from being tried.
        CNode* pNext = pChild->m_pNextSibling;
        if (!DeleteChild(static_cast<CSubmissionNode*>(pChild), true))
            bAllGone = false;
        pChild = pNext;
    }
    return bAllGone;
}

bool CSubmissionNode::DeleteChild(CSubmissionNode* pChild, bool /*bDeleteChildren*/)
{
    if (pChild == nullptr || pChild->m_pParent != this)
        return false;
    // Runs while the node is still linked, because its disk path is worked out from its parents.
    // On failure the node is still in the tree and the views have been told nothing.
    if (!RunSubmitDeletion(pChild, true))
        return false;
    // The views let go of the node once the deletion is final.
    UpdateWorkViews(HINT_SUBMIT_NODE_REMOVING, pChild);
    RemoveChild(pChild);
    return true;
}

// The table layout of the project import: the file's rows checked whole
// against the areas as they stand, then the passes (reference and profile,
// Work Area, Submitted Area, recipients, dependencies, bills), each node in a
// unit of its own, the rows of the file renumbered into this installation's
// node ids as they go.

#include "ProjectImport.h"

#include "AppConfig.h"
#include "DateText.h"
#include "DbAccess.h"
#include "ImportChecks.h"
#include "ImportUnit.h"
#include "NodeIdAllocator.h"
#include "PalodinDoc.h"
#include "ProjectRefRecord.h"
#include "Prompter.h"
#include "Recipient.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"
#include "XmlTransform.h"
#include "XmlUtility.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionDoc.h"
#include "submitted/SubmissionFolder.h"
#include "submitted/SubmissionManager.h"
#include "submitted/SubmissionProject.h"
#include "submitted/SubmissionReplace.h"
#include "submitted/SubmittedSupport.h"
#include "workarea/Project.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"

#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_set>

namespace fs = std::filesystem;
using namespace ProjectCol;

namespace {

// The names of the database tables that the run writes. They name the unit that guards a change
// and go into the access error messages, and FreeNodeIds builds its query from them. The tables of
// the import file are reached apart from these, through EProjectTable and GetProjectTableDef.
constexpr char kWorkTable[] = "ZU_WORKAREA";
constexpr char kSubmitTable[] = "ZU_SUBMITAREA";
constexpr char kRefTable[] = "ZU_ProjectRef";
constexpr char kDependTable[] = "ZU_FileDepend";
// Dependency ids are counted per area and run from 1 to this value. 0 stands for a file in no
// group, which is why both queries start at 1 and why SetDependId(0) takes a file out of its
// group.
constexpr int kMaxDependId = 8000;

constexpr char kE8051[] = "E8051 - Unable to load xml file %s !";
constexpr char kE8052[] = "E8052 - Unable to save file %s !";
constexpr char kE8508[] = "E8508 - Unable to create new project folder %s.";
constexpr char kE8535[] = "E8535 - Failed to copy file.";
constexpr char kE8614[] = "E8614 - Failed to copy MasterProfile.XML!";
constexpr char kE8615[] = "E8615 - Failed to transfer data into MasterProfile.XML!";
constexpr char kE8616[] = "E8616 - Failed to create submission folder for submission %s!";
constexpr char kE8xxx[] = "E8xxx - Failed to remove submission %s";
constexpr char kE8531[] = "E8531 - Failed to create new folder!";
constexpr char kOutstanding[] = "%s already exists and is in an outstanding submission, cannot be overwritten!";

// Reasons of the check step; each names the table and, where there is one, the row.
constexpr char kMissingTable[] = "The table %s is missing.";
// These texts are printf formats: %zu must be given a std::size_t, %lld a long long and %s a char
// pointer. A changed placeholder needs the same change at each call that fills it. Rows are
// counted from 1 in what the user reads.
constexpr char kMissingColumn[] = "Row %zu of %s lacks its column %s.";
constexpr char kNoParent[] = "Row %zu of %s names a parent_node_id that is no earlier row.";
constexpr char kUnderFile[] = "Row %zu of %s stands below a file.";
constexpr char kSubmissionParent[] = "Row %zu of %s: a submission must stand below the project row.";
constexpr char kRepeatedId[] = "Row %zu of %s repeats the node_id %lld.";
constexpr char kSecondProject[] = "Row %zu of %s is a second project row.";
constexpr char kUnsafeName[] = "Row %zu of %s: the name '%s' cannot stand as one file or folder name.";
constexpr char kNameTaken[] =
    "Row %zu of %s: a file or folder named '%s', or so named in another case, is already there.";
constexpr char kOtherKind[] = "Row %zu of %s: an item of another kind is named '%s'.";
constexpr char kTwins[] = "Row %zu of %s: another row of the same folder is named '%s'.";
constexpr char kMissingData[] = "Row %zu of %s: its data file %s is missing from the file to import.";
constexpr char kNotProject[] = "An item named '%s' that is not a project is already there.";
constexpr char kTooManyNodes[] = "The file needs %lld new nodes in the %s; only %lld node ids are free.";
constexpr char kTooManyGroups[] = "The file needs %lld dependency groups in the %s; only %lld dependency ids are free.";

// Fixed and Sub are both folders and are checked and merged alike; they differ only in the
// m_bFixed flag of the folder the run makes. None marks a row that the check and the run both pass
// over.
enum class EWorkType { None, Project, Fixed, Sub, File };

// Turns the node type text of a row into its kind, in either case of letters, so "fl" and "FL" are
// both a file. An unknown code gives None and is no error by itself. In the work area a row that
// names such a passed-over row as its parent is still refused, because the parent's id was not
// recorded.
EWorkType WorkType(const std::string& strCode)
{
    if (EqualsNoCase(strCode, "PJ"))
        return EWorkType::Project;
    if (EqualsNoCase(strCode, "FD"))
        return EWorkType::Fixed;
    if (EqualsNoCase(strCode, "SF"))
        return EWorkType::Sub;
    if (EqualsNoCase(strCode, "FL"))
        return EWorkType::File;
    return EWorkType::None;
}

// A submission has no EWorkType: WorkType("SM") is None. Code for the submitted area must
// therefore ask this before it takes None for an unknown row.
bool IsSubmissionCode(const std::string& strCode)
{
    return EqualsNoCase(strCode, "SM");
}

// Decides which submitted rows count at all. The check and the run both call it, so they pass over
// the same rows; a code added to only one of them would let the run meet a row that was not
// checked.
bool IsKnownSubmittedCode(const std::string& strCode)
{
    return IsSubmissionCode(strCode) || WorkType(strCode) != EWorkType::None;
}

// A folder or file of an area as the run will find it.
struct CPlan {
    // The existing node, or null for something that the file itself will bring. A null here on a
    // file row's match means that an earlier row of the same import claimed the name, so there is
    // no outstanding submission to ask about.
    CNode* pNode = nullptr;
    bool bFile = false;
    // The submitted check reads this to make sure that a submission stands directly below the
    // project and not inside another submission or folder.
    bool bProject = false;
    // Tells a submission from a plain folder, since both lie in the folders map. Only a submission
    // may be replaced by a submission row; a folder of that name refuses the file.
    bool bSubmission = false;
    // Where the folder lies or will lie on disk. The lengths of the paths below it are computed
    // from this before any of them exists. Plans for existing files leave it empty, as nothing can
    // stand below them.
    std::string strDiskPath;
    bool bIndexed = false;
    // Keyed by folded name, as are the two sets that follow. Existing files are keyed by their
    // disk file name and not by the name shown in the tree, because the disk name is what an
    // incoming file would collide with.
    std::unordered_map<std::string, CPlan*> folders;
    std::unordered_map<std::string, CPlan*> files;
    // Holds the names in use in this folder, from the tree, from the disk and from earlier rows of
    // the file. The two maps say what a row may merge with; a name found here but in neither map
    // is a collision that refuses the file.
    std::unordered_set<std::string> taken;
};

// Builds a picture of the area as it will stand while the rows are checked, without touching the
// tree, the disk or the database. Existing folders are read only when a row goes into them, so a
// large area costs no more than the folders the file names. The plans live as long as the planner,
// and the CPlan pointers handed out must not outlast it.
class CPlanner {
public:
    explicit CPlanner(bool bWorkArea) : m_bWorkArea(bWorkArea) {}

    CPlan* Add(CNode* pNode, bool bFile, const std::string& strDiskPath)
    {
        // The deque matters here: adding at its end does not move the elements already there, so
        // the pointers kept in the maps and by the callers stay good. A vector would leave them
        // dangling when it grows.
        CPlan& plan = m_plans.emplace_back();
        plan.pNode = pNode;
        plan.bFile = bFile;
        plan.strDiskPath = strDiskPath;
        // With neither a node nor a path there is nothing to read, so the plan counts as indexed
        // from the start. A new project is given its path, so Index still looks at its folder in
        // case one already lies on disk without a node in the tree.
        plan.bIndexed = pNode == nullptr && strDiskPath.empty();
        return &plan;
    }

    // Fills a plan's maps and names from the tree and then the disk, once. The callers refuse a
    // file as parent first, so this is called for folders only, and it must run before any lookup
    // in the parent's maps, which are empty until then.
    void Index(CPlan& plan)
    {
        if (plan.bIndexed)
            return;
        // Set before the reading, and never read again afterwards: names that later rows claim are
        // added to the same maps by the check itself and must not be mixed with a second reading.
        plan.bIndexed = true;
        for (CNode* pChild = plan.pNode != nullptr ? plan.pNode->m_pFirstChild : nullptr; pChild != nullptr;
             pChild = pChild->m_pNextSibling) {
            const std::string strName = FoldName(pChild->m_strName);
            // The shown name is taken as well as the disk name. Say a node is shown as "Plan" and
            // its disk file is "plan.doc": a row named "PLAN.DOC" merges with that file, while a
            // row named "plan" finds no file or folder and is refused as a taken name.
            plan.taken.insert(strName);
            bool bFile = false;
            std::string strFileName;
            bool bFolder = false;
            if (m_bWorkArea) {
                auto* pNode = static_cast<CProjectNode*>(pChild);
                bFile = pNode->IsFile();
                bFolder = pNode->m_nNodeType == WORK_NODE_FOLDER;
                if (bFile)
                    strFileName = static_cast<CProjectDoc*>(pNode)->m_strFileName;
            } else {
                auto* pNode = static_cast<CSubmissionNode*>(pChild);
                bFile = pNode->IsFile();
                bFolder = pNode->m_nNodeType == SUBMIT_NODE_FOLDER || pNode->m_nNodeType == SUBMIT_NODE_SUBMISSION;
                if (bFile)
                    strFileName = static_cast<CSubmissionDoc*>(pNode)->m_strFileName;
            }
            if (bFile) {
                plan.taken.insert(FoldName(strFileName));
                // When two children fold to the same name the first one in the tree is kept, and
                // later ones do not displace it.
                if (!plan.files.contains(FoldName(strFileName)))
                    plan.files[FoldName(strFileName)] = Add(pChild, true, std::string());
            } else if (bFolder && !plan.folders.contains(strName)) {
                CPlan* pChildPlan = Add(pChild, false,
                                        m_bWorkArea ? static_cast<CProjectNode*>(pChild)->GetPath(true)
                                                    : static_cast<CSubmissionNode*>(pChild)->GetDiskPath());
                pChildPlan->bSubmission =
                    !m_bWorkArea && static_cast<CSubmissionNode*>(pChild)->m_nNodeType == SUBMIT_NODE_SUBMISSION;
                plan.folders[strName] = pChildPlan;
            }
        }
        // Whatever lies in the folder on disk is the user's: never written over.
        std::error_code ec;
        // Names on disk go only into the taken set, so a stray file never becomes something to
        // merge with. The error code keeps a folder that cannot be opened, such as that of a
        // project still to be made, from throwing: the loop then simply has no entries.
        if (!plan.strDiskPath.empty())
            for (const auto& entry : fs::directory_iterator(plan.strDiskPath, ec))
                plan.taken.insert(FoldName(entry.path().filename().string()));
    }

private:
    bool m_bWorkArea;
    std::deque<CPlan> m_plans;
};

CProjectFolder* AsWorkFolder(CNode* pNode)
{
    // The cast is unchecked. The caller must already know that the node is a folder of the work
    // area, from its node type or because the checks let no row stand below a file.
    return static_cast<CProjectFolder*>(static_cast<CProjectNode*>(pNode));
}

CSubmissionFolder* AsSubmittedFolder(CNode* pNode)
{
    // The same rule holds for the submitted area: nothing is tested here, so a file or a work area
    // node passed in would be misread.
    return static_cast<CSubmissionFolder*>(static_cast<CSubmissionNode*>(pNode));
}

// The free ids of a table's node-id range.
long long FreeNodeIds(const char* pszTable)
{
    // Counts the distinct ids within 1 to kMaxNodeId and takes them from the whole range, so an id
    // outside the range does not lower the result. A database error leaves this as an exception,
    // which both callers turn into a refusal of the file.
    return kMaxNodeId - DocDatabase().QueryInt(std::string("SELECT COUNT(DISTINCT NODE_ID) FROM ") + pszTable +
                                                   " WHERE NODE_ID BETWEEN 1 AND ?",
                                               {kMaxNodeId});
}

// A node's path within its area as the log and the questions show it.
std::string ShortPath(const CNode* pNode)
{
    // Gives each path exactly one form with a slash in front: "Project/Drawings" becomes
    // "/Project/Drawings", a path that has its slash is left alone, and an empty one becomes "/".
    const std::string strPath = pNode->GetPath(false);
    return !strPath.empty() && strPath.front() == '/' ? strPath : "/" + strPath;
}

// Makes a project's folder inside the unit: a folder made here goes again
// when the unit is undone; one that stood before stays.
bool MakeProjectFolder(CImportUnit& unit, const std::string& strFolder)
{
    std::error_code ec;
    // Must be asked before the folder is made, because afterwards the two cases look alike.
    // symlink_status looks at the entry itself, so a link counts as existing even when its target
    // is gone, and the undo will not remove it.
    const bool bExisted = fs::exists(fs::symlink_status(strFolder, ec));
    if (!CreateDirectoryPath(strFolder)) {
        ShowMessage(StrFormat(kE8508, strFolder.c_str()));
        return false;
    }
    if (!bExisted)
        unit.OnUndo([strFolder] {
            std::error_code ec2;
            // fs::remove takes away a folder only when it is empty. If something else has been put
            // there in the meantime the undo leaves it, and the error code keeps that from
            // throwing.
            fs::remove(strFolder, ec2);
        });
    return true;
}

// The next node id of an area; 0, with the area's message shown, when there
// is none.
int NextNodeId(bool bWorkArea)
{
    // Ids are positive, so callers treat 0 or less as the failure. They need show no message of
    // their own, as this has shown the one of the area.
    const int nId = bWorkArea ? CProjectManager::GetNextNodeId() : CSubmissionManager::GetNextNodeId();
    if (nId > 0)
        return nId;
    ShowMessage(bWorkArea ? WORK_NO_NODE_ID_TEXT : SUBMIT_NO_NODE_ID_TEXT);
    return 0;
}

}  // namespace

// ---- the check step ---------------------------------------------------------------------------

bool CProjectImport::CheckTableLayout(bool bNeedReference)
{
    // Works out which tables this run will read, from the boxes and the options switched on, and
    // checks those alone: a file without a Bill table passes as long as billing is off. Presence
    // and columns come first, because the row checks read their columns without asking whether
    // they are there. Nothing is changed before this returns true.
    CAppConfig& config = GetWorkConfig();
    std::vector<EProjectTable> needed;
    if (bNeedReference)
        needed.push_back(EProjectTable::ProjectRef);
    if (m_bWorkArea)
        needed.insert(needed.end(), {EProjectTable::WorkArea, EProjectTable::WorkFile});
    if (m_bSubmittedArea)
        needed.insert(needed.end(), {EProjectTable::SubmitArea, EProjectTable::SubmitFile, EProjectTable::SubmissionRef});
    if (config.IsRecipientOn())
        needed.push_back(EProjectTable::RecipientAssign);
    if (config.IsFileDependencyOn())
        needed.push_back(EProjectTable::FileDepend);
    if (config.IsBillingOn())
        needed.push_back(EProjectTable::Bill);
    for (EProjectTable eTable : needed) {
        // The definition gives the expected columns in order, and the present flags of each row
        // are matched to it by index. The same index c therefore has to mean the same column in
        // both.
        const CProjectTableDef& def = GetProjectTableDef(eTable);
        const CProjectTable& table = Table(eTable);
        if (!table.bPresent)
            return Refused(std::string(), StrFormat(kMissingTable, def.pszName));
        // Only the first reference row is read.
        const std::size_t nRows = eTable == EProjectTable::ProjectRef ? std::min<std::size_t>(1, table.rows.size())
                                                                      : table.rows.size();
        for (std::size_t i = 0; i < nRows; ++i)
            for (std::size_t c = 0; c < def.columns.size(); ++c)
                if (!def.optional[c] && !table.rows[i].present[c])
                    return Refused(std::string(), StrFormat(kMissingColumn, i + 1, def.pszName, def.columns[c]));
    }
    if (m_bWorkArea && !CheckWorkRows())
        return false;
    if (m_bSubmittedArea && !CheckSubmittedRows())
        return false;

    // Dependency groups: each group of the file takes one free id of its area.
    if (config.IsFileDependencyOn()) {
        // Counts each group id once per area; "0" is the work area and any other text the
        // submitted area. The count includes groups that DependencyPass may later drop, so it can
        // be higher than what is needed but not lower. With 7998 ids in use, rows with the ids 7,
        // 7, 8 and 9 make 3 groups against 2 free ids, and the file is refused.
        std::set<long long> groups[2];
        for (const CProjectRow& row : Table(EProjectTable::FileDepend).rows)
            groups[row.Get(FD_AREA) == "0" ? 0 : 1].insert(ReadTableNumber(row.Get(FD_DEPEND_ID)));
        for (int nArea = 0; nArea < 2; ++nArea) {
            long long nUsed = 0;
            try {
                nUsed = DocDatabase().QueryInt("SELECT COUNT(DISTINCT DEPEND_ID) FROM ZU_FileDepend WHERE AREA=? AND "
                                               "DEPEND_ID BETWEEN 1 AND ?",
                                               {nArea, kMaxDependId});
            } catch (const std::exception&) {
                return Refused(std::string(), StrFormat("E8075 - Error accessing table: %s", kDependTable));
            }
            const long long nGroups = static_cast<long long>(groups[nArea].size());
            if (nGroups > kMaxDependId - nUsed)
                return Refused(std::string(), StrFormat(kTooManyGroups, nGroups,
                                                        nArea == 0 ? "work area" : "submitted area",
                                                        kMaxDependId - nUsed));
        }
    }
    return true;
}

// Walks the rows once in file order and plays the merge through on plans. Say row 1 is the project
// with id 10, row 2 a folder 11 below 10, and row 3 a file 12 below 11: each finds its parent in
// byOldId, and if none of the three exists yet nNew ends at 3. The id must be entered for every
// row that passes, or its children are refused.
bool CProjectImport::CheckWorkRows()
{
    const CPalodinDoc* pDoc = GetWorkDocument();
    const char* pszTable = GetProjectTableDef(EProjectTable::WorkArea).pszName;
    CPlanner planner(true);
    std::unordered_map<long long, CPlan*> byOldId;
    long long nNew = 0;
    bool bProject = false;
    for (const CProjectRow& row : Table(EProjectTable::WorkArea).rows) {
        const EWorkType eType = WorkType(row.Get(WA_NODE_TYPE));
        if (eType == EWorkType::None)
            continue;
        // From here on this is the node id inside the file. It links rows to each other and names
        // the data file, and has nothing to do with the ids in this installation's tables.
        const long long nId = ReadTableNumber(row.Get(WA_NODE_ID));
        if (byOldId.contains(nId))
            return Refused(std::string(), StrFormat(kRepeatedId, row.nRow, pszTable, nId));
        if (eType == EWorkType::Project) {
            if (bProject)
                return Refused(std::string(), StrFormat(kSecondProject, row.nRow, pszTable));
            bProject = true;
            // The project is looked up and placed under m_strProject; the name in its row is not
            // read, nor is its parent. An existing project is merged into, but only if the item of
            // that name really is a project.
            CNode* pFound = pDoc->m_pWorkArea->FindChild(m_strProject);
            if (pFound != nullptr && static_cast<CProjectNode*>(pFound)->m_nNodeType != WORK_NODE_PROJECT)
                return Refused(std::string(), StrFormat(kNotProject, m_strProject.c_str()));
            if (pFound == nullptr)
                ++nNew;
            CPlan* pPlan = planner.Add(pFound, false,
                                       pFound != nullptr ? AsWorkFolder(pFound)->GetPath(true)
                                                         : pDoc->m_strWorkFolder + "/" + m_strProject);
            pPlan->bProject = true;
            byOldId[nId] = pPlan;
            continue;
        }
        // Only rows already handled are in byOldId, so a parent must come earlier in the file.
        // That also rules out a row that is its own parent and any ring of rows, since the first
        // row of a ring would name one not yet seen.
        const auto parentIt = byOldId.find(ReadTableNumber(row.Get(WA_PARENT_NODE_ID)));
        if (parentIt == byOldId.end())
            return Refused(std::string(), StrFormat(kNoParent, row.nRow, pszTable));
        CPlan& parent = *parentIt->second;
        if (parent.bFile)
            return Refused(std::string(), StrFormat(kUnderFile, row.nRow, pszTable));
        const std::string& strName = row.Get(WA_NAME);
        // The name becomes one component of a path on disk, so it is checked before any path is
        // built from it. Lengths are in bytes and count the separator: a parent path of 200 bytes
        // and a name of 30 are tested as 231.
        if (!IsSafePathComponent(strName) || strName.size() > IMPORT_MAX_NAME_BYTES ||
            parent.strDiskPath.size() + 1 + strName.size() > IMPORT_MAX_PATH_BYTES)
            return Refused(std::string(), StrFormat(kUnsafeName, row.nRow, pszTable, strName.c_str()));
        planner.Index(parent);
        const std::string strKey = FoldName(strName);
        if (eType == EWorkType::File) {
            // A file row may meet four cases, and their order matters: a file of that name is
            // merged with, a folder of that name is another kind, any other use of the name is a
            // collision, and only then is it new. Asking taken first would refuse every merge, as
            // existing files are in that set too.
            const auto fileIt = parent.files.find(strKey);
            if (fileIt != parent.files.end()) {
                CNode* pExisting = fileIt->second->pNode;
                if (pExisting != nullptr && static_cast<CProjectNode*>(pExisting)->GetCurrentSub() != 0)
                    return Refused(std::string(), StrFormat(kOutstanding, pExisting->m_strName.c_str()));
                // Two rows of one folder with the same name share one plan here, and only the
                // first of them adds to nNew.
                byOldId[nId] = fileIt->second;
            } else if (parent.folders.contains(strKey)) {
                return Refused(std::string(), StrFormat(kOtherKind, row.nRow, pszTable, strName.c_str()));
            } else if (parent.taken.contains(strKey)) {
                return Refused(std::string(), StrFormat(kNameTaken, row.nRow, pszTable, strName.c_str()));
            } else {
                CPlan* pPlan = planner.Add(nullptr, true, std::string());
                parent.files[strKey] = pPlan;
                parent.taken.insert(strKey);
                byOldId[nId] = pPlan;
                ++nNew;
            }
            std::error_code ec;
            const std::string strData = WorkDataFileName(static_cast<int>(nId));
            // The data file must be there as a regular file, for merged files as well as new ones,
            // since the user may choose to replace. symlink_status does not follow links, so a
            // link in the import folder does not pass for data.
            if (!fs::is_regular_file(fs::symlink_status(m_strImportFolder + "/" + strData, ec)))
                return Refused(std::string(), StrFormat(kMissingData, row.nRow, pszTable, strData.c_str()));
            continue;
        }
        const auto folderIt = parent.folders.find(strKey);
        // An existing folder, or one planned by an earlier row, is simply used again and needs no
        // new id. Both fixed folders and sub folders may match, as the type of the folder already
        // there is not compared.
        if (folderIt != parent.folders.end()) {
            byOldId[nId] = folderIt->second;
        } else if (parent.files.contains(strKey)) {
            return Refused(std::string(), StrFormat(kOtherKind, row.nRow, pszTable, strName.c_str()));
        } else if (parent.taken.contains(strKey)) {
            return Refused(std::string(), StrFormat(kNameTaken, row.nRow, pszTable, strName.c_str()));
        } else {
            CPlan* pPlan = planner.Add(nullptr, false, std::string());
            // The path is set so that rows below this folder can have their own lengths checked,
            // though nothing has been made on disk yet.
            pPlan->strDiskPath = parent.strDiskPath + "/" + strName;
            pPlan->bIndexed = true;
            parent.folders[strKey] = pPlan;
            parent.taken.insert(strKey);
            byOldId[nId] = pPlan;
            ++nNew;
        }
    }
    try {
        // Asked after the rows, when the number of new nodes is known. If 5 ids are free and the
        // file needs 6, the whole file is refused here and not at the sixth node, when five would
        // already have been imported.
        const long long nFree = FreeNodeIds(kWorkTable);
        if (nNew > nFree)
            return Refused(std::string(), StrFormat(kTooManyNodes, nNew, "work area", nFree));
    } catch (const std::exception&) {
        return Refused(std::string(), StrFormat("E8075 - Error accessing table: %s", kWorkTable));
    }
    return true;
}

// Follows the same single walk as CheckWorkRows, with other merge rules: only the project is
// merged into, a submission is new or replaces one, and what lies inside a submission is new.
// Folders and files without a known parent are passed over, since SubmittedRow skips them as well.
bool CProjectImport::CheckSubmittedRows()
{
    const CPalodinDoc* pDoc = GetWorkDocument();
    const char* pszTable = GetProjectTableDef(EProjectTable::SubmitArea).pszName;
    CPlanner planner(false);
    std::unordered_map<long long, CPlan*> byOldId;
    long long nNew = 0;
    bool bProject = false;
    for (const CProjectRow& row : Table(EProjectTable::SubmitArea).rows) {
        const std::string& strCode = row.Get(SA_NODE_TYPE);
        if (!IsKnownSubmittedCode(strCode))
            continue;
        const long long nId = ReadTableNumber(row.Get(SA_NODE_ID));
        if (byOldId.contains(nId))
            return Refused(std::string(), StrFormat(kRepeatedId, row.nRow, pszTable, nId));
        if (WorkType(strCode) == EWorkType::Project) {
            if (bProject)
                return Refused(std::string(), StrFormat(kSecondProject, row.nRow, pszTable));
            bProject = true;
            CNode* pFound = pDoc->m_pSubmittedArea->FindChild(m_strProject);
            if (pFound != nullptr && static_cast<CSubmissionNode*>(pFound)->m_nNodeType != SUBMIT_NODE_PROJECT)
                return Refused(std::string(), StrFormat(kNotProject, m_strProject.c_str()));
            if (pFound == nullptr)
                ++nNew;
            CPlan* pPlan = planner.Add(pFound, false,
                                       pFound != nullptr ? AsSubmittedFolder(pFound)->GetDiskPath()
                                                         : pDoc->m_strSubmitFolder + "/" + m_strProject);
            pPlan->bProject = true;
            byOldId[nId] = pPlan;
            continue;
        }
        const auto parentIt = byOldId.find(ReadTableNumber(row.Get(SA_PARENT_NODE_ID)));
        const bool bSubmission = IsSubmissionCode(strCode);
        if (parentIt == byOldId.end()) {
            // A folder or file without its parent is skipped by the run.
            if (!bSubmission)
                continue;
            return Refused(std::string(), StrFormat(kNoParent, row.nRow, pszTable));
        }
        CPlan& parent = *parentIt->second;
        if (parent.bFile)
            return Refused(std::string(), StrFormat(kUnderFile, row.nRow, pszTable));
        if (bSubmission && !parent.bProject)
            return Refused(std::string(), StrFormat(kSubmissionParent, row.nRow, pszTable));
        const std::string& strName = row.Get(SA_NAME);
        if (!IsSafePathComponent(strName) || strName.size() > IMPORT_MAX_NAME_BYTES ||
            parent.strDiskPath.size() + 1 + strName.size() > IMPORT_MAX_PATH_BYTES)
            return Refused(std::string(), StrFormat(kUnsafeName, row.nRow, pszTable, strName.c_str()));
        planner.Index(parent);
        const std::string strKey = FoldName(strName);
        // Each row that comes this far is counted as a new node, a replacing submission too,
        // because the old one is only set aside until the end of the run. If the user later
        // answers to keep the old submission fewer ids are used, so this is an upper bound.
        ++nNew;
        if (bSubmission) {
            // A name held by an old submission is allowed, and whether to replace it is asked only
            // during the run. The same name on a plain folder is another kind, and a name that
            // only the disk or a file holds is taken.
            const auto it = parent.folders.find(strKey);
            if (it != parent.folders.end() && !it->second->bSubmission)
                return Refused(std::string(), StrFormat(kOtherKind, row.nRow, pszTable, strName.c_str()));
            if (it == parent.folders.end() && parent.taken.contains(strKey))
                return Refused(std::string(), StrFormat(kNameTaken, row.nRow, pszTable, strName.c_str()));
            // New, or in place of the old one: its content is made afresh.
            CPlan* pPlan = planner.Add(nullptr, false, std::string());
            pPlan->strDiskPath = parent.strDiskPath + "/" + strName;
            pPlan->bIndexed = true;
            pPlan->bSubmission = true;
            // The fresh plan takes the place of the old submission's in the map, so rows below it
            // are checked against an empty submission and not against the old content.
            parent.folders[strKey] = pPlan;
            parent.taken.insert(strKey);
            byOldId[nId] = pPlan;
            continue;
        }
        // Nothing merges inside a submission: each name once.
        if (parent.taken.contains(strKey))
            return Refused(std::string(), StrFormat(parent.bIndexed && parent.pNode == nullptr ? kTwins : kNameTaken,
                                                    row.nRow, pszTable, strName.c_str()));
        const bool bFile = WorkType(strCode) == EWorkType::File;
        CPlan* pPlan = planner.Add(nullptr, bFile, std::string());
        pPlan->strDiskPath = parent.strDiskPath + "/" + strName;
        pPlan->bIndexed = true;
        (bFile ? parent.files : parent.folders)[strKey] = pPlan;
        parent.taken.insert(strKey);
        byOldId[nId] = pPlan;
        if (bFile) {
            std::error_code ec;
            const std::string strData = SubmittedDataFileName(static_cast<int>(nId));
            if (!fs::is_regular_file(fs::symlink_status(m_strImportFolder + "/" + strData, ec)))
                return Refused(std::string(), StrFormat(kMissingData, row.nRow, pszTable, strData.c_str()));
        }
    }
    try {
        const long long nFree = FreeNodeIds(kSubmitTable);
        if (nNew > nFree)
            return Refused(std::string(), StrFormat(kTooManyNodes, nNew, "submitted area", nFree));
    } catch (const std::exception&) {
        return Refused(std::string(), StrFormat("E8075 - Error accessing table: %s", kSubmitTable));
    }
    return true;
}

// ---- the run ----------------------------------------------------------------------------------

bool CProjectImport::Failed()
{
    // Only writes the log line and returns false, so that a caller can end with it in one
    // expression. It undoes nothing; the unit has to be failed before it.
    AppendLog("Project import failed.\r\n");
    return false;
}

// Runs the check, the reference, the passes and the settling of replaced submissions, in that
// order. Each node commits in its own unit, so what was imported before a failure stays in place;
// only the submissions set aside are put back.
bool CProjectImport::RunTableLayout()
{
    const CPalodinDoc* pDoc = GetWorkDocument();
    if (pDoc == nullptr)
        return false;
    // The reference row and the profile are imported only when the project is in neither area. If
    // it stands in even one of them, its present reference and profile are kept, and the check
    // does not ask for the reference table.
    const bool bNew = pDoc->m_pWorkArea->FindChild(m_strProject) == nullptr &&
                      pDoc->m_pSubmittedArea->FindChild(m_strProject) == nullptr;
    if (!CheckTableLayout(bNew))
        return false;
    // The entries map ids of this one file, and the child index holds pointers into the tree. Both
    // have to start empty, or an old id could be matched to a node that it does not belong to.
    m_work = CEntries();
    m_submitted = CEntries();
    m_children.clear();
    m_replacements.clear();
    if (bNew && !ImportReference())
        return false;
    bool bDone = RunTablePasses();
    // A replaced submission goes for good only once every pass is done.
    for (auto& pReplacement : m_replacements)
        if (bDone && !pReplacement->Complete())
            bDone = Failed();
    if (!bDone) {
        // Whatever was set aside comes back in place of its partial copy, the last first.
        m_children.clear();
        for (auto it = m_replacements.rbegin(); it != m_replacements.rend(); ++it)
            PutBackSubmission(**it);
    }
    m_replacements.clear();
    if (!bDone)
        return false;
    AppendLog("Project import successful.\r\n");
    return true;
}

// The two area passes must come first: they fill m_work and m_submitted, which the other three use
// to turn the file's ids into nodes. When a box is not checked its entries stay empty, so rows
// about that area find no node and have no effect.
bool CProjectImport::RunTablePasses()
{
    CAppConfig& config = GetWorkConfig();
    if (m_bWorkArea && !WorkPass())
        return false;
    if (m_bSubmittedArea && !SubmittedPass())
        return false;
    if (config.IsRecipientOn() && !RecipientPass())
        return false;
    if (config.IsFileDependencyOn() && !DependencyPass())
        return false;
    if (config.IsBillingOn() && !BillPass())
        return false;
    return true;
}

// Makes the profile by running the application's stylesheet over m_doc and files it with the
// reference row. The transform, the parse and the save to the import folder all come before the
// unit opens, so a profile that cannot be made leaves no row and no folder behind.
bool CProjectImport::ImportReference()
{
    const CPalodinDoc* pDoc = GetWorkDocument();
    const CProjectRow row = ReadProjectRefRow(Table(EProjectTable::ProjectRef));
    // Only the application's own stylesheet runs, from its XML folder.
    const std::string strStylesheet = pDoc->m_strXmlFolder + "/" + MASTER_PROFILE_XSLT_FILE;
    std::error_code ec;
    if (!fs::is_regular_file(strStylesheet, ec)) {
        ShowMessage(StrFormat(kE8051, strStylesheet.c_str()));
        return false;
    }
    std::string strOutput;
    CXmlDocument profile;
    CXmlNode profileRoot;
    const std::vector<fs::path> allowed = {pDoc->m_strXmlFolder};
    // The three conditions depend on each other in this order: the output must exist before it can
    // be parsed, and be parsed before its root can be looked up. A result without a "zuroot"
    // element is treated like a failed transform.
    if (!TransformXml(m_doc, strStylesheet, allowed, strOutput) || !profile.LoadMemory(strOutput) ||
        !FindXmlChild(profile.DocumentNode(), profileRoot, "zuroot") || !profileRoot.IsElement()) {
        ShowMessage(kE8615);
        return false;
    }
    const std::string strSaved = m_strImportFolder + "/" + PROFILE_FILE_NAME;
    if (!SaveXmlDocument(profile, strSaved)) {
        ShowMessage(StrFormat(kE8052, strSaved.c_str()));
        return false;
    }

    // The reference row and the profile file go in together.
    CImportUnit unit(kRefTable);
    if (!unit.IsOpen())
        return unit.Fail();
    CProjectRefRecord record;
    record.m_strProjectRef = m_strProject;
    record.m_strFormattedName = row.Get(PR_FORMATTED_NAME);
    record.m_bRegistered = ReadTableFlag(row.Get(PR_REGISTERED));
    record.m_dtRegisterDate = ParseMonthNameDateTime(row.Get(PR_REGISTER_DATE));
    if (!record.Save()) {
        ShowTableAccessError(kRefTable);
        return unit.Fail();
    }
    // The profile folder takes its name from m_strProject, the same text that the record stores as
    // its reference and that WillMake is given as the proof.
    const std::string strFolder = pDoc->m_strProfileFolder + "/" + m_strProject;
    const std::string strProfile = strFolder + "/" + PROFILE_FILE_NAME;
    // Made anew, they go again at a start after a kill unless the row is in;
    // a profile left by an earlier project of that name comes back unless
    // this one is in.
    if (!unit.WillMake(EMadeProof::ProjectRef, m_strProject, strFolder) ||
        !unit.WillMake(EMadeProof::ProjectRef, m_strProject, strProfile) || !KeepProfile(unit, strProfile)) {
        ShowMessage(kE8614);
        return unit.Fail();
    }
    // The folder may stand already, left by an earlier project of this name. The copy must come
    // after WillMake and KeepProfile, which have to know the state before the file is written.
    if (!CreateDirectoryPath(strFolder) || !CopyFileWhole(strSaved, strProfile, false)) {
        ShowMessage(kE8614);
        return unit.Fail();
    }
    if (!unit.Commit())
        return false;
    AppendLog("Imported project Profile\r\n");
    return true;
}

// Keeps strictly to the file's order, because a row needs its parent's entry. It stops at the
// first row that fails, and the rows before it stay imported.
bool CProjectImport::WorkPass()
{
    for (const CProjectRow& row : Table(EProjectTable::WorkArea).rows)
        if (!WorkRow(row))
            return false;
    return true;
}

// Imports one row and records under its old id the node it became, which later rows and passes
// look up. An entry with bImported false means the node was there before and was kept; unlike in
// the submitted area, rows below such a node are still imported.
bool CProjectImport::WorkRow(const CProjectRow& row)
{
    CPalodinDoc* pDoc = GetWorkDocument();
    auto* pRoot = AsWorkFolder(pDoc->m_pWorkArea);
    const EWorkType eType = WorkType(row.Get(WA_NODE_TYPE));
    const long long nOldId = ReadTableNumber(row.Get(WA_NODE_ID));
    if (eType == EWorkType::None)
        return true;

    if (eType == EWorkType::Project) {
        if (CNode* pFound = pRoot->FindChild(m_strProject)) {
            UpdateWorkViews(HINT_WORK_NODE_CHANGED, pFound);
            m_work.Add(nOldId, pFound, false);
            return true;
        }
        const std::string strFolder = pDoc->m_strWorkFolder + "/" + m_strProject;
        CImportUnit unit(kWorkTable);
        // This form returns false only if Fail does: it ends the unit, and its false result lets
        // the || go on to Failed, which writes the log line. The order must stay, so that the log
        // is written after the unit has been undone.
        if (!unit.IsOpen())
            return unit.Fail() || Failed();
        const int nId = NextNodeId(true);
        if (nId <= 0)
            return unit.Fail() || Failed();
        // The unit is told of the folder, with the new node id as proof, before the folder is
        // made. Done the other way round, a program that ends between the two steps would leave a
        // folder that nobody knows about.
        if (!unit.WillMake(EMadeProof::WorkNode, std::to_string(nId), strFolder)) {
            ShowMessage(StrFormat(kE8508, strFolder.c_str()));
            return unit.Fail() || Failed();
        }
        if (!MakeProjectFolder(unit, strFolder))
            return unit.Fail() || Failed();
        auto* pProject = new CProject(nId, m_strProject);
        pProject->m_strProjectRef = m_strProject;
        pRoot->InsertChild(pProject, pRoot->GetLastChild(false));
        // Each step registers its undo right after it has been done, so a failure at any later
        // line takes back exactly what has happened so far.
        unit.OnUndo([pRoot, pProject] { pRoot->RemoveChild(pProject); });
        if (!pProject->SaveRecord(true)) {
            ShowTableAccessError(kWorkTable);
            return unit.Fail() || Failed();
        }
        pProject->SetProjectRefWorkNode();
        UpdateWorkViews(HINT_WORK_NODE_INSERTED, pProject);
        if (!unit.Commit())
            return Failed();
        AppendLog("Imported project " + m_strProject + " into work area\r\n");
        // The log line and the entry wait for the commit. A node that was undone must not be found
        // by a later row as its parent.
        m_work.Add(nOldId, pProject, true);
        return true;
    }

    // The checks found every parent.
    const CEntry* pParentEntry = m_work.Find(ReadTableNumber(row.Get(WA_PARENT_NODE_ID)));
    if (pParentEntry == nullptr || pParentEntry->pNode == nullptr)
        return Failed();
    CProjectFolder* pParent = AsWorkFolder(pParentEntry->pNode);
    const std::string& strName = row.Get(WA_NAME);

    if (eType != EWorkType::File) {
        // Asked of the child index and not of the unit, as merging into an existing folder changes
        // nothing. The folder keeps its own fixed flag and name, and the rows below it go into it.
        if (CNode* pFound = FindFolderChild(pParent, strName, true)) {
            m_work.Add(nOldId, pFound, false);
            return true;
        }
        CImportUnit unit(kWorkTable);
        if (!unit.IsOpen())
            return unit.Fail() || Failed();
        const std::string strFolder = pParent->GetPath(true) + "/" + strName;
        const int nId = NextNodeId(true);
        if (nId <= 0)
            return unit.Fail() || Failed();
        std::error_code ec;
        // The test for an existing entry comes first, so that WillMake is not given a folder that
        // somebody else made. It also means that the undo below removes only a folder made here. A
        // project folder is different: MakeProjectFolder accepts one that already lies on disk.
        if (fs::exists(fs::symlink_status(strFolder, ec)) ||
            !unit.WillMake(EMadeProof::WorkNode, std::to_string(nId), strFolder) || !CreateDirectoryPath(strFolder)) {
            ShowMessage(kE8531);
            return unit.Fail() || Failed();
        }
        unit.OnUndo([strFolder] {
            std::error_code ec2;
            fs::remove(strFolder, ec2);
        });
        auto* pFolder = new CProjectFolder(nId, strName, WORK_NODE_FOLDER);
        pFolder->m_bFixed = eType == EWorkType::Fixed;
        pParent->InsertChild(pFolder, pParent->GetLastChild(false));
        unit.OnUndo([pParent, pFolder] { pParent->RemoveChild(pFolder); });
        if (!pFolder->SaveRecord(true)) {
            ShowTableAccessError(kWorkTable);
            return unit.Fail() || Failed();
        }
        pFolder->SetOriginalName(std::string());
        pFolder->SetOriginalNodeId(0);
        pFolder->SetFrom(0);
        pFolder->SetCheckable(false);
        UpdateWorkViews(HINT_WORK_NODE_INSERTED, pFolder);
        if (!unit.Commit())
            return Failed();
        // Adds the committed folder to the index, so that a later row of the same name finds it
        // and merges instead of trying to make it again.
        RememberChild(pParent, pFolder, true);
        AppendLog("Imported folder " + ShortPath(pFolder) + "\r\n");
        m_work.Add(nOldId, pFolder, true);
        return true;
    }

    // The attributes lie in a second table and are matched by the old id. A missing row there is
    // no failure: the file is still imported, with its attributes read from a row made by default.
    const CProjectRow* pFileRow = FindWorkFileRow(nOldId);
    const CProjectRow noRow;
    const CProjectRow& fileRow = pFileRow != nullptr ? *pFileRow : noRow;
    const std::string strData = m_strImportFolder + "/" + WorkDataFileName(static_cast<int>(nOldId));
    auto* pExisting = static_cast<CProjectDoc*>(static_cast<CProjectNode*>(FindFileChild(pParent, strName, true)));
    bool bReplace = true;
    bool bOverwrite = true;
    if (pExisting != nullptr) {
        // The checks asked this too. It is asked again because the answer decides whether a file
        // may be overwritten, and this is the last point before that happens.
        if (pExisting->GetCurrentSub() != 0) {
            ShowMessage(StrFormat(kOutstanding, pExisting->m_strName.c_str()));
            return Failed();
        }
        // Once the user has ticked "apply to all", the two stored answers serve for every later
        // file without a question. Otherwise each existing file asks anew. No one to ask, or
        // anything but OK, ends the run before a unit is open.
        if (!m_answers.bFileApplyAll) {
            bool bApplyAll = false;
            if (m_pQuestions == nullptr ||
                m_pQuestions->AskFile(StrFormat(IMPORT_FILE_QUESTION, ShortPath(pExisting).c_str()), &bApplyAll,
                                      &m_answers.bReplaceFile, &m_answers.bOverwriteFileAttributes) != IDOK)
                return Terminated();
            m_answers.bFileApplyAll = bApplyAll;
        }
        // The two answers are independent: bReplace is about the data on disk, bOverwrite about
        // the record, the recipients and the dependency. A new file takes both whatever these
        // hold.
        bReplace = m_answers.bReplaceFile;
        bOverwrite = m_answers.bOverwriteFileAttributes;
    }

    CImportUnit unit(kWorkTable);
    if (!unit.IsOpen())
        return unit.Fail() || Failed();
    CProjectDoc* pFile = pExisting;
    if (pExisting == nullptr) {
        const std::string strTarget = pParent->GetPath(true) + "/" + strName;
        const int nId = NextNodeId(true);
        if (nId <= 0)
            return unit.Fail() || Failed();
        std::error_code ec;
        if (fs::exists(fs::symlink_status(strTarget, ec)) ||
            !unit.WillMake(EMadeProof::WorkNode, std::to_string(nId), strTarget) || !CopyDiskFile(strData, strTarget)) {
            ShowMessage(kE8535);
            return unit.Fail() || Failed();
        }
        unit.OnUndo([strTarget] {
            std::error_code ec2;
            fs::remove(strTarget, ec2);
        });
        pFile = new CProjectDoc(nId, strName);
        pFile->m_bSelected = ReadTableFlag(row.Get(WA_SELECTED));
        // Inserted behind GetLastChild(true), where folders use GetLastChild(false). Keep the flag
        // in step with the kind of node, as it picks the place among the children.
        pParent->InsertChild(pFile, pParent->GetLastChild(true));
        unit.OnUndo([pParent, pFile] { pParent->RemoveChild(pFile); });
        if (!pFile->SaveRecord(true)) {
            ShowTableAccessError(kWorkTable);
            return unit.Fail() || Failed();
        }
    } else if (bReplace) {
        const std::string strTarget = pExisting->GetPath(true);
        // The old data must be kept before the copy writes over it, or a failure further down
        // would have nothing to put back. The short circuit makes sure that no copy is tried when
        // the keeping fails.
        if (!unit.KeepReplacedFile(strTarget) || !CopyDiskFile(strData, strTarget)) {
            ShowMessage(kE8535);
            return unit.Fail() || Failed();
        }
    }

    if (pExisting == nullptr || bOverwrite) {
        // The data lies under the checked name, which stays the disk name.
        const std::string strOldRemarks = pFile->m_strRemarks;
        const int nOldDepend = pFile->m_nDependId;
        // Takes the values from before the change and is registered before they are altered. The
        // unit can take back table rows, but the members of a node in memory are restored only by
        // such functions.
        unit.OnUndo([pFile, strOldRemarks, nOldDepend] {
            pFile->m_strRemarks = strOldRemarks;
            pFile->m_nDependId = nOldDepend;
        });
        if (pExisting == nullptr)
            pFile->m_strFileName = strName;
        pFile->m_strRemarks = fileRow.Get(WF_REMARKS);
        if (!pFile->SaveFileRecord(pExisting == nullptr)) {
            ShowTableAccessError("ZU_WORKFILE");
            return unit.Fail() || Failed();
        }
        pFile->SetOrgFileName(fileRow.Get(WF_ORG_FILE_NAME));
        pFile->SetOrgFormType(fileRow.Get(WF_ORG_FORM_TYPE));
        pFile->SetOrgLastUpdate(ParseMonthNameDateTime(fileRow.Get(WF_ORG_LAST_UPDATE)));
        pFile->SetUpToDate(ReadTableFlag(fileRow.Get(WF_UP_TO_DATE)));
        if (pExisting != nullptr) {
            // The old recipients go, since the file brings its own: RecipientPass adds them later
            // for entries marked imported.
            pFile->RemoveAllRecipients();
            // The group is read afresh and its other members listed before this file leaves it;
            // after SetDependId(0) they could no longer be found through it. With A and B in a
            // group and A overwritten, the list is B alone, so B leaves too. With A, B and C it
            // has two members, and B and C stay together.
            pFile->LoadDependId();
            CWorkFileList others;
            pFile->GetDependentFiles(others);
            // A group is never left with one member.
            if (others.size() == 1) {
                CProjectDoc* pOther = others.front();
                const int nOtherDepend = pOther->m_nDependId;
                unit.OnUndo([pOther, nOtherDepend] { pOther->m_nDependId = nOtherDepend; });
                pOther->SetDependId(0);
            }
            pFile->SetDependId(0);
        }
        UpdateWorkViews(pExisting == nullptr ? HINT_WORK_NODE_INSERTED : HINT_WORK_NODE_CHANGED, pFile);
    }
    if (!unit.Commit())
        return Failed();
    if (pExisting == nullptr) {
        RememberChild(pParent, pFile, true);
        AppendLog("Imported file " + ShortPath(pFile) + "\r\n");
        m_work.Add(nOldId, pFile, true);
    } else if (bOverwrite) {
        AppendLog("Import and replace file " + ShortPath(pFile) + "\r\n");
        m_work.Add(nOldId, pFile, true);
    } else {
        AppendLog("Skip file " + ShortPath(pFile) + "\r\n");
        // The false flag has effects later: RecipientPass adds nothing to this file, and
        // DependencyPass drops the whole group that names it, so the recipients and the dependency
        // that the file already has are left alone.
        m_work.Add(nOldId, pFile, false);
    }
    return true;
}

// File order matters here as in WorkPass, with one difference: a folder or file whose parent was
// skipped or is unknown does not stop the pass but is skipped in its turn.
bool CProjectImport::SubmittedPass()
{
    for (const CProjectRow& row : Table(EProjectTable::SubmitArea).rows)
        if (!SubmittedRow(row))
            return false;
    return true;
}

// Imports one row of the submitted area. The project is merged into, an existing submission is
// skipped or replaced whole, and folders and files go only into parents that this run made. A
// skipped row is recorded with a null node, which carries the skip down to everything below it.
bool CProjectImport::SubmittedRow(const CProjectRow& row)
{
    CPalodinDoc* pDoc = GetWorkDocument();
    auto* pRoot = AsSubmittedFolder(pDoc->m_pSubmittedArea);
    const std::string& strCode = row.Get(SA_NODE_TYPE);
    if (!IsKnownSubmittedCode(strCode))
        return true;
    const long long nOldId = ReadTableNumber(row.Get(SA_NODE_ID));
    const std::string& strName = row.Get(SA_NAME);

    if (WorkType(strCode) == EWorkType::Project) {
        if (CNode* pFound = pRoot->FindChild(m_strProject)) {
            // The false flag does not hold back submissions, which only ask for a project node. It
            // does hold back folders and files standing directly below an existing project: those
            // are skipped.
            m_submitted.Add(nOldId, pFound, false);
            return true;
        }
        const std::string strFolder = pDoc->m_strSubmitFolder + "/" + m_strProject;
        CImportUnit unit(kSubmitTable);
        if (!unit.IsOpen())
            return unit.Fail() || Failed();
        const int nId = NextNodeId(false);
        if (nId <= 0)
            return unit.Fail() || Failed();
        if (!unit.WillMake(EMadeProof::SubmitNode, std::to_string(nId), strFolder)) {
            ShowMessage(StrFormat(kE8508, strFolder.c_str()));
            return unit.Fail() || Failed();
        }
        if (!MakeProjectFolder(unit, strFolder))
            return unit.Fail() || Failed();
        auto* pProject = new CSubmissionProject(nId, m_strProject);
        pProject->m_strProjectRef = m_strProject;
        pRoot->InsertChild(pProject, pRoot->GetLastChild(false));
        unit.OnUndo([pRoot, pProject] { pRoot->RemoveChild(pProject); });
        if (!pProject->SaveRecord(true)) {
            ShowTableAccessError(kSubmitTable);
            return unit.Fail() || Failed();
        }
        pProject->SetProjectRefSubmitNode();
        UpdateWorkViews(HINT_SUBMIT_NODE_INSERTED, pProject);
        if (!unit.Commit())
            return Failed();
        AppendLog("Import project " + m_strProject + " in submit area\r\n");
        m_submitted.Add(nOldId, pProject, true);
        return true;
    }

    const CEntry* pParentEntry = m_submitted.Find(ReadTableNumber(row.Get(SA_PARENT_NODE_ID)));

    if (IsSubmissionCode(strCode)) {
        // The checks found the project row above every submission.
        if (pParentEntry == nullptr || pParentEntry->pNode == nullptr)
            return Failed();
        auto* pProject = static_cast<CSubmissionProject*>(static_cast<CSubmissionNode*>(pParentEntry->pNode));
        CSubmissionReplacement* pReplacing = nullptr;
        if (CSubmissionNode* pFound = pProject->FindSubmission(strName)) {
            // Works as for files: with "apply to all" the stored answer is used for every later
            // submission that exists. A refusal of the dialog ends the run, whereas the answer No
            // only skips this submission.
            if (!m_answers.bSubmissionApplyAll) {
                bool bApplyAll = false;
                bool bYes = false;
                if (m_pQuestions == nullptr ||
                    m_pQuestions->AskSubmission(StrFormat(IMPORT_SUBMISSION_QUESTION, ShortPath(pFound).c_str()),
                                                &bApplyAll, &bYes) != IDOK)
                    return Terminated();
                m_answers.bSubmissionApplyAll = bApplyAll;
                m_answers.bSubmissionReplace = bYes;
            }
            if (!m_answers.bSubmissionReplace) {
                AppendLog("Skip submission " + strName + "\r\n");
                // A null node makes the skip reach the content. If submission 20 is skipped,
                // folder 21 below it finds no node and is recorded as null too, and so is file 22
                // below 21.
                m_submitted.Add(nOldId, nullptr, false);
                return true;
            }
            AppendLog("Remove existing submission " + strName + "\r\n");
            // Set aside until every pass is done; the views let go of it now.
            auto pReplacement = std::make_unique<CSubmissionReplacement>();
            // The index for this project may hold a pointer to the submission about to leave the
            // tree. It is dropped first and will be built again when it is next needed.
            m_children.erase(pProject);
            if (!pReplacement->SetAside(static_cast<CSubmission*>(pFound))) {
                ShowMessage(StrFormat(kE8xxx, strName.c_str()));
                return Failed();
            }
            // The plain pointer is taken before the move. It stays good, because moving the
            // unique_ptr into the list hands over ownership without moving the object itself. A
            // replacement joins the list only once it has been set aside, so RunTableLayout puts
            // back only what was really taken away.
            pReplacing = pReplacement.get();
            m_replacements.push_back(std::move(pReplacement));
        }
        const CProjectRow* pRefRow = FindSubmissionRefRow(nOldId);
        const CProjectRow noRow;
        const CProjectRow& refRow = pRefRow != nullptr ? *pRefRow : noRow;
        CImportUnit unit(kSubmitTable);
        if (!unit.IsOpen())
            return unit.Fail() || Failed();
        const std::string strFolder = pProject->GetDiskPath() + "/" + strName;
        const int nId = NextNodeId(false);
        if (nId <= 0)
            return unit.Fail() || Failed();
        std::error_code ec;
        // An empty project path would make the target "/" plus the name, at the root of the file
        // system, so it is refused before anything is made. The folder must also be free, which
        // for a replacement means that the old one has really been moved. NoteNew ties the new id
        // to the replacement before the new folder exists.
        if (pProject->GetDiskPath().empty() || fs::exists(fs::symlink_status(strFolder, ec)) ||
            (pReplacing != nullptr && !pReplacing->NoteNew(nId)) ||
            !unit.WillMake(EMadeProof::SubmitNode, std::to_string(nId), strFolder) || !CreateDirectoryPath(strFolder)) {
            ShowMessage(StrFormat(kE8616, strName.c_str()));
            return unit.Fail() || Failed();
        }
        unit.OnUndo([strFolder] {
            std::error_code ec2;
            fs::remove(strFolder, ec2);
        });
        auto* pSubmission = new CSubmission(nId, strName);
        pSubmission->m_bSubmitted = ReadTableFlag(row.Get(SA_SUBMITTED));
        pSubmission->m_bFixed = true;
        pProject->InsertChild(pSubmission, pProject->GetLastChild(false));
        unit.OnUndo([pProject, pSubmission] { pProject->RemoveChild(pSubmission); });
        // The date and the type are set on the object before the two saves. The remaining
        // reference values go through their setters after both records stand, and all of it is
        // still inside the unit.
        pSubmission->m_dtSubDate = ParseMonthNameDateTime(refRow.Get(SR_SUB_DATE));
        pSubmission->m_nSubType = static_cast<int>(ReadTableNumber(refRow.Get(SR_SUB_TYPE)));
        if (!pSubmission->SaveRecord(true) || !pSubmission->SaveRefRecord(true)) {
            ShowTableAccessError(kSubmitTable);
            return unit.Fail() || Failed();
        }
        pSubmission->SetCurrentPacket(static_cast<long>(ReadTableNumber(refRow.Get(SR_CURRENT_PACKET))));
        pSubmission->SetLastSubRef(refRow.Get(SR_LAST_SUB_REF));
        pSubmission->SetLastSubUser(refRow.Get(SR_LAST_SUB_USER));
        pSubmission->SetStatus(refRow.Get(SR_STATUS));
        pSubmission->SetTotalPackets(static_cast<long>(ReadTableNumber(refRow.Get(SR_TOTAL_PACKETS))));
        UpdateWorkViews(HINT_SUBMIT_NODE_INSERTED, pSubmission);
        if (!unit.Commit())
            return Failed();
        RememberChild(pProject, pSubmission, false);
        AppendLog("Imported submission " + strName + "\r\n");
        m_submitted.Add(nOldId, pSubmission, true);
        return true;
    }

    const bool bFile = WorkType(strCode) == EWorkType::File;
    // Asks for bImported as well as for a node, so nothing is added to something that stood there
    // before the run. This is what keeps the content of a submission entirely the file's own.
    if (pParentEntry == nullptr || !pParentEntry->bImported || pParentEntry->pNode == nullptr) {
        AppendLog((bFile ? "Skip file " : "Skip folder ") + strName + "\r\n");
        m_submitted.Add(nOldId, nullptr, false);
        return true;
    }
    CSubmissionFolder* pParent = AsSubmittedFolder(pParentEntry->pNode);
    CImportUnit unit(kSubmitTable);
    if (!unit.IsOpen())
        return unit.Fail() || Failed();
    const std::string strTarget = pParent->GetDiskPath() + "/" + strName;
    std::error_code ec;
    CSubmissionNode* pNode = nullptr;
    const int nId = NextNodeId(false);
    if (nId <= 0)
        return unit.Fail() || Failed();
    if (!bFile) {
        // As for work folders, a target that already exists is refused before WillMake hears of
        // it, so the undo does not touch a folder that was not made here.
        if (pParent->GetDiskPath().empty() || fs::exists(fs::symlink_status(strTarget, ec)) ||
            !unit.WillMake(EMadeProof::SubmitNode, std::to_string(nId), strTarget) ||
            !CreateDirectoryPath(strTarget)) {
            ShowMessage(kE8531);
            return unit.Fail() || Failed();
        }
        unit.OnUndo([strTarget] {
            std::error_code ec2;
            fs::remove(strTarget, ec2);
        });
        auto* pFolder = new CSubmissionFolder(nId, strName, SUBMIT_NODE_FOLDER);
        pFolder->m_bFixed = WorkType(strCode) == EWorkType::Fixed;
        pParent->InsertChild(pFolder, pParent->GetLastChild(false));
        unit.OnUndo([pParent, pFolder] { pParent->RemoveChild(pFolder); });
        if (!pFolder->SaveRecord(true)) {
            ShowTableAccessError(kSubmitTable);
            return unit.Fail() || Failed();
        }
        pFolder->SetOriginalName(std::string());
        pFolder->SetOriginalNodeId(0);
        pFolder->SetFrom(0);
        pNode = pFolder;
    } else {
        const std::string strData = m_strImportFolder + "/" + SubmittedDataFileName(static_cast<int>(nOldId));
        if (pParent->GetDiskPath().empty() || fs::exists(fs::symlink_status(strTarget, ec)) ||
            !unit.WillMake(EMadeProof::SubmitNode, std::to_string(nId), strTarget) ||
            !CopyFileWhole(strData, strTarget, true)) {
            ShowMessage(kE8535);
            return unit.Fail() || Failed();
        }
        unit.OnUndo([strTarget] {
            std::error_code ec2;
            fs::remove(strTarget, ec2);
        });
        auto* pFile = new CSubmissionDoc(nId, strName);
        pParent->InsertChild(pFile, pParent->GetLastChild(true));
        unit.OnUndo([pParent, pFile] { pParent->RemoveChild(pFile); });
        const CProjectRow* pFileRow = FindSubmitFileRow(nOldId);
        const CProjectRow noRow;
        const CProjectRow& fileRow = pFileRow != nullptr ? *pFileRow : noRow;
        // The disk name has to be set before the file record is saved. It is the checked name
        // under which the data was just copied, and not the original file name, which is only
        // stored through its own setter.
        pFile->m_strFileName = strName;
        pFile->m_strRemarks = fileRow.Get(SF_REMARKS);
        if (!pFile->SaveRecord(true) || !pFile->SaveFileRecord(true)) {
            ShowTableAccessError(kSubmitTable);
            return unit.Fail() || Failed();
        }
        pFile->SetOrgFileName(fileRow.Get(SF_ORG_FILE_NAME));
        pFile->SetOrgFormType(fileRow.Get(SF_ORG_FORM_TYPE));
        pFile->SetOrgLastUpdate(ParseMonthNameDateTime(fileRow.Get(SF_ORG_LAST_UPDATE)));
        pNode = pFile;
    }
    // The views are told before the commit. If the commit then fails, the undo functions take the
    // node out of the tree again.
    UpdateWorkViews(HINT_SUBMIT_NODE_INSERTED, pNode);
    if (!unit.Commit())
        return Failed();
    RememberChild(pParent, pNode, false);
    AppendLog((bFile ? "Import file " : "Imported folder ") + ShortPath(pNode) + "\r\n");
    m_submitted.Add(nOldId, pNode, true);
    return true;
}

// Gives the imported files their recipients. A row is passed over without a message if this
// installation does not know the recipient, if its node was not imported by this run, or if the
// node is a folder.
bool CProjectImport::RecipientPass()
{
    // One unit for the pass: its rows go in together or not at all.
    CImportUnit unit("ZU_RecipientAssign");
    if (!unit.IsOpen())
        return unit.Fail() || Failed();
    // The log lines are collected and written only after the commit, so the log does not report
    // assignments that were taken back.
    std::vector<std::string> lines;
    for (const CProjectRow& row : Table(EProjectTable::RecipientAssign).rows) {
        const std::string& strRecipient = row.Get(RA_RECIPIENT_ID);
        if (!RecipientExists(strRecipient))
            continue;
        // "0" means the work area and any other text the submitted area. This chooses the entry
        // list, which matters because the two areas number their nodes apart: id 12 may be in
        // both.
        const bool bWork = row.Get(RA_TYPE) == "0";
        const CEntry* pEntry = (bWork ? m_work : m_submitted).Find(ReadTableNumber(row.Get(RA_NODE_ID)));
        if (pEntry == nullptr || !pEntry->bImported || pEntry->pNode == nullptr)
            continue;
        if (bWork) {
            auto* pNode = static_cast<CProjectNode*>(pEntry->pNode);
            if (!pNode->IsFile())
                continue;
            static_cast<CProjectDoc*>(pNode)->AddRecipient(strRecipient, false);
            lines.push_back("Imported recipient assignment(work area): " + pNode->m_strName + " " + strRecipient +
                            "\r\n");
        } else {
            auto* pNode = static_cast<CSubmissionNode*>(pEntry->pNode);
            if (!pNode->IsFile())
                continue;
            static_cast<CSubmissionDoc*>(pNode)->AddRecipient(strRecipient);
            lines.push_back("Imported recipient assignment(submit area): " + pNode->m_strName + " " + strRecipient +
                            "\r\n");
        }
    }
    if (!unit.Commit())
        return Failed();
    for (const std::string& strLine : lines)
        AppendLog(strLine);
    return true;
}

// Works in two steps: it first gathers the file's rows into groups and judges each group whole,
// then gives every valid group a free id of this installation and sets it on the members. The old
// group ids serve only to bring rows together.
bool CProjectImport::DependencyPass()
{
    struct CGroup {
        long long nOldId = 0;
        std::vector<CNode*> members;
        bool bValid = true;
    };
    std::vector<CGroup> groups[2];
    std::unordered_map<long long, std::size_t> byId[2];
    for (const CProjectRow& row : Table(EProjectTable::FileDepend).rows) {
        const int nArea = row.Get(FD_AREA) == "0" ? 0 : 1;
        const long long nDependId = ReadTableNumber(row.Get(FD_DEPEND_ID));
        const CEntry* pEntry = (nArea == 0 ? m_work : m_submitted).Find(ReadTableNumber(row.Get(FD_NODE_ID)));
        bool bFile = false;
        if (pEntry != nullptr && pEntry->pNode != nullptr)
            bFile = nArea == 0 ? static_cast<CProjectNode*>(pEntry->pNode)->IsFile()
                               : static_cast<CSubmissionNode*>(pEntry->pNode)->IsFile();
        if (!bFile && nArea == 1)
            continue;
        // Maps a group id to its place in the vector; a pointer would break when push_back moves
        // the elements. The size before the push is the place the new group will get. Ids 7, 3, 7
        // give the places 0, 1 and 0, so the third row joins the first group.
        auto [it, bNew] = byId[nArea].try_emplace(nDependId, groups[nArea].size());
        if (bNew)
            groups[nArea].push_back({nDependId, {}, true});
        CGroup& group = groups[nArea][it->second];
        if (!bFile) {
            // In the work area one missing file spoils its whole group, and the group stays in the
            // list as invalid so that later rows of it are dropped too. In the submitted area a
            // row without a file was passed over above and leaves the rest of its group as it is.
            group.bValid = false;
            continue;
        }
        group.members.push_back(pEntry->pNode);
        // Can turn a group invalid but never valid again. If group 5 has files A and B and the
        // user kept the old B, the group is dropped and A is imported without a dependency.
        if (group.bValid)
            group.bValid = pEntry->bImported;
    }

    CImportUnit unit("ZU_FileDepend");
    if (!unit.IsOpen())
        return unit.Fail() || Failed();
    std::vector<std::string> lines;
    for (int nArea = 0; nArea < 2; ++nArea) {
        // The free ids of the area, read once, handed out in order as the groups go in.
        std::vector<bool> used(kMaxDependId + 1, false);
        try {
            // Read at this point, after the area passes, so ids that overwritten files gave up
            // there count as free. The vector has one element more than the highest id, which lets
            // an id be its own index; element 0 is not used.
            for (const CDbRow& dbRow : DocDatabase().Query(
                     "SELECT DEPEND_ID FROM ZU_FileDepend WHERE AREA=? AND DEPEND_ID BETWEEN 1 AND ?",
                     {nArea, kMaxDependId}))
                used[static_cast<std::size_t>(dbRow[0].AsInteger())] = true;
        } catch (const std::exception&) {
            ShowTableAccessError(kDependTable);
            return unit.Fail() || Failed();
        }
        // Only moves forward, so no id is given out twice even though used is not updated. With 1,
        // 2 and 4 in use, the first valid group gets 3 and the next gets 5. Each area starts again
        // from 1.
        int nNext = 1;
        for (const CGroup& group : groups[nArea]) {
            if (!group.bValid)
                continue;
            while (nNext <= kMaxDependId && used[static_cast<std::size_t>(nNext)])
                ++nNext;
            // The checks counted the free ids.
            if (nNext > kMaxDependId)
                return unit.Fail() || Failed();
            const int nNewId = nNext++;
            if (nArea == 0)
                lines.push_back("Imported file dependency(work area):\r\n");
            for (CNode* pMember : group.members) {
                if (nArea == 0) {
                    auto* pFile = static_cast<CProjectDoc*>(static_cast<CProjectNode*>(pMember));
                    const int nOld = pFile->m_nDependId;
                    // The undo restores the member in memory and is registered before SetDependId
                    // changes it.
                    unit.OnUndo([pFile, nOld] { pFile->m_nDependId = nOld; });
                    pFile->SetDependId(nNewId);
                } else {
                    auto* pFile = static_cast<CSubmissionDoc*>(static_cast<CSubmissionNode*>(pMember));
                    const int nOld = pFile->m_nDependId;
                    unit.OnUndo([pFile, nOld] { pFile->m_nDependId = nOld; });
                    pFile->SetDependId(nNewId);
                }
                lines.push_back(pMember->m_strName + "\r\n");
            }
        }
    }
    if (!unit.Commit())
        return Failed();
    for (const std::string& strLine : lines)
        AppendLog(strLine);
    AppendLog("Imported file dependency \r\n");
    return true;
}

// Sets the payment of each file in one unit for the whole pass, so either all amounts go in or
// none. Rows without a node, such as those of skipped submissions, and rows of folders are passed
// over.
bool CProjectImport::BillPass()
{
    CImportUnit unit("ZU_BILL");
    if (!unit.IsOpen())
        return unit.Fail() || Failed();
    for (const CProjectRow& row : Table(EProjectTable::Bill).rows) {
        const bool bWork = row.Get(BL_TYPE) == "0";
        const CEntry* pEntry = (bWork ? m_work : m_submitted).Find(ReadTableNumber(row.Get(BL_NODE_ID)));
        // Unlike RecipientPass this does not ask for bImported, so an entry recorded for a file
        // that was already there is enough to take the payment.
        if (pEntry == nullptr || pEntry->pNode == nullptr)
            continue;
        const double dAmount = ReadTableAmount(row.Get(BL_PAYMENT_AMOUNT));
        const std::string& strMode = row.Get(BL_PAYMENT_MODE_CODE);
        if (bWork) {
            auto* pNode = static_cast<CProjectNode*>(pEntry->pNode);
            if (pNode->IsFile())
                static_cast<CProjectDoc*>(pNode)->SetPayment(dAmount, strMode);
        } else {
            auto* pNode = static_cast<CSubmissionNode*>(pEntry->pNode);
            if (pNode->IsFile())
                static_cast<CSubmissionDoc*>(pNode)->SetPayment(dAmount, strMode);
        }
    }
    if (!unit.Commit())
        return Failed();
    AppendLog("Imported Bill data  \r\n");
    return true;
}

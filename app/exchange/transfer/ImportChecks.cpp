/*
 * Decides before an import whether the chosen XML elements can go in, by playing the import
 * through on a plan. Plan nodes stand for tree nodes that exist or that the import would make, and
 * one set of them is shared by the calls on an object, so later elements are checked against
 * earlier ones. An element is classified, its name and place are tested, its data file is looked
 * up, and its children follow; the first refusal ends the walk and leaves its path and reason for
 * GetMessage. CheckNodeIds relies on the counts these walks add up, so it has to come after them.
 */
#include "ImportChecks.h"

#include "Database.h"
#include "DbAccess.h"
#include "NodeIdAllocator.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "XmlUtility.h"
#include "submitted/SubmissionDoc.h"
#include "submitted/SubmissionFolder.h"
#include "submitted/SubmittedSupport.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr char kUnsafeName[] = "The name cannot stand as one file or folder name.";
constexpr char kTooLong[] = "The name or the path it makes is too long.";
constexpr char kNoPlace[] = "The folder it goes into cannot be reached on disk.";
constexpr char kNameTaken[] = "A file or folder of that name, or of the same name in another case, is already on disk.";
constexpr char kFolderMeetsFile[] = "An existing file has the name of this folder.";
constexpr char kFileMeetsFolder[] = "An existing folder has the name of this file.";
constexpr char kOtherKind[] = "An existing item of another kind has that name.";
constexpr char kTwins[] = "Another element of the same folder has that name, or the same name in another case.";
constexpr char kMissingData[] = "Its data file %s is missing from the file to import.";
constexpr char kSameId[] = "Another element of the same area carries the id %d.";
constexpr char kOutstanding[] = "%s already exists and is in an outstanding submission, cannot be overwritten!";

bool IsNamed(const std::string& strName, const char* pszName, bool bAnyCase)
{
    return bAnyCase ? EqualsNoCase(strName, pszName) : strName == pszName;
}

}  // namespace

// Tells what a work area element is imported as. Anything that is neither a folder nor a file of
// the layout is Skipped, which the checks pass over without refusing. At the top, or anywhere in
// the Export layout, case does not matter.
EImportElement ClassifyWorkElement(CXmlNode element, EExportLayout eLayout, bool bTop)
{
    if (!element.IsElement())
        return EImportElement::Skipped;
    const CExportLayoutNames& names = GetLayoutNames(eLayout);
    const std::string strName = element.GetName();
    // Below a folder of this version's layout only the names as written count.
    const bool bAnyCase = bTop || eLayout == EExportLayout::Export;
    if (IsNamed(strName, names.pszWorkFolder, bAnyCase))
        return EImportElement::WorkFolder;
    if (IsNamed(strName, names.pszWorkFile, bAnyCase))
        return EImportElement::WorkFile;
    return EImportElement::Skipped;
}

// Unlike the work area, names are compared without regard to case at both levels. bTop separates
// the levels: a folder or file element standing at the top is Skipped, and Submission is not
// returned below the top.
EImportElement ClassifySubmittedElement(CXmlNode element, EExportLayout eLayout, bool bTop)
{
    if (!element.IsElement())
        return EImportElement::Skipped;
    const CExportLayoutNames& names = GetLayoutNames(eLayout);
    const std::string strName = element.GetName();
    // Submissions stand at the top of the area; their folders and files below them.
    if (bTop)
        return EqualsNoCase(strName, names.pszSubmission) ? EImportElement::Submission : EImportElement::Skipped;
    if (EqualsNoCase(strName, names.pszSubmittedFolder))
        return EImportElement::SubmittedFolder;
    if (EqualsNoCase(strName, names.pszSubmittedFile))
        return EImportElement::SubmittedFile;
    return EImportElement::Skipped;
}

CImportChecks::CImportChecks(EExportLayout eLayout, std::string strImportFolder, bool bChecklistOn)
    : m_eLayout(eLayout), m_names(GetLayoutNames(eLayout)), m_strImportFolder(std::move(strImportFolder)),
      m_bChecklistOn(bChecklistOn)
{
}

// A refusal that concerns no single element, such as a missing root or too few node ids, has an
// empty path and gives the reason alone, without a blank first line.
std::string CImportChecks::GetMessage() const
{
    return m_strPath.empty() ? m_strReason : m_strPath + "\n" + m_strReason;
}

// Returns false so that a check can record its reason and fail in one statement. A second call
// would replace the first reason, so callers have to pass the false up at once.
bool CImportChecks::Refuse(const std::string& strPath, const std::string& strReason)
{
    m_strPath = strPath;
    m_strReason = strReason;
    return false;
}

// Finds the plan node of a tree node or makes one for it. Calls for the same root get the same
// plan back, which is how several top-level elements see each other's names. The maps hold plain
// pointers into m_plan, so that container must keep its elements in place as it grows.
CImportChecks::CPlanNode* CImportChecks::PlanFor(CNode* pNode, bool bWorkArea)
{
    const auto it = m_byNode.find(pNode);
    if (it != m_byNode.end())
        return it->second;
    // A root: its children are indexed when first needed.
    CPlanNode& plan = m_plan.emplace_back();
    plan.pNode = pNode;
    plan.strDiskPath = bWorkArea ? static_cast<CProjectNode*>(pNode)->GetPath(true)
                                 : static_cast<CSubmissionNode*>(pNode)->GetPath(true);
    m_byNode[pNode] = &plan;
    return &plan;
}

// Fills a folder's two name collections once, on first need. "children" holds the nodes an element
// can meet, and "taken" holds every name that is in use, so each key of "children" is in "taken"
// too. A name found only in "taken" belongs to something on disk or to a node's stored file name,
// and a new element may not use it.
void CImportChecks::Index(CPlanNode& folder, bool bWorkArea)
{
    if (folder.bIndexed)
        return;
    folder.bIndexed = true;
    for (CNode* pChild = folder.pNode != nullptr ? folder.pNode->m_pFirstChild : nullptr; pChild != nullptr;
         pChild = pChild->m_pNextSibling) {
        const std::string strKey = FoldName(pChild->m_strName);
        folder.taken.insert(strKey);
        bool bFile = false;
        bool bMergeable = false;
        if (bWorkArea) {
            auto* pNode = static_cast<CProjectNode*>(pChild);
            bFile = pNode->IsFile();
            bMergeable = pNode->m_nNodeType == WORK_NODE_FOLDER;
            // A document's file on disk may bear another name than its node, so both names are
            // reserved.
            if (bFile)
                folder.taken.insert(FoldName(static_cast<CProjectDoc*>(pNode)->m_strFileName));
        } else {
            auto* pNode = static_cast<CSubmissionNode*>(pChild);
            bFile = pNode->IsFile();
            bMergeable = pNode->m_nNodeType == SUBMIT_NODE_SUBMISSION;
            if (bFile)
                folder.taken.insert(FoldName(static_cast<CSubmissionDoc*>(pNode)->m_strFileName));
        }
        if (folder.children.contains(strKey))
            continue;  // the importer finds the first child of a name
        CPlanNode& plan = m_plan.emplace_back();
        plan.pNode = pChild;
        plan.bFolder = !bFile;
        plan.bMergeable = bMergeable;
        plan.strPath = folder.strPath + "/" + pChild->m_strName;
        if (!bFile)
            plan.strDiskPath = bWorkArea ? static_cast<CProjectNode*>(pChild)->GetPath(true)
                                         : static_cast<CSubmissionNode*>(pChild)->GetDiskPath();
        folder.children[strKey] = &plan;
        m_byNode[pChild] = &plan;
    }
    // Whatever lies in the folder on disk is the user's: never written over.
    std::error_code ec;
    // With the error code, a folder that is missing or cannot be opened gives an empty listing
    // instead of an exception, and then only the tree's own names count as taken.
    if (!folder.strDiskPath.empty())
        for (const auto& entry : fs::directory_iterator(folder.strDiskPath, ec))
            folder.taken.insert(FoldName(entry.path().filename().string()));
}

// Records a node the import would make, so that later elements meet it like an existing one. It
// has no tree node behind it, and pNode tells the two kinds apart. Callers look the name up first:
// emplace would leave an entry already in "children" as it is.
CImportChecks::CPlanNode* CImportChecks::AddNew(CPlanNode& parent, const std::string& strName, bool bFolder)
{
    CPlanNode& plan = m_plan.emplace_back();
    plan.bFolder = bFolder;
    plan.strPath = parent.strPath + "/" + strName;
    plan.strDiskPath = parent.strDiskPath + "/" + strName;
    plan.bIndexed = true;  // nothing lies in a folder the import makes
    const std::string strKey = FoldName(strName);
    parent.children.emplace(strKey, &plan);
    parent.taken.insert(strKey);
    return &plan;
}

// Tests a name before it is joined to any path on disk. The order matters: an unsafe name is
// refused before anything is built from it, and the path length is measured only once the parent
// is known to have a place.
bool CImportChecks::CheckName(const CPlanNode& parent, const std::string& strName, const std::string& strPath)
{
    if (!IsSafePathComponent(strName))
        return Refuse(strPath, kUnsafeName);
    if (strName.size() > IMPORT_MAX_NAME_BYTES)
        return Refuse(strPath, kTooLong);
    if (parent.strDiskPath.empty())
        return Refuse(strPath, kNoPlace);
    // The 1 is the slash between them: a parent path of 200 bytes and a name of 50 make 251, which
    // may equal the limit but not pass it.
    if (parent.strDiskPath.size() + 1 + strName.size() > IMPORT_MAX_PATH_BYTES)
        return Refuse(strPath, kTooLong);
    return true;
}

bool CImportChecks::CheckDataFile(const std::string& strPath, const std::string& strFileName)
{
    std::error_code ec;
    // symlink_status does not follow links, so a symbolic link under the expected name is refused
    // as well as a missing file or a folder.
    if (!fs::is_regular_file(fs::symlink_status(m_strImportFolder + "/" + strFileName, ec)))
        return Refuse(strPath, StrFormat(kMissingData, strFileName.c_str()));
    return true;
}

bool CImportChecks::CheckWorkElement(CXmlNode element, CProjectFolder* pWorkRoot)
{
    if (pWorkRoot == nullptr)
        return Refuse(std::string(), kNoPlace);
    return CheckWork(element, *PlanFor(pWorkRoot, true), true);
}

// Gives the plan of a project whose elements are checked below it, whether the project exists or
// not. Its path in messages is set on every call, since PlanFor leaves a root's path empty.
CImportChecks::CPlanNode* CImportChecks::PlanBelow(CNode* pProject, bool bWorkArea, const std::string& strPath,
                                                   const std::string& strDiskPath)
{
    CPlanNode* pPlan = nullptr;
    if (pProject != nullptr) {
        pPlan = PlanFor(pProject, bWorkArea);
    } else {
        // A project still to be made: whatever lies at its place on disk counts as taken.
        CPlanNode*& pNew = m_newProjects[(bWorkArea ? "w" : "s") + strDiskPath];
        if (pNew == nullptr) {
            pNew = &m_plan.emplace_back();
            pNew->strDiskPath = strDiskPath;
        }
        pPlan = pNew;
    }
    pPlan->strPath = strPath;
    return pPlan;
}

bool CImportChecks::CheckWorkElementBelow(CXmlNode element, CProjectFolder* pProject, const std::string& strPath,
                                          const std::string& strDiskPath)
{
    return CheckWork(element, *PlanBelow(pProject, true, strPath, strDiskPath), true);
}

bool CImportChecks::CheckSubmittedElementBelow(CXmlNode element, CSubmissionFolder* pProject,
                                               const std::string& strPath, const std::string& strDiskPath)
{
    return CheckSubmitted(element, *PlanBelow(pProject, false, strPath, strDiskPath), true);
}

// Checks one work area element and, for a folder, everything below it. Folders merge into a folder
// that is there, and a file may meet a file of its name, as overwriting is asked about later in
// the run. Only nodes that are not yet planned or in the tree are counted as new.
bool CImportChecks::CheckWork(CXmlNode element, CPlanNode& parent, bool bTop)
{
    const EImportElement eKind = ClassifyWorkElement(element, m_eLayout, bTop);
    if (eKind == EImportElement::Skipped)
        return true;
    Index(parent, true);
    const std::string strName = GetXmlAttribute(element, "name");
    const std::string strPath = parent.strPath + "/" + strName;
    if (!CheckName(parent, strName, strPath))
        return false;
    const std::string strKey = FoldName(strName);
    const auto found = parent.children.find(strKey);
    CPlanNode* pChild = found != parent.children.end() ? found->second : nullptr;

    if (eKind == EImportElement::WorkFolder) {
        if (pChild != nullptr) {
            if (!pChild->bFolder)
                return Refuse(strPath, kFolderMeetsFile);
            if (!pChild->bMergeable)
                return Refuse(strPath, kOtherKind);
        } else {
            // No node has this name, yet it is in use, so making the folder would run into
            // something already on disk.
            if (parent.taken.contains(strKey))
                return Refuse(strPath, kNameTaken);
            pChild = AddNew(parent, strName, true);
            ++m_nNewWorkNodes;
        }
        // The children are checked against the merged folder's own contents when it exists, or
        // against an empty plan when it is new.
        for (CXmlNode child : element.ChildElements())
            if (!CheckWork(child, *pChild, false))
                return false;
        return true;
    }

    const int nId = GetXmlAttributeInt(element, "id");
    // Two elements naming one data file would make more than the zip holds.
    if (!m_workIds.insert(nId).second)
        return Refuse(strPath, StrFormat(kSameId, nId));
    if (!CheckDataFile(strPath, WorkDataFileName(nId)))
        return false;
    if (pChild != nullptr) {
        if (pChild->bFolder)
            return Refuse(strPath, kFileMeetsFolder);
        // A file held by an outstanding submission refuses the whole run here, before any
        // overwrite question. The message gives the existing node's name, which may differ in case
        // from the element's.
        if (pChild->pNode != nullptr && static_cast<CProjectNode*>(pChild->pNode)->GetCurrentSub() != 0)
            return Refuse(strPath, StrFormat(kOutstanding, pChild->pNode->m_strName.c_str()));
        // The file takes the place of one in the tree or the plan, so it needs no further node id
        // and is not counted.
        return true;
    }
    if (parent.taken.contains(strKey))
        return Refuse(strPath, kNameTaken);
    AddNew(parent, strName, false);
    ++m_nNewWorkNodes;
    return true;
}

bool CImportChecks::CheckSubmittedElement(CXmlNode element, CSubmissionFolder* pSubmittedRoot)
{
    if (pSubmittedRoot == nullptr)
        return Refuse(std::string(), kNoPlace);
    return CheckSubmitted(element, *PlanFor(pSubmittedRoot, false), true);
}

// Checks a submission and its content; other elements at the top pass unread. An existing
// submission of that name is no obstacle, as the run can replace it whole.
bool CImportChecks::CheckSubmitted(CXmlNode element, CPlanNode& root, bool bTop)
{
    if (ClassifySubmittedElement(element, m_eLayout, bTop) != EImportElement::Submission)
        return true;
    Index(root, false);
    const std::string strName = GetXmlAttribute(element, m_names.pszSubmissionName);
    const std::string strPath = root.strPath + "/" + strName;
    if (!CheckName(root, strName, strPath))
        return false;
    const std::string strKey = FoldName(strName);
    const auto found = root.children.find(strKey);
    if (found != root.children.end()) {
        // An existing submission may be replaced; another node never.
        if (found->second->pNode != nullptr && !found->second->bMergeable)
            return Refuse(strPath, kOtherKind);
    } else {
        if (root.taken.contains(strKey))
            return Refuse(strPath, kNameTaken);
        AddNew(root, strName, true);
    }
    // Counted even when it replaces an existing submission, unlike a merged work folder.
    ++m_nNewSubmittedNodes;
    // Whether new or in place of the old one, its content is made afresh.
    CPlanNode content;
    content.strPath = strPath;
    content.strDiskPath = root.strDiskPath + "/" + strName;
    content.bIndexed = true;
    return CheckSubmittedContent(element, content);
}

// Walks a submission's folders and files, depth first. As the plan starts empty, "taken" holds
// just the names of elements checked before in the same folder.
bool CImportChecks::CheckSubmittedContent(CXmlNode element, CPlanNode& folder)
{
    for (CXmlNode child : element.ChildElements()) {
        const EImportElement eKind = ClassifySubmittedElement(child, m_eLayout, false);
        if (eKind == EImportElement::Skipped)
            continue;
        const std::string strName = GetXmlAttribute(child, "name");
        const std::string strPath = folder.strPath + "/" + strName;
        if (!CheckName(folder, strName, strPath))
            return false;
        // Nothing merges inside a submission: each name once.
        if (folder.taken.contains(FoldName(strName)))
            return Refuse(strPath, kTwins);
        const int nId = GetXmlAttributeInt(child, "id");
        if (eKind == EImportElement::SubmittedFolder) {
            // Only in this layout, with checklists on and a positive checklist_id, does a folder
            // bring a data file of its own. These ids have their own set, so a folder and a file
            // may carry the same id.
            if (m_eLayout == EExportLayout::ZuRoot && m_bChecklistOn && GetXmlAttributeInt(child, "checklist_id") > 0) {
                if (!m_checklistIds.insert(nId).second)
                    return Refuse(strPath, StrFormat(kSameId, nId));
                if (!CheckDataFile(strPath, ChecklistCopyFileName(nId)))
                    return false;
            }
            CPlanNode* pFolder = AddNew(folder, strName, true);
            ++m_nNewSubmittedNodes;
            if (!CheckSubmittedContent(child, *pFolder))
                return false;
            continue;
        }
        if (!m_submittedIds.insert(nId).second)
            return Refuse(strPath, StrFormat(kSameId, nId));
        if (!CheckDataFile(strPath, SubmittedDataFileName(nId)))
            return false;
        AddNew(folder, strName, false);
        ++m_nNewSubmittedNodes;
    }
    return true;
}

// Makes sure both areas have enough free node ids for the nodes counted by the checks, so that a
// run does not use them up halfway. An area that gets no new nodes is not queried.
bool CImportChecks::CheckNodeIds()
{
    const struct {
        const char* pszTable;
        int nNeeded;
        const char* pszText;
    } areas[] = {{"ZU_WORKAREA", m_nNewWorkNodes, WORK_NO_NODE_ID_TEXT},
                 {"ZU_SUBMITAREA", m_nNewSubmittedNodes, SUBMIT_NO_NODE_ID_TEXT}};
    for (const auto& area : areas) {
        if (area.nNeeded == 0)
            continue;
        long long nUsed = 0;
        try {
            nUsed = DocDatabase().QueryInt(
                std::string("SELECT COUNT(*) FROM ") + area.pszTable + " WHERE NODE_ID BETWEEN 1 AND ?", {kMaxNodeId});
        } catch (const std::exception&) {
            return Refuse(std::string(), StrFormat("E8075 - Error accessing table: %s", area.pszTable));
        }
        // Ids run from 1 to kMaxNodeId, so the difference is what is still free. With 5 left, 5
        // new nodes pass and 6 are refused.
        if (area.nNeeded > kMaxNodeId - nUsed)
            return Refuse(std::string(), area.pszText);
    }
    return true;
}

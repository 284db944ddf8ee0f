/*
 * Opens a project export file and merges its project into the Work Area, the Submitted Area or
 * both. Open unpacks and loads the file, picks the layout and sets the area flags; ImportProject
 * then runs once and branches on that layout. In the node layout CheckNodeLayout examines the
 * chosen parts before the first change, and the Merge methods then walk the XML, with the parent
 * node deciding what an element may be. The project itself is written inside a CImportUnit and
 * committed before its children are imported. The child indexes and CEntries serve lookups by name
 * and by old id.
 */
#include "ProjectImport.h"

#include "AppConfig.h"
#include "ImportChecks.h"
#include "ImportPackage.h"
#include "ImportUnit.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"
#include "XmlUtility.h"
#include "submitted/SubmissionDoc.h"
#include "submitted/SubmissionFolder.h"
#include "submitted/SubmissionManager.h"
#include "submitted/SubmissionProject.h"
#include "submitted/SubmittedSupport.h"
#include "workarea/Project.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectManager.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr char kE8606[] = "E8606 - Unable to read XML file\nImport process terminated!";
constexpr char kE8607[] = "E8607 - Unable to read version information from file\nImport process terminated!";
constexpr char kE8608[] = "E8608 - The file to import is not compatible with current version!";
constexpr char kNoArea[] = "You have not selected the work area or submitted area information to import.";
constexpr char kWorkExists[] = "Project already exists in work area, do you want to continue?";
constexpr char kSubmittedExists[] = "Project already exists in submit area, do you want to continue?";
constexpr char kProfileQuestion[] = "Are you going to overwrite the existing project profile?";
constexpr char kUnsafeProject[] = "The project name '%s' in the file cannot stand as a folder name.\n"
                                  "Import process terminated!";
constexpr char kOtherProject[] = "The file names the project '%s', but its %s holds the project '%s'.\n"
                                 "Import process terminated!";
constexpr char kBadProfile[] = "Its MasterProfile.XML is missing or is not a project profile.";
constexpr char kNotProject[] = "An item of that name that is not a project is already there.";
constexpr char kWorkTable[] = "ZU_WORKAREA";
constexpr char kSubmitTable[] = "ZU_SUBMITAREA";

// The child element "project" of an area element; a null node when none.
CXmlNode AreaProject(CXmlNode root, const char* pszArea)
{
    CXmlNode area;
    CXmlNode project;
    if (!FindXmlChild(root, area, pszArea) || !area.IsElement() || !FindXmlChild(area, project, "project") ||
        !project.IsElement())
        return CXmlNode();
    return project;
}

std::string ProfileFile(const std::string& strProject)
{
    return GetProfileFolder() + "/" + strProject + "/" + PROFILE_FILE_NAME;
}

// Records what a new project's reader makes (its folder in the area, its
// profile folder and file) before it makes them; E8531 when it cannot.
bool RecordNewProject(CImportUnit& unit, EMadeProof eProof, int nId, const std::string& strAreaFolder,
                      const std::string& strReference)
{
    if (nId <= 0 || strAreaFolder.empty() || GetProfileFolder().empty())
        return true;  // the reader refuses and makes nothing
    const std::string strKey = std::to_string(nId);
    const std::string strProfileFolder = GetProfileFolder() + "/" + strReference;
    // The chain records the area folder, the profile folder and the profile file in that order and
    // stops at the first that fails. The three share the id as their key, so id 42 is recorded as
    // "42".
    if (unit.WillMake(eProof, strKey, strAreaFolder + "/" + strReference) &&
        unit.WillMake(eProof, strKey, strProfileFolder) &&
        unit.WillMake(eProof, strKey, strProfileFolder + "/" + PROFILE_FILE_NAME))
        return true;
    ShowMessage(E8531_TEXT);
    return false;
}

}  // namespace

CProjectImport::CProjectImport() = default;

// Prepares the way back for the profile and must run before the file is touched, since it decides
// by what is on disk at that moment. An existing file goes to KeepReplacedFile; a file or folder
// that does not exist yet is registered for removal on undo.
bool CProjectImport::KeepProfile(CImportUnit& unit, const std::string& strProfile)
{
    std::error_code ec;
    const std::string strFolder = fs::path(strProfile).parent_path().string();
    // fs::remove deletes a directory only when it is empty, so a profile folder that still holds
    // something survives the undo.
    if (!fs::exists(fs::symlink_status(strFolder, ec)))
        unit.OnUndo([strFolder] {
            std::error_code ec2;
            fs::remove(strFolder, ec2);
        });
    if (!fs::exists(fs::symlink_status(strProfile, ec))) {
        unit.OnUndo([strProfile] {
            std::error_code ec2;
            fs::remove(strProfile, ec2);
        });
        return true;
    }
    return unit.KeepReplacedFile(strProfile);
}

// ---- opening ------------------------------------------------------------------------------

bool CProjectImport::RefuseAtOpening(const std::string& strText)
{
    ShowMessage(strText);
    m_doc.Clear();
    return false;
}

bool CProjectImport::Open(const std::string& strFile)
{
    m_strFile = strFile;
    // Each step needs the one before it: the folder is prepared, the file is unpacked into it, and
    // the XML is loaded from there. The first failure ends the opening.
    if (!PrepareTransferFolder(m_strImportFolder) ||
        !UnpackImportFile(strFile, m_strImportFolder, PROJECT_XML_FILE, m_nMaxXmlBytes) ||
        !LoadImportXml(m_strImportFolder + "/" + PROJECT_XML_FILE, m_nMaxXmlBytes, m_doc))
        return false;
    CXmlNode root;
    if (!FindXmlChild(m_doc.DocumentNode(), root, "zuroot") || !root.IsElement())
        return RefuseAtOpening(kE8606);
    m_bTableLayout = ::IsTableLayout(root);
    if (!(m_bTableLayout ? OpenTableLayout(root) : OpenNodeLayout(root)))
        return false;
    // The project names its folders in both areas.
    if (!IsSafePathComponent(m_strProject) || m_strProject.size() > IMPORT_MAX_NAME_BYTES)
        return RefuseAtOpening(StrFormat(kUnsafeProject, m_strProject.c_str()));
    // The parts found in the file start out chosen. ImportProject goes by these two flags, so one
    // can be cleared before it runs.
    m_bWorkArea = m_bWorkEnabled;
    m_bSubmittedArea = m_bSubmittedEnabled;
    return true;
}

bool CProjectImport::OpenNodeLayout(CXmlNode root)
{
    m_eLayout = EExportLayout::ZuRoot;
    if (!GetXmlAttribute(root, "version", m_strFormatVersion))
        return RefuseAtOpening(kE8607);
    if (!IsProjectVersionAccepted(m_strFormatVersion))
        return RefuseAtOpening(kE8608);
    m_strProject = GetXmlAttribute(root, "project_name");
    // An area without a project counts as absent.
    const struct {
        const char* pszArea;
        const char* pszText;
        bool* pbPresent;
    } areas[] = {{"work_area", "work area", &m_bWorkEnabled}, {"submit_area", "submitted area", &m_bSubmittedEnabled}};
    // Both areas are checked here, whichever is chosen later. With project_name "ABC", a
    // reference_no of "abc" passes, while "ABD" in either area refuses the whole file.
    for (const auto& area : areas) {
        const CXmlNode project = AreaProject(root, area.pszArea);
        *area.pbPresent = static_cast<bool>(project);
        if (!project)
            continue;
        // Asked about one project, the user must not get another.
        const std::string strReference = GetXmlAttribute(project, "reference_no");
        if (!IsSafePathComponent(strReference))
            return RefuseAtOpening(StrFormat(kUnsafeProject, strReference.c_str()));
        if (!EqualsNoCase(strReference, m_strProject))
            return RefuseAtOpening(
                StrFormat(kOtherProject, m_strProject.c_str(), area.pszText, strReference.c_str()));
    }
    return true;
}

bool CProjectImport::OpenTableLayout(CXmlNode root)
{
    CXmlNode tableGroup;
    FindXmlChild(root, tableGroup, "table_group");
    ReadProjectTables(tableGroup, m_tables);
    // Get returns a reference into a temporary row, which lives until the end of this statement,
    // long enough for the copy. Without a row the name becomes empty.
    m_strProject = ReadProjectRefRow(Table(EProjectTable::ProjectRef)).Get(ProjectCol::PR_PROJECT_REF);
    // An area is there when its table has a "rec_group" row.
    const auto hasRows = [&](EProjectTable eTable) {
        for (CXmlNode table : tableGroup.ChildElements())
            if (EqualsNoCase(table.GetName(), GetProjectTableDef(eTable).pszName)) {
                CXmlNode row;
                return FindXmlChild(table, row, "rec_group") && row.IsElement();
            }
        return false;
    };
    m_bWorkEnabled = hasRows(EProjectTable::WorkArea);
    m_bSubmittedEnabled = hasRows(EProjectTable::SubmitArea);
    return true;
}

CProjectRow CProjectImport::ReadProjectRefRow(const CProjectTable& table)
{
    return table.rows.empty() ? CProjectRow() : table.rows.front();
}

// Works because WorkFile is one of the tables ReadProjectTables indexes by node_id, as are those
// of the two finders below; a table without that index would give nullptr for every id. The
// pointer leads into m_tables and is good only until the tables are read again.
const CProjectRow* CProjectImport::FindWorkFileRow(long long nNodeId) const
{
    return Table(EProjectTable::WorkFile).FindByNodeId(nNodeId);
}

const CProjectRow* CProjectImport::FindSubmitFileRow(long long nNodeId) const
{
    return Table(EProjectTable::SubmitFile).FindByNodeId(nNodeId);
}

const CProjectRow* CProjectImport::FindSubmissionRefRow(long long nNodeId) const
{
    return Table(EProjectTable::SubmissionRef).FindByNodeId(nNodeId);
}

// ---- the run ------------------------------------------------------------------------------

bool CProjectImport::Refused(const std::string& strPath, const std::string& strReason)
{
    std::string strLog = "Import refused, nothing was imported: ";
    if (!strPath.empty())
        strLog += strPath + "\r\n";
    AppendLog(strLog + strReason + "\r\n");
    ShowMessage(strPath.empty() ? strReason : strPath + "\n" + strReason);
    return false;
}

bool CProjectImport::ImportProject()
{
    if (m_bRan)
        return false;
    if (!m_bWorkArea && !m_bSubmittedArea) {
        ShowMessage(kNoArea);
        return false;
    }
    // Set after the area check, so a call with no area chosen can be repeated, while a run that
    // has started cannot, whether it succeeds or fails.
    m_bRan = true;
    m_answers = CImportAnswers();
    return m_bTableLayout ? RunTableLayout() : RunNodeLayout();
}

// ---- node layout --------------------------------------------------------------------------

bool CProjectImport::CheckNodeLayout(CXmlNode workProject, CXmlNode submittedProject)
{
    const CPalodinDoc* pDoc = GetWorkDocument();
    if (pDoc == nullptr)
        return false;
    // One object serves both areas: new nodes of either are reported to it, and CheckNodeIds is
    // asked once, after both parts have been walked.
    CImportChecks checks(EExportLayout::ZuRoot, m_strImportFolder, GetWorkConfig().IsChecklistOn());
    const std::string strPath = "/" + m_strProject;
    if (workProject) {
        CNode* pFound = pDoc->m_pWorkArea->FindChild(m_strProject);
        auto* pProject = static_cast<CProjectNode*>(pFound);
        // This test has to come before the cast to CProjectFolder below, because static_cast does
        // not check the type at run time and a node of another kind would be misread.
        if (pProject != nullptr && pProject->m_nNodeType != WORK_NODE_PROJECT)
            return Refused(strPath, kNotProject);
        // Only the children go through CheckWorkElementBelow, so a new project has to be counted
        // here. Its children are then checked with a null parent, as there is no node yet to
        // compare them with.
        if (pProject == nullptr)
            checks.AddNewNodes(1, 0);
        for (CXmlNode child : workProject.ChildElements())
            if (!checks.CheckWorkElementBelow(child, static_cast<CProjectFolder*>(pProject), strPath,
                                              pDoc->m_strWorkFolder + "/" + m_strProject))
                return Refused(checks.GetPath(), checks.GetReason());
    }
    if (submittedProject) {
        CNode* pFound = pDoc->m_pSubmittedArea->FindChild(m_strProject);
        auto* pProject = static_cast<CSubmissionNode*>(pFound);
        if (pProject != nullptr && pProject->m_nNodeType != SUBMIT_NODE_PROJECT)
            return Refused(strPath, kNotProject);
        if (pProject == nullptr)
            checks.AddNewNodes(0, 1);
        for (CXmlNode child : submittedProject.ChildElements())
            if (!checks.CheckSubmittedElementBelow(child, static_cast<CSubmissionFolder*>(pProject), strPath,
                                                   pDoc->m_strSubmitFolder + "/" + m_strProject))
                return Refused(checks.GetPath(), checks.GetReason());
    }
    if (!checks.CheckNodeIds())
        return Refused(checks.GetPath(), checks.GetReason());
    // The profile replaces the project's only when it is one.
    CXmlDocument profile;
    std::error_code ec;
    const std::string strProfile = m_strImportFolder + "/" + PROFILE_FILE_NAME;
    CXmlNode profileRoot;
    // symlink_status reports the link itself, so a symbolic link in place of the profile is
    // refused even when its target is a good one.
    if (!fs::is_regular_file(fs::symlink_status(strProfile, ec)) || !profile.LoadFile(strProfile) ||
        !FindXmlChild(profile.DocumentNode(), profileRoot, "zuroot"))
        return Refused(strPath, kBadProfile);
    return true;
}

bool CProjectImport::RunNodeLayout()
{
    CPalodinDoc* pDoc = GetWorkDocument();
    if (pDoc == nullptr)
        return false;
    CXmlNode root;
    FindXmlChild(m_doc.DocumentNode(), root, "zuroot");
    const CXmlNode workProject = m_bWorkArea ? AreaProject(root, "work_area") : CXmlNode();
    const CXmlNode submittedProject = m_bSubmittedArea ? AreaProject(root, "submit_area") : CXmlNode();
    if (!CheckNodeLayout(workProject, submittedProject))
        return false;
    auto* pWorkRoot = static_cast<CProjectFolder*>(static_cast<CProjectNode*>(pDoc->m_pWorkArea));
    auto* pSubmittedRoot = static_cast<CSubmissionFolder*>(static_cast<CSubmissionNode*>(pDoc->m_pSubmittedArea));
    // The work part goes first, and a failure in it leaves the submitted part unstarted. A failure
    // in the submitted part does not take back the work part, whose project was committed in a
    // unit of its own.
    if (workProject && !MergeWorkNode(workProject, pWorkRoot))
        return false;
    if (submittedProject && !MergeSubmittedNode(submittedProject, pSubmittedRoot))
        return false;
    AppendLog("Project import successful.\r\n");
    return true;
}

bool CProjectImport::MergeWorkNode(CXmlNode element, CProjectFolder* pParent)
{
    // True means carry on: a node that is not an element is passed over, while a missing parent
    // ends the import.
    if (pParent == nullptr || !element.IsElement())
        return pParent != nullptr;
    // A project stands below the root; the project's own children are
    // named without regard to case, those of a folder exactly.
    if (pParent->m_pParent == nullptr)
        return EqualsNoCase(element.GetName(), "project") ? MergeWorkProject(element, pParent) : true;
    switch (ClassifyWorkElement(element, EExportLayout::ZuRoot, pParent->m_nNodeType == WORK_NODE_PROJECT)) {
    case EImportElement::WorkFolder:
        return ImportWorkFolder(element, pParent, EExportLayout::ZuRoot);
    case EImportElement::WorkFile:
        return ImportWorkFile(element, pParent, EExportLayout::ZuRoot);
    default:
        return true;
    }
}

// Brings in the project itself and then its children. For an existing project the user is asked
// twice: a no to the first question ends the import, a no to the second passes false on as the
// profile flag. A new project is read without questions and with both flags true. The unit of
// either branch ends before the loop over the children, so a child that fails does not undo the
// project.
bool CProjectImport::MergeWorkProject(CXmlNode element, CProjectFolder* pRoot)
{
    const std::string strReference = GetXmlAttribute(element, "reference_no");
    const std::string strProfile = ProfileFile(strReference);
    CProject* pProject = nullptr;
    if (CNode* pFound = pRoot->FindChild(strReference)) {
        if (ShowMessage(kWorkExists, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return Terminated();
        m_bProfileAnswer = ShowMessage(kProfileQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES;
        pProject = static_cast<CProject*>(static_cast<CProjectNode*>(pFound));
        CImportUnit unit(kWorkTable);
        if (!unit.IsOpen() || (m_bProfileAnswer && !KeepProfile(unit, strProfile)))
            return unit.Fail() || Stopped("/" + pProject->m_strName);
        if (!pProject->ReadExportXml(pRoot, m_strImportFolder, element, false, m_bProfileAnswer) || !unit.Commit())
            return unit.Fail() || Stopped("/" + pProject->m_strName);
    } else {
        CImportUnit unit(kWorkTable);
        const int nId = unit.IsOpen() ? CProjectManager::GetNextNodeId() : 0;
        // The paths are recorded and the profile is kept before the object is created, so a
        // failure up to here leaves no node to free.
        if (unit.IsOpen() &&
            RecordNewProject(unit, EMadeProof::WorkNode, nId, GetWorkDocument()->m_strWorkFolder, strReference) &&
            KeepProfile(unit, strProfile)) {
            pProject = new CProject(nId, strReference);
            if (!pProject->ReadExportXml(pRoot, m_strImportFolder, element, true, true) || !unit.Commit()) {
                unit.Fail();
                // A project without a parent is not linked into the tree, so nothing there would
                // free it. One that has a parent must not be deleted here, because the tree still
                // points to it.
                if (pProject->m_pParent == nullptr)
                    delete pProject;
                pProject = nullptr;
            }
        }
        if (pProject == nullptr) {
            // Reached from each failure in this branch. A failed read or commit has called Fail
            // already, so Fail has to bear a second call.
            unit.Fail();
            return Stopped("/" + strReference);
        }
    }
    for (CXmlNode child : element.ChildElements())
        if (!MergeWorkNode(child, pProject))
            return false;
    return true;
}

bool CProjectImport::MergeSubmittedNode(CXmlNode element, CSubmissionFolder* pParent)
{
    if (pParent == nullptr || !element.IsElement())
        return pParent != nullptr;
    // The place of the parent decides: below the root only "project" counts, below a project only
    // submissions, and anything deeper goes to ImportSubmitted. Other elements on the first two
    // levels are ignored and do not stop the import.
    if (pParent->m_pParent == nullptr)
        return EqualsNoCase(element.GetName(), "project") ? MergeSubmittedProject(element, pParent) : true;
    // A project holds submissions; what lies below them their importer takes.
    if (pParent->m_nNodeType == SUBMIT_NODE_PROJECT)
        return ClassifySubmittedElement(element, EExportLayout::ZuRoot, true) == EImportElement::Submission
                   ? ImportSubmission(element, pParent, EExportLayout::ZuRoot)
                   : true;
    return ImportSubmitted(element, pParent, EExportLayout::ZuRoot);
}

// Follows the same course as MergeWorkProject with the submission classes, so a change to the
// order of recording, keeping, reading and committing there belongs here too. When the project
// exists in both areas the user is asked again, and this answer replaces the earlier one in
// m_bProfileAnswer.
bool CProjectImport::MergeSubmittedProject(CXmlNode element, CSubmissionFolder* pRoot)
{
    const std::string strReference = GetXmlAttribute(element, "reference_no");
    const std::string strProfile = ProfileFile(strReference);
    CSubmissionProject* pProject = nullptr;
    if (CNode* pFound = pRoot->FindChild(strReference)) {
        if (ShowMessage(kSubmittedExists, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return Terminated();
        m_bProfileAnswer = ShowMessage(kProfileQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES;
        pProject = static_cast<CSubmissionProject*>(static_cast<CSubmissionNode*>(pFound));
        CImportUnit unit(kSubmitTable);
        if (!unit.IsOpen() || (m_bProfileAnswer && !KeepProfile(unit, strProfile)))
            return unit.Fail() || Stopped("/" + pProject->m_strName);
        if (!pProject->ReadExportXml(pRoot, m_strImportFolder, element, false, m_bProfileAnswer) || !unit.Commit())
            return unit.Fail() || Stopped("/" + pProject->m_strName);
    } else {
        CImportUnit unit(kSubmitTable);
        const int nId = unit.IsOpen() ? CSubmissionManager::GetNextNodeId() : 0;
        if (unit.IsOpen() &&
            RecordNewProject(unit, EMadeProof::SubmitNode, nId, GetWorkDocument()->m_strSubmitFolder, strReference) &&
            KeepProfile(unit, strProfile)) {
            pProject = new CSubmissionProject(nId, strReference);
            if (!pProject->ReadExportXml(pRoot, m_strImportFolder, element, true, true) || !unit.Commit()) {
                unit.Fail();
                if (pProject->m_pParent == nullptr)
                    delete pProject;
                pProject = nullptr;
            }
        }
        if (pProject == nullptr) {
            unit.Fail();
            return Stopped("/" + strReference);
        }
    }
    for (CXmlNode child : element.ChildElements())
        if (!MergeSubmittedNode(child, pProject))
            return false;
    return true;
}

// ---- child indexes ------------------------------------------------------------------------

CProjectImport::CChildren& CProjectImport::ChildrenOf(CNode* pParent, bool bWorkArea)
{
    // The index of a parent is built on the first request and reused afterwards. The entry is made
    // before the loop, so RememberChild fills this one instead of adding another.
    auto [it, bNew] = m_children.try_emplace(pParent);
    if (bNew)
        for (CNode* pChild = pParent->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
            RememberChild(pParent, pChild, bWorkArea);
    return it->second;
}

// Adds one child to the index of its parent. For a parent that already has children, ChildrenOf
// must come first: otherwise the lookup below makes an entry holding just this child, and
// ChildrenOf would later take it for a finished index and leave out the siblings. bWorkArea picks
// the class for the static_cast, so it must match the tree the child is in.
void CProjectImport::RememberChild(CNode* pParent, CNode* pChild, bool bWorkArea)
{
    CChildren& children = m_children[pParent];
    if (bWorkArea) {
        auto* pNode = static_cast<CProjectNode*>(pChild);
        // Files are keyed by their file name and folders by their node name, both through
        // FoldName. try_emplace keeps what is there, so of two siblings with the same key the one
        // remembered first is found.
        if (pNode->IsFile())
            children.files.try_emplace(FoldName(static_cast<CProjectDoc*>(pNode)->m_strFileName), pChild);
        else if (pNode->m_nNodeType == WORK_NODE_FOLDER)
            children.folders.try_emplace(FoldName(pChild->m_strName), pChild);
    } else {
        auto* pNode = static_cast<CSubmissionNode*>(pChild);
        // In this branch a node that is not a file is indexed as a folder whatever its type, while
        // the work branch takes only WORK_NODE_FOLDER.
        if (pNode->IsFile())
            children.files.try_emplace(FoldName(static_cast<CSubmissionDoc*>(pNode)->m_strFileName), pChild);
        else
            children.folders.try_emplace(FoldName(pChild->m_strName), pChild);
    }
}

CNode* CProjectImport::FindFolderChild(CNode* pParent, const std::string& strName, bool bWorkArea)
{
    const CChildren& children = ChildrenOf(pParent, bWorkArea);
    const auto it = children.folders.find(FoldName(strName));
    return it != children.folders.end() ? it->second : nullptr;
}

CNode* CProjectImport::FindFileChild(CNode* pParent, const std::string& strFileName, bool bWorkArea)
{
    const CChildren& children = ChildrenOf(pParent, bWorkArea);
    const auto it = children.files.find(FoldName(strFileName));
    return it != children.files.end() ? it->second : nullptr;
}

// The size is read before push_back because it is the position the new entry will get. Adding id 7
// to an empty list maps 7 to 0; adding 7 again appends entry 1 but leaves the map alone, so Find
// still returns entry 0.
void CProjectImport::CEntries::Add(long long nOldId, CNode* pNode, bool bImported)
{
    firstByOldId.try_emplace(nOldId, entries.size());
    entries.push_back({nOldId, pNode, bImported});
}

// Returns nullptr for an id that was not added. The position is resolved on each call, so ask
// again after an Add instead of keeping the pointer.
const CProjectImport::CEntry* CProjectImport::CEntries::Find(long long nOldId) const
{
    const auto it = firstByOldId.find(nOldId);
    return it != firstByOldId.end() ? &entries[it->second] : nullptr;
}

/*
 * Lists the projects of the two area trees, lets one be chosen and packs it into a zip file.
 * LoadProjects fills m_entries and selects the first; Select turns an entry into a proposed file
 * name and area boxes; OnExport checks that state, stores the project name and area flags, and
 * hands over to ExportProject. ExportProject builds an XML tree in memory while the node exporters
 * run, saves it into the export folder, zips that folder and then removes it. Errors are shown
 * where they occur, and the caller gets just a bool.
 */
#include "ProjectExport.h"

#include "FolderExport.h"
#include "PalodinDoc.h"
#include "ProjectFormat.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "TransferFormat.h"
#include "Utility.h"
#include "XmlUtility.h"
#include "submitted/SubmissionNode.h"
#include "workarea/ProjectNode.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr char kE8600[] = "E8600 - Failed to create temporary folder:\n%s";
constexpr char kE8601[] =
    "E8601 - Unable to remove existing folder :\n%s\nTo import need create a new temp folder with the same name.";
constexpr char kE8052[] = "E8052 - Unable to save file %s !";
constexpr char kE8609[] = "E8609 - Failed to export project.";
constexpr char kE8610[] = "E8610 - No available project to be exported.";
constexpr char kE8613[] = "E8613 - Failed to generate zip file %s.";
constexpr char kNoProject[] = "There is no project to export.";
constexpr char kNoArea[] = "You have not selected the work area or submitted area to export.";
constexpr char kOverwriteQuestion[] = "File already exist, do you want to overwrite ?";
constexpr char kCompleted[] = "Export Project completed.";
constexpr char kFailedWork[] = "Failed to export project in work area!";
constexpr char kFailedSubmitted[] = "Failed to export project in submitted area!";
constexpr char kInTransferFolder[] =
    "The export file cannot be written into %s:\nthe export and import of folders and submissions empty that folder.";

std::string TempFolder()
{
    const CPalodinDoc* pDoc = GetWorkDocument();
    return pDoc != nullptr ? pDoc->m_strTempFolder : std::string();
}

}  // namespace

CProjectExport::CProjectExport() : m_strExportFolder(GetExportFolder()) {}

// Walks the Work Area first and the Submitted Area second, taking from the second only names the
// first lacks, so a project in both areas is not listed twice. With A and B in the Work Area and B
// and C in the Submitted Area, the list is A with flags 1, B with 3 and C with 2.
bool CProjectExport::LoadProjects()
{
    m_entries.clear();
    const CPalodinDoc* pDoc = GetWorkDocument();
    CNode* pWorkRoot = pDoc != nullptr ? pDoc->m_pWorkArea : nullptr;
    CNode* pSubmittedRoot = pDoc != nullptr ? pDoc->m_pSubmittedArea : nullptr;
    if (pWorkRoot != nullptr)
        for (CNode* pChild = pWorkRoot->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
            const bool bBoth = pSubmittedRoot != nullptr && pSubmittedRoot->FindChild(pChild->m_strName) != nullptr;
            m_entries.push_back({pChild->m_strName, bBoth ? PROJECT_AREA_WORK | PROJECT_AREA_SUBMITTED : PROJECT_AREA_WORK});
        }
    if (pSubmittedRoot != nullptr)
        for (CNode* pChild = pSubmittedRoot->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
            if (pWorkRoot == nullptr || pWorkRoot->FindChild(pChild->m_strName) == nullptr)
                m_entries.push_back({pChild->m_strName, PROJECT_AREA_SUBMITTED});
    if (m_entries.empty()) {
        ShowMessage(kE8610);
        m_nSelected = -1;
        return false;
    }
    Select(0);
    return true;
}

// An index outside the list changes nothing, so the earlier selection, file and boxes stay. A
// valid one overwrites the export file and both boxes, whatever was set there before.
void CProjectExport::Select(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_entries.size()))
        return;
    m_nSelected = nIndex;
    const CProjectExportEntry& entry = m_entries[static_cast<std::size_t>(nIndex)];
    m_strExportFile = TempFolder() + "/" + entry.strName + PROJECT_ZIP_EXTENSION;
    m_bWorkEnabled = m_bWorkArea = (entry.nAreas & PROJECT_AREA_WORK) != 0;
    m_bSubmittedEnabled = m_bSubmittedArea = (entry.nAreas & PROJECT_AREA_SUBMITTED) != 0;
}

// The result of ExportProject only picks the closing message. The return value is true once an
// export was tried, and false when a check or the user's answer stopped it before that.
bool CProjectExport::OnExport()
{
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_entries.size())) {
        ShowMessage(kNoProject);
        return false;
    }
    if (!m_bWorkArea && !m_bSubmittedArea) {
        ShowMessage(kNoArea);
        return false;
    }
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as an
    // existing file and brings up the question.
    if (!m_strExportFile.empty() && fs::exists(fs::symlink_status(m_strExportFile, ec))) {
        if (ShowMessage(kOverwriteQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        // Read-only no longer blocks the overwrite.
        SetFileReadOnly(m_strExportFile, false);
    }
    // ExportProject works from this name, the area flags and the two paths, not from the list or
    // the boxes, so both must be set before it runs.
    m_strProjectName = m_entries[static_cast<std::size_t>(m_nSelected)].strName;
    m_nAreaFlags = (m_bWorkArea ? PROJECT_AREA_WORK : 0) | (m_bSubmittedArea ? PROJECT_AREA_SUBMITTED : 0);
    ShowMessage(ExportProject() ? kCompleted : kE8609);
    return true;
}

bool CProjectExport::ExportProject()
{
    // The folder is emptied by every run and zipped whole: the file must lie elsewhere.
    if (m_strExportFile.empty() || IsInTransferFolder(m_strExportFile)) {
        ShowMessage(StrFormat(kInTransferFolder, fs::path(m_strExportFile).parent_path().c_str()));
        return false;
    }
    // Deleting and recreating the folder keeps files of an earlier run out of the zip. The empty
    // test comes first so that no delete is tried on an empty path.
    if (m_strExportFolder.empty() || !DeleteDirectoryTree(m_strExportFolder)) {
        ShowMessage(StrFormat(kE8601, m_strExportFolder.c_str()));
        return false;
    }
    if (!CreateDirectoryPath(m_strExportFolder)) {
        ShowMessage(StrFormat(kE8600, m_strExportFolder.c_str()));
        return false;
    }

    const CPalodinDoc* pDoc = GetWorkDocument();
    CXmlDocument doc;
    doc.AddProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\"");
    CXmlNode root = doc.CreateElement("zuroot");
    SetXmlAttribute(root, "version", GetAppVersion());
    SetXmlAttribute(root, "project_name", m_strProjectName);
    doc.DocumentNode().AppendChild(root);

    if ((m_nAreaFlags & PROJECT_AREA_WORK) != 0) {
        CXmlNode area = root.AppendElement("work_area");
        CNode* pProject = pDoc != nullptr && pDoc->m_pWorkArea != nullptr ? pDoc->m_pWorkArea->FindChild(m_strProjectName)
                                                                          : nullptr;
        if (!ExportWorkNode(area, static_cast<CProjectNode*>(pProject), m_strExportFolder)) {
            ShowMessage(kFailedWork);
            return false;
        }
    }
    if ((m_nAreaFlags & PROJECT_AREA_SUBMITTED) != 0) {
        CXmlNode area = root.AppendElement("submit_area");
        CNode* pProject = pDoc != nullptr && pDoc->m_pSubmittedArea != nullptr
                              ? pDoc->m_pSubmittedArea->FindChild(m_strProjectName)
                              : nullptr;
        if (!ExportSubmittedNode(area, static_cast<CSubmissionNode*>(pProject), m_strExportFolder)) {
            ShowMessage(kFailedSubmitted);
            return false;
        }
    }

    // Saved only now, when the chosen area elements are filled, and before ZipFiles runs, or the
    // zip would lack its description.
    const std::string strXml = m_strExportFolder + "/" + PROJECT_XML_FILE;
    if (!SaveXmlDocument(doc, strXml)) {
        ShowMessage(StrFormat(kE8052, strXml.c_str()));
        return false;
    }
    if (ZipFiles("\"" + m_strExportFolder + "/*.*\"", "*.*", m_strExportFile) != ZIPFILES_OK) {
        ShowMessage(StrFormat(kE8613, m_strExportFile.c_str()));
        return false;
    }
    // The zip is complete at this point, so the result of the cleanup is ignored. After a failed
    // step the folder stays until the next run deletes it.
    DeleteDirectoryTree(m_strExportFolder);
    return true;
}

/*
 * Ties a project node to its reference row and its profile file, and carries both through export
 * and import. The row is reached from two sides: by node id to learn the reference, and by
 * reference to store the node id. Export copies the profile first and then describes the row in an
 * XML element. Import goes the other way: disk folder, tree, node record, reference row, and the
 * profile last, with the steps up to the reference row held in one work step that can be undone.
 */
#include "Project.h"

#include "DateText.h"
#include "DbAccess.h"
#include "PalodinDoc.h"
#include "ProjectRefRecord.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "Utility.h"
#include "WorkStep.h"
#include "XmlUtility.h"

#include <filesystem>

namespace {

const char* const kRefTable = "ZU_ProjectRef";
const char* const kProfileCopyFailed = "E8614 - Failed to copy MasterProfile.XML!";

// Gives an empty string when no document is open. Export and import test for that before building
// a path, since "" + "/" + name would point at the file system's root.
std::string ProfileFolder()
{
    const CPalodinDoc* pDoc = GetWorkDocument();
    return pDoc != nullptr ? pDoc->m_strProfileFolder : std::string();
}

}  // namespace

CProject::CProject() : CProjectFolder(0, std::string(), WORK_NODE_PROJECT)
{
    m_bFixed = true;
}

CProject::CProject(int nNodeId, std::string strName) : CProjectFolder(nNodeId, std::move(strName), WORK_NODE_PROJECT)
{
    m_bFixed = true;
}

bool CProject::LoadProjectRef()
{
    return AccessTable(kRefTable, false, [&] {
        CProjectRefDaoRecordset rs(&DocDatabase());
        rs.SetFilter("WORK_NODE_ID=?", m_nNodeId);
        rs.Open();
        if (rs.IsEOF())
            return false;
        m_strProjectRef = rs.m_PROJECT_REF;
        return true;
    });
}

bool CProject::SetProjectRefWorkNode()
{
    return AccessTable(kRefTable, false, [&] {
        CProjectRefDaoRecordset rs(&DocDatabase());
        rs.SetFilter("PROJECT_REF=?", m_strProjectRef);
        rs.Open();
        // Only an existing row is linked to the node; a reference without one is not added here.
        if (rs.IsEOF())
            return false;
        rs.Edit();
        rs.m_WORK_NODE_ID = m_nNodeId;
        rs.Update();
        return true;
    });
}

bool CProject::WriteExportXml(const std::string& strExportFolder, CXmlNode parent, CXmlNode& element)
{
    // The node name is the project's folder below the profile folder.
    if (!IsSafePathComponent(m_strName) || ProfileFolder().empty() ||
        !CopyDiskFile(ProfileFolder() + "/" + m_strName + "/" + PROFILE_FILE_NAME,
                      strExportFolder + "/" + PROFILE_FILE_NAME)) {
        ShowMessage(kProfileCopyFailed, MB_OK);
        return false;
    }
    element = parent.AppendElement("project");
    SetXmlAttribute(element, "reference_no", m_strName);
    SetXmlAttributeLong(element, "type", GetType());
    bool bRegistered = false;
    // The result can be ignored: without a row bRegistered stays false, so the element gets status
    // 0 and no date.
    GetRegistered(bRegistered);
    SetXmlAttributeLong(element, "register_status", bRegistered ? 1 : 0);
    CDateTime date;
    // Written in the form 05-Mar-2024 14:30:00, which the import reads back through
    // ParseMonthNameDateTime.
    if (bRegistered && GetRegisterDate(date) && date.IsValid())
        SetXmlAttribute(element, "register_date", date.Format("%d-%b-%Y %H:%M:%S"));
    return true;
}

// With bNew the folder, tree entry and node record are made first; without it only the reference
// row is written, and bUpdate adds the profile.
bool CProject::ReadExportXml(CProjectFolder* pParent, const std::string& strImportFolder, CXmlNode element, bool bNew,
                             bool bUpdate)
{
    // The name is the import file's reference: it names the project's folders.
    if (!IsSafePathComponent(m_strName)) {
        ShowMessage("E8531 - Failed to create new folder!", MB_OK);
        return false;
    }
    CWorkStep step;
    if (bNew) {
        if (m_nNodeId <= 0) {
            ShowMessage(WORK_NO_NODE_ID_TEXT, MB_OK);
            return step.Fail();
        }
        const std::string strRoot = pParent != nullptr ? pParent->GetPath(true) : std::string();
        const std::string strFolder = strRoot + "/" + m_strName;
        std::error_code ec;
        // Asked before the folder is created, so that the undo removes only a folder this call
        // made. symlink_status also counts a dangling link as existing.
        const bool bExisted = std::filesystem::exists(std::filesystem::symlink_status(strFolder, ec));
        if (strRoot.empty() || !CreateDirectoryPath(strFolder)) {
            ShowMessage("E8531 - Failed to create new folder!", MB_OK);
            return step.Fail();
        }
        if (!bExisted)
            step.OnUndo([strFolder] {
                std::error_code ec2;
                // Removes the folder only while it is empty; the error code keeps a refusal from
                // throwing.
                std::filesystem::remove(strFolder, ec2);
            });
        m_strProjectRef = m_strName;
        // pParent cannot be null here: a null parent leaves strRoot empty, which has already
        // failed above.
        pParent->InsertByRule(this);
        // A project whose row was not written leaves the tree; the importer
        // still owns and discards it.
        step.OnUndo([pParent, this] { pParent->DetachChild(this); });
        if (!SaveRecord(true))
            return step.Fail();
    }
    // A project whose reference row was lost is known by its name.
    if (m_strProjectRef.empty())
        m_strProjectRef = m_strName;

    CProjectRefRecord record;
    // Starts from the stored row, so that fields the element does not carry keep their values when
    // the record is saved.
    GetRecord(record);
    record.m_strProjectRef = m_strProjectRef;
    record.m_nWorkNodeId = m_nNodeId;
    record.m_nType = static_cast<unsigned char>(GetXmlAttributeInt(element, "type"));
    record.m_bRegistered = GetXmlAttributeInt(element, "register_status") != 0;
    if (record.m_bRegistered)
        record.m_dtRegisterDate = ParseMonthNameDateTime(GetXmlAttribute(element, "register_date"));
    record.m_strUpdateFrom = "Import";
    if (!record.Save() && bNew)
        return step.Fail();
    // The step ends before the profile is copied: a copy that fails below gives false, but the
    // rows already written stay.
    if (!step.Commit())
        return false;

    if (bNew || bUpdate) {
        if (ProfileFolder().empty()) {
            ShowMessage(kProfileCopyFailed, MB_OK);
            return false;
        }
        // The profile replaces the old one only once it is whole.
        const std::string strFolder = ProfileFolder() + "/" + m_strName;
        // A failure here needs no check of its own, as the copy into the absent folder then fails
        // and reports it.
        CreateDirectoryPath(strFolder);
        if (!CopyDiskFile(strImportFolder + "/" + PROFILE_FILE_NAME, strFolder + "/" + PROFILE_FILE_NAME)) {
            ShowMessage(kProfileCopyFailed, MB_OK);
            return false;
        }
        UpdateWorkViews(bNew ? HINT_WORK_NODE_INSERTED : HINT_WORK_NODE_CHANGED, this);
    }
    return true;
}

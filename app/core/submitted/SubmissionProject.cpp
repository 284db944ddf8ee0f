/*
 * Ties a project node to its reference row and carries the project into an export and back. The
 * link is followed both ways: LoadProjectRef finds the row by node id, SetProjectRefSubmitNode
 * finds it by reference and writes the node id into it. Export copies the profile and then
 * describes the project in XML. Import makes folder, node and rows under one CReaderUndo and tells
 * the views only after its commit.
 */
#include "SubmissionProject.h"

#include "DateText.h"
#include "DbAccess.h"
#include "PalodinDoc.h"
#include "ProjectRefRecord.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "SubmittedSupport.h"
#include "Utility.h"
#include "XmlUtility.h"
#include "workarea/ProjectNode.h"

namespace {
const char* const kRefTable = "ZU_ProjectRef";
}  // namespace

CSubmissionProject::CSubmissionProject(int nNodeId, std::string strName)
    : CSubmissionFolder(nNodeId, std::move(strName), SUBMIT_NODE_PROJECT)
{
    // GetFixedFolder stops at the first ancestor with this flag, so a node below a project finds
    // the project at the latest.
    m_bFixed = true;
}

bool CSubmissionProject::LoadProjectRef()
{
    return AccessTable(kRefTable, false, [&] {
        CProjectRefDaoRecordset rs(&DocDatabase());
        rs.SetFilter("SUBMIT_NODE_ID=?", m_nNodeId);
        rs.Open();
        if (rs.IsEOF())
            return false;
        m_strProjectRef = rs.m_PROJECT_REF;
        return true;
    });
}

bool CSubmissionProject::SetProjectRefSubmitNode()
{
    return AccessTable(kRefTable, false, [&] {
        CProjectRefDaoRecordset rs(&DocDatabase());
        rs.SetFilter("PROJECT_REF=?", m_strProjectRef);
        rs.Open();
        if (rs.IsEOF())
            return false;
        rs.Edit();
        rs.m_SUBMIT_NODE_ID = m_nNodeId;
        rs.Update();
        return true;
    });
}

// Looks at direct children only, and the type test keeps a folder of the same name from matching.
CSubmissionNode* CSubmissionProject::FindSubmission(const std::string& strName) const
{
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CSubmissionNode*>(pChild);
        if (pNode->m_nNodeType == SUBMIT_NODE_SUBMISSION && EqualsNoCaseCollated(pNode->m_strName, strName))
            return pNode;
    }
    return nullptr;
}

bool CSubmissionProject::WriteExportXml(const std::string& strDataFolder, CXmlNode parent, CXmlNode& element)
{
    // The node's name is the project's folder below the profile folder.
    if (!IsSafePathComponent(m_strName) || GetProfileFolder().empty() ||
        !CopyFileWhole(GetProfileFolder() + "/" + m_strName + "/" + PROFILE_FILE_NAME,
                       strDataFolder + "/" + PROFILE_FILE_NAME, false)) {
        ShowMessage(E8614_TEXT, MB_OK);
        return false;
    }
    // Appended only after the profile was copied, so a failed copy leaves no element behind.
    CXmlNode project = parent.AppendElement("project");
    if (!project)
        return false;
    SetXmlAttribute(project, "reference_no", m_strName);
    SetXmlAttributeLong(project, "type", GetType());
    // Starts as false because the result of GetRegistered is not checked: a lookup that sets
    // nothing is exported as status 0 without a date.
    bool bRegistered = false;
    GetRegistered(bRegistered);
    SetXmlAttributeLong(project, "register_status", bRegistered ? 1 : 0);
    CDateTime date;
    if (bRegistered && GetRegisterDate(date) && date.IsValid())
        SetXmlAttribute(project, "register_date", date.Format(EXPORT_DATE_FORMAT));
    element = project;
    return true;
}

bool CSubmissionProject::ReadExportXml(CSubmissionFolder* pParent, const std::string& strImportFolder,
                                       CXmlNode element, bool bNewNode, bool bCopyProfile)
{
    // Each return before Commit leaves this uncommitted, which is how a failed import gives back
    // what it made.
    CReaderUndo undo;
    if (!undo.IsOpen())
        return false;
    // The reference names the project's folders in both areas.
    if (!IsSafePathComponent(m_strName)) {
        ShowMessage(E8531_TEXT, MB_OK);
        return false;
    }
    if (bNewNode) {
        if (m_nNodeId <= 0) {
            ShowMessage(SUBMIT_NO_NODE_ID_TEXT, MB_OK);
            return false;
        }
        const std::string strParent = pParent != nullptr ? pParent->GetDiskPath() : std::string();
        bool bMade = false;
        // The order of the tests matters: a null pParent gives an empty strParent, which ends the
        // condition before pParent is used.
        if (strParent.empty() || pParent->IsNameTaken(m_strName) ||
            !CreateReaderFolder(strParent + "/" + m_strName, bMade)) {
            ShowMessage(E8531_TEXT, MB_OK);
            return false;
        }
        // Only a folder made by this call is noted for the undo; one that was there before must
        // survive a failure.
        if (bMade)
            undo.MadeDiskObject(strParent + "/" + m_strName);
        m_strProjectRef = m_strName;
        // Linked before the row is saved, because SaveRecord takes PARENT_NODEID from m_pParent.
        pParent->InsertByRule(this);
        undo.Linked(this);
        if (!SaveRecord(true))
            return false;
    }

    // A project whose reference row does not point to it is known by its
    // name; its own row is updated, never a new one without a reference.
    const std::string strLoadedRef = m_strProjectRef;
    if (m_strProjectRef.empty())
        m_strProjectRef = m_strName;
    CProjectRefRecord record;
    GetRecord(record);
    record.m_strProjectRef = m_strProjectRef;
    record.m_nSubmitNodeId = m_nNodeId;
    record.m_nType = static_cast<unsigned char>(GetXmlAttributeInt(element, "type"));
    record.m_bRegistered = GetXmlAttributeInt(element, "register_status") != 0;
    if (record.m_bRegistered)
        record.m_dtRegisterDate = ParseMonthNameDateTime(GetXmlAttribute(element, "register_date"));
    record.m_strUpdateFrom = "Import";
    if (!record.Save()) {
        // The reference in memory is put back by hand on each failure from here on.
        m_strProjectRef = strLoadedRef;
        return false;
    }

    // Done before the commit, so a profile that cannot be copied fails the whole import. An
    // existing project keeps its profile unless bCopyProfile is set.
    if (bNewNode || bCopyProfile) {
        const std::string strFolder = GetProfileFolder() + "/" + m_strName;
        if (GetProfileFolder().empty() || !CreateDirectoryPath(strFolder) ||
            !CopyFileWhole(strImportFolder + "/" + PROFILE_FILE_NAME, strFolder + "/" + PROFILE_FILE_NAME, false)) {
            ShowMessage(E8614_TEXT, MB_OK);
            m_strProjectRef = strLoadedRef;
            return false;
        }
    }
    if (!undo.Commit()) {
        m_strProjectRef = strLoadedRef;
        return false;
    }
    // An existing project whose profile was not copied sends no hint, though its reference row was
    // updated.
    if (bNewNode)
        UpdateWorkViews(HINT_SUBMIT_NODE_INSERTED, this);
    else if (bCopyProfile)
        UpdateWorkViews(HINT_SUBMIT_CHILDREN_CHANGED, this);
    return true;
}

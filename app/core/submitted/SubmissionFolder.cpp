/*
 * Keeps a submitted folder consistent in three places: its table rows, its disk folder and its
 * place in the node tree. Export writes one element per folder and copies the checklist file
 * beside it. The two import readers share a start that checks the name and makes the disk folder,
 * then link the node, save its rows and fill in the attributes, in that order, because the
 * attributes need an existing row. An undo object on the stack tracks what a reader has made until
 * its commit, so the readers can simply return false on failure. The child searches tell files
 * from folders before they cast.
 */
#include "SubmissionFolder.h"

#include "AppConfig.h"
#include "DbAccess.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "SubmissionDoc.h"
#include "SubmittedSupport.h"
#include "Utility.h"
#include "XmlUtility.h"
#include "workarea/Checklist.h"
#include "workarea/ProjectFolder.h"

namespace {

const char* const kFolderTable = "ZU_SUBMITFOLDER";
// The folder row's columns that GetField and SetField reach; any other name
// reads and writes nothing, yet succeeds.
const char* const kFolderFields[] = {"ORIGINAL_NAME", "ORIGINAL_NODEID", "FROM", "CHECKABLE", "CHECKLIST_ID"};

// The data file of a folder's checklist in an export.
std::string ChecklistDataName(int nNodeId)
{
    // The id is that of the exporting node. A reader must therefore build the name from the
    // element's "id" attribute, not from the new id of the folder it fills.
    return StrFormat("ZU_Checklist%d.XML", nNodeId);
}

}  // namespace

// Id 0 marks a folder not yet numbered; the import readers refuse it until a positive id is set.
CSubmissionFolder::CSubmissionFolder() : CSubmissionNode(0, std::string(), false, SUBMIT_NODE_FOLDER)
{
}

CSubmissionFolder::CSubmissionFolder(int nNodeId, std::string strName, int nNodeType)
    : CSubmissionNode(nNodeId, std::move(strName), false, nNodeType)
{
}

// ---- rows ------------------------------------------------------------------------

bool CSubmissionFolder::DeleteRecord()
{
    // The attribute row goes first and a failure stops here, so the node row is still there for
    // another attempt. Other node types skip straight to the node row.
    if (m_nNodeType == SUBMIT_NODE_FOLDER && !DeleteFolderRecord())
        return false;
    return CSubmissionNode::DeleteRecord();
}

bool CSubmissionFolder::SaveRecord(bool bNew)
{
    // The node row comes first. If the attribute row then fails, nothing here takes the node row
    // back; that is left to the caller's transaction or undo.
    if (!CSubmissionNode::SaveRecord(bNew))
        return false;
    return m_nNodeType == SUBMIT_NODE_FOLDER ? SaveFolderRecord(bNew) : true;
}

bool CSubmissionFolder::SaveFolderRecord(bool bNew)
{
    return AccessTable(kFolderTable, false, [&] {
        CSubmissionFolderDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        if (!AddOrEditRow(rs, bNew)) {
            ShowTableAccessError(kFolderTable);
            return false;
        }
        // Only the key is written. The attributes follow through SetField, which fails without a
        // row, so a new folder must be saved before any attribute is set.
        rs.m_NODE_ID = m_nNodeId;
        rs.Update();
        return true;
    });
}

bool CSubmissionFolder::DeleteFolderRecord()
{
    return AccessTable(kFolderTable, false, [&] {
        CSubmissionFolderDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        // No row is a normal case and counts as deleted, so the call can be repeated.
        if (!rs.IsEOF())
            rs.Delete();
        return true;
    });
}

bool CSubmissionFolder::GetField(const std::string& strColumn, CFieldValue& value)
{
    return GetNodeRowField<CSubmissionFolderDaoRecordset>(kFolderTable, m_nNodeId, kFolderFields, strColumn, value);
}

bool CSubmissionFolder::SetField(const std::string& strColumn, const CFieldValue& value)
{
    return SetNodeRowField<CSubmissionFolderDaoRecordset>(kFolderTable, m_nNodeId, kFolderFields, strColumn, value);
}

// ---- children --------------------------------------------------------------------

bool CSubmissionFolder::FolderExists(const std::string& strName) const
{
    // Anything that is not a file matches here, whatever its node type, whereas FindFolder accepts
    // type 3 alone.
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
        if (!static_cast<CSubmissionNode*>(pChild)->IsFile() && EqualsNoCase(pChild->m_strName, strName))
            return true;
    return false;
}

CSubmissionFolder* CSubmissionFolder::FindFolder(const std::string& strName) const
{
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CSubmissionNode*>(pChild);
        // The type test also keeps the cast valid and passes over projects and submissions. The
        // freeze relies on this search to reuse a folder it has already made instead of making a
        // second one.
        if (pNode->m_nNodeType == SUBMIT_NODE_FOLDER && EqualsNoCaseCollated(pNode->m_strName, strName))
            return static_cast<CSubmissionFolder*>(pNode);
    }
    return nullptr;
}

bool CSubmissionFolder::IsNameTaken(const std::string& strName) const
{
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        if (EqualsNoCaseCollated(pChild->m_strName, strName))
            return true;
        auto* pNode = static_cast<CSubmissionNode*>(pChild);
        // A file's disk name can differ from its node name, so both are compared. With a node
        // "Plan" stored as "plan_1.doc", both "PLAN" and "PLAN_1.DOC" are taken.
        if (pNode->IsFile() && EqualsNoCaseCollated(static_cast<CSubmissionDoc*>(pNode)->m_strFileName, strName))
            return true;
    }
    return false;
}

void CSubmissionFolder::GetFiles(CSubmitFileList& list) const
{
    // The list is not cleared first, which lets the recursion, or a caller gathering several
    // folders, add to one list. A file keeps its place between the subfolders around it.
    for (CNode* pChild = m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pNode = static_cast<CSubmissionNode*>(pChild);
        if (pNode->IsFile())
            list.push_back(static_cast<CSubmissionDoc*>(pNode));
        else
            static_cast<CSubmissionFolder*>(pNode)->GetFiles(list);
    }
}

bool CSubmissionFolder::DeleteDiskFolder()
{
    // Only ever a folder strictly below the submit folder.
    const std::string strPath = GetDiskPath();
    // The order of the tests matters: the root and an empty path are turned away before the delete
    // is tried. Rows and tree nodes are not touched here.
    if (m_nNodeType == SUBMIT_NODE_ROOT || strPath.empty() || !DeleteDirectoryTree(strPath)) {
        ShowMessage(StrFormat(E8505_TEXT, m_strName.c_str()), MB_OK);
        return false;
    }
    return true;
}

// ---- export, import, properties page ----------------------------------------------------

bool CSubmissionFolder::WriteExportXml(const std::string& strDataFolder, CXmlNode parent, CXmlNode& element)
{
    CXmlNode folder = parent.AppendElement("folder");
    if (!folder)
        return false;
    SetXmlAttributeLong(folder, "id", m_nNodeId);
    SetXmlAttribute(folder, "name", m_strName);
    SetXmlAttributeLong(folder, "fixed", m_bFixed ? 1 : 0);
    SetXmlAttribute(folder, "original_name", GetOriginalName());
    SetXmlAttributeLong(folder, "from", GetFrom());
    SetXmlAttributeLong(folder, "original_node_id", GetOriginalNodeId());
    if (GetWorkConfig().IsChecklistOn()) {
        const int nChecklistId = GetChecklistId();
        SetXmlAttributeLong(folder, "checklist_id", nChecklistId);
        const std::string strPath = GetDiskPath();
        // Id 0 means no checklist and copies nothing. For any other id the file must be copied,
        // and a folder without a disk path fails just like a failed copy.
        if (nChecklistId != 0 &&
            (strPath.empty() || !CopyFileWhole(strPath + "/" + CHECKLIST_FILE_NAME,
                                               strDataFolder + "/" + ChecklistDataName(m_nNodeId), false))) {
            ShowMessage(E8535_TEXT, MB_OK);
            // The element already hangs below the parent, so it has to be removed again. The
            // caller's element is assigned only at the end and stays as it was on failure.
            folder.Delete();
            return false;
        }
    }
    element = folder;
    return true;
}

namespace {

// The common start of both folder readers: the name, the place and the disk
// folder. False (E8531 shown) when the folder cannot be made.
bool PrepareImportedFolder(CSubmissionFolder* pFolder, CSubmissionFolder* pParent, bool bReplace,
                           CReaderUndo& undo, std::string& strPath)
{
    // A null parent yields an empty path, and the test for that below comes before the parent is
    // used, so null ends as a plain failure.
    const std::string strParent = pParent != nullptr ? pParent->GetDiskPath() : std::string();
    // The name comes from the import file: one path component that no node of
    // the parent has, so that nothing outside its own folder is touched.
    if (pFolder->m_nNodeId <= 0 || strParent.empty() || !IsSafePathComponent(pFolder->m_strName) ||
        pParent->IsNameTaken(pFolder->m_strName) || !undo.IsOpen()) {
        // A missing id has its own message. An undo that is not open returns false with no message
        // from here.
        if (pFolder->m_nNodeId <= 0)
            ShowMessage(SUBMIT_NO_NODE_ID_TEXT, MB_OK);
        else if (undo.IsOpen())
            ShowMessage(E8531_TEXT, MB_OK);
        return false;
    }
    strPath = strParent + "/" + pFolder->m_strName;
    // What lies there belongs to no node: the folder replaces it.
    if (bReplace && !DeleteDirectoryTree(strPath)) {
        ShowMessage(E8531_TEXT, MB_OK);
        return false;
    }
    // Tells a folder made now from one that was already there. Only a new one is handed to the
    // undo, so a failed import does not remove a folder it merely reused.
    bool bMade = false;
    if (!CreateReaderFolder(strPath, bMade)) {
        ShowMessage(E8531_TEXT, MB_OK);
        return false;
    }
    if (bMade)
        undo.MadeDiskObject(strPath);
    return true;
}

bool WriteImportedAttributes(CSubmissionFolder* pFolder, int nFrom, const std::string& strOriginalName,
                             int nOriginalNodeId)
{
    // The chain stops at the first failure. The cast keeps the low eight bits, so 257 would be
    // stored as 1.
    return pFolder->SetField("FROM", CFieldValue::Byte(static_cast<std::uint8_t>(nFrom))) &&
           pFolder->SetField("ORIGINAL_NAME", CFieldValue::Text(strOriginalName)) &&
           pFolder->SetField("ORIGINAL_NODEID", CFieldValue::Long(nOriginalNodeId));
}

}  // namespace

bool CSubmissionFolder::ReadExportXml(CSubmissionFolder* pParent, const std::string& strDataFolder, CXmlNode element)
{
    CReaderUndo undo;
    std::string strPath;
    if (!PrepareImportedFolder(this, pParent, true, undo, strPath))
        return false;
    m_bFixed = GetXmlAttributeInt(element, "fixed") != 0;
    pParent->InsertByRule(this);
    // From here the undo knows the node as well as the disk folder, so each return before the
    // commit leaves the cleanup to it.
    undo.Linked(this);
    if (!SaveRecord(true) ||
        !WriteImportedAttributes(this, GetXmlAttributeInt(element, "from"), GetXmlAttribute(element, "original_name"),
                                 GetXmlAttributeInt(element, "original_node_id")))
        return false;
    if (GetWorkConfig().IsChecklistOn()) {
        const int nChecklistId = GetXmlAttributeInt(element, "checklist_id");
        if (!SetField("CHECKLIST_ID", CFieldValue::Long(nChecklistId)))
            return false;
        // The source name uses the exported id: an element with id 12 reads ZU_Checklist12.XML
        // even if this folder's new id is 40. An id of 0 or less is stored without copying a file.
        if (nChecklistId > 0 &&
            !CopyFileWhole(strDataFolder + "/" + ChecklistDataName(GetXmlAttributeInt(element, "id")),
                           strPath + "/" + CHECKLIST_FILE_NAME, false)) {
            ShowMessage(E8535_TEXT, MB_OK);
            return false;
        }
    }
    if (!undo.Commit())
        return false;
    // The views are told only after the commit, so they are not shown a node that the undo may
    // still take out.
    UpdateWorkViews(HINT_SUBMIT_NODE_INSERTED, this);
    return true;
}

bool CSubmissionFolder::ReadSubmittedFolderXml(CSubmissionFolder* pParent, const std::string&, CXmlNode element)
{
    CReaderUndo undo;
    std::string strPath;
    // Passing false keeps whatever already lies at the path, and the folder is then used as it is.
    if (!PrepareImportedFolder(this, pParent, false, undo, strPath))
        return false;
    const std::string strType = GetXmlAttribute(element, "node_type");
    // Any other type text leaves the flag as the constructor set it, which is not fixed.
    if (strType == SUBMIT_TYPE_FIXED_FOLDER)
        m_bFixed = true;
    else if (strType == SUBMIT_TYPE_SUBFOLDER)
        m_bFixed = false;
    pParent->InsertByRule(this);
    undo.Linked(this);
    // XML attribute names are case-sensitive, so the capitals here must stay: "From" in this
    // format is a different attribute from "from" in format 1.
    if (!SaveRecord(true) ||
        !WriteImportedAttributes(this, GetXmlAttributeInt(element, "From"), GetXmlAttribute(element, "Original_Name"),
                                 GetXmlAttributeInt(element, "Original_NodeId")) ||
        !undo.Commit())
        return false;
    UpdateWorkViews(HINT_SUBMIT_NODE_INSERTED, this);
    return true;
}

void CSubmissionFolder::WriteSummaryXml(CXmlDocument& doc)
{
    doc.Clear();
    doc.AddProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\"");
    doc.AddProcessingInstruction("xml-stylesheet", "type=\"text/xsl\" href=\"SubmissionFolder.xslt\"");
    CXmlNode root = doc.CreateElement("submission_folder");
    SetXmlAttribute(root, "name", m_strName);
    SetXmlAttribute(root, "original_name", GetOriginalName());
    SetXmlAttribute(root, "fixed_folder", m_bFixed ? "Y" : "N");
    if (GetWorkConfig().IsChecklistOn()) {
        // Three results are possible: "None" for id 0, the description for any other id, and an
        // empty text when reading the description throws, so the page is still produced.
        const int nChecklistId = GetChecklistId();
        std::string strChecklist = "None";
        if (nChecklistId != 0) {
            CChecklist checklist;
            checklist.m_nChecklistId = nChecklistId;
            try {
                strChecklist = checklist.GetDescription();
            } catch (const std::exception&) {
                // The table's message has been shown.
                strChecklist.clear();
            }
        }
        SetXmlAttribute(root, "checklist", strChecklist);
    }
    // The root is attached last so that it follows both processing instructions; a stylesheet
    // instruction has to stand before the root element to take effect.
    doc.DocumentNode().AppendChild(root);
}

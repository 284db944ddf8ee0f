/*
 * Stores, exports and imports one submitted file, whose data is spread over a file row, recipient
 * rows, a dependency row and the file on disk. Rows are found by node id, and recipient and
 * dependency rows also by kSubmittedArea. Export writes the values as attributes and copies the
 * data under a name made from the node id; import uses that old id to find the copy but stores the
 * rows under the object's own id. Both import formats fill a CImportedFile for ReadImportedFile,
 * which commits its CReaderUndo after the last write. Dependency lookups compare group numbers
 * held in memory, so those must be loaded first.
 */
#include "SubmissionDoc.h"

#include "AppConfig.h"
#include "DateText.h"
#include "DbAccess.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "SubmissionFolder.h"
#include "SubmissionProject.h"
#include "SubmittedSupport.h"
#include "XmlUtility.h"
#include "workarea/ProjectDoc.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const kFileTable = "ZU_SUBMITFILE";
const char* const kRecipientTable = "ZU_RecipientAssign";
const char* const kDependTable = "ZU_FileDepend";
// GetField reads these (another name fails); SetField writes the first four
// (another name stores the row unchanged and succeeds).
const char* const kReadFields[] = {"ORG_FILENAME", "ORG_FORM_TYPE", "ORG_LAST_UPDATE", "ORG_URI", "REMARKS", "FILENAME"};
const char* const kWriteFields[] = {"ORG_FILENAME", "ORG_FORM_TYPE", "ORG_LAST_UPDATE", "ORG_URI"};

// Submitted files' recipient rows are TYPE 1, their dependency rows AREA 1,
// their bills TYPE 1.
constexpr int kSubmittedArea = 1;

std::string DataCopyName(int nNodeId)
{
    // Node 57 gives "S57.dat". Export and import both build the name here, so the two sides cannot
    // drift apart, and files with the same name in different folders do not collide in the data
    // folder.
    return StrFormat("S%d.dat", nNodeId);
}

// The payment amount as "%f" writes it, whatever the process's locale.
std::string FormatAmount(double dAmount)
{
    char buffer[64];
    // 12.5 becomes "12.500000". The buffer has room for 57 digits before the point; a longer
    // number makes to_chars fail, and the text is then "0.000000".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, dAmount, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.000000");
}

// The decimal number at the start of the text (the atof rule); 0 when none.
double ParseAmount(const std::string& text)
{
    // from_chars accepts neither leading blanks nor a plus sign, so both are taken off first. It
    // stops at the first character that does not fit: "+12.50 EUR" gives 12.5 and "12,50" gives
    // 12. A number out of range gives 0.
    const std::string trimmed = Trim(text);
    const char* first = trimmed.c_str();
    if (*first == '+')
        ++first;
    double dAmount = 0;
    const auto result = std::from_chars(first, trimmed.c_str() + trimmed.size(), dAmount);
    return result.ec == std::errc() ? dAmount : 0.0;
}

}  // namespace

// The base class is built before the member, so strName is copied there first and moved into
// m_strFileName afterwards.
CSubmissionDoc::CSubmissionDoc(int nNodeId, std::string strName)
    : CSubmissionNode(nNodeId, strName, true, SUBMIT_NODE_FILE), CLinkedFileInterface(kSubmittedArea),
      m_strFileName(std::move(strName))
{
}

// ---- the ZU_SUBMITFILE row ------------------------------------------------------

bool CSubmissionDoc::LoadFileRecord()
{
    return AccessNodeRow<CSubmissionDocDaoRecordset>(kFileTable, m_nNodeId, [&](CSubmissionDocDaoRecordset& rs) {
        m_strFileName = rs.m_FILENAME;
        m_strRemarks = rs.m_REMARKS;
        return true;
    });
}

bool CSubmissionDoc::SaveFileRecord(bool bNew)
{
    return AccessTableQuietly(false, [&] {
        CSubmissionDocDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        if (!AddOrEditRow(rs, bNew))
            return false;
        // The ORG_ columns are left to SetField, so an import calls this function first and
        // SetField after it.
        rs.m_NODE_ID = m_nNodeId;
        rs.m_FILENAME = m_strFileName;
        rs.m_REMARKS = m_strRemarks;
        rs.Update();
        return true;
    });
}

bool CSubmissionDoc::DeleteFileRecord()
{
    return AccessTableQuietly(false, [&] {
        CSubmissionDocDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", m_nNodeId);
        rs.Open();
        // A row that is not there counts as deleted, so the call can be repeated.
        if (!rs.IsEOF())
            rs.Delete();
        return true;
    });
}

bool CSubmissionDoc::GetField(const std::string& strColumn, CFieldValue& value)
{
    return AccessNodeRow<CSubmissionDocDaoRecordset>("ZU_SubmitFile", m_nNodeId, [&](CRecordset& rs) {
        // The field is read into a local, so `value` changes only when the whole read has
        // succeeded.
        CFieldValue read;
        if (!GetListedField(rs, kReadFields, strColumn, read))
            return false;
        // A last-update date that was never stored, or is not valid, is reported as no value
        // instead of being handed on as an invalid date.
        if (EqualsNoCase(strColumn, "ORG_LAST_UPDATE") && !read.GetDate().IsValid())
            return false;
        value = read;
        return true;
    });
}

bool CSubmissionDoc::SetField(const std::string& strColumn, const CFieldValue& value)
{
    return SetNodeRowField<CSubmissionDocDaoRecordset>(kFileTable, m_nNodeId, kWriteFields, strColumn, value);
}

// ---- recipients -------------------------------------------------------------------

bool CSubmissionDoc::HasRecipients()
{
    return AccessTable(kRecipientTable, false, [&] {
        CRcptAssignDaoRecordset rs(&DocDatabase());
        // The TYPE condition keeps out rows that carry the same node id for another area.
        rs.SetFilter("NODE_ID=? and TYPE=?", m_nNodeId, kSubmittedArea);
        rs.Open();
        return !rs.IsEOF();
    });
}

void CSubmissionDoc::GetRecipients(CRecipientList& list)
{
    CRecipientList read;
    const bool bRead = AccessTable(kRecipientTable, [&] {
        CRcptAssignDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and TYPE=?", m_nNodeId, kSubmittedArea);
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext())
            read.push_back(new CRecipient(rs.m_RCPT_ID));
    });
    // A failed read leaves the caller's list as it was.
    if (bRead)
        list.splice(list.end(), read);
    // After a good read, splice has emptied this list and nothing is freed here; after a failed
    // one, the recipients read so far are freed. Those appended to the caller's list belong to the
    // caller, who frees them as WriteExportXml does.
    FreeRecipientList(read);
}

void CSubmissionDoc::SetRecipients(const CRecipientList& list)
{
    // The result is dropped here; code that must know whether the rows were stored calls
    // StoreRecipients.
    StoreRecipients(list);
}

bool CSubmissionDoc::StoreRecipients(const CRecipientList& list)
{
    // The loop below only adds rows, so the old ones have to go first or a recipient kept from
    // before would appear twice.
    if (!RemoveAllRecipients())
        return false;
    // Only active recipients are kept; the others are dropped silently.
    std::vector<std::string> ids;
    // The ids are checked and collected before the transaction starts, so the recipient lookups do
    // not run inside it. Null entries are skipped as well.
    for (const CRecipient* pRecipient : list)
        if (pRecipient != nullptr && RecipientExists(pRecipient->m_strRecipientId))
            ids.push_back(pRecipient->m_strRecipientId);
    return AccessTable(kRecipientTable, false, [&] {
        CTransaction transaction(DocDatabase());
        CRcptAssignDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and TYPE=?", m_nNodeId, kSubmittedArea);
        rs.Open();
        for (const std::string& id : ids) {
            rs.AddNew();
            rs.m_NODE_ID = m_nNodeId;
            rs.m_RCPT_ID = id;
            rs.m_TYPE = kSubmittedArea;
            rs.Update();
        }
        // The recordset is closed before the commit, so it is not left open across the end of the
        // transaction.
        rs.Close();
        transaction.Commit();
        return true;
    });
}

bool CSubmissionDoc::AddRecipient(const std::string& strRecipientId)
{
    return AccessTable(kRecipientTable, false, [&] {
        CRcptAssignDaoRecordset rs(&DocDatabase());
        // The recipient is part of the filter, so adding the same one again finds its row, adds
        // nothing and still succeeds.
        rs.SetFilter("NODE_ID=? and TYPE=? and RCPT_ID=?", m_nNodeId, kSubmittedArea, strRecipientId);
        rs.Open();
        if (rs.IsEOF()) {
            rs.AddNew();
            rs.m_NODE_ID = m_nNodeId;
            rs.m_RCPT_ID = strRecipientId;
            rs.m_TYPE = kSubmittedArea;
            rs.Update();
        }
        return true;
    });
}

bool CSubmissionDoc::RemoveAllRecipients()
{
    return AccessTable(kRecipientTable, false, [&] {
        CRcptAssignDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and TYPE=?", m_nNodeId, kSubmittedArea);
        rs.Open();
        // Delete does not step to the next row, so MoveNext is needed after each one.
        for (; !rs.IsEOF(); rs.MoveNext())
            rs.Delete();
        return true;
    });
}

// ---- dependency group -------------------------------------------------------------

bool CSubmissionDoc::LoadDependId()
{
    return AccessTable(kDependTable, false, [&] {
        CFileDependDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and AREA=?", m_nNodeId, kSubmittedArea);
        rs.Open();
        // Without a row the member keeps its present number and the result is still true; true
        // means the table could be read, not that the file has a group.
        if (!rs.IsEOF())
            m_nDependId = rs.m_DEPEND_ID;
        return true;
    });
}

bool CSubmissionDoc::SetDependId(int nDependId)
{
    return AccessTable(kDependTable, false, [&] {
        CFileDependDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and AREA=?", m_nNodeId, kSubmittedArea);
        rs.Open();
        // 0 stands for "no group" and is not stored: it removes a row instead of writing one.
        if (nDependId != 0) {
            rs.AddNew();
            rs.m_DEPEND_ID = nDependId;
            rs.m_NODE_ID = m_nNodeId;
            rs.m_AREA = kSubmittedArea;
            rs.Update();
        } else if (!rs.IsEOF()) {
            rs.Delete();
        }
        // The member follows the table, so when a table call throws, the object keeps its old
        // group number.
        m_nDependId = nDependId;
        return true;
    });
}

void CSubmissionDoc::GetDependentFiles(CSubmitFileList& list)
{
    // Without this test, files that have no group would all share the number 0 and count as linked
    // to each other. The caller's list is not cleared in this case, so it should be passed in
    // empty.
    if (m_nDependId == 0)
        return;
    list.clear();
    CSubmissionFolder* pFixed = GetFixedFolder();
    if (pFixed == nullptr)
        return;
    CSubmitFileList files;
    pFixed->GetFiles(files);
    // If this file is in group 4 and the folder's files have groups 4, 4, 0 and 7, the list gets
    // the one other file of group 4. The pointers are the folder's own nodes, not copies.
    for (CSubmissionDoc* pFile : files)
        if (pFile != this && pFile->m_nDependId == m_nDependId)
            list.push_back(pFile);
}

// ---- disk and use -------------------------------------------------------------------

bool CSubmissionDoc::DeleteDiskFile()
{
    const std::string strPath = GetDiskPath();
    // A file that is already gone counts as deleted, but an empty path is a failure.
    // symlink_status looks at the entry itself, so a link whose target is missing is still found
    // and removed.
    std::error_code ec;
    if (!strPath.empty() && !fs::exists(fs::symlink_status(strPath, ec)))
        return true;
    // On Linux the read-only attribute does not keep the owner from deleting
    // the file; removing the entry is all it takes.
    if (strPath.empty() || !fs::remove(strPath, ec) || ec) {
        ShowMessage(StrFormat(E8506_TEXT, m_strName.c_str()), MB_OK);
        return false;
    }
    return true;
}

void CSubmissionDoc::Open(bool bOpenWith)
{
    // Stays empty unless project mode is on and the project's reference is a single path
    // component; the file is opened in either case.
    std::string strProfilePath;
    if (GetWorkConfig().IsProjectOn())
        if (CSubmissionProject* pProject = GetProject(); pProject != nullptr && IsSafePathComponent(pProject->m_strProjectRef))
            strProfilePath = pProject->GetProfilePath();
    const std::string strPath = GetDiskPath();
    if (!strPath.empty())
        OpenFileForViewing(strPath, strProfilePath, bOpenWith);
}

// ---- XML ------------------------------------------------------------------------------

void CSubmissionDoc::WriteSummaryXml(CXmlDocument& doc)
{
    doc.Clear();
    doc.AddProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\"");
    doc.AddProcessingInstruction("xml-stylesheet", "type=\"text/xsl\" href=\"SubmissionDoc.xslt\"");
    CXmlNode root = doc.CreateElement("submission_document");
    SetXmlAttribute(root, "name", m_strName);
    SetXmlAttribute(root, "comments", m_strRemarks);
    SetXmlAttribute(root, "template", GetOrgFileName());
    // With the option off the attribute is left out altogether, which keeps that case apart from a
    // file that has no recipients.
    if (GetWorkConfig().IsRecipientOn())
        SetXmlAttribute(root, "recipient", GetRecipientNames());
    if (GetWorkConfig().IsFileDependencyOn()) {
        CSubmitFileList files;
        // Finds files by the group number in memory, so a file whose number was not loaded shows
        // no links.
        GetDependentFiles(files);
        for (CSubmissionDoc* pFile : files)
            SetXmlAttribute(root.AppendElement("linked_file"), "name", pFile->GetPath(false));
    }
    doc.DocumentNode().AppendChild(root);
}

bool CSubmissionDoc::WriteExportXml(const std::string& strDataFolder, CXmlNode parent, CXmlNode& element)
{
    CXmlNode file = parent.AppendElement("file");
    if (!file)
        return false;
    // This id ties the element to its data copy: the import builds the copy's name from it.
    SetXmlAttributeLong(file, "id", m_nNodeId);
    SetXmlAttribute(file, "name", m_strName);
    SetXmlAttribute(file, "file_name", m_strFileName);
    SetXmlAttribute(file, "remarks", m_strRemarks);
    SetXmlAttribute(file, "org_file_name", GetOrgFileName());
    SetXmlAttribute(file, "org_form_type", GetOrgFormType());
    SetXmlAttribute(file, "org_last_update", GetOrgLastUpdate().Format(EXPORT_DATE_FORMAT));
    SetXmlAttributeLong(file, "org_uri", GetOrgUri());
    double dAmount = 0;
    std::string strMode;
    // Both payment attributes are written or neither: billing must be on, and the amount and the
    // mode must both be readable.
    if (GetWorkConfig().IsBillingOn() && GetPaymentAmount(dAmount) && GetPaymentModeCode(strMode)) {
        SetXmlAttribute(file, "payment_amount", FormatAmount(dAmount));
        SetXmlAttribute(file, "payment_mode", strMode);
    }
    CRecipientList recipients;
    GetRecipients(recipients);
    for (const CRecipient* pRecipient : recipients)
        SetXmlAttribute(file.AppendElement("recipient"), "id", pRecipient->m_strRecipientId);
    // GetRecipients hands over allocated objects, so they are freed here, before the copy step
    // that can return early.
    FreeRecipientList(recipients);

    const std::string strPath = GetDiskPath();
    if (strPath.empty() || !CopyFileWhole(strPath, strDataFolder + "/" + DataCopyName(m_nNodeId), false)) {
        ShowMessage(E8535_TEXT, MB_OK);
        // The element was attached before the copy was tried, so it is taken out again; otherwise
        // the export would list a file without data.
        file.Delete();
        return false;
    }
    element = file;
    return true;
}

namespace {

// What the two import formats give a file.
struct CImportedFile {
    std::string strRemarks;
    std::string strOrgFileName;
    std::string strOrgFormType;
    CDateTime dtOrgLastUpdate;
    int nOrgUri = 0;
    // Decides whether a payment is stored at all; an amount of 0 alone does not prevent it.
    bool bPayment = false;
    double dAmount = 0;
    std::string strPaymentMode;
};

// Copies the data, links the node and then writes its rows, in that order. Returning false at any
// point after the undo is opened leaves it uncommitted, so the steps made so far can be taken
// back.
bool ReadImportedFile(CSubmissionDoc* pFile, CSubmissionFolder* pParent, const std::string& strDataFolder,
                      CXmlNode element, const CImportedFile& values)
{
    CReaderUndo undo;
    if (!undo.IsOpen())
        return false;
    if (pFile->m_nNodeId <= 0) {
        ShowMessage(SUBMIT_NO_NODE_ID_TEXT, MB_OK);
        return false;
    }
    // The data lands under the node's name, which becomes the disk file name:
    // one path component that no node of the parent has.
    const std::string strParent = pParent != nullptr ? pParent->GetDiskPath() : std::string();
    // Without a parent this is only "/" and the name, but the empty strParent ends the condition
    // below before the path is used.
    const std::string strTarget = strParent + "/" + pFile->m_strName;
    std::error_code ec;
    // The copy is the last operand, so it runs only when every check before it has passed. Its
    // source uses the id from the element, not the new node id: with id 57 in the element and new
    // node 203, "S57.dat" is copied and the rows go under 203. A directory can hold the name on
    // disk although no node has it, so that is tested too.
    if (strParent.empty() || !IsSafePathComponent(pFile->m_strName) || pParent->IsNameTaken(pFile->m_strName) ||
        fs::is_directory(fs::symlink_status(strTarget, ec)) ||
        !CopyFileWhole(strDataFolder + "/" + DataCopyName(GetXmlAttributeInt(element, "id")), strTarget, true)) {
        ShowMessage(E8535_TEXT, MB_OK);
        return false;
    }
    // Registered as soon as the copy exists, because each later step can fail.
    undo.MadeDiskObject(strTarget);
    pParent->InsertByRule(pFile);
    undo.Linked(pFile);
    // The file name follows the node name that was checked above; the "file_name" attribute of the
    // export is not used.
    pFile->m_strFileName = pFile->m_strName;
    pFile->m_strRemarks = values.strRemarks;
    if (!pFile->SaveRecord(true))
        return false;
    // The row must exist before the ORG_ columns can be set below. SaveFileRecord is silent, so
    // its error is shown here.
    if (!pFile->SaveFileRecord(true)) {
        ShowTableAccessError(kFileTable);
        return false;
    }
    // The first column that fails ends the chain, and the import with it.
    const bool bAttributes = pFile->SetField("ORG_FILENAME", CFieldValue::Text(values.strOrgFileName)) &&
                             pFile->SetField("ORG_FORM_TYPE", CFieldValue::Text(values.strOrgFormType)) &&
                             pFile->SetField("ORG_LAST_UPDATE", CFieldValue::Date(values.dtOrgLastUpdate)) &&
                             pFile->SetField("ORG_URI", CFieldValue::Long(values.nOrgUri));
    if (!bAttributes)
        return false;
    if (values.bPayment && !pFile->SetPayment(values.dAmount, values.strPaymentMode))
        return false;
    // Starts from no recipients, so the file ends up with just those its element lists.
    if (!pFile->RemoveAllRecipients())
        return false;
    // Child elements with other names are passed over, and a recipient listed twice gets one row
    // because AddRecipient checks first.
    for (CXmlNode child : element.ChildElements())
        if (EqualsNoCase(child.GetName(), "recipient") && !pFile->AddRecipient(GetXmlAttribute(child, "id")))
            return false;
    if (!undo.Commit())
        return false;
    // Sent after the commit, so the views do not learn of a node that could still be taken back.
    UpdateWorkViews(HINT_SUBMIT_NODE_INSERTED, pFile);
    return true;
}

}  // namespace

bool CSubmissionDoc::ReadExportXml(CSubmissionFolder* pParent, const std::string& strDataFolder, CXmlNode element)
{
    CImportedFile values;
    values.strRemarks = GetXmlAttribute(element, "remarks");
    values.strOrgFileName = GetXmlAttribute(element, "org_file_name");
    values.strOrgFormType = GetXmlAttribute(element, "org_form_type");
    values.dtOrgLastUpdate = ParseMonthNameDateTime(GetXmlAttribute(element, "org_last_update"));
    values.nOrgUri = AtoI(GetXmlAttribute(element, "org_uri"));
    // With billing on, a payment is stored even when the element has none: the amount is then 0
    // and the mode "". With billing off, payment attributes in the element are ignored.
    values.bPayment = GetWorkConfig().IsBillingOn();
    values.dAmount = ParseAmount(GetXmlAttribute(element, "payment_amount"));
    values.strPaymentMode = GetXmlAttribute(element, "payment_mode");
    return ReadImportedFile(this, pParent, strDataFolder, element, values);
}

bool CSubmissionDoc::ReadSubmittedFileXml(CSubmissionFolder* pParent, const std::string& strDataFolder,
                                          CXmlNode element)
{
    // No payment is read in this format, so bPayment stays false and SetPayment is not called. The
    // shared reader still takes the id and the recipients from the element.
    CImportedFile values;
    values.strRemarks = GetXmlAttribute(element, "Remarks");
    values.strOrgFileName = GetXmlAttribute(element, "Org_FileName");
    values.strOrgFormType = GetXmlAttribute(element, "Org_Form_Type");
    values.dtOrgLastUpdate = ParseMonthNameDateTime(GetXmlAttribute(element, "Org_Last_Update"));
    // The element is not asked for this value; every file read in this format gets 1.
    values.nOrgUri = 1;
    return ReadImportedFile(this, pParent, strDataFolder, element, values);
}

/*
 * Keeps one form template's database rows and its local file in step. The column accessors cache
 * nothing: a getter or setter opens the form's row by node id, so a call costs a table access and
 * sees the current value. A download first lets the document put the file in place and then
 * changes both tables in one transaction. Removal is split into a row part and a file part, and
 * the caller chooses their order.
 */
#include "TemplateForm.h"

#include "DbAccess.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char* const kFormTable = "ZU_Form";
const char* const kLocalTable = "ZU_Local_Form";
const char* const kRecipientTable = "ZU_Form_RecipientAssign";
// The columns the generic accessors can reach. STATUS has no getter of its own, so GetFieldValue
// and SetFieldValue are the way to it.
const char* const kFormFields[] = {"DESCRIPTION", "FORM_NAME", "FILENAME", "FORM_TYPE",
                                   "STATUS",      "URI",       "SELECTED", "LAST_UPDATE"};
// FILENAME is not reachable through the local accessors; SaveLocalRecord and Download write it
// themselves.
const char* const kLocalFields[] = {"LAST_UPDATE", "URI"};

// Runs body(rs) on the first row of the form in the table of TRecordset; false
// when there is none or the access failed (E8075 with `table`).
template <class TRecordset, class Body>
bool AccessFormRow(const char* table, int nNodeId, Body&& body)
{
    return AccessTable(table, false, [&]() -> bool {
        TRecordset rs(&DocDatabase());
        rs.SetFilter("FORM_NODEID=?", nNodeId);
        rs.Open();
        if (rs.IsEOF())
            return false;
        return body(rs);
    });
}

} // namespace

bool RemoveLocalFormFile(const std::string& strTemplateFolder, const std::string& strPath)
{
    // symlink_status looks at the entry itself and does not follow it, so a link whose target is
    // gone still counts as standing there.
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(strPath, ec);
    if (!fs::exists(status))
        return true;
    // Nothing outside the template folder is touched, and a folder standing in
    // the form's place is not the form's file: it stays.
    if (!IsUnderRoot(strTemplateFolder, strPath))
        return true;
    if (fs::is_directory(status))
        return false;
    // Adds read and write permission for the owner and keeps the other permission bits: 0444
    // becomes 0644. A link is left out because chmod would change its target instead.
    if (fs::is_regular_file(status)) {
        struct stat st {};
        if (::stat(strPath.c_str(), &st) == 0)
            ::chmod(strPath.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR);
    }
    fs::remove(strPath, ec);
    // The answer comes from a second look at the path and not from the error of remove, so a file
    // that vanished in between counts as gone.
    return !fs::exists(fs::symlink_status(strPath, ec));
}

CTemplateForm::CTemplateForm(int nNodeId, std::string strName, int nNodeType)
    : CTemplateNode(nNodeId, std::move(strName), true, nNodeType)
{
}

// ---- columns ----------------------------------------------------------------------

bool CTemplateForm::GetFieldValue(const std::string& strColumn, CFieldValue& value) const
{
    return AccessFormRow<CTemplateFormDaoRecordset>(kFormTable, m_nNodeId, [&](CRecordset& rs) {
        GetListedField(rs, kFormFields, strColumn, value);
        return true;
    });
}

bool CTemplateForm::SetFieldValue(const std::string& strColumn, const CFieldValue& value)
{
    return AccessFormRow<CTemplateFormDaoRecordset>(kFormTable, m_nNodeId, [&](CRecordset& rs) {
        SetListedField(rs, kFormFields, strColumn, value);
        return true;
    });
}

bool CTemplateForm::GetLocalFieldValue(const std::string& strColumn, CFieldValue& value) const
{
    return AccessFormRow<CTemplFormLocalDaoRecordset>(kLocalTable, m_nNodeId, [&](CRecordset& rs) {
        GetListedField(rs, kLocalFields, strColumn, value);
        return true;
    });
}

bool CTemplateForm::SetLocalFieldValue(const std::string& strColumn, const CFieldValue& value)
{
    return AccessFormRow<CTemplFormLocalDaoRecordset>(kLocalTable, m_nNodeId, [&](CRecordset& rs) {
        SetListedField(rs, kLocalFields, strColumn, value);
        return true;
    });
}

namespace {

// The result of the read is ignored: with no row or a failed access the value stays as
// constructed, which is where the getters' "", 0, false and null date come from.
CFieldValue ReadFormField(const CTemplateForm& form, const char* column, bool bLocal = false)
{
    CFieldValue value;
    if (bLocal)
        form.GetLocalFieldValue(column, value);
    else
        form.GetFieldValue(column, value);
    return value;
}

} // namespace

std::string CTemplateForm::GetDescription() const
{
    return ReadFormField(*this, "DESCRIPTION").GetText();
}

std::string CTemplateForm::GetFormName() const
{
    return ReadFormField(*this, "FORM_NAME").GetText();
}

std::string CTemplateForm::GetFileName() const
{
    return ReadFormField(*this, "FILENAME").GetText();
}

std::string CTemplateForm::GetFormType() const
{
    return ReadFormField(*this, "FORM_TYPE").GetText();
}

int CTemplateForm::GetUri(bool bLocal) const
{
    return ReadFormField(*this, "URI", bLocal).GetLong();
}

void CTemplateForm::SetUri(int nUri, bool bLocal)
{
    // Neither branch adds a row, so the local revision can be set only once SaveLocalRecord or
    // Download has made the local row.
    if (bLocal)
        SetLocalFieldValue("URI", CFieldValue::Long(nUri));
    else
        SetFieldValue("URI", CFieldValue::Long(nUri));
}

CDateTime CTemplateForm::GetLastUpdate(bool bLocal) const
{
    return ReadFormField(*this, "LAST_UPDATE", bLocal).GetDate();
}

void CTemplateForm::SetLastUpdate(const CDateTime& date, bool bLocal)
{
    if (bLocal)
        SetLocalFieldValue("LAST_UPDATE", CFieldValue::Date(date));
    else
        SetFieldValue("LAST_UPDATE", CFieldValue::Date(date));
}

bool CTemplateForm::IsSelected() const
{
    return ReadFormField(*this, "SELECTED").GetBool();
}

void CTemplateForm::SetSelected(bool bSelected)
{
    SetFieldValue("SELECTED", CFieldValue::Bool(bSelected));
}

// ---- the local copy -----------------------------------------------------------------

bool CTemplateForm::HasLocalCopy() const
{
    // Looks at the row only, not at the file; whoever needs the file as well must also ask
    // ExistsOnDisk, as CTemplate::UpdateLocalForms does.
    return AccessTable(kLocalTable, false, [&] {
        CTemplFormLocalDaoRecordset rs(&DocDatabase());
        rs.SetFilter("FORM_NODEID=?", m_nNodeId);
        rs.Open();
        return !rs.IsEOF();
    });
}

bool CTemplateForm::IsLocalUpToDate() const
{
    // The casts make a negative revision rank high: a local -1 counts as 4294967295 and is not
    // below 5. A form without a local copy reads 0 and so passes only when the service's revision
    // is 0 too.
    return static_cast<std::uint32_t>(GetUri(true)) >= static_cast<std::uint32_t>(GetUri(false));
}

bool CTemplateForm::SaveLocalRecord()
{
    // Read before the local table is opened, so the two table accesses do not nest.
    const std::string strFileName = GetFileName();
    return AccessTable(kLocalTable, false, [&] {
        CTemplFormLocalDaoRecordset rs(&DocDatabase());
        rs.SetFilter("FORM_NODEID=?", m_nNodeId);
        rs.Open();
        // Adds when the filter found no row and edits the found one otherwise, so a repeated call
        // does not pile up rows. LAST_UPDATE and URI are not set here.
        AddOrEditRow(rs, rs.IsEOF());
        rs.m_FORM_NODEID = m_nNodeId;
        rs.m_FILENAME = strFileName;
        rs.Update();
        return true;
    });
}

bool CTemplateForm::DeleteLocalRecord()
{
    return AccessTableQuietly(false, [&] {
        // Every row of the form goes: any one left would still claim a copy.
        CTemplFormLocalDaoRecordset rs(&DocDatabase());
        rs.SetFilter("FORM_NODEID=?", m_nNodeId);
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext())
            rs.Delete();
        return true;
    });
}

bool CTemplateForm::DeleteDiskFile()
{
    std::string path;
    if (!GetDiskPath(path))
        return true;  // no file of this form can be reached
    const CPalodinDoc* pDoc = GetTemplateDocument(this);
    // A false here means that the file could not be removed or that a folder stands in its place.
    if (pDoc != nullptr && RemoveLocalFormFile(pDoc->m_strTemplateFolder, path))
        return true;
    ShowMessage(StrFormat("E8506 - Unable to remove file '%s'.", m_strName.c_str()), MB_OK);
    return false;
}

bool CTemplateForm::Download(const CDateTime& lastUpdate)
{
    const std::string strFailed = StrFormat("E8351 - Unable to download file %s.", m_strName.c_str());
    CPalodinDoc* pDoc = GetTemplateDocument(this);
    std::string path;
    // A form whose file would land outside its folder is never requested.
    if (pDoc == nullptr || !GetDiskPath(path) || !pDoc->FetchTemplateForm(this)) {
        // No document, no disk path and a failed fetch all end in the same message, before a row
        // has been touched.
        ShowMessage(strFailed, MB_OK);
        return false;
    }

    // The file is in place; the mark and the local copy's row change together.
    const char* table = kFormTable;
    try {
        // Declared inside the try block and before the recordsets, so an exception destroys the
        // recordsets first and then the transaction, all before the handler runs.
        CTransaction transaction(DocDatabase());
        CTemplateFormDaoRecordset form(&DocDatabase());
        form.SetFilter("FORM_NODEID=?", m_nNodeId);
        form.Open();
        int nUri = 0;
        std::string strFileName;
        // Without a ZU_Form row the revision stays 0 and the file name empty, and the local row is
        // still written.
        if (!form.IsEOF()) {
            nUri = form.m_URI;
            strFileName = form.m_FILENAME;
            form.Edit();
            form.m_SELECTED = false;
            form.Update();
        }
        form.Close();

        // From here on a failure is reported against the local table.
        table = kLocalTable;
        CTemplFormLocalDaoRecordset local(&DocDatabase());
        local.SetFilter("FORM_NODEID=?", m_nNodeId);
        local.Open();
        // Only a new row takes over the form's file name; an existing one keeps the name it has.
        if (local.IsEOF()) {
            local.AddNew();
            local.m_FORM_NODEID = m_nNodeId;
            local.m_FILENAME = strFileName;
        } else {
            local.Edit();
        }
        local.m_LAST_UPDATE = lastUpdate;
        // Taking over the form's own revision makes IsLocalUpToDate hold until the service's
        // revision rises above it.
        local.m_URI = nUri;
        local.Update();
        local.Close();
        transaction.Commit();
    } catch (const std::exception&) {
        // Rolled back before the message is shown.
        ShowTableAccessError(table);
        return false;
    }
    return true;
}

void CTemplateForm::Open(bool bOpenWith)
{
    std::string path;
    CPalodinDoc* pDoc = GetTemplateDocument(this);
    if (pDoc != nullptr && GetDiskPath(path))
        pDoc->OpenFile(path, std::string(), bOpenWith);
}

void CTemplateForm::GetRecipients(CRecipientList& list) const
{
    try {
        CFormRcptAssignDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and STATUS=?", m_nNodeId, "A");
        rs.Open();
        for (; !rs.IsEOF(); rs.MoveNext())
            list.push_back(new CRecipient(rs.m_RCPT_ID));
    } catch (const std::exception&) {
        // Recipients appended before the failure stay in the list, and the caller still has to
        // free them.
        ShowMessage(std::string("Unable to access ") + kRecipientTable + " table!", MB_OK);
    }
}

/*
 * Turns the named fields of a node's record into typed values and reads or writes its bill and
 * project reference rows. The getters for linked files and folders go through GetField and fall
 * back to an empty, zero or false value when it fails, and the setters wrap their value in a
 * CFieldValue for SetField. Payments and project references bypass that pair and open a recordset
 * on the document's database inside AccessTable, so they need the document's database to be open.
 */
#include "NodeInterfaces.h"

#include "DbAccess.h"
#include "PalodinDoc.h"
#include "ProjectNode.h"
#include "ProjectRefRecord.h"
#include "Recordsets.h"

namespace {
const char* const kBillTable = "ZU_BILL";
const char* const kProjectRefTable = "ZU_ProjectRef";
}  // namespace

// ---- CFieldValue -----------------------------------------------------------

std::string CFieldValue::GetText() const
{
    // get_if gives null when the value holds another type, so a date or a number read as text
    // comes back empty instead of throwing.
    const std::string* p = std::get_if<std::string>(&m_value);
    return p != nullptr ? *p : std::string();
}

CDateTime CFieldValue::GetDate() const
{
    const CDateTime* p = std::get_if<CDateTime>(&m_value);
    return p != nullptr ? *p : CDateTime();
}

// Tries each integer width in turn and widens it without loss. The byte is unsigned, so a stored
// 200 stays 200. A value of another type gives 0.
std::int32_t CFieldValue::GetLong() const
{
    if (const auto* p = std::get_if<std::int32_t>(&m_value))
        return *p;
    if (const auto* p = std::get_if<std::uint8_t>(&m_value))
        return *p;
    if (const auto* p = std::get_if<std::int16_t>(&m_value))
        return *p;
    return 0;
}

// ---- CLinkedFileInterface ----------------------------------------------------

std::string CLinkedFileInterface::GetOrgFileName()
{
    CFieldValue value;
    // A field that cannot be read and one that holds no text both give an empty string; a caller
    // that must tell them apart has to call GetField itself.
    return GetField("ORG_FILENAME", value) ? value.GetText() : std::string();
}

void CLinkedFileInterface::SetOrgFileName(const std::string& strName)
{
    SetField("ORG_FILENAME", CFieldValue::Text(strName));
}

CDateTime CLinkedFileInterface::GetOrgLastUpdate()
{
    CFieldValue value;
    return GetField("ORG_LAST_UPDATE", value) ? value.GetDate() : CDateTime();
}

void CLinkedFileInterface::SetOrgLastUpdate(const CDateTime& date)
{
    // An invalid date is dropped and the stored one stays, so this setter cannot be used to clear
    // the field.
    if (date.IsValid())
        SetField("ORG_LAST_UPDATE", CFieldValue::Date(date));
}

std::string CLinkedFileInterface::GetOrgFormType()
{
    CFieldValue value;
    return GetField("ORG_FORM_TYPE", value) ? value.GetText() : std::string();
}

void CLinkedFileInterface::SetOrgFormType(const std::string& strType)
{
    SetField("ORG_FORM_TYPE", CFieldValue::Text(strType));
}

int CLinkedFileInterface::GetOrgUri()
{
    CFieldValue value;
    return GetField("ORG_URI", value) ? value.GetLong() : 0;
}

void CLinkedFileInterface::SetOrgUri(int nUri)
{
    SetField("ORG_URI", CFieldValue::Long(nUri));
}

bool CLinkedFileInterface::IsUpToDate()
{
    CFieldValue value;
    // A record whose flag cannot be read counts as not up to date.
    return GetField("UPTODATE", value) && value.GetBool();
}

void CLinkedFileInterface::SetUpToDate(bool bUpToDate)
{
    SetField("UPTODATE", CFieldValue::Bool(bUpToDate));
}

// dAmount is assigned only when a bill row exists; on false the caller's variable keeps its old
// value.
bool CLinkedFileInterface::GetPaymentAmount(int nNodeId, double& dAmount)
{
    return AccessTable(kBillTable, false, [&] {
        CBillDaoRecordset rs(&DocDatabase());
        // The area belongs in the key because each area table numbers its nodes from 1: node 5 of
        // one area and node 5 of another may each have a bill.
        rs.SetFilter("NODE_ID=? and Type=?", nNodeId, m_nArea);
        rs.Open();
        if (rs.IsEOF())
            return false;
        dAmount = rs.m_PAYMENT_AMOUNT;
        return true;
    });
}

bool CLinkedFileInterface::GetPaymentModeCode(int nNodeId, std::string& strModeCode)
{
    return AccessTable(kBillTable, false, [&] {
        CBillDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and Type=?", nNodeId, m_nArea);
        rs.Open();
        if (rs.IsEOF())
            return false;
        strModeCode = rs.m_PAYMENT_MODE_CODE;
        return true;
    });
}

// Brings the bill row in line with the arguments: deletes it, adds it or changes it. Lookup and
// write share one transaction, and true is returned only after the commit.
bool CLinkedFileInterface::SetPayment(int nNodeId, double dAmount, const std::string& strModeCode)
{
    return AccessTable(kBillTable, false, [&] {
        CDatabase& db = DocDatabase();
        CTransaction transaction(db);
        CBillDaoRecordset rs(&db);
        rs.SetFilter("NODE_ID=? and Type=?", nNodeId, m_nArea);
        rs.Open();
        // Both must be blank for the row to go. An amount of 0 with a mode code still keeps a row,
        // and so does an amount without a code.
        if (dAmount == 0.0 && strModeCode.empty()) {
            // A file without a bill has no row.
            if (!rs.IsEOF())
                rs.Delete();
        } else {
            // Editing the row that was found, rather than adding another, keeps one bill per node
            // and area.
            if (rs.IsEOF())
                rs.AddNew();
            else
                rs.Edit();
            rs.m_NODE_ID = nNodeId;
            // The column holds one byte while the filter above compares the full number, so the
            // area must lie within 0 to 255 for the row to be found again.
            rs.m_TYPE = static_cast<unsigned char>(m_nArea);
            rs.m_PAYMENT_AMOUNT = dAmount;
            rs.m_PAYMENT_MODE_CODE = strModeCode;
            rs.Update();
        }
        rs.Close();
        transaction.Commit();
        return true;
    });
}

std::string CLinkedFileInterface::GetRecipientNames()
{
    // The recipients put in this list belong to this function, which deletes each one after taking
    // it off the list.
    CRecipientList list;
    GetRecipients(list);
    std::string names;
    while (!list.empty()) {
        CRecipient* pRecipient = list.front();
        list.pop_front();
        if (pRecipient != nullptr)
            names += pRecipient->GetName();
        delete pRecipient;
        // Looking at what is left after the removal avoids a trailing separator: A and B give "A;
        // B".
        if (!list.empty())
            names += "; ";
    }
    // A single space stands for no names, as in CPalodinDoc::GetAllRecipientNames, so callers must
    // not test the result with empty().
    return names.empty() ? " " : names;
}

// ---- CFolderInterface ----------------------------------------------------------

std::string CFolderInterface::GetOriginalName()
{
    CFieldValue value;
    return GetField("ORIGINAL_NAME", value) ? value.GetText() : std::string();
}

void CFolderInterface::SetOriginalName(const std::string& strName)
{
    SetField("ORIGINAL_NAME", CFieldValue::Text(strName));
}

std::uint8_t CFolderInterface::GetFrom()
{
    CFieldValue value;
    return GetField("FROM", value) ? value.GetByte() : 0;
}

void CFolderInterface::SetFrom(std::uint8_t nFrom)
{
    SetField("FROM", CFieldValue::Byte(nFrom));
}

bool CFolderInterface::IsCheckable()
{
    CFieldValue value;
    return GetField("CHECKABLE", value) && value.GetBool();
}

void CFolderInterface::SetCheckable(bool bCheckable)
{
    SetField("CHECKABLE", CFieldValue::Bool(bCheckable));
}

int CFolderInterface::GetOriginalNodeId()
{
    CFieldValue value;
    return GetField("ORIGINAL_NODEID", value) ? value.GetLong() : 0;
}

void CFolderInterface::SetOriginalNodeId(int nNodeId)
{
    SetField("ORIGINAL_NODEID", CFieldValue::Long(nNodeId));
}

int CFolderInterface::GetChecklistId()
{
    CFieldValue value;
    return GetField("CHECKLIST_ID", value) ? value.GetLong() : 0;
}

void CFolderInterface::SetChecklistId(int nChecklistId)
{
    SetField("CHECKLIST_ID", CFieldValue::Long(nChecklistId));
}

// ---- CProjectRefInterface --------------------------------------------------------

namespace {

// Runs body on the reference's row; false when there is none.
template <class Body>
bool WithProjectRefRow(const std::string& strProjectRef, Body&& body)
{
    // The body runs while the recordset stands on the row, so it must copy what it needs before
    // returning. Without a row it is not called, and the output arguments of the getters below
    // stay as they were.
    return AccessTable(kProjectRefTable, false, [&] {
        CProjectRefDaoRecordset rs(&DocDatabase());
        rs.SetFilter("PROJECT_REF=?", strProjectRef);
        rs.Open();
        if (rs.IsEOF())
            return false;
        body(rs);
        return true;
    });
}

}  // namespace

bool CProjectRefInterface::GetRegistered(bool& bRegistered)
{
    return WithProjectRefRow(m_strProjectRef, [&](CProjectRefDaoRecordset& rs) { bRegistered = rs.m_REGISTERED; });
}

bool CProjectRefInterface::GetRegisterDate(CDateTime& date)
{
    return WithProjectRefRow(m_strProjectRef, [&](CProjectRefDaoRecordset& rs) { date = rs.m_REGISTER_DATE; });
}

bool CProjectRefInterface::GetRecord(CProjectRefRecord& record)
{
    return WithProjectRefRow(m_strProjectRef, [&](CProjectRefDaoRecordset& rs) { record.CopyFrom(rs); });
}

std::uint8_t CProjectRefInterface::GetType()
{
    // The lookup's result is not used, so 0 can mean a stored type 0 as well as a reference
    // without a row.
    std::uint8_t nType = 0;
    WithProjectRefRow(m_strProjectRef, [&](CProjectRefDaoRecordset& rs) { nType = rs.m_TYPE; });
    return nType;
}

std::string CProjectRefInterface::GetProfilePath() const
{
    // Only joins text: the document's profile folder, a subfolder named after the reference, then
    // the file name. Nothing checks that the file exists.
    const CPalodinDoc* pDoc = GetWorkDocument();
    const std::string folder = pDoc != nullptr ? pDoc->m_strProfileFolder : std::string();
    return folder + "/" + m_strProjectRef + "/" + PROFILE_FILE_NAME;
}

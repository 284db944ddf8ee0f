/*
 * Gives typed access to the attribute rows of files and folders, to the bill of a file and to the
 * row of a project reference. The named getters and setters pass through the node's GetField and
 * SetField with CFieldValue as carrier, while GetListedField and SetListedField move such a value
 * to or from a recordset, limited to a given list of columns. Bills and references go another way:
 * a helper opens a recordset by its key and runs a small body on the first row. The void setters
 * pass no result on to their caller.
 */
#include "NodeInterfaces.h"

#include "DbAccess.h"
#include "PalodinDoc.h"
#include "ProjectNode.h"
#include "ProjectRefRecord.h"
#include "Recordsets.h"
#include "SafePath.h"
#include "StringUtil.h"

#include <algorithm>

namespace {
const char* const kBillTable = "ZU_BILL";
const char* const kProjectRefTable = "ZU_ProjectRef";
}  // namespace

// ---- CFieldValue -----------------------------------------------------------

std::string CFieldValue::GetText() const
{
    // get_if gives a null pointer when the variant holds another type, so a mismatch reads as an
    // empty string instead of throwing.
    const std::string* p = std::get_if<std::string>(&m_value);
    return p != nullptr ? *p : std::string();
}

CDateTime CFieldValue::GetDate() const
{
    const CDateTime* p = std::get_if<CDateTime>(&m_value);
    return p != nullptr ? *p : CDateTime();
}

std::int32_t CFieldValue::GetLong() const
{
    // The narrower integers are widened, so a byte of 200 reads as 200. A text or a date matches
    // none of the three and gives 0.
    if (const auto* p = std::get_if<std::int32_t>(&m_value))
        return *p;
    if (const auto* p = std::get_if<std::uint8_t>(&m_value))
        return *p;
    if (const auto* p = std::get_if<std::int16_t>(&m_value))
        return *p;
    return 0;
}

// ---- a node's attribute row -------------------------------------------------

namespace {

// The list decides which columns may be reached by name; case is ignored, so "org_uri" finds
// "ORG_URI".
bool IsListed(std::span<const char* const> fields, const std::string& strColumn)
{
    return std::any_of(fields.begin(), fields.end(), [&](const char* field) { return EqualsNoCase(field, strColumn); });
}

// The conversions between a column's stored value and a CFieldValue, by the
// type the column is bound with; a REAL column has no member in CFieldValue.
bool ToFieldValue(const CDbValue& stored, DbFieldType type, CFieldValue& value)
{
    switch (type) {
    case DbFieldType::Long:
        value = CFieldValue::Long(static_cast<std::int32_t>(stored.AsInteger()));
        return true;
    case DbFieldType::Byte:
        // The cast keeps the low eight bits: a stored 300 would arrive as 44.
        value = CFieldValue::Byte(static_cast<std::uint8_t>(stored.AsInteger()));
        return true;
    case DbFieldType::Bool:
        value = CFieldValue::Bool(stored.AsInteger() != 0);
        return true;
    case DbFieldType::Text:
        value = CFieldValue::Text(stored.AsText());
        return true;
    // A NULL and a text that does not parse stay distinct: the first becomes the null date, the
    // second the invalid one.
    case DbFieldType::DateTime:
        // The recordset gives a valid date's text or NULL.
        value = CFieldValue::Date(stored.IsNull() ? CDateTime::Null()
                                                  : CDateTime::FromIso(stored.AsText()).value_or(CDateTime::Invalid()));
        return true;
    // A REAL column leaves the switch and gives false, with the caller's value untouched.
    case DbFieldType::Double:
        break;
    }
    return false;
}

// The column's type decides the conversion, not the type the value holds. A mismatch is not
// refused: the getter's default is stored, so a text given for a Long column writes 0.
bool ToStoredValue(const CFieldValue& value, DbFieldType type, CDbValue& stored)
{
    switch (type) {
    case DbFieldType::Long:
        stored = CDbValue(value.GetLong());
        return true;
    case DbFieldType::Byte:
        stored = CDbValue(static_cast<int>(value.GetByte()));
        return true;
    case DbFieldType::Bool:
        stored = CDbValue(value.GetBool());
        return true;
    case DbFieldType::Text:
        stored = CDbValue(value.GetText());
        return true;
    case DbFieldType::DateTime: {
        const CDateTime date = value.GetDate();
        // Whatever made the date not valid is lost here; it is stored as a default CDbValue.
        stored = date.IsValid() ? CDbValue(date.ToIso()) : CDbValue();
        return true;
    }
    case DbFieldType::Double:
        break;
    }
    return false;
}

}  // namespace

// The recordset must already stand on the row wanted. The steps run from left to right and stop at
// the first that fails, and the value is assigned only in the last one.
bool GetListedField(CRecordset& rs, std::span<const char* const> fields, const std::string& strColumn,
                    CFieldValue& value)
{
    DbFieldType type{};
    CDbValue stored;
    return IsListed(fields, strColumn) && rs.GetFieldType(strColumn, type) && rs.GetFieldValue(strColumn, stored) &&
           ToFieldValue(stored, type, value);
}

bool SetListedField(CRecordset& rs, std::span<const char* const> fields, const std::string& strColumn,
                    const CFieldValue& value)
{
    DbFieldType type{};
    CDbValue stored;
    // The column and the conversion are settled before Edit, so a refusal leaves the recordset out
    // of edit mode and the row unchanged.
    if (!IsListed(fields, strColumn) || !rs.GetFieldType(strColumn, type) || !ToStoredValue(value, type, stored))
        return false;
    rs.Edit();
    rs.SetFieldValue(strColumn, stored);
    rs.Update();
    return true;
}

// ---- CLinkedFileInterface ----------------------------------------------------

namespace {

// The field as the typed getters read it: empty (so each getter gives its
// default) when it cannot be read.
template <class TInterface>
CFieldValue ReadField(TInterface& node, const char* column)
{
    CFieldValue value;
    if (!node.GetField(column, value))
        value.Clear();
    // After a failed read the value was cleared, so nothing a partly done GetField put there can
    // reach the getter.
    return value;
}

}  // namespace

std::string CLinkedFileInterface::GetOrgFileName()
{
    return ReadField(*this, "ORG_FILENAME").GetText();
}

void CLinkedFileInterface::SetOrgFileName(const std::string& strName)
{
    SetField("ORG_FILENAME", CFieldValue::Text(strName));
}

CDateTime CLinkedFileInterface::GetOrgLastUpdate()
{
    return ReadField(*this, "ORG_LAST_UPDATE").GetDate();
}

void CLinkedFileInterface::SetOrgLastUpdate(const CDateTime& date)
{
    // Unlike the other setters this one can skip the write: a date that is not valid leaves the
    // stored one in place, so the column cannot be emptied through here.
    if (date.IsValid())
        SetField("ORG_LAST_UPDATE", CFieldValue::Date(date));
}

std::string CLinkedFileInterface::GetOrgFormType()
{
    return ReadField(*this, "ORG_FORM_TYPE").GetText();
}

void CLinkedFileInterface::SetOrgFormType(const std::string& strType)
{
    SetField("ORG_FORM_TYPE", CFieldValue::Text(strType));
}

int CLinkedFileInterface::GetOrgUri()
{
    return ReadField(*this, "ORG_URI").GetLong();
}

void CLinkedFileInterface::SetOrgUri(int nUri)
{
    SetField("ORG_URI", CFieldValue::Long(nUri));
}

bool CLinkedFileInterface::IsUpToDate()
{
    return ReadField(*this, "UPTODATE").GetBool();
}

void CLinkedFileInterface::SetUpToDate(bool bUpToDate)
{
    SetField("UPTODATE", CFieldValue::Bool(bUpToDate));
}

namespace {

// Runs body on the bill row of the file of that area; false when there is none.
template <class Body>
bool WithBillRow(int nNodeId, int nArea, Body&& body)
{
    // The result is false for a missing row as well as for a failed table access, so callers
    // cannot tell the two apart.
    return AccessTable(kBillTable, false, [&] {
        CBillDaoRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=? and Type=?", nNodeId, nArea);
        rs.Open();
        if (rs.IsEOF())
            return false;
        body(rs);
        return true;
    });
}

}  // namespace

bool CLinkedFileInterface::GetPaymentAmount(int nNodeId, double& dAmount)
{
    // The amount is assigned inside the body, so the caller's variable keeps its old value when
    // there is no bill row.
    return WithBillRow(nNodeId, m_nArea, [&](CBillDaoRecordset& rs) { dAmount = rs.m_PAYMENT_AMOUNT; });
}

bool CLinkedFileInterface::GetPaymentModeCode(int nNodeId, std::string& strModeCode)
{
    return WithBillRow(nNodeId, m_nArea, [&](CBillDaoRecordset& rs) { strModeCode = rs.m_PAYMENT_MODE_CODE; });
}

// Stores, changes or removes the bill in one call. Amount 0.0 with an empty mode code means no
// bill and deletes the row; 0.0 with a mode code still keeps one.
bool CLinkedFileInterface::SetPayment(int nNodeId, double dAmount, const std::string& strModeCode)
{
    return AccessTable(kBillTable, false, [&] {
        CDatabase& db = DocDatabase();
        // The transaction starts before the lookup, so the test for an existing row and the write
        // that depends on it belong together.
        CTransaction transaction(db);
        CBillDaoRecordset rs(&db);
        rs.SetFilter("NODE_ID=? and Type=?", nNodeId, m_nArea);
        rs.Open();
        if (dAmount == 0.0 && strModeCode.empty()) {
            // A file without a bill has no row.
            if (!rs.IsEOF())
                rs.Delete();
        } else {
            if (rs.IsEOF())
                rs.AddNew();
            else
                rs.Edit();
            // The two key columns are set in both cases: a new row needs them to be found again by
            // the filter above, and an edited row already has these values.
            rs.m_NODE_ID = nNodeId;
            rs.m_TYPE = static_cast<unsigned char>(m_nArea);
            rs.m_PAYMENT_AMOUNT = dAmount;
            rs.m_PAYMENT_MODE_CODE = strModeCode;
            rs.Update();
        }
        rs.Close();
        // Reached only when no step above threw; the recordset is closed by then.
        transaction.Commit();
        return true;
    });
}

// Joins the names with "; ", so A and B give "A; B". A null entry adds no name but keeps its
// separator: A, null, B give "A; ; B".
std::string CLinkedFileInterface::GetRecipientNames()
{
    CRecipientList list;
    GetRecipients(list);
    std::string names;
    while (!list.empty()) {
        CRecipient* pRecipient = list.front();
        // The entry leaves the list before it is deleted, so the list never holds a dangling
        // pointer. This method owns the recipients it was given and must delete each one.
        list.pop_front();
        if (pRecipient != nullptr)
            names += pRecipient->GetName();
        delete pRecipient;
        if (!list.empty())
            names += "; ";
    }
    // With no names the result is a single blank, not an empty string, so a caller cannot test it
    // with empty().
    return names.empty() ? " " : names;
}

// ---- CFolderInterface ----------------------------------------------------------

std::string CFolderInterface::GetOriginalName()
{
    return ReadField(*this, "ORIGINAL_NAME").GetText();
}

void CFolderInterface::SetOriginalName(const std::string& strName)
{
    SetField("ORIGINAL_NAME", CFieldValue::Text(strName));
}

std::uint8_t CFolderInterface::GetFrom()
{
    return ReadField(*this, "FROM").GetByte();
}

void CFolderInterface::SetFrom(std::uint8_t nFrom)
{
    SetField("FROM", CFieldValue::Byte(nFrom));
}

bool CFolderInterface::IsCheckable()
{
    return ReadField(*this, "CHECKABLE").GetBool();
}

void CFolderInterface::SetCheckable(bool bCheckable)
{
    SetField("CHECKABLE", CFieldValue::Bool(bCheckable));
}

int CFolderInterface::GetOriginalNodeId()
{
    return ReadField(*this, "ORIGINAL_NODEID").GetLong();
}

void CFolderInterface::SetOriginalNodeId(int nNodeId)
{
    SetField("ORIGINAL_NODEID", CFieldValue::Long(nNodeId));
}

int CFolderInterface::GetChecklistId()
{
    // Gives 0 both for a stored 0 and when the field cannot be read.
    return ReadField(*this, "CHECKLIST_ID").GetLong();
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
    // As with the bill rows, false covers a missing row and a failed access alike, and the body
    // then does not run.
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
    // The record is copied inside the body because the recordset is gone once the helper returns.
    return WithProjectRefRow(m_strProjectRef, [&](CProjectRefDaoRecordset& rs) { record.CopyFrom(rs); });
}

// The helper's result is dropped, so 0 comes back for a missing row just as for a stored type of
// 0.
std::uint8_t CProjectRefInterface::GetType()
{
    std::uint8_t nType = 0;
    WithProjectRefRow(m_strProjectRef, [&](CProjectRefDaoRecordset& rs) { nType = rs.m_TYPE; });
    return nType;
}

// Builds the path as text without looking at the disk, so the file need not exist. A profile
// folder "/p" and the reference "R1" give "/p/R1/" followed by PROFILE_FILE_NAME. Callers must
// expect an empty string.
std::string CProjectRefInterface::GetProfilePath() const
{
    // The reference comes from a row: it names one folder below the profile
    // folder, or there is no profile path.
    const CPalodinDoc* pDoc = GetWorkDocument();
    // The reference is checked before it is joined, since a separator in it would lead to another
    // folder than the one directly below the profile folder.
    if (pDoc == nullptr || pDoc->m_strProfileFolder.empty() || !IsSafePathComponent(m_strProjectRef))
        return std::string();
    return pDoc->m_strProfileFolder + "/" + m_strProjectRef + "/" + PROFILE_FILE_NAME;
}

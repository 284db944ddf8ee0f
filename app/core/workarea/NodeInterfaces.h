#pragma once
// The attributes of work and submitted nodes that live outside their area
// table: a file's template form, up-to-date flag, recipients and bill
// (CLinkedFileInterface); a folder's origin, check box and checklist
// (CFolderInterface); a project's reference row (CProjectRefInterface).
// The node classes implement GetField and SetField over their own attribute
// table; the typed accessors here go through them, so code that handles files
// or folders of either area reads and writes them the same way.

#include "DateTime.h"
#include "DbAccess.h"
#include "Recipient.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>

class CProjectRefRecord;
class CRecordset;

// One column value on its way through GetField and SetField. A column's value
// travels in the member that fits its type: text, a date, a long (32-bit), a
// byte or a 16-bit integer (booleans). The readers convert leniently, so an
// implementation may fill whichever integer member its column implies.
class CFieldValue {
public:
    CFieldValue() = default;
    static CFieldValue Text(std::string text) { return CFieldValue(Value(std::move(text))); }
    static CFieldValue Date(const CDateTime& date) { return CFieldValue(Value(date)); }
    static CFieldValue Long(std::int32_t value) { return CFieldValue(Value(value)); }
    static CFieldValue Byte(std::uint8_t value) { return CFieldValue(Value(value)); }
    static CFieldValue Short(std::int16_t value) { return CFieldValue(Value(value)); }
    // A flag as the 16-bit member: 1 or 0.
    static CFieldValue Bool(bool value) { return Short(value ? 1 : 0); }

    bool IsEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    void Clear() { m_value = std::monostate(); }

    // "" unless the value is text.
    std::string GetText() const;
    // The null date unless the value is a date.
    CDateTime GetDate() const;
    // Any integer member as a 32-bit value (a byte unsigned, a short
    // sign-extended); 0 for text, a date or nothing.
    std::int32_t GetLong() const;
    std::uint8_t GetByte() const { return static_cast<std::uint8_t>(GetLong()); }
    std::int16_t GetShort() const { return static_cast<std::int16_t>(GetLong()); }
    // Non-zero integer.
    bool GetBool() const { return GetLong() != 0; }

    bool operator==(const CFieldValue&) const = default;

private:
    using Value = std::variant<std::monostate, std::string, CDateTime, std::int32_t, std::uint8_t, std::int16_t>;
    explicit CFieldValue(Value value) : m_value(std::move(value)) {}
    Value m_value;
};

// GetField and SetField of a node's attribute row: one column of the current
// row of rs, by name (compared without case) among `fields`. The value travels
// in the member the column's bound type implies: text, a date, a long, a byte,
// or a flag as the 16-bit member. GetListedField gives false, the value left as
// it was, for a name not listed; SetListedField edits the row, writes the one
// column and updates the row, and for a name not listed changes nothing and
// gives false.
bool GetListedField(CRecordset& rs, std::span<const char* const> fields, const std::string& strColumn,
                    CFieldValue& value);
bool SetListedField(CRecordset& rs, std::span<const char* const> fields, const std::string& strColumn,
                    const CFieldValue& value);

// The same on the node's row (NODE_ID) in the table of TRecordset: false when
// there is none or the table failed (E8075 with `table`); a name not listed
// reads and writes nothing, yet succeeds.
template <class TRecordset>
bool GetNodeRowField(const std::string& table, int nNodeId, std::span<const char* const> fields,
                     const std::string& strColumn, CFieldValue& value)
{
    return AccessNodeRow<TRecordset>(table, nNodeId, [&](CRecordset& rs) {
        GetListedField(rs, fields, strColumn, value);
        return true;
    });
}

template <class TRecordset>
bool SetNodeRowField(const std::string& table, int nNodeId, std::span<const char* const> fields,
                     const std::string& strColumn, const CFieldValue& value)
{
    return AccessNodeRow<TRecordset>(table, nNodeId, [&](CRecordset& rs) {
        SetListedField(rs, fields, strColumn, value);
        return true;
    });
}

// The attributes of a file node: its template form, up-to-date flag,
// recipients and bill. Second base of the work file and the submitted file.
class CLinkedFileInterface {
public:
    // nArea: 0 Work Area file, 1 Submitted Area file; the TYPE of its ZU_BILL rows.
    explicit CLinkedFileInterface(int nArea) : m_nArea(nArea) {}
    virtual ~CLinkedFileInterface() = default;

    virtual bool HasRecipients() = 0;
    // Appends one new CRecipient per recipient of the file; the caller frees them.
    virtual void GetRecipients(CRecipientList& list) = 0;
    // Makes the file's recipient assignments equal to the list.
    virtual void SetRecipients(const CRecipientList& list) = 0;
    // One column of the file's attribute row (name compared without case); false
    // when there is no row or the table failed (the value is then left as it was).
    virtual bool GetField(const std::string& strColumn, CFieldValue& value) = 0;
    virtual bool SetField(const std::string& strColumn, const CFieldValue& value) = 0;

    // Typed accessors; a getter gives its default ("" / null date / 0 / false)
    // when the field cannot be read, a setter ignores the result.
    std::string GetOrgFileName();
    void SetOrgFileName(const std::string& strName);
    CDateTime GetOrgLastUpdate();
    // Writes nothing unless the date is valid.
    void SetOrgLastUpdate(const CDateTime& date);
    std::string GetOrgFormType();
    void SetOrgFormType(const std::string& strType);
    int GetOrgUri();
    void SetOrgUri(int nUri);
    bool IsUpToDate();
    void SetUpToDate(bool bUpToDate);

    // The bill of the file nNodeId of this area (ZU_BILL, "NODE_ID and Type").
    // A failed table access shows E8075 with ZU_BILL and gives false.
    bool GetPaymentAmount(int nNodeId, double& dAmount);
    bool GetPaymentModeCode(int nNodeId, std::string& strModeCode);
    // An amount of exactly 0.0 with an empty code deletes the bill; otherwise the
    // row is added or edited.
    bool SetPayment(int nNodeId, double dAmount, const std::string& strModeCode);

    // The recipients' names joined with "; "; a single blank when there is none.
    std::string GetRecipientNames();

    int m_nArea;
};

// The attributes of a folder node: original name and node id, origin,
// checkable flag and checklist. Second base of the work and submitted folders.
class CFolderInterface {
public:
    CFolderInterface() = default;
    virtual ~CFolderInterface() = default;

    virtual bool GetField(const std::string& strColumn, CFieldValue& value) = 0;
    virtual bool SetField(const std::string& strColumn, const CFieldValue& value) = 0;

    std::string GetOriginalName();
    void SetOriginalName(const std::string& strName);
    // 0 made by the user, 1 from a folder definition, 2 from a template folder.
    std::uint8_t GetFrom();
    void SetFrom(std::uint8_t nFrom);
    bool IsCheckable();
    void SetCheckable(bool bCheckable);
    int GetOriginalNodeId();
    void SetOriginalNodeId(int nNodeId);
    int GetChecklistId();
    void SetChecklistId(int nChecklistId);
};

// The project reference of a project node and its row in ZU_ProjectRef.
class CProjectRefInterface {
public:
    CProjectRefInterface() = default;
    virtual ~CProjectRefInterface() = default;

    // The row whose PROJECT_REF equals m_strProjectRef (bound as a value). Each
    // gives false when there is no row; a failed table access shows E8075 with
    // ZU_ProjectRef and gives false.
    bool GetRegistered(bool& bRegistered);
    bool GetRegisterDate(CDateTime& date);
    bool GetRecord(CProjectRefRecord& record);
    // TYPE of the row; 0 when there is none or the table failed.
    std::uint8_t GetType();
    // <project-profile folder>/<reference>/MasterProfile.XML; touches no table.
    std::string GetProfilePath() const;

    std::string m_strProjectRef;
};

// The profile file of a project, in its folder of the project-profile folder.
inline constexpr char PROFILE_FILE_NAME[] = "MasterProfile.XML";

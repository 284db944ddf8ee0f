#pragma once
// The recordset base of the table classes. A subclass names its table
// (GetDefaultSQL) and binds its members to the table's columns in order
// (DoFieldExchange); the base selects rows by a filter and a sort, walks them and
// adds, edits and deletes rows.
//
// The rows are fixed when the recordset opens (their row ids are read then), so a
// row edited or deleted while the set is walked - by this set or by anybody
// else - never makes the walk skip or repeat a row; a row deleted meanwhile is
// passed over, and rows added meanwhile are not part of the set.
//
// Filters are SQL conditions with `?` placeholders; their values are bound as
// parameters and never become part of the SQL text.

#include "Database.h"
#include "DateTime.h"

#include <memory>
#include <string>
#include <vector>

namespace SQLite { class Statement; }

class CRecordset;

// The type a column is bound with: the DFX_ function below of the same name.
enum class DbFieldType { Long, Byte, Bool, Double, Text, DateTime };

// Carries the bound members through one pass of a subclass's DoFieldExchange.
class CFieldExchange {
public:
    enum Operation {
        Names,  // collect the column names (and, when asked, their types)
        Get,    // members -> values
        Set,    // values -> members
    };

    CFieldExchange(Operation op, std::vector<std::string>* pNames, std::vector<CDbValue>* pValues,
                   std::vector<DbFieldType>* pTypes = nullptr)
        : m_op(op), m_pNames(pNames), m_pValues(pValues), m_pTypes(pTypes) {}

    static constexpr size_t AllFields = static_cast<size_t>(-1);

    Operation GetOperation() const { return m_op; }
    // A Set reaches only the member at this position of the exchange order.
    void SetOnlyField(size_t nField) { m_nOnlyField = nField; }
    // Internal to the exchange functions below.
    void Exchange(const char* column, DbFieldType type, CDbValue (*get)(const void*),
                  void (*set)(void*, const CDbValue&), void* member);

private:
    Operation m_op;
    std::vector<std::string>* m_pNames;
    std::vector<CDbValue>* m_pValues;
    std::vector<DbFieldType>* m_pTypes;
    size_t m_nField = 0;
    size_t m_nOnlyField = AllFields;
};

// Column types. A NULL column reads as 0, FALSE, empty text or the null date.
void DFX_Long(CFieldExchange* pFX, const char* column, int& value);             // INTEGER, 32 bits
void DFX_Byte(CFieldExchange* pFX, const char* column, unsigned char& value);   // INTEGER 0..255
void DFX_Bool(CFieldExchange* pFX, const char* column, bool& value);            // INTEGER 0/1
void DFX_Double(CFieldExchange* pFX, const char* column, double& value);        // REAL
void DFX_Text(CFieldExchange* pFX, const char* column, std::string& value);     // TEXT
// TEXT "YYYY-MM-DD HH:MM:SS" or NULL; a date that is not valid is stored as NULL,
// a stored text that cannot be read gives the invalid date.
void DFX_DateTime(CFieldExchange* pFX, const char* column, CDateTime& value);

class CRecordset {
public:
    explicit CRecordset(CDatabase* pDatabase);
    virtual ~CRecordset();
    CRecordset(const CRecordset&) = delete;
    CRecordset& operator=(const CRecordset&) = delete;

    // The table of the set.
    virtual std::string GetDefaultSQL() = 0;
    // Binds the members to the columns, in the table's exchange order.
    virtual void DoFieldExchange(CFieldExchange* pFX) = 0;

    // Condition with `?` placeholders and its values; set before Open.
    std::string m_strFilter;
    CDbParams m_filterParams;
    // Column list of the order ("SORT_ORDER,NAME"); empty gives the table's order.
    std::string m_strSort;

    template <class... Args>
    void SetFilter(std::string filter, Args&&... values)
    {
        m_strFilter = std::move(filter);
        m_filterParams = CDbParams{CDbValue(std::forward<Args>(values))...};
    }

    // Selects the rows and makes the first one current. Throws CDbException.
    void Open();
    void Close();
    bool IsOpen() const { return m_bOpen; }

    bool IsEOF() const { return m_bEOF; }
    bool IsBOF() const { return m_bBOF; }
    void MoveNext();
    void MoveFirst();
    // The number of rows selected when the set was opened.
    long GetRecordCount() const { return static_cast<long>(m_keyset.size()); }

    // AddNew gives the members the class's defaults; Update inserts the row. The
    // current row stays what it was.
    void AddNew();
    // Edit starts changing the current row; Update writes the columns changed.
    void Edit();
    void Update();
    void CancelUpdate();
    // Deletes the current row; move on to reach another.
    void Delete();

    // The bound columns by name, compared without case as the old engine
    // compared them. GetFieldValue gives a column's value as its member holds
    // it now (as Update would store it); SetFieldValue sets that one member as
    // reading the stored value would (write it with Edit or AddNew and Update).
    // Both give false, and change nothing, when no column of that name is bound.
    bool GetFieldValue(const std::string& column, CDbValue& value);
    bool SetFieldValue(const std::string& column, const CDbValue& value);
    // The type a column is bound with; false when no column of that name is bound.
    bool GetFieldType(const std::string& column, DbFieldType& type);

    CDatabase* GetDatabase() const { return m_pDatabase; }

protected:
    CDatabase* m_pDatabase;

private:
    enum class EditMode { None, Edit, AddNew };

    void EnsureColumns();
    // The position of a bound column in the exchange order, and its type.
    bool FindField(const std::string& column, size_t& nField, DbFieldType& type);
    std::vector<CDbValue> GetValues();
    void SetValues(std::vector<CDbValue> values);
    // Loads the row at m_nPos or the next one that still exists; EOF when none.
    void LoadFrom(size_t nPos);
    bool LoadRow(long long rowId);
    void RestoreCurrent();

    std::vector<std::string> m_columns;
    std::vector<CDbValue> m_defaults;
    std::vector<CDbValue> m_editStart;
    std::vector<long long> m_keyset;
    std::unique_ptr<SQLite::Statement> m_pRowStatement;
    std::string m_strTable;
    size_t m_nPos = 0;
    bool m_bOpen = false;
    bool m_bEOF = true;
    bool m_bBOF = true;
    bool m_bDeleted = false;
    EditMode m_editMode = EditMode::None;
};

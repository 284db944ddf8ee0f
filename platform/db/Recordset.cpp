/*
 * Reads, walks and writes table rows through the one binding routine a subclass supplies. Each
 * pass calls that routine with a CFieldExchange whose operation decides what moves, so positions
 * in the name and value lists must agree. Open collects the row ids and prepares one row query; a
 * move then fetches a single row by id into the members. AddNew and Edit set a mode and fill or
 * snapshot the members, and Update turns that state into an INSERT or UPDATE.
 */
#include "Recordset.h"

#include "StringUtil.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

// Called once per bound column in each pass. The two function pointers know the member's real
// type, so this one routine serves all of them through an untyped pointer.
void CFieldExchange::Exchange(const char* column, DbFieldType type, CDbValue (*get)(const void*),
                              void (*set)(void*, const CDbValue&), void* member)
{
    switch (m_op) {
    case Names:
        m_pNames->push_back(column);
        if (m_pTypes != nullptr)
            m_pTypes->push_back(type);
        break;
    case Get:
        m_pValues->push_back(get(member));
        break;
    case Set:
        // A list shorter than the exchange leaves the later members alone, and m_nOnlyField can
        // narrow the write to one position.
        if (m_nField < m_pValues->size() && (m_nOnlyField == AllFields || m_nOnlyField == m_nField))
            set(member, (*m_pValues)[m_nField]);
        break;
    }
    // Counts in each operation, including a skipped Set, so that positions match across passes.
    ++m_nField;
}

void DFX_Long(CFieldExchange* pFX, const char* column, int& value)
{
    pFX->Exchange(
        column, DbFieldType::Long, [](const void* p) { return CDbValue(*static_cast<const int*>(p)); },
        [](void* p, const CDbValue& v) { *static_cast<int*>(p) = static_cast<int>(v.AsInteger()); }, &value);
}

void DFX_Byte(CFieldExchange* pFX, const char* column, unsigned char& value)
{
    pFX->Exchange(
        column, DbFieldType::Byte,
        [](const void* p) { return CDbValue(static_cast<int>(*static_cast<const unsigned char*>(p))); },
        [](void* p, const CDbValue& v) { *static_cast<unsigned char*>(p) = static_cast<unsigned char>(v.AsInteger()); },
        &value);
}

void DFX_Bool(CFieldExchange* pFX, const char* column, bool& value)
{
    // Any value but 0 is true, as the old engine's -1 was.
    pFX->Exchange(
        column, DbFieldType::Bool, [](const void* p) { return CDbValue(*static_cast<const bool*>(p)); },
        [](void* p, const CDbValue& v) { *static_cast<bool*>(p) = v.AsInteger() != 0; }, &value);
}

void DFX_Double(CFieldExchange* pFX, const char* column, double& value)
{
    pFX->Exchange(
        column, DbFieldType::Double, [](const void* p) { return CDbValue(*static_cast<const double*>(p)); },
        [](void* p, const CDbValue& v) { *static_cast<double*>(p) = v.AsReal(); }, &value);
}

void DFX_Text(CFieldExchange* pFX, const char* column, std::string& value)
{
    pFX->Exchange(
        column, DbFieldType::Text, [](const void* p) { return CDbValue(*static_cast<const std::string*>(p)); },
        [](void* p, const CDbValue& v) { *static_cast<std::string*>(p) = v.AsText(); }, &value);
}

void DFX_DateTime(CFieldExchange* pFX, const char* column, CDateTime& value)
{
    pFX->Exchange(
        column, DbFieldType::DateTime,
        [](const void* p) {
            const auto* dt = static_cast<const CDateTime*>(p);
            // Null and invalid dates both become NULL here, so a value taken from a member can't
            // tell them apart.
            return dt->IsValid() ? CDbValue(dt->ToIso()) : CDbValue();
        },
        [](void* p, const CDbValue& v) {
            auto* dt = static_cast<CDateTime*>(p);
            if (v.IsNull()) {
                *dt = CDateTime::Null();
            } else if (v.IsText()) {
                std::optional<CDateTime> parsed = CDateTime::FromIso(v.AsText());
                *dt = parsed ? *parsed : CDateTime::Invalid();
            } else {
                *dt = CDateTime::Invalid();
            }
        },
        &value);
}

namespace {
std::string ColumnList(const std::vector<std::string>& columns)
{
    std::string list;
    for (const std::string& column : columns) {
        if (!list.empty())
            list += ',';
        list += QuoteIdentifier(column);
    }
    return list;
}
}  // namespace

CRecordset::CRecordset(CDatabase* pDatabase) : m_pDatabase(pDatabase)
{
}

CRecordset::~CRecordset()
{
    Close();
}

// The names and defaults are taken once, on the first Open or AddNew; members assigned before that
// call would be captured as defaults.
void CRecordset::EnsureColumns()
{
    if (m_pDatabase == nullptr || !m_pDatabase->IsOpen())
        throw CDbException::Misuse("recordset without an open database");
    if (m_columns.empty()) {
        // The members still hold what the constructor gave them: the defaults of a new row.
        CFieldExchange names(CFieldExchange::Names, &m_columns, nullptr);
        DoFieldExchange(&names);
        m_defaults = GetValues();
    }
    // Asked again each time, so that a subclass may name another table between two opens.
    m_strTable = GetDefaultSQL();
}

std::vector<CDbValue> CRecordset::GetValues()
{
    std::vector<CDbValue> values;
    CFieldExchange fx(CFieldExchange::Get, nullptr, &values);
    DoFieldExchange(&fx);
    return values;
}

void CRecordset::SetValues(std::vector<CDbValue> values)
{
    CFieldExchange fx(CFieldExchange::Set, nullptr, &values);
    DoFieldExchange(&fx);
}

// Finds the position by a fresh Names pass, which needs no database and so works before Open.
bool CRecordset::FindField(const std::string& column, size_t& nField, DbFieldType& type)
{
    std::vector<std::string> names;
    std::vector<DbFieldType> types;
    CFieldExchange fx(CFieldExchange::Names, &names, nullptr, &types);
    DoFieldExchange(&fx);
    for (nField = 0; nField < names.size(); ++nField) {
        if (EqualsNoCase(names[nField], column)) {
            type = types[nField];
            return true;
        }
    }
    return false;
}

bool CRecordset::GetFieldType(const std::string& column, DbFieldType& type)
{
    size_t nField = 0;
    return FindField(column, nField, type);
}

bool CRecordset::GetFieldValue(const std::string& column, CDbValue& value)
{
    size_t nField = 0;
    DbFieldType type{};
    if (!FindField(column, nField, type))
        return false;
    value = GetValues()[nField];
    return true;
}

bool CRecordset::SetFieldValue(const std::string& column, const CDbValue& value)
{
    size_t nField = 0;
    DbFieldType type{};
    if (!FindField(column, nField, type))
        return false;
    // Only the one member: the others keep exactly what they hold.
    std::vector<CDbValue> values(nField + 1);
    // For position 2 the list holds three values; the first two are NULL fillers, which
    // SetOnlyField keeps from reaching their members.
    values[nField] = value;
    CFieldExchange fx(CFieldExchange::Set, nullptr, &values);
    fx.SetOnlyField(nField);
    DoFieldExchange(&fx);
    return true;
}

void CRecordset::Open()
{
    Close();
    EnsureColumns();
    const std::string table = QuoteIdentifier(m_strTable);
    std::string sql = "SELECT rowid FROM " + table;
    if (!m_strFilter.empty())
        sql += " WHERE (" + m_strFilter + ")";
    // The row id settles ties, so equal sort values come in a fixed order: a sort of NAME gives
    // ORDER BY NAME,rowid, an empty one ORDER BY rowid.
    sql += " ORDER BY " + (m_strSort.empty() ? std::string() : m_strSort + ",") + "rowid";
    std::string rowSql = "SELECT " + ColumnList(m_columns) + " FROM " + table + " WHERE rowid=?";
    try {
        SQLite::Database& db = m_pDatabase->GetConnection();
        {
            // The inner block ends this statement before the walk starts, so its read of the table
            // is over when rows are changed.
            SQLite::Statement keys(db, sql);
            BindParams(keys, m_filterParams);
            while (keys.executeStep())
                m_keyset.push_back(keys.getColumn(0).getInt64());
        }
        // Prepared even for an empty set, so a bound column the table lacks makes Open fail
        // instead of a later move.
        m_pRowStatement = std::make_unique<SQLite::Statement>(db, rowSql);
    } catch (const SQLite::Exception& e) {
        m_keyset.clear();
        m_pRowStatement.reset();
        throw CDbException::FromSQLite(e);
    }
    m_bOpen = true;
    m_bBOF = m_keyset.empty();
    LoadFrom(0);
}

void CRecordset::Close()
{
    m_pRowStatement.reset();
    m_keyset.clear();
    m_nPos = 0;
    m_bOpen = false;
    m_bEOF = m_bBOF = true;
    m_bDeleted = false;
    m_editMode = EditMode::None;
}

bool CRecordset::LoadRow(long long rowId)
{
    try {
        m_pRowStatement->reset();
        m_pRowStatement->bind(1, static_cast<int64_t>(rowId));
        if (!m_pRowStatement->executeStep())
            return false;
        std::vector<CDbValue> values;
        values.reserve(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i)
            values.push_back(CDbValue::FromColumn(*m_pRowStatement, static_cast<int>(i)));
        // Reset only after the columns are read, since it discards the current row; doing it now
        // keeps the statement from holding a read open between moves.
        m_pRowStatement->reset();
        SetValues(std::move(values));
        return true;
    } catch (const SQLite::Exception& e) {
        throw CDbException::FromSQLite(e);
    }
}

// Skips ids whose rows are gone: with ids 1, 2, 3 and row 2 deleted, a move on from position 0
// lands on position 2. At the end the members keep the values they last held.
void CRecordset::LoadFrom(size_t nPos)
{
    m_bDeleted = false;
    for (; nPos < m_keyset.size(); ++nPos) {
        if (LoadRow(m_keyset[nPos])) {
            m_nPos = nPos;
            m_bEOF = false;
            return;
        }
    }
    m_nPos = m_keyset.size();
    m_bEOF = true;
}

void CRecordset::MoveNext()
{
    if (!m_bOpen || m_bEOF)
        throw CDbException::Misuse("no current record");
    m_editMode = EditMode::None;
    LoadFrom(m_nPos + 1);
}

void CRecordset::MoveFirst()
{
    if (!m_bOpen)
        throw CDbException::Misuse("recordset not open");
    m_editMode = EditMode::None;
    LoadFrom(0);
}

// Rereads the current row, dropping what the members hold. Does nothing without a current row, so
// an insert also works on a set that was never opened.
void CRecordset::RestoreCurrent()
{
    if (m_bOpen && !m_bEOF && !m_bDeleted)
        LoadRow(m_keyset[m_nPos]);
}

void CRecordset::AddNew()
{
    EnsureColumns();
    // Every member takes its default, so a pending Edit leaves nothing behind.
    SetValues(m_defaults);
    m_editMode = EditMode::AddNew;
}

void CRecordset::Edit()
{
    if (!m_bOpen || m_bEOF || m_bDeleted)
        throw CDbException::Misuse("no current record");
    m_editStart = GetValues();
    m_editMode = EditMode::Edit;
}

void CRecordset::Update()
{
    const EditMode mode = m_editMode;
    if (mode == EditMode::None)
        throw CDbException::Misuse("Update without AddNew or Edit");
    // Cleared before the write, so after a failed Update the caller must start again with AddNew
    // or Edit.
    m_editMode = EditMode::None;
    const std::vector<CDbValue> values = GetValues();
    const std::string table = QuoteIdentifier(m_strTable);
    if (mode == EditMode::AddNew) {
        std::string marks;
        for (size_t i = 0; i < m_columns.size(); ++i)
            marks += i ? ",?" : "?";
        m_pDatabase->Execute("INSERT INTO " + table + " (" + ColumnList(m_columns) + ") VALUES (" + marks + ")",
                             values);
        RestoreCurrent();
        return;
    }
    // Only the columns changed are written, so that a column somebody else
    // changed meanwhile keeps that change.
    std::string assignments;
    CDbParams params;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        // A stored date that can't be read is NULL on both sides, so its text isn't overwritten
        // unless the member gets a valid date.
        if (values[i] == m_editStart[i])
            continue;
        if (!params.empty())
            assignments += ',';
        assignments += QuoteIdentifier(m_columns[i]);
        assignments += "=?";
        params.push_back(values[i]);
    }
    if (params.empty())
        return;
    // The row id is bound last, to match the placeholder in WHERE: two changed columns take
    // parameters 1 and 2, the id takes 3.
    params.emplace_back(m_keyset[m_nPos]);
    if (m_pDatabase->Execute("UPDATE " + table + " SET " + assignments + " WHERE rowid=?", params) == 0)
        throw CDbException::Misuse("the record was deleted");
}

void CRecordset::CancelUpdate()
{
    // Edit is undone from the snapshot without reading the table; AddNew has no snapshot and
    // reloads the current row.
    if (m_editMode == EditMode::Edit)
        SetValues(m_editStart);
    else if (m_editMode == EditMode::AddNew)
        RestoreCurrent();
    m_editMode = EditMode::None;
}

void CRecordset::Delete()
{
    if (!m_bOpen || m_bEOF || m_bDeleted)
        throw CDbException::Misuse("no current record");
    CancelUpdate();
    m_pDatabase->Execute("DELETE FROM " + QuoteIdentifier(m_strTable) + " WHERE rowid=?", {CDbValue(m_keyset[m_nPos])});
    // Position, id list and members stay as they are; the flag bars another Edit or Delete until a
    // move loads a row.
    m_bDeleted = true;
}

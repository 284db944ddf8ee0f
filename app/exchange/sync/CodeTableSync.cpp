// The code tables of the service into the tables the file names, row by row,
// inside the kind's one transaction.
#include "CodeTableSync.h"

#include "DateText.h"
#include "PalodinDoc.h"
#include "StringUtil.h"
#include "SyncKind.h"
#include "SyncLog.h"
#include "SyncRecords.h"
#include "SystemSettingRules.h"
#include "XmlUtility.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <utility>

namespace {

// A text column keeps at most this many characters (the old engine's widest text).
constexpr std::size_t kMaxTextCharacters = 255;

// Takes the first rule that matches the declared type without regard to case, so the order counts:
// INT is looked for first, as in SQLite's own affinity rules, and a type such as CHARINT is an
// Integer. VARCHAR(20) holds CHAR and is Text.
ECodeColumnKind KindOfDeclaredType(const std::string& strType)
{
    const std::string type = ToUpper(strType);
    if (type.find("INT") != std::string::npos)
        return ECodeColumnKind::Integer;
    // The whole type must be DATE, not a part of it: DATETIME matches no rule here and ends as
    // Other, whose text is stored unchanged.
    if (type == "DATE")
        return ECodeColumnKind::Date;
    if (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
        type.find("TEXT") != std::string::npos)
        return ECodeColumnKind::Text;
    return ECodeColumnKind::Other;
}

// The text cut after its 255th character, never inside one.
std::string CutText(const std::string& text)
{
    std::size_t nCharacters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In UTF-8 the bytes 10xxxxxx continue a character, so only the other bytes are counted as
        // the start of one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        // The count is compared before it is raised, so the cut falls at the first byte of the
        // 256th character. With 300 characters of two bytes each that is i = 510 and 510 bytes are
        // kept; a text of exactly 255 characters never gets here with a full count and is returned
        // whole.
        if (nCharacters++ == kMaxTextCharacters)
            return text.substr(0, i);
    }
    return text;
}

// Turns the file's text into the value for its column. Apply uses it for the key and for the
// written columns, so both are compared and stored in the same form. A number or date that cannot
// be read throws CCodeTableError, which the stream turns into a refusal of the file.
CDbValue ConvertValue(const CCodeTableInfo& table, const CCodeTableColumn& column, const std::string& text)
{
    switch (column.eKind) {
    case ECodeColumnKind::Integer: {
        int nValue = 0;
        if (!ReadSyncDecimal(text, nValue))
            throw CCodeTableError("number out of range in " + table.strName + "." + column.strName);
        return CDbValue(nValue);
    }
    case ECodeColumnKind::Date: {
        // A blank date is no error and gives the default value; only text that is there but is no
        // date is refused.
        if (Trim(text).empty())
            return CDbValue();
        const CDateTime date = ParseNumericDateTime(text);
        if (!date.IsValid())
            throw CCodeTableError("no date in " + table.strName + "." + column.strName);
        return CDbValue(date.ToIso());
    }
    case ECodeColumnKind::Text:
        return CDbValue(CutText(text));
    case ECodeColumnKind::Other:
        break;
    }
    // A type outside the rules gets the text as it came, neither checked nor cut to 255
    // characters.
    return CDbValue(text);
}

// Makes a used statement ready for the next row. SQLite keeps the bindings over a reset, so they
// are cleared as well; otherwise a parameter left unbound would carry the value of an earlier row.
SQLite::Statement& Ready(SQLite::Statement& statement)
{
    statement.reset();
    statement.clearBindings();
    return statement;
}

// Joins the general run of a kind to the two ways of reading the code tables: from a parsed
// document or from the file as a stream. Each call makes its own CCodeTableRun, so the catalogue
// and the prepared statements last for one pass only.
class CCodeTableApplier final : public CSyncKindApplier {
public:
    explicit CCodeTableApplier(CPalodinDoc& doc) : m_doc(doc) {}
    bool Apply(CXmlDocument& xml, CSyncLog& log, bool bIncremental) override
    {
        CCodeTableRun run(m_doc.m_database);
        return m_doc.ApplyCodeTableSync(xml, log, bIncremental, run);
    }
    EStreamResult ApplyStream(const std::string& strFile, CSyncLog& log, bool bIncremental,
                              CDateTime& syncDate) override
    {
        CCodeTableRun run(m_doc.m_database);
        // Unreadable is passed on apart from Refused, so that the caller can tell a file that
        // could not be read from one whose content was not accepted.
        switch (ApplyCodeTableStream(m_doc, strFile, log, bIncremental, run, syncDate)) {
        case ECodeTableStream::Applied:
            return EStreamResult::Applied;
        case ECodeTableStream::Unreadable:
            return EStreamResult::Unreadable;
        case ECodeTableStream::Refused:
            break;
        }
        return EStreamResult::Failed;
    }

private:
    CPalodinDoc& m_doc;
};

} // namespace

// ---- catalogue ------------------------------------------------------------------------

CCodeTableCatalogue::CCodeTableCatalogue(CDatabase& db) : m_db(db)
{
    // The names are read once, when the catalogue is made; a table created later is not found
    // through it. Views are left out by the type.
    for (const CDbRow& row : m_db.Query("SELECT name FROM sqlite_master WHERE type='table'"))
        m_tables.push_back(row[0].AsText());
}

// Looks the name up without regard to case and reads the table's columns on the first request
// only. The result points into m_read, so it belongs to the catalogue and must not be used after
// it. Null means that the database has no such table.
const CCodeTableInfo* CCodeTableCatalogue::Find(const std::string& strName)
{
    const std::string* pStored = nullptr;
    for (const std::string& table : m_tables) {
        if (EqualsNoCase(table, strName)) {
            pStored = &table;
            break;
        }
    }
    if (pStored == nullptr)
        return nullptr;
    if (auto it = m_read.find(*pStored); it != m_read.end())
        return &it->second;

    CCodeTableInfo info;
    info.strName = *pStored;
    info.bWritable = IsCodeTableName(*pStored);
    std::vector<std::pair<long long, int>> key;
    for (const CDbRow& row : m_db.Query("SELECT name, type, pk FROM pragma_table_info(?)", {*pStored})) {
        info.columns.push_back({row[0].AsText(), KindOfDeclaredType(row[1].AsText())});
        if (row[2].AsInteger() > 0)
            key.emplace_back(row[2].AsInteger(), static_cast<int>(info.columns.size() - 1));
    }
    // Puts the key columns in key order, which may differ from table order. For columns A (pk 2),
    // B (pk 0) and C (pk 1) the pairs (2,0) and (1,2) are sorted to (1,2), (2,0), and the key
    // becomes the positions 2, 0.
    std::sort(key.begin(), key.end());
    for (const auto& [nOrder, nColumn] : key)
        info.key.push_back(nColumn);
    return &m_read.emplace(*pStored, std::move(info)).first->second;
}

// Gives the position in table.columns, or -1 for a name the table does not have; test for -1
// before using it as an index.
int CCodeTableCatalogue::FindColumn(const CCodeTableInfo& table, const std::string& strName)
{
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (EqualsNoCase(table.columns[i].strName, strName))
            return static_cast<int>(i);
    return -1;
}

// Decides which tables a file may write; Find keeps the answer as bWritable. The prefix alone is
// not enough: UD_ has three characters and is refused, while ud_x passes.
bool IsCodeTableName(const std::string& strName)
{
    if (strName.size() > 3 && EqualsNoCase(strName.substr(0, 3), "UD_"))
        return true;
    for (const char* table : {"ZU_COUNTRY", "ZU_System", "ZU_Recipient", "ZU_FILETYPE", "ZU_VIEWER"})
        if (EqualsNoCase(strName, table))
            return true;
    return false;
}

CCodeTableRun::CCodeTableRun(CDatabase& db) : m_db(db), m_catalogue(db)
{
}

CCodeTableRun::~CCodeTableRun() = default;

// Prepares each SQL text once per run and hands out the same statement, reset, whenever that text
// is asked for again. Be done with a statement before asking for the same text, since that clears
// its bindings. The run owns it.
SQLite::Statement& CCodeTableRun::Statement(const std::string& strSql)
{
    auto it = m_statements.find(strSql);
    if (it == m_statements.end())
        it = m_statements.emplace(strSql, std::make_unique<SQLite::Statement>(m_db.GetConnection(), strSql)).first;
    return Ready(*it->second);
}

// ---- the kind ---------------------------------------------------------------------------

bool CPalodinDoc::SyncCodeTables(CSyncLog& log, bool bSinceLastSync)
{
    CCodeTableApplier applier(*this);
    return RunSyncKind(*this, ESyncKind::CodeTables, log, bSinceLastSync, applier);
}

// Appends the names in key order to what the list already holds. It is not limited to the code
// tables. An unknown table, a table without a key and a failed query all give false.
bool CPalodinDoc::GetPrimaryKeyColumns(const std::string& strTable, std::vector<std::string>& columns)
{
    try {
        CCodeTableCatalogue catalogue(m_database);
        const CCodeTableInfo* pTable = catalogue.Find(strTable);
        if (pTable == nullptr || pTable->key.empty())
            return false;
        for (int nColumn : pTable->key)
            columns.push_back(pTable->columns[static_cast<std::size_t>(nColumn)].strName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CPalodinDoc::ApplyCodeTableSync(CXmlDocument& doc, CSyncLog& log, bool bIncremental, CCodeTableRun& run)
{
    CXmlNode root;
    CXmlNode group;
    if (!FindXmlChild(doc.DocumentNode(), root, "zuroot") || !FindXmlChild(root, group, "code_table_group"))
        return false;
    // A table that is refused or has no key is passed over; what cannot be
    // written fails the whole kind by its exception.
    for (const CXmlNode& table : SyncRecords(group))
        ApplyCodeTable(table, log, bIncremental, run);
    return true;
}

// The gate that both the document path and the stream pass before a table's records are written.
// Null means pass this table over and go on; an exception fails the file. It logs the table's name
// only when it returns null for it, as the callers log the name of an accepted table themselves.
const CCodeTableInfo* PrepareCodeTable(CPalodinDoc& doc, const std::string& strName, CSyncLog& log,
                                       bool bIncremental, CCodeTableRun& run)
{
    const CCodeTableInfo* pTable = run.Catalogue().Find(strName);
    // Only the code tables; every other table has its own filler or is the
    // user's, and a name the database does not know names nothing.
    if (pTable == nullptr || !pTable->bWritable) {
        log.Write("    Update table :%s\n", strName.c_str());
        log.Write("        Refused\n");
        return nullptr;
    }
    // The key is read before a full run empties the table: a table without
    // one would otherwise end empty.
    if (pTable->key.empty()) {
        log.Write("    Update table :%s\n", strName.c_str());
        return nullptr;
    }
    // A full run empties the table first, so rows the file no longer names are gone afterwards.
    // ZU_SYSTEM keeps its rows, because Apply may refuse a new value and then relies on the old
    // row still being there.
    if (!bIncremental && !EqualsNoCase(pTable->strName, "ZU_SYSTEM") && !doc.DeleteTableRows(pTable->strName, 0))
        throw CCodeTableError("the table could not be emptied: " + pTable->strName);
    return pTable;
}

// Handles one table element of the parsed document. False tells that the table was passed over,
// and ApplyCodeTableSync goes on with the next; a missing name or record group throws instead.
bool CPalodinDoc::ApplyCodeTable(const CXmlNode& table, CSyncLog& log, bool bIncremental, CCodeTableRun& run)
{
    CXmlNode name;
    CXmlNode group;
    if (!FindSyncField(table, "name", name) || !FindSyncField(table, "table_record_group", group))
        throw CCodeTableError("a table without its name or rows");
    const std::string strName = name.GetText();
    if (PrepareCodeTable(*this, strName, log, bIncremental, run) == nullptr)
        return false;
    return ApplyCodeTableRecords(group, log, strName, bIncremental, run);
}

bool CPalodinDoc::ApplyCodeTableRecords(const CXmlNode& group, CSyncLog& log, const std::string& strTable,
                                        bool /*bIncremental*/, CCodeTableRun& run)
{
    log.Write("    Update table :%s\n", strTable.c_str());
    // The catalogue has read this table already in PrepareCodeTable, so this second lookup does
    // not query the database again.
    const CCodeTableInfo* pTable = run.Catalogue().Find(strTable);
    if (pTable == nullptr || !pTable->bWritable || pTable->key.empty())
        return false;
    CCodeTableWriter writer(run, *pTable);
    for (CXmlNode record = group.FirstChildElement(); record; record = record.NextSiblingElement())
        writer.Apply(record, log);
    // Reached only when no record has thrown, so the log shows success just for a table whose
    // records were all gone through.
    writer.End(log);
    return true;
}

// ---- writing one table -----------------------------------------------------------------

CCodeTableWriter::CCodeTableWriter(CCodeTableRun& run, const CCodeTableInfo& table)
    : m_run(run), m_table(table), m_strQuoted(QuoteIdentifier(table.strName)),
      m_bSystem(EqualsNoCase(table.strName, "ZU_SYSTEM")), m_bRecipient(EqualsNoCase(table.strName, "ZU_RECIPIENT")),
      m_nValueColumn(CCodeTableCatalogue::FindColumn(table, "ITEM_VALUE")), m_latest(table.columns.size())
{
    // For a key of A and B this gives the condition A=? AND B=? and the list A,B, each name
    // quoted. The placeholders stand in key order, and Apply relies on that when it binds key[i]
    // to parameter i + 1.
    for (std::size_t i = 0; i < table.key.size(); ++i) {
        const std::string column = QuoteIdentifier(table.columns[static_cast<std::size_t>(table.key[i])].strName);
        m_strKeyCondition += (i ? " AND " : "") + column + "=?";
        m_strKeyList += (i ? "," : "") + column;
    }
}

// Finds or builds the statement for one list of columns. Records with the same columns in the same
// order share it. The comma after each number keeps lists apart: columns 1 and 2 give "1,2," and
// column 12 gives "12,".
SQLite::Statement& CCodeTableWriter::WriteStatement(const std::vector<int>& columns)
{
    std::string signature;
    for (const int nColumn : columns)
        signature += std::to_string(nColumn) + ",";
    // This path does not go through the run's Statement, so the statement must be made ready here
    // before it is bound again.
    if (auto it = m_writes.find(signature); it != m_writes.end())
        return Ready(*it->second);
    // Added when the key is new, changed when it is there: one statement.
    std::string names;
    std::string places;
    std::string updates;
    // For columns K and V with the key K the result reads INSERT INTO T (K,V) VALUES (?,?) ON
    // CONFLICT (K) DO UPDATE SET K=excluded.K,V=excluded.V. A column the record does not carry is
    // not named, so an existing row keeps its value there.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string column = QuoteIdentifier(m_table.columns[static_cast<std::size_t>(columns[i])].strName);
        names += (i ? "," : "") + column;
        places += i ? ",?" : "?";
        updates += (i ? "," : "") + column + "=excluded." + column;
    }
    SQLite::Statement& statement =
        m_run.Statement("INSERT INTO " + m_strQuoted + " (" + names + ") VALUES (" + places + ") ON CONFLICT (" +
                        m_strKeyList + ") DO UPDATE SET " + updates);
    m_writes.emplace(signature, &statement);
    return statement;
}

// Writes one record: gathers the columns the table has, requires a value for each key column, then
// deletes by key or adds and changes. A record that lacks a needed part, or holds a value that
// cannot be converted, throws CCodeTableError and so does not get written.
void CCodeTableWriter::Apply(const CXmlNode& record, CSyncLog& log)
{
    // Counted before the checks, so a deletion that finds no row or a refused setting still counts
    // as a record in End.
    ++m_nRecords;
    CXmlNode columnGroup;
    if (!HasSyncField(record, "action") || !FindSyncField(record, "column_group", columnGroup))
        throw CCodeTableError("a record without its action or columns in " + m_table.strName);
    const int nAction = GetSyncAction(record);

    // The record's columns that the table has, in the file's order.
    m_values.clear();
    for (CXmlNode column = columnGroup.FirstChildElement(); column; column = column.NextSiblingElement()) {
        CXmlNode columnName;
        CXmlNode columnValue;
        if (!FindSyncField(column, "name", columnName) || !FindSyncField(column, "value", columnValue))
            throw CCodeTableError("a column without its name or value in " + m_table.strName);
        // A column unknown to the table is left out without an error, though it too must have its
        // name and value elements.
        const int nColumn = CCodeTableCatalogue::FindColumn(m_table, columnName.GetText());
        if (nColumn >= 0)
            m_values.emplace_back(nColumn, columnValue.GetText());
    }
    // The key's values, each the first element of its column.
    std::vector<CDbValue> key;
    std::string strItem;
    for (const int nKey : m_table.key) {
        const auto it = std::find_if(m_values.begin(), m_values.end(), [nKey](const auto& v) { return v.first == nKey; });
        if (it == m_values.end())
            throw CCodeTableError("a record without its key in " + m_table.strName);
        key.push_back(ConvertValue(m_table, m_table.columns[static_cast<std::size_t>(nKey)], it->second));
        // After the loop this is the raw text of the last key column. For ZU_SYSTEM it serves
        // below as the item's name in the check and in the log.
        strItem = it->second;
    }

    // Only this action deletes; a record with another action goes on to the insert or update
    // below.
    if (nAction == SYNC_ACTION_DELETE) {
        // The row whose key columns equal the values, compared as values.
        int nChanged = 0;
        if (m_bRecipient) {
            // The recipient stays, marked deleted; its Work Area assignments
            // go, those of submitted files stay.
            SQLite::Statement& assignments =
                m_run.Statement("DELETE FROM ZU_RecipientAssign WHERE TYPE=0 AND RCPT_ID IN (SELECT RCPT_ID FROM " +
                                m_strQuoted + " WHERE " + m_strKeyCondition + ")");
            for (std::size_t i = 0; i < key.size(); ++i)
                key[i].Bind(assignments, static_cast<int>(i + 1));
            assignments.exec();
            SQLite::Statement& mark =
                m_run.Statement("UPDATE " + m_strQuoted + " SET STATUS='D' WHERE " + m_strKeyCondition);
            for (std::size_t i = 0; i < key.size(); ++i)
                key[i].Bind(mark, static_cast<int>(i + 1));
            // Only the marked recipient row counts as a change, not the assignments removed before
            // it. SQLite counts a matched row even when its STATUS was D already.
            nChanged = mark.exec();
        } else {
            SQLite::Statement& remove = m_run.Statement("DELETE FROM " + m_strQuoted + " WHERE " + m_strKeyCondition);
            for (std::size_t i = 0; i < key.size(); ++i)
                key[i].Bind(remove, static_cast<int>(i + 1));
            nChanged = remove.exec();
        }
        // Deleting a row that is not there is no error; it is just not reported as written.
        if (nChanged > 0)
            SyncRowWritten();
        return;
    }

    // Each column once, in the order of its first element, with its last value.
    m_order.clear();
    std::fill(m_latest.begin(), m_latest.end(), nullptr);
    // The pointers lead into m_values, so that list must not change until the row is bound. For
    // the elements 0=A, 2=x, 2=y the order becomes 0, 2 and column 2 points to y, so the statement
    // names each column once.
    for (const auto& [nColumn, text] : m_values) {
        if (m_latest[static_cast<std::size_t>(nColumn)] == nullptr)
            m_order.push_back(nColumn);
        m_latest[static_cast<std::size_t>(nColumn)] = &text;
    }
    if (m_bSystem && m_nValueColumn >= 0) {
        // A setting the program uses keeps its old row when the new value is
        // outside what the program accepts.
        const std::string* pValue = m_latest[static_cast<std::size_t>(m_nValueColumn)];
        // A refused setting skips this record only, and the rest of the file is still applied,
        // unlike a value that cannot be converted. A record without ITEM_VALUE is not checked.
        if (pValue != nullptr && !IsAcceptedSystemSetting(strItem, *pValue)) {
            log.Write("        Refused item :%s\n", strItem.c_str());
            return;
        }
    }
    // The statement is built from m_order and bound in the same order, so each value meets its own
    // column. SQLite counts parameters from 1.
    SQLite::Statement& write = WriteStatement(m_order);
    int nParam = 1;
    for (const int nColumn : m_order)
        ConvertValue(m_table, m_table.columns[static_cast<std::size_t>(nColumn)],
                     *m_latest[static_cast<std::size_t>(nColumn)])
            .Bind(write, nParam++);
    write.exec();
    SyncRowWritten();
}

// Closes the table's entry in the log once its last record is through; a table with an empty
// record group is a success too, with its own wording.
void CCodeTableWriter::End(CSyncLog& log) const
{
    log.WriteText(m_nRecords > 0 ? "        Successful\n" : "        Successful(No records updated)\n");
}

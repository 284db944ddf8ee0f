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
#include <climits>
#include <utility>

namespace {

// A text column keeps at most this many characters (the old engine's widest text).
constexpr std::size_t kMaxTextCharacters = 255;

ECodeColumnKind KindOfDeclaredType(const std::string& strType)
{
    const std::string type = ToUpper(strType);
    if (type.find("INT") != std::string::npos)
        return ECodeColumnKind::Integer;
    if (type == "DATE")
        return ECodeColumnKind::Date;
    if (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
        type.find("TEXT") != std::string::npos)
        return ECodeColumnKind::Text;
    return ECodeColumnKind::Other;
}

// The decimal reading of the synchronisation files (blanks, a sign, the
// leading digits; 0 when there are none); false outside 32 bits.
bool ReadDecimal32(const std::string& text, long long& nValue)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool bNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        bNegative = text[i] == '-';
        ++i;
    }
    long long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        if (n > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    nValue = bNegative ? -n : n;
    return nValue >= INT_MIN && nValue <= INT_MAX;
}

// The text cut after its 255th character, never inside one.
std::string CutText(const std::string& text)
{
    std::size_t nCharacters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (nCharacters++ == kMaxTextCharacters)
            return text.substr(0, i);
    }
    return text;
}

CDbValue ConvertValue(const CCodeTableInfo& table, const CCodeTableColumn& column, const std::string& text)
{
    switch (column.eKind) {
    case ECodeColumnKind::Integer: {
        long long nValue = 0;
        if (!ReadDecimal32(text, nValue))
            throw CCodeTableError("number out of range in " + table.strName + "." + column.strName);
        return CDbValue(nValue);
    }
    case ECodeColumnKind::Date: {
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
    return CDbValue(text);
}

SQLite::Statement& Ready(SQLite::Statement& statement)
{
    statement.reset();
    statement.clearBindings();
    return statement;
}

// One column element of a record: the table's column and the value's text.
struct CColumnValue {
    int nColumn;
    std::string strText;
};

class CCodeTableApplier final : public CSyncKindApplier {
public:
    explicit CCodeTableApplier(CPalodinDoc& doc) : m_doc(doc) {}
    bool Apply(CXmlDocument& xml, CSyncLog& log, bool bIncremental) override
    {
        CCodeTableRun run(m_doc.m_database);
        return m_doc.ApplyCodeTableSync(xml, log, bIncremental, run);
    }

private:
    CPalodinDoc& m_doc;
};

} // namespace

// ---- catalogue ------------------------------------------------------------------------

CCodeTableCatalogue::CCodeTableCatalogue(CDatabase& db) : m_db(db)
{
    for (const CDbRow& row : m_db.Query("SELECT name FROM sqlite_master WHERE type='table'"))
        m_tables.push_back(row[0].AsText());
}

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
    std::sort(key.begin(), key.end());
    for (const auto& [nOrder, nColumn] : key)
        info.key.push_back(nColumn);
    return &m_read.emplace(*pStored, std::move(info)).first->second;
}

int CCodeTableCatalogue::FindColumn(const CCodeTableInfo& table, const std::string& strName)
{
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (EqualsNoCase(table.columns[i].strName, strName))
            return static_cast<int>(i);
    return -1;
}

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

bool CPalodinDoc::ApplyCodeTable(const CXmlNode& table, CSyncLog& log, bool bIncremental, CCodeTableRun& run)
{
    CXmlNode name;
    CXmlNode group;
    if (!FindSyncField(table, "name", name) || !FindSyncField(table, "table_record_group", group))
        throw CCodeTableError("a table without its name or rows");
    const std::string strName = name.GetText();
    const CCodeTableInfo* pTable = run.Catalogue().Find(strName);
    // Only the code tables; every other table has its own filler or is the
    // user's, and a name the database does not know names nothing.
    if (pTable == nullptr || !pTable->bWritable) {
        log.Write(StrFormat("    Update table :%s\n", strName.c_str()));
        log.Write("        Refused\n");
        return false;
    }
    // The key is read before a full run empties the table: a table without
    // one would otherwise end empty.
    if (pTable->key.empty()) {
        log.Write(StrFormat("    Update table :%s\n", strName.c_str()));
        return false;
    }
    if (!bIncremental && !EqualsNoCase(pTable->strName, "ZU_SYSTEM") && !DeleteTableRows(pTable->strName, 0))
        throw CCodeTableError("the table could not be emptied: " + pTable->strName);
    return ApplyCodeTableRecords(group, log, strName, bIncremental, run);
}

bool CPalodinDoc::ApplyCodeTableRecords(const CXmlNode& group, CSyncLog& log, const std::string& strTable,
                                        bool /*bIncremental*/, CCodeTableRun& run)
{
    log.Write(StrFormat("    Update table :%s\n", strTable.c_str()));
    const CCodeTableInfo* pTable = run.Catalogue().Find(strTable);
    if (pTable == nullptr || !pTable->bWritable || pTable->key.empty())
        return false;
    const CCodeTableInfo& table = *pTable;
    const bool bSystem = EqualsNoCase(table.strName, "ZU_SYSTEM");
    const bool bRecipient = EqualsNoCase(table.strName, "ZU_RECIPIENT");
    const std::string strQuoted = QuoteIdentifier(table.strName);

    std::string strFind = "SELECT rowid FROM " + strQuoted + " WHERE ";
    for (std::size_t i = 0; i < table.key.size(); ++i)
        strFind += (i ? " AND " : "") + QuoteIdentifier(table.columns[static_cast<std::size_t>(table.key[i])].strName) + "=?";

    int nRecords = 0;
    std::vector<CColumnValue> values;
    std::vector<int> order;
    std::vector<const std::string*> latest(table.columns.size());
    for (const CXmlNode& record : SyncRecords(group)) {
        ++nRecords;
        CXmlNode columnGroup;
        if (!HasSyncField(record, "action") || !FindSyncField(record, "column_group", columnGroup))
            throw CCodeTableError("a record without its action or columns in " + table.strName);
        const int nAction = GetSyncAction(record);

        // The record's columns that the table has, in the file's order.
        values.clear();
        for (CXmlNode column = columnGroup.FirstChildElement(); column; column = column.NextSiblingElement()) {
            CXmlNode columnName;
            CXmlNode columnValue;
            if (!FindSyncField(column, "name", columnName) || !FindSyncField(column, "value", columnValue))
                throw CCodeTableError("a column without its name or value in " + table.strName);
            const int nColumn = CCodeTableCatalogue::FindColumn(table, columnName.GetText());
            if (nColumn >= 0)
                values.push_back({nColumn, columnValue.GetText()});
        }

        // The row: its key columns equal the record's values, compared as values.
        SQLite::Statement& find = run.Statement(strFind);
        std::string strItem;
        for (std::size_t i = 0; i < table.key.size(); ++i) {
            const int nKey = table.key[i];
            const CColumnValue* pValue = nullptr;
            for (const CColumnValue& value : values) {
                if (value.nColumn == nKey) {
                    pValue = &value;
                    break;
                }
            }
            if (pValue == nullptr)
                throw CCodeTableError("a record without its key in " + table.strName);
            ConvertValue(table, table.columns[static_cast<std::size_t>(nKey)], pValue->strText)
                .Bind(find, static_cast<int>(i + 1));
            strItem = pValue->strText;
        }
        long long nRowId = 0;
        const bool bFound = find.executeStep();
        if (bFound)
            nRowId = find.getColumn(0).getInt64();
        find.reset();

        if (nAction == SYNC_ACTION_DELETE) {
            if (!bFound)
                continue;
            if (bRecipient) {
                // The recipient stays, marked deleted; its Work Area
                // assignments go, those of submitted files stay.
                SQLite::Statement& assignments =
                    run.Statement("DELETE FROM ZU_RecipientAssign WHERE RCPT_ID=(SELECT RCPT_ID FROM " + strQuoted +
                                  " WHERE rowid=?) AND TYPE=0");
                assignments.bind(1, static_cast<int64_t>(nRowId));
                assignments.exec();
                SQLite::Statement& mark = run.Statement("UPDATE " + strQuoted + " SET STATUS='D' WHERE rowid=?");
                mark.bind(1, static_cast<int64_t>(nRowId));
                mark.exec();
            } else {
                SQLite::Statement& remove = run.Statement("DELETE FROM " + strQuoted + " WHERE rowid=?");
                remove.bind(1, static_cast<int64_t>(nRowId));
                remove.exec();
            }
            SyncRowWritten();
            continue;
        }

        // Each column once, in the order of its first element, with its last value.
        order.clear();
        std::fill(latest.begin(), latest.end(), nullptr);
        for (const CColumnValue& value : values) {
            if (latest[static_cast<std::size_t>(value.nColumn)] == nullptr)
                order.push_back(value.nColumn);
            latest[static_cast<std::size_t>(value.nColumn)] = &value.strText;
        }
        if (bSystem) {
            // A setting the program uses keeps its old row when the new value
            // is outside what the program accepts.
            const int nValueColumn = CCodeTableCatalogue::FindColumn(table, "ITEM_VALUE");
            const std::string* pValue =
                nValueColumn >= 0 ? latest[static_cast<std::size_t>(nValueColumn)] : nullptr;
            if (pValue != nullptr && !IsAcceptedSystemSetting(strItem, *pValue)) {
                log.Write(StrFormat("        Refused item :%s\n", strItem.c_str()));
                continue;
            }
        }

        std::string strSql;
        if (bFound) {
            strSql = "UPDATE " + strQuoted + " SET ";
            for (std::size_t i = 0; i < order.size(); ++i)
                strSql += (i ? "," : "") + QuoteIdentifier(table.columns[static_cast<std::size_t>(order[i])].strName) + "=?";
            strSql += " WHERE rowid=?";
        } else {
            strSql = "INSERT INTO " + strQuoted + " (";
            std::string strPlaces;
            for (std::size_t i = 0; i < order.size(); ++i) {
                strSql += (i ? "," : "") + QuoteIdentifier(table.columns[static_cast<std::size_t>(order[i])].strName);
                strPlaces += i ? ",?" : "?";
            }
            strSql += ") VALUES (" + strPlaces + ")";
        }
        SQLite::Statement& write = run.Statement(strSql);
        int nParam = 1;
        for (const int nColumn : order)
            ConvertValue(table, table.columns[static_cast<std::size_t>(nColumn)],
                         *latest[static_cast<std::size_t>(nColumn)])
                .Bind(write, nParam++);
        if (bFound)
            write.bind(nParam, static_cast<int64_t>(nRowId));
        write.exec();
        SyncRowWritten();
    }
    log.Write(nRecords > 0 ? "        Successful\n" : "        Successful(No records updated)\n");
    return true;
}

#pragma once
// The code tables of the service: the file names each table and lists its rows
// as column names and values. Nothing of a table is built in but which tables
// the service may fill; columns, their declared types and the key come from
// the database's own definition of the table, read once per run.

#include "DateTime.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class CDatabase;
namespace SQLite { class Statement; }

// How a value of the file is written into a column, by its declared type.
enum class ECodeColumnKind {
    Integer,  // a declared type holding "INT": the decimal reading, 32 bits
    Date,     // declared DATE: a numeric date, stored as the program stores dates
    Text,     // a declared type holding "CHAR", "CLOB" or "TEXT": at most 255 characters
    Other,    // anything else: the text, converted by the database
};

struct CCodeTableColumn {
    std::string strName;  // as the database spells it
    ECodeColumnKind eKind = ECodeColumnKind::Other;
};

struct CCodeTableInfo {
    std::string strName;  // as the database spells it
    std::vector<CCodeTableColumn> columns;
    std::vector<int> key;  // the primary key's columns, in the key's order
    bool bWritable = false;  // a code table the service may fill
};

// The tables of the database, found without regard to case, each read once.
class CCodeTableCatalogue {
public:
    explicit CCodeTableCatalogue(CDatabase& db);
    // The table of that name, or nullptr when the database has none.
    const CCodeTableInfo* Find(const std::string& strName);
    // The position of a column of the table, without regard to case; -1 when none.
    static int FindColumn(const CCodeTableInfo& table, const std::string& strName);

private:
    CDatabase& m_db;
    std::vector<std::string> m_tables;
    std::map<std::string, CCodeTableInfo> m_read;  // by the database's spelling
};

// A table the code tables may fill: every UD_ table, ZU_COUNTRY, ZU_System,
// ZU_Recipient, ZU_FILETYPE and ZU_VIEWER (without regard to case). Every other
// table has a filler of its own or is the user's.
bool IsCodeTableName(const std::string& strName);

// A value the column cannot take (a number outside 32 bits, an impossible
// date), or a record that lacks what it must carry: the kind fails.
class CCodeTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CSyncLog;
class CXmlNode;
class CPalodinDoc;

// The state of one run of the code tables: the catalogue and, per table, the
// statements prepared once and used for every row.
class CCodeTableRun {
public:
    explicit CCodeTableRun(CDatabase& db);
    ~CCodeTableRun();
    CCodeTableRun(const CCodeTableRun&) = delete;
    CCodeTableRun& operator=(const CCodeTableRun&) = delete;

    CDatabase& Database() { return m_db; }
    CCodeTableCatalogue& Catalogue() { return m_catalogue; }
    // The statement of the table and text, prepared at its first use.
    SQLite::Statement& Statement(const std::string& strSql);

private:
    CDatabase& m_db;
    CCodeTableCatalogue m_catalogue;
    std::map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
};

// The table of a name when its records are to be written: a refused name and a
// table without a key are logged ("    Update table :" and, for a refused one,
// "        Refused") and give nullptr. A full run empties the table (but
// ZU_System) before anything is written; a table that cannot be emptied throws.
const CCodeTableInfo* PrepareCodeTable(CPalodinDoc& doc, const std::string& strName, CSyncLog& log,
                                       bool bIncremental, CCodeTableRun& run);

// Writes the records of one table: each record by one statement prepared for
// its set of columns. The caller writes the table's "Update table" line first
// and End's line last.
class CCodeTableWriter {
public:
    CCodeTableWriter(CCodeTableRun& run, const CCodeTableInfo& table);
    // Applies one record; throws CCodeTableError for what cannot be written.
    void Apply(const CXmlNode& record, CSyncLog& log);
    // "        Successful\n", or "...(No records updated)\n" without records.
    void End(CSyncLog& log) const;

private:
    SQLite::Statement& WriteStatement(const std::vector<int>& columns);

    CCodeTableRun& m_run;
    const CCodeTableInfo& m_table;
    std::string m_strQuoted;
    std::string m_strKeyCondition;
    std::string m_strKeyList;
    bool m_bSystem = false;
    bool m_bRecipient = false;
    int m_nValueColumn = -1;
    int m_nRecords = 0;
    std::map<std::string, SQLite::Statement*> m_writes;  // by the columns written
    // Reused for every record.
    std::vector<std::pair<int, std::string>> m_values;
    std::vector<int> m_order;
    std::vector<const std::string*> m_latest;
};

// How a code-table file read as a stream ended.
enum class ECodeTableStream { Applied, Unreadable, Refused };

// Reads the file as a stream and writes each table's records as they come,
// so a file of any size is never held whole; the file's synchronisation date
// into syncDate. Unreadable: not well-formed XML (or not readable at all);
// Refused: a table, record or value that cannot be written, or zuroot, the
// group or the date missing. Database errors throw.
ECodeTableStream ApplyCodeTableStream(CPalodinDoc& doc, const std::string& strFile, CSyncLog& log,
                                      bool bIncremental, CCodeTableRun& run, CDateTime& syncDate);

#pragma once
// The code tables of the service: the file names each table and lists its rows
// as column names and values. Nothing of a table is built in but which tables
// the service may fill; columns, their declared types and the key come from
// the database's own definition of the table, read once per run.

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

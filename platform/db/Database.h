#pragma once
// The local database: one SQLite file shared by several processes of the suite.
// Every value reaches SQL as a bound parameter; SQL text is only ever written by
// the program itself.

#include "DbException.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace SQLite { class Database; class Statement; }

// One value of a column or parameter: NULL, integer, real or text.
class CDbValue {
public:
    CDbValue() = default;
    CDbValue(std::nullptr_t) {}
    CDbValue(int v) : m_value(static_cast<long long>(v)) {}
    CDbValue(unsigned v) : m_value(static_cast<long long>(v)) {}
    CDbValue(long v) : m_value(static_cast<long long>(v)) {}
    CDbValue(long long v) : m_value(v) {}
    CDbValue(bool v) : m_value(static_cast<long long>(v ? 1 : 0)) {}
    CDbValue(double v) : m_value(v) {}
    CDbValue(const char* v) : m_value(std::string(v)) {}
    CDbValue(std::string v) : m_value(std::move(v)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool IsInteger() const { return std::holds_alternative<long long>(m_value); }
    bool IsReal() const { return std::holds_alternative<double>(m_value); }
    bool IsText() const { return std::holds_alternative<std::string>(m_value); }

    // Conversions; NULL gives 0 or "". Text is read with the C library's rules.
    long long AsInteger() const;
    double AsReal() const;
    std::string AsText() const;

    bool operator==(const CDbValue& other) const = default;

    void Bind(SQLite::Statement& statement, int nIndex) const;  // nIndex from 1
    static CDbValue FromColumn(SQLite::Statement& statement, int nIndex);  // nIndex from 0

private:
    std::variant<std::monostate, long long, double, std::string> m_value;
};

using CDbParams = std::vector<CDbValue>;
using CDbRow = std::vector<CDbValue>;

// Binds the values to a statement's `?` placeholders in order.
void BindParams(SQLite::Statement& statement, const CDbParams& params);

class CDatabase {
public:
    // Waits this long for another process's lock before a statement fails as busy.
    static constexpr int BusyTimeoutMs = 10000;

    CDatabase();
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Opens the file read-write in WAL mode with the busy timeout. With bCreate a
    // missing file is created for its user only (0600); without it a missing file
    // is an error. Throws CDbException.
    void Open(const std::filesystem::path& file, bool bCreate = false);
    void Close();
    bool IsOpen() const { return m_pDb != nullptr; }
    const std::filesystem::path& GetPath() const { return m_path; }

    // Runs one statement with its parameters (`?` placeholders); returns the rows changed.
    int Execute(const std::string& sql, const CDbParams& params = {});
    // Runs a script of several statements without parameters (the schema, seed rows).
    void ExecuteScript(const std::string& sql);
    // All rows of a query.
    std::vector<CDbRow> Query(const std::string& sql, const CDbParams& params = {});
    // The first column of the first row as an integer; nDefault when there is no
    // row or the value is NULL.
    long long QueryInt(const std::string& sql, const CDbParams& params = {}, long long nDefault = 0);
    long long GetLastInsertRowId() const;

    bool TableExists(const std::string& table);
    // Column names of a table in their order; the columns of its primary key in
    // the key's order (empty when it has none).
    std::vector<std::string> GetColumnNames(const std::string& table);
    std::vector<std::string> GetPrimaryKeyColumns(const std::string& table);

    // The connection (the recordsets prepare their statements on it).
    SQLite::Database& GetConnection();

    // Seam for tests: called with the SQL of every statement that Execute runs
    // (every write, and the begin, commit and rollback of a transaction) before
    // it runs; a hook that throws CDbException makes that statement fail. An
    // empty hook removes it.
    using FaultHook = std::function<void(const std::string& sql)>;
    void SetFaultHook(FaultHook hook) { m_faultHook = std::move(hook); }

private:
    std::unique_ptr<SQLite::Database> m_pDb;
    std::filesystem::path m_path;
    FaultHook m_faultHook;
};

// An identifier quoted for SQL text ("NAME", with inner quotes doubled).
std::string QuoteIdentifier(const std::string& name);

// Ids as a JSON array, bound as the one parameter of
// "... IN (SELECT value FROM json_each(?))".
std::string JsonIdArray(const std::vector<int>& ids);

// One transaction over the database: begun by the constructor, rolled back by the
// destructor unless committed. Inside another transaction it is a savepoint of it.
class CTransaction {
public:
    explicit CTransaction(CDatabase& db);
    ~CTransaction();
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;

    void Commit();

private:
    CDatabase& m_db;
    std::string m_strSavepoint;  // empty for the outermost transaction
    bool m_bDone = false;
};

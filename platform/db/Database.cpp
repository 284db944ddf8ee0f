/*
 * Wraps one SQLite connection and turns the library's exceptions into CDbException. Execute, Query
 * and QueryInt prepare a statement, bind the CDbValue parameters in order and run it; results come
 * back as copied values, so no statement outlives its call. CTransaction works through Execute on
 * the same connection and asks the engine whether a transaction is already open, which decides
 * between a real transaction and a savepoint. Open must come before any statement, and nested
 * transactions must end in the reverse order of their start.
 */
#include "Database.h"

#include "StringUtil.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

long long CDbValue::AsInteger() const
{
    if (const auto* p = std::get_if<long long>(&m_value))
        return *p;
    // The fraction is cut off toward zero, so 2.9 gives 2 and -2.9 gives -2.
    if (const auto* p = std::get_if<double>(&m_value))
        return static_cast<long long>(*p);
    // Reads the leading number and ignores the rest: "12abc" gives 12, and text without a number
    // gives 0.
    if (const auto* p = std::get_if<std::string>(&m_value))
        return std::strtoll(p->c_str(), nullptr, 10);
    return 0;
}

double CDbValue::AsReal() const
{
    if (const auto* p = std::get_if<double>(&m_value))
        return *p;
    if (const auto* p = std::get_if<long long>(&m_value))
        return static_cast<double>(*p);
    if (const auto* p = std::get_if<std::string>(&m_value))
        return std::strtod(p->c_str(), nullptr);
    return 0.0;
}

std::string CDbValue::AsText() const
{
    if (const auto* p = std::get_if<std::string>(&m_value))
        return *p;
    if (const auto* p = std::get_if<long long>(&m_value))
        return std::to_string(*p);
    // Fifteen significant digits are what a double holds for any decimal number, so 0.1 reads
    // "0.1" and not 0.10000000000000001.
    if (const auto* p = std::get_if<double>(&m_value))
        return StrFormat("%.15g", *p);
    return std::string();
}

void CDbValue::Bind(SQLite::Statement& statement, int nIndex) const
{
    if (const auto* p = std::get_if<long long>(&m_value))
        statement.bind(nIndex, static_cast<int64_t>(*p));
    else if (const auto* p = std::get_if<double>(&m_value))
        statement.bind(nIndex, *p);
    else if (const auto* p = std::get_if<std::string>(&m_value))
        statement.bind(nIndex, *p);
    else
        statement.bind(nIndex);
}

CDbValue CDbValue::FromColumn(SQLite::Statement& statement, int nIndex)
{
    SQLite::Column column = statement.getColumn(nIndex);
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return CDbValue(static_cast<long long>(column.getInt64()));
    case SQLITE_FLOAT:
        return CDbValue(column.getDouble());
    case SQLITE_NULL:
        return CDbValue();
    // Text and blobs both end here, so a blob that is read and bound again goes back as text.
    default:
        return CDbValue(column.getString());
    }
}

void BindParams(SQLite::Statement& statement, const CDbParams& params)
{
    // SQLite counts parameters from 1, while its result columns count from 0.
    for (size_t i = 0; i < params.size(); ++i)
        params[i].Bind(statement, static_cast<int>(i) + 1);
}

std::string QuoteIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    // Doubling keeps an inner quote from ending the identifier: a"b becomes "a""b".
    quoted += ReplaceAll(name, "\"", "\"\"");
    quoted += '"';
    return quoted;
}

// The ids 3 and 7 give [3,7]. No ids give [], from which json_each yields no rows, so the IN
// condition matches nothing.
std::string JsonIdArray(const std::vector<int>& ids)
{
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i != 0)
            text += ',';
        text += std::to_string(ids[i]);
    }
    return text + "]";
}

CDatabase::CDatabase() = default;

CDatabase::~CDatabase()
{
    Close();
}

void CDatabase::Open(const fs::path& file, bool bCreate)
{
    Close();
    try {
        if (bCreate) {
            // Made here rather than by the engine, so that it is the user's alone
            // from the start; the engine gives its -wal and -shm files the same mode.
            int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            // Only the file's existence and mode matter here; SQLite takes an empty file as a new
            // database. A file that already exists is opened as it is, with its mode unchanged.
            if (fd >= 0)
                ::close(fd);
            else if (errno != EEXIST)
                throw CDbException("unable to create database file " + file.string() + ": " + std::strerror(errno),
                                   SQLITE_CANTOPEN);
        }
        // Opened without the create flag, so a missing file is an error. The busy timeout is set
        // from the start because the switch to WAL below may already have to wait for another
        // process.
        auto pDb = std::make_unique<SQLite::Database>(file.string(), SQLite::OPEN_READWRITE, BusyTimeoutMs);
        // A double-quoted name that is not a column must be an error, never a text.
        sqlite3_db_config(pDb->getHandle(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(pDb->getHandle(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        pDb->exec("PRAGMA journal_mode=WAL");
        // In WAL mode this keeps the file consistent after a crash and spares a
        // sync on every commit.
        pDb->exec("PRAGMA synchronous=NORMAL");
        // Stored only once the whole setup has succeeded; after a failure the object stays closed,
        // as Close left it.
        m_pDb = std::move(pDb);
        m_path = file;
    } catch (const SQLite::Exception& e) {
        throw CDbException::FromSQLite(e);
    }
}

void CDatabase::Close()
{
    m_pDb.reset();
    m_path.clear();
}

SQLite::Database& CDatabase::GetConnection()
{
    if (!m_pDb)
        throw CDbException::Misuse("database not open");
    return *m_pDb;
}

int CDatabase::Execute(const std::string& sql, const CDbParams& params)
{
    SQLite::Database& db = GetConnection();
    // Called before the statement is prepared, so a hook that throws leaves the database untouched
    // by it.
    if (m_faultHook)
        m_faultHook(sql);
    try {
        SQLite::Statement statement(db, sql);
        BindParams(statement, params);
        return statement.exec();
    } catch (const SQLite::Exception& e) {
        throw CDbException::FromSQLite(e);
    }
}

// Runs the text directly on the connection, so the fault hook does not see these statements.
void CDatabase::ExecuteScript(const std::string& sql)
{
    SQLite::Database& db = GetConnection();
    try {
        db.exec(sql);
    } catch (const SQLite::Exception& e) {
        throw CDbException::FromSQLite(e);
    }
}

std::vector<CDbRow> CDatabase::Query(const std::string& sql, const CDbParams& params)
{
    SQLite::Database& db = GetConnection();
    std::vector<CDbRow> rows;
    try {
        SQLite::Statement statement(db, sql);
        BindParams(statement, params);
        const int nColumns = statement.getColumnCount();
        while (statement.executeStep()) {
            CDbRow row;
            row.reserve(nColumns);
            for (int i = 0; i < nColumns; ++i)
                row.push_back(CDbValue::FromColumn(statement, i));
            rows.push_back(std::move(row));
        }
    } catch (const SQLite::Exception& e) {
        throw CDbException::FromSQLite(e);
    }
    return rows;
}

long long CDatabase::QueryInt(const std::string& sql, const CDbParams& params, long long nDefault)
{
    SQLite::Database& db = GetConnection();
    try {
        SQLite::Statement statement(db, sql);
        BindParams(statement, params);
        // An aggregate such as max() over an empty table still returns a row, holding NULL, so
        // both cases are tested.
        if (!statement.executeStep() || statement.getColumn(0).isNull())
            return nDefault;
        return statement.getColumn(0).getInt64();
    } catch (const SQLite::Exception& e) {
        throw CDbException::FromSQLite(e);
    }
}

long long CDatabase::GetLastInsertRowId() const
{
    return m_pDb ? m_pDb->getLastInsertRowid() : 0;
}

bool CDatabase::TableExists(const std::string& table)
{
    // SQLite matches table names without regard to ASCII case, and NOCASE makes the lookup do the
    // same.
    return QueryInt("SELECT count(*) FROM sqlite_schema WHERE type='table' AND name=? COLLATE NOCASE", {table}) > 0;
}

std::vector<std::string> CDatabase::GetColumnNames(const std::string& table)
{
    std::vector<std::string> names;
    for (const CDbRow& row : Query("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table}))
        names.push_back(row[0].AsText());
    return names;
}

std::vector<std::string> CDatabase::GetPrimaryKeyColumns(const std::string& table)
{
    std::vector<std::string> names;
    // pk is 0 for a column outside the key and otherwise its place in the key, from 1. With
    // columns A, B and the key (B, A) the result is B, A.
    for (const CDbRow& row : Query("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", {table}))
        names.push_back(row[0].AsText());
    return names;
}

CTransaction::CTransaction(CDatabase& db) : m_db(db)
{
    // Autocommit is on exactly while no transaction is open on this connection.
    if (sqlite3_get_autocommit(db.GetConnection().getHandle())) {
        // Take the write lock at once: a reader that later wants to write could
        // otherwise fail as busy however long it waits.
        db.Execute("BEGIN IMMEDIATE");
    } else {
        // The counter gives each savepoint a name of its own; with equal names, SQLite would act
        // on the most recent one.
        static std::atomic<unsigned> s_nSavepoint{0};
        m_strSavepoint = "varnel_sp" + std::to_string(++s_nSavepoint);
        db.Execute("SAVEPOINT " + m_strSavepoint);
    }
}

CTransaction::~CTransaction()
{
    // Closing the connection has already rolled back whatever was open, so there is nothing left
    // to undo.
    if (m_bDone || !m_db.IsOpen())
        return;
    try {
        if (m_strSavepoint.empty()) {
            m_db.Execute("ROLLBACK");
        } else {
            // ROLLBACK TO undoes the changes but keeps the savepoint open; RELEASE then removes
            // it, so that the outer transaction goes on as before.
            m_db.Execute("ROLLBACK TO " + m_strSavepoint);
            m_db.Execute("RELEASE " + m_strSavepoint);
        }
    } catch (const CDbException&) {
        // The engine has already rolled back when a statement ended the transaction.
    }
}

void CTransaction::Commit()
{
    if (m_bDone)
        throw CDbException::Misuse("transaction already ended");
    // Releasing a savepoint only hands its changes to the enclosing transaction, and they are
    // still lost if that one rolls back.
    m_db.Execute(m_strSavepoint.empty() ? std::string("COMMIT") : "RELEASE " + m_strSavepoint);
    // Set only after the statement succeeded: when COMMIT throws, the destructor still rolls back.
    m_bDone = true;
}

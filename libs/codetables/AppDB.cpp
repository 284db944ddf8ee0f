// CAppDB: the database object of the library, its connection and its queries.
#include "AppDB.h"

#include "XLVSdk.h"
#include "../login/LVSDK.h"

#include "Database.h"
#include "DialogRunner.h"
#include "Prompter.h"
#include "Registry.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include <dlfcn.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

// The database XLVSdk asks LVSDK to open.
constexpr char DatabaseName[] = "DASTREL";
// LVSDK's file in the application's BIN folder.
constexpr char LVSDKFileName[] = "libLVSDK.so";

using PFN_ZU_ConnectDB = int (*)(const char*);
using PFN_ZU_CloseDB = int (*)();
using PFN_ZU_GetDBConnection = LVDBConnection** (*)(LVDBConnection**);

// A connection the object opened itself on a file the user chose, in the shape
// of LVSDK's, so that every query runs the same way on either.
class COwnConnection final : public LVDBConnection {
public:
    static LVDBConnection* Open(const std::filesystem::path& file)
    {
        std::unique_ptr<COwnConnection> connection(new COwnConnection);
        connection->m_database.Open(file, false);
        // The file may be no database at all; SQLite only finds out on a read.
        connection->m_database.QueryInt("SELECT count(*) FROM sqlite_master");
        connection->m_strPath = file.string();
        return connection.release();
    }

private:
    COwnConnection() { lpVtbl = &s_vtbl; }

    static COwnConnection* Self(LVDBConnection* p) { return static_cast<COwnConnection*>(p); }
    static unsigned long VAddRef(LVDBConnection* p) { return ++Self(p)->m_nRefs; }
    static unsigned long VRelease(LVDBConnection* p)
    {
        const unsigned long n = --Self(p)->m_nRefs;
        if (n == 0)
            delete Self(p);
        return n;
    }
    static int VIsOpen(LVDBConnection* p) { return Self(p)->m_database.IsOpen() ? 1 : 0; }
    static sqlite3* VGetHandle(LVDBConnection* p)
    {
        return Self(p)->m_database.IsOpen() ? Self(p)->m_database.GetConnection().getHandle() : nullptr;
    }
    static const char* VGetPath(LVDBConnection* p) { return Self(p)->m_strPath.c_str(); }

    static const LVDBConnectionVtbl s_vtbl;

    CDatabase m_database;
    std::string m_strPath;
    unsigned long m_nRefs = 1;
};

const LVDBConnectionVtbl COwnConnection::s_vtbl = {VAddRef, VRelease, VIsOpen, VGetHandle, VGetPath};

void ReleaseConnection(LVDBConnection*& pConnection)
{
    if (pConnection != nullptr) {
        pConnection->lpVtbl->Release(pConnection);
        pConnection = nullptr;
    }
}

bool IsOpen(LVDBConnection* pConnection)
{
    return pConnection != nullptr && pConnection->lpVtbl->IsOpen(pConnection) != 0;
}

// libLVSDK.so in the BIN folder of the application path of the registry; empty
// when the key or the value is missing.
std::filesystem::path LVSDKPath()
{
    CRegKey key;
    std::string appPath;
    if (!key.Open(VARNEL_REG_KEY) || !key.QueryString(VARNEL_REG_PATH, appPath))
        return {};
    const std::filesystem::path app(appPath);
    // Only a full path: a relative one would depend on the current folder.
    if (appPath.empty() || !app.is_absolute())
        return {};
    return app / "BIN" / LVSDKFileName;
}

// The statement of one query, finalised on every way out.
struct CStatement {
    sqlite3_stmt* p = nullptr;
    ~CStatement() { sqlite3_finalize(p); }
};

[[noreturn]] void ThrowEngineError(sqlite3* db)
{
    throw CDbException(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

void Bind(sqlite3* db, sqlite3_stmt* statement, int nIndex, const CQueryValue& value)
{
    int rc = SQLITE_OK;
    if (const auto* n = std::get_if<long long>(&value))
        rc = sqlite3_bind_int64(statement, nIndex, *n);
    else if (const auto* d = std::get_if<double>(&value))
        rc = sqlite3_bind_double(statement, nIndex, *d);
    else if (const auto* s = std::get_if<std::string>(&value))
        rc = sqlite3_bind_text(statement, nIndex, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    else
        rc = sqlite3_bind_null(statement, nIndex);
    if (rc != SQLITE_OK)
        ThrowEngineError(db);
}

// Runs the query on the connection and returns every row, column by row.
// Throws CDbException for the engine's errors.
CQueryArray RunQuery(LVDBConnection* pConnection, const char* query, const CQueryParams& params)
{
    sqlite3* db = pConnection->lpVtbl->GetHandle(pConnection);
    if (db == nullptr)
        throw CDbException::Misuse("The connection is closed.");
    CStatement statement;
    if (sqlite3_prepare_v2(db, query, -1, &statement.p, nullptr) != SQLITE_OK)
        ThrowEngineError(db);
    if (statement.p == nullptr)
        throw CDbException::Misuse("The query is empty.");
    if (static_cast<size_t>(sqlite3_bind_parameter_count(statement.p)) != params.size())
        throw CDbException::Misuse("The query's parameters do not match its values.");
    for (size_t i = 0; i < params.size(); ++i)
        Bind(db, statement.p, static_cast<int>(i) + 1, params[i]);

    const int nColumns = sqlite3_column_count(statement.p);
    std::vector<std::vector<CQueryValue>> rows;
    for (;;) {
        const int rc = sqlite3_step(statement.p);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            ThrowEngineError(db);
        std::vector<CQueryValue>& row = rows.emplace_back();
        row.reserve(static_cast<size_t>(nColumns));
        for (int c = 0; c < nColumns; ++c) {
            switch (sqlite3_column_type(statement.p, c)) {
            case SQLITE_INTEGER:
                row.emplace_back(static_cast<long long>(sqlite3_column_int64(statement.p, c)));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(statement.p, c));
                break;
            case SQLITE_NULL:
                row.emplace_back(std::monostate{});
                break;
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.p, c));
                const int nBytes = sqlite3_column_bytes(statement.p, c);
                row.emplace_back(std::string(text != nullptr ? text : "", static_cast<size_t>(nBytes)));
                break;
            }
            }
        }
    }

    CQueryArray array(nColumns, static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < nColumns; ++c)
            array.Cell(c, static_cast<int>(r)) = std::move(rows[r][static_cast<size_t>(c)]);
    }
    return array;
}

// The database error handlers hand the error to the two reporting exports
// before they show their own message.
void ReportProviderError(LVDBConnection* pConnection, const CDbException& error)
{
    if (pConnection != nullptr) {
        pConnection->lpVtbl->AddRef(pConnection);
        PrintProviderError(pConnection);
    }
    PrintComError(error);
}

// A failure that carries its own text (told apart from the engine's errors).
class COwnFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Asks the user for a database file; throws CDbException when none is chosen
// or it cannot be opened.
LVDBConnection* OpenChosenDatabase()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        throw CDbException::Misuse("No database was chosen.");
    QFileDialog dialog(nullptr, QStringLiteral("Open Database"));
    dialog.setObjectName(QStringLiteral("AppDBOpenDatabase"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QStringLiteral("Databases (*.mdb)"), QStringLiteral("All files (*)")});
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        throw CDbException::Misuse("No database was chosen.");
    const std::filesystem::path file = dialog.selectedFiles().constFirst().toStdString();
    if (file.empty())
        throw CDbException::Misuse("No database was chosen.");
    return COwnConnection::Open(file);
}

}  // namespace

// The library's state beside the object. It lives as long as this load of the
// library: released explicitly when the library is unloaded, so that a library
// loaded anew starts afresh.
struct CAppDBState {
    // Recursive: a use of the object from inside its own initialisation (while
    // the user is asked for the database) must not hang.
    static std::recursive_mutex s_mutex;
    static CAppDB* s_pObject;
    // Set once the user has been asked for a database; kept while the library stays loaded.
    static bool s_bPromptTried;

    static void Release()
    {
        delete s_pObject;
        s_pObject = nullptr;
        s_bPromptTried = false;
    }
};

std::recursive_mutex CAppDBState::s_mutex;
CAppDB* CAppDBState::s_pObject = nullptr;
bool CAppDBState::s_bPromptTried = false;

__attribute__((destructor)) static void ReleaseAppDBOnUnload()
{
    CAppDBState::Release();
}

CAppDB::CAppDB() : m_hLibLVSdk(nullptr), m_pConnection(nullptr), m_bInitializationOk(0) {}

CAppDB::~CAppDB()
{
    Reset();
    // A module held after a failed attempt, and whatever connection is left; the
    // connection first, since it may live in the module.
    ReleaseConnection(m_pConnection);
    if (m_hLibLVSdk != nullptr) {
        dlclose(m_hLibLVSdk);
        m_hLibLVSdk = nullptr;
    }
}

CAppDB& CAppDB::GetAppDB()
{
    std::lock_guard lock(CAppDBState::s_mutex);
    if (CAppDBState::s_pObject == nullptr)
        CAppDBState::s_pObject = new CAppDB;
    CAppDB& object = *CAppDBState::s_pObject;
    if (!object.m_bInitializationOk)
        object.ReInitialize();
    return object;
}

int CAppDB::ReInitialize()
{
    try {
        Check_AfxOleInit();
        Reset();

        if (m_hLibLVSdk == nullptr) {
            const std::filesystem::path lvsdk = LVSDKPath();
            if (!lvsdk.empty())
                m_hLibLVSdk = dlopen(lvsdk.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
        if (m_hLibLVSdk != nullptr) {
            auto connect = reinterpret_cast<PFN_ZU_ConnectDB>(dlsym(m_hLibLVSdk, "ZU_ConnectDB"));
            if (connect != nullptr && connect(DatabaseName) == 0) {
                auto getConnection =
                    reinterpret_cast<PFN_ZU_GetDBConnection>(dlsym(m_hLibLVSdk, "ZU_GetDBConnection"));
                if (getConnection != nullptr) {
                    LVDBConnection* pConnection = nullptr;
                    getConnection(&pConnection);
                    if (pConnection != nullptr) {
                        ReleaseConnection(m_pConnection);
                        m_pConnection = pConnection;  // the reference LVSDK added for us
                    }
                }
            }
        }

        if (IsOpen(m_pConnection))
            m_bInitializationOk = 1;
        if (m_bInitializationOk || CAppDBState::s_bPromptTried)
            return m_bInitializationOk;

        // Once per load of the library: ask the user for the database.
        CAppDBState::s_bPromptTried = true;
        ReleaseConnection(m_pConnection);
        m_pConnection = OpenChosenDatabase();
        m_bInitializationOk = 1;
        return 1;
    } catch (const CDbException& e) {
        ReportProviderError(m_pConnection, e);
        ShowMessage("CAppDB::ReInitialize() - Error connecting to database.", MB_OK);
    } catch (const std::exception& e) {
        ShowMessage(std::string("CAppDB::ReInitialize() - ") + e.what(), MB_OK);
    } catch (...) {
        ShowMessage("CAppDB::ReInitialize() - Unknown error encountered.", MB_OK);
    }
    return m_bInitializationOk;
}

void CAppDB::Reset()
{
    if (!m_bInitializationOk)
        return;
    if (m_hLibLVSdk != nullptr) {
        if (auto close = reinterpret_cast<PFN_ZU_CloseDB>(dlsym(m_hLibLVSdk, "ZU_CloseDB")))
            close();
        // Given back even when LVSDK has no ZU_CloseDB: the connection's code
        // lives in the module that is freed next.
        ReleaseConnection(m_pConnection);
        dlclose(m_hLibLVSdk);
    }
    m_hLibLVSdk = nullptr;
    m_bInitializationOk = 0;
}

int CAppDB::IsAppDBInitializationOk() const
{
    return m_bInitializationOk;
}

void* CAppDB::GetHLibLVSdkDef() const
{
    return m_hLibLVSdk;
}

int CAppDB::LoadQueryToArray(const char* query, CQueryArray* pArray)
{
    return LoadQueryToArray(query, CQueryParams(), pArray);
}

int CAppDB::LoadQueryToArray(const char* query, const CQueryParams& params, CQueryArray* pArray)
{
    if (!m_bInitializationOk)
        return 0;
    try {
        if (query == nullptr)
            throw COwnFailure("No query was given.");
        CQueryArray result = RunQuery(m_pConnection, query, params);
        if (result.GetRowCount() == 0)
            return 0;
        if (pArray != nullptr)
            *pArray = std::move(result);
        return 1;
    } catch (const CDbException& e) {
        ReportProviderError(m_pConnection, e);
        ShowMessage("CAppDB::LoadQueryToArray() - DB recordset _com_error!", MB_OK);
        ShowMessage(query != nullptr ? query : "", MB_OK);
    } catch (const std::exception& e) {
        ShowMessage(std::string("CAppDB::LoadQueryToArray() - ") + e.what(), MB_OK);
    } catch (...) {
        ShowMessage("CAppDB::LoadQueryToArray() - Unknown error encountered.", MB_OK);
    }
    return 0;
}

std::string CAppDB::GetFieldValue(const std::string& query, int nRow, int nColumn)
{
    return GetFieldValue(query, CQueryParams(), nRow, nColumn);
}

std::string CAppDB::GetFieldValue(const std::string& query, const CQueryParams& params, int nRow, int nColumn)
{
    if (!m_bInitializationOk)
        return std::string();
    CQueryArray array;
    if (!LoadQueryToArray(query.c_str(), params, &array))
        return std::string();
    try {
        if (nRow < 0 || nRow > array.GetRowUpperBound())
            return std::string();
        if (nColumn < 0 || nColumn >= array.GetColumnCount())
            throw COwnFailure("Error while retrieving description.");
        std::string text;
        if (!QueryValueToText(array.GetCell(nColumn, nRow), text))
            throw CDbException::Misuse("The value is empty.");
        return text;
    } catch (const CDbException& e) {
        ReportProviderError(m_pConnection, e);
        ShowMessage("CAppDB::GetFieldValue- DB recordset error!", MB_OK);
    } catch (const std::exception& e) {
        ShowMessage(std::string("CAppDB::GetFieldValue - ") + e.what(), MB_OK);
    } catch (...) {
        ShowMessage("CAppDB::GetFieldValue - Unknown error encountered.", MB_OK);
    }
    return std::string();
}

CAppDB* XZU_GetAppDB(void)
{
    return &CAppDB::GetAppDB();
}

void* XZU_GetLVSDKHLIB(void)
{
    return CAppDB::GetAppDB().GetHLibLVSdkDef();
}

int ZU_ConnectDB(const char* /*databaseName*/)
{
    return CAppDB::GetAppDB().IsAppDBInitializationOk() ? 0 : -1;
}

int ZU_CloseDB(void)
{
    CAppDB::GetAppDB().Reset();
    return 0;
}

void ShowLastError(void)
{
    const int error = errno;
    ShowMessage(std::strerror(error), MB_OK | MB_ICONINFORMATION, "Error");
}

void PrintProviderError(LVDBConnection* pConnection)
{
    // Nothing is reported here; only the reference handed in is given back.
    ReleaseConnection(pConnection);
}

void PrintComError(const std::exception& /*error*/)
{
}

/*
 * Keeps the process's one database connection and lends it out through a table of C functions with
 * reference counting. ConnectDB turns a name into a file and opens it, GetDBConnection hands out
 * counted references, and CloseDB closes the database for all holders, whose objects then live on
 * in a closed state. CDatabaseOnDemand wraps this for one scope. Only the count is atomic; the
 * shared pointer is a plain one, so connecting and closing belong on one thread at a time.
 */
#include "DbConnection.h"

#include "AppSettings.h"
#include "Database.h"
#include "LoginState.h"
#include "StringUtil.h"

#include <SQLiteCpp/Database.h>

#include <atomic>

namespace {

// The process's connection; empty when the library is loaded.
CLVConnection* g_pConnection = nullptr;

// The downcast holds because kVtbl is visible only here and only the CLVConnection constructor
// installs it.
CLVConnection* Self(LVDBConnection* p)
{
    return static_cast<CLVConnection*>(p);
}

unsigned long VAddRef(LVDBConnection* self)
{
    return self != nullptr ? Self(self)->AddRef() : 0;
}

unsigned long VRelease(LVDBConnection* self)
{
    return self != nullptr ? Self(self)->Release() : 0;
}

int VIsOpen(LVDBConnection* self)
{
    return self != nullptr && Self(self)->IsOpen() ? 1 : 0;
}

// The handle still belongs to the connection, so callers must not close it or use it after
// CloseDB.
sqlite3* VGetHandle(LVDBConnection* self)
{
    if (self == nullptr || !Self(self)->IsOpen())
        return nullptr;
    return Self(self)->Database().GetConnection().getHandle();
}

const char* VGetPath(LVDBConnection* self)
{
    if (self == nullptr || !Self(self)->IsOpen())
        return "";
    return Self(self)->Database().GetPath().c_str();
}

const LVDBConnectionVtbl kVtbl = {VAddRef, VRelease, VIsOpen, VGetHandle, VGetPath};

// Releases the process's reference when the library is unloaded.
struct CConnectionGuard {
    ~CConnectionGuard()
    {
        if (g_pConnection != nullptr) {
            g_pConnection->Release();
            g_pConnection = nullptr;
        }
    }
} g_connectionGuard;

} // namespace

CLVConnection::CLVConnection() : m_pDatabase(new CDatabase)
{
    lpVtbl = &kVtbl;
}

CLVConnection::~CLVConnection()
{
    delete m_pDatabase;
}

// The caller receives the object's first reference and must release it. If opening fails, that
// reference is dropped here and the exception goes on.
CLVConnection* CLVConnection::Open(const std::string& file)
{
    CLVConnection* p = new CLVConnection;
    try {
        p->m_pDatabase->Open(file, false);
    } catch (...) {
        p->Release();
        throw;
    }
    return p;
}

unsigned long CLVConnection::AddRef()
{
    return std::atomic_ref<unsigned long>(m_nRefs).fetch_add(1) + 1;
}

unsigned long CLVConnection::Release()
{
    // fetch_sub returns the count before the change: 1 gives 0 and deletes the object. The local
    // copy is returned because the member may be gone by then.
    const unsigned long left = std::atomic_ref<unsigned long>(m_nRefs).fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

bool CLVConnection::IsOpen() const
{
    return m_pDatabase->IsOpen();
}

bool CLVConnection::Close()
{
    try {
        m_pDatabase->Close();
    } catch (...) {
        return false;
    }
    return !m_pDatabase->IsOpen();
}

int CloseDB()
{
    if (g_pConnection == nullptr)
        return 0;
    // If closing fails, the connection is kept, so the call can be repeated.
    if (g_pConnection->IsOpen() && !g_pConnection->Close())
        return -1;
    g_pConnection->Release();
    g_pConnection = nullptr;
    return 0;
}

int ConnectDB(const char* databaseName)
{
    if (databaseName == nullptr)
        return -1;
    // The name is cut first, so that the comparison, the file and the stored name all use the same
    // text.
    const std::string name = CutDatabaseName(databaseName);
    CLoginState& state = CLoginState::Get();
    if (g_pConnection != nullptr) {
        if (g_pConnection->IsOpen()) {
            if (EqualsNoCase(name, state.GetDatabaseName()))
                return 0;
            if (CloseDB() != 0)
                return -1;
        } else {
            g_pConnection->Release();
            g_pConnection = nullptr;
        }
    }

    const std::filesystem::path file = LocateDatabaseFile(name);
    if (file.empty())
        return -1;
    // SQLite does not use it; read as the other settings are, and kept out of every log.
    std::string password;
    GetDatabasePassword(password);
    try {
        g_pConnection = CLVConnection::Open(file.string());
    } catch (...) {
        g_pConnection = nullptr;
        return -1;
    }
    // The name is stored only after success. A failed switch leaves the old name but no
    // connection.
    state.SetDatabaseName(name);
    return 0;
}

LVDBConnection** GetDBConnection(LVDBConnection** ppConnection)
{
    if (ppConnection == nullptr)
        return nullptr;
    *ppConnection = g_pConnection;
    if (g_pConnection != nullptr)
        g_pConnection->AddRef();
    return ppConnection;
}

bool IsConnectedTo(const std::string& name)
{
    if (g_pConnection == nullptr || !g_pConnection->IsOpen())
        return false;
    return name.empty() || EqualsNoCase(name, CLoginState::Get().GetDatabaseName());
}

CDatabase& ConnectedDatabase()
{
    if (g_pConnection == nullptr || !g_pConnection->IsOpen())
        throw CDbException::Misuse("database not open");
    return g_pConnection->Database();
}

CDatabaseOnDemand::CDatabaseOnDemand()
{
    const std::string name = CLoginState::Get().GetDatabaseName();
    m_bWasOpen = IsConnectedTo(name);
    m_bOpen = m_bWasOpen || ConnectDB(name.c_str()) == 0;
}

CDatabaseOnDemand::~CDatabaseOnDemand()
{
    // A scope that found the connection open leaves it open, so nested scopes leave closing to the
    // outermost.
    if (!m_bWasOpen)
        CloseDB();
}

CDatabase& CDatabaseOnDemand::Database()
{
    return ConnectedDatabase();
}

#pragma once
// The one database connection of the process, and the two ways the record
// exports reach it: with a database name (connect and leave it open) or
// without (use the shared database name, and close again what this call opened).

#include "LVSDK.h"

#include <string>

class CDatabase;

// The connection object lent out by ZU_GetDBConnection.
class CLVConnection final : public LVDBConnection {
public:
    // Opens the file; throws CDbException when it cannot be opened.
    static CLVConnection* Open(const std::string& file);

    unsigned long AddRef();
    unsigned long Release();
    bool IsOpen() const;
    // False when the close failed; the connection then stays open.
    bool Close();
    CDatabase& Database() { return *m_pDatabase; }

private:
    CLVConnection();
    ~CLVConnection();

    CDatabase* m_pDatabase;
    std::string m_strPath;
    unsigned long m_nRefs = 1;
};

int ConnectDB(const char* databaseName);
int CloseDB();
LVDBConnection** GetDBConnection(LVDBConnection** ppConnection);
// True when the process's connection is open and `name` is empty or the shared
// database name (without regard to case).
bool IsConnectedTo(const std::string& name);

// The database for one call of an export that takes no database name: open on
// the shared database name, on demand; closed again at the end when this call
// opened it.
class CDatabaseOnDemand {
public:
    CDatabaseOnDemand();
    ~CDatabaseOnDemand();
    CDatabaseOnDemand(const CDatabaseOnDemand&) = delete;
    CDatabaseOnDemand& operator=(const CDatabaseOnDemand&) = delete;

    bool IsOpen() const { return m_bOpen; }
    CDatabase& Database();

private:
    bool m_bWasOpen = false;
    bool m_bOpen = false;
};

// The process's open database (after a successful ConnectDB); throws
// CDbException when there is none.
CDatabase& ConnectedDatabase();

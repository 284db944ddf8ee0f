#pragma once
// libLVSDK.so: the server login and the local database records of the suite.
//
// Plain C exports, found by name (dlsym) or linked. Texts are NUL-terminated
// UTF-8; every buffer belongs to the caller and must hold the size given. Every
// export returns 0 for success and a negative value for failure, shows nothing
// but the login dialog and its messages, and lets no exception out.

#include <stddef.h>

#ifdef __cplusplus
#define LVSDK_EXTERN extern "C"
#else
#define LVSDK_EXTERN extern
#endif
#define LVSDK_API LVSDK_EXTERN __attribute__((visibility("default")))

struct sqlite3;

#ifdef __cplusplus
extern "C" {
#endif

// A recipient of a file (252 bytes).
typedef struct RecipientRecord {
    char szRcptId[51];  // RCPT_ID, at most 50 bytes
    char szName[201];   // NAME, at most 200 bytes
} RecipientRecord;

// A file type that may be submitted (9 bytes).
typedef struct FileTypeRecord {
    char szExtension[6];  // EXTENSION, at most 5 bytes
    char szStatus[3];     // STATUS, at most 2 bytes
} FileTypeRecord;

// The process's connection to the local database, lent out with a reference
// that the borrower gives back with Release. After ZU_CloseDB (or a switch to
// another database) a borrowed connection reports itself closed and hands out
// no handle; the object itself lives until its last reference is released.
typedef struct LVDBConnection LVDBConnection;
typedef struct LVDBConnectionVtbl {
    unsigned long (*AddRef)(LVDBConnection* self);
    unsigned long (*Release)(LVDBConnection* self);
    // Non-zero while the connection is open.
    int (*IsOpen)(LVDBConnection* self);
    // The SQLite handle while open, else NULL. Owned by the connection.
    struct sqlite3* (*GetHandle)(LVDBConnection* self);
    // The full path of the database file (empty once closed). Owned by the connection.
    const char* (*GetPath)(LVDBConnection* self);
} LVDBConnectionVtbl;
struct LVDBConnection {
    const LVDBConnectionVtbl* lpVtbl;
};

#ifdef __cplusplus
}
#endif

// Sizes of the caller buffers.
#define LVSDK_PATH_SIZE 256        // ZU_GetLVPath
#define LVSDK_USERID_SIZE 52       // GetLoginUserID
#define LVSDK_SERVER_INFO_SIZE 128 // GetUD_Server_Info_WithProtocol, GetUD_Servlet_Info
#define LVSDK_PROJECT_REF_SIZE 100 // ZU_GetProjectReferenceNumber
#define LVSDK_RCPT_NAME_SIZE 201   // ZU_GetRecipient
#define LVSDK_VERSION_SIZE 8       // GetVarnelAppVer
#define LVSDK_LONG_PATH_SIZE 1024  // ZU_GetDBInfo (file path), ZU_GetProjectProfileInfo
#define LVSDK_DB_PASSWORD_SIZE 100 // ZU_GetDBInfo (password)

// Database connection and location.
LVSDK_API int ZU_ConnectDB(const char* databaseName);
LVSDK_API int ZU_CloseDB(void);
LVSDK_API LVDBConnection** ZU_GetDBConnection(LVDBConnection** ppConnection);
LVSDK_API int ZU_GetLVPath(char* path);
LVSDK_API int ZU_GetDBInfo(char* mdbPath, char* password);

// Server login.
LVSDK_API int ZU_LoginToServer(int flags);
LVSDK_API void SetLoginUserID(const char* userId);
LVSDK_API void GetLoginUserID(char* userId);
LVSDK_API void SetLoginPassword(const char* password);

// Project records.
LVSDK_API int CreateProject(const char* projectRef);
LVSDK_API int SetProjectShortName(const char* projectRef, const char* shortName);
LVSDK_API int RenameProject(const char* newRef, const char* oldRef);
LVSDK_API int ZU_GetProjectReferenceNumber(const char* databaseName, const char* path, char* ref);
LVSDK_API int ZU_GetFileArea(const char* path, int* area);
LVSDK_API int ZU_GetProjectProfileInfo(const char* projectRef, char* path);

// Recipients, payment, file types, viewers and server information.
LVSDK_API int ZU_GetFileRecipientList(const char* databaseName, const char* path, RecipientRecord* records,
                                      int* count);
LVSDK_API int ZU_GetRecipient(const char* databaseName, const char* recipientId, char* name);
LVSDK_API int ZU_SetFilePayment(const char* databaseName, const char* path, double amount,
                                const char* paymentModeCode);
LVSDK_API int ZU_SetViewerDetail(const char* databaseName, const char* extension, const char* version,
                                 const char* lastUpdate);
LVSDK_API int ZU_GetFileTypeList(const char* databaseName, FileTypeRecord* records, int* count);
LVSDK_API int GetUD_Server_Info_WithProtocol(char* serverInfo);
LVSDK_API int GetUD_Servlet_Info(char* servletInfo);
LVSDK_API int GetVarnelAppVer(char* version);

#ifdef __cplusplus
static_assert(sizeof(RecipientRecord) == 252 && offsetof(RecipientRecord, szName) == 51);
static_assert(sizeof(FileTypeRecord) == 9 && offsetof(FileTypeRecord, szStatus) == 6);
#endif

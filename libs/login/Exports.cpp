// The library's exports: connection and location, and the login state.
// No exception leaves an export.

#include "LVSDK.h"

#include "AppSettings.h"
#include "DbConnection.h"
#include "FixedBuffer.h"
#include "LoginState.h"
#include "DialogRunner.h"
#include "ServerLoginDlg.h"

#include <QApplication>

#include <cstring>

// Thin C wrappers hand the caller's arguments to the connection functions, CLoginState and the
// login dialog, and report failure as -1 or, in the void setters, by changing nothing. The user
// id, password and database name sit in CLoginState, normally in memory shared between processes,
// so what one process stores another can read. ZU_LoginToServer prefills its dialog from that
// state and writes back only after an accepted login.
LVSDK_API int ZU_ConnectDB(const char* databaseName)
{
    try {
        return ConnectDB(databaseName);
    } catch (...) {
        return -1;
    }
}

LVSDK_API int ZU_CloseDB(void)
{
    try {
        return CloseDB();
    } catch (...) {
        return -1;
    }
}

LVSDK_API LVDBConnection** ZU_GetDBConnection(LVDBConnection** ppConnection)
{
    return GetDBConnection(ppConnection);
}

LVSDK_API int ZU_GetLVPath(char* path)
{
    try {
        std::string value;
        if (path == nullptr || !ReadApplicationPath(value))
            return -1;
        CopyToFixed(path, LVSDK_PATH_SIZE, value);
        return 0;
    } catch (...) {
        return -1;
    }
}

LVSDK_API int ZU_GetDBInfo(char* mdbPath, char* password)
{
    try {
        std::string secret;
        if (mdbPath == nullptr || password == nullptr)
            return -1;
        const std::string file = LocateDatabaseFile(CLoginState::Get().GetDatabaseName()).string();
        // A path of 1023 bytes still fits with its terminating NUL; one of 1024 is refused, since
        // a shortened path would name a different file.
        if (file.empty() || file.size() >= LVSDK_LONG_PATH_SIZE)
            return -1;
        // Fetched before either copy, so a throw here leaves both caller buffers untouched.
        GetDatabasePassword(secret);
        CopyToFixed(mdbPath, LVSDK_LONG_PATH_SIZE, file);
        CopyToFixed(password, LVSDK_DB_PASSWORD_SIZE, secret);
        return 0;
    } catch (...) {
        return -1;
    }
}

LVSDK_API int ZU_LoginToServer(int flags)
{
    try {
        char server[LVSDK_SERVER_INFO_SIZE] = {};
        if (GetUD_Server_Info_WithProtocol(server) != 0)
            return -1;
        // A dialog needs the caller's widget application.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
            return -1;

        CLoginState& state = CLoginState::Get();
        CServerLoginDlg dlg;
        dlg.m_strServer = QString::fromUtf8(server);
        dlg.m_strUserID = QString::fromStdString(state.GetLoginUserID());
        dlg.m_strPassword = QString::fromStdString(state.RevealLoginPassword());
        // Only the low byte of flags counts: 0x101 makes the user id editable, 0x100 does not.
        dlg.m_bEditUserID = (flags & 0xFF) != 0;
        // Only the dialog's own OK, after the service accepted the login, counts.
        if (RunDialog(dlg) != QDialog::Accepted || dlg.result() != QDialog::Accepted)
            return -1;
        state.SetLoginUserID(dlg.m_strUserID.toStdString());
        state.SetLoginPassword(dlg.m_strPassword.toStdString());
        return 0;
    } catch (...) {
        return -1;
    }
}

LVSDK_API void SetLoginUserID(const char* userId)
{
    if (userId == nullptr)
        return;
    try {
        CLoginState::Get().SetLoginUserID(userId);
    } catch (...) {
    }
}

LVSDK_API void GetLoginUserID(char* userId)
{
    if (userId == nullptr)
        return;
    try {
        CopyToFixed(userId, LVSDK_USERID_SIZE, CLoginState::Get().GetLoginUserID());
    } catch (...) {
        // With no return value to signal failure, the caller gets an empty text instead of
        // whatever the buffer held before.
        userId[0] = '\0';
    }
}

LVSDK_API void SetLoginPassword(const char* password)
{
    try {
        // Null is stored as an empty password, so it clears the old one; in SetLoginUserID null
        // keeps the stored id.
        CLoginState::Get().SetLoginPassword(password != nullptr ? password : "");
    } catch (...) {
    }
}

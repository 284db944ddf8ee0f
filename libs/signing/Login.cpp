/*
 * Opens Entrust logins and keeps at most one of them for the whole process in g_login. NewLogin
 * drops the kept login, opens another through Login and keeps it on success, while EnsureLogin
 * reuses a kept one and opens one only when there is none. Login asks GetTokenLoginInfo for a
 * profile when it is given an empty one. Failures come back as codes, and NewLogin alone turns
 * them into text.
 */
#include "Login.h"

#include "FileUtils.h"
#include "FixedBuffer.h"
#include "MessageTable.h"
#include "Zefsig32.h"

#include <unistd.h>

#include <new>

namespace {

// One per process, unguarded: callers make their calls one at a time.
std::unique_ptr<EntFile> g_login;

} // namespace

EntFile* KeptLogin()
{
    return g_login.get();
}

void KeepLogin(std::unique_ptr<EntFile> login)
{
    g_login = std::move(login);
}

int GetTokenLoginInfo(std::string& profile, const std::string& iniFile)
{
    if (GetNumberOfTokenProfiles(iniFile) <= 0)
        return ZEF_LOGIN_NO_TOKEN;
    if (profile.empty()) {
        // When the folder's path and its NUL do not fit in 500 bytes, getcwd fails and the profile
        // stays empty.
        char folder[500] = "";
        if (::getcwd(folder, sizeof folder) != nullptr)
            profile = folder;
    }
    int rc = SetTokenProfilePath(iniFile, 0, profile);
    std::string name;
    if (rc == 0)
        rc = GetTokenProfileName(iniFile, 0, name);
    if (rc == 0) {
        profile = name;
        rc = GetTokenProfileInfo(iniFile, profile);
    }
    return rc;
}

int Login(std::string& profile, const char* password, const std::string& iniFile, std::unique_ptr<EntFile>& login)
{
    if (zef::zefAfxCheckFile(iniFile, zef::kAccessRead) != 0)
        return ZEF_LOGIN_INI_MISSING;
    if (profile.empty()) {
        const int rc = GetTokenLoginInfo(profile, iniFile);
        if (rc != 0)
            return rc;
    } else if (profile.size() >= kProfileSize || zef::zefAfxCheckFile(profile, zef::kAccessRead) != 0) {
        // A path the caller's buffer cannot give back counts as one not found.
        return ZEF_LOGIN_PROFILE_MISSING;
    }
    // Checked after the ini file and the profile, so a missing file is reported ahead of an empty
    // password.
    if (password == nullptr || *password == '\0')
        return ZEF_LOGIN_PASSWORD;
    std::unique_ptr<EntFile> made(new (std::nothrow) EntFile(profile, password, iniFile, 0));
    if (!made)
        return ZEF_LOGIN_CREATE_OBJECT;
    // The toolkit gives no warnings, so any code is a failure.
    const int code = made->GetConstructorError();
    if (code != 0)
        return static_cast<short>(code);
    // The caller's pointer is set only here, so a failed login leaves it as it was.
    login = std::move(made);
    return 0;
}

int EnsureLogin(std::string& profile, const char* password, const std::string& iniFile)
{
    if (EntFile* kept = KeptLogin()) {
        unsigned char info[4] = {};
        // A failing state is returned as it is: the kept login stays and no new one is opened.
        const int code = kept->GetLoginInformation(0, info);
        if (code != 0)
            return static_cast<short>(code);
        profile = kept->Profile();
        return 0;
    }
    std::unique_ptr<EntFile> login;
    const int rc = Login(profile, password, iniFile, login);
    if (rc == 0)
        KeepLogin(std::move(login));
    return rc;
}

extern "C" int NewLogin(const char* iniFile, char* profile, const char* password, char* errorText)
{
    if (errorText != nullptr)
        errorText[0] = '\0';
    // Released before the new attempt, so a failed NewLogin leaves the process with no login.
    KeepLogin(nullptr);
    std::string used = profile != nullptr ? profile : "";
    std::unique_ptr<EntFile> login;
    const int rc = Login(used, password, iniFile != nullptr ? iniFile : "", login);
    if (rc != 0) {
        GetErrorMessage(rc, errorText);
        return rc;
    }
    KeepLogin(std::move(login));
    if (profile != nullptr)
        CopyToFixed(profile, kProfileSize, used);
    return 0;
}

extern "C" int NetrustLogOff()
{
    // The toolkit keeps no working files beside the profile: nothing to delete.
    KeepLogin(nullptr);
    return 0;
}

extern "C" int zefAfxIsEntFile(const char* path)
{
    return IsEntrustFile(path);
}

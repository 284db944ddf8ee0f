#include "AppSettings.h"

#include "FixedBuffer.h"
#include "IniFile.h"
#include "Registry.h"
#include "SafePath.h"
#include "StringUtil.h"

namespace fs = std::filesystem;

bool ReadApplicationPath(std::string& path)
{
    CRegKey key;
    if (!key.Open(VARNEL_REG_KEY))
        return false;
    std::string value;
    // The value had to fit a buffer of 255 bytes with its terminating zero; a
    // longer one could not be read. The program reads it by the same rule.
    if (!key.QueryString(VARNEL_REG_PATH, value) || value.empty() || value.size() > VARNEL_REG_PATH_MAX)
        return false;
    path = value;
    return true;
}

bool ReadApplicationFolder(fs::path& folder)
{
    std::string path;
    if (!ReadApplicationPath(path))
        return false;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    folder = path;
    return true;
}

std::string ReadDatabaseType(const fs::path& app)
{
    const CIniFile ini(app / "BIN" / "Palodin.Ini");
    const std::string value = ini.GetString("Database", "Type", kDefaultDatabaseType);
    return value.substr(0, Utf8PrefixLength(value, kDatabaseTypeMax));
}

int GetDatabasePassword(std::string& password)
{
    CRegKey key;
    if (!key.Open(VARNEL_REG_KEY) || !key.QueryString(kDatabasePasswordValue, password))
        password = kDefaultDatabasePassword;
    return 0;
}

std::string CutDatabaseName(const std::string& name)
{
    return name.substr(0, Utf8PrefixLength(name, kDatabaseNameMax));
}

fs::path DatabaseFile(const fs::path& app, const std::string& name, const std::string& type)
{
    // The name becomes a folder and a file name: one plain component only.
    if (!IsSafePathComponent(name))
        return {};
    const char* suffix = EqualsNoCase(type, kDefaultDatabaseType) ? "_2000.mdb" : "_97.mdb";
    return app / name / "Data" / (name + suffix);
}

fs::path LocateDatabaseFile(const std::string& name)
{
    fs::path app;
    if (!ReadApplicationFolder(app))
        return {};
    return DatabaseFile(app, name, ReadDatabaseType(app));
}

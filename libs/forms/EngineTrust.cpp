#include "EngineTrust.h"

#include "Database.h"
#include "FileDigest.h"
#include "IniFile.h"
#include "StringUtil.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace formsapi {

namespace {

constexpr char kBin[] = "BIN";
// The database every library of the suite opens: the name the component gives
// its calls into the libraries, and the file its database type selects.
constexpr char kDatabaseName[] = "DASTREL";
constexpr char kAccess2000[] = "Access_2000";

fs::path DatabaseFile(const fs::path& app)
{
    const CIniFile ini(app / kBin / "Palodin.Ini");
    const bool b2000 = EqualsNoCase(ini.GetString("Database", "Type", kAccess2000), kAccess2000);
    return app / kDatabaseName / "Data" / (std::string(kDatabaseName) + (b2000 ? "_2000.mdb" : "_97.mdb"));
}

// A stored LOCATION that, read as the synchronisation reads it ("\" as "/",
// "BIN" in any case), is BIN itself.
bool IsBinLocation(const std::string& location)
{
    std::vector<std::string> parts;
    for (const std::string& part : Tokenize(ReplaceAll(location, "\\", "/"), "/")) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (parts.empty())
                return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    return parts.size() == 1 && EqualsNoCase(parts.front(), kBin);
}

} // namespace

CEngineLibrary::~CEngineLibrary()
{
    if (m_fd >= 0 && !m_bKeep)
        ::close(m_fd);
}

CEngineLibrary::CEngineLibrary(CEngineLibrary&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)), m_bKeep(other.m_bKeep)
{
    other.m_path.clear();
}

CEngineLibrary& CEngineLibrary::operator=(CEngineLibrary&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0 && !m_bKeep)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        other.m_path.clear();
        m_bKeep = other.m_bKeep;
    }
    return *this;
}

CEngineLibrary CEngineLibrary::FromDescriptor(int fd)
{
    CEngineLibrary library;
    library.m_fd = fd;
    library.m_path = "/proc/self/fd/" + std::to_string(fd);
    return library;
}

CEngineLibrary CEngineLibrary::FromPath(const fs::path& path)
{
    CEngineLibrary library;
    library.m_path = path.string();
    return library;
}

void* CEngineLibrary::Load()
{
    if (IsEmpty())
        return nullptr;
    void* library = ::dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    m_bKeep = m_bKeep || library != nullptr;
    return library;
}

void CEngineLibrary::Unload(void* library)
{
    ::dlclose(library);
    // A library the loader keeps (one marked not to be deleted, or with unique
    // symbols) is still known by its name.
    void* still = ::dlopen(m_path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (still != nullptr)
        ::dlclose(still);
    else
        m_bKeep = false;
}

CEngineTrust::CEngineTrust(fs::path app) : m_app(std::move(app)) {}

CEngineTrust::~CEngineTrust() = default;

CDatabase* CEngineTrust::Database()
{
    if (!m_bTriedDatabase) {
        m_bTriedDatabase = true;
        try {
            auto pDatabase = std::make_unique<CDatabase>();
            pDatabase->Open(DatabaseFile(m_app));
            m_pDatabase = std::move(pDatabase);
        } catch (const std::exception&) {
            m_pDatabase.reset();
        }
    }
    return m_pDatabase.get();
}

CEngineLibrary CEngineTrust::Verified(const std::string& strName)
{
    CDatabase* pDatabase = Database();
    if (pDatabase == nullptr)
        return {};
    std::error_code ec;
    const fs::path app = fs::canonical(m_app, ec);
    if (ec)
        return {};
    // BIN and the library at its place, neither through a link: the place is
    // what the record names, and the descriptor hashed is the one loaded.
    const int bin = ::open((app / kBin).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (bin < 0)
        return {};
    const int fd = ::openat(bin, strName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ::close(bin);
    if (fd < 0)
        return {};
    CEngineLibrary library = CEngineLibrary::FromDescriptor(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    std::string recorded;
    try {
        const auto rows =
            pDatabase->Query("SELECT SHA256 FROM ZU_VerifiedCodeFile WHERE PLACE=?", {std::string(kBin) + "/" + strName});
        if (rows.empty())
            return {};
        recorded = rows.front()[0].AsText();
    } catch (const std::exception&) {
        // No table: no code file was ever verified.
        return {};
    }
    const std::string digest = GetFileDigest(fd);
    if (digest.empty() || digest != recorded)
        return {};
    return library;
}

bool CEngineTrust::IsClaimedByCodeFile(const std::string& strName)
{
    // What cannot be read might be a code file's: not the suite's engine then.
    CDatabase* pDatabase = Database();
    if (pDatabase == nullptr)
        return true;
    try {
        if (pDatabase->TableExists("ZU_VerifiedCodeFile") &&
            pDatabase->QueryInt("SELECT count(*) FROM ZU_VerifiedCodeFile WHERE PLACE=?",
                                {std::string(kBin) + "/" + strName}) > 0)
            return true;
        // The table compares names without regard to case; the disk does not.
        for (const auto& row :
             pDatabase->Query("SELECT FILE_NAME, LOCATION FROM ZU_CodeFile WHERE FILE_NAME=?", {strName}))
            if (row[0].AsText() == strName && IsBinLocation(row[1].AsText()))
                return true;
    } catch (const std::exception&) {
        return true;
    }
    return false;
}

CEngineLibrary CEngineTrust::Loadable(const std::string& strName)
{
    CEngineLibrary verified = Verified(strName);
    if (!verified.IsEmpty())
        return verified;
    // The suite's own engine, unless a code file was placed under its name:
    // then that file stands there, and only a verified one is loaded.
    if (strName == SUITE_ENGINE && !IsClaimedByCodeFile(strName))
        return CEngineLibrary::FromPath(m_app / kBin / strName);
    return {};
}

} // namespace formsapi

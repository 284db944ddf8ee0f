#include "EngineTrust.h"

#include "Database.h"
#include "FileDigest.h"
#include "IniFile.h"
#include "StringUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// SHA-256 (lower-case hex) of a regular file opened without following a link;
// "" when it cannot be read.
std::string FileDigest(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    const std::string digest = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? GetFileDigest(fd) : std::string();
    ::close(fd);
    return digest;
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

fs::path CEngineTrust::Verified(const fs::path& file)
{
    CDatabase* pDatabase = Database();
    if (pDatabase == nullptr)
        return {};
    std::error_code ec;
    const fs::path app = fs::canonical(m_app, ec);
    if (ec)
        return {};
    const fs::path real = fs::canonical(file, ec);
    if (ec)
        return {};
    const fs::path relative = real.lexically_relative(app);
    if (relative.empty() || *relative.begin() != kBin)
        return {};
    std::string recorded;
    try {
        const auto rows =
            pDatabase->Query("SELECT SHA256 FROM ZU_VerifiedCodeFile WHERE PLACE=?", {relative.generic_string()});
        if (rows.empty())
            return {};
        recorded = rows.front()[0].AsText();
    } catch (const std::exception&) {
        // No table: no code file was ever verified.
        return {};
    }
    const std::string digest = FileDigest(real);
    return !digest.empty() && digest == recorded ? real : fs::path();
}

bool CEngineTrust::IsClaimedByCodeFile(const std::string& strName)
{
    CDatabase* pDatabase = Database();
    if (pDatabase == nullptr)
        return false;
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
    }
    return false;
}

fs::path CEngineTrust::Loadable(const std::string& strName)
{
    const fs::path file = m_app / kBin / strName;
    const fs::path verified = Verified(file);
    if (!verified.empty())
        return verified;
    // The suite's own engine, unless a code file was placed under its name:
    // then that file stands there, and only a verified one is loaded.
    if (strName == SUITE_ENGINE && !IsClaimedByCodeFile(strName))
        return file;
    return {};
}

} // namespace formsapi

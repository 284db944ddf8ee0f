#pragma once
// Which forms engine of BIN the search may load. The service can put files
// into BIN as code files, and a library runs its code as soon as it is loaded,
// so a library of an engine's name is not loaded for its name alone: only the
// engine the suite installs, or one that a verified code file placed and that
// still holds the bytes placed.

#include <filesystem>
#include <memory>
#include <string>

class CDatabase;

namespace formsapi {

// The engine the suite installs into BIN.
inline constexpr char SUITE_ENGINE[] = "libifs44.so";

class CEngineTrust {
public:
    // The application folder (BIN is its "BIN").
    explicit CEngineTrust(std::filesystem::path app);
    ~CEngineTrust();
    CEngineTrust(const CEngineTrust&) = delete;
    CEngineTrust& operator=(const CEngineTrust&) = delete;

    // The path to load for the library of this name in BIN; empty when it is
    // not to be loaded. A verified library is loaded by its resolved path, so
    // what was checked is what loads.
    std::filesystem::path Loadable(const std::string& strName);

private:
    // The local database, opened at the first question; null when it cannot be.
    CDatabase* Database();
    std::filesystem::path Verified(const std::filesystem::path& file);
    bool IsClaimedByCodeFile(const std::string& strName);

    std::filesystem::path m_app;
    std::unique_ptr<CDatabase> m_pDatabase;
    bool m_bTriedDatabase = false;
};

} // namespace formsapi

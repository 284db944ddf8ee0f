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

// A library of BIN chosen to be loaded. A verified one is held open from its
// check to its load and loaded through that descriptor ("/proc/self/fd/N"), so
// that what was hashed is what loads, whatever is renamed over its name
// meanwhile.
class CEngineLibrary {
public:
    CEngineLibrary() = default;
    ~CEngineLibrary();
    CEngineLibrary(CEngineLibrary&& other) noexcept;
    CEngineLibrary& operator=(CEngineLibrary&& other) noexcept;
    CEngineLibrary(const CEngineLibrary&) = delete;
    CEngineLibrary& operator=(const CEngineLibrary&) = delete;

    // Owns the descriptor of a verified library.
    static CEngineLibrary FromDescriptor(int fd);
    // The suite's own engine, loaded by its path.
    static CEngineLibrary FromPath(const std::filesystem::path& path);

    bool IsEmpty() const { return m_path.empty(); }
    // The name the loader is given, and then knows the library by.
    const std::string& LoadName() const { return m_path; }

    // dlopen (RTLD_NOW | RTLD_LOCAL); null when it fails. A library that was
    // loaded keeps its descriptor open until it is unloaded, for the rest of
    // the process when it stays: the loader finds an open library by its name,
    // and a descriptor given back could give that name to another file.
    void* Load();
    void Unload(void* library);

private:
    int m_fd = -1;
    std::string m_path;
    bool m_bKeep = false;
};

class CEngineTrust {
public:
    // The application folder (BIN is its "BIN").
    explicit CEngineTrust(std::filesystem::path app);
    ~CEngineTrust();
    CEngineTrust(const CEngineTrust&) = delete;
    CEngineTrust& operator=(const CEngineTrust&) = delete;

    // The library of this name in BIN to load; empty when it is not to be
    // loaded. Without the local database nothing is: neither whether a library
    // is verified nor whether a code file took the suite's engine's name is
    // known then.
    CEngineLibrary Loadable(const std::string& strName);

private:
    // The local database, opened at the first question; null when it cannot be.
    CDatabase* Database();
    CEngineLibrary Verified(const std::string& strName);
    bool IsClaimedByCodeFile(const std::string& strName);

    std::filesystem::path m_app;
    std::unique_ptr<CDatabase> m_pDatabase;
    bool m_bTriedDatabase = false;
};

} // namespace formsapi

#pragma once
#include <filesystem>
#include <string>
#include <vector>

// A temporary folder for one test, removed with everything in it at the end.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Writes `content` to `path` (creating its folders); reads a whole file.
void WriteFile(const std::filesystem::path& path, const std::string& content);
std::string ReadFile(const std::filesystem::path& path);

// Runs a command given as an argument vector (no shell); returns its exit code
// and, when `output` is given, what it wrote to standard output and error.
int RunCommand(const std::vector<std::string>& argv, std::string* output = nullptr);

// Lowers the largest file this process may write (RLIMIT_FSIZE) for its
// lifetime, so that a write past `bytes` fails as on a full disk (EFBIG; the
// signal such a write raises is ignored meanwhile).
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(unsigned long long bytes);
    ~CFileSizeLimit();
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    unsigned long long m_oldSoft = 0;
    void (*m_oldHandler)(int) = nullptr;
};

// Makes a file or folder refuse every change for a scope (also to the
// superuser: the immutable attribute where the process may set it, else a
// folder without write permission); Active() is false where that cannot be
// done.
class CImmutable {
public:
    explicit CImmutable(const std::filesystem::path& path);
    ~CImmutable();
    CImmutable(const CImmutable&) = delete;
    CImmutable& operator=(const CImmutable&) = delete;
    bool Active() const { return m_bActive; }

private:
    std::filesystem::path m_path;
    bool m_bActive = false;
    bool m_bChmod = false;
};

#pragma once
// The code files of the service: files it distributes into the program's BIN
// folder, each listed in ZU_CodeFile with its folder. Each record is placed and
// stored by itself: the new file is written beside its target, checked, and
// renamed over it; then its row is committed; then its old place goes. A
// deleted file is set aside until its row's deletion is committed. What a
// verified signature placed is recorded (CodeFile.h), so that only those files
// are taken for the publisher's.

#include <filesystem>
#include <string>

// A name that is shown or read as content only and so needs no signature
// (pages, style sheets, texts, documents, pictures; without regard to case).
bool IsPassiveCodeFileName(const std::string& strFileName);

// What the file's first bytes say it is.
enum class ECodeContent { Data, Elf, Pe, Script };
ECodeContent GetCodeContent(const std::filesystem::path& file);

// One run of the code files: where files may go, the publisher to trust, and
// whether a record failed (then the kind keeps its old date, so the next run
// brings the record again).
class CCodeFileRun {
public:
    explicit CCodeFileRun(const std::filesystem::path& appPath);

    const std::filesystem::path& AppPath() const { return m_appPath; }
    const std::filesystem::path& Bin() const { return m_bin; }
    // The publisher certificate; empty when none is configured.
    const std::filesystem::path& Publisher() const { return m_publisher; }

    bool m_bRecordFailed = false;

private:
    std::filesystem::path m_appPath;
    std::filesystem::path m_bin;
    std::filesystem::path m_publisher;
};

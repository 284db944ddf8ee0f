#pragma once
// A fresh application folder in a temporary directory for one test. The registry
// stand-in is pointed at the folder's own registry file ($VARNEL_REGISTRY) for the
// fixture's lifetime, or until a later folder takes it over.

#include "TempDir.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class CFreshAppFolder {
public:
    // BIN holds the staged programs and libraries ($VARNEL_STAGE_BIN, linked) as the
    // product's does, so code that opens a library of BIN finds it whatever the test
    // program links. Without `withBinaries` BIN holds only the ini files: for a test
    // of a broken installation. `serverAddress` becomes UD_SERVER_INFO_WITHPROTOCOL
    // when given.
    explicit CFreshAppFolder(bool withBinaries = true, const std::string& serverAddress = std::string());
    ~CFreshAppFolder();
    CFreshAppFolder(const CFreshAppFolder&) = delete;
    CFreshAppFolder& operator=(const CFreshAppFolder&) = delete;

    const std::filesystem::path& Path() const { return m_app; }
    std::filesystem::path Bin() const { return m_app / "BIN"; }
    std::filesystem::path DataRoot() const { return m_app / "DASTREL"; }
    std::filesystem::path Database() const { return m_app / "DASTREL" / "Data" / "DASTREL_2000.mdb"; }
    std::filesystem::path IniFile() const { return Bin() / "Palodin.Ini"; }
    const std::filesystem::path& RegistryFile() const { return m_registry; }

private:
    // A file of the build that BIN links to, as it was. A test that writes
    // through such a link changes the build itself: the folder's end fails it.
    struct CLinkedFile {
        std::filesystem::path target;
        long long nModifiedNs = 0;
        long long nSize = 0;
        unsigned nMode = 0;
        bool operator==(const CLinkedFile&) const = default;
    };
    static bool StatLinked(const std::filesystem::path& target, CLinkedFile& file);

    CTempDir m_tmp;
    std::filesystem::path m_app;
    std::filesystem::path m_registry;
    std::optional<std::string> m_oldRegistry;
    std::vector<CLinkedFile> m_linked;
};

#pragma once
// A fresh application folder in the temporary directory with the document
// opened on it, for the benchmarks that need the whole document. Its BIN holds
// the staged programs and libraries as the product's does: the commands open
// their libraries there.

#include "AppConfig.h"
#include "AppFolder.h"
#include "PalodinDoc.h"
#include "workarea/ProjectNode.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

// Makes a fresh application folder whose BIN holds the staged programs and
// libraries, with the registry file that names it, and points the registry
// stand-in at that file (never the user's own).
inline void MakeBenchAppFolder(const std::filesystem::path& app, const std::filesystem::path& registry,
                               const std::string& serverAddress = std::string())
{
    setenv("VARNEL_REGISTRY", registry.c_str(), 1);
    CAppFolderOptions options;
    options.binSource = VARNEL_BENCH_STAGE_BIN;
    options.registryFile = registry;
    options.serverAddress = serverAddress;
    std::string error;
    if (!CreateAppFolder(app, options, &error))
        throw std::runtime_error(error);
}

class CBenchAppFolder {
public:
    CBenchAppFolder()
    {
        m_strRoot = (std::filesystem::temp_directory_path() / "varnel-bench-XXXXXX").string();
        if (mkdtemp(m_strRoot.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        MakeBenchAppFolder(App(), std::filesystem::path(m_strRoot) / "registry.ini");
        m_config.m_strAppPath = App().string();
        m_pDoc = std::make_unique<CPalodinDoc>(m_config);
        SetWorkDocument(m_pDoc.get());
        if (!m_pDoc->OnNewDocument())
            throw std::runtime_error("the document did not open");
    }
    ~CBenchAppFolder()
    {
        SetWorkDocument(nullptr);
        m_pDoc.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_strRoot, ec);
    }
    CBenchAppFolder(const CBenchAppFolder&) = delete;
    CBenchAppFolder& operator=(const CBenchAppFolder&) = delete;

    std::filesystem::path App() const { return std::filesystem::path(m_strRoot) / "app"; }
    std::filesystem::path Root() const { return m_strRoot; }
    CPalodinDoc& Doc() { return *m_pDoc; }

private:
    std::string m_strRoot;
    CAppConfig m_config;
    std::unique_ptr<CPalodinDoc> m_pDoc;
};

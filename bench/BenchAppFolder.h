#pragma once
// A fresh application folder in the temporary directory with the document
// opened on it, for the benchmarks that need the whole document.

#include "AppConfig.h"
#include "AppFolder.h"
#include "PalodinDoc.h"
#include "workarea/ProjectNode.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

class CBenchAppFolder {
public:
    CBenchAppFolder()
    {
        m_strRoot = (std::filesystem::temp_directory_path() / "varnel-bench-XXXXXX").string();
        if (mkdtemp(m_strRoot.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        const std::filesystem::path registry = std::filesystem::path(m_strRoot) / "registry.ini";
        setenv("VARNEL_REGISTRY", registry.c_str(), 1);
        CAppFolderOptions options;
        options.registryFile = registry;
        std::string error;
        if (!CreateAppFolder(App(), options, &error))
            throw std::runtime_error(error);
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

#include "FreshAppFolder.h"

#include "AppFolder.h"

#include <cstdlib>
#include <stdexcept>

CFreshAppFolder::CFreshAppFolder(bool withBinaries, const std::string& serverAddress)
{
    m_app = m_tmp.Path() / "app";
    m_registry = m_tmp.Path() / "VERSION_2.ini";
    if (const char* old = std::getenv("VARNEL_REGISTRY"))
        m_oldRegistry = old;
    setenv("VARNEL_REGISTRY", m_registry.c_str(), 1);

    CAppFolderOptions options;
    options.registryFile = m_registry;
    options.serverAddress = serverAddress;
    if (withBinaries) {
        const char* stage = std::getenv("VARNEL_STAGE_BIN");
        if (stage == nullptr)
            throw std::runtime_error("VARNEL_STAGE_BIN is not set");
        options.binSource = stage;
    }
    std::string error;
    if (!CreateAppFolder(m_app, options, &error))
        throw std::runtime_error("cannot make the application folder: " + error);
}

CFreshAppFolder::~CFreshAppFolder()
{
    if (m_oldRegistry)
        setenv("VARNEL_REGISTRY", m_oldRegistry->c_str(), 1);
    else
        unsetenv("VARNEL_REGISTRY");
}

/*
 * Gives a test its own application folder and points VARNEL_REGISTRY at a registry file beside it.
 * The constructor also records the state of the files that BIN's links lead to; the destructor
 * compares them again, reports a test failure if one changed, and then restores the variable.
 */
#include "FreshAppFolder.h"

#include "AppFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

CFreshAppFolder::CFreshAppFolder(bool withBinaries, const std::string& serverAddress)
{
    m_app = m_tmp.Path() / "app";
    m_registry = m_tmp.Path() / "VERSION_2.ini";
    if (const char* old = std::getenv("VARNEL_REGISTRY"))
        m_oldRegistry = old;
    // The old value was copied first, because setenv may invalidate the pointer that getenv
    // returned.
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
    std::error_code ec;
    // With the error code given, a BIN that cannot be opened leaves the list empty instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(Bin(), ec)) {
        CLinkedFile file;
        if (entry.is_symlink(ec) && StatLinked(std::filesystem::read_symlink(entry.path(), ec), file))
            m_linked.push_back(file);
    }
}

bool CFreshAppFolder::StatLinked(const std::filesystem::path& target, CLinkedFile& file)
{
    struct stat st {};
    if (target.empty() || ::stat(target.c_str(), &st) != 0)
        return false;
    file.target = target;
    // Whole seconds are scaled to nanoseconds, so two writes within the same second can still
    // differ.
    file.nModifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    file.nSize = static_cast<long long>(st.st_size);
    file.nMode = static_cast<unsigned>(st.st_mode);
    return true;
}

CFreshAppFolder::~CFreshAppFolder()
{
    for (const CLinkedFile& before : m_linked) {
        CLinkedFile now;
        // A target that has been removed counts as changed, since it can no longer be examined.
        if (!StatLinked(before.target, now) || !(now == before))
            ADD_FAILURE() << "the test changed the build's " << before.target
                          << " through a link of the application folder's BIN (replace the link instead)";
    }
    // A folder made after this one (a fixture's folder replaced by a new one)
    // keeps the registry pointed at its own file.
    const char* current = std::getenv("VARNEL_REGISTRY");
    if (current == nullptr || m_registry != current)
        return;
    if (m_oldRegistry)
        setenv("VARNEL_REGISTRY", m_oldRegistry->c_str(), 1);
    else
        unsetenv("VARNEL_REGISTRY");
}

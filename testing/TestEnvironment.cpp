/*
 * Changes environment variables for tests and cleans up what was set up for them. A variable that
 * already has a value wins over the segment's own choice.
 */
#include "TestEnvironment.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

CScopedEnv::CScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name)
{
    // The old value is copied, since setenv may invalidate the pointer; an empty m_old means the
    // variable was unset, not blank.
    if (const char* old = std::getenv(name))
        m_old = old;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

CScopedEnv::~CScopedEnv()
{
    if (m_old)
        setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

CLvsdkSegment::CLvsdkSegment(const std::string& tag, EKeyFile keyFile) : m_pid(::getpid())
{
    if (std::getenv("VARNEL_LVSDK_SHM") == nullptr) {
        // m_name is filled only when this object chose the segment, which is how the destructor
        // knows to unlink it.
        m_name = "/VARNEL.LVSDK_SH." + tag + "-" + std::to_string(m_pid);
        setenv("VARNEL_LVSDK_SHM", m_name.c_str(), 1);
    }
    if (keyFile == EKeyFile::OwnFolder && std::getenv("VARNEL_LVSDK_KEYFILE") == nullptr) {
        m_keys = std::make_unique<CTempDir>();
        setenv("VARNEL_LVSDK_KEYFILE", (m_keys->Path() / "LVSDK.key").c_str(), 1);
    }
}

CLvsdkSegment::~CLvsdkSegment()
{
    // A child that runs the destructors of its copy leaves the parent's segment.
    if (!m_name.empty() && ::getpid() == m_pid)
        ::shm_unlink(m_name.c_str());
}

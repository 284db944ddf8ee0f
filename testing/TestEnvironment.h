#pragma once
// The process environment of a test: a variable for a scope, and the login
// library's shared state.

#include <optional>
#include <string>

#include <sys/types.h>

// Sets (or with nullopt unsets) an environment variable for a scope.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const std::optional<std::string>& value);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// LVSDK keeps its login state in the shared-memory segment that
// $VARNEL_LVSDK_SHM names. A test program uses one of its own,
// "/VARNEL.LVSDK_SH.<tag>-<pid>" (unless the caller named one), and removes it
// when it ends: one static object of the program's test support.
class CLvsdkSegment {
public:
    explicit CLvsdkSegment(const std::string& tag);
    ~CLvsdkSegment();
    CLvsdkSegment(const CLvsdkSegment&) = delete;
    CLvsdkSegment& operator=(const CLvsdkSegment&) = delete;

private:
    std::string m_name;
    pid_t m_pid;
};

#pragma once
// The process environment of a test: a variable for a scope, and the login
// library's shared state.

#include "TempDir.h"

#include <memory>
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
// "/VARNEL.LVSDK_SH.<tag>-<pid>", and removes it when it ends: one static
// object of the program's test support. When the caller (or another object of
// the same program) has named a segment already, that one stays. With
// EKeyFile::OwnFolder the key file ($VARNEL_LVSDK_KEYFILE), unless named
// already, goes into a temporary folder of the program too, for tests that log in.
class CLvsdkSegment {
public:
    enum class EKeyFile { Inherited, OwnFolder };
    explicit CLvsdkSegment(const std::string& tag, EKeyFile keyFile = EKeyFile::Inherited);
    ~CLvsdkSegment();
    CLvsdkSegment(const CLvsdkSegment&) = delete;
    CLvsdkSegment& operator=(const CLvsdkSegment&) = delete;

private:
    std::string m_name;  // empty when the segment is someone else's
    pid_t m_pid;
    std::unique_ptr<CTempDir> m_keys;
};

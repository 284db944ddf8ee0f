#pragma once
// LVSDK_SH: the login state that every process of the user which loads the
// library shares: the database name, the user id of the last login and its
// password (held only in protected form).
//
// It lives in a POSIX shared memory segment of the user, mode 0600, named
// "/VARNEL.LVSDK_SH.<uid>" ($VARNEL_LVSDK_SHM names another one, for tests).
// Every attached process holds a shared lock on the segment; the first to
// attach (nobody holds the lock) sets the initial values, and the last to
// detach wipes them, so the state lasts as long as some process uses it.
// Writes are plain copies of a whole field without a lock: the last writer wins.

#include "PasswordProtector.h"

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

struct SSharedLoginState {
    char szDatabaseName[32];
    char szLoginUserID[52];
    SProtectedPassword password;
};

class CLoginState {
public:
    static constexpr std::size_t kDatabaseNameSize = sizeof(SSharedLoginState::szDatabaseName);
    static constexpr std::size_t kUserIdSize = sizeof(SSharedLoginState::szLoginUserID);

    // The process's view of the state; attaches to the segment on first use.
    static CLoginState& Get();

    std::string GetDatabaseName() const;
    void SetDatabaseName(std::string_view name);
    std::string GetLoginUserID() const;
    void SetLoginUserID(std::string_view userId);
    // Stores the password protected; an empty text forgets it.
    void SetLoginPassword(std::string_view password);
    // The password as text: only for pre-filling the login dialog.
    std::string RevealLoginPassword() const;

    // False when the segment could not be used and the state is this process's own.
    bool IsShared() const { return m_fd >= 0; }
    // The segment's name for this process.
    static std::string SegmentName();

    ~CLoginState();
    CLoginState(const CLoginState&) = delete;
    CLoginState& operator=(const CLoginState&) = delete;

private:
    CLoginState();
    bool Attach(const std::string& name);
    static void Initialise(SSharedLoginState& state);

    SSharedLoginState* m_pState = nullptr;
    SSharedLoginState m_local{};
    int m_fd = -1;
    pid_t m_pid = 0;
};

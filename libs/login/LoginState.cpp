#include "LoginState.h"

#include "FixedBuffer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kInitialDatabaseName[] = "DASTREL";

template <std::size_t N>
std::string ReadField(const char (&field)[N])
{
    // Copy first: another process may be writing the field right now.
    char copy[N];
    std::memcpy(copy, field, N);
    return std::string(FixedText(copy));
}

template <std::size_t N>
void WriteField(char (&field)[N], std::string_view text)
{
    char copy[N] = {};
    CopyToFixed(copy, text);
    std::memcpy(field, copy, N);
}

// Another process may be setting the segment up (it holds the exclusive lock
// for that moment); one that hangs there must not hang this one.
bool WaitForSharedLock(int fd)
{
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        ::usleep(10000);
    }
    return false;
}

bool IsValidSegmentName(const std::string& name)
{
    return name.size() > 1 && name.size() < 200 && name[0] == '/' && name.find('/', 1) == std::string::npos;
}

} // namespace

std::string CLoginState::SegmentName()
{
    if (const char* env = std::getenv("VARNEL_LVSDK_SHM"); env != nullptr && IsValidSegmentName(env))
        return env;
    return "/VARNEL.LVSDK_SH." + std::to_string(::geteuid());
}

CLoginState& CLoginState::Get()
{
    static CLoginState state;
    return state;
}

CLoginState::CLoginState()
{
    if (!Attach(SegmentName())) {
        // Without the segment the library still works, for this process alone.
        Initialise(m_local);
        m_pState = &m_local;
    }
}

CLoginState::~CLoginState()
{
    if (m_fd < 0)
        return;
    // The last process to leave wipes the user id and password; a failed
    // attempt only means that others still use the state. A forked child that
    // ends shares its parent's lock and must leave it alone.
    if (::getpid() == m_pid && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        Initialise(*m_pState);
    ::munmap(m_pState, sizeof(SSharedLoginState));
    ::close(m_fd);
}

void CLoginState::Initialise(SSharedLoginState& state)
{
    std::memset(&state, 0, sizeof state);
    WriteField(state.szDatabaseName, kInitialDatabaseName);
}

bool CLoginState::Attach(const std::string& name)
{
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A segment that another user planted under our name is not ours to use.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        return false;
    }

    bool first = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        first = true;
    } else if (errno != EWOULDBLOCK || !WaitForSharedLock(fd)) {
        ::close(fd);
        return false;
    }
    if (first && ::ftruncate(fd, sizeof(SSharedLoginState)) != 0) {
        ::close(fd);
        return false;
    }
    if (!first && (::fstat(fd, &st) != 0 || st.st_size != static_cast<off_t>(sizeof(SSharedLoginState)))) {
        ::close(fd);
        return false;
    }
    void* p = ::mmap(nullptr, sizeof(SSharedLoginState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    m_pState = static_cast<SSharedLoginState*>(p);
    if (first) {
        Initialise(*m_pState);
        // From exclusive (setting up) to shared (using) like every other process.
        if (::flock(fd, LOCK_SH) != 0) {
            ::munmap(p, sizeof(SSharedLoginState));
            ::close(fd);
            m_pState = nullptr;
            return false;
        }
    }
    m_fd = fd;
    m_pid = ::getpid();
    return true;
}

std::string CLoginState::GetDatabaseName() const
{
    return ReadField(m_pState->szDatabaseName);
}

void CLoginState::SetDatabaseName(std::string_view name)
{
    WriteField(m_pState->szDatabaseName, name);
}

std::string CLoginState::GetLoginUserID() const
{
    return ReadField(m_pState->szLoginUserID);
}

void CLoginState::SetLoginUserID(std::string_view userId)
{
    WriteField(m_pState->szLoginUserID, userId);
}

void CLoginState::SetLoginPassword(std::string_view password)
{
    const SProtectedPassword form = CPasswordProtector::Protect(password);
    std::memcpy(&m_pState->password, &form, sizeof form);
}

std::string CLoginState::RevealLoginPassword() const
{
    SProtectedPassword form;
    std::memcpy(&form, &m_pState->password, sizeof form);
    return CPasswordProtector::Reveal(form);
}

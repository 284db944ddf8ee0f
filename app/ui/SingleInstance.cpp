#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace {

constexpr char kActivate[] = "activate\n";
// A later start sends one short line; anything longer is not one of ours.
constexpr qsizetype kMaxLine = 64;
constexpr int kWaitMs = 1000;
// The pause between two tries to connect while the first start's queue is full.
constexpr std::chrono::milliseconds kConnectRetry{10};
// Connections held at once, and taken from the queue per turn of the loop.
constexpr std::size_t kMaxPeers = 8;
constexpr int kAcceptsPerTurn = 4;

// A folder that is the user's own and that nobody else may enter.
bool IsPrivateFolder(const QString& folder)
{
    struct stat st {};
    const QByteArray path = QFile::encodeName(folder);
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// The user's runtime folder when it is private; else a folder of the user's
// own under the cache folder, made (0700) when missing. Never the shared
// temporary folder, where another user could take the names first. Empty
// when there is no such folder.
QString PrivateFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return runtime;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + "/.cache";
    QDir().mkpath(cache);
    const QString folder = cache + "/VARNEL-" + QString::number(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
        ::chmod(path.constData(), 0700);
    return IsPrivateFolder(folder) ? folder : QString();
}

// The address of a socket file; false when the path does not fit one.
bool SocketAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return true;
}

// Waits until the descriptor is ready for the events or the time is up.
bool WaitFor(int fd, short nEvents, int nTimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, nEvents, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (n > 0)
            return (p.revents & nEvents) != 0 && (p.revents & (POLLERR | POLLNVAL)) == 0;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// A connection to the socket at the address, or -1. A full queue refuses a
// connection at once (the first start is busy and takes new ones only when it
// turns its loop again), so that is tried again until the time is up; a
// socket nobody listens on is not.
int ConnectWithin(const sockaddr_un& address, int nTimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return fd;
        const int nError = errno;
        ::close(fd);
        if (nError != EAGAIN && nError != EINTR)
            return -1;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return -1;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kConnectRetry));
    }
}

// A listening socket bound at the path, for its user only; -1 when the path is
// taken (errno EADDRINUSE) or the socket cannot be made.
int ListenAt(const sockaddr_un& address)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int nError = errno;
        ::close(fd);
        errno = nError;
        return -1;
    }
    ::chmod(address.sun_path, 0600);
    if (::listen(fd, 8) != 0) {
        ::unlink(address.sun_path);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

CSingleInstance::CSingleInstance(const std::string& appName, const std::string& key)
{
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256).toHex().left(16);
    m_name = QString::fromStdString(appName) + "-" + QString::number(getuid()) + "-" + QString::fromLatin1(digest);
    m_lateTimer.setSingleShot(true);
    connect(&m_lateTimer, &QTimer::timeout, this, &CSingleInstance::DropLatePeers);
}

CSingleInstance::~CSingleInstance()
{
    CloseServer();
}

void CSingleInstance::CloseServer()
{
    while (!m_peers.empty())
        DropPeer(m_peers.begin()->first);
    m_lateTimer.stop();
    m_pServerNotifier.reset();
    if (m_nServer >= 0) {
        ::close(m_nServer);
        m_nServer = -1;
        // The socket file goes with the server, as a closed one leaves nobody to answer.
        ::unlink(QFile::encodeName(m_serverPath).constData());
    }
}

QString CSingleInstance::LockFilePath() const
{
    const QString folder = PrivateFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(m_name + ".lock");
}

QString CSingleInstance::SocketPath() const
{
    const QString folder = PrivateFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(m_name + ".socket");
}

bool CSingleInstance::Acquire()
{
    if (m_pLock && m_pLock->isLocked())
        return true;
    // Without a private folder the program runs without the guard.
    if (LockFilePath().isEmpty())
        return true;
    m_pLock = std::make_unique<QLockFile>(LockFilePath());
    // A lock left by a process that has ended is taken over (QLockFile checks the
    // owner's process id); a live holder is never considered stale by age.
    m_pLock->setStaleLockTime(0);
    if (!m_pLock->tryLock(0))
        return false;
    // Like every file the suite makes: for its user only.
    QFile::setPermissions(LockFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool CSingleInstance::ActivateRunning()
{
    sockaddr_un address{};
    if (!SocketAddress(SocketPath(), address))
        return false;
    const int fd = ConnectWithin(address, kWaitMs);
    if (fd < 0)
        return false;
    bool bSent = false;
    if (WaitFor(fd, POLLOUT, kWaitMs)) {
        const auto nLength = static_cast<ssize_t>(sizeof kActivate - 1);
        bSent = ::send(fd, kActivate, static_cast<std::size_t>(nLength), MSG_NOSIGNAL) == nLength;
    }
    ::close(fd);
    return bSent;
}

bool CSingleInstance::Listen(std::function<void()> onActivate)
{
    m_onActivate = std::move(onActivate);
    if (m_nServer >= 0)
        return true;
    const QString socketPath = SocketPath();
    sockaddr_un address{};
    if (socketPath.isEmpty() || !SocketAddress(socketPath, address))
        return false;
    int fd = ListenAt(address);
    if (fd < 0 && errno == EADDRINUSE) {
        // A socket left behind by an instance that ended without closing it: we
        // hold the lock, so nobody else serves that name.
        ::unlink(address.sun_path);
        fd = ListenAt(address);
    }
    if (fd < 0)
        return false;
    m_nServer = fd;
    m_serverPath = socketPath;
    m_pServerNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_pServerNotifier.get(), &QSocketNotifier::activated, this, &CSingleInstance::OnNewConnection);
    return true;
}

void CSingleInstance::OnNewConnection()
{
    // A few per turn; the notifier fires again while more wait.
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
        const int fd = ::accept4(m_nServer, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (m_peers.size() >= kMaxPeers) {
            // The oldest has had the longest to send its line.
            const auto oldest = std::min_element(m_peers.begin(), m_peers.end(), [](const auto& a, const auto& b) {
                return a.second.deadline < b.second.deadline;
            });
            DropPeer(oldest->first);
        }
        CPeer& peer = m_peers[fd];
        peer.deadline = std::chrono::steady_clock::now() + m_peerTimeout;
        peer.pNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(peer.pNotifier.get(), &QSocketNotifier::activated, this, [this, fd] { OnPeerReadable(fd); });
        ScheduleLatePeers();
        OnPeerReadable(fd);
    }
}

void CSingleInstance::DropLatePeers()
{
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        const int fd = it->first;
        const bool bLate = it->second.deadline <= now;
        ++it;
        if (bLate)
            DropPeer(fd);
    }
    ScheduleLatePeers();
}

void CSingleInstance::ScheduleLatePeers()
{
    if (m_peers.empty()) {
        m_lateTimer.stop();
        return;
    }
    auto next = m_peers.begin()->second.deadline;
    for (const auto& [fd, peer] : m_peers)
        next = std::min(next, peer.deadline);
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now()).count();
    m_lateTimer.start(static_cast<int>(std::clamp<long long>(wait, 0, std::numeric_limits<int>::max())));
}

void CSingleInstance::OnPeerReadable(int fd)
{
    const auto it = m_peers.find(fd);
    if (it == m_peers.end())
        return;
    QByteArray& line = it->second.line;
    for (;;) {
        char buffer[kMaxLine];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;  // the rest of the line comes later
        if (n <= 0) {
            DropPeer(fd);  // closed before its line was whole
            return;
        }
        line.append(buffer, n);
        const qsizetype nEnd = line.indexOf('\n');
        if (nEnd >= 0 || line.size() > kMaxLine) {
            const bool bActivate = nEnd >= 0 && line.left(nEnd + 1) == kActivate;
            DropPeer(fd);
            if (bActivate && m_onActivate)
                m_onActivate();
            return;
        }
    }
}

void CSingleInstance::DropPeer(int fd)
{
    const auto it = m_peers.find(fd);
    if (it == m_peers.end())
        return;
    it->second.pNotifier.reset();
    m_peers.erase(it);
    ::close(fd);
}

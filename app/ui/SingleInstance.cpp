#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr char kActivate[] = "activate\n";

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

} // namespace

CSingleInstance::CSingleInstance(const std::string& appName, const std::string& key)
{
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256).toHex().left(16);
    m_name = QString::fromStdString(appName) + "-" + QString::number(getuid()) + "-" + QString::fromLatin1(digest);
}

CSingleInstance::~CSingleInstance()
{
    if (m_pServer)
        m_pServer->close();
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
    if (SocketPath().isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kActivate);
    const bool sent = socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return sent;
}

bool CSingleInstance::Listen(std::function<void()> onActivate)
{
    m_onActivate = std::move(onActivate);
    if (!m_pServer) {
        m_pServer = std::make_unique<QLocalServer>();
        m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_pServer.get(), &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    }
    if (m_pServer->isListening())
        return true;
    const QString socketPath = SocketPath();
    if (socketPath.isEmpty())
        return false;
    if (m_pServer->listen(socketPath))
        return true;
    // A socket left behind by an instance that ended without closing it: we hold
    // the lock, so nobody else serves that name.
    QLocalServer::removeServer(socketPath);
    return m_pServer->listen(socketPath);
}

void CSingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto handle = [this, socket]() {
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine();
            socket->disconnectFromServer();
            if (line == kActivate && m_onActivate)
                m_onActivate();
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        handle();
    }
}

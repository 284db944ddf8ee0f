#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace {

constexpr char kActivate[] = "activate\n";

// The per-user runtime folder when there is one, else the temporary folder.
QString LockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return runtime;
    return QDir::tempPath();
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
    return QDir(LockFolder()).filePath(m_name + ".lock");
}

bool CSingleInstance::Acquire()
{
    if (m_pLock && m_pLock->isLocked())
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
    QLocalSocket socket;
    socket.connectToServer(m_name);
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
    if (m_pServer->listen(m_name))
        return true;
    // A socket left behind by an instance that ended without closing it: we hold
    // the lock, so nobody else serves that name.
    QLocalServer::removeServer(m_name);
    return m_pServer->listen(m_name);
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

#pragma once
// One running program per user and application folder. The first start holds a
// lock file; once its main window exists it listens on a local socket of the same
// name. A later start finds the lock taken, asks the first one (when it listens)
// to bring its window forward, and ends. The socket is a plain Unix socket
// watched by the event loop: Qt's network library would cost every start the
// loading of it and of the Kerberos and proxy libraries under it.
//
// A later start sends its line at once; when the first start's queue is full
// it tries to connect again for up to a second. The first start holds only a few
// connections at a time (a new one ends the oldest when they are all taken),
// accepts a few per turn of the event loop, and ends a connection that has not
// sent a whole line within a few seconds: connections that say nothing cannot
// pile up descriptors or keep a later start from being heard.

#include "FrameInterface.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QLockFile;
class QSocketNotifier;

class CSingleInstance : public QObject, public CInstanceGuard {
    Q_OBJECT
public:
    // key: what makes two starts the same program (the application folder).
    CSingleInstance(const std::string& appName, const std::string& key);
    ~CSingleInstance() override;

    // The name of the lock and of the socket: the program's name, the user's id and
    // a digest of the key (socket names are short).
    const QString& Name() const { return m_name; }
    // The lock file and the socket: in the user's runtime folder when it is a
    // private one (the user's, mode 0700), else in "VARNEL-<uid>" under the
    // user's cache folder ($XDG_CACHE_HOME, else ~/.cache), made 0700. Never in
    // the shared temporary folder. Empty when no private folder can be had;
    // the program then runs without the guard.
    QString LockFilePath() const;
    QString SocketPath() const;

    // True when this process now holds the lock (it is the first start).
    bool Acquire() override;

    // A later start: asks the running instance to come forward. False when it
    // cannot be reached (its window does not exist yet).
    bool ActivateRunning() override;

    // The first start, once its window exists: onActivate runs (on this thread)
    // for every later start that asks. False when the socket cannot be set up.
    bool Listen(std::function<void()> onActivate) override;

    // How long a connection may take to send its whole line.
    static constexpr std::chrono::milliseconds kPeerTimeout{3000};
    void SetPeerTimeout(std::chrono::milliseconds timeout) { m_peerTimeout = timeout; }

private:
    // A later start's connection, read until its line is whole or its time is up.
    struct CPeer {
        std::unique_ptr<QSocketNotifier> pNotifier;
        QByteArray line;
        std::chrono::steady_clock::time_point deadline;
    };

    void CloseServer();
    void OnNewConnection();
    void OnPeerReadable(int fd);
    void DropPeer(int fd);
    // Ends the connections whose time is up; the timer waits for the next one.
    void DropLatePeers();
    void ScheduleLatePeers();

    QString m_name;
    std::unique_ptr<QLockFile> m_pLock;
    int m_nServer = -1;
    QString m_serverPath;
    std::unique_ptr<QSocketNotifier> m_pServerNotifier;
    std::map<int, CPeer> m_peers;
    std::chrono::milliseconds m_peerTimeout = kPeerTimeout;
    QTimer m_lateTimer;
    std::function<void()> m_onActivate;
};

#pragma once
// A connection to the single-instance guard's socket as any program of the
// user could make: it sends what it is told and nothing more.

#include <QString>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

class CGuardPeer {
public:
    enum class EConnect { Wait, NoWait };

    // NoWait: connecting does not wait when the guard's queue is full.
    explicit CGuardPeer(const QString& path, EConnect connect = EConnect::Wait)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (connect == EConnect::NoWait ? SOCK_NONBLOCK : 0), 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = path.toStdString();
        std::memcpy(address.sun_path, name.c_str(), std::min(name.size(), sizeof address.sun_path - 1));
        m_bConnected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~CGuardPeer() { Close(); }
    CGuardPeer(const CGuardPeer&) = delete;
    CGuardPeer& operator=(const CGuardPeer&) = delete;

    bool Connected() const { return m_bConnected; }
    void Send(const std::string& bytes) { (void)::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // True once the guard has closed its end (a reset when it left bytes unread).
    bool ClosedByGuard() const
    {
        char c = 0;
        const ssize_t n = ::recv(m_fd, &c, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }

private:
    int m_fd = -1;
    bool m_bConnected = false;
};

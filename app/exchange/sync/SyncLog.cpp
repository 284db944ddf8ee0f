#include "SyncLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Writes all of the bytes, going on after a partial write or an interruption.
bool WriteAll(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t written = ::write(fd, p, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

CSyncLog::~CSyncLog()
{
    Close();
}

bool CSyncLog::Create(const std::filesystem::path& path)
{
    Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    struct stat st {};
    // A file left by an earlier run keeps no wider mode, and only a plain file will do.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_nUsed = 0;
    m_bFailed = false;
    return true;
}

void CSyncLog::Write(std::string_view text)
{
    if (m_fd < 0)
        return;
    while (!text.empty()) {
        if (m_nUsed == m_buffer.size())
            Flush();
        const std::size_t n = std::min(text.size(), m_buffer.size() - m_nUsed);
        std::memcpy(m_buffer.data() + m_nUsed, text.data(), n);
        m_nUsed += n;
        text.remove_prefix(n);
    }
}

bool CSyncLog::Flush()
{
    if (m_fd < 0)
        return false;
    if (m_nUsed > 0 && !WriteAll(m_fd, m_buffer.data(), m_nUsed))
        m_bFailed = true;
    m_nUsed = 0;
    return !m_bFailed;
}

bool CSyncLog::ReadLines(std::vector<std::string>& lines)
{
    if (!Flush() || ::lseek(m_fd, 0, SEEK_SET) != 0)
        return false;
    std::string text;
    char chunk[BufferSize];
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::lseek(m_fd, 0, SEEK_END);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

bool CSyncLog::Close()
{
    if (m_fd < 0)
        return true;
    const bool bFlushed = Flush();
    const bool bClosed = ::close(m_fd) == 0;
    m_fd = -1;
    return bFlushed && bClosed;
}

long long CSyncLog::Tell() const
{
    if (m_fd < 0)
        return 0;
    const off_t nWritten = ::lseek(m_fd, 0, SEEK_CUR);
    return nWritten < 0 ? 0 : static_cast<long long>(nWritten) + static_cast<long long>(m_nUsed);
}

bool CSyncLog::Rewind(long long nLength)
{
    if (!Flush() || nLength < 0 || ::ftruncate(m_fd, static_cast<off_t>(nLength)) != 0)
        return false;
    return ::lseek(m_fd, static_cast<off_t>(nLength), SEEK_SET) == static_cast<off_t>(nLength);
}

#pragma once
// Writing a whole buffer to a file descriptor.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// Writes all `size` bytes, going on after a short write or an interrupted one.
// False on an error, with errno as the failed write left it (EIO when a write
// wrote nothing).
inline bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

#include "WholeFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return false;
    bytes = text.str();
    return true;
}

bool ReadUpTo(int fd, std::size_t nMax, std::string& bytes)
{
    // The string grows with what was read, never to the limit at once: a small
    // file costs what it holds. A regular file's size is a first guess (one
    // byte more, so that its end is seen in the same pieces); a pipe or a /proc
    // file, which tells none, starts with one small piece.
    constexpr std::size_t kFirstPiece = 64 * 1024;
    const std::size_t nLimit = nMax + 1;
    struct stat st {};
    std::size_t nGuess = kFirstPiece;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        nGuess = static_cast<std::size_t>(st.st_size) + 1;
    bytes.clear();
    bytes.resize(std::min(nGuess, nLimit));
    std::size_t nRead = 0;
    bool bOk = true;
    for (;;) {
        if (nRead == bytes.size()) {
            if (bytes.size() == nLimit)
                break;
            bytes.resize(std::min(std::max(bytes.size() * 2, kFirstPiece), nLimit));
        }
        const ssize_t n = ::read(fd, bytes.data() + nRead, bytes.size() - nRead);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bOk = false;
            break;
        }
        if (n == 0)
            break;
        nRead += static_cast<std::size_t>(n);
    }
    const int nError = errno;
    bytes.resize(nRead);
    errno = nError;
    return bOk;
}

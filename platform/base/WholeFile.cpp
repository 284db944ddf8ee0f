#include "WholeFile.h"

#include <unistd.h>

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
    bytes.assign(nMax + 1, '\0');
    std::size_t nRead = 0;
    bool bOk = true;
    while (nRead < bytes.size()) {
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

#include "AtomicFile.h"

#include "WriteAll.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

bool WriteFileAtomically(const fs::path& target, std::string_view bytes, std::string* error)
{
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what + " \"" + target.string() + "\": " + std::strerror(errno);
        return false;
    };
    fs::path path = target;
    std::error_code ec;
    // Write through a link to the file it names, as an editor would.
    if (fs::is_symlink(path, ec)) {
        path = fs::canonical(path, ec);
        if (ec) {
            errno = ec.value();
            return fail("cannot resolve the link");
        }
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string tmpl = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data()); // mode 0600
    if (fd < 0)
        return fail("cannot create a temporary file for");
    auto discard = [&](const char* what) {
        const int saved = errno;
        ::unlink(tmpl.c_str());
        errno = saved;
        return fail(what);
    };
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return discard("cannot keep the mode of");
    }
    if (!WriteAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return discard("cannot write");
    }
    if (::close(fd) != 0)
        return discard("cannot write");
    if (::rename(tmpl.c_str(), path.c_str()) != 0)
        return discard("cannot replace");
    return true;
}

/*
 * Replaces, copies and renames files so that the final name changes only by one rename of a
 * finished temporary file. The plain write hands an empty check to the checked one, so both run
 * the same steps: resolve a link, create, write, sync, close, check, rename. Once the temporary
 * file exists, each failing step unlinks it. Messages are built from errno, so cleanup that could
 * change errno saves it first and puts it back.
 */
#include "AtomicFile.h"

#include "WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

bool WriteFileAtomically(const fs::path& target, std::string_view bytes, std::string* error)
{
    return WriteFileAtomicallyChecked(target, bytes, {}, error);
}

bool WriteFileAtomicallyChecked(const fs::path& target, std::string_view bytes, const WrittenFileCheck& check,
                                std::string* error)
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
        // A rename over the link itself would replace the link, so the path becomes that of the
        // file behind it. A dangling link fails here.
        path = fs::canonical(path, ec);
        if (ec) {
            // The cause arrives in ec, but fail reads errno.
            errno = ec.value();
            return fail("cannot resolve the link");
        }
    }
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // A bare name such as "a.txt" has no parent and uses ".", giving "./.a.txt.XXXXXX"; mkstemp
    // then overwrites the X's in place, so tmpl holds the real name.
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
    // With no old file, stat fails and the 0600 from mkstemp stays. The mask drops the file type
    // bits and keeps the permission, setuid, setgid and sticky bits.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return discard("cannot keep the mode of");
    }
    // Without the sync before the rename, a crash could leave the new name on incomplete data.
    if (!WriteAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return discard("cannot write");
    }
    if (::close(fd) != 0)
        return discard("cannot write");
    if (check) {
        std::string why;
        if (!check(tmpl, why)) {
            ::unlink(tmpl.c_str());
            // A refused check sets no errno, so the message carries its own text instead of going
            // through discard.
            if (error)
                *error = "\"" + target.string() + "\" not replaced: " + why;
            return false;
        }
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0)
        return discard("cannot replace");
    return true;
}

bool CopyFileAtomically(const fs::path& from, const fs::path& to, std::string* error, bool readOnly)
{
    auto fail = [&](const std::string& what, const fs::path& file) {
        if (error)
            *error = what + " \"" + file.string() + "\": " + std::strerror(errno);
        return false;
    };
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail("cannot open", from);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        // When fstat succeeds on a folder or device, errno holds no cause, so EINVAL is reported.
        const int saved = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(in);
        errno = saved;
        return fail("cannot copy", from);
    }
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    std::string tmpl = (folder / ("." + to.filename().string() + ".XXXXXX")).string();
    const int out = ::mkstemp(tmpl.data()); // mode 0600
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return fail("cannot create a temporary file for", to);
    }
    // Closes both descriptors, so it may be used only while both are open; the later failures
    // clean up by hand.
    auto discard = [&](const char* what) {
        const int saved = errno;
        ::close(in);
        ::close(out);
        ::unlink(tmpl.c_str());
        errno = saved;
        return fail(what, to);
    };
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return discard("cannot read the source of");
        if (n == 0)
            break;
        if (!WriteAll(out, buffer, static_cast<std::size_t>(n)))
            return discard("cannot write");
    }
    if (readOnly && ::fchmod(out, S_IRUSR) != 0)
        return discard("cannot protect");
    if (::fsync(out) != 0)
        return discard("cannot write");
    ::close(in);
    if (::close(out) != 0) {
        const int saved = errno;
        ::unlink(tmpl.c_str());
        errno = saved;
        return fail("cannot write", to);
    }
    if (::rename(tmpl.c_str(), to.c_str()) != 0) {
        const int saved = errno;
        ::unlink(tmpl.c_str());
        errno = saved;
        return fail("cannot replace", to);
    }
    return true;
}

bool RenameNoReplace(const std::string& strFrom, const std::string& strTo)
{
    if (::renameat2(AT_FDCWD, strFrom.c_str(), AT_FDCWD, strTo.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two codes mean the flag is not supported; other errors, such as EEXIST, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: look first.
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as standing there.
    if (fs::exists(fs::symlink_status(strTo, ec)))
        return false;
    return ::rename(strFrom.c_str(), strTo.c_str()) == 0;
}

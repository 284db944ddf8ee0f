/*
 * Gives tests scratch folders, whole-file reading and writing, command runs and two ways to make
 * writes fail. The guard classes change the file system or process-wide state in their
 * constructors and undo it in their destructors, so their scope decides how long the effect lasts.
 */
#include "TempDir.h"

#include <QProcess>
#include <QStringList>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

CTempDir::CTempDir()
{
    // mkdtemp replaces the six X in place, so the template must be a writable string; afterwards
    // it holds the folder's real name.
    std::string tmpl = (fs::temp_directory_path() / "varnel-test-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

CTempDir::~CTempDir()
{
    std::error_code ec;
    // Read-only entries left by a test must not keep the folder.
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Setting permissions follows a symbolic link, so links are skipped: their targets may lie
        // outside this folder.
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(m_path, ec);
}

void WriteFile(const fs::path& path, const std::string& content)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Returns -1 for an empty vector, a program that does not start within ten seconds, and one that
// ends by a crash.
int RunCommand(const std::vector<std::string>& argv, std::string* output)
{
    if (argv.empty())
        return -1;
    QProcess p;
    QStringList args;
    for (std::size_t i = 1; i < argv.size(); ++i)
        args << QString::fromStdString(argv[i]);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromStdString(argv[0]), args);
    if (!p.waitForStarted(10000))
        return -1;
    // Lets a command that reads standard input see its end instead of waiting for more.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (output != nullptr)
        *output = p.readAll().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

CFileSizeLimit::CFileSizeLimit(unsigned long long bytes)
{
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_oldSoft = limit.rlim_cur;
    // The hard limit stays as it was, so the destructor can raise the soft one again without
    // privileges.
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot lower the file size limit");
}

CFileSizeLimit::~CFileSizeLimit()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = m_oldSoft;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_oldHandler);
}

namespace {

bool SetImmutable(const fs::path& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The present flags are read first, so that only the immutable bit changes and the file's
    // other attributes survive.
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace

CImmutable::CImmutable(const fs::path& path) : m_path(path)
{
    // Permission bits do not hold back the superuser, hence the attribute here and the folder mode
    // below for other users.
    if (::geteuid() == 0) {
        m_bActive = SetImmutable(path, true);
        return;
    }
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        // Mode 0500 still allows listing and entering; access then confirms that writing is really
        // refused.
        m_bActive = ::chmod(path.c_str(), 0500) == 0 && ::access(path.c_str(), W_OK) != 0;
        m_bChmod = true;
    }
}

CImmutable::~CImmutable()
{
    if (m_bChmod)
        ::chmod(m_path.c_str(), 0700);
    else if (m_bActive)
        SetImmutable(m_path, false);
}

#include "ProfileFile.h"

#include "Prompter.h"
#include "XmlDoc.h"
#include "XmlDocument.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor when it goes.
struct CProfileFd {
    int fd = -1;
    explicit CProfileFd(int n) : fd(n) {}
    ~CProfileFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    CProfileFd(const CProfileFd&) = delete;
    CProfileFd& operator=(const CProfileFd&) = delete;
};

}  // namespace

EProfileFile ReadProfileFile(const QString& strPath, std::string& bytes, const std::function<void()>& onOpened)
{
    bytes.clear();
    if (strPath.isEmpty())
        return EProfileFile::Missing;
    // Non-blocking, so that a pipe put at the name cannot hold the program;
    // what counts from here on is the open file, whatever the name says later.
    const CProfileFd file(::open(QFile::encodeName(strPath).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? EProfileFile::Missing : EProfileFile::Unreadable;
    if (onOpened)
        onOpened();
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return EProfileFile::ReadFailed;
    if (!S_ISREG(st.st_mode))
        return EProfileFile::NotAFile;
    if (st.st_size > kMaxProfileFileBytes)
        return EProfileFile::TooLarge;
    // The size taken above may be gone already, or never was (/proc): the read
    // itself stops one byte past the limit, which tells a file that is larger.
    std::string buffer(static_cast<std::size_t>(kMaxProfileFileBytes) + 1, '\0');
    std::size_t nRead = 0;
    while (nRead < buffer.size()) {
        const ssize_t n = ::read(file.fd, buffer.data() + nRead, buffer.size() - nRead);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return EProfileFile::ReadFailed;
        if (n == 0)
            break;
        nRead += static_cast<std::size_t>(n);
    }
    if (nRead > static_cast<std::size_t>(kMaxProfileFileBytes))
        return EProfileFile::TooLarge;
    buffer.resize(nRead);
    bytes = std::move(buffer);
    return EProfileFile::Read;
}

const char* DescribeProfileFile(EProfileFile eResult)
{
    switch (eResult) {
    case EProfileFile::Read: return "read";
    case EProfileFile::Missing: return "no such file";
    case EProfileFile::NotAFile: return "not a regular file";
    case EProfileFile::Unreadable: return "cannot be opened";
    case EProfileFile::ReadFailed: return "cannot be read";
    case EProfileFile::TooLarge: return "larger than 4 MB";
    }
    return "cannot be read";
}

std::unique_ptr<CXmlDocument> ParseProfileBytes(const std::string& bytes, const QString& strPath)
{
    const std::string source = strPath.toStdString();
    auto doc = std::make_unique<CXmlDocument>();
    // A profile that declares a document type is refused: its entities'
    // text would be read as nothing, and saved so.
    if (!doc->LoadMemory(bytes, CXmlDocument::kKeepBlanks | CXmlDocument::kRefuseDocumentType, source)) {
        ReportError(&doc->LastError());
        ShowMessage(source + "  ----  file not found / parse error.", MB_OK);
        return nullptr;
    }
    return doc;
}

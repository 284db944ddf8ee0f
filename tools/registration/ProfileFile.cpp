#include "ProfileFile.h"

#include "Prompter.h"
#include "WholeFile.h"
#include "XmlDoc.h"
#include "XmlDocument.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The profile in the open file, judged by that file alone, whatever its name
// says by now.
EProfileFile ReadOpenProfile(int fd, std::string& bytes)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return EProfileFile::ReadFailed;
    if (!S_ISREG(st.st_mode))
        return EProfileFile::NotAFile;
    if (st.st_size > kMaxProfileFileBytes)
        return EProfileFile::TooLarge;
    // The size taken above may be gone already, or never was (/proc): the read
    // itself stops one byte past the limit, which tells a file that is larger.
    std::string read;
    if (!ReadUpTo(fd, static_cast<std::size_t>(kMaxProfileFileBytes), read))
        return EProfileFile::ReadFailed;
    if (read.size() > static_cast<std::size_t>(kMaxProfileFileBytes))
        return EProfileFile::TooLarge;
    bytes = std::move(read);
    return EProfileFile::Read;
}

}  // namespace

EProfileFile ReadProfileFile(const QString& strPath, std::string& bytes, const std::function<void()>& onOpened)
{
    bytes.clear();
    if (strPath.isEmpty())
        return EProfileFile::Missing;
    // Non-blocking, so that a pipe put at the name cannot hold the program;
    // what counts from here on is the open file, whatever the name says later.
    const int fd = ::open(QFile::encodeName(strPath).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? EProfileFile::Missing : EProfileFile::Unreadable;
    if (onOpened)
        onOpened();
    const EProfileFile eRead = ReadOpenProfile(fd, bytes);
    ::close(fd);
    return eRead;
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

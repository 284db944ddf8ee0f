/*
 * Turns a small text file into preset values for the dialog's pages. FromEnvironment finds the
 * path and passes it to Read, which opens the file through OpenWithoutLinks, checks the open
 * descriptor and then parses the lines. Apply later puts the parsed values into the dialog. Read
 * parses into a separate object and takes it over only at the end, so a refused script leaves the
 * current one as it was.
 */
#include "HeadlessScript.h"

#include "BrevantDlg.h"
#include "ProfileFile.h"
#include "WholeFile.h"
#include "XmlDocument.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxScriptBytes = 64 * 1024;

// Closes a descriptor when it goes.
struct CFd {
    // Negative means there is nothing to close; 0 is a valid descriptor.
    int fd = -1;
    explicit CFd(int n) : fd(n) {}
    ~CFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same number twice, the second time perhaps after another file had
    // been given it.
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
};

// Opens the file for reading one name at a time from the root, following no
// link on the way: what is checked afterwards is what was opened, and no name
// on the path can be pointed elsewhere in between. -1 with the reason.
int OpenWithoutLinks(const QByteArray& path, QString* pReason)
{
    QList<QByteArray> parts = path.split('/');
    // "/a//./b" splits into "", "a", "", ".", "b" and leaves "a" and "b". A ".." stays and is
    // opened like any other name.
    parts.removeIf([](const QByteArray& part) { return part.isEmpty() || part == "."; });
    if (parts.isEmpty()) {
        *pReason = QStringLiteral("not a regular file");
        return -1;
    }
    // O_PATH needs no read permission on a folder, so one that may be entered but not listed can
    // still be passed through.
    CFd dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Stops before the last name: for a, b, c it opens a and b here, and c is opened below with
    // other flags.
    for (qsizetype i = 0; dir.fd >= 0 && i + 1 < parts.size(); ++i) {
        const int next = ::openat(dir.fd, parts.at(i).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Worked out before the close, which may change errno.
        const bool bMissing = next < 0 && errno == ENOENT;
        ::close(dir.fd);
        dir.fd = next;
        struct stat st {};
        if (dir.fd >= 0 && (::fstat(dir.fd, &st) != 0 || !S_ISDIR(st.st_mode))) {
            ::close(dir.fd);
            // Marks the descriptor as closed, so that the destructor does not close it again.
            dir.fd = -1;
        }
        if (dir.fd < 0) {
            *pReason = bMissing ? QStringLiteral("not a regular file")
                                : QStringLiteral("a folder on the path is a link or cannot be entered");
            return -1;
        }
    }
    if (dir.fd < 0) {
        *pReason = QStringLiteral("not a regular file");
        return -1;
    }
    // Non-blocking, so that a pipe put there cannot hold the start.
    const int fd = ::openat(dir.fd, parts.last().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // With O_NOFOLLOW, a link at the last name fails with ELOOP, which gives it a reason of its
    // own. The caller owns the descriptor returned.
    if (fd < 0)
        *pReason = errno == ELOOP ? QStringLiteral("not a regular file (a link)") : QStringLiteral("not a regular file");
    return fd;
}

}  // namespace

std::optional<CHeadlessScript> CHeadlessScript::FromEnvironment(QString* pReason)
{
    const QByteArray path = qgetenv(kVariable);
    // A variable set to nothing counts as unset. *pReason stays untouched here, so a caller that
    // starts with an empty reason can tell "no script" from "script refused".
    if (path.isEmpty())
        return std::nullopt;
    CHeadlessScript script;
    if (!script.Read(QString::fromLocal8Bit(path), pReason))
        return std::nullopt;
    return script;
}

bool CHeadlessScript::Read(const QString& strPath, QString* pReason, const std::function<void()>& onOpened)
{
    // Returns false itself, so that each check below can refuse in a single return; pReason may be
    // null.
    auto refuse = [&](const QString& reason) {
        if (pReason != nullptr)
            *pReason = strPath + QStringLiteral(": ") + reason;
        return false;
    };
    if (!strPath.startsWith(QLatin1Char('/')))
        return refuse(QStringLiteral("not an absolute path"));
    QString strWhy;
    const CFd file(OpenWithoutLinks(QFile::encodeName(strPath), &strWhy));
    if (file.fd < 0)
        return refuse(strWhy);
    if (onOpened)
        onOpened();
    // From here on only the open file counts, whatever the path names now.
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(QStringLiteral("not a regular file"));
    // The owner must be the effective user, so another user's file is refused even when it is
    // readable. Mode 0644 passes; 0664 and 0646 do not.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return refuse(QStringLiteral("not the user's own, or writable by others"));
    // Exactly 65536 bytes still pass; 65537 do not.
    if (st.st_size > kMaxScriptBytes)
        return refuse(QStringLiteral("too large"));
    // One byte past the limit tells a file that grew after the check.
    std::string bytes;
    if (!ReadUpTo(file.fd, static_cast<std::size_t>(kMaxScriptBytes), bytes))
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (static_cast<qint64>(bytes.size()) > kMaxScriptBytes)
        return refuse(QStringLiteral("too large"));
    const QStringList lines =
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).split(QLatin1Char('\n'));
    // The trim drops a carriage return, so a file with Windows line ends passes too.
    if (lines.isEmpty() || lines.first().trimmed() != QLatin1String(kFirstLine))
        return refuse(QStringLiteral("the first line is not \"%1\"").arg(QLatin1String(kFirstLine)));

    CHeadlessScript script;
    script.m_strPath = strPath;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Only the carriage return goes; other blanks at the end of a line stay part of the value.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // Cuts at the first "=": "title=a=b" gives the key "title" and the value "a=b". The key is
        // not trimmed, so " title" is unknown. When a key is repeated, the last line wins.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (eq < 0)
            return refuse(QStringLiteral("line %1 has no \"=\"").arg(i + 1));
        if (key == QLatin1String("load"))
            script.m_strLoad = value;
        else if (key == QLatin1String("prof_no"))
            script.m_profNo = value;
        else if (key == QLatin1String("serial"))
            script.m_serial = value;
        else if (key == QLatin1String("year"))
            script.m_year = value;
        else if (key == QLatin1String("title"))
            script.m_title = value;
        else
            return refuse(QStringLiteral("unknown key \"%1\"").arg(key));
    }
    *this = script;
    return true;
}

// The profile is loaded first and the single fields are set after it, so they win over what the
// file holds. Both failing returns come before the dialog is touched.
bool CHeadlessScript::Apply(CBrevantDlg& dlg, QString* pReason) const
{
    if (!m_strLoad.isEmpty()) {
        std::string bytes;
        const EProfileFile eRead = ReadProfileFile(m_strLoad, bytes);
        if (eRead != EProfileFile::Read) {
            if (pReason != nullptr)
                *pReason = m_strLoad + QStringLiteral(": ") + QString::fromLatin1(DescribeProfileFile(eRead));
            return false;
        }
        std::unique_ptr<CXmlDocument> doc = ParseProfileBytes(bytes, m_strLoad);
        // A profile that did not parse and one without the project element both end as an empty
        // node, so one test covers them.
        const CXmlNode project = doc ? doc->SelectSingleNode("/zuroot/project") : CXmlNode();
        if (!project) {
            if (pReason != nullptr)
                *pReason = m_strLoad + QStringLiteral(": no profile to load");
            return false;
        }
        // The fields come from that file; the project keeps the reference it
        // was opened under.
        const QString strOld = dlg.m_projectInfo.m_strOldReference;
        dlg.LoadFromXml(doc.get(), project);
        dlg.m_projectInfo.m_strOldReference = strOld;
    }
    // The optionals tell an absent key from an empty value: "title=" clears the title, while no
    // title line leaves it alone. An empty "load=" simply loads nothing.
    if (m_profNo)
        dlg.m_projectInfo.SetProfessionalNumber(*m_profNo);
    if (m_serial)
        dlg.m_projectInfo.m_strSerialNo = *m_serial;
    if (m_year)
        dlg.m_projectInfo.m_strYear = *m_year;
    if (m_title)
        dlg.m_projectInfo.m_strTitle = *m_title;
    return true;
}

/*
 * Hashes an open descriptor block by block, so memory use does not grow with the file; the
 * descriptor stays open for the caller.
 */
#include "FileDigest.h"

#include <QByteArrayView>
#include <QCryptographicHash>

#include <unistd.h>

#include <cerrno>

std::string GetFileDigest(int nFd)
{
    // A descriptor that cannot seek, such as a pipe, ends here.
    if (::lseek(nFd, 0, SEEK_SET) != 0)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(nFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer, static_cast<qsizetype>(n)));
    }
    return hash.result().toHex().toStdString();
}

#include "DibImage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace {

constexpr qint64 kFileHeaderBytes = 14;

quint32 ReadU32(const QByteArray& bytes, qint64 at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 ReadU16(const QByteArray& bytes, qint64 at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return quint16(p[0] | p[1] << 8);
}

// Run-length data has no row length to check: it is walked to its end-of-bitmap
// mark, or until it has covered every row. Data that runs out first is a file
// cut short, whose missing rows the decoder would make up.
bool RunLengthComplete(const QByteArray& bytes, qint64 at, qint64 nWidth, qint64 nHeight, bool bRle4)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qint64 end = bytes.size();
    qint64 x = 0;
    qint64 y = 0;
    while (at + 2 <= end && y < nHeight) {
        const int nCount = p[at];
        const int nCode = p[at + 1];
        at += 2;
        if (nCount > 0) {
            x += nCount;  // a run of one value (two, alternating, in 4-bit data)
        } else if (nCode == 0) {
            x = 0;  // end of line
            ++y;
        } else if (nCode == 1) {
            return true;  // end of bitmap: the rest stays blank by design
        } else if (nCode == 2) {
            if (at + 2 > end)
                return false;
            x += p[at];
            y += p[at + 1];
            at += 2;
        } else {
            // nCode pixels as they stand, padded to a 16-bit boundary.
            qint64 nBytes = bRle4 ? (nCode + 1) / 2 : nCode;
            nBytes += nBytes & 1;
            if (at + nBytes > end)
                return false;
            at += nBytes;
            x += nCode;
        }
    }
    return y >= nHeight || (y == nHeight - 1 && x >= nWidth);
}

// The header's own account of the file, checked before the pixels are decoded:
// the decoder fills rows a short file lacks instead of failing, and would try
// to allocate whatever size a header claims. `bytes` holds at least the
// headers (the whole file for run-length data), `nFile` is the file's size.
bool HeaderFits(const QByteArray& bytes, qint64 nFile)
{
    const qint64 nHave = bytes.size();
    if (nHave < kFileHeaderBytes + 4 || nFile < nHave)
        return false;
    const qint64 nBitsAt = ReadU32(bytes, 10);
    const qint64 nInfo = ReadU32(bytes, kFileHeaderBytes);
    qint64 nWidth = 0;
    qint64 nHeight = 0;
    int nBitCount = 0;
    quint32 nCompression = 0;
    if (nInfo == 12) {
        if (nHave < kFileHeaderBytes + 12)
            return false;
        nWidth = ReadU16(bytes, 18);
        nHeight = ReadU16(bytes, 20);
        nBitCount = ReadU16(bytes, 24);
    } else {
        if (nInfo < 40 || nHave < kFileHeaderBytes + 40)
            return false;
        nWidth = static_cast<qint32>(ReadU32(bytes, 18));
        nHeight = static_cast<qint32>(ReadU32(bytes, 22));
        nBitCount = ReadU16(bytes, 28);
        nCompression = ReadU32(bytes, 30);
    }
    if (nHeight < 0)
        nHeight = -nHeight;  // top-down
    if (nWidth <= 0 || nHeight <= 0 || nBitCount <= 0 || nBitCount > 32)
        return false;
    if (nBitsAt < kFileHeaderBytes + nInfo || nBitsAt >= nFile)
        return false;
    // Qt's limit is in megabytes; four bytes a pixel is the most the decoder makes.
    const qint64 nLimit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (nLimit > 0 && nWidth * nHeight > nLimit / 4)
        return false;
    // Uncompressed and bit-field rows have a known length, padded to 4 bytes;
    // run-length data ends where its end marker says.
    if (nCompression == 1 || nCompression == 2)
        return nHave == nFile && RunLengthComplete(bytes, nBitsAt, nWidth, nHeight, nCompression == 2);
    const qint64 nRow = (nWidth * nBitCount + 31) / 32 * 4;
    return nRow * nHeight <= nFile - nBitsAt;
}

constexpr qint64 kPlainHeadersBytes = kFileHeaderBytes + 40;

// The common case: an uncompressed bitmap of 24 or 32 bits a pixel under the
// plain 40-byte information header. It is read a row at a time straight into
// the image; the general decoder wants the whole file in memory and converts
// a pixel at a time, which costs the splash window at every start.
bool IsPlainTrueColour(const QByteArray& headers)
{
    if (headers.size() < kPlainHeadersBytes || headers[0] != 'B' || headers[1] != 'M')
        return false;
    const int nBitCount = ReadU16(headers, 28);
    return ReadU32(headers, kFileHeaderBytes) == 40 && ReadU16(headers, 26) == 1 && ReadU32(headers, 30) == 0 &&
           (nBitCount == 24 || nBitCount == 32);
}

// The pixels of such a file whose headers HeaderFits has accepted; a null
// image when the file ends early after all.
QImage ReadPlainTrueColour(QFile& file, const QByteArray& headers)
{
    const qint32 nWidth = static_cast<qint32>(ReadU32(headers, 18));
    const qint32 nRawHeight = static_cast<qint32>(ReadU32(headers, 22));
    const bool bTopDown = nRawHeight < 0;
    const qint32 nHeight = bTopDown ? -nRawHeight : nRawHeight;
    const int nStep = ReadU16(headers, 28) / 8;
    const qint64 nRow = (qint64(nWidth) * nStep * 8 + 31) / 32 * 4;
    if (!file.seek(ReadU32(headers, 10)))
        return QImage();
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    QByteArray row(nRow, Qt::Uninitialized);
    for (qint32 r = 0; r < nHeight; ++r) {
        if (file.read(row.data(), nRow) != nRow)
            return QImage();
        const auto* pIn = reinterpret_cast<const unsigned char*>(row.constData());
        auto* pOut = reinterpret_cast<QRgb*>(image.scanLine(bTopDown ? r : nHeight - 1 - r));
        for (qint32 x = 0; x < nWidth; ++x, pIn += nStep)
            pOut[x] = qRgb(pIn[2], pIn[1], pIn[0]);
    }
    return image;
}

bool IsRunLength(const QByteArray& bytes)
{
    if (ReadU32(bytes, kFileHeaderBytes) < 40)
        return false;
    const quint32 nCompression = ReadU32(bytes, 30);
    return nCompression == 1 || nCompression == 2;
}

// The decoder writes only the pixels run-length data names: after a skip or an
// early end of bitmap the rest keeps whatever the picture's memory held. Handed
// a picture of its own size and format it decodes into that one, so it gets a
// filled one twice, once with the first index and once with the last (a full
// table has no index to spare): a pixel whose index differs between the two
// was never written, and is black. `bytes` is a whole file HeaderFits accepted.
QImage ReadRunLength(const QByteArray& bytes)
{
    const qint32 nWidth = static_cast<qint32>(ReadU32(bytes, 18));
    const qint32 nRawHeight = static_cast<qint32>(ReadU32(bytes, 22));
    const qint32 nHeight = nRawHeight < 0 ? -nRawHeight : nRawHeight;
    const auto read = [&](uint nFill) {
        QImage image(nWidth, nHeight, QImage::Format_Indexed8);
        if (image.isNull())
            return QImage();
        image.fill(nFill);
        const uchar* pFilled = image.constBits();
        QBuffer buffer;
        buffer.setData(bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return QImage();
        QImageReader reader(&buffer, "BMP");
        // A picture the decoder made anew holds no fill: nothing tells the skipped pixels.
        if (!reader.read(&image) || image.constBits() != pFilled || image.format() != QImage::Format_Indexed8)
            return QImage();
        return image;
    };
    const QImage low = read(0);
    const QImage high = read(0xFF);
    if (low.isNull() || high.isNull())
        return QImage();
    QImage image = low.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    for (qint32 y = 0; y < nHeight; ++y) {
        const uchar* pLow = low.constScanLine(y);
        const uchar* pHigh = high.constScanLine(y);
        auto* pOut = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (qint32 x = 0; x < nWidth; ++x)
            if (pLow[x] != pHigh[x])
                pOut[x] = qRgb(0, 0, 0);
    }
    return image;
}

} // namespace

bool CDibImage::LoadFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 nSize = file.size();
    if (nSize < kFileHeaderBytes || nSize > kMaxFileBytes)
        return false;
    const QByteArray headers = file.read(kPlainHeadersBytes);
    if (IsPlainTrueColour(headers)) {
        if (!HeaderFits(headers, nSize))
            return false;
        QImage image = ReadPlainTrueColour(file, headers);
        if (image.isNull())
            return false;
        m_image = std::move(image);
        return true;
    }
    // Any other kind is read whole in one go (the size is bounded above), then checked.
    if (!file.seek(0))
        return false;
    const QByteArray bytes = file.read(nSize);
    if (bytes.size() != nSize || bytes[0] != 'B' || bytes[1] != 'M' || !HeaderFits(bytes, nSize))
        return false;
    if (IsRunLength(bytes)) {
        QImage image = ReadRunLength(bytes);
        if (image.isNull())
            return false;
        m_image = std::move(image);
        return true;
    }
    QImage image;
    if (!image.loadFromData(bytes, "BMP"))
        return false;
    // The bits are copied as they stand: an alpha mask of a bit-field file
    // does not make the picture see-through.
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    m_image = std::move(image);
    return true;
}

bool CDibImage::Draw(QPainter& painter, int x, int y, int width, int height) const
{
    if (!IsLoaded())
        return false;
    const QRect target(x, y, width == -1 ? m_image.width() : width, height == -1 ? m_image.height() : height);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(target, m_image);
    painter.restore();
    return true;
}

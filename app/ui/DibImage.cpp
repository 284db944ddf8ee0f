/*
 * Reads a BMP file into memory and paints it scaled to a given rectangle.
 */
#include "DibImage.h"

#include <QFile>
#include <QPainter>

bool CDibImage::LoadFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    // Decoded into a local image first, so a file that fails to decode leaves the earlier bitmap
    // in place.
    QImage image;
    if (!image.loadFromData(bytes, "BMP"))
        return false;
    m_image = std::move(image);
    return true;
}

bool CDibImage::Draw(QPainter& painter, int x, int y, int width, int height) const
{
    if (!IsLoaded())
        return false;
    painter.drawImage(QRect(x, y, width == -1 ? Width() : width, height == -1 ? Height() : height), m_image);
    return true;
}

#pragma once
// A device-independent bitmap read whole from a .bmp file: the splash picture
// and the submission dialogs' side pictures. The submission pictures are files
// the service may replace, so a file is checked for size and completeness
// before its pixels are read.

#include <QImage>
#include <cstdint>
#include <string>

class QPainter;

class CDibImage {
public:
    // Larger files are refused unread.
    static constexpr std::int64_t kMaxFileBytes = 64LL * 1024 * 1024;

    // Reads the file; false when it cannot be read, is not a bitmap ("BM"), is
    // cut short, claims more pixels than an image may hold, or is over the size
    // limit. On success the bitmap replaces an earlier one; on failure the
    // earlier one stays.
    bool LoadFile(const std::string& path);
    bool IsLoaded() const { return !m_image.isNull(); }

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }

    // Draws the whole bitmap stretched to the rectangle, each pixel taken from
    // the nearest source pixel; a width or height of -1 is the image's own.
    // False when nothing is loaded.
    bool Draw(QPainter& painter, int x, int y, int width = -1, int height = -1) const;

    // Qt draws in true colour: there is no palette to select. False when
    // nothing is loaded.
    bool RealizePalette(QPainter&) const { return IsLoaded(); }

    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};

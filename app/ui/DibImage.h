#pragma once
// A device-independent bitmap read whole from a .bmp file: the splash picture.

#include <QImage>
#include <string>

class QPainter;

class CDibImage {
public:
    // Reads the file; false when it cannot be read or is not a bitmap ("BM").
    // On success the bitmap replaces an earlier one.
    bool LoadFile(const std::string& path);
    bool IsLoaded() const { return !m_image.isNull(); }

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }

    // Draws the bitmap stretched to the rectangle; a width or height of -1 is
    // the image's own. False when nothing is loaded.
    bool Draw(QPainter& painter, int x, int y, int width = -1, int height = -1) const;

    // The colour table is part of the image; nothing to select. False when
    // nothing is loaded.
    bool RealizePalette(QPainter&) const { return IsLoaded(); }

    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};

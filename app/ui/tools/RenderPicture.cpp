// varnel-pictures <drawing.svg> <picture> <width> <height>
// Renders one of our drawings into the picture file BIN needs (a .bmp for the
// splash window, a .ico for the window icon), at build time.
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <drawing.svg> <picture> <width> <height>\n", argv[0]);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString target = QString::fromLocal8Bit(argv[2]);
    const bool bitmap = target.endsWith(".bmp", Qt::CaseInsensitive);
    QImage image(QString(argv[3]).toInt(), QString(argv[4]).toInt(),
                 bitmap ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    image.fill(bitmap ? Qt::white : Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    QImageWriter writer(target, bitmap ? "bmp" : "ico");
    if (!writer.write(bitmap ? image.convertToFormat(QImage::Format_RGB888) : image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[2], qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}

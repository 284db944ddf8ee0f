/*
 * Saves widgets as PNG files in the folder named by VARNEL_SCREENSHOTS, and returns false before
 * grabbing anything when that is unset or empty; a composite is painted on one pixmap and saved
 * through the single-widget path.
 */
#include "WidgetPicture.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>

namespace {

// The folder the pictures go to; empty when none are wanted.
QString PictureFolder()
{
    const char* folder = std::getenv("VARNEL_SCREENSHOTS");
    return folder != nullptr ? QString::fromUtf8(folder) : QString();
}

}  // namespace

bool SaveWidgetPicture(QWidget& widget, const std::string& name)
{
    const QString folder = PictureFolder();
    if (folder.isEmpty())
        return false;
    QDir().mkpath(folder);
    const QPixmap picture = widget.grab();
    return picture.save(QDir(folder).filePath(QString::fromStdString(name) + ".png"), "PNG");
}

bool SaveCompositePicture(QWidget& dialog, const std::vector<QWidget*>& popups, const std::string& name)
{
    // The windows are grabbed only when the picture is kept.
    if (PictureFolder().isEmpty())
        return false;
    QRect area = dialog.frameGeometry();
    for (QWidget* popup : popups)
        area = area.united(popup->geometry());
    QPixmap canvas(area.size());
    canvas.fill(QColor(90, 110, 130));
    {
        QPainter painter(&canvas);
        // Subtracting the area's corner turns screen positions into canvas ones: with the area at
        // (80, 100), a dialog at (100, 130) is drawn at (20, 30). The window frame is not grabbed,
        // so its strip keeps the background colour.
        painter.drawPixmap(dialog.geometry().topLeft() - area.topLeft(), dialog.grab());
        for (QWidget* popup : popups)
            painter.drawPixmap(popup->geometry().topLeft() - area.topLeft(), popup->grab());
    }
    QLabel picture;
    picture.setPixmap(canvas);
    picture.resize(canvas.size());
    return SaveWidgetPicture(picture, name);
}

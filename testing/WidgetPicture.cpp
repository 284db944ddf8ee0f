#include "WidgetPicture.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>

bool SaveWidgetPicture(QWidget& widget, const std::string& name)
{
    const char* folder = std::getenv("VARNEL_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0')
        return false;
    QDir().mkpath(QString::fromUtf8(folder));
    const QPixmap picture = widget.grab();
    return picture.save(QDir(QString::fromUtf8(folder)).filePath(QString::fromStdString(name) + ".png"), "PNG");
}

bool SaveCompositePicture(QWidget& dialog, const std::vector<QWidget*>& popups, const std::string& name)
{
    QRect area = dialog.frameGeometry();
    for (QWidget* popup : popups)
        area = area.united(popup->geometry());
    QPixmap canvas(area.size());
    canvas.fill(QColor(90, 110, 130));
    {
        QPainter painter(&canvas);
        painter.drawPixmap(dialog.geometry().topLeft() - area.topLeft(), dialog.grab());
        for (QWidget* popup : popups)
            painter.drawPixmap(popup->geometry().topLeft() - area.topLeft(), popup->grab());
    }
    QLabel picture;
    picture.setPixmap(canvas);
    picture.resize(canvas.size());
    return SaveWidgetPicture(picture, name);
}

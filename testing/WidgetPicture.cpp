#include "WidgetPicture.h"

#include <QDir>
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

#include "Pictures.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QString PicturePath(const std::string& name)
{
    return QStringLiteral(":/pictures/%1.svg").arg(QString::fromStdString(name));
}

}  // namespace

// Outside any namespace, as the resource's registration requires.
static void InitPictures()
{
    // The drawings are a resource of this static library: registered once,
    // before the first is asked for.
    static const bool bDone = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)bDone;
}

QIcon LoadPicture(const std::string& name)
{
    InitPictures();
    const QString path = PicturePath(name);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QPixmap RenderPicture(const std::string& name, const QSize& size)
{
    InitPictures();
    QSvgRenderer renderer(PicturePath(name));
    if (!renderer.isValid() || size.isEmpty())
        return QPixmap();
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

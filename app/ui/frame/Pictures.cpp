#include "Pictures.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <optional>

namespace {

QString PicturePath(const std::string& name)
{
    return QStringLiteral(":/pictures/%1.svg").arg(QString::fromStdString(name));
}

// An icon whose pictures are made when it is first drawn: the program makes
// icons for every command at its start, and most stand in menus not yet open.
class CDeferredIconEngine final : public QIconEngine {
public:
    explicit CDeferredIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

    void paint(QPainter* pPainter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(pPainter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override
    {
        auto* pCopy = new CDeferredIconEngine(m_make);
        pCopy->m_icon = m_icon;
        return pCopy;
    }
    QString key() const override { return QStringLiteral("CDeferredIconEngine"); }
    bool isNull() override { return false; }

private:
    const QIcon& Icon()
    {
        if (!m_icon)
            m_icon = m_make();
        return *m_icon;
    }

    std::function<QIcon()> m_make;
    std::optional<QIcon> m_icon;
};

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
    return QFile::exists(path) ? DeferredIcon([path] { return QIcon(path); }) : QIcon();
}

QIcon DeferredIcon(std::function<QIcon()> make)
{
    return QIcon(new CDeferredIconEngine(std::move(make)));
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

/*
 * Draws the wait popup: a sunken panel with an icon, a text label and a ring of fading dots, all
 * placed in dialog units. ShowMessage sets the text, centres the panel and paints it before
 * returning, while later frames need a running event loop to deliver the timer's ticks. Hiding the
 * panel stops the animation's timer.
 */
#include "WaitDlg.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QTimerEvent>

QRect DialogUnitsToPixels(const QFont& font, int x, int y, int width, int height)
{
    // A horizontal dialog unit is a quarter of the font's average character
    // width, a vertical one an eighth of its height.
    const QFontMetrics fm(font);
    // The width of 52 letters divided by 52 is the average; both bases are at least 1. With baseX
    // 6 and baseY 16, 287 x 48 units give 287 * 6 / 4 = 430 by 48 * 16 / 8 = 96 pixels.
    const int baseX = std::max(1, fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52);
    const int baseY = std::max(1, fm.height());
    return QRect(x * baseX / 4, y * baseY / 8, width * baseX / 4, height * baseY / 8);
}

CWaitAnimation::CWaitAnimation(QWidget* pParent) : QWidget(pParent)
{
    setObjectName("1257");
    setAttribute(Qt::WA_TranslucentBackground);
}

void CWaitAnimation::Play()
{
    m_nFrame = 0;
    m_timer.start(90, this);
    update();
}

void CWaitAnimation::Stop()
{
    m_timer.stop();
}

void CWaitAnimation::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_nFrame = (m_nFrame + 1) % kFrames;
    update();
}

void CWaitAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = std::min(width(), height()) / 2.0 - 3.0;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < kFrames; ++i) {
        // The dot of the current frame is the darkest; the others fade behind it.
        const int age = (m_nFrame - i + kFrames) % kFrames;
        QColor colour(0x1f, 0x4e, 0x79);
        // At frame 0, dot 0 has age 0 and alpha 255, dot 11 has age 1 and alpha 239, and dot 1 has
        // age 11 and alpha 72.
        colour.setAlpha(255 - age * 200 / kFrames);
        painter.setBrush(colour);
        // Dot 0 sits at the top and the ring runs clockwise, because y grows downwards on the
        // screen.
        const qreal angle = 2 * 3.14159265358979 * i / kFrames;
        painter.drawEllipse(centre + QPointF(radius * std::sin(angle), -radius * std::cos(angle)), 2.2, 2.2);
    }
}

CWaitDlg::CWaitDlg(QWidget* pParent, const QIcon& icon) : QFrame(pParent)
{
    setObjectName("234");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAutoFillBackground(true);
    const QFont font = this->font();
    resize(DialogUnitsToPixels(font, 0, 0, 287, 48).size());

    auto* pIcon = new QLabel(this);
    pIcon->setObjectName("128");
    const QRect iconRect = DialogUnitsToPixels(font, 14, 12, 21, 20);
    pIcon->setGeometry(iconRect);
    pIcon->setPixmap(icon.pixmap(iconRect.size()));

    m_pText = new QLabel(this);
    m_pText->setObjectName("1255");
    m_pText->setGeometry(DialogUnitsToPixels(font, 45, 14, 216, 20));
    m_pText->setWordWrap(true);

    // Over the icon, as the animation of the original dialog was.
    m_pAnimation = new CWaitAnimation(this);
    m_pAnimation->setGeometry(DialogUnitsToPixels(font, 12, 11, 25, 23));
    m_pAnimation->raise();
    hide();
}

void CWaitDlg::ShowMessage(const QString& text)
{
    m_strMessage = text;
    m_pText->setText(text);
    if (QWidget* pParent = parentWidget())
        move((pParent->width() - width()) / 2, (pParent->height() - height()) / 2);
    show();
    // Every showing plays the animation from its first frame.
    m_pAnimation->Play();
    raise();
    repaint();
}

void CWaitDlg::HideMessage()
{
    hide();
}

void CWaitDlg::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Serves a show() made without ShowMessage. ShowMessage calls Play itself as well, since a
    // popup that is already visible gets no new show event.
    m_pAnimation->Play();
}

void CWaitDlg::hideEvent(QHideEvent* event)
{
    m_pAnimation->Stop();
    QFrame::hideEvent(event);
}

/*
 * Shows one short message in a frameless window just above a control and takes it away again after
 * a delay. ShowInfoTip picks the colour and hands over to Show, which measures the text, fits the
 * rectangle to the screen and starts the timer; the timeout runs Hide. CreateInfoTip has to come
 * first, and until then showing and hiding do nothing.
 */
#include "InfoTipWnd.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>

namespace {

QPointer<CInfoTipWnd>& ModuleInfoTip()
{
    // The QPointer turns null when the owner deletes its child window, so callers need only a null
    // test.
    static QPointer<CInfoTipWnd> tip;
    return tip;
}

}  // namespace

CInfoTipWnd::CInfoTipWnd()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CInfoTipWnd::Hide);
}

CInfoTipWnd::~CInfoTipWnd() = default;

bool CInfoTipWnd::Create(QWidget* pOwner)
{
    m_pOwner = pOwner;
    setParent(pOwner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Never takes the mouse or the keyboard.
    setEnabled(false);
    m_bCreated = true;
    return true;
}

void CInfoTipWnd::Show(QWidget* pControl, const QString& text)
{
    if (!m_bCreated || pControl == nullptr)
        return;
    // Hiding first also stops the running timer, so an earlier message's countdown cannot cut this
    // one short.
    Hide();
    if (QApplication::focusWidget() == nullptr)
        return;
    m_strText = text;
    const QPoint origin = pControl->mapToGlobal(QPoint(0, 0));
    const QFont font = m_pOwner != nullptr ? m_pOwner->font() : this->font();
    setFont(font);
    // Lines break only where the text breaks them.
    const QRect measured = QFontMetrics(font).boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, text);
    const int w = measured.width();
    const int h = measured.height();

    // Window rectangle (right and bottom exclusive) above the control.
    int left = origin.x();
    // For a control at (100, 200) and a text of 80 by 15: left 100, right 183, bottom 199, top
    // 181.
    int right = origin.x() + w + m_nHorzMargin + 1;
    int bottom = origin.y() - 1;
    int top = origin.y() - m_nVertMargin - h - 2;

    const QScreen* screen = pControl->screen();
    const QRect avail = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int screenRight = avail.x() + avail.width();
    const int screenBottom = avail.y() + avail.height();
    // Each correction moves both edges and so keeps the size. Left and top come last, so a tip
    // larger than the screen keeps its beginning visible.
    if (right > screenRight) {
        left -= right - screenRight;
        right = screenRight;
    }
    if (bottom > screenBottom) {
        top -= bottom - screenBottom;
        bottom = screenBottom;
    }
    if (left < avail.x()) {
        right += avail.x() - left;
        left = avail.x();
    }
    if (top < avail.y()) {
        bottom += avail.y() - top;
        top = avail.y();
    }
    m_rcDisplay = QRect(left, top, right - left, bottom - top);
    // The window sits one pixel above m_rcDisplay; paintEvent takes up the difference and starts
    // the text at (0, 1).
    setGeometry(left, top - 1, right - left, bottom - top);
    show();
    raise();
    update();
    if (m_nDisplayTime > 0)
        m_timer.start(m_nDisplayTime);
}

void CInfoTipWnd::Hide()
{
    if (!m_bCreated)
        return;
    hide();
    m_timer.stop();
}

void CInfoTipWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorFromRef(m_crBackground));
    painter.setPen(QColor(0, 0, 0));
    // The outline of drawRect reaches one pixel past the given width and height, hence one less of
    // each.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The text from the top left of the display rectangle; the caller's blanks
    // give it its spacing.
    const QRect textRect(m_rcDisplay.topLeft() - geometry().topLeft(), m_rcDisplay.size());
    painter.setFont(font());
    // The window is disabled, so the Active group is named to avoid the greyed text colour.
    painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_strText);
}

void CreateInfoTip(QWidget* pOwner)
{
    if (pOwner == nullptr)
        return;
    auto* tip = new CInfoTipWnd;
    // An earlier tip stays a child of its own owner and is deleted with it.
    ModuleInfoTip() = tip;
    tip->Create(pOwner);
}

void ShowInfoTip(QWidget* pControl, const QString& text, int bInfo)
{
    CInfoTipWnd* tip = ModuleInfoTip();
    if (tip == nullptr || pControl == nullptr)
        return;
    tip->SetBackgroundColor(bInfo != 0 ? RefFromColor(QApplication::palette().color(QPalette::ToolTipBase))
                                       : CInfoTipWnd::AlertColor);
    tip->Show(pControl, text);
}

void HideInfoTip()
{
    if (CInfoTipWnd* tip = ModuleInfoTip())
        tip->Hide();
}

CInfoTipWnd* GetInfoTip()
{
    return ModuleInfoTip();
}

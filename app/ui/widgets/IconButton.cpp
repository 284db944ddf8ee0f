/*
 * Paints a push button by hand, flat or raised, with an icon, a caption, an edge and a focus
 * rectangle. The setters store what paintEvent later reads, and ComputeLayout places icon and
 * caption for it. A hover flag, set only while the button is flat, joins the pressed state in
 * choosing the active colours and icon. Leaving, losing focus, being disabled or turning raised
 * clears that flag.
 */
#include "IconButton.h"

#include "frame/Pictures.h"

#include <QEnterEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace {

constexpr int kGap = 3;

// Lines of a thin edge: tl at top and left, br at bottom and right.
void DrawEdge(QPainter& painter, const QRect& rc, const QColor& tl, const QColor& br)
{
    painter.setPen(tl);
    painter.drawLine(rc.topLeft(), rc.topRight());
    painter.drawLine(rc.topLeft(), rc.bottomLeft());
    painter.setPen(br);
    painter.drawLine(rc.bottomLeft(), rc.bottomRight());
    painter.drawLine(rc.topRight(), rc.bottomRight());
}

} // namespace

CIconButton::CIconButton(QWidget* pParent) : QPushButton(pParent)
{
    SetDefaultInactiveBgColor();
    SetDefaultInactiveFgColor();
    SetDefaultActiveBgColor();
    SetDefaultActiveFgColor();
    setAttribute(Qt::WA_Hover);
}

// Carries over only the properties set below; signal connections of the old button are not among
// them and have to be made on the new one.
CIconButton* CIconButton::Replace(QPushButton* pButton)
{
    auto* pIconButton = new CIconButton(pButton->parentWidget());
    pIconButton->setObjectName(pButton->objectName());
    pIconButton->setText(pButton->text());
    pIconButton->setGeometry(pButton->geometry());
    pIconButton->setToolTip(pButton->toolTip());
    pIconButton->setEnabled(pButton->isEnabled());
    // Asks isHidden, not isVisible: a button in a window not shown yet is invisible without being
    // hidden, and must still appear with the window.
    pIconButton->setVisible(!pButton->isHidden());
    pButton->deleteLater();
    // The old button lives on until the event loop deletes it. Without its name, a search by name
    // finds only the new one.
    pButton->setObjectName(QString());
    pButton->hide();
    return pIconButton;
}

void CIconButton::SetIcon(int nIconIn, int nIconOut, int nWidth, int nHeight)
{
    const QIcon in = LoadPicture("icons/" + std::to_string(nIconIn));
    // An nIconOut of 0 passes an empty icon, which the other overload replaces with the active
    // one.
    const QIcon out = nIconOut != 0 ? LoadPicture("icons/" + std::to_string(nIconOut)) : QIcon();
    SetIcon(in, out, nWidth, nHeight);
}

void CIconButton::SetIcon(const QIcon& iconIn, const QIcon& iconOut, int nWidth, int nHeight)
{
    m_iconIn = iconIn;
    m_iconOut = iconOut.isNull() ? iconIn : iconOut;
    // One byte each, as the sizes were always kept.
    m_nIconWidth = nWidth & 0xFF;
    // Only the low eight bits stay: 300 becomes 44, and 256 becomes 0.
    m_nIconHeight = nHeight & 0xFF;
    repaint();
}

void CIconButton::SetFlat(bool bFlat)
{
    m_bIsFlat = bFlat;
    // enterEvent sets the flag only on a flat button; one left over would keep the active colours
    // on a raised button until the pointer leaves.
    if (!bFlat)
        m_bMouseOver = false;
    Redraw();
}

void CIconButton::SetAlign(int nAlign)
{
    m_nAlign = nAlign;
    Redraw();
}

void CIconButton::SetShowText(bool bShow)
{
    m_bShowText = bShow;
    Redraw();
}

void CIconButton::SetDrawBorder(bool bDraw)
{
    m_bDrawBorder = bDraw;
    Redraw();
}

void CIconButton::SetFlatFocus(bool bFocus)
{
    m_bDrawFlatFocus = bFocus;
    Redraw();
}

void CIconButton::SetBtnCursor(const std::optional<QCursor>& cursor)
{
    m_cursor = cursor;
    if (m_cursor)
        setCursor(*m_cursor);
    else
        unsetCursor();
}

void CIconButton::SetDefaultInactiveBgColor(bool bRepaint)
{
    // A copy of the present palette colour: changeEvent does not renew it, so a later palette
    // change needs another call.
    m_crInactiveBg = palette().color(QPalette::Button);
    if (bRepaint)
        Redraw();
}

void CIconButton::SetDefaultInactiveFgColor(bool bRepaint)
{
    m_crInactiveFg = palette().color(QPalette::ButtonText);
    if (bRepaint)
        Redraw();
}

void CIconButton::SetDefaultActiveBgColor(bool bRepaint)
{
    m_crActiveBg = palette().color(QPalette::Button);
    if (bRepaint)
        Redraw();
}

void CIconButton::SetDefaultActiveFgColor(bool bRepaint)
{
    m_crActiveFg = palette().color(QPalette::ButtonText);
    if (bRepaint)
        Redraw();
}

void CIconButton::Redraw()
{
    update();
}

// Alignment 0 puts the icon left of the caption and 1 puts it above; with another value the icon
// is centred and the caption keeps the whole rectangle. Without a caption the icon is centred
// whatever the alignment.
CIconButtonLayout CIconButton::ComputeLayout(const QRect& rc, const QSize& iconSize, bool bHasIcon, bool bHasCaption,
                                             int nAlign, bool bPressed)
{
    CIconButtonLayout layout;
    layout.rcCaption = rc;
    if (bHasIcon) {
        QRect rcIcon(QPoint(0, 0), iconSize);
        // In a 100 by 30 rectangle at the origin, a 16 by 16 icon starts at x 3 and ends at 18, so
        // the caption starts at 18 + 1 + 3 = 22. The 1 is there because right() is the last pixel
        // inside.
        if (nAlign == 0 && bHasCaption) {
            rcIcon.moveLeft(rc.left() + kGap);
            layout.rcCaption.setLeft(rcIcon.right() + 1 + kGap);
        } else {
            rcIcon.moveLeft(rc.left() + (rc.width() - iconSize.width()) / 2);
        }
        if (nAlign == 1 && bHasCaption) {
            rcIcon.moveTop(rc.top() + kGap);
            // No gap here: an icon 16 high from y 3 ends at 18, and the caption starts at 19.
            layout.rcCaption.setTop(rcIcon.bottom() + 1);
        } else {
            rcIcon.moveTop(rc.top() + (rc.height() - iconSize.height()) / 2);
        }
        // Moved only after the caption's edge was taken from the icon; otherwise the caption would
        // shift twice.
        if (bPressed)
            rcIcon.translate(1, 1);
        layout.rcIcon = rcIcon;
    }
    if (bPressed)
        layout.rcCaption.translate(1, 1);
    return layout;
}

void CIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    QRect rc = rect();
    const bool bFocus = hasFocus();
    const bool bDisabled = !isEnabled();
    const bool bPressed = isDown();
    const bool bActive = m_bMouseOver || bPressed;

    if (!m_bIsFlat && bFocus) {
        painter.setPen(Qt::black);
        // A one-pixel pen draws one pixel beyond the given width and height, hence the -1.
        painter.drawRect(rc.adjusted(0, 0, -1, -1));
        // Edge, layout and focus rectangle all use the smaller rectangle, so the black frame stays
        // uncovered.
        rc.adjust(1, 1, -1, -1);
    }
    painter.fillRect(rc, bActive ? m_crActiveBg : m_crInactiveBg);

    // Pressed comes before flat: a flat button without a border shows nothing on hover but still
    // gets the dark frame while held down.
    if (bPressed) {
        if (m_bIsFlat && m_bDrawBorder) {
            DrawEdge(painter, rc, pal.color(QPalette::Dark), pal.color(QPalette::Light));
        } else {
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawRect(rc.adjusted(0, 0, -1, -1));
        }
    } else if (m_bIsFlat) {
        if (m_bMouseOver && m_bDrawBorder)
            DrawEdge(painter, rc, pal.color(QPalette::Light), pal.color(QPalette::Dark));
    } else {
        DrawEdge(painter, rc, pal.color(QPalette::Light), pal.color(QPalette::Shadow));
        // A second edge one pixel further in makes the raised look.
        DrawEdge(painter, rc.adjusted(1, 1, -1, -1), pal.color(QPalette::Midlight), pal.color(QPalette::Dark));
    }

    const QString caption = m_bShowText ? text() : QString();
    const QSize iconSize(m_nIconWidth, m_nIconHeight);
    const bool bHasIcon = !m_iconIn.isNull();
    const CIconButtonLayout layout = ComputeLayout(rc, iconSize, bHasIcon, !caption.isEmpty(), m_nAlign, bPressed);
    if (bHasIcon) {
        const QIcon& icon = bActive ? m_iconIn : m_iconOut;
        icon.paint(&painter, layout.rcIcon, Qt::AlignCenter, bDisabled ? QIcon::Disabled : QIcon::Normal);
    }
    if (!caption.isEmpty()) {
        painter.setFont(font());
        // Disabled wins over active, so a disabled button never shows its caption in the active
        // colour.
        painter.setPen(bDisabled ? pal.color(QPalette::Disabled, QPalette::ButtonText) : bActive ? m_crActiveFg : m_crInactiveFg);
        painter.drawText(layout.rcCaption, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, caption);
    }
    // A raised button shows this with its black frame; a flat one has no frame and shows this only
    // when asked to.
    if (bFocus && (!m_bIsFlat || m_bDrawFlatFocus)) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rc.adjusted(kGap, kGap, -kGap, -kGap);
        option.backgroundColor = bActive ? m_crActiveBg : m_crInactiveBg;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CIconButton::enterEvent(QEnterEvent* pEvent)
{
    QPushButton::enterEvent(pEvent);
    if (m_bIsFlat && !m_bMouseOver) {
        m_bMouseOver = true;
        Redraw();
    }
}

void CIconButton::leaveEvent(QEvent* pEvent)
{
    QPushButton::leaveEvent(pEvent);
    if (m_bMouseOver) {
        m_bMouseOver = false;
        Redraw();
    }
}

void CIconButton::focusOutEvent(QFocusEvent* pEvent)
{
    QPushButton::focusOutEvent(pEvent);
    // Drops the highlight even if the pointer is still over the button; it returns with the next
    // enter.
    if (m_bMouseOver) {
        m_bMouseOver = false;
        Redraw();
    }
}

void CIconButton::changeEvent(QEvent* pEvent)
{
    QPushButton::changeEvent(pEvent);
    // paintEvent picks background and icon by the flag without asking whether the button is
    // enabled, so the flag has to go here.
    if (pEvent->type() == QEvent::EnabledChange && !isEnabled() && m_bMouseOver) {
        m_bMouseOver = false;
        Redraw();
    }
}

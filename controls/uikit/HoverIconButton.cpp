/*
 * Draws a push button with an icon and a caption, flat or raised, in colours that depend on its
 * state. Hovering is one flag: enterEvent sets it on a flat button, and CancelHover clears it when
 * the mouse leaves, the focus goes, the window is deactivated or the button is disabled. The
 * setters and handlers store state and request a repaint, and paintEvent works out the whole look
 * from that state.
 */
#include "HoverIconButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

// Draws a one-pixel frame inside r. The second colour is drawn last and therefore takes the
// top-right and bottom-left corners.
void Draw3dRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// The first size the icon lists, or 16 x 16 for an icon that lists none.
QSize NaturalSize(const QIcon& icon)
{
    const QList<QSize> sizes = icon.availableSizes();
    return sizes.isEmpty() ? QSize(16, 16) : sizes.front();
}

}  // namespace

CHoverIconButton::CHoverIconButton(QWidget* parent) : QPushButton(parent)
{
    Init();
}

CHoverIconButton::CHoverIconButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    Init();
}

void CHoverIconButton::Init()
{
    // Makes Qt repaint the button when the mouse enters or leaves it.
    setAttribute(Qt::WA_Hover);
    SetDefaultColors(false);
    connect(this, &QAbstractButton::clicked, this, &CHoverIconButton::OnClicked);
}

// An id of 0 means no icon for that state. If an id that was given cannot be loaded, both icons
// are cleared, so the button does not end up with half of a pair.
int CHoverIconButton::SetIcon(int nIconIn, int nIconOut)
{
    const QIcon in = nIconIn != 0 ? LoadIconResource(nIconIn) : QIcon();
    const QIcon out = nIconOut != 0 ? LoadIconResource(nIconOut) : QIcon();
    if ((nIconIn != 0 && in.isNull()) || (nIconOut != 0 && out.isNull())) {
        SetIcon(QIcon(), QIcon());
        return BTNST_INVALIDRESOURCE;
    }
    return SetIcon(in, out);
}

int CHoverIconButton::SetIcon(const QIcon& iconIn, const QIcon& iconOut)
{
    m_iconIn = iconIn;
    m_iconOut = iconOut;
    // The sizes are kept with the icons so that paintEvent need not query them; they must change
    // together.
    m_sizeIn = iconIn.isNull() ? QSize() : NaturalSize(iconIn);
    m_sizeOut = iconOut.isNull() ? QSize() : NaturalSize(iconOut);
    update();
    return BTNST_OK;
}

void CHoverIconButton::SetFlat(bool bFlat, bool bRepaint)
{
    m_bIsFlat = bFlat;
    if (bRepaint)
        update();
}

int CHoverIconButton::SetColor(int nIndex, COLORREF crColor, bool bRepaint)
{
    // Valid indexes run from 0 to BTNST_MAX_COLORS - 1; for any other nothing is stored or
    // repainted.
    if (nIndex < 0 || nIndex >= BTNST_MAX_COLORS)
        return BTNST_INVALIDINDEX;
    m_crColors[nIndex] = crColor;
    if (bRepaint)
        update();
    return BTNST_OK;
}

int CHoverIconButton::GetColor(int nIndex, COLORREF* pcrColor) const
{
    // A null pointer is reported with the same code as a bad index.
    if (nIndex < 0 || nIndex >= BTNST_MAX_COLORS || pcrColor == nullptr)
        return BTNST_INVALIDINDEX;
    *pcrColor = m_crColors[nIndex];
    return BTNST_OK;
}

// Overwrites all six colours, including those set with SetColor. They come from the palette's
// active group, so the button keeps its colours in an inactive window.
void CHoverIconButton::SetDefaultColors(bool bRepaint)
{
    const COLORREF face = RefFromColor(palette().color(QPalette::Active, QPalette::Button));
    const COLORREF text = RefFromColor(palette().color(QPalette::Active, QPalette::ButtonText));
    m_crColors[BTNST_COLOR_BK_IN] = face;
    m_crColors[BTNST_COLOR_FG_IN] = text;
    m_crColors[BTNST_COLOR_BK_OUT] = face;
    m_crColors[BTNST_COLOR_FG_OUT] = text;
    m_crColors[BTNST_COLOR_BK_FOCUS] = face;
    m_crColors[BTNST_COLOR_FG_FOCUS] = text;
    if (bRepaint)
        update();
}

void CHoverIconButton::SetCheck(int nCheck, bool bRepaint)
{
    if (!isCheckable())
        return;
    // There is no third state: 2 checks the button just as 1 does, and GetCheck then returns 1.
    setChecked(nCheck == 1 || nCheck == 2);
    if (bRepaint)
        update();
}

int CHoverIconButton::GetCheck() const
{
    return isCheckable() && isChecked() ? 1 : 0;
}

void CHoverIconButton::OnClicked()
{
    // setFocus works whatever the focus policy, so a click gives the button the focus even where
    // the policy excludes clicks.
    setFocus(Qt::MouseFocusReason);
    update();
}

// Repaints just when the flag was set, so several handlers may call it for the same event.
void CHoverIconButton::CancelHover()
{
    if (m_bMouseOnButton) {
        m_bMouseOnButton = false;
        update();
    }
}

void CHoverIconButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    // A raised button does not track the mouse and keeps its look under it.
    if (!m_bIsFlat || m_bMouseOnButton)
        return;
    // Unless m_bAlwaysTrack is set, a button in an inactive window does not light up as the mouse
    // passes.
    if (m_bAlwaysTrack || window()->isActiveWindow()) {
        m_bMouseOnButton = true;
        update();
    }
}

void CHoverIconButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    CancelHover();
}

void CHoverIconButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    // The mouse may still be over the button; the hover look then returns with the next
    // enterEvent, not before.
    CancelHover();
}

void CHoverIconButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    switch (event->type()) {
    case QEvent::ActivationChange:
        if (!window()->isActiveWindow())
            CancelHover();
        break;
    case QEvent::EnabledChange:
        // Qt moves the focus on from a disabled button by itself.
        if (!isEnabled())
            CancelHover();
        break;
    case QEvent::ApplicationPaletteChange:
        // Colours set with SetColor are replaced here too; a page that uses its own must set them
        // again after a palette change.
        SetDefaultColors(true);
        break;
    default:
        break;
    }
}

bool CHoverIconButton::event(QEvent* event)
{
    // The window of the button was deactivated.
    if (event->type() == QEvent::WindowDeactivate)
        CancelHover();
    return QPushButton::event(event);
}

// Paints from back to front: outer frame, background, border, icon, caption, focus rectangle. Each
// step covers what lies below it, so the order matters.
void CHoverIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor hilight = pal.color(QPalette::Active, QPalette::Light);
    const QColor light = pal.color(QPalette::Active, QPalette::Midlight);
    const QColor shadow = pal.color(QPalette::Active, QPalette::Dark);
    const QColor dkShadow = pal.color(QPalette::Active, QPalette::Shadow);

    const bool checkBox = isCheckable();
    // A checked toggle is drawn like a button held down.
    const bool pressed = isDown() || (checkBox && isChecked());
    const bool focused = hasFocus();
    const bool disabled = !isEnabled();

    QRect r = rect();
    if (!m_bIsFlat && (focused || isDefault())) {
        p.setPen(QColor(0, 0, 0));
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, hence the -1. r then shrinks by the frame, and everything measured from r stays
        // inside it.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    COLORREF background = m_crColors[BTNST_COLOR_BK_OUT];
    // Hovered or pressed comes before focused, and focused before the plain state; the caption
    // colour below follows the same order so that the two match.
    if (m_bMouseOnButton || pressed)
        background = m_crColors[BTNST_COLOR_BK_IN];
    else if (focused)
        background = m_crColors[BTNST_COLOR_BK_FOCUS];
    p.fillRect(r, ColorFromRef(background));

    if (pressed) {
        // Pressed and flat looks sunken, dark at the top left; pressed and raised gets a single
        // dark line in place of its two rings.
        if (m_bIsFlat) {
            if (m_bDrawBorder)
                Draw3dRect(p, r, shadow, hilight);
        } else {
            p.setPen(shadow);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    } else if (!m_bIsFlat) {
        Draw3dRect(p, r, hilight, dkShadow);
        Draw3dRect(p, r.adjusted(1, 1, -1, -1), light, shadow);
    } else if (m_bMouseOnButton && m_bDrawBorder) {
        Draw3dRect(p, r, hilight, shadow);
    }

    // The icon for the mouse away while one exists and the button is not
    // pressed or hovered (a toggle: whenever it is not pressed).
    const bool useOut = !m_iconOut.isNull() && !pressed && (checkBox || !m_bMouseOnButton);
    // Without an icon for the mouse away, m_iconIn serves all states.
    const QIcon& icon = useOut ? m_iconOut : m_iconIn;
    const QSize iconSize = useOut ? m_sizeOut : m_sizeIn;
    // Icon and caption move together while the button is held down; a toggle stays in place, as it
    // may remain pressed for long.
    const QPoint shift = (pressed && !checkBox) ? m_ptPressedOffset : QPoint(0, 0);
    const QString caption = text();
    QRect captionRect = r;
    if (!icon.isNull()) {
        // Without a caption the icon is centred: 40 pixels of width and a 16-pixel icon leave 12
        // on each side. With one it stands at m_ptImageOrg.x() from the left.
        int x = caption.isEmpty() ? r.left() + (r.width() - iconSize.width()) / 2 : r.left() + m_ptImageOrg.x();
        const int y = r.top() + (r.height() - iconSize.height()) / 2;
        // The caption is centred in the space right of the icon, not over the whole button.
        if (!caption.isEmpty())
            captionRect.setLeft(r.left() + m_ptImageOrg.x() + iconSize.width());
        const QPixmap pixmap = icon.pixmap(iconSize, disabled ? QIcon::Disabled : QIcon::Normal);
        p.drawPixmap(QPoint(x, y) + shift, pixmap);
    }

    if (!caption.isEmpty()) {
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        p.setFont(font());
        if (disabled) {
            // The etched look of a disabled caption: a light copy one pixel down and to the right,
            // then the dark text over it. In the other order the light copy would cover the dark
            // one.
            p.setPen(hilight);
            p.drawText(captionRect.translated(1, 1), flags, caption);
            p.setPen(shadow);
            p.drawText(captionRect, flags, caption);
        } else {
            COLORREF color = m_crColors[BTNST_COLOR_FG_OUT];
            if (m_bMouseOnButton || pressed)
                color = m_crColors[BTNST_COLOR_FG_IN];
            else if (focused)
                color = m_crColors[BTNST_COLOR_FG_FOCUS];
            p.setPen(ColorFromRef(color));
            p.drawText(captionRect.translated(shift), flags, caption);
        }
    }

    if (focused && (!m_bIsFlat || m_bDrawFlatFocus)) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // Measured from the full rect() and not from r, so the focus rectangle stays in place
        // whether or not the outer frame was drawn.
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

/*
 * Implements a combo box that shows its choices in a list window painted here, not in Qt's own
 * pop-up. The rows live in a shared list source; the QComboBox itself holds at most the selected
 * row, with its source index as item data. The combo creates the list when it is first needed,
 * opens and closes it, and passes keys to it. The list keeps a highlight that can move without
 * selecting, and calls back to the combo when a row is chosen. It works as a pop-up that can be
 * resized or as a permanent child of the page, and much of the code turns on that mode.
 */
#include "DropListCombo.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

// Least width and height in pixels of a list at rest. The opening slide may be smaller.
constexpr int MinimumSide = 30;

char32_t TypedChar(const QKeyEvent* event)
{
    // Counted in code points, so a character stored as a surrogate pair is still one. No text, or
    // more than one character, gives 0.
    const QList<uint> ucs4 = event->text().toUcs4();
    return ucs4.size() == 1 ? static_cast<char32_t>(ucs4.front()) : 0;
}

void AppendUtf8(std::string& text, char32_t ch)
{
    text += QString::fromUcs4(&ch, 1).toStdString();
}

// Removes the last character, never a part of one.
void RemoveLastUtf8(std::string& text)
{
    if (text.empty())
        return;
    // Continuation bytes have the bit pattern 10xxxxxx. For "é", stored as C3 A9, the step back
    // goes from A9 to C3 and both bytes are erased.
    size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.erase(end);
}

}  // namespace

// The search timer runs once per start. The scroll timer is stopped by its own handler and started
// again with a new interval if scrolling goes on.
CComboDropList::CComboDropList()
{
    m_autoScroll.setSingleShot(false);
    connect(&m_autoScroll, &QTimer::timeout, this, &CComboDropList::OnAutoScrollTimer);
    m_search.setSingleShot(true);
    connect(&m_search, &QTimer::timeout, this, &CComboDropList::OnSearchTimer);
}

CComboDropList::~CComboDropList() = default;

// Works once per list: a null combo or a second call gives false. Whether the list is permanent
// must be settled before, since border, parent and window type follow from it.
bool CComboDropList::Create(CDropListCombo* pCombo)
{
    if (pCombo == nullptr || m_pCombo != nullptr)
        return false;
    m_pCombo = pCombo;
    if (m_bChildMode)
        m_nBorder = 2;
    m_bResizable = !m_bChildMode;
    if (m_bChildMode) {
        // The combo's parent, not the combo, so that the list lies among the page's controls and
        // is not clipped to the combo.
        setParent(pCombo->parentWidget(), Qt::Widget);
    } else {
        // Owned by the combo; holds the mouse while open.
        setParent(pCombo, Qt::Popup | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_NoMouseReplay);
        // A window takes its owner's repaint state when it is made, and is
        // left out when the owner's repaints come back: made while a tab
        // widget holds repaints back (the combo is first shown with its
        // page), the list would never paint. A window of its own paints.
        setUpdatesEnabled(true);
    }
    // The keyboard focus stays with the combo, and painting and mouse handling ask the combo for
    // it.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // Everything is painted; the background is never erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(pCombo->font());

    m_pScrollBar = new QScrollBar(Qt::Vertical, this);
    m_pScrollBar->setObjectName(QStringLiteral("111"));
    m_pScrollBar->setFocusPolicy(Qt::NoFocus);
    m_pScrollBar->setMouseTracking(true);
    m_pScrollBar->installEventFilter(this);
    // The bar's value is the index of the first row shown, so a new value means other rows to
    // paint.
    connect(m_pScrollBar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));

    m_nItemHeight = QFontMetrics(pCombo->font()).height() + 1;
    setEnabled(pCombo->isEnabled());
    // Comes last, because Drop needs the row height and PlaceWindow needs the scroll bar.
    if (m_bChildMode)
        Drop();
    return true;
}

CListSearch* CComboDropList::Source() const
{
    return m_pCombo != nullptr ? m_pCombo->GetListSource() : nullptr;
}

int CComboDropList::Count() const
{
    const CListSearch* source = Source();
    return source != nullptr ? source->GetCount() : 0;
}

int CComboDropList::GetTopIndex() const
{
    return m_pScrollBar != nullptr ? m_pScrollBar->value() : 0;
}

bool CComboDropList::IsDropped() const
{
    return IsCreated() && isVisible();
}

QRect CComboDropList::ClientRect() const
{
    return rect().adjusted(m_nBorder, m_nBorder, -m_nBorder, -m_nBorder);
}

// In screen coordinates, like the geometry of the pop-up list it is compared with.
QRect CComboDropList::ComboScreenRect() const
{
    return QRect(m_pCombo->mapToGlobal(QPoint(0, 0)), m_pCombo->size());
}

QRect CComboDropList::RowRect(int nIndex) const
{
    const QRect client = ClientRect();
    const int right = m_pScrollBar != nullptr ? m_pScrollBar->x() : client.x() + client.width();
    // Rows begin one pixel below the border. With border 1, row height 16 and top row 3, row 5
    // starts at 1 + 32 + 1 = 34.
    const int y = client.y() + m_nItemHeight * (nIndex - GetTopIndex()) + 1;
    return QRect(client.x() + 1, y, right - client.x() - 1, m_nItemHeight);
}

int CComboDropList::RowAt(const QPoint& point) const
{
    if (m_nItemHeight <= 0)
        return -1;
    int y = point.y() - ClientRect().y();
    // Undoes the one-pixel offset of RowRect. With border 1 and row height 16, y 33 is 32 inside
    // the border, drops to 31 and is still the second row; y 34 is the third. The result may lie
    // past the last row, so callers compare it with Count.
    if (y % m_nItemHeight == 0)
        --y;
    return y / m_nItemHeight + GetTopIndex();
}

// Picks a place for the list, slides it open and leaves it at its final size. Below the combo is
// tried first, then above, and if neither holds all rows the side with more room is taken.
void CComboDropList::Drop()
{
    if (m_pCombo == nullptr || m_nItemHeight <= 0)
        return;
    if (m_bChildMode && isVisible())
        return;
    const QRect combo = ComboScreenRect();
    const QScreen* screen = m_pCombo->screen();
    const QRect avail = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int screenTop = avail.y();
    const int screenBottom = avail.y() + avail.height();
    const int screenHeight = avail.height();
    const int comboTop = combo.y();
    const int comboBottom = combo.y() + combo.height();
    const int b = m_nBorder;
    const int h = m_nItemHeight;
    int rows = std::max(m_nVisibleRows, 0);
    int height = rows * h + 2 * b;
    int top = 0;
    // With 8 rows of 16 and border 1 the height is 130. On a screen ending at 768, a combo ending
    // at 600 gets the list below it; one ending at 700 would need 830, so the space above is
    // tried.
    if (comboBottom + height <= screenBottom) {
        top = comboBottom;
        m_bDownward = true;
    } else if (comboTop - height >= screenTop) {
        top = comboTop - height;
        m_bDownward = false;
    } else if (screenBottom - b - comboBottom > comboTop - 1 - screenTop) {
        // The roomier side, possibly over the combo.
        m_bDownward = true;
        const int bottom = screenBottom - b;
        top = bottom - height;
        // Even from the bottom edge the list would run past the top of the screen, so it is cut to
        // the whole rows that fit. With height 768, border 1 and rows of 16 that is 764 / 16 = 47
        // rows.
        if (top < screenTop) {
            rows = (screenHeight - b - 2 * b - 1) / h;
            height = rows * h + 2 * b;
            top = bottom - height;
        }
    } else {
        m_bDownward = false;
        if (2 * b + rows * h + 1 > screenHeight) {
            rows = (screenHeight - 2 * b - 1) / h;
            height = rows * h + 2 * b;
        }
        top = screenTop + 1;
    }
    m_nVisibleRows = rows;
    QRect target(combo.x(), top, combo.width(), height);
    // A child is placed in its parent's coordinates, a pop-up in those of the screen.
    if (m_bChildMode && parentWidget() != nullptr)
        target.moveTopLeft(parentWidget()->mapFromGlobal(target.topLeft()));

    // Slide open in tenths of the height.
    m_bAnimating = true;
    // A height of 0 gives a step of 0, and the test on step in the loop then keeps it from running
    // for ever.
    const double step = 0.1 * height;
    for (double grown = step; step > 0 && grown <= height; grown += step) {
        // Opening upward keeps the bottom edge at rest and moves the top, so that the list grows
        // out of the combo.
        const int part = static_cast<int>(grown);
        if (m_bDownward)
            PlaceWindow(QRect(target.x(), target.y(), target.width(), part));
        else
            PlaceWindow(QRect(target.x(), target.y() + target.height() - part, target.width(), part));
        // Painted at once: the loop does not return to the event loop, where an update would wait.
        repaint();
    }
    m_bAnimating = false;
    // Needed after the slide, because summed tenths may stop just short of the full height and the
    // least size applies only now.
    PlaceWindow(target);
}

// Every change of geometry goes through here, so the scroll bar, the row count and the highlight
// stay in step with the window.
void CComboDropList::PlaceWindow(QRect rect)
{
    if (!m_bAnimating) {
        if (rect.width() < MinimumSide)
            rect.setWidth(MinimumSide);
        // The edge next to the combo stays put: a list below grows downward, one above moves its
        // top.
        if (rect.height() < MinimumSide) {
            if (m_bDownward)
                rect.setHeight(MinimumSide);
            else
                rect.setTop(rect.y() + rect.height() - MinimumSide);
        }
    }
    setGeometry(rect);
    if (!isVisible())
        show();
    // A pop-up is shown on top; a child list goes over the page's controls.
    if (m_bChildMode)
        raise();
    const QRect client = ClientRect();
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pScrollBar);
    m_pScrollBar->setGeometry(client.x() + client.width() - width, client.y(), width, client.height());
    m_nVisibleRows = m_nItemHeight > 0 ? std::max(client.height(), 0) / m_nItemHeight : 0;
    // The highest value puts the last row at the bottom: 20 rows with 8 visible give 0 to 12. If
    // all rows fit, the range is 0 to 0.
    m_pScrollBar->setRange(0, std::max(0, Count() - m_nVisibleRows));
    // A page is one row less than the list shows, as the paging keys move.
    m_pScrollBar->setPageStep(std::max(1, m_nVisibleRows - 1));
    m_pScrollBar->update();
    // Each placement, a resize included, takes the highlight back to the selected row.
    m_nCurrent = m_pCombo->GetCurSel();
    MakeCurrentVisible();
}

// Brings the highlight into the valid rows and scrolls no further than needed to show it.
void CComboDropList::MakeCurrentVisible()
{
    const int count = Count();
    const int rows = m_nVisibleRows;
    int first = GetTopIndex();
    // Rows may have been removed, or the window may have grown, so the last page is kept full
    // where possible.
    if (first > count - rows)
        first = std::max(0, count - rows);
    if (m_nCurrent < 0)
        m_nCurrent = 0;
    // For an empty list this turns the 0 set above into -1, so no row is highlighted.
    if (m_nCurrent >= count)
        m_nCurrent = count - 1;
    if (m_nCurrent >= 0) {
        // With 8 rows visible from row 0, a highlight on row 10 makes row 3 the first.
        if (m_nCurrent >= first + rows)
            first = m_nCurrent - rows + 1;
        else if (m_nCurrent < first)
            first = m_nCurrent;
    }
    if (m_pScrollBar != nullptr)
        m_pScrollBar->setValue(first);
    update();
}

void CComboDropList::ResetState()
{
    // -1 stands for no highlight, and the point (-1, -1) for no press or drag in progress.
    m_nCurrent = -1;
    m_ptPress = QPoint(-1, -1);
    m_ptDrag = QPoint(-1, -1);
    m_bSizing = false;
    m_autoScroll.stop();
}

void CComboDropList::Close()
{
    if (m_bClosing || m_pCombo == nullptr)
        return;
    // Hiding the window calls hideEvent, which sees this flag and does not reset the state a
    // second time.
    m_bClosing = true;
    ResetState();
    // A permanent list stays visible and only loses its highlight.
    if (!m_bChildMode)
        hide();
    update();
    m_bClosing = false;
}

void CComboDropList::hideEvent(QHideEvent* event)
{
    // Closed from outside (the pop-up gave way to another window).
    if (!m_bClosing)
        ResetState();
    QWidget::hideEvent(event);
}

void CComboDropList::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // A permanent list gives up its highlight when the mouse leaves it.
    if (m_bChildMode && m_pCombo != nullptr && m_pCombo->hasFocus() && m_ptPress == QPoint(-1, -1))
        Close();
}

// Answers 1 for the bottom right corner, 2 for the top right and 0 elsewhere. Each grip is 4
// pixels square: in a list 100 wide, x from 96 to 99 counts.
int CComboDropList::GripAt(const QPoint& point) const
{
    if (!m_bResizable)
        return 0;
    const int fromRight = width() - point.x();
    if (fromRight < 1 || fromRight > 4)
        return 0;
    const int fromBottom = height() - point.y();
    if (fromBottom >= 1 && fromBottom <= 4)
        return 1;
    const int fromTop = point.y() + 1;
    if (fromTop >= 1 && fromTop <= 4)
        return 2;
    return 0;
}

void CComboDropList::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // An open pop-up also receives presses outside its own area; these close it.
    if (!rect().contains(point)) {
        Close();
        return;
    }
    // The list takes no focus itself, and mouse moves are ignored while the combo lacks it.
    if (m_bChildMode)
        m_pCombo->setFocus(Qt::MouseFocusReason);
    // A release counts only after a press seen here, so letting go of the click that opened the
    // list selects nothing.
    m_ptPress = point;
    if (const int grip = GripAt(point)) {
        m_bSizing = true;
        m_bGripBottom = grip == 1;
    }
}

void CComboDropList::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pCombo == nullptr || !m_pCombo->hasFocus())
        return;
    const QPoint point = event->position().toPoint();
    if (m_bSizing) {
        // Screen coordinates, because the window itself moves while its top edge is dragged.
        const QPoint global = event->globalPosition().toPoint();
        const QRect combo = ComboScreenRect();
        const int comboTop = combo.y();
        const int comboBottom = combo.y() + combo.height();
        const QRect window = geometry();
        int top = window.y();
        int bottom = window.y() + window.height();
        if (m_bGripBottom) {
            bottom = global.y();
            if (m_bDownward && bottom < comboBottom) {
                // Dragged above the combo: the list hangs above it instead.
                m_bDownward = false;
                // The mouse now holds the top edge. With a combo from 100 to 120 and the mouse at
                // 90, the list would span 90 to 100, and PlaceWindow stretches it to start at 70.
                m_bGripBottom = false;
                top = global.y();
                bottom = comboTop;
            }
        } else {
            top = global.y();
            // The mirror case: a list above the combo, dragged past the combo's bottom, hangs
            // below it and is held by its bottom edge.
            if (!m_bDownward && top > comboBottom) {
                m_bDownward = true;
                m_bGripBottom = true;
                top = comboBottom;
                bottom = global.y();
            }
        }
        const int right = global.x() + 1;
        PlaceWindow(QRect(window.x(), top, right - window.x(), bottom - top));
    } else if (ClientRect().contains(point) && (m_pScrollBar == nullptr || point.x() < m_pScrollBar->x())) {
        const int row = RowAt(point);
        // Hovering moves the highlight only; the selection waits for the release.
        if (row >= 0 && row < Count() && row != m_nCurrent) {
            m_nCurrent = row;
            update();
        }
    }
    if (m_bResizable) {
        switch (GripAt(point)) {
        case 1:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case 2:
            setCursor(Qt::SizeBDiagCursor);
            break;
        default:
            setCursor(Qt::ArrowCursor);
            break;
        }
    }
    // With the button held, the drag point is kept up to date so that the list can scroll while
    // the mouse is outside it.
    if (m_ptPress != QPoint(-1, -1) && !m_bSizing) {
        m_ptDrag = point;
        AutoScroll();
    }
}

void CComboDropList::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_bSizing) {
        m_bSizing = false;
        // Whole rows only.
        const QRect window = geometry();
        // A window 100 high with border 1 and rows of 16 keeps 98 / 16 = 6 rows and becomes 98
        // high.
        const int rows = m_nItemHeight > 0 ? (window.height() - 2 * m_nBorder) / m_nItemHeight : 0;
        const int height = rows * m_nItemHeight + 2 * m_nBorder;
        // Rounding moves the dragged edge, not the one beside the combo.
        if (m_bDownward)
            PlaceWindow(QRect(window.x(), window.y(), window.width(), height));
        else
            PlaceWindow(QRect(window.x(), window.y() + window.height() - height, window.width(), height));
    } else if (m_ptPress != QPoint(-1, -1)) {
        // Letting go outside the list closes it without a choice.
        if (!rect().contains(point)) {
            Close();
        } else if (m_pScrollBar == nullptr || point.x() < m_pScrollBar->x()) {
            // A release below the last row closes the list and keeps the selection.
            const int row = RowAt(point);
            if (row >= 0 && row < Count())
                m_pCombo->SetCurSel(row);
            Close();
        }
    }
    // Ends the drag in every case, so a scroll timer still running finds no drag point and stops.
    m_ptPress = QPoint(-1, -1);
    m_ptDrag = QPoint(-1, -1);
}

void CComboDropList::mouseDoubleClickEvent(QMouseEvent* event)
{
    Close();
    QWidget::mouseDoubleClickEvent(event);
}

void CComboDropList::keyPressEvent(QKeyEvent* event)
{
    // Keys that reach the open list take the same path as those typed in the combo.
    if (m_pCombo != nullptr)
        m_pCombo->HandleKey(event);
}

bool CComboDropList::eventFilter(QObject* watched, QEvent* event)
{
    // The resize grip lies over the scroll bar's edge: presses there, and the
    // drag they start, are the list's.
    if (watched != m_pScrollBar || !m_bResizable)
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The event carries the scroll bar's coordinates, while the grip test and the list's handlers
    // work in those of the list.
    const QPoint point = m_pScrollBar->mapTo(this, mouse->position().toPoint());
    const bool onGrip = GripAt(point) != 0;
    // A press counts only on the grip, but once sizing has begun all moves and releases go to the
    // list, even after the mouse has left the grip.
    if ((type == QEvent::MouseButtonPress && onGrip) || (m_bSizing && type != QEvent::MouseButtonPress)) {
        QMouseEvent forwarded(type, QPointF(point), mouse->globalPosition(), mouse->button(), mouse->buttons(),
                              mouse->modifiers());
        if (type == QEvent::MouseButtonPress)
            mousePressEvent(&forwarded);
        else if (type == QEvent::MouseMove)
            mouseMoveEvent(&forwarded);
        else
            mouseReleaseEvent(&forwarded);
        return true;
    }
    if (type == QEvent::MouseMove)
        m_pScrollBar->setCursor(onGrip ? (GripAt(point) == 1 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor)
                                       : Qt::ArrowCursor);
    return QWidget::eventFilter(watched, event);
}

// Moves the highlight one step while a drag is outside the list, then sets the timer for the next
// look. Once the mouse is back inside, the timer is not started again and the scrolling ends.
void CComboDropList::AutoScroll()
{
    if (m_ptDrag == QPoint(-1, -1) || rect().contains(m_ptDrag))
        return;
    const int count = Count();
    const int first = GetTopIndex();
    int d = m_ptDrag.y() - height();
    int key = 0;
    if (d > 0 && first + m_nVisibleRows < count) {
        // More than 100 pixels away the step is a page instead of a row.
        key = d < 101 ? Qt::Key_Down : Qt::Key_PageDown;
    } else {
        d = -m_ptDrag.y();
        if (d >= 1 && first > 0)
            key = d < 101 ? Qt::Key_Up : Qt::Key_PageUp;
    }
    if (key != 0) {
        // Queued like a posted key, which moves the highlight without selecting.
        QMetaObject::invokeMethod(
            this, [this, key] { OnKeyDown(key, false); }, Qt::QueuedConnection);
    }
    // Also avoids a division by zero. With the mouse beside the list, or no more rows that way, no
    // key is sent and the check repeats once a second. At 25 pixels the interval is 1000 / 25 = 40
    // ms.
    if (d < 1)
        d = 1;
    // Faster the farther the mouse is: one row a second at 1 pixel, one every
    // 10 ms at 100 pixels, then a page at a time.
    m_autoScroll.start(d < 101 ? 1000 / d : 1);
}

void CComboDropList::OnAutoScrollTimer()
{
    m_autoScroll.stop();
    AutoScroll();
}

// Keys from the keyboard select the row they reach; those made by AutoScroll move the highlight
// only.
void CComboDropList::OnKeyDown(int key, bool bFromKeyboard)
{
    if (m_pCombo == nullptr)
        return;
    // Without a highlight, movement starts from the combo's selection.
    if (m_nCurrent < 0)
        m_nCurrent = m_pCombo->GetCurSel();
    // One row less than is visible, so a row of the old page stays in view.
    const int page = m_nVisibleRows - 1;
    int current = m_nCurrent;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        Close();
        return;
    case Qt::Key_PageUp:
        current -= page;
        break;
    case Qt::Key_PageDown:
        current += page;
        break;
    case Qt::Key_End:
        current = Count() - 1;
        break;
    case Qt::Key_Home:
        current = 0;
        break;
    case Qt::Key_Up:
        current -= 1;
        break;
    case Qt::Key_Down:
        current += 1;
        break;
    default:
        return;
    }
    const int count = Count();
    if (count <= 0)
        return;
    // Steps past either end stop there: 7 rows down from row 18 of 20 would be 25 and becomes 19.
    // With nothing selected, Down goes from -1 to 0.
    current = std::clamp(current, 0, count - 1);
    m_nCurrent = current;
    if (bFromKeyboard)
        m_pCombo->SetCurSel(current);
    MakeCurrentVisible();
}

// Type-ahead: in a sorted list the characters add up to a prefix, in an unsorted one each
// character searches on its own. A row that is found becomes the selection at once.
void CComboDropList::OnChar(char32_t ch)
{
    const CListSearch* source = Source();
    if (source == nullptr)
        return;
    const std::string previous = m_typed;
    const bool backspace = ch == U'\b';
    if (backspace)
        RemoveLastUtf8(m_typed);
    else
        AppendUtf8(m_typed, ch);

    int found = -1;
    if (source->IsSorted()) {
        if (!m_typed.empty()) {
            if (backspace) {
                // A shorter prefix may match rows above the current one, so the search goes
                // backward.
                found = source->FindStringBackward(m_nCurrent, m_typed.c_str());
            } else if (QString::fromStdString(m_typed).toUcs4().size() == 1) {
                // A first character searches from the current row and then once more from the top.
                // If no row has it, it is forgotten, so that the next character starts afresh.
                found = source->FindString(m_nCurrent, m_typed.c_str());
                if (found < 0)
                    found = source->FindString(0, m_typed.c_str());
                if (found < 0)
                    m_typed.clear();
            } else {
                found = source->FindString(m_nCurrent, m_typed.c_str());
                if (found < 0) {
                    // Typing on from a row that has no longer match: the next
                    // row that matches what was typed before.
                    m_typed = previous;
                    found = source->FindString(m_nCurrent + 1, m_typed.c_str());
                }
            }
            if (found >= 0) {
                // The typed text takes the row's spelling, so the caret follows it.
                m_typed = source->GetText(found).substr(0, m_typed.size());
            }
        }
    } else {
        // Starts after the current row, so typing the same letter again moves on to the next
        // match.
        found = source->FindString(m_nCurrent + 1, m_typed.c_str());
        m_typed.clear();
    }
    if (found >= 0) {
        m_nCurrent = found;
        m_pCombo->SetCurSel(found);
    }
    MakeCurrentVisible();
    // Each character starts the wait anew; when it runs out, OnSearchTimer forgets the typed text.
    m_search.start(m_nSearchTimeout);
}

void CComboDropList::OnSearchTimer()
{
    m_search.stop();
    m_typed.clear();
    update();
}

void CComboDropList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor background = isEnabled() ? QColor(255, 255, 255) : pal.color(QPalette::Active, QPalette::Button);
    p.fillRect(rect(), background);
    if (m_bChildMode) {
        // A sunken client edge.
        const QRect r = rect().adjusted(0, 0, -1, -1);
        p.setPen(pal.color(QPalette::Active, QPalette::Dark));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(pal.color(QPalette::Active, QPalette::Light));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(pal.color(QPalette::Active, QPalette::Shadow));
        p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
        p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
    } else {
        p.setPen(QColor(0, 0, 0));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    const CListSearch* source = Source();
    if (source == nullptr || m_nItemHeight <= 0)
        return;
    const QRect client = ClientRect();
    const int right = m_pScrollBar != nullptr ? m_pScrollBar->x() : client.x() + client.width();
    // Keeps long texts and a partly visible last row off the scroll bar and the border.
    p.setClipRect(QRect(client.x(), client.y(), right - client.x(), client.height()));
    p.setFont(font());
    const QFontMetrics fm(font());
    const bool focused = m_pCombo->hasFocus();
    const int first = GetTopIndex();
    // One row more than fits whole, so that a partial row at the bottom is painted too.
    const int last = std::min(source->GetCount() - 1, first + m_nVisibleRows);
    for (int i = last; i >= first; --i) {
        const QRect row = RowRect(i);
        const std::string text = source->GetText(i);
        const bool current = i == m_nCurrent;
        // The highlight colours depend on the combo's focus, as the list itself never has it.
        if (current && focused) {
            p.fillRect(row, pal.color(QPalette::Active, QPalette::Highlight));
            p.setPen(pal.color(QPalette::Active, QPalette::HighlightedText));
        } else {
            p.fillRect(row, background);
            p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        }
        p.drawText(row, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(text));
        // A grey bar 3 pixels wide marks how far the typed text reaches. The comparison leaves it
        // out when the mouse has moved the highlight to a row that does not begin with that text.
        if (current && !m_typed.empty() && text.compare(0, m_typed.size(), m_typed) == 0) {
            const int x = row.x() + fm.horizontalAdvance(QString::fromStdString(m_typed));
            p.fillRect(QRect(x, row.y() + 1, 3, m_nItemHeight - 2), QColor(128, 128, 128));
        }
    }
}

CDropListCombo::CDropListCombo(QWidget* parent) : QComboBox(parent), m_pList(new CComboDropList)
{
    // A parent for the time until Create, which sets the final one together with the window type.
    m_pList->setParent(this);
    m_pList->hide();
}

CDropListCombo::~CDropListCombo()
{
    // A child-mode list lives in the page, not in the combo.
    delete m_pList.data();
}

// Called wherever the list may be needed; it does nothing once the list has been created.
void CDropListCombo::EnsureList()
{
    if (m_pList != nullptr && !m_pList->IsCreated())
        m_pList->Create(this);
}

int CDropListCombo::AddString(const char* text)
{
    // Without a source the combo acts as an empty list: adding and finding give -1, and the count
    // is 0.
    return m_pSource != nullptr ? m_pSource->AddString(text) : -1;
}

int CDropListCombo::DeleteString(int nIndex)
{
    return m_pSource != nullptr ? m_pSource->DeleteString(nIndex) : 0;
}

int CDropListCombo::InsertString(int nIndex, const char* text)
{
    return m_pSource != nullptr ? m_pSource->InsertString(nIndex, text) : -1;
}

int CDropListCombo::GetCount() const
{
    return m_pSource != nullptr ? m_pSource->GetCount() : 0;
}

int CDropListCombo::FindString(int nStart, const char* text) const
{
    return m_pSource != nullptr ? m_pSource->FindString(nStart, text) : -1;
}

int CDropListCombo::FindStringExact(int nStart, const char* text) const
{
    return m_pSource != nullptr ? m_pSource->FindStringExact(nStart, text) : -1;
}

int CDropListCombo::GetCurSel() const
{
    if (count() < 1)
        return -1;
    bool ok = false;
    // The only item's data holds the row in the source. QComboBox's own index would be 0 for every
    // selection.
    const int index = itemData(0).toInt(&ok);
    return ok ? index : -1;
}

// Replaces the combo's only item and answers the previous selection. Going from row 2 to row 5
// leaves one item with data 5 and returns 2. A row out of range, or no source, leaves the combo
// empty and returns -1.
int CDropListCombo::SetCurSel(int nIndex)
{
    const int previous = GetCurSel();
    clear();
    if (m_pSource == nullptr || nIndex < 0 || nIndex >= m_pSource->GetCount())
        return -1;
    addItem(QString::fromStdString(m_pSource->GetText(nIndex)), nIndex);
    setCurrentIndex(0);
    return previous;
}

int CDropListCombo::SelectString(int nStart, const char* text)
{
    const int found = FindString(nStart, text);
    // A failed search keeps the old selection here, while SelectStringExact clears it.
    if (found >= 0)
        SetCurSel(found);
    return found;
}

int CDropListCombo::SelectStringExact(int nStart, const char* text)
{
    const int found = m_pSource != nullptr ? m_pSource->FindStringExactNoCase(nStart, text) : -1;
    // Also called with -1, which empties the combo.
    SetCurSel(found);
    return found;
}

void CDropListCombo::showPopup()
{
    // Qt's own pop-up is never opened: it would show just the one item that the combo holds.
    EnsureList();
    if (m_pList != nullptr)
        m_pList->Drop();
}

void CDropListCombo::hidePopup()
{
    if (m_pList != nullptr && m_pList->IsCreated())
        m_pList->Close();
}

// The one way in for keys, whether they arrive at the combo or at the open list.
void CDropListCombo::HandleKey(QKeyEvent* event)
{
    EnsureList();
    if (m_pList == nullptr)
        return;
    const int key = event->key();
    if (event->modifiers() & Qt::AltModifier) {
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down)
            m_pList->Drop();
        return;  // every other key with Alt is swallowed
    }
    // A closed pop-up list leaves Enter and Esc to the dialog.
    if (!m_pList->IsChildMode() && !m_pList->IsDropped() &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        // An ignored key event goes on to the parent widget.
        event->ignore();
        return;
    }
    // Movement first, then text: OnKeyDown passes over keys it does not know, and characters below
    // 0x20 other than Backspace do not reach the search.
    m_pList->OnKeyDown(key, true);
    // Type-ahead takes printable characters and Backspace, never the keys that
    // close the list.
    const char32_t ch = TypedChar(event);
    if (ch == U'\b' || (ch >= 0x20 && QChar::isPrint(ch)))
        m_pList->OnChar(ch);
}

void CDropListCombo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    EnsureList();
    if (m_pList == nullptr)
        return;
    // A click on the combo while its list is open closes it instead of dropping it again.
    if (hasFocus() && m_pList->IsDropped()) {
        m_pList->Close();
        return;
    }
    // Focus comes before the drop, as the list paints its highlight and follows the mouse only
    // while the combo has it.
    setFocus(Qt::MouseFocusReason);
    window()->raise();
    m_pList->Drop();
}

// Left empty so that QComboBox does not act on the second click.
void CDropListCombo::mouseDoubleClickEvent(QMouseEvent*) {}

void CDropListCombo::keyPressEvent(QKeyEvent* event)
{
    HandleKey(event);
}

void CDropListCombo::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    // Focus that comes back when a pop-up closes must not open the list again.
    if (m_bDropOnFocus && event->reason() != Qt::PopupFocusReason) {
        EnsureList();
        if (m_pList != nullptr)
            m_pList->Drop();
    }
}

void CDropListCombo::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Opening the pop-up list takes the focus from the combo only in name.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (m_pList != nullptr && m_pList->IsCreated())
        m_pList->Close();
}

void CDropListCombo::showEvent(QShowEvent* event)
{
    QComboBox::showEvent(event);
    // By the first show the combo is in its page, so a permanent list gets the right parent and
    // position.
    EnsureList();
}

void CDropListCombo::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        EnsureList();
        // Passed on by hand, because Qt hands the enabled state neither to a sibling nor to a
        // child that is a window.
        if (m_pList != nullptr)
            m_pList->setEnabled(isEnabled());
    }
}

void CDropListCombo::wheelEvent(QWheelEvent* event)
{
    // Turning the wheel over the combo does not change the selection; the event goes on to the
    // parent, which may scroll.
    event->ignore();
}

/*
 * Passes a group box's own changes of visibility, enabled state and position on to the sibling
 * widgets lying within its rectangle. The event handlers call the base class first and then walk
 * the parent's children with a callback that applies the change. Membership is worked out from the
 * geometry on each walk and not stored, so a control moved into or out of the frame joins or
 * leaves the group by itself.
 */
#include "GroupFrame.h"

#include <QEvent>
#include <QMoveEvent>

namespace {

// A point in a rectangle whose right and bottom edges lie outside it.
bool PointIn(const QRect& r, int x, int y)
{
    return x >= r.x() && x < r.x() + r.width() && y >= r.y() && y < r.y() + r.height();
}

}  // namespace

CGroupFrame::CGroupFrame(QWidget* parent) : QGroupBox(parent) {}

CGroupFrame::CGroupFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

int CGroupFrame::IsInsideRect(const QRect& frame, const QWidget* sibling, bool* pPartly) const
{
    if (pPartly != nullptr)
        *pPartly = false;
    const QRect s = sibling->geometry();
    const bool topLeft = PointIn(frame, s.x(), s.y());
    // This corner is one pixel past the sibling's last one, so touching the frame's edge counts as
    // partly inside: in a frame from 0 with width 100, a sibling at 50 with width 50 ends at 100,
    // which PointIn rejects.
    const bool bottomRight = PointIn(frame, s.x() + s.width(), s.y() + s.height());
    if (topLeft && bottomRight)
        return 1;
    // Just these two corners are tested; a sibling that covers the whole frame has neither inside
    // and counts as outside.
    if (!topLeft && !bottomRight)
        return 0;
    if (pPartly != nullptr)
        *pPartly = true;
    return 1;
}

int CGroupFrame::IsInside(const QWidget* sibling, bool* pPartly) const
{
    if (sibling == nullptr)
        return 0;
    return IsInsideRect(geometry(), sibling, pPartly);
}

int CGroupFrame::ForEachContained(const CContainedCallback& callback, std::intptr_t value) const
{
    return ForEachContainedIn(geometry(), callback, value);
}

int CGroupFrame::ForEachContainedIn(const QRect& frame, const CContainedCallback& callback,
                                    std::intptr_t value) const
{
    QWidget* parent = parentWidget();
    if (!callback || parent == nullptr)
        return 0;
    // A reference to the parent's live list: a callback that adds, deletes or restacks siblings
    // would shift the walk under way.
    const QObjectList& siblings = parent->children();
    qsizetype start = 0;
    // indexOf finds the frame itself, so the walk begins with the sibling that follows it.
    if (m_bSiblingOrder)
        start = siblings.indexOf(const_cast<CGroupFrame*>(this)) + 1;
    for (qsizetype i = start; i < siblings.size(); ++i) {
        auto* sibling = qobject_cast<QWidget*>(siblings.at(i));
        // A child that is a window has its geometry in screen coordinates, which cannot be
        // compared with the frame's.
        if (sibling == nullptr || sibling == this || sibling->isWindow())
            continue;
        bool partly = false;
        if (IsInsideRect(frame, sibling, &partly) != 0) {
            // A partly inside sibling that is not wanted is passed over, but it does not end a
            // walk in sibling order.
            if ((m_bIncludePartly || !partly) && callback(sibling, value) == 0)
                return 0;
        } else if (m_bSiblingOrder) {
            return 1;
        }
    }
    return 1;
}

bool CGroupFrame::event(QEvent* event)
{
    const bool result = QGroupBox::event(event);
    // Shown or hidden by itself, not with its window.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        const bool show = event->type() == QEvent::ShowToParent;
        ForEachContained(
            [show](QWidget* control, std::intptr_t) {
                control->setVisible(show);
                return 1;
            },
            0);
    }
    return result;
}

void CGroupFrame::changeEvent(QEvent* event)
{
    QGroupBox::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // Only the frame's own state: a parent being disabled disables the
    // controls by itself.
    const bool enabled = !testAttribute(Qt::WA_ForceDisabled);
    // m_bExplicitlyEnabled holds the frame's last own state, so a change that came from a parent
    // ends here and leaves the controls' own settings alone.
    if (enabled == m_bExplicitlyEnabled)
        return;
    m_bExplicitlyEnabled = enabled;
    ForEachContained(
        [enabled](QWidget* control, std::intptr_t) {
            control->setEnabled(enabled);
            return 1;
        },
        0);
}

void CGroupFrame::moveEvent(QMoveEvent* event)
{
    QGroupBox::moveEvent(event);
    const QPoint delta = event->pos() - event->oldPos();
    if (delta.isNull())
        return;
    // What was inside before the move moves with the frame.
    ForEachContainedIn(QRect(event->oldPos(), size()),
                       [delta](QWidget* control, std::intptr_t) {
                           control->move(control->pos() + delta);
                           return 1;
                       },
                       0);
    update();
}

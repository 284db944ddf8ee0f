#pragma once
// CGroupFrame: a group box that carries the controls drawn inside it. Enabling,
// disabling, showing, hiding or moving the frame does the same to every
// sibling control that lies within its rectangle. The controls stay siblings
// (not children) of the frame, so a control straddling its border is left
// alone and enabling the frame enables every control inside it again.

#include <QGroupBox>

#include <cstdint>
#include <functional>

class CGroupFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit CGroupFrame(QWidget* parent = nullptr);
    CGroupFrame(const QString& title, QWidget* parent = nullptr);

    // The callback gets each contained control and the value and returns 0 to
    // stop. 0 when a callback stopped the walk or there is no callback, else 1.
    using CContainedCallback = std::function<int(QWidget* control, std::intptr_t value)>;
    int ForEachContained(const CContainedCallback& callback, std::intptr_t value) const;
    // 1 when both corners of the sibling lie in the frame (inside), also with
    // only one of them (and *pPartly set); 0 when neither does.
    int IsInside(const QWidget* sibling, bool* pPartly) const;

    // A sibling partly inside counts (default: only wholly inside ones).
    void SetIncludePartly(bool on) { m_bIncludePartly = on; }
    // The walk starts after the frame in the parent's order and stops at the
    // first sibling wholly outside (default: every sibling is looked at).
    void SetSiblingOrder(bool on) { m_bSiblingOrder = on; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    int ForEachContainedIn(const QRect& frame, const CContainedCallback& callback, std::intptr_t value) const;
    int IsInsideRect(const QRect& frame, const QWidget* sibling, bool* pPartly) const;

    bool m_bIncludePartly = false;
    bool m_bSiblingOrder = false;
    bool m_bExplicitlyEnabled = true;
};

#pragma once
// A user's hands on a drop-down: a click opens it (on the arrow of an
// editable one), the mouse moves onto an entry and clicks it, or Down and
// Enter walk it. Only QTest mouse and key events on the real widgets, so the
// box closes up and reports its choice in the order Qt really uses.

#include "TestApplication.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QTest>


inline bool IsDropDownOpen(const QComboBox* pCombo)
{
    return pCombo != nullptr && pCombo->view() != nullptr && pCombo->view()->isVisible();
}

// Waits for a list that opens by itself (an in-place box opens on a timer).
inline bool WaitForDropDown(const QComboBox* pCombo)
{
    return ProcessEventsUntil([pCombo] { return IsDropDownOpen(pCombo); }, 2000);
}

// Clicks the box as a user does to open its list; true when it shows.
inline bool OpenDropDown(QComboBox* pCombo)
{
    QPoint at = pCombo->rect().center();
    if (pCombo->isEditable()) {
        // A click on an editable box's text only places the cursor.
        QStyleOptionComboBox option;
        option.initFrom(pCombo);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        at = pCombo->style()
                 ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, pCombo)
                 .center();
    }
    QTest::mouseClick(pCombo, Qt::LeftButton, {}, at);
    return WaitForDropDown(pCombo);
}

// Moves the mouse onto the entry of the open list and clicks it; true when
// the list has closed.
inline bool ClickDropDownEntry(QComboBox* pCombo, const QString& text)
{
    if (!IsDropDownOpen(pCombo))
        return false;
    const int nRow = pCombo->findText(text, Qt::MatchExactly);
    if (nRow < 0)
        return false;
    QAbstractItemView* pView = pCombo->view();
    QWidget* pPort = pView->viewport();
    const QPoint entry = pView->visualRect(pCombo->model()->index(nRow, pCombo->modelColumn())).center();
    if (!pPort->rect().contains(entry))
        return false;
    // A list opened by a click ignores a release until the mouse has moved
    // a little (or a double-click time has passed): a hand moves first, from
    // the far end of the list.
    const QPoint far(entry.x(), entry.y() < pPort->height() / 2 ? pPort->height() - 2 : 1);
    QTest::mouseMove(pPort, far);
    QTest::mouseMove(pPort, entry);
    QTest::mouseClick(pPort, Qt::LeftButton, {}, entry);
    return ProcessEventsUntil([pCombo] { return !IsDropDownOpen(pCombo); }, 2000);
}

// In the open list: Down `nDown` times, then Enter; true when it has closed.
inline bool ChooseDropDownWithKeys(QComboBox* pCombo, int nDown, Qt::Key close = Qt::Key_Return)
{
    if (!IsDropDownOpen(pCombo))
        return false;
    for (int i = 0; i < nDown; ++i)
        QTest::keyClick(pCombo->view(), Qt::Key_Down);
    QTest::keyClick(pCombo->view(), close);
    return ProcessEventsUntil([pCombo] { return !IsDropDownOpen(pCombo); }, 2000);
}

// Closes the open list with a click outside it: Qt hands a press outside an
// open list to the list's window, which closes without a choice.
inline bool ClickOutsideDropDown(QComboBox* pCombo)
{
    if (!IsDropDownOpen(pCombo))
        return false;
    QWidget* pPopup = pCombo->view()->window();
    QTest::mouseClick(pPopup, Qt::LeftButton, {}, QPoint(pPopup->width() + 20, pPopup->height() + 20));
    return ProcessEventsUntil([pCombo] { return !IsDropDownOpen(pCombo); }, 2000);
}

// Clicks the check box that a list or table draws in the cell `index`.
inline void ClickCheckBox(QAbstractItemView* pView, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(pView);
    option.widget = pView;
    option.rect = pView->visualRect(index);
    option.font = pView->font();
    option.fontMetrics = pView->fontMetrics();
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    option.checkState = index.data(Qt::CheckStateRole).value<Qt::CheckState>();
    const QRect box = pView->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, pView);
    QTest::mouseClick(pView->viewport(), Qt::LeftButton, {}, box.center());
}

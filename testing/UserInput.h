#pragma once
// Input as a user's hands give it, for the tests that drive a window the way a
// user does. Clicks and keys go through the window system (QTest on the
// window, never on the widget), so everything between the hand and the widget
// happens as for a user: the widget under the point gets the click, a press
// moves the focus by the widget's policy, an open pop-up takes every click and
// key and closes on a click outside it, a window behind a modal dialog gets
// nothing, and a drop-down closes before its choice is set. Nothing here calls
// a setter or a slot of the widgets it drives; it only reads where they are.

#include "DialogRunner.h"

#include <QPoint>
#include <QString>

#include <deque>
#include <functional>

class QAbstractItemView;
class QComboBox;
class QDateTimeEdit;
class QModelIndex;
class QTabBar;
class QTreeWidget;
class QWidget;

namespace hands {

// Runs the event loop until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// A click at a point of the widget (its centre when pos is null).
void Click(QWidget* widget, QPoint pos = QPoint(), Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void DoubleClick(QWidget* widget, QPoint pos = QPoint());
// The mouse moved over a point of the widget (its centre when pos is null),
// no button held.
void Hover(QWidget* widget, QPoint pos = QPoint());
// The left button pressed at a point of the widget (its centre when pos is
// null), the mouse moved by `offset` in steps with the button held, and
// released there (a splitter's bar dragged, say).
void Drag(QWidget* widget, QPoint offset, QPoint pos = QPoint());

// The widget the keyboard goes to now: the open pop-up's, else the active
// window's focus widget; nullptr when no window has the keyboard.
QWidget* KeyboardWidget();
// A key pressed and released: it goes wherever the keyboard goes now.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Printable ASCII text typed key by key.
void Type(const QString& text);
// A click into the field (a line, or a box of lines), then the text typed
// where the click put the caret: after what the field holds.
void ClickAndType(QWidget* field, const QString& text);

// The drop-down of a combo: opened with a click on the combo, the entry of
// exactly that text found by typing its first letters and clicked with the
// mouse. False when the drop-down did not open or has no such entry.
bool Choose(QComboBox* combo, const QString& text);
// The entry of that text in an open drop-down or a list view: typed up to (so
// that it scrolls into view) and clicked. False when there is none.
bool ClickEntry(QAbstractItemView* view, const QString& text);
// A combo's drop-down list: whether it is open; waiting for one that opens by
// itself (an in-place combo opens its list on a timer).
bool IsDropDownOpen(const QComboBox* combo);
bool WaitForDropDown(const QComboBox* combo, int timeoutMs = 3000);
// Opens the drop-down with a click, as a user does: on the arrow of an
// editable combo (a click on its text only places the caret). True when the
// list shows.
bool OpenDropDown(QComboBox* combo);
// In the open drop-down: the mouse comes from the far end of the list onto
// the entry of exactly that text and clicks it (a list opened by a click
// takes no release until the mouse has moved). True when the list closed.
bool ClickDropDownEntry(QComboBox* combo, const QString& text);
// In the open drop-down: Down pressed nDown times, then the closing key
// (Enter, or Escape). True when the list closed.
bool ChooseDropDownWithKeys(QComboBox* combo, int nDown, Qt::Key close = Qt::Key_Return);
// Closes the open drop-down with a click beside it. True when it closed.
bool ClickOutsideDropDown(QComboBox* combo);
// Clicks the check box that a list or table draws in the cell.
void ClickCheckBox(QAbstractItemView* view, const QModelIndex& index);
// A date picked from its calendar drop-down: a click on the field's arrow, the
// calendar's next-month button clicked that many times, a click on the day
// (8 to 21, the days a calendar's six weeks show once). False when the
// calendar did not open or shows no such day.
bool ChooseDate(QDateTimeEdit* edit, int nMonthsAhead, int nDay);
// A cell of a report list clicked; false when it is not in sight.
bool ClickCell(QTreeWidget* list, int row, int column = 0);
// The tab of that text clicked.
bool ClickTab(QTabBar* tabs, const QString& text);

// Runs every dialog modally, as the program does, and hands it to the next
// step once it is shown and active; the step drives it by hand and closes it
// as the user does. A dialog the step leaves open is rejected, and so is a
// dialog without a step, so that no test waits for a user. Installed for its
// lifetime; the runner before it comes back afterwards.
class CModalHandsRunner final : public CDialogRunner {
public:
    using Step = std::function<void(QDialog&)>;

    CModalHandsRunner();
    ~CModalHandsRunner() override;
    CModalHandsRunner(const CModalHandsRunner&) = delete;
    CModalHandsRunner& operator=(const CModalHandsRunner&) = delete;

    void Then(Step step) { m_steps.push_back(std::move(step)); }
    int Run(QDialog& dialog) override;
    // How many dialogs ran, and how many were left open by their step.
    int Runs() const { return m_nRuns; }
    int LeftOpen() const { return m_nLeftOpen; }

private:
    CDialogRunner* m_pPrevious;
    std::deque<Step> m_steps;
    int m_nRuns = 0;
    int m_nLeftOpen = 0;
};

}  // namespace hands

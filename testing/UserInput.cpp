/*
 * Turns a test's wishes, such as a click, a key or a choice from a list, into QTest events sent to
 * the window that holds the target widget. Mouse helpers go through MoveTo, which maps a widget
 * point into window coordinates, while keyboard helpers ask KeyboardWindow where the keys go at
 * that moment. The drop-down, calendar, cell and tab helpers read geometry from a view or style
 * and then end in Click or Key. Whatever has to wait for the screen does so in WaitFor, which
 * keeps events running. CModalHandsRunner takes one queued step per dialog and runs it inside that
 * dialog's own event loop.
 */
#include "UserInput.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

namespace hands {

namespace {

// The window a widget is shown in, made when it has none yet.
QWindow* WindowOf(QWidget* widget)
{
    // A top-level widget has no QWindow until it is made native; winId() forces that, so the
    // handle is there to send events to.
    QWidget* top = widget->window();
    if (top->windowHandle() == nullptr)
        top->winId();
    return top->windowHandle();
}

// Where the keyboard goes: an open pop-up takes it, else the active window.
QWindow* KeyboardWindow()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return WindowOf(popup);
    if (QWidget* active = QApplication::activeWindow())
        return WindowOf(active);
    // With neither a pop-up nor an active widget window this may be null, which Key and Type take
    // as nobody to type to.
    return QGuiApplication::focusWindow();
}

// The point of the widget in its window; the hand moves there first, so that
// what follows the mouse (hover, a drop-down's highlight) sees it arrive.
QPoint MoveTo(QWidget* widget, QPoint pos, QWindow*& window)
{
    // QPoint(0, 0) counts as null, so it means the centre; a caller who wants the top left corner
    // passes (1, 1).
    if (pos.isNull())
        pos = widget->rect().center();
    window = WindowOf(widget);
    // The widget may lie deep inside its window, so the point goes by way of the screen: (50, 10)
    // in a widget placed at (30, 40) becomes (80, 50).
    QPoint local = window->mapFromGlobal(widget->mapToGlobal(pos));
    // QTest takes the null point for the window's centre.
    if (local.isNull())
        local = QPoint(1, 1);
    QTest::mouseMove(window, local);
    return local;
}

}  // namespace

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true at once
    // without running any events, and one met by the last round of events still counts.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents alone can leave objects given to deleteLater() alive; sending their events
        // here lets a condition see that a widget has gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void Click(QWidget* widget, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (widget == nullptr)
        return;
    QWindow* window = nullptr;
    const QPoint local = MoveTo(widget, pos, window);
    QTest::mouseClick(window, button, modifiers, local);
}

void DoubleClick(QWidget* widget, QPoint pos)
{
    if (widget == nullptr)
        return;
    QWindow* window = nullptr;
    const QPoint local = MoveTo(widget, pos, window);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, local);
}

void Hover(QWidget* widget, QPoint pos)
{
    if (widget == nullptr)
        return;
    QWindow* window = nullptr;
    MoveTo(widget, pos, window);
    QCoreApplication::processEvents();
}

void Drag(QWidget* widget, QPoint offset, QPoint pos)
{
    if (widget == nullptr)
        return;
    QWindow* window = nullptr;
    const QPoint local = MoveTo(widget, pos, window);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, local);
    // In steps, as a hand moves: what follows the mouse sees it travel.
    constexpr int kSteps = 4;
    // Multiplying before dividing makes the last step land exactly on the release point: an offset
    // of (40, 0) gives 10, 20, 30 and 40.
    for (int i = 1; i <= kSteps; ++i)
        QTest::mouseMove(window, local + offset * i / kSteps);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, local + offset);
    QCoreApplication::processEvents();
}

QWidget* KeyboardWidget()
{
    // A pop-up without a focus widget of its own gets the keys itself, so it is the answer rather
    // than the widget focused behind it.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (QWindow* window = KeyboardWindow())
        QTest::keyClick(window, key, modifiers);
}

void Type(const QString& text)
{
    for (const QChar ch : text) {
        // Looked up again for each character, because a key may open or close a pop-up or move to
        // another window; typing stops when no window is left.
        QWindow* window = KeyboardWindow();
        if (window == nullptr)
            return;
        QTest::keyClick(window, ch.toLatin1());
    }
}

void ClickAndType(QWidget* field, const QString& text)
{
    if (field == nullptr)
        return;
    // Near the end of the text: the caret goes after what the field holds.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(field)) {
        // A scroll area gets its mouse events on the viewport. The point is 4 pixels in from the
        // bottom right corner, and the lower bound of 1 keeps it from going negative or null in a
        // tiny box.
        QWidget* viewport = area->viewport();
        Click(viewport, QPoint(std::max(1, viewport->width() - 4), std::max(1, viewport->height() - 4)));
    } else {
        // A field 100 wide and 24 high is clicked at (96, 12).
        Click(field, QPoint(std::max(1, field->width() - 4), field->height() / 2));
    }
    Type(text);
}

bool ClickEntry(QAbstractItemView* view, const QString& text)
{
    if (view == nullptr || view->model() == nullptr)
        return false;
    QAbstractItemModel* model = view->model();
    // The search runs in the current cell's column, or in the first column when nothing is
    // current.
    const int column = view->currentIndex().isValid() ? view->currentIndex().column() : 0;
    // Starts at row 0 below the view's root and stops at the first hit; the whole text must match,
    // including case.
    const QModelIndexList found = model->match(model->index(0, column, view->rootIndex()), Qt::DisplayRole, text, 1,
                                               Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (found.isEmpty())
        return false;
    const QModelIndex index = found.front();
    // In sight: the whole row's height inside the list.
    auto shown = [&] {
        // The height must fit completely, but sideways only the centre has to show, so a row wider
        // than the list still counts as in sight.
        const QRect rect = view->visualRect(index);
        const QRect client = view->viewport()->rect();
        return !rect.isEmpty() && rect.top() >= client.top() && rect.bottom() <= client.bottom() &&
               client.contains(rect.center());
    };
    if (!shown()) {
        // Out of sight: the user types its first letters, and the list goes there.
        Type(text);
        if (!shown()) {
            qWarning("hands: entry \"%s\" out of sight at %d,%d %dx%d in %dx%d", qPrintable(text),
                     view->visualRect(index).x(), view->visualRect(index).y(), view->visualRect(index).width(),
                     view->visualRect(index).height(), view->viewport()->width(), view->viewport()->height());
            return false;
        }
    }
    // The rectangle is read again because typing may have scrolled the list; it is in viewport
    // coordinates, so the click goes to the viewport.
    Click(view->viewport(), view->visualRect(index).center());
    return true;
}

bool Choose(QComboBox* combo, const QString& text)
{
    if (combo == nullptr)
        return false;
    Click(combo);
    // The entry can be measured and clicked only once the list shows, so an unopened list ends the
    // choice here.
    if (!WaitFor([combo] { return combo->view()->isVisible(); }, 3000))
        return false;
    return ClickEntry(combo->view(), text);
}

bool IsDropDownOpen(const QComboBox* combo)
{
    return combo != nullptr && combo->view() != nullptr && combo->view()->isVisible();
}

namespace {

// Until the open list has closed. The list is watched, not its combo: an
// in-place combo goes with the editing that the choice ends, and a list that
// is gone counts as closed.
bool WaitForDropDownClosed(const QPointer<QWidget>& list)
{
    return WaitFor([list] { return list == nullptr || !list->isVisible(); }, 2000);
}

}  // namespace

bool WaitForDropDown(const QComboBox* combo, int timeoutMs)
{
    return WaitFor([combo] { return IsDropDownOpen(combo); }, timeoutMs);
}

bool OpenDropDown(QComboBox* combo)
{
    if (combo == nullptr)
        return false;
    QPoint at = combo->rect().center();
    if (combo->isEditable()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        // The style decides where the arrow lies, so it is asked for the rectangle instead of
        // assuming the right edge.
        at = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo).center();
    }
    Click(combo, at);
    return WaitForDropDown(combo);
}

bool ClickDropDownEntry(QComboBox* combo, const QString& text)
{
    if (!IsDropDownOpen(combo))
        return false;
    const int row = combo->findText(text, Qt::MatchExactly);
    if (row < 0)
        return false;
    QAbstractItemView* view = combo->view();
    QWidget* port = view->viewport();
    const QPoint entry = view->visualRect(combo->model()->index(row, combo->modelColumn())).center();
    // Nothing is scrolled here: an entry whose centre is out of sight gives false, whereas
    // ClickEntry would type its way to it.
    if (!port->rect().contains(entry))
        return false;
    // Taken before the click, since the choice may destroy the combo and its list; the QPointer
    // then turns null and the wait ends.
    const QPointer<QWidget> list(view->window());
    QWindow* window = nullptr;
    // Starts in the half away from the entry, so the mouse surely travels: in a viewport 100 high,
    // an entry at y 20 is approached from 98 and one at 80 from 1.
    MoveTo(port, QPoint(entry.x(), entry.y() < port->height() / 2 ? port->height() - 2 : 1), window);
    Click(port, entry);
    return WaitForDropDownClosed(list);
}

bool ChooseDropDownWithKeys(QComboBox* combo, int nDown, Qt::Key close)
{
    if (!IsDropDownOpen(combo))
        return false;
    const QPointer<QWidget> list(combo->view()->window());
    // The presses count from the row highlighted when the list opened, not from the top; with 0
    // only the closing key is sent.
    for (int i = 0; i < nDown; ++i)
        Key(Qt::Key_Down);
    Key(close);
    return WaitForDropDownClosed(list);
}

bool ClickOutsideDropDown(QComboBox* combo)
{
    if (!IsDropDownOpen(combo))
        return false;
    // The open list takes every click; one beside it closes it without a choice.
    const QPointer<QWidget> list(combo->view()->window());
    // For a list of 150 by 80 this is (170, 100) in its own coordinates, 20 pixels past its corner
    // both ways.
    Click(list, QPoint(list->width() + 20, list->height() + 20));
    return WaitForDropDownClosed(list);
}

void ClickCheckBox(QAbstractItemView* view, const QModelIndex& index)
{
    if (view == nullptr)
        return;
    // The style places the check box from the cell's rectangle, features, text and font, so these
    // are filled in as for drawing. As option.rect is in viewport coordinates, the box comes out
    // in them too.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.rect = view->visualRect(index);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    option.checkState = index.data(Qt::CheckStateRole).value<Qt::CheckState>();
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    Click(view->viewport(), box.center());
}

bool ChooseDate(QDateTimeEdit* edit, int nMonthsAhead, int nDay)
{
    if (edit == nullptr || !edit->calendarPopup())
        return false;
    // With its calendar pop-up on, the edit is drawn like a combo box, so the style's combo arrow
    // tells where to click.
    QStyleOptionComboBox option;
    option.initFrom(edit);
    option.subControls = QStyle::SC_ComboBoxArrow;
    const QRect arrow =
        edit->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, edit);
    Click(edit, arrow.center());
    QCalendarWidget* calendar = nullptr;
    // The lambda leaves the calendar it found in the outer variable, which the code after the wait
    // relies on being set.
    if (!WaitFor([&calendar] {
            QWidget* popup = QApplication::activePopupWidget();
            calendar = popup != nullptr ? popup->findChild<QCalendarWidget*>() : nullptr;
            return calendar != nullptr && calendar->isVisible();
        }, 3000))
        return false;
    // Found by the object name Qt gives the button inside QCalendarWidget; if it is missing, only
    // a request to move ahead by months fails.
    auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
    for (int i = 0; i < nMonthsAhead; ++i) {
        if (next == nullptr)
            return false;
        Click(next);
    }
    auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (days == nullptr)
        return false;
    // Six weeks are shown; a day from 8 to 21 is in them once, in the month shown.
    if (nDay < 8 || nDay > 21)
        return false;
    QAbstractItemModel* model = days->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            bool ok = false;
            if (model->data(index).toInt(&ok) == nDay && ok) {
                Click(days->viewport(), days->visualRect(index).center());
                return true;
            }
        }
    }
    return false;
}

bool ClickCell(QTreeWidget* list, int row, int column)
{
    if (list == nullptr || row < 0 || row >= list->topLevelItemCount())
        return false;
    // Row counts top-level items only, since the index is taken without a parent; child rows
    // cannot be reached this way.
    const QRect rect = list->visualRect(list->model()->index(row, column));
    if (rect.isEmpty() || !list->viewport()->rect().contains(rect.center()))
        return false;
    Click(list->viewport(), rect.center());
    return true;
}

bool ClickTab(QTabBar* tabs, const QString& text)
{
    if (tabs == nullptr)
        return false;
    // The first tab with exactly this text is clicked; tabText keeps an "&" that marks a shortcut,
    // so the caller has to include it.
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == text) {
            Click(tabs, tabs->tabRect(i).center());
            return true;
        }
    }
    return false;
}

// The runner in force is remembered before the body replaces it. Nested runners must therefore go
// in the reverse order of their making, or an older one is put back too early.
CModalHandsRunner::CModalHandsRunner() : m_pPrevious(&GetDialogRunner())
{
    SetDialogRunner(this);
}

CModalHandsRunner::~CModalHandsRunner()
{
    SetDialogRunner(m_pPrevious);
}

int CModalHandsRunner::Run(QDialog& dialog)
{
    ++m_nRuns;
    // Stays an empty function when no step is queued, which tests as false below, so the dialog is
    // simply rejected.
    Step step;
    if (!m_steps.empty()) {
        step = std::move(m_steps.front());
        m_steps.pop_front();
    }
    QPointer<QDialog> pDialog(&dialog);
    // Queued before exec() blocks, so it fires inside the dialog's event loop. With the dialog as
    // its context, the timer is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [this, pDialog, step] {
        // Also ends when the dialog has closed or gone by itself. If it stays visible but never
        // becomes active, the step is skipped and the dialog counts as left open.
        const bool shown = WaitFor([pDialog] {
            return pDialog == nullptr || !pDialog->isVisible() || QApplication::activeWindow() == pDialog;
        });
        if (pDialog != nullptr && pDialog->isVisible() && shown && step)
            step(*pDialog);
        if (pDialog != nullptr && pDialog->isVisible()) {
            ++m_nLeftOpen;
            // Closed as it stands: nothing may ask a question that waits.
            pDialog->done(QDialog::Rejected);
        }
    });
    return dialog.exec();
}

}  // namespace hands

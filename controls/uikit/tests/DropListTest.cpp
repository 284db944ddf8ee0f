#include "DropListCombo.h"
#include "DropListHands.h"
#include "UikitModule.h"
#include "UikitTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const std::vector<std::string> RoadNames = {
    "ADAM ROAD",       "ALBERT STREET",     "Ang Mo Kio Ave 1",  "ANG MO KIO AVE 3", "BEACH ROAD",
    "bencoolen street", "BUKIT TIMAH ROAD", "CAIRNHILL ROAD",    "DUNEARN ROAD",     "EAST COAST ROAD",
    "FARRER ROAD",      "GEYLANG ROAD",     "HAVELOCK ROAD",     "JALAN BESAR",      "KALLANG ROAD",
    "MARINA BOULEVARD", "MARINE PARADE ROAD", "NEWTON ROAD",     "ORCHARD ROAD",     "PASIR PANJANG ROAD",
    "QUEEN STREET",     "RIVER VALLEY ROAD", "SELEGIE ROAD",     "TANGLIN ROAD",     "UPPER THOMSON ROAD"};

QRect Screen()
{
    EnsureApplication();
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A frameless window holding a combo over the road rows, and a field after it.
struct CComboWindow {
    explicit CComboWindow(const QPoint& at, bool childMode = false, int rows = 10)
        : roads(MakeRoadRows(RoadNames)), source(&roads)
    {
        EnsureApplication();
        window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        window->setGeometry(at.x(), at.y(), 300, childMode ? 200 : 30);
        combo = new CDropListCombo(window.get());
        combo->setGeometry(0, 0, 200, 24);
        SetDlgCtrlID(combo, 1024);
        combo->GetDropList().SetChildMode(childMode);
        combo->GetDropList().SetVisibleRows(rows);
        combo->SetListSource(&source);
        other = new QLineEdit(window.get());
        other->setGeometry(210, 0, 80, 24);
        EXPECT_TRUE(ShowActive(*window));
        combo->setFocus();
    }

    CComboDropList& List() { return combo->GetDropList(); }
    QRect ComboRect() const { return QRect(combo->mapToGlobal(QPoint(0, 0)), combo->size()); }
    QRect ListRect() { return QRect(List().mapToGlobal(QPoint(0, 0)), List().size()); }
    QPoint RowPoint(int row) { return List().RowRect(row).center(); }

    CQueryArray roads;
    CVariantRowSet source;
    std::unique_ptr<QWidget> window;
    CDropListCombo* combo;
    QLineEdit* other;
};

void SendMouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(target, key, modifiers);
}

TEST(DropListCombo, HoldsOneItemForTheSelection)
{
    CComboWindow w(QPoint(100, 100));
    EXPECT_EQ(w.combo->GetCount(), static_cast<int>(RoadNames.size()));
    EXPECT_EQ(w.combo->SetCurSel(4), -1);
    EXPECT_EQ(w.combo->count(), 1);
    EXPECT_EQ(w.combo->currentText(), QStringLiteral("BEACH ROAD"));
    EXPECT_EQ(w.combo->GetCurSel(), 4);
    EXPECT_EQ(w.combo->SetCurSel(6), 4);
    EXPECT_EQ(w.combo->SelectString(0, "mar"), 15);
    EXPECT_EQ(w.combo->currentText(), QStringLiteral("MARINA BOULEVARD"));
    EXPECT_EQ(w.combo->FindStringExact(0, "MARINE PARADE ROAD"), 16);
    // Outside the source: no selection.
    EXPECT_EQ(w.combo->SetCurSel(-1), -1);
    EXPECT_EQ(w.combo->GetCurSel(), -1);
    EXPECT_EQ(w.combo->count(), 0);
    EXPECT_EQ(w.combo->SetCurSel(999), -1);
    EXPECT_EQ(w.combo->GetCurSel(), -1);

    // Without a source nothing is found or selected.
    w.combo->SetListSource(nullptr);
    EXPECT_EQ(w.combo->FindString(0, "A"), -1);
    EXPECT_EQ(w.combo->SelectString(0, "A"), -1);
    EXPECT_EQ(w.combo->GetCurSel(), -1);
    EXPECT_EQ(w.combo->GetCount(), 0);
    EXPECT_EQ(w.combo->AddString("X"), -1);
}

struct PlaceCase {
    const char* name;
    int comboY;  // from the screen's top
    int rows;
    bool downward;
    bool (*holds)(const QRect& list, const QRect& combo, const QRect& screen, int itemHeight);
};

class DropListPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(DropListPlacement, OpensWhereThereIsRoom)
{
    const PlaceCase& c = GetParam();
    const QRect s = Screen();
    CComboWindow w(QPoint(s.x() + 100, s.y() + (c.comboY >= 0 ? c.comboY : s.height() + c.comboY)), false, c.rows);
    w.combo->showPopup();
    ASSERT_TRUE(w.List().IsDropped());
    EXPECT_EQ(w.List().OpensDownward(), c.downward);
    const QRect list = w.ListRect();
    EXPECT_EQ(list.x(), w.ComboRect().x());
    EXPECT_EQ(list.width(), w.ComboRect().width());
    EXPECT_TRUE(c.holds(list, w.ComboRect(), s, w.List().GetItemHeight()))
        << list.y() << "+" << list.height() << " combo " << w.ComboRect().y();
    // Whole rows in it.
    EXPECT_EQ((list.height() - 2 * w.List().GetBorder()) % w.List().GetItemHeight(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DropListPlacement,
    ::testing::Values(
        PlaceCase{"Below", 100, 10, true,
                  [](const QRect& l, const QRect& c, const QRect&, int h) {
                      return l.y() == c.y() + c.height() && l.height() == 10 * h + 2;
                  }},
        PlaceCase{"AboveNearTheBottom", -40, 10, false,
                  [](const QRect& l, const QRect& c, const QRect&, int h) {
                      return l.y() + l.height() == c.y() && l.height() == 10 * h + 2;
                  }},
        // Too tall for either side: the roomier side, over the combo.
        PlaceCase{"RoomierBelow", 150, 200, true,
                  [](const QRect& l, const QRect& c, const QRect& s, int) {
                      return l.y() + l.height() == s.y() + s.height() - 1 && l.y() >= s.y() && l.y() < c.y();
                  }},
        PlaceCase{"RoomierAbove", -150, 200, false,
                  [](const QRect& l, const QRect& c, const QRect& s, int) {
                      return l.y() == s.y() + 1 && l.y() + l.height() <= s.y() + s.height() &&
                             l.y() + l.height() > c.y() + c.height();
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DropListCombo, KeysMoveTheSelectionAndCloseTheList)
{
    CComboWindow w(QPoint(100, 100));
    w.combo->SetCurSel(0);
    // Alt+Down opens; other keys with Alt are swallowed.
    Key(w.combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(w.List().IsDropped());
    EXPECT_EQ(w.combo->GetCurSel(), 0);
    Key(&w.List(), Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(w.combo->GetCurSel(), 0);

    // The arrow keys select as they move.
    Key(&w.List(), Qt::Key_Down);
    EXPECT_EQ(w.combo->GetCurSel(), 1);
    EXPECT_EQ(w.List().GetCurrentIndex(), 1);
    Key(&w.List(), Qt::Key_End);
    EXPECT_EQ(w.combo->GetCurSel(), 24);
    EXPECT_EQ(w.List().GetTopIndex(), 24 - w.List().GetVisibleRows() + 1);
    Key(&w.List(), Qt::Key_Down);
    EXPECT_EQ(w.combo->GetCurSel(), 24);  // stays on the last row
    Key(&w.List(), Qt::Key_PageUp);
    EXPECT_EQ(w.combo->GetCurSel(), 24 - (w.List().GetVisibleRows() - 1));
    Key(&w.List(), Qt::Key_Home);
    EXPECT_EQ(w.combo->GetCurSel(), 0);
    EXPECT_EQ(w.List().GetTopIndex(), 0);
    // The scroll bar pages as the keys do and leaves the selection alone.
    w.List().GetScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w.List().GetTopIndex(), w.List().GetVisibleRows() - 1);
    w.List().GetScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(w.List().GetTopIndex(), 25 - w.List().GetVisibleRows());
    EXPECT_EQ(w.combo->GetCurSel(), 0);
    Key(&w.List(), Qt::Key_Up);
    EXPECT_EQ(w.combo->GetCurSel(), 0);

    // Tab, Enter and Esc close the list and keep the selection.
    for (const Qt::Key closing : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape}) {
        w.combo->showPopup();
        ASSERT_TRUE(w.List().IsDropped());
        Key(&w.List(), Qt::Key_Down);
        const int selected = w.combo->GetCurSel();
        Key(&w.List(), closing);
        EXPECT_FALSE(w.List().IsDropped()) << closing;
        EXPECT_EQ(w.combo->GetCurSel(), selected) << closing;
        EXPECT_TRUE(w.combo->hasFocus()) << closing;
    }

    // With the list closed the arrows still select; Esc goes to the dialog.
    Key(w.combo, Qt::Key_Down);
    EXPECT_EQ(w.combo->GetCurSel(), 4);
    EXPECT_FALSE(w.List().IsDropped());
}

TEST(DropListCombo, TypeAheadFindsInAnyCaseShowsACaretAndForgets)
{
    CComboWindow w(QPoint(100, 100));
    // Long enough that a slow run does not forget in between.
    w.List().SetSearchTimeout(60000);
    w.combo->showPopup();
    ASSERT_TRUE(w.List().IsDropped());

    QTest::keyClicks(&w.List(), QStringLiteral("b"));
    EXPECT_EQ(w.combo->GetCurSel(), 4);  // BEACH ROAD
    EXPECT_EQ(w.List().GetTypedText(), "B");
    QTest::keyClicks(&w.List(), QStringLiteral("en"));
    EXPECT_EQ(w.combo->GetCurSel(), 5);  // bencoolen street
    // The typed text takes the row's spelling.
    EXPECT_EQ(w.List().GetTypedText(), "ben");

    // A grey caret just after the typed part.
    const QImage image = w.List().grab().toImage();
    const QRect row = w.List().RowRect(5);
    const int caretX = row.x() + QFontMetrics(w.List().font()).horizontalAdvance(QStringLiteral("ben")) + 1;
    EXPECT_EQ(image.pixelColor(caretX, row.center().y()), QColor(128, 128, 128));

    // A letter that continues no name: the next row of what was typed.
    QTest::keyClicks(&w.List(), QStringLiteral("z"));
    EXPECT_EQ(w.List().GetTypedText(), "ben");
    EXPECT_EQ(w.combo->GetCurSel(), 5);
    // Backspace goes back to the last row before that begins with the rest.
    QTest::keyClick(&w.List(), Qt::Key_Backspace);
    EXPECT_EQ(w.List().GetTypedText(), "BE");
    EXPECT_EQ(w.combo->GetCurSel(), 4);

    // After the pause the typed text is forgotten.
    w.List().SetSearchTimeout(100);
    QTest::keyClicks(&w.List(), QStringLiteral("a"));
    EXPECT_EQ(w.combo->GetCurSel(), 4);
    EXPECT_TRUE(ProcessEventsUntil([&] { return w.List().GetTypedText().empty(); }, 3000));
    w.List().SetSearchTimeout(60000);
    QTest::keyClicks(&w.List(), QStringLiteral("m"));
    EXPECT_EQ(w.combo->GetCurSel(), 15);
    EXPECT_EQ(w.List().GetTypedText(), "M");

    // The keys that close the list are not typed text.
    QTest::keyClick(&w.List(), Qt::Key_Return);
    EXPECT_FALSE(w.List().IsDropped());
    EXPECT_EQ(w.List().GetTypedText(), "M");
    EXPECT_EQ(w.combo->GetCurSel(), 15);

    // A single letter with no match forgets what was typed.
    QTest::keyClick(w.combo, Qt::Key_Backspace);
    EXPECT_EQ(w.List().GetTypedText(), "");
    QTest::keyClicks(w.combo, QStringLiteral("x"));
    EXPECT_EQ(w.List().GetTypedText(), "");
    EXPECT_EQ(w.combo->GetCurSel(), 15);
}

TEST(DropListCombo, ReleaseOnARowSelectsIt)
{
    CComboWindow w(QPoint(100, 100));
    w.combo->SetCurSel(2);
    w.combo->showPopup();
    CComboDropList& list = w.List();
    EXPECT_EQ(list.GetCurrentIndex(), 2);
    // The highlight follows the mouse.
    SendMouse(&list, QEvent::MouseMove, w.RowPoint(6), Qt::NoButton);
    EXPECT_EQ(list.GetCurrentIndex(), 6);
    EXPECT_EQ(w.combo->GetCurSel(), 2);
    SendMouse(&list, QEvent::MouseButtonPress, w.RowPoint(6), Qt::LeftButton);
    SendMouse(&list, QEvent::MouseButtonRelease, w.RowPoint(6), Qt::NoButton);
    EXPECT_EQ(w.combo->GetCurSel(), 6);
    EXPECT_FALSE(list.IsDropped());

    // A press outside the list closes it and selects nothing.
    w.combo->showPopup();
    SendMouse(&list, QEvent::MouseButtonPress, QPoint(-20, -20), Qt::LeftButton);
    EXPECT_FALSE(list.IsDropped());
    EXPECT_EQ(w.combo->GetCurSel(), 6);
}

TEST(DropListCombo, ReleaseBelowTheLastRowKeepsTheSelection)
{
    CComboWindow w(QPoint(100, 100));
    CQueryArray three = MakeRoadRows({"A ROAD", "B ROAD", "C ROAD"});
    CVariantRowSet few(&three);
    w.combo->SetListSource(&few);
    w.combo->SetCurSel(1);
    w.combo->showPopup();
    const QPoint empty = w.RowPoint(6);
    SendMouse(&w.List(), QEvent::MouseButtonPress, empty, Qt::LeftButton);
    SendMouse(&w.List(), QEvent::MouseButtonRelease, empty, Qt::NoButton);
    EXPECT_FALSE(w.List().IsDropped());
    EXPECT_EQ(w.combo->GetCurSel(), 1);
}

struct ScrollCase {
    const char* name;
    int below;  // pixels below the list's bottom (negative: above its top)
    int interval;
    int rowsMoved;  // by the first posted key
};

class DropListAutoScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(DropListAutoScroll, FasterTheFartherTheMouse)
{
    const ScrollCase& c = GetParam();
    CComboWindow w(QPoint(100, 100));
    CComboDropList& list = w.List();
    w.combo->SetCurSel(c.below > 0 ? 3 : 20);
    w.combo->showPopup();
    const int startTop = list.GetTopIndex();
    const int startCurrent = list.GetCurrentIndex();
    const int x = list.width() / 2;
    SendMouse(&list, QEvent::MouseButtonPress, w.RowPoint(startCurrent), Qt::LeftButton);
    const QPoint drag(x, c.below > 0 ? list.height() + c.below : c.below);
    SendMouse(&list, QEvent::MouseMove, drag, Qt::LeftButton);
    EXPECT_EQ(list.GetAutoScrollInterval(), c.interval);
    // The posted key moves the highlight without selecting.
    QCoreApplication::processEvents();
    EXPECT_EQ(list.GetCurrentIndex(), startCurrent + c.rowsMoved);
    EXPECT_EQ(w.combo->GetCurSel(), c.below > 0 ? 3 : 20);
    (void)startTop;
    SendMouse(&list, QEvent::MouseButtonRelease, drag, Qt::NoButton);
    EXPECT_FALSE(list.IsDropped());
    EXPECT_EQ(list.GetAutoScrollInterval(), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DropListAutoScroll,
                         ::testing::Values(ScrollCase{"OnePixelOneRowASecond", 1, 1000, 1},
                                           ScrollCase{"FiftyPixels", 50, 20, 1},
                                           ScrollCase{"HundredPixelsEveryTenMs", 100, 10, 1},
                                           ScrollCase{"FartherAPageEveryMs", 101, 1, 9},
                                           ScrollCase{"AboveTheTop", -10, 100, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DropListCombo, ResizedFromItsCornerKeepsThirtyPixelsAndSnapsToRows)
{
    CComboWindow w(QPoint(100, 100));
    w.combo->showPopup();
    CComboDropList& list = w.List();
    ASSERT_TRUE(list.IsResizable());
    const QRect start = w.ListRect();
    const QPoint grip(list.width() - 2, list.height() - 2);
    SendMouse(&list, QEvent::MouseButtonPress, grip, Qt::LeftButton);

    // Dragged almost shut: never below 30 by 30.
    const QPoint tiny = list.mapFromGlobal(start.topLeft() + QPoint(5, 5));
    SendMouse(&list, QEvent::MouseMove, tiny, Qt::LeftButton);
    EXPECT_EQ(w.ListRect().topLeft(), start.topLeft());
    EXPECT_GE(list.width(), 30);
    EXPECT_GE(list.height(), 30);

    // A height between rows is snapped to whole rows on release.
    const int h = list.GetItemHeight();
    const QPoint between = list.mapFromGlobal(start.topLeft() + QPoint(150, 4 * h + h / 2));
    SendMouse(&list, QEvent::MouseMove, between, Qt::LeftButton);
    EXPECT_EQ(list.width(), 151);
    SendMouse(&list, QEvent::MouseButtonRelease, between, Qt::NoButton);
    EXPECT_EQ(w.ListRect().topLeft(), start.topLeft());
    EXPECT_EQ((list.height() - 2 * list.GetBorder()) % h, 0);
    EXPECT_EQ(list.GetVisibleRows(), (list.height() - 2) / h);
    EXPECT_TRUE(list.IsDropped());

    // The next opening has as many rows.
    const int rows = list.GetVisibleRows();
    Key(&list, Qt::Key_Escape);
    w.combo->showPopup();
    EXPECT_EQ(list.GetVisibleRows(), rows);
}

TEST(DropListCombo, DraggedAboveTheComboTheListHangsAbove)
{
    CComboWindow w(QPoint(100, 300));
    w.combo->showPopup();
    CComboDropList& list = w.List();
    const QPoint grip(list.width() - 2, list.height() - 2);
    SendMouse(&list, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    const QPoint above = list.mapFromGlobal(w.ComboRect().topLeft() + QPoint(180, -100));
    SendMouse(&list, QEvent::MouseMove, above, Qt::LeftButton);
    EXPECT_FALSE(list.OpensDownward());
    EXPECT_EQ(w.ListRect().y() + w.ListRect().height(), w.ComboRect().y());
    SendMouse(&list, QEvent::MouseButtonRelease, above, Qt::NoButton);
    EXPECT_EQ(w.ListRect().y() + w.ListRect().height(), w.ComboRect().y());
}

TEST(DropListCombo, ChildModeListStaysBelowItsCombo)
{
    CComboWindow w(QPoint(100, 100), true, 5);
    CComboDropList& list = w.List();
    ASSERT_TRUE(list.IsCreated());
    EXPECT_TRUE(list.isVisible());
    EXPECT_FALSE(list.isWindow());
    EXPECT_FALSE(list.IsResizable());
    EXPECT_EQ(list.GetBorder(), 2);
    EXPECT_EQ(list.parentWidget(), w.window.get());
    EXPECT_EQ(w.ListRect().y(), w.ComboRect().y() + w.ComboRect().height());
    EXPECT_EQ(list.GetVisibleRows(), 5);

    // Leaving the combo takes the highlight away; the keys start from the combo.
    w.other->setFocus();
    EXPECT_EQ(list.GetCurrentIndex(), -1);
    w.combo->setFocus();
    Key(w.combo, Qt::Key_Down);
    EXPECT_EQ(w.combo->GetCurSel(), 0);
    EXPECT_EQ(list.GetCurrentIndex(), 0);
    for (const Qt::Key closing : {Qt::Key_Escape, Qt::Key_Return}) {
        Key(w.combo, closing);
        EXPECT_TRUE(list.isVisible());
        EXPECT_EQ(list.GetCurrentIndex(), -1);
        EXPECT_EQ(w.combo->GetCurSel(), 0);
        EXPECT_TRUE(w.combo->hasFocus());
    }
    // A click on a row selects it and the list stays.
    SendMouse(&list, QEvent::MouseButtonPress, w.RowPoint(3), Qt::LeftButton);
    SendMouse(&list, QEvent::MouseButtonRelease, w.RowPoint(3), Qt::NoButton);
    EXPECT_EQ(w.combo->GetCurSel(), 3);
    EXPECT_TRUE(list.isVisible());
    // Tab leaves the combo; the list stays without its highlight.
    w.combo->showPopup();
    Key(w.combo, Qt::Key_Tab);
    EXPECT_FALSE(w.combo->hasFocus());
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(list.GetCurrentIndex(), -1);

    // Disabled with its combo.
    w.combo->setEnabled(false);
    EXPECT_FALSE(list.isEnabled());
    w.combo->setEnabled(true);
    EXPECT_TRUE(list.isEnabled());
}

TEST(DropListCombo, ClickOnTheComboOpensAndClosesTheList)
{
    CComboWindow w(QPoint(100, 100));
    w.other->setFocus();
    QTest::mouseClick(w.combo, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_TRUE(w.combo->hasFocus());
    EXPECT_TRUE(w.List().IsDropped());
    // Leaving the combo closes its list.
    w.List().Close();
    w.combo->showPopup();
    w.other->setFocus();
    EXPECT_FALSE(w.List().IsDropped());
}

// The road combo by hand: a click opens the list, a click on a row takes it
// (a row out of sight is typed up to), the keys move the selection and Enter
// closes, and a click outside closes the list on the selection it has.
TEST(DropListCombo, ChosenByHandInThePopUpList)
{
    CComboWindow w(QPoint(100, 100));
    w.combo->SetCurSel(2);
    hands::Click(w.other);
    ASSERT_TRUE(hands::ChooseRow(w.combo, QStringLiteral("HAVELOCK ROAD")));
    EXPECT_EQ(w.combo->GetCurSel(), 12);
    EXPECT_EQ(w.combo->currentText(), QStringLiteral("HAVELOCK ROAD"));
    EXPECT_FALSE(w.List().IsDropped());
    EXPECT_EQ(hands::KeyboardWidget(), w.combo);

    hands::Click(w.combo);
    ASSERT_TRUE(w.List().IsDropped());
    hands::Key(Qt::Key_Down);
    hands::Key(Qt::Key_Down);
    hands::Key(Qt::Key_Return);
    EXPECT_FALSE(w.List().IsDropped());
    EXPECT_EQ(w.combo->GetCurSel(), 14);

    hands::Click(w.combo);
    ASSERT_TRUE(w.List().IsDropped());
    hands::Click(w.other);
    EXPECT_FALSE(w.List().IsDropped());
    EXPECT_EQ(w.combo->GetCurSel(), 14);
}

TEST(DropListCombo, ChosenByHandInTheListOfThePage)
{
    CComboWindow w(QPoint(100, 100), true, 5);
    hands::Click(w.other);
    ASSERT_TRUE(hands::ChooseRow(w.combo, QStringLiteral("BEACH ROAD")));
    EXPECT_EQ(w.combo->GetCurSel(), 4);
    EXPECT_EQ(hands::KeyboardWidget(), w.combo);
    // Out of sight: typed up to, then clicked.
    ASSERT_TRUE(hands::ChooseRow(w.combo, QStringLiteral("NEWTON ROAD")));
    EXPECT_EQ(w.combo->GetCurSel(), 17);
    EXPECT_TRUE(w.List().isVisible());
}

// A combo first shown when the user opens its tab: the tab widget holds its
// repaints back while it changes pages, just when the combo makes its list a
// window of its own; the list opened then is painted on the screen all the same.
TEST(DropListCombo, ListOfAComboOnAnotherTabIsPaintedOnTheScreen)
{
    EnsureApplication();
    CQueryArray roads = MakeRoadRows(RoadNames);
    CVariantRowSet source(&roads);
    QTabWidget window;
    window.setGeometry(100, 100, 320, 120);
    window.addTab(new QWidget, QStringLiteral("General"));
    auto* page = new QWidget;
    window.addTab(page, QStringLiteral("Address"));
    auto* combo = new CDropListCombo(page);
    combo->setGeometry(10, 10, 200, 24);
    combo->SetListSource(&source);
    ASSERT_TRUE(ShowActive(window));
    ASSERT_TRUE(hands::ClickTab(window.findChild<QTabBar*>(), QStringLiteral("Address")));
    hands::Click(combo);
    CComboDropList& list = combo->GetDropList();
    ASSERT_TRUE(list.IsDropped());
    hands::WaitFor([] { return false; }, 200);
    // What the screen shows of the list: its white rows and black frame.
    const QImage shown = list.screen()->grabWindow(list.winId()).toImage();
    ASSERT_FALSE(shown.isNull());
    const QRect row = list.RowRect(3);
    EXPECT_EQ(shown.pixelColor(row.x() + row.width() - 4, row.center().y()), QColor(255, 255, 255));
    EXPECT_EQ(shown.pixelColor(0, list.height() / 2), QColor(0, 0, 0));
}

}  // namespace

/*
 * Checks the tip window that shows a message at a control: its place and size, its time on the
 * screen, its replacement by a later message and the cases where it stays away. A test builds a
 * COwner, whose constructor creates the tip for its window, then calls ShowInfoTip for a field and
 * reads the tip back through GetInfoTip. That tip is state shared by the free functions, and it
 * goes with its owner window. The window must be active and the field focused before a show,
 * because a show without the focus leaves the tip hidden.
 */
#include "InfoTipWnd.h"
#include "UikitTestSupport.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A frameless owner window with one control at a place on the screen.
struct COwner {
    explicit COwner(const QRect& control)
    {
        EnsureApplication();
        window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        // The frameless window takes the control's rectangle and the field fills it from 0,0, so
        // the rectangle given is also the field's place on the screen, which the edge cases
        // compare with.
        window->setGeometry(control);
        field = new QLineEdit(window.get());
        field->setGeometry(0, 0, control.width(), control.height());
        CreateInfoTip(window.get());
        EXPECT_TRUE(ShowActive(*window));
        // The focus comes after the window is active: hasFocus() holds only in the active window,
        // and ShowInfoTip depends on the focus.
        field->setFocus();
    }
    std::unique_ptr<QWidget> window;
    QLineEdit* field;
};

QRect TipScreen()
{
    // The application must exist before the screen is asked for, since one test calls this ahead
    // of its COwner.
    EnsureApplication();
    return QGuiApplication::primaryScreen()->availableGeometry();
}

struct EdgeCase {
    const char* name;
    QRect control;  // on the screen
    // What must hold of the tip's rectangle (right and bottom exclusive).
    bool (*holds)(const QRect& tip, const QRect& control, const QRect& screen);
};

class InfoTipEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(InfoTipEdges, StaysOnTheScreen)
{
    const EdgeCase& c = GetParam();
    COwner owner(c.control);
    const QString text = QStringLiteral(" Invalid postal code ");
    ShowInfoTip(owner.field, text, 0);
    CInfoTipWnd* tip = GetInfoTip();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->isVisible());
    const QRect display = tip->GetDisplayRect();
    // Measured in the owner window's font with the text's spaces counted, so a text of 100 by 14
    // pixels must give a display rectangle of 103 by 17.
    const QRect measured = QFontMetrics(owner.window->font()).boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, text);
    // Margins of 2 and the borders: the size does not depend on the place.
    EXPECT_EQ(display.width(), measured.width() + 3);
    EXPECT_EQ(display.height(), measured.height() + 3);
    EXPECT_TRUE(c.holds(display, c.control, TipScreen())) << display.x() << "," << display.y() << " "
                                                       << display.width() << "x" << display.height();
    // The window stands one pixel above the display rectangle.
    EXPECT_EQ(tip->geometry().topLeft(), display.topLeft() - QPoint(0, 1));
}

// Far edges are computed as position plus size, since QRect::right() and bottom() give one less. A
// control at y 300 needs a tip that ends at 299. The cases at 2000 rest on a primary screen too
// small to hold the tip there.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfoTipEdges,
    ::testing::Values(
        EdgeCase{"JustAboveTheControl", QRect(300, 300, 120, 22),
                 [](const QRect& t, const QRect& c, const QRect&) {
                     return t.x() == c.x() && t.y() + t.height() == c.y() - 1;
                 }},
        // At the very top the tip moves down to the edge and covers the control.
        EdgeCase{"TopEdge", QRect(300, 0, 120, 22),
                 [](const QRect& t, const QRect& c, const QRect& s) {
                     return t.y() == s.y() && t.x() == c.x() && t.y() + t.height() > c.y();
                 }},
        // Near the right edge it shifts left to end at the screen's edge.
        EdgeCase{"RightEdge", QRect(2000, 300, 30, 22),
                 [](const QRect& t, const QRect& c, const QRect& s) {
                     return t.x() + t.width() == s.x() + s.width() && t.x() < c.x();
                 }},
        EdgeCase{"LeftEdge", QRect(-40, 300, 120, 22),
                 [](const QRect& t, const QRect&, const QRect& s) { return t.x() == s.x(); }},
        EdgeCase{"BottomEdge", QRect(300, 2000, 120, 22),
                 [](const QRect& t, const QRect&, const QRect& s) {
                     return t.y() + t.height() == s.y() + s.height();
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfoTip, RightEdgeCasesAreMovedToTheScreensRightEdge)
{
    // The control's left edge near the screen's right edge.
    const QRect s = TipScreen();
    // Taken from the real screen, so the control begins 30 pixels before the right edge at any
    // resolution, unlike the fixed 2000 above.
    COwner owner(QRect(s.x() + s.width() - 30, 300, 30, 22));
    ShowInfoTip(owner.field, QStringLiteral(" A longer message than the field "), 0);
    const QRect t = GetInfoTip()->GetDisplayRect();
    EXPECT_EQ(t.x() + t.width(), s.x() + s.width());
}

TEST(InfoTip, HidesItselfAfterItsTimeAndIsNeverActive)
{
    COwner owner(QRect(300, 300, 120, 22));
    CInfoTipWnd* tip = GetInfoTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetDisplayTime(), 3000);
    // Cut from 3000 to 80, so the time runs out well before the wait below gives up.
    tip->SetDisplayTime(80);
    ShowInfoTip(owner.field, QStringLiteral(" Invalid Input "), 0);
    ASSERT_TRUE(tip->isVisible());
    EXPECT_TRUE(tip->IsTimerRunning());
    EXPECT_FALSE(tip->isEnabled());
    EXPECT_TRUE(tip->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The field keeps the focus while the tip shows.
    EXPECT_TRUE(owner.field->hasFocus());
    EXPECT_TRUE(ProcessEventsUntil([&] { return !tip->isVisible(); }, 3000));
    EXPECT_FALSE(tip->IsTimerRunning());

    // No time: the tip stays until hidden.
    tip->SetDisplayTime(0);
    ShowInfoTip(owner.field, QStringLiteral(" Invalid Input "), 0);
    EXPECT_FALSE(tip->IsTimerRunning());
    HideInfoTip();
    EXPECT_FALSE(tip->isVisible());
}

TEST(InfoTip, SecondShowReplacesTheFirst)
{
    COwner owner(QRect(300, 300, 120, 22));
    auto* second = new QLineEdit(owner.window.get());
    second->setGeometry(0, 0, 40, 22);
    owner.window->resize(300, 60);
    second->move(200, 30);
    // A child added to a window already on the screen stays hidden until it is shown.
    second->show();
    CInfoTipWnd* tip = GetInfoTip();
    tip->SetDisplayTime(5000);
    ShowInfoTip(owner.field, QStringLiteral(" first "), 0);
    const QRect first = tip->GetDisplayRect();
    ShowInfoTip(second, QStringLiteral(" second message "), 1);
    EXPECT_EQ(tip->GetText(), QStringLiteral(" second message "));
    EXPECT_NE(tip->GetDisplayRect(), first);
    EXPECT_EQ(tip->GetDisplayRect().x(), second->mapToGlobal(QPoint(0, 0)).x());
    EXPECT_TRUE(tip->IsTimerRunning());
    // The info colour is the tooltip colour.
    EXPECT_EQ(tip->GetBackgroundColor(), RefFromColor(QApplication::palette().color(QPalette::ToolTipBase)));
    int visibleTips = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        visibleTips += qobject_cast<CInfoTipWnd*>(w) != nullptr && w->isVisible() ? 1 : 0;
    EXPECT_EQ(visibleTips, 1);
}

TEST(InfoTip, NothingWithoutATipAnOwnerOrTheFocus)
{
    EnsureApplication();
    {
        COwner owner(QRect(300, 300, 120, 22));
        ASSERT_NE(GetInfoTip(), nullptr);
    }
    // The owner took its tip with it.
    EXPECT_EQ(GetInfoTip(), nullptr);
    // With no tip in existence, showing and hiding must pass without effect, and a null owner must
    // create none.
    QLineEdit lonely;
    ShowInfoTip(&lonely, QStringLiteral(" x "), 0);
    HideInfoTip();
    CreateInfoTip(nullptr);
    EXPECT_EQ(GetInfoTip(), nullptr);

    COwner owner(QRect(300, 300, 120, 22));
    ShowInfoTip(nullptr, QStringLiteral(" x "), 0);
    EXPECT_FALSE(GetInfoTip()->isVisible());
    // The tip exists here and the control is valid, so the missing focus alone must keep it
    // hidden.
    owner.field->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    ShowInfoTip(owner.field, QStringLiteral(" x "), 0);
    EXPECT_FALSE(GetInfoTip()->isVisible());
}

}  // namespace

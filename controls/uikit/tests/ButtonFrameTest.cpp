/*
 * Tests the hover button and the group frame on real windows, by reading back their state, their
 * geometry and the pixels they draw. Each test builds its own CButtonWindow or CFrameWindow, whose
 * constructor makes sure of the application, lays out the controls at fixed places and shows the
 * window active, since hover and focus depend on that. The expected values follow from those fixed
 * places, so moving a control there changes what the tests must expect.
 */
#include "GroupFrame.h"
#include "HoverIconButton.h"
#include "UikitModule.h"
#include "UikitTestSupport.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QMoveEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct CButtonWindow {
    CButtonWindow()
    {
        EnsureApplication();
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 300, 80);
        // The window owns the button and the field as its children, so these raw pointers are good
        // only as long as the window.
        button = new CHoverIconButton(QStringLiteral("Update"), window.get());
        button->setGeometry(10, 10, 90, 30);
        next = new QLineEdit(window.get());
        next->setGeometry(120, 10, 90, 24);
        EXPECT_TRUE(ShowActive(*window));
    }

    void Enter()
    {
        // Sent straight to the button, so the test does not depend on where the real mouse pointer
        // stands.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(button->mapToGlobal(QPoint(5, 5))));
        QApplication::sendEvent(button, &enter);
    }
    QColor Pixel(int x, int y) const { return button->grab().toImage().pixelColor(x, y); }

    std::unique_ptr<QWidget> window;
    CHoverIconButton* button;
    QLineEdit* next;
};

TEST(HoverIconButton, FlatButtonShowsItsBorderOnlyWhileHovered)
{
    CButtonWindow w;
    w.button->SetFlat(true, true);
    const QColor face = w.button->palette().color(QPalette::Active, QPalette::Button);
    const QColor light = w.button->palette().color(QPalette::Active, QPalette::Light);
    // The point (0, 5) lies on the button's left edge, where the border is drawn: the face colour
    // there means no border, the light colour means a border.
    EXPECT_EQ(w.Pixel(0, 5), face);

    using EndHover = std::function<void(CButtonWindow&)>;
    // Each entry is one way for a hover to end; the name tells in a failure message which one was
    // running.
    const std::vector<std::pair<const char*, EndHover>> ends = {
        {"leave",
         [](CButtonWindow& b) {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(b.button, &leave);
         }},
        {"focus lost",
         [](CButtonWindow& b) {
             // The button has to hold the focus first, or giving it to the field would take
             // nothing from the button.
             b.button->setFocus();
             b.next->setFocus();
         }},
        {"disabled", [](CButtonWindow& b) { b.button->setEnabled(false); }},
        {"window deactivated",
         [](CButtonWindow&) {
             // The other window lives only until the lambda returns, so the hover must still be
             // off after it has gone again.
             QWidget other;
             other.setGeometry(400, 400, 40, 40);
             ShowActive(other);
         }},
    };
    for (const auto& [name, end] : ends) {
        // The case before may have left the button disabled or the window inactive, and either
        // would spoil the next hover.
        w.button->setEnabled(true);
        ASSERT_TRUE(ShowActive(*w.window));
        w.Enter();
        EXPECT_TRUE(w.button->IsMouseOnButton()) << name;
        EXPECT_EQ(w.Pixel(0, 5), light) << name;
        end(w);
        EXPECT_FALSE(w.button->IsMouseOnButton()) << name;
    }
    w.button->setEnabled(true);
    EXPECT_EQ(w.Pixel(0, 5), face);

    // Not flat: the classic border all the time, no hover state.
    w.button->SetFlat(false, true);
    w.Enter();
    EXPECT_FALSE(w.button->IsMouseOnButton());
}

TEST(HoverIconButton, DisablingTheFocusedButtonMovesTheFocusOn)
{
    CButtonWindow w;
    w.button->setFocus();
    ASSERT_TRUE(w.button->hasFocus());
    // The line edit is the other control in this window that takes the focus, so it must receive
    // it.
    w.button->setEnabled(false);
    EXPECT_FALSE(w.button->hasFocus());
    EXPECT_TRUE(w.next->hasFocus());
}

TEST(HoverIconButton, ColoursByIndex)
{
    CButtonWindow w;
    // The valid indexes are 0 to 5; 6 and -1 lie just outside on either side.
    EXPECT_EQ(w.button->SetColor(6, RGB(0, 0, 255)), CHoverIconButton::BTNST_INVALIDINDEX);
    EXPECT_EQ(w.button->SetColor(-1, RGB(0, 0, 255)), CHoverIconButton::BTNST_INVALIDINDEX);
    COLORREF color = 0;
    const COLORREF face = RefFromColor(w.button->palette().color(QPalette::Active, QPalette::Button));
    // The defaults alternate: 0, 2 and 4 give the button's face, 1, 3 and 5 the colour of its
    // text.
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(w.button->GetColor(i, &color), CHoverIconButton::BTNST_OK);
        EXPECT_EQ(color, i % 2 == 0 ? face : RefFromColor(w.button->palette().color(QPalette::ButtonText)));
    }

    // Blue captions and back: only the caption's pixels change.
    auto bluePixels = [&w] {
        // Only pure blue is counted. Pixels blended at the edges of the letters are not, so the
        // test asks for more than none and not for an exact number.
        const QImage image = w.button->grab().toImage();
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                blue += image.pixelColor(x, y) == QColor(0, 0, 255) ? 1 : 0;
        return blue;
    };
    const QImage before = w.button->grab().toImage();
    // In a COLORREF the low byte is red and the third byte blue, so 0xFF0000 is the QColor(0, 0,
    // 255) that bluePixels looks for.
    for (int index : {1, 3, 5})
        EXPECT_EQ(w.button->SetColor(index, 0xFF0000), CHoverIconButton::BTNST_OK);
    EXPECT_GT(bluePixels(), 0);
    // A point near the corner, away from the caption, stands for the background, which must keep
    // its colour.
    EXPECT_EQ(w.button->grab().toImage().pixelColor(2, 2), before.pixelColor(2, 2));
    w.button->SetDefaultColors(true);
    EXPECT_EQ(bluePixels(), 0);
    EXPECT_EQ(w.button->grab().toImage(), before);
}

TEST(HoverIconButton, ToggleAndIcons)
{
    CButtonWindow w;
    // A push button has no check state.
    w.button->SetCheck(1);
    EXPECT_EQ(w.button->GetCheck(), 0);

    w.button->setCheckable(true);
    QTest::mouseClick(w.button, Qt::LeftButton);
    EXPECT_EQ(w.button->GetCheck(), 1);
    EXPECT_TRUE(w.button->hasFocus());
    // Kept to compare with the picture after the second click, when focus and mouse are as before
    // and the check state differs.
    const QImage checked = w.button->grab().toImage();
    QTest::mouseClick(w.button, Qt::LeftButton);
    EXPECT_EQ(w.button->GetCheck(), 0);
    // Drawn pressed while checked.
    EXPECT_NE(w.button->grab().toImage(), checked);
    // A value other than 0 or 1 still checks the button, and it reads back as 1.
    w.button->SetCheck(2);
    EXPECT_EQ(w.button->GetCheck(), 1);
    w.button->SetCheck(0);
    EXPECT_EQ(w.button->GetCheck(), 0);

    // A second id of 0 is accepted, so one icon is enough; 999 is refused in either place, even
    // beside a good first id.
    EXPECT_EQ(w.button->SetIcon(184, 0), CHoverIconButton::BTNST_OK);
    EXPECT_EQ(w.button->SetIcon(184, 999), CHoverIconButton::BTNST_INVALIDRESOURCE);
    EXPECT_EQ(w.button->SetIcon(999, 0), CHoverIconButton::BTNST_INVALIDRESOURCE);
}

// A frame with controls inside, beside and across its border.
struct CFrameWindow {
    CFrameWindow()
    {
        EnsureApplication();
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 400, 200);
        // The order of creation is the sibling order that the walk test relies on, so these lines
        // cannot be rearranged freely.
        before = Edit(20, 30, 40);  // inside, made before the frame
        frame = new CGroupFrame(QStringLiteral("Formatted Address"), window.get());
        // The frame covers x 10 to 209 and y 10 to 109. The straddling field runs from x 150 to
        // 249 and crosses the right edge, beside starts at 250, and gap lies below at y 150.
        frame->setGeometry(10, 10, 200, 100);
        inside = Edit(20, 40, 80);
        straddling = Edit(150, 70, 100);
        beside = Edit(250, 40, 80);
        gap = Edit(20, 150, 60);
        last = Edit(120, 40, 60);  // inside, after one wholly outside
        EXPECT_TRUE(ShowActive(*window));
    }
    QLineEdit* Edit(int x, int y, int width)
    {
        auto* e = new QLineEdit(window.get());
        e->setGeometry(x, y, width, 22);
        return e;
    }
    std::unique_ptr<QWidget> window;
    CGroupFrame* frame;
    QLineEdit* before;
    QLineEdit* inside;
    QLineEdit* straddling;
    QLineEdit* beside;
    QLineEdit* gap;
    QLineEdit* last;
};

TEST(GroupFrame, EnablingShowingAndMovingCarryTheControlsInside)
{
    CFrameWindow f;
    f.last->setEnabled(false);  // disabled for a reason of its own

    f.frame->setEnabled(false);
    for (QLineEdit* e : {f.before, f.inside, f.last})
        EXPECT_FALSE(e->isEnabled());
    for (QLineEdit* e : {f.straddling, f.beside, f.gap})
        EXPECT_TRUE(e->isEnabled());
    // Enabling the frame enables every control inside, whatever it was.
    f.frame->setEnabled(true);
    for (QLineEdit* e : {f.before, f.inside, f.last})
        EXPECT_TRUE(e->isEnabled());

    f.frame->hide();
    EXPECT_FALSE(f.inside->isVisible());
    EXPECT_TRUE(f.straddling->isVisible());
    f.frame->show();
    EXPECT_TRUE(f.inside->isVisible());

    // Moving by (0, 0) moves nothing.
    f.frame->move(f.frame->pos());
    EXPECT_EQ(f.inside->pos(), QPoint(20, 40));
    // From (10, 10) to (40, 60) is a step of (30, 50), so inside goes from (20, 40) to (50, 90)
    // and before from (20, 30) to (50, 80). The straddling field is not wholly inside and stays.
    f.frame->move(40, 60);
    EXPECT_EQ(f.inside->pos(), QPoint(50, 90));
    EXPECT_EQ(f.before->pos(), QPoint(50, 80));
    EXPECT_EQ(f.straddling->pos(), QPoint(150, 70));
    EXPECT_EQ(f.beside->pos(), QPoint(250, 40));
    // Resizing alone moves nothing.
    f.frame->resize(150, 80);
    EXPECT_EQ(f.inside->pos(), QPoint(50, 90));

    // A parent disabled and enabled again leaves the frame's own state to it.
    f.frame->setEnabled(false);
    // The frame was disabled by itself, so enabling the window again must not count as enabling
    // the frame, which would enable the controls inside.
    f.window->setEnabled(false);
    f.window->setEnabled(true);
    EXPECT_FALSE(f.inside->isEnabled());
}

TEST(GroupFrame, WalkFlags)
{
    CFrameWindow f;
    auto walk = [&f] {
        std::vector<QWidget*> seen;
        // The callback's 1 keeps the walk going and is also the result at the end; the 7 shows
        // that the value reaches each call unchanged.
        const int result = f.frame->ForEachContained(
            [&seen](QWidget* w, std::intptr_t value) {
                EXPECT_EQ(value, 7);
                seen.push_back(w);
                return 1;
            },
            7);
        EXPECT_EQ(result, 1);
        return seen;
    };
    EXPECT_EQ(walk(), (std::vector<QWidget*>{f.before, f.inside, f.last}));
    f.frame->SetIncludePartly(true);
    EXPECT_EQ(walk(), (std::vector<QWidget*>{f.before, f.inside, f.straddling, f.last}));
    // In sibling order the walk starts after the frame and stops at the first
    // control wholly outside.
    f.frame->SetSiblingOrder(true);
    // The field made before the frame is left out. The walk ends at beside, so last is not reached
    // although it lies inside.
    EXPECT_EQ(walk(), (std::vector<QWidget*>{f.inside, f.straddling}));

    // A callback that stops the walk.
    int calls = 0;
    // The comma expression counts the call and returns 0, which ends the walk and becomes its
    // result. Two controls qualify with the flags set above, so a count of 1 proves the stop.
    EXPECT_EQ(f.frame->ForEachContained([&calls](QWidget*, std::intptr_t) { return ++calls, 0; }, 0), 0);
    EXPECT_EQ(calls, 1);
    // An empty callback gives 0 as well.
    EXPECT_EQ(f.frame->ForEachContained(nullptr, 0), 0);

    // Starts as true, so the first check proves that IsInside writes false for a control wholly
    // inside.
    bool partly = true;
    EXPECT_EQ(f.frame->IsInside(f.inside, &partly), 1);
    EXPECT_FALSE(partly);
    EXPECT_EQ(f.frame->IsInside(f.straddling, &partly), 1);
    EXPECT_TRUE(partly);
    EXPECT_EQ(f.frame->IsInside(f.beside, &partly), 0);
}

}  // namespace

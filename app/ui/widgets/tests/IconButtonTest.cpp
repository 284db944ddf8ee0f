// The self-drawing icon button: the hover edge of the flat look, pressed and
// disabled drawing, and where the icon goes.
#include "UiTestSupport.h"
#include "WidgetPicture.h"
#include "widgets/IconButton.h"

#include <QEnterEvent>
#include <QImage>
#include <QPixmap>
#include <memory>
#include <gtest/gtest.h>

namespace {

// Puts a 120 x 48 button with a red 32 x 32 icon in a shown frame. The palette gives each edge
// colour its own shade, so a single pixel tells which one was drawn.
class IconButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        m_pFrame = std::make_unique<QWidget>();
        m_pFrame->resize(200, 100);
        m_pButton = new CIconButton(m_pFrame.get());
        m_pButton->setGeometry(10, 10, 120, 48);
        QPalette pal = m_pButton->palette();
        pal.setColor(QPalette::Button, QColor(200, 200, 200));
        pal.setColor(QPalette::Light, QColor(255, 255, 255));
        pal.setColor(QPalette::Midlight, QColor(230, 230, 230));
        pal.setColor(QPalette::Dark, QColor(100, 100, 100));
        pal.setColor(QPalette::Shadow, QColor(0, 0, 0));
        m_pButton->setPalette(pal);
        // Follows setPalette because the default backgrounds come from the palette: the tests look
        // for its Button grey, 200, where no edge is drawn.
        m_pButton->SetDefaultInactiveBgColor();
        m_pButton->SetDefaultActiveBgColor();
        QPixmap red(32, 32);
        red.fill(QColor(255, 0, 0));
        // The out icon is null, yet the tests find red without the mouse over: the in icon stands
        // in for it.
        m_pButton->SetIcon(QIcon(red), QIcon(), 32, 32);
        m_pFrame->show();
    }

    // Renders the button alone, so pixels count from its own corner: (0, 0) to (119, 47) at a
    // device pixel ratio of 1.
    QImage Picture() const { return m_pButton->grab().toImage(); }
    void Enter()
    {
        // Sent directly, so the real mouse pointer plays no part. The button sits at (10, 10),
        // which makes its (5, 5) the frame's (15, 15).
        QEnterEvent event(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
        QCoreApplication::sendEvent(m_pButton, &event);
    }
    void Leave()
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(m_pButton, &event);
    }

    // Made once the application exists.
    std::unique_ptr<QWidget> m_pFrame;
    // Owned by its parent m_pFrame and deleted with it.
    CIconButton* m_pButton = nullptr;
};

TEST_F(IconButtonTest, FlatLookShowsAnEdgeOnlyWhileTheMouseIsOver)
{
    m_pButton->setText("Download");
    EXPECT_EQ(Picture().pixelColor(0, 0), QColor(200, 200, 200));
    Enter();
    EXPECT_TRUE(m_pButton->IsMouseOver());
    EXPECT_EQ(Picture().pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(Picture().pixelColor(119, 47), QColor(100, 100, 100));
    SaveWidgetPicture(*m_pButton, "IconButton-hover");
    Leave();
    EXPECT_FALSE(m_pButton->IsMouseOver());
    EXPECT_EQ(Picture().pixelColor(0, 0), QColor(200, 200, 200));
    // Leaving fast: the focus going elsewhere also ends the hover.
    Enter();
    m_pButton->setFocus();
    m_pFrame->setFocus();
    // Qt delivers focus changes only in an active window, which a test run may not have, so the
    // event is also sent by hand.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(m_pButton, &out);
    EXPECT_FALSE(m_pButton->IsMouseOver());
}

TEST_F(IconButtonTest, PressedDisabledAndNotFlat)
{
    m_pButton->setText("Download");
    // Pressed in the flat look: a sunken edge, the icon a pixel lower.
    m_pButton->setDown(true);
    const QImage pressed = Picture();
    // Dark and Light change corners compared with the hover edge.
    EXPECT_EQ(pressed.pixelColor(0, 0), QColor(100, 100, 100));
    EXPECT_EQ(pressed.pixelColor(119, 47), QColor(255, 255, 255));
    // At rest the icon starts at (3, 8), as (48 - 32) / 2 = 8. Pressed it starts at (4, 9), so row
    // 8 is still background and row 9 is red.
    EXPECT_EQ(pressed.pixelColor(4, 8), QColor(200, 200, 200));
    EXPECT_EQ(pressed.pixelColor(4, 9), QColor(255, 0, 0));
    m_pButton->setDown(false);

    // Not flat: the full raised edge, no hover.
    m_pButton->SetFlat(false);
    Enter();
    EXPECT_FALSE(m_pButton->IsMouseOver());
    const QImage raised = Picture();
    // This edge is two pixels deep: Light outside Midlight at the top left, Shadow outside Dark at
    // the bottom right.
    EXPECT_EQ(raised.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(raised.pixelColor(1, 1), QColor(230, 230, 230));
    EXPECT_EQ(raised.pixelColor(119, 47), QColor(0, 0, 0));
    EXPECT_EQ(raised.pixelColor(118, 46), QColor(100, 100, 100));
    SaveWidgetPicture(*m_pButton, "IconButton-raised");

    // Disabled: the icon greyed.
    m_pButton->setEnabled(false);
    // The middle of the icon: 3 + 16 across and 8 + 16 down.
    const QColor icon = Picture().pixelColor(3 + 16, 24);
    EXPECT_NE(icon, QColor(255, 0, 0));
    // Grey has red and green close together, while the plain icon's differ by 255.
    EXPECT_LT(std::abs(icon.red() - icon.green()), 60);
    SaveWidgetPicture(*m_pButton, "IconButton-disabled");
}

// Needs no fixture, since ComputeLayout is static and works on rectangles alone. With the icon
// beside it, the caption starts at 3 + 32 + 3 = 38; with the icon above, at 3 + 32 = 35 down. A
// centred icon starts at (120 - 32) / 2 = 44.
TEST(IconButtonLayoutTest, IconPlaces)
{
    const QRect rc(0, 0, 120, 48);
    const QSize icon(32, 32);
    struct Case {
        bool bCaption;
        int nAlign;
        bool bPressed;
        QRect rcIcon;
        int nCaptionLeft;
        int nCaptionTop;
    } cases[] = {
        {true, 0, false, {3, 8, 32, 32}, 38, 0},
        {true, 0, true, {4, 9, 32, 32}, 39, 1},
        {false, 0, false, {44, 8, 32, 32}, 0, 0}, // icon only: centred both ways
        {true, 1, false, {44, 3, 32, 32}, 0, 35},
        {false, 1, false, {44, 8, 32, 32}, 0, 0},
    };
    for (const Case& c : cases) {
        const CIconButtonLayout layout = CIconButton::ComputeLayout(rc, icon, true, c.bCaption, c.nAlign, c.bPressed);
        EXPECT_EQ(layout.rcIcon, c.rcIcon);
        EXPECT_EQ(layout.rcCaption.left(), c.nCaptionLeft);
        EXPECT_EQ(layout.rcCaption.top(), c.nCaptionTop);
    }
}

TEST_F(IconButtonTest, IconOnlyIsCentred)
{
    m_pButton->setText(QString());
    const QImage picture = Picture();
    // The centred icon covers 44 to 75 across and 8 to 39 down, so these are its first and last
    // pixels and the next two lie just outside.
    EXPECT_EQ(picture.pixelColor(44, 8), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(75, 39), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(43, 8), QColor(200, 200, 200));
    EXPECT_EQ(picture.pixelColor(76, 40), QColor(200, 200, 200));
}

} // namespace

// The layout of controls when their window is resized: the code parser, the
// layout rule, and hosts of each kind with markers and registered controls.
#include "UiTestSupport.h"
#include "properties/Geometry.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* text;
    bool bValid;
    std::uint16_t nFlags;
    float fX, fY, fCX, fCY;
};

TEST(GeometryParseTest, CodesAsTheParserReadsThem)
{
    const ParseCase cases[] = {
        {"CX+CY", true, GEOMETRY_CX | GEOMETRY_CY, 1, 1, 1, 1},
        {"X+Y", true, GEOMETRY_X | GEOMETRY_Y, 1, 1, 1, 1},
        {"X[0.5]", true, GEOMETRY_X, 0.5f, 1, 1, 1},
        {"CY[2]", true, GEOMETRY_CY, 1, 1, 1, 2},
        {"MX", true, GEOMETRY_X | GEOMETRY_PROP_X, 1, 1, 1, 1},
        {"MX[0]", true, GEOMETRY_X | GEOMETRY_PROP_X, 0, 1, 1, 1},
        // M makes every flag set so far proportional, not only its own.
        {"CX+MY", true, GEOMETRY_CX | GEOMETRY_Y | GEOMETRY_PROP_CX | GEOMETRY_PROP_Y, 1, 1, 1, 1},
        // An invalid "C" token stops the parse and keeps what came before.
        {"X+CZ+Y", false, GEOMETRY_X, 1, 1, 1, 1},
        {"CZ", false, 0, 1, 1, 1, 1},
        {"C", false, 0, 1, 1, 1, 1},
        // Other letters are ignored; empty tokens are skipped.
        {"Q+X+Z", true, GEOMETRY_X, 1, 1, 1, 1},
        {"++X++CY+", true, GEOMETRY_X | GEOMETRY_CY, 1, 1, 1, 1},
        {"", true, 0, 1, 1, 1, 1},
        // "x" takes the place of X and CX; a proportional code clears it.
        {"x+X+CX", true, GEOMETRY_HALF_X, 1, 1, 1, 1},
        {"y+MY", true, GEOMETRY_Y | GEOMETRY_PROP_Y, 1, 1, 1, 1},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        GeometryCodes codes;
        EXPECT_EQ(ParseGeometryCodes(c.text, codes), c.bValid);
        EXPECT_EQ(codes.nFlags, c.nFlags);
        EXPECT_FLOAT_EQ(codes.fX, c.fX);
        EXPECT_FLOAT_EQ(codes.fY, c.fY);
        EXPECT_FLOAT_EQ(codes.fCX, c.fCX);
        EXPECT_FLOAT_EQ(codes.fCY, c.fCY);
    }
    // Only the first 255 characters are read.
    GeometryCodes codes;
    EXPECT_TRUE(ParseGeometryCodes(std::string(255, '+') + "X", codes));
    EXPECT_EQ(codes.nFlags, 0);
}

struct LayoutCase {
    const char* code;
    QSize client;
    QRect expected;
};

TEST(GeometryLayoutTest, ControlsFollowTheClientSize)
{
    // A control designed at (10, 20) 30 x 40 in a client of 200 x 100.
    const QSize design(200, 100);
    const QPoint current(11, 22);
    const LayoutCase cases[] = {
        {"CX+CY", {260, 130}, {11, 22, 90, 70}},   // grows in both directions
        {"X+Y", {260, 130}, {70, 50, 30, 40}},     // keeps its distance to the corner
        {"X[0.5]", {260, 130}, {40, 22, 30, 40}},  // half the width change
        {"CY[2]", {260, 130}, {11, 22, 30, 100}},
        {"MX", {400, 100}, {220, 22, 30, 40}},     // proportional and by the change
        {"MX[0]", {400, 100}, {20, 22, 30, 40}},   // purely proportional
        {"MCX", {400, 100}, {11, 22, 260, 40}},
        {"CX+CY", {150, 80}, {11, 22, 30, 40}},    // never below the design size
        {"X+Y", {150, 80}, {-40, 0, 30, 40}},      // moves back with the negative change
        {"x", {260, 130}, {11, 22, 30, 40}},       // neither moves nor grows
        {"", {260, 130}, {11, 22, 30, 40}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.code);
        GeometryRecord record;
        record.rcDesign = QRect(10, 20, 30, 40);
        record.codes = ParseGeometryCodes(c.code);
        EXPECT_EQ(LayoutGeometryControl(record, current, c.client, design), c.expected);
    }
}

class GeometryHostTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }

    static QWidget* Control(QWidget* pParent, int nId, const QRect& rc)
    {
        auto* pControl = new QLabel(QStringLiteral("control"), pParent);
        pControl->setObjectName(QString::number(nId));
        pControl->setGeometry(rc);
        return pControl;
    }
    static QWidget* Marker(QWidget* pParent, QWidget* pMarker, const QString& text, const QRect& rc, bool bHide = true)
    {
        if (auto* pGroup = qobject_cast<QGroupBox*>(pMarker))
            pGroup->setTitle(text);
        else if (auto* pButton = qobject_cast<QAbstractButton*>(pMarker))
            pButton->setText(text);
        pMarker->setParent(pParent);
        pMarker->setObjectName("-1");
        pMarker->setGeometry(rc);
        if (bHide)
            pMarker->hide();
        return pMarker;
    }
};

TEST_F(GeometryHostTest, MarkersOnADialog)
{
    QDialog dialog;
    dialog.resize(300, 200);
    dialog.show();
    QWidget* pTree = Control(&dialog, 1007, {10, 10, 200, 150});
    QWidget* pButton = Control(&dialog, 1049, {220, 170, 70, 20});
    QWidget* pNested = Control(&dialog, 1050, {20, 20, 20, 20});
    QWidget* pPushed = Control(&dialog, 1051, {250, 10, 20, 20});
    QWidget* pShown = Control(&dialog, 1052, {250, 40, 20, 20});
    // Hidden group boxes are markers; the one visited last wins for a control
    // inside both.
    Marker(&dialog, new QGroupBox, "$Geometry:CX+CY", {0, 0, 215, 165});
    Marker(&dialog, new QGroupBox, "$Geometry:X", {15, 15, 30, 30});
    Marker(&dialog, new QCheckBox, "$Geometry:X+Y", {215, 165, 85, 35});
    // A hidden push button and a visible group box are no markers.
    Marker(&dialog, new QPushButton, "$Geometry:X+Y", {245, 5, 30, 30});
    QWidget* pVisible = Marker(&dialog, new QGroupBox, "$Geometry:X+Y", {245, 35, 30, 30}, false);
    EXPECT_FALSE(CGeometry::IsGeometryMarker(pVisible));

    CGeometry geometry(&dialog, GeometryHost::Dialog);
    geometry.InitGeometry();
    ASSERT_NE(geometry.FindRecord(1007), nullptr);
    EXPECT_EQ(geometry.FindRecord(1007)->codes.nFlags, GEOMETRY_CX | GEOMETRY_CY);
    EXPECT_EQ(geometry.FindRecord(1050)->codes.nFlags, GEOMETRY_X);
    EXPECT_EQ(geometry.FindRecord(1049)->codes.nFlags, GEOMETRY_X | GEOMETRY_Y);
    EXPECT_EQ(geometry.FindRecord(1051), nullptr);
    EXPECT_EQ(geometry.FindRecord(1052), nullptr);
    // A window of its own may not become smaller than designed.
    EXPECT_EQ(dialog.minimumSize(), QSize(300, 200));

    dialog.resize(400, 260);
    ProcessEventsUntil([&] { return pTree->width() == 300; }, 1000);
    EXPECT_EQ(pTree->geometry(), QRect(10, 10, 300, 210));
    EXPECT_EQ(pButton->geometry(), QRect(320, 230, 70, 20));
    EXPECT_EQ(pNested->geometry(), QRect(120, 20, 20, 20));
    EXPECT_EQ(pPushed->geometry(), QRect(250, 10, 20, 20));
    EXPECT_EQ(pShown->geometry(), QRect(250, 40, 20, 20));
}

TEST_F(GeometryHostTest, FormViewShrinksOnceAfterItWasLarger)
{
    QWidget frame;
    frame.resize(400, 300);
    auto* pView = new QWidget(&frame);
    QWidget& view = *pView;
    view.resize(200, 100);
    frame.show();
    QWidget* pButton = Control(&view, 1049, {150, 70, 40, 20});
    CGeometry geometry(&view, GeometryHost::FormView);
    geometry.InitGeometry();
    EXPECT_EQ(view.minimumSize(), QSize(0, 0));
    GeometryCodes codes;
    ASSERT_TRUE(ParseGeometryCodes("X+Y", codes));
    geometry.SetGeometry(1049, codes, &view);

    view.resize(180, 90); // smaller than designed from the start: nothing moves
    EXPECT_EQ(pButton->pos(), QPoint(150, 70));
    view.resize(250, 120);
    EXPECT_EQ(pButton->pos(), QPoint(200, 90));
    view.resize(180, 90); // once with the negative change
    EXPECT_EQ(pButton->pos(), QPoint(130, 60));
    view.resize(170, 80); // then left as it is
    EXPECT_EQ(pButton->pos(), QPoint(130, 60));
    EXPECT_EQ(geometry.CurrentSize(), QSize(200, 100));
}

TEST_F(GeometryHostTest, SetGeometryKeepsTheDesignAndSharedIdsShareARecord)
{
    QWidget frame;
    frame.resize(400, 300);
    auto* pPage = new QWidget(&frame);
    QWidget& page = *pPage;
    page.resize(200, 100);
    frame.show();
    QWidget* pFirst = Control(&page, -1, {10, 10, 50, 20});
    QWidget* pSecond = Control(&page, -1, {10, 50, 50, 20});
    CGeometry geometry(&page, GeometryHost::Page);
    geometry.InitGeometry();
    geometry.SetGeometry(-1, ParseGeometryCodes("CX"), &page);
    pFirst->move(30, 10);
    // A second registration replaces only the codes.
    geometry.SetGeometry(-1, ParseGeometryCodes("X"), &page);
    ASSERT_EQ(geometry.Records().size(), 1u);
    EXPECT_EQ(geometry.Records()[0].rcDesign, QRect(10, 10, 50, 20));
    page.resize(260, 100);
    EXPECT_EQ(pFirst->geometry(), QRect(70, 10, 50, 20));
    EXPECT_EQ(pSecond->geometry(), QRect(10, 50, 50, 20));
    geometry.RemoveGeometry(-1);
    EXPECT_TRUE(geometry.Records().empty());
}

} // namespace

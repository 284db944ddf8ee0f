// The receipt's page without a window: where its parts lie on a device, what
// it shows of outside text, and what ends up on the pixels.
#include "UiTestSupport.h"
#include "submitted/ReceiptLayout.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

CReceiptData Sample(bool bProjectOn, const std::string& type = "Submission")
{
    CReceiptData d;
    d.bProjectOn = bProjectOn;
    d.strProjectRef = "A1234-00001-2026";
    d.strSubmissionNo = "S2026-000042";
    d.strSubmissionDate = "05-Mar-2027 14:02:09";
    d.strSubmittedBy = "lim.ah.kow";
    d.strTypeText = type;
    return d;
}

// A page (A4 unless told) at the given resolution, white.
QImage Page(int nDpi, double dWidthMm = 210, double dHeightMm = 297)
{
    QImage image(static_cast<int>(dWidthMm / 25.4 * nDpi), static_cast<int>(dHeightMm / 25.4 * nDpi),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(nDpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(static_cast<int>(nDpi / 0.0254 + 0.5));
    image.fill(Qt::white);
    return image;
}

QImage Drawn(const CReceiptLayout& layout, int nDpi = 300)
{
    QImage image = Page(nDpi);
    QPainter painter(&image);
    layout.Draw(painter);
    painter.end();
    return image;
}

bool Dark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// Whether anything is drawn in the rectangle.
bool Ink(const QImage& image, const QRect& rc)
{
    for (int y = rc.top(); y <= rc.bottom(); ++y)
        for (int x = rc.left(); x <= rc.right(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                return true;
    return false;
}

class ReceiptLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

TEST_F(ReceiptLayoutTest, RowsAndFrameFollowTheProjectSwitch)
{
    struct Case {
        bool bProjectOn;
        std::vector<int> rows;
        int nFrameRows;
    };
    const Case cases[] = {{false, {7, 9, 11, 13}, 17}, {true, {7, 9, 11, 13, 15}, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bProjectOn);
        const CReceiptLayout layout(Sample(c.bProjectOn), QDate(2027, 3, 5));
        QImage page = Page(300);
        const CReceiptGeometry g = layout.Compute(page);
        std::vector<int> rows;
        std::vector<QString> labels;
        for (const auto& row : g.rows) {
            rows.push_back(row.nRow);
            labels.push_back(row.label);
            EXPECT_EQ(row.y, g.T + row.nRow * g.H);
        }
        EXPECT_EQ(rows, c.rows);
        std::vector<QString> expected = {"Submission Number :", "Submission Date :", "Submission By :",
                                         "Submission Type :"};
        if (c.bProjectOn)
            expected.insert(expected.begin(), "Project Reference No. :");
        EXPECT_EQ(labels, expected);
        EXPECT_EQ(g.rows.front().value, c.bProjectOn ? "A1234-00001-2026" : "S2026-000042");
        EXPECT_EQ(g.FrameBottom, g.T + c.nFrameRows * g.H);
        EXPECT_EQ(g.title, "SUBMISSION RECEIPT");
        EXPECT_EQ(g.dateText, "Date: 05/03/2027");
    }
}

TEST_F(ReceiptLayoutTest, MarginsAndUnitsAreThoseOfTheDevice)
{
    const CReceiptLayout layout(Sample(true));
    for (int nDpi : {96, 300, 1200}) {
        SCOPED_TRACE(nDpi);
        // A small page: only the device's units matter here.
        QImage page = Page(nDpi, 120, 60);
        const CReceiptGeometry g = layout.Compute(page);
        const int nMargin = static_cast<int>(std::lround(10 * nDpi / 25.4));
        EXPECT_EQ(g.L, nMargin);
        EXPECT_EQ(g.T, nMargin);
        EXPECT_EQ(g.R, page.width() - nMargin);
        EXPECT_EQ(g.B, page.height() - nMargin);
        // The title is a little taller than the page font and is the line unit.
        EXPECT_GE(g.H, g.nTextHeight);
        EXPECT_LT(g.H, g.nTextHeight * 3 / 2);
        // A 10-point font scales with the device.
        EXPECT_NEAR(g.nTextHeight, 10.0 / 72 * nDpi * 1.2, 10.0 / 72 * nDpi * 0.4);
        EXPECT_EQ(g.TitleY, g.T + g.H);
        EXPECT_EQ(g.DateRight, g.R - 2 * g.W);
        EXPECT_EQ(g.DateY, g.T + 4 * g.H);
        EXPECT_EQ(g.LineY, g.T + 5 * g.H);
        EXPECT_EQ(g.LabelX, g.L + 6 * g.W);
        EXPECT_EQ(g.ValueRight, g.R - 6 * g.W);
        // W is an ordinary character's width, not some wide glyph's.
        const QFontMetrics fm(layout.Font(), &page);
        EXPECT_GE(g.W, fm.horizontalAdvance(QLatin1Char('W')));
        EXPECT_GE(g.W, fm.horizontalAdvance(QLatin1Char('M')));
        EXPECT_LT(g.W, g.nTextHeight * 2);
    }
}

TEST_F(ReceiptLayoutTest, FrameIsFivePixelsInsideItsRectangleAndNothingBelow)
{
    for (bool bProjectOn : {false, true}) {
        SCOPED_TRACE(bProjectOn);
        const CReceiptLayout layout(Sample(bProjectOn));
        const QImage image = Drawn(layout);
        QImage page = Page(300);
        const CReceiptGeometry g = layout.Compute(page);
        const int xMid = (g.L + g.R) / 2;
        // Top and bottom edges, five rows each, inside the rectangle.
        for (int y = g.T; y < g.T + CReceiptLayout::kFramePen; ++y)
            EXPECT_TRUE(Dark(image, xMid, y)) << y;
        EXPECT_FALSE(Dark(image, xMid, g.T + CReceiptLayout::kFramePen));
        for (int y = g.FrameBottom - CReceiptLayout::kFramePen; y < g.FrameBottom; ++y)
            EXPECT_TRUE(Dark(image, xMid, y)) << y;
        EXPECT_FALSE(Dark(image, xMid, g.FrameBottom));
        EXPECT_FALSE(Dark(image, xMid, g.FrameBottom - CReceiptLayout::kFramePen - 1));
        // Left and right edges.
        const int yMid = (g.T + g.FrameBottom) / 2;
        EXPECT_TRUE(Dark(image, g.L, yMid));
        EXPECT_TRUE(Dark(image, g.L + 4, yMid));
        EXPECT_FALSE(Dark(image, g.L + 5, yMid));
        EXPECT_FALSE(Dark(image, g.L - 1, yMid));
        EXPECT_TRUE(Dark(image, g.R - 1, yMid));
        EXPECT_FALSE(Dark(image, g.R, yMid));
        // The margins and everything under the frame stay blank.
        EXPECT_FALSE(Ink(image, QRect(0, 0, image.width(), g.T)));
        EXPECT_FALSE(Ink(image, QRect(0, 0, g.L, image.height())));
        EXPECT_FALSE(Ink(image, QRect(0, g.FrameBottom, image.width(), image.height() - g.FrameBottom)));
        // The line under the date.
        EXPECT_TRUE(Ink(image, QRect(g.LineLeft, g.LineY, 1, 1)));
        EXPECT_TRUE(Ink(image, QRect(g.LineRight - 1, g.LineY, 1, 1)));
        EXPECT_FALSE(Ink(image, QRect(g.LineRight + 2, g.LineY, g.R - g.LineRight - 8, 1)));
    }
}

TEST_F(ReceiptLayoutTest, TextSitsOnItsEdges)
{
    const CReceiptLayout layout(Sample(true), QDate(2027, 3, 5));
    const QImage image = Drawn(layout);
    QImage page = Page(300);
    const CReceiptGeometry g = layout.Compute(page);
    const QFontMetrics fm(layout.Font(), &page);
    for (const auto& row : g.rows) {
        SCOPED_TRACE(row.label.toStdString());
        const QRect band(g.L + 6, row.y, g.R - g.L - 12, fm.height());
        // Labels start at L + 6W; values end at R - 6W.
        EXPECT_FALSE(Ink(image, QRect(band.left(), band.top(), g.LabelX - 1 - band.left(), band.height())));
        EXPECT_TRUE(Ink(image, QRect(g.LabelX, band.top(), fm.horizontalAdvance(row.label), band.height())));
        EXPECT_FALSE(Ink(image, QRect(g.ValueRight + 2, band.top(), band.right() - g.ValueRight - 2, band.height())));
        EXPECT_TRUE(Ink(image, QRect(g.ValueRight - fm.horizontalAdvance(row.value), band.top(),
                                     fm.horizontalAdvance(row.value), band.height())));
        // Nothing of the row reaches into the next.
        EXPECT_FALSE(Ink(image, QRect(band.left(), row.y + g.H + 1, band.width(), g.H - 2)));
    }
    // The title is centred under the top edge, the date right-aligned at R - 2W.
    const int nTitleHalf = QFontMetrics(layout.TitleFont(page), &page).horizontalAdvance(g.title) / 2;
    const int xMid = (g.L + g.R) / 2;
    const QRect titleBand(g.L + 6, g.TitleY, g.R - g.L - 12, g.H);
    EXPECT_TRUE(Ink(image, QRect(xMid - nTitleHalf, g.TitleY, 2 * nTitleHalf, g.H)));
    EXPECT_FALSE(Ink(image, QRect(titleBand.left(), g.TitleY, xMid - nTitleHalf - 2 - titleBand.left(), g.H)));
    EXPECT_FALSE(Ink(image, QRect(xMid + nTitleHalf + 2, g.TitleY, titleBand.right() - xMid - nTitleHalf - 2, g.H)));
    EXPECT_TRUE(Ink(image, QRect(g.DateRight - 2 * g.W, g.DateY, 2 * g.W, g.H)));
    EXPECT_FALSE(Ink(image, QRect(g.DateRight + 2, g.DateY, g.R - g.DateRight - 8, g.H)));
}

TEST_F(ReceiptLayoutTest, OutsideTextIsShownAsPlainTextOnOneRow)
{
    const struct {
        std::string in;
        QString out;
    } cases[] = {
        {"<b>x</b>", "<b>x</b>"},
        {"a\nb\tc\rd", "a b c d"},
        {"Tan\xE2\x80\xA8" "Ah", "Tan Ah"},  // a line separator
        {"Wong & Sons", "Wong & Sons"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CReceiptLayout::PlainText(c.in), c.out) << c.in;
}

TEST_F(ReceiptLayoutTest, ValueTooWideIsDrawnSmallerNeverOverItsLabel)
{
    for (std::size_t nLength : {std::size_t(60), std::size_t(400), std::size_t(3000)}) {
        SCOPED_TRACE(nLength);
        CReceiptData data = Sample(false);
        CReceiptData blank = data;
        data.strSubmittedBy = std::string(nLength, 'M');
        blank.strSubmittedBy.clear();
        const CReceiptLayout layout(data);
        const QImage image = Drawn(layout);
        const QImage without = Drawn(CReceiptLayout(blank));
        QImage page = Page(300);
        const CReceiptGeometry g = layout.Compute(page);
        const auto& row = g.rows[2];
        ASSERT_EQ(row.label, "Submission By :");
        const QFontMetrics fm(layout.Font(), &page);
        const int nLabelEnd = g.LabelX + fm.horizontalAdvance(row.label);
        // The label's part of the row and the gap after it are as without a value.
        const QRect labelPart(g.L + 6, row.y, nLabelEnd + g.W / 2 - g.L - 6, g.H);
        EXPECT_EQ(image.copy(labelPart), without.copy(labelPart));
        // The value is there, filling most of its room up to its right edge,
        // and nothing past it.
        const int nRoom = g.ValueRight - nLabelEnd - g.W;
        // The longest is too wide even at the smallest size: it is squeezed.
        if (nLength == 3000) {
            EXPECT_GT(QFontMetrics(layout.FittingFont(row.value, nRoom, page), &page).horizontalAdvance(row.value),
                      nRoom);
        }
        int nLeftmost = -1;
        for (int x = nLabelEnd + g.W / 2; x < g.ValueRight && nLeftmost < 0; ++x)
            if (Ink(image, QRect(x, row.y, 1, g.H)))
                nLeftmost = x;
        EXPECT_GE(nLeftmost, nLabelEnd + g.W - 2);
        EXPECT_LE(nLeftmost, nLabelEnd + g.W + nRoom / 4);
        EXPECT_TRUE(Ink(image, QRect(g.ValueRight - g.W, row.y, g.W, g.H)));
        EXPECT_FALSE(Ink(image, QRect(g.ValueRight + 2, row.y, g.R - g.ValueRight - 8, g.H)));
    }
    // A value that fits keeps the page font.
    const CReceiptLayout layout(Sample(false));
    QImage page = Page(300);
    EXPECT_EQ(layout.FittingFont("S2026-000042", 10000, page), layout.Font());
    const QFont smaller = layout.FittingFont(QString(200, 'M'), 1500, page);
    EXPECT_LT(smaller.pointSizeF(), layout.Font().pointSizeF());
    EXPECT_LE(QFontMetrics(smaller, &page).horizontalAdvance(QString(200, 'M')), 1500);
}

}  // namespace

#include "ReceiptLayout.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {

const char* const kTitle = "SUBMISSION RECEIPT";

int MmToDevice(int nMm, int nDpi)
{
    return static_cast<int>(std::lround(nMm * nDpi / 25.4));
}

// The widest advance among the printable ASCII characters: a font's own
// maximum width may be that of some wide glyph far beyond this page's text.
int WidestAdvance(const QFontMetrics& fm)
{
    int nWidest = 0;
    for (char c = 32; c < 127; ++c)
        nWidest = std::max(nWidest, fm.horizontalAdvance(QLatin1Char(c)));
    return nWidest;
}

}  // namespace

CReceiptLayout::CReceiptLayout(CReceiptData data, QDate today) : m_data(std::move(data)), m_today(today)
{
    m_font = QGuiApplication::font();
    m_font.setPointSize(kBasePointSize);
}

QString CReceiptLayout::PlainText(const std::string& text)
{
    QString s = QString::fromStdString(text);
    for (QChar& c : s)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return s;
}

QFont CReceiptLayout::TitleFont(QPaintDevice& device) const
{
    const int nHeight = QFontMetrics(m_font, &device).height();
    QFont title = m_font;
    if (nHeight > 0) {
        // The height grows by 17/16 of the page font's (whole device units).
        const double dScale = static_cast<double>(nHeight * 17 / 16) / nHeight;
        if (m_font.pixelSize() > 0)
            title.setPixelSize(std::max(1, static_cast<int>(std::lround(m_font.pixelSize() * dScale))));
        else
            title.setPointSizeF(m_font.pointSizeF() * dScale);
    }
    title.setWeight(QFont::Black);
    title.setStretch(104);
    return title;
}

QFont CReceiptLayout::FittingFont(const QString& text, int room, QPaintDevice& device) const
{
    QFont font = m_font;
    if (text.isEmpty())
        return font;
    const bool bPixels = font.pixelSize() > 0;
    double dSize = bPixels ? font.pixelSize() : font.pointSizeF();
    for (int nTry = 0; nTry < 40; ++nTry) {
        const int nWidth = QFontMetrics(font, &device).horizontalAdvance(text);
        if (nWidth <= room || room <= 0)
            break;
        // Down by the share that is too wide, and a little more for the rounding
        // of glyph widths at the smaller size.
        const double dNext = dSize * std::max(0.1, std::min(0.95, static_cast<double>(room) / nWidth));
        if (dNext < 1.0)
            break;
        dSize = dNext;
        if (bPixels)
            font.setPixelSize(std::max(1, static_cast<int>(dSize)));
        else
            font.setPointSizeF(dSize);
    }
    return font;
}

CReceiptGeometry CReceiptLayout::Compute(QPaintDevice& device) const
{
    CReceiptGeometry g;
    const QFontMetrics fm(m_font, &device);
    g.nTextHeight = fm.height();
    g.W = WidestAdvance(fm);
    g.L = MmToDevice(kMarginMm, device.logicalDpiX());
    g.T = MmToDevice(kMarginMm, device.logicalDpiY());
    g.R = device.width() - MmToDevice(kMarginMm, device.logicalDpiX());
    g.B = device.height() - MmToDevice(kMarginMm, device.logicalDpiY());
    g.title = QString::fromLatin1(kTitle);
    g.H = QFontMetrics(TitleFont(device), &device).height();
    g.TitleY = g.T + g.H;
    g.DateRight = g.R - 2 * g.W;
    g.DateY = g.T + 4 * g.H;
    g.dateText = QStringLiteral("Date: ") + m_today.toString(QStringLiteral("dd/MM/yyyy"));
    g.LineLeft = g.L + 2 * g.W;
    g.LineRight = g.R - 2 * g.W;
    g.LineY = g.T + 5 * g.H;
    g.LabelX = g.L + 6 * g.W;
    g.ValueRight = g.R - 6 * g.W;

    int nRow = 7;
    auto add = [&](const char* label, const std::string& value) {
        g.rows.push_back({nRow, g.T + nRow * g.H, QString::fromLatin1(label), PlainText(value)});
        nRow += 2;
    };
    if (m_data.bProjectOn)
        add("Project Reference No. :", m_data.strProjectRef);
    add("Submission Number :", m_data.strSubmissionNo);
    add("Submission Date :", m_data.strSubmissionDate);
    add("Submission By :", m_data.strSubmittedBy);
    add("Submission Type :", m_data.strTypeText);
    g.FrameBottom = g.T + (g.rows.back().nRow + 4) * g.H;
    return g;
}

void CReceiptLayout::Draw(QPainter& painter) const
{
    QPaintDevice* pDevice = painter.device();
    if (pDevice == nullptr)
        return;
    QPaintDevice& device = *pDevice;
    const CReceiptGeometry g = Compute(device);
    painter.save();
    painter.setPen(Qt::black);

    // Text is drawn by its top, as the layout places it.
    auto drawTop = [&](const QFont& font, int x, int y, const QString& text) {
        painter.setFont(font);
        painter.drawText(QPointF(x, y + QFontMetrics(font, &device).ascent()), text);
    };

    const QFont title = TitleFont(device);
    const int nTitleWidth = QFontMetrics(title, &device).horizontalAdvance(g.title);
    drawTop(title, (g.L + g.R) / 2 - nTitleWidth / 2, g.TitleY, g.title);

    const QFontMetrics fm(m_font, &device);
    drawTop(m_font, g.DateRight - fm.horizontalAdvance(g.dateText), g.DateY, g.dateText);

    // A one-pixel line on every device (on paper, the printer's thinnest).
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(g.LineLeft, g.LineY, g.LineRight, g.LineY);

    for (const CReceiptGeometry::Row& row : g.rows) {
        drawTop(m_font, g.LabelX, row.y, row.label);
        if (row.value.isEmpty())
            continue;
        // The value's room ends a character before its label does.
        const int nRoom = g.ValueRight - (g.LabelX + fm.horizontalAdvance(row.label) + g.W);
        const QFont font = FittingFont(row.value, nRoom, device);
        const QFontMetrics vm(font, &device);
        const int nWidth = vm.horizontalAdvance(row.value);
        if (nWidth <= nRoom || nRoom <= 0) {
            drawTop(font, g.ValueRight - nWidth, row.y, row.value);
        } else {
            // Still too wide at the smallest size: squeezed sideways, never cut.
            painter.save();
            painter.translate(g.ValueRight - nRoom, row.y + vm.ascent());
            painter.scale(static_cast<double>(nRoom) / nWidth, 1.0);
            painter.setFont(font);
            painter.drawText(QPointF(0, 0), row.value);
            painter.restore();
        }
    }

    // The frame lies inside its rectangle, as a region frame does. Smoothed,
    // so that a preview that shows the page smaller keeps all four edges.
    painter.setRenderHint(QPainter::Antialiasing);
    const int nWidth = g.R - g.L;
    const int nHeight = g.FrameBottom - g.T;
    painter.fillRect(g.L, g.T, nWidth, kFramePen, Qt::black);
    painter.fillRect(g.L, g.FrameBottom - kFramePen, nWidth, kFramePen, Qt::black);
    painter.fillRect(g.L, g.T, kFramePen, nHeight, Qt::black);
    painter.fillRect(g.R - kFramePen, g.T, kFramePen, nHeight, Qt::black);
    painter.restore();
}

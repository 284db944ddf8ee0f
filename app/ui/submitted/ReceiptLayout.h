#pragma once
// The one page of a submission receipt, laid out and drawn in the device units
// of whatever the painter draws on (a printer, the preview's printer, a PDF
// file or an image), with no window involved.

#include "ReceiptData.h"

#include <QDate>
#include <QFont>
#include <QString>
#include <vector>

class QPainter;
class QPaintDevice;

// Where everything of one receipt lies, in device units of one device.
struct CReceiptGeometry {
    struct Row {
        int nRow = 0;   // y = T + nRow * H
        int y = 0;      // the top of the row
        QString label;  // left-aligned at LabelX
        QString value;  // right-aligned at ValueRight
    };
    int L = 0, T = 0, R = 0, B = 0;  // margins (B is the page height less the bottom margin)
    int W = 0;                       // the widest character advance of the page font
    int nTextHeight = 0;             // the page font's height
    int H = 0;                       // the title's height: the line unit of the page
    int TitleY = 0;                  // T + H
    int DateRight = 0, DateY = 0;    // R - 2W, T + 4H
    int LineLeft = 0, LineRight = 0, LineY = 0;
    int LabelX = 0, ValueRight = 0;  // L + 6W, R - 6W
    int FrameBottom = 0;             // T + (last row + 4) * H
    QString title;
    QString dateText;  // "Date: dd/mm/yyyy"
    std::vector<Row> rows;
};

class CReceiptLayout {
public:
    static constexpr int kMarginMm = 10;      // left, top, right and bottom
    static constexpr int kFramePen = 5;       // the frame's width and height in device units
    static constexpr int kBasePointSize = 10;

    // `base` is the page font; without one, the application's font at 10 points.
    explicit CReceiptLayout(CReceiptData data, QDate today = QDate::currentDate());
    void SetFont(const QFont& base) { m_font = base; }
    const QFont& Font() const { return m_font; }
    const CReceiptData& Data() const { return m_data; }
    QDate Today() const { return m_today; }

    // Where the receipt lies on this device (the painter's device when drawing).
    CReceiptGeometry Compute(QPaintDevice& device) const;
    // Draws the receipt on the painter's device.
    void Draw(QPainter& painter) const;

    // The title's font on a device: the page font's height 17/16, black
    // weight, slightly wider.
    QFont TitleFont(QPaintDevice& device) const;
    // A value's font: the page font, made smaller until the text fits `room`.
    QFont FittingFont(const QString& text, int room, QPaintDevice& device) const;

    // The value shown for outside text: control characters become blanks, so a
    // value stays on its own row.
    static QString PlainText(const std::string& text);

private:
    CReceiptData m_data;
    QDate m_today;
    QFont m_font;
};

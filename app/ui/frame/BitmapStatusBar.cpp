/*
 * Builds the status bar from a message label that stretches and a permanent pane that paints
 * itself. SetText keeps the pane's text, widens the pane when the bitmap is to be shown, and asks
 * for a repaint; paintEvent then draws from the kept text.
 */
#include "BitmapStatusBar.h"

#include "CommandIds.h"
#include "Pictures.h"

#include <QLabel>
#include <QPainter>

namespace {

constexpr int kTextGap = 10;

}  // namespace

COutstandingPane::COutstandingPane(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QString::number(ID_INDICATOR_OUTSTANDING));
    m_nWidth = fontMetrics().horizontalAdvance(QString::fromLatin1(NO_OUTSTANDING_WIDTH_TEXT));
    setMinimumWidth(m_nWidth);
}

void COutstandingPane::SetText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (m_text == QLatin1String(OUTSTANDING_TEXT)) {
        // The text, the bitmap's square and the gap between them.
        m_nWidth = fontMetrics().horizontalAdvance(m_text) + height() + kTextGap;
        setMinimumWidth(m_nWidth);
        updateGeometry();
    }
    update();
}

QSize COutstandingPane::sizeHint() const
{
    return QSize(m_nWidth, fontMetrics().height() + 4);
}

void COutstandingPane::paintEvent(QPaintEvent*)
{
    // Blank unless an outstanding submission exists.
    if (m_text != QLatin1String(OUTSTANDING_TEXT))
        return;
    QPainter painter(this);
    const int nSide = height();
    painter.drawPixmap(QRect(0, 0, nSide, nSide), RenderPicture("bitmaps/245", QSize(nSide, nSide)));
    painter.setPen(palette().color(QPalette::WindowText));
    // Starts where the square and the gap end, at x = 30 for a height of 20.
    painter.drawText(QRect(nSide + kTextGap, 0, width() - nSide - kTextGap, height()), Qt::AlignLeft | Qt::AlignTop,
                     m_text);
}

CBitmapStatusBar::CBitmapStatusBar(QWidget* pParent) : QStatusBar(pParent)
{
    setObjectName(QString::number(AFX_IDW_STATUS_BAR));
    m_pMessage = new QLabel(QString::fromLatin1(IDLE_PROMPT_TEXT), this);
    m_pMessage->setObjectName(QString::number(ID_SEPARATOR));
    addWidget(m_pMessage, 1);
    m_pOutstanding = new COutstandingPane(this);
    addPermanentWidget(m_pOutstanding);
}

/*
 * Places its widgets by hand from a table of rectangles in a window of fixed size, with no layout
 * to move them. The constructor never sees the log: the caller fills the public string afterwards,
 * and showEvent copies it into the edit and scrolls to the top. A change made while the dialog is
 * visible therefore stays unseen until the next show event.
 */
#include "SyncSummaryDlg.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {

// The dialog's template, in dialog units.
constexpr QRect kDialog(0, 0, 316, 215);
constexpr QRect kLogEdit(7, 7, 302, 180);
constexpr QRect kCloseButton(259, 194, 50, 14);

// Dialog units to pixels with the font's average character width and height.
QRect ToPixels(const QFontMetrics& metrics, const QRect& units)
{
    const int nBaseX = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int nBaseY = metrics.height();
    // Multiplies before dividing, since integer division drops the fraction: at a base width of 7,
    // 50 units give 350 / 4 = 87 pixels, where 50 / 4 * 7 would give 84.
    return QRect(units.x() * nBaseX / 4, units.y() * nBaseY / 8, units.width() * nBaseX / 4,
                 units.height() * nBaseY / 8);
}

} // namespace

CSyncSummaryDlg::CSyncSummaryDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName("296");
    setWindowTitle(QStringLiteral("Synchronisation Summary"));
    const QFontMetrics metrics(font());

    m_pLog = new QPlainTextEdit(this);
    m_pLog->setObjectName("1299");
    m_pLog->setReadOnly(true);
    m_pLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pLog->setGeometry(ToPixels(metrics, kLogEdit));

    auto* pClose = new QPushButton(QStringLiteral("Close"), this);
    pClose->setObjectName("1");
    pClose->setDefault(true);
    pClose->setGeometry(ToPixels(metrics, kCloseButton));
    connect(pClose, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(ToPixels(metrics, kDialog).size());
}

void CSyncSummaryDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The edit shows lines; the log keeps the "\r\n" the text was given with.
    QString text = m_strLog;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_pLog->setPlainText(text);
    m_pLog->verticalScrollBar()->setValue(0);
}

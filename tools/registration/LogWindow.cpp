/*
 * Shows log lines in a read-only edit that the dialog owns as its child; AppendLine adds to it and
 * GetText gives back all it holds.
 */
#include "LogWindow.h"

#include "UikitModule.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

CLogWindow::CLogWindow(QWidget* parent) : QDialog(parent), m_pEdit(new QPlainTextEdit(this))
{
    SetDlgCtrlID(this, 138);
    setWindowTitle(QStringLiteral("LOG Messages"));
    setModal(false);
    SetDlgCtrlID(m_pEdit, 1065);
    m_pEdit->setReadOnly(true);
    m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_pEdit);
    resize(520, 300);
}

CLogWindow::~CLogWindow() = default;

void CLogWindow::AppendLine(const QString& line)
{
    QString text = line;
    // appendPlainText starts a new paragraph itself, so "done\r\n" is cut to "done" to avoid an
    // empty line after it. Line breaks inside the text stay.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    m_pEdit->appendPlainText(text);
}

QString CLogWindow::GetText() const
{
    return m_pEdit->toPlainText();
}

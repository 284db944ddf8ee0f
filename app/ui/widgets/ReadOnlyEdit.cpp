#include "ReadOnlyEdit.h"

#include <QKeyEvent>
#include <QPalette>

CReadOnlyEdit::CReadOnlyEdit(QWidget* pParent) : QPlainTextEdit(pParent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTabChangesFocus(true);
    setCursorWidth(0);
    setUndoRedoEnabled(false);
}

void CReadOnlyEdit::SetBkColor(const QColor& color)
{
    m_bkColor = color;
    QPalette pal = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, color);
        pal.setColor(group, QPalette::Window, color);
    }
    setPalette(pal);
}

void CReadOnlyEdit::SetTextColor(const QColor& color)
{
    m_textColor = color;
    QPalette pal = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Text, color);
    setPalette(pal);
}

void CReadOnlyEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Moves the focus on (tabChangesFocus).
        QPlainTextEdit::keyPressEvent(event);
        return;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The dialog's Cancel and default button.
        event->ignore();
        return;
    default:
        // Every other key is swallowed: nothing is typed, deleted or moved.
        event->accept();
        return;
    }
}

void CReadOnlyEdit::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // No caret, even where a style would draw one.
    setCursorWidth(0);
}

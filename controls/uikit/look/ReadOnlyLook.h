#pragma once
// A field that only shows its text looks as the platform shows a read-only
// field: the dialog's face behind the text, not an input field's white, so
// nobody tries to type into it. The text can still be selected and copied.
//
// One look for the suite: the main program's boxes and the registration
// program's locked fields take it from here (header only, so the main program
// takes it without the control library).

#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>

inline void SetReadOnlyFace(QWidget* pField)
{
    QPalette look = pField->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        look.setColor(group, QPalette::Base, look.color(group, QPalette::Button));
    pField->setPalette(look);
}

inline void SetReadOnlyLook(QLineEdit* pEdit)
{
    pEdit->setReadOnly(true);
    SetReadOnlyFace(pEdit);
}

inline void SetReadOnlyLook(QPlainTextEdit* pEdit)
{
    pEdit->setReadOnly(true);
    SetReadOnlyFace(pEdit);
}

inline void SetReadOnlyLook(QTextEdit* pEdit)
{
    pEdit->setReadOnly(true);
    SetReadOnlyFace(pEdit);
}

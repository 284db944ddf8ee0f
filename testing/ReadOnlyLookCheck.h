#pragma once
// A box that only shows its text, as a user sees it: read-only, and drawn on
// the dialog's face instead of an input field's white. One check for the
// tests of both programs, which give their boxes one look.

#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

// Whether a box (a line or a box of lines) takes no typing.
inline bool IsReadOnlyBox(const QWidget* pBox)
{
    if (const auto* pLine = qobject_cast<const QLineEdit*>(pBox))
        return pLine->isReadOnly();
    if (const auto* pLines = qobject_cast<const QPlainTextEdit*>(pBox))
        return pLines->isReadOnly();
    return false;
}

inline void ExpectReadOnlyLook(const QWidget* pBox)
{
    ASSERT_NE(pBox, nullptr);
    EXPECT_TRUE(IsReadOnlyBox(pBox));
    const QPalette& look = pBox->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        EXPECT_EQ(look.color(group, QPalette::Base), look.color(group, QPalette::Button)) << group;
    EXPECT_NE(look.color(QPalette::Active, QPalette::Base), QLineEdit().palette().color(QPalette::Active, QPalette::Base));
}

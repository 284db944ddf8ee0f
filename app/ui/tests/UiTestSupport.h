#pragma once
// A QApplication for the widget tests (offscreen, as CTest runs them).

#include "FreshAppFolder.h"
#include "IniFile.h"
#include "TestApplication.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

inline void EnsureApplication()
{
    EnsureTestApplication();
}

// A fresh installation reminds of the synchronisation a second after its window
// shows; tests that do not look at the reminder put it off, so that no real
// dialog opens under them.
inline void PostponeSyncReminder(const CFreshAppFolder& folder)
{
    CIniFile(folder.IniFile()).WriteString("Application", "NextSyncRemind_DateTime", "01-Jan-2099 00:00:00");
}

// A box that only shows its text (a line or a box of lines): read-only, and
// drawn on the dialog's face instead of an input field's white.
inline void ExpectReadOnlyLook(const QWidget* pEdit)
{
    ASSERT_NE(pEdit, nullptr);
    const auto* pLine = qobject_cast<const QLineEdit*>(pEdit);
    const auto* pLines = qobject_cast<const QPlainTextEdit*>(pEdit);
    EXPECT_TRUE((pLine != nullptr && pLine->isReadOnly()) || (pLines != nullptr && pLines->isReadOnly()));
    const QPalette& look = pEdit->palette();
    EXPECT_EQ(look.color(QPalette::Active, QPalette::Base), look.color(QPalette::Active, QPalette::Button));
    EXPECT_NE(look.color(QPalette::Active, QPalette::Base), QLineEdit().palette().color(QPalette::Active, QPalette::Base));
}

#pragma once
// A QApplication for the widget tests (offscreen, as CTest runs them).

#include "FreshAppFolder.h"
#include "IniFile.h"
#include "ReadOnlyLookCheck.h"
#include "TestApplication.h"
#include "workarea/RegistrationStarter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QWidget>

#include <string>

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

// The last argument the registration program gets from the main program: the
// main window it stays above.
inline std::string OwnerArgument(QWidget& window)
{
    return std::string(REGISTRATION_TRANSIENT_FOR) + std::to_string(window.winId());
}

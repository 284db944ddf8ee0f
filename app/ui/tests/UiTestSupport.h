#pragma once
// A QApplication for the widget tests (offscreen, as CTest runs them).

#include "FreshAppFolder.h"
#include "IniFile.h"
#include "TestApplication.h"

#include <QApplication>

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

#pragma once
// A QApplication for the widget tests (offscreen, as CTest runs them).

#include "FreshAppFolder.h"
#include "IniFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

inline void EnsureApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Runs the event loop until the condition holds or the time is up.
inline bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A fresh installation reminds of the synchronisation a second after its window
// shows; tests that do not look at the reminder put it off, so that no real
// dialog opens under them.
inline void PostponeSyncReminder(const CFreshAppFolder& folder)
{
    CIniFile(folder.IniFile()).WriteString("Application", "NextSyncRemind_DateTime", "01-Jan-2099 00:00:00");
}

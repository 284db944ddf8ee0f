/*
 * Supplies the one QApplication that widget tests share and lets them wait for events without
 * blocking the event loop.
 */
#include "TestApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <cerrno>

bool EnsureTestApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return false;
    // QApplication keeps references to argc and argv, so both must outlive this call.
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    new QApplication(argc, argv);  // lives as long as the process
    return true;
}

bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Handles pending events for at most about 20 ms before the condition and time are looked
        // at again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

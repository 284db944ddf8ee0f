#pragma once
// The widget application of a test program, and waiting on its events.

#include <functional>

class QWidget;

// Makes the process's QApplication, named after the test program, unless there
// is one (another test of the program made it). True when it was made now.
bool EnsureTestApplication();

// Runs the event loop until the condition holds or the time is up.
bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Shows the window and waits until it is the active window (an info tip shows
// only over the active window).
bool ShowActive(QWidget& window);

#pragma once
// A program the main window waits for (the registration program). While one
// runs, the main window takes no input but repaints, refuses to close, and
// its timers' work waits.

#include <functional>

// Counts a running child program for as long as it lives and tells the
// observer when the first starts and the last ends.
class CChildProgramScope {
public:
    CChildProgramScope();
    ~CChildProgramScope();
    CChildProgramScope(const CChildProgramScope&) = delete;
    CChildProgramScope& operator=(const CChildProgramScope&) = delete;
};

// How many child programs run now.
int GetChildProgramCount();
// Called with true when the first child program starts, false when the last
// has ended (the main frame disables and enables itself); empty: nobody.
void SetChildProgramObserver(std::function<void(bool bRunning)> observer);

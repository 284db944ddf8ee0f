/*
 * Keeps one count of the living scopes and calls the observer only when it goes from 0 to 1 or
 * back to 0, so nested scopes stay silent.
 */
#include "ChildProgram.h"

namespace {

int g_nRunning = 0;

std::function<void(bool)>& Observer()
{
    static std::function<void(bool)> observer;
    return observer;
}

}  // namespace

CChildProgramScope::CChildProgramScope()
{
    if (g_nRunning++ == 0 && Observer())
        Observer()(true);
}

CChildProgramScope::~CChildProgramScope()
{
    if (--g_nRunning == 0 && Observer())
        Observer()(false);
}

int GetChildProgramCount()
{
    return g_nRunning;
}

void SetChildProgramObserver(std::function<void(bool)> observer)
{
    Observer() = std::move(observer);
}

#pragma once
// Starts the project registration program and waits for it: "Project" for a
// project, "Sidemoor" for an ancillary project, in the application's BIN
// folder or where the code-file table's LOCATION for "Project.exe" or
// "Sidemoor.exe" puts it, with an argument list [verb, profile (, reference)]
// and, while the main window is on screen, "--transient-for=<its id>" last, so
// that the program's window stays above it as a dialog of its own would.
// While the program runs, and while the caller reads back what it left, the
// main window takes no input but repaints and cannot close; the waits run the
// event loop on timers, never sleeping.

#include "frame/ChildProgram.h"

#include <functional>
#include <string>
#include <vector>

// The verbs of the registration program's command line.
inline constexpr char REGISTRATION_NEW_PROJECT[] = "NEW_PROJ";
inline constexpr char REGISTRATION_NEW_PROJECT_REF[] = "NEW_PROJ_REF";
inline constexpr char REGISTRATION_EDIT_PROJECT[] = "EDIT_PROJ";
inline constexpr char REGISTRATION_VIEW_PROJECT[] = "VIEW_PROJ";
// The last argument: the window to stay above (its id in decimal digits).
inline constexpr char REGISTRATION_TRANSIENT_FOR[] = "--transient-for=";

inline constexpr char REGISTRATION_E8801_TEXT[] = "E8801 - Failed to launch %s!";

class CRegistrationStarter {
public:
    // How often a command reads back what the program left.
    static constexpr int kEditReads = 7;
    static constexpr int kNewReads = 20;
    static constexpr int kDefaultPollMs = 1000;

    CRegistrationStarter();
    ~CRegistrationStarter();
    CRegistrationStarter(const CRegistrationStarter&) = delete;
    CRegistrationStarter& operator=(const CRegistrationStarter&) = delete;

    // The program file (its code-file name) of a project type: "Project.exe"
    // for 0, "Sidemoor.exe" for 1, none for any other.
    static std::string ProgramOfType(int nType);
    // The program's path: <application path>/<BIN or LOCATION>/<name without ".exe">.
    static std::string ProgramPath(const std::string& strCodeFileName);

    // Starts the program and waits until it has ended; false, after
    // "E8801 - Failed to launch %s!" with the program file, when it could not
    // start (or there is none).
    bool Run(const std::string& strCodeFileName, const std::vector<std::string>& args);
    // Asks `found` up to nTimes, waiting the poll interval after each miss;
    // true as soon as it answers true.
    bool Poll(int nTimes, const std::function<bool()>& found);
    // How many times the last Poll of any starter asked.
    static int LastPollCount();

    // The wait between two reads (1000 ms; tests shorten it).
    static void SetPollInterval(int nMs);
    static int PollInterval();

private:
    void Wait(int nMs);

    CChildProgramScope m_scope;
};

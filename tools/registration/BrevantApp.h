#pragma once
// CBrevantApp: the registration program's application object. It reads the
// command line (an edit verb and the path of a profile file), keeps the
// view-only flag the control library and the pages consult, writes the
// program's log (a file and a hidden log window), keeps the one set of road
// rows every road combo of the program shares, and runs the main dialog.
//
// Run() is the whole start-up and exit, given the arguments after the program
// name; main() and the tests call it the same way. A refused command line ends
// it before anything loads (exit status 2); otherwise the main dialog runs
// (again on a profile dropped on it) and the status is 0 for Ok, 1 for Cancel.
//
// Started with "--transient-for=<window id>" (the main program's window), the
// dialog is kept above that window, as a dialog it owned would be: transient
// for it under a window manager.
//
// VARNEL_QUIT_WHEN_SHOWN closes the dialog as Cancel once it is shown;
// VARNEL_BREVANT_HEADLESS names a script that fills it and presses Ok
// (HeadlessScript.h).

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class CLogWindow;
class CVariantRowSet;
class QWindow;

// Exit status of the program.
enum EBrevantExit { BREVANT_EXIT_OK = 0, BREVANT_EXIT_CANCEL = 1, BREVANT_EXIT_USAGE = 2 };

class CBrevantApp {
public:
    // The program's name as started ("brevant", "Project", "Sidemoor"); it
    // names the log file. The object becomes the current application.
    explicit CBrevantApp(std::string strStartedAs = "brevant");
    ~CBrevantApp();
    CBrevantApp(const CBrevantApp&) = delete;
    CBrevantApp& operator=(const CBrevantApp&) = delete;

    // The application object of the process, nullptr when none exists.
    static CBrevantApp* Current();

    // Start-up, the main dialog and exit; the exit status. The arguments as
    // the process got them (bytes: one that is not UTF-8 is refused), or as
    // texts.
    int RunBytes(const QList<QByteArray>& arguments);
    int Run(const QStringList& arguments);

    // Takes the log file (emptied when above the limit) and makes the hidden
    // log window; the first step of Run.
    void StartLog();
    // One line of the log: the file and the log window.
    void LogLine(const std::string& text);
    void ShowLogWindow(bool bShow);
    bool IsLogWindowVisible() const;
    // The log window (nullptr before Run made it) and the log file.
    CLogWindow* GetLogWindow() const;
    std::string GetLogPath() const;

    // The road rows shared by every road combo; nullptr when the road table
    // has no row.
    CVariantRowSet* GetRoadRows();

    bool IsViewOnly() const { return m_bViewOnly; }

    // How the window named by "--transient-for" is found by its id: a window
    // of another process (QWindow::fromWinId), or nullptr where the platform
    // has none. Tests give a window of their own; empty: the platform's.
    using OwnerWindowLookup = std::function<std::unique_ptr<QWindow>(quint64 nId)>;
    static void SetOwnerWindowLookup(OwnerWindowLookup lookup);

private:
    struct CImpl;
    std::unique_ptr<CImpl> m_pImpl;
    std::string m_strStartedAs;
    bool m_bViewOnly = false;
};

// What the pages use of the application object; harmless without one (a page
// tested on its own logs nothing and has no road rows).
void BrevantLogLine(const std::string& text);
CVariantRowSet* BrevantRoadRows();

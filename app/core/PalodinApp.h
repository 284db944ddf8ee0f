#pragma once
// The application object of the main program: it refuses to start an outdated
// installation, keeps the program to one instance per user and application
// folder, reads the registry and the ini file into the configuration, creates
// the one document with its main frame, and serves About, Help Topics and
// Support. The start sequence runs without a screen when the workspace's
// factories are not installed, so tests drive it.

#include "AppConfig.h"
#include "FrameInterface.h"

#include <functional>
#include <memory>
#include <string>

class CPalodinDoc;

// How a start that did not reach the running program ended.
enum : int {
    START_EXIT_OK = 0,    // nothing wrong: a second start, or the user chose to download
    START_EXIT_ERROR = 1, // the start failed; its message has been shown
    START_EXIT_NOT_RUNNING = 3, // ActivateRunningInstance: no program runs on the installation
};

class CPalodinApp {
public:
    using FrameFactory = std::function<std::unique_ptr<CMainFrameInterface>(CPalodinApp&, CPalodinDoc&)>;
    using GuardFactory = std::function<std::unique_ptr<CInstanceGuard>(const std::string& strAppName,
                                                                       const std::string& strKey)>;

    // Creates the configuration with its defaults.
    CPalodinApp();
    virtual ~CPalodinApp();
    CPalodinApp(const CPalodinApp&) = delete;
    CPalodinApp& operator=(const CPalodinApp&) = delete;

    // The workspace: how the main frame and the single-instance guard are made.
    // Without a frame factory the document opens with no frame; without a
    // guard factory every start is a first start.
    void SetFrameFactory(FrameFactory factory) { m_frameFactory = std::move(factory); }
    void SetGuardFactory(GuardFactory factory) { m_guardFactory = std::move(factory); }

    // The start sequence. False ends the program at once; GetExitCode then says
    // whether that was an error.
    bool InitInstance();
    // Closes the help windows, frees the frame, the document and the
    // configuration. Returns the program's exit code.
    int ExitInstance();
    int GetExitCode() const { return m_nExitCode; }

    // Asks a program already running on this installation (the one whose
    // guard a second start would meet) to bring its window forward; opens
    // and changes nothing else. False when none holds the guard.
    bool ActivateRunningInstance();

    // The one open document; nullptr before it is opened and after it is closed.
    CPalodinDoc* GetDocument() const;
    CMainFrameInterface* GetMainFrame() const { return m_pFrame.get(); }

    bool ReadAppPath();
    bool LoadSettings();
    void SaveSettings();

    // The ini file: <application path>/BIN/Palodin.Ini.
    std::string GetIniPath() const;

    void OnAppAbout();
    void OnHelpTopics();
    void OnSupport();

    // The fixed name shared by the single-instance lock and socket.
    static const char* GetAppName() { return "varnel"; }

    CAppConfig* m_pConfig = nullptr;

private:
    bool PassForcedUpdateGate();
    bool CheckSingleInstance();
    static std::string GuardKey();
    void EndStart(int nExitCode) { m_nExitCode = nExitCode; }

    FrameFactory m_frameFactory;
    GuardFactory m_guardFactory;
    std::unique_ptr<CInstanceGuard> m_pGuard;
    std::unique_ptr<CPalodinDoc> m_pDoc;
    std::unique_ptr<CMainFrameInterface> m_pFrame;
    int m_nExitCode = START_EXIT_OK;
};

// The running application object (the last one built); nullptr when none.
CPalodinApp* GetPalodinApp();

// Ini file names.
inline constexpr char INI_FILE_NAME[] = "Palodin.Ini";

// Varnel, the main program: the application object runs the start sequence;
// a start that ends early gives its exit code (non-zero after an error).
#include "PalodinApp.h"
#include "sync/Downloads.h"
#include "Prompter.h"
#include "Workspace.h"
#include "dialogs/SubmissionProgressDlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Asked by scripts/run-suite before it touches the folder: a program already
// running on the installation is asked to come forward (status 0), else the
// status is START_EXIT_NOT_RUNNING; no window opens and nothing is changed.
constexpr char kActivateRunning[] = "--activate-running";

// scripts/run-suite holds a lock on the application folder from its check
// whether the program runs until this start holds its guard, and hands the
// descriptor to this start only. It is kept from the programs started later and
// let go once the start is through: a run waiting on the lock then finds this one.
constexpr char kStartLockFd[] = "VARNEL_START_LOCK_FD";

int TakeStartLock()
{
    const char* text = std::getenv(kStartLockFd);
    if (text == nullptr)
        return -1;
    const char* end = text + std::strlen(text);
    int fd = -1;
    const auto [last, error] = std::from_chars(text, end, fd);
    ::unsetenv(kStartLockFd);
    if (error != std::errc() || last != end || fd <= STDERR_FILENO || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        return -1;
    return fd;
}

void ReleaseStartLock(int fd)
{
    if (fd < 0)
        return;
    // The lock belongs to the open file, which the script shares: unlocked, not just closed.
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    const auto isActivateRunning = [](const char* arg) { return std::strcmp(arg, kActivateRunning) == 0; };
    if (argc > 1 && std::any_of(argv + 1, argv + argc, isActivateRunning)) {
        QCoreApplication core(argc, argv);
        CPalodinApp app;
        InstallInstanceGuard(app);
        return app.ActivateRunningInstance() ? START_EXIT_OK : START_EXIT_NOT_RUNNING;
    }

    const int nStartLock = TakeStartLock();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("varnel");
    // Unattended runs (VARNEL_MESSAGES=stderr: tests, the start-up benchmark).
    CStderrPrompter stderrPrompter;
    if (const char* mode = std::getenv("VARNEL_MESSAGES"); mode != nullptr && std::strcmp(mode, "stderr") == 0)
        SetPrompter(&stderrPrompter);

    CPalodinApp app;
    InstallWorkspace(app);
    InstallTemplateFormDownload();
    InstallSubmissionProgressDialog();
    int rc = 0;
    const bool bStarted = app.InitInstance();
    ReleaseStartLock(nStartLock);
    if (bStarted)
        rc = QApplication::exec();
    const int exitRc = app.ExitInstance();
    SetPrompter(nullptr);
    return rc != 0 ? rc : exitRc;
}

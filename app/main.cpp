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
#include <cstdlib>
#include <cstring>

namespace {

// Asked by scripts/run-suite before it touches the folder: a program already
// running on the installation is asked to come forward (status 0), else the
// status is START_EXIT_NOT_RUNNING; no window opens and nothing is changed.
constexpr char kActivateRunning[] = "--activate-running";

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
    if (app.InitInstance())
        rc = QApplication::exec();
    const int exitRc = app.ExitInstance();
    SetPrompter(nullptr);
    return rc != 0 ? rc : exitRc;
}

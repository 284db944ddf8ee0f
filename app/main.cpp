// Varnel, the main program: the application object runs the start sequence;
// a start that ends early gives its exit code (non-zero after an error).
#include "PalodinApp.h"
#include "sync/Downloads.h"
#include "Prompter.h"
#include "Workspace.h"
#include "dialogs/SubmissionProgressDlg.h"

#include <QApplication>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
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

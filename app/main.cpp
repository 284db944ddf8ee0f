// Varnel, the main program: the application object runs the start sequence;
// a start that ends early gives its exit code (non-zero after an error).
#include "PalodinApp.h"
#include "sync/Downloads.h"
#include "Prompter.h"
#include "Workspace.h"
#include "dialogs/SubmissionProgressDlg.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// For unattended runs (VARNEL_MESSAGES=stderr: tests, the start-up benchmark):
// every message goes to standard error and its default button answers.
class CStderrPrompter final : public CPrompter {
public:
    int Show(const std::string& text, unsigned type, const std::string&) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return DefaultAnswer(type);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("varnel");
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

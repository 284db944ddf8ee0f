// Varnel, the main program: the application object runs the start sequence;
// a start that ends early gives its exit code (non-zero after an error).
#include "PalodinApp.h"
#include "Workspace.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("varnel");
    CPalodinApp app;
    InstallWorkspace(app);
    if (!app.InitInstance())
        return app.ExitInstance();
    const int rc = QApplication::exec();
    const int exitRc = app.ExitInstance();
    return rc != 0 ? rc : exitRc;
}

#include "Workspace.h"

#include "Dialogs.h"
#include "MainFrame.h"
#include "PalodinApp.h"
#include "SingleInstance.h"

void InstallWorkspace(CPalodinApp& app)
{
    static CQtWorkspaceDialogs dialogs;
    SetWorkspaceDialogs(&dialogs);
    app.SetFrameFactory([](CPalodinApp& a, CPalodinDoc& doc) -> std::unique_ptr<CMainFrameInterface> {
        return std::make_unique<CMainFrame>(a, doc);
    });
    app.SetGuardFactory([](const std::string& strAppName, const std::string& strKey) -> std::unique_ptr<CInstanceGuard> {
        return std::make_unique<CSingleInstance>(strAppName, strKey);
    });
}

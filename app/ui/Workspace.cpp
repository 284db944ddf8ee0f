#include "Workspace.h"

#include "Dialogs.h"
#include "MainFrame.h"
#include "PalodinApp.h"
#include "SingleInstance.h"
#include "Utility.h"

#ifdef VARNEL_HAVE_LVSDK
#include "LVSDK.h"
#endif

void InstallWorkspace(CPalodinApp& app)
{
#ifdef VARNEL_HAVE_LVSDK
    // The service's address as the login library reads it.
    SetServerInfoReader(&GetUD_Server_Info_WithProtocol);
#endif
    static CQtWorkspaceDialogs dialogs;
    SetWorkspaceDialogs(&dialogs);
    app.SetFrameFactory([](CPalodinApp& a, CPalodinDoc& doc) -> std::unique_ptr<CMainFrameInterface> {
        return std::make_unique<CMainFrame>(a, doc);
    });
    app.SetGuardFactory([](const std::string& strAppName, const std::string& strKey) -> std::unique_ptr<CInstanceGuard> {
        return std::make_unique<CSingleInstance>(strAppName, strKey);
    });
}

/*
 * Connects the application object to the concrete Qt classes of the user interface. The views, the
 * main frame and the instance guard are registered as factories, so none of them is constructed
 * here but only when its factory is called. InstallWorkspace ends with InstallInstanceGuard, which
 * also works alone.
 */
#include "Workspace.h"

#include "Dialogs.h"
#include "FrameInterface.h"
#include "PalodinApp.h"
#include "SingleInstance.h"
#include "Utility.h"
#include "frame/DeferredIconStyle.h"
#include "frame/MainFrame.h"
#include "properties/PropertyFormView.h"
#include "submitted/SubmitTreeView.h"
#include "templates/TemplGroupTreeView.h"
#include "trees/ViewFactory.h"
#include "workarea/WorkTreeView.h"

#ifdef VARNEL_HAVE_LVSDK
#include "BinLibrary.h"
#include "LVSDK.h"

namespace {

// The service's address as the login library reads it; the library is opened
// only when the address is wanted.
int ReadServerInfo(char* buffer)
{
    // When the export cannot be resolved the result is -1 and the buffer is not written.
    const auto pfnRead = VARNEL_BIN_EXPORT(LVSDK_LIBRARY_FILE, GetUD_Server_Info_WithProtocol);
    return pfnRead != nullptr ? pfnRead(buffer) : -1;
}

}  // namespace
#endif

void InstallWorkspace(CPalodinApp& app)
{
#ifdef VARNEL_HAVE_LVSDK
    SetServerInfoReader(&ReadServerInfo);
#endif
    CDeferredIconStyle::Install();
    // Static, because only its address is handed over and the object has to outlive this call.
    static CQtWorkspaceDialogs dialogs;
    SetWorkspaceDialogs(&dialogs);
    // The area panes, one factory each; an area without one shows a placeholder.
    SetViewFactory(AREA_WORK, [](CPalodinDoc& doc, QWidget* pParent) -> CPalodinView* {
        return new CWorkTreeView(doc, pParent);
    });
    SetViewFactory(AREA_SUBMITTED, [](CPalodinDoc& doc, QWidget* pParent) -> CPalodinView* {
        return new CSubmitTreeView(doc, pParent);
    });
    SetViewFactory(AREA_PROPERTIES, [](CPalodinDoc& doc, QWidget* pParent) -> CPalodinView* {
        return new CPropertyFormView(doc, pParent);
    });
    SetViewFactory(AREA_TEMPLGROUP, [](CPalodinDoc& doc, QWidget* pParent) -> CPalodinView* {
        return new CTemplGroupTreeView(doc, pParent);
    });
    app.SetFrameFactory([](CPalodinApp& a, CPalodinDoc& doc) -> std::unique_ptr<CMainFrameInterface> {
        return std::make_unique<CMainFrame>(a, doc);
    });
    InstallInstanceGuard(app);
}

void InstallInstanceGuard(CPalodinApp& app)
{
    app.SetGuardFactory([](const std::string& strAppName, const std::string& strKey) -> std::unique_ptr<CInstanceGuard> {
        return std::make_unique<CSingleInstance>(strAppName, strKey);
    });
}

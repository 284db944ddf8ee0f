/*
 * Runs the registration program from its arguments to its exit status. Run turns texts into bytes
 * for RunBytes, which opens the log, parses the command line, picks up an optional headless script
 * and then runs the main dialog, with a new one for a profile dropped on it. The pages reach the
 * application object through the free functions at the end, by way of the global pointer that the
 * constructor sets, so the object has to exist while they log or ask for road rows. The road rows
 * are fetched on first request and kept for the object's life.
 */
#include "BrevantApp.h"

#include "BrevantCommandLine.h"
#include "BrevantDlg.h"
#include "BrevantLog.h"
#include "BrevantStrings.h"
#include "HeadlessScript.h"
#include "ListSearch.h"
#include "LogText.h"
#include "LogWindow.h"
#include "Prompter.h"
#include "UikitModule.h"
#include "XLVSdk.h"

#include <QDialog>
#include <QWindow>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

// Set by the constructor to the newest object; not owned.
CBrevantApp* g_pCurrent = nullptr;
CBrevantApp::OwnerWindowLookup g_ownerWindowLookup;

std::unique_ptr<QWindow> FindOwnerWindow(quint64 nId)
{
    if (g_ownerWindowLookup)
        return g_ownerWindowLookup(nId);
    return std::unique_ptr<QWindow>(QWindow::fromWinId(static_cast<WId>(nId)));
}

// The dialog's own window is made now, so that it is transient for the owner
// from its first showing: the window manager reads that when it maps it.
void StayAbove(QDialog& dialog, QWindow* pOwner)
{
    if (pOwner == nullptr)
        return;
    // winId creates the native window; before that windowHandle can be null and there would be
    // nothing to set the owner on.
    dialog.winId();
    if (QWindow* pWindow = dialog.windowHandle())
        pWindow->setTransientParent(pOwner);
}

constexpr char kRoadQuery[] = "SELECT ROAD_CODE, ROAD_NAME FROM UD_ROAD order by ROAD_NAME";

// In a headless run nobody answers: every message goes to the log and to
// standard error and takes its default answer.
class CHeadlessPrompter final : public CPrompter {
public:
    // The former prompter is taken in the initialiser, before SetPrompter(this) in the body; the
    // other way round m_previous would be this object and the destructor could not restore the
    // former one.
    CHeadlessPrompter() : m_previous(GetPrompter()) { SetPrompter(this); }
    ~CHeadlessPrompter() override { SetPrompter(&m_previous); }
    CHeadlessPrompter(const CHeadlessPrompter&) = delete;
    CHeadlessPrompter& operator=(const CHeadlessPrompter&) = delete;

    int Show(const std::string& text, unsigned type, const std::string&) override
    {
        BrevantLogLine("Message: " + text);
        // A message may carry a path or a name from outside: one line on
        // standard error too, escaped as the log escapes it.
        std::fprintf(stderr, "%s\n", EscapeLogText(text).c_str());
        return DefaultAnswer(type);
    }

private:
    CPrompter& m_previous;
};

}  // namespace

struct CBrevantApp::CImpl {
    CBrevantLog log;
    std::unique_ptr<CLogWindow> logWindow;
    CAppDB* pAppDB = nullptr;
    // The road rows: queried once per process, when the first road combo asks.
    CQueryArray roadArray;
    // Points at roadArray, so it is declared after it and destroyed before it.
    CVariantRowSet roadRows{&roadArray};
    bool bRoadsQueried = false;
};

// The program's pictures live in this static library.
static void InitBrevantResources()
{
    // Q_INIT_RESOURCE must stand outside any namespace, hence this global function. Without the
    // call the linker can drop the resource object from a static library.
    Q_INIT_RESOURCE(brevant);
}

CBrevantApp::CBrevantApp(std::string strStartedAs)
    : m_pImpl(std::make_unique<CImpl>()), m_strStartedAs(std::move(strStartedAs))
{
    InitBrevantResources();
    g_pCurrent = this;
    RegisterBrevantStrings();
}

CBrevantApp::~CBrevantApp()
{
    // A newer object may have taken the pointer since; ending an older one must not clear it.
    if (g_pCurrent == this)
        g_pCurrent = nullptr;
}

void CBrevantApp::SetOwnerWindowLookup(OwnerWindowLookup lookup)
{
    g_ownerWindowLookup = std::move(lookup);
}

CBrevantApp* CBrevantApp::Current()
{
    return g_pCurrent;
}

int CBrevantApp::Run(const QStringList& arguments)
{
    QList<QByteArray> bytes;
    for (const QString& argument : arguments)
        bytes << argument.toUtf8();
    return RunBytes(bytes);
}

int CBrevantApp::RunBytes(const QList<QByteArray>& arguments)
{
    CImpl& d = *m_pImpl;
    StartLog();
    LogLine("START: ----------------------------------");
    LogLine("Command Line: " + CBrevantCommandLine::DescribeBytes(arguments));

    // Shared by the refused and the normal exit. It writes the last log line before the database
    // object is reset; that object is still nullptr when the command line was refused, as
    // XZU_GetAppDB comes later.
    auto end = [this, &d](int nStatus) {
        ShowLogWindow(false);
        LogLine("END: ------------------------------------");
        if (d.pAppDB != nullptr)
            d.pAppDB->Reset();
        d.pAppDB = nullptr;
        SetViewOnlyPolicy(CViewOnlyPolicy());
        return nStatus;
    };

    CBrevantCommand command;
    std::string strRefusal;
    // A refusal ends here with status 2, before the headless script is looked at, so this message
    // goes through whichever prompter was installed before.
    if (!CBrevantCommandLine::ParseBytes(arguments, command, &strRefusal)) {
        LogLine("Command line refused: " + strRefusal);
        ShowMessage((CBrevantCommandLine::ShownText(strRefusal) + QStringLiteral("\n\n") +
                     CBrevantCommandLine::Usage(QString::fromStdString(m_strStartedAs)))
                        .toStdString(),
                    MB_OK | MB_ICONSTOP);
        return end(BREVANT_EXIT_USAGE);
    }
    QString strReason;
    if (!command.strReference.isEmpty())
        LogLine("Reference number from the service: " + command.strReference.toStdString());
    // Declared before the dialogs, so that it outlives them.
    std::unique_ptr<QWindow> pOwner;
    if (command.nOwnerWindow != 0) {
        pOwner = FindOwnerWindow(command.nOwnerWindow);
        if (!pOwner)
            LogLine("Window " + std::to_string(command.nOwnerWindow) +
                    " cannot be found on this platform; the dialog is not kept above it.");
    }

    std::optional<CHeadlessScript> script = CHeadlessScript::FromEnvironment(&strReason);
    std::unique_ptr<CHeadlessPrompter> pHeadlessPrompter;
    if (script) {
        LogLine("Headless script: " + script->GetPath().toStdString());
        pHeadlessPrompter = std::make_unique<CHeadlessPrompter>();
    } else if (!strReason.isEmpty()) {
        LogLine("Headless script ignored: " + strReason.toStdString());
    }

    d.pAppDB = XZU_GetAppDB();
    m_bViewOnly = CBrevantCommandLine::IsVerb(command.strVerb, BREVANT_VIEW_PROJ);
    // In place before CBrevantDlg is built, and put back to the default by end.
    SetViewOnlyPolicy(CViewOnlyPolicy{m_bViewOnly, BrevantLogLine});

    auto dlg = std::make_unique<CBrevantDlg>();
    dlg->SetEditType(command.strVerb);
    dlg->LoadOrCreateProfile(command.strPath);
    int nResult = QDialog::Rejected;
    bool bRun = true;
    if (script) {
        if (!script->Apply(*dlg, &strReason)) {
            LogLine("Headless script: " + strReason.toStdString() + "; closed as Cancel.");
            bRun = false;
        } else {
            CBrevantDlg* pDlg = dlg.get();
            // Ok is pressed from inside the running dialog. If it is refused nobody could correct
            // the fields, so done closes the dialog as Cancel, exit status 1.
            dlg->SetOnShown([pDlg] {
                BrevantLogLine("Headless script: Ok");
                if (!pDlg->OnOK()) {
                    BrevantLogLine("Headless script: Ok left the dialog open; closed as Cancel.");
                    pDlg->done(QDialog::Rejected);
                }
            });
        }
    }
    dlg->SetCloseWhenShown(!qEnvironmentVariableIsEmpty("VARNEL_QUIT_WHEN_SHOWN"));
    StayAbove(*dlg, pOwner.get());
    if (bRun)
        nResult = dlg->DoModal();
    // A profile dropped on the dialog replaces it.
    while (nResult == CBrevantDlg::kDropResult && !dlg->GetDroppedPath().isEmpty()) {
        // Copied before reset destroys the dialog that holds it. The new dialog runs as LOCAL_PROJ
        // whatever verb the program was started with.
        const QString strDropped = dlg->GetDroppedPath();
        dlg.reset();
        dlg = std::make_unique<CBrevantDlg>();
        dlg->LoadOrCreateProfile(strDropped);
        dlg->SetEditType(QString::fromLatin1(BREVANT_LOCAL_PROJ));
        StayAbove(*dlg, pOwner.get());
        nResult = dlg->DoModal();
    }
    // The dialog goes first, while the headless prompter, the owner window and the database object
    // are still there for it.
    dlg.reset();
    pHeadlessPrompter.reset();
    return end(nResult == QDialog::Accepted ? BREVANT_EXIT_OK : BREVANT_EXIT_CANCEL);
}

void CBrevantApp::StartLog()
{
    m_pImpl->log.Open(m_strStartedAs);
    m_pImpl->logWindow = std::make_unique<CLogWindow>();
}

void CBrevantApp::LogLine(const std::string& text)
{
    const std::string line = CBrevantLog::FormatLine(text);
    if (m_pImpl->logWindow)
        m_pImpl->logWindow->AppendLine(QString::fromStdString(line));
    m_pImpl->log.Write(line);
}

void CBrevantApp::ShowLogWindow(bool bShow)
{
    if (CLogWindow* pWindow = m_pImpl->logWindow.get()) {
        pWindow->setVisible(bShow);
        if (bShow)
            pWindow->raise();
    }
}

bool CBrevantApp::IsLogWindowVisible() const
{
    return m_pImpl->logWindow && m_pImpl->logWindow->isVisible();
}

CLogWindow* CBrevantApp::GetLogWindow() const
{
    return m_pImpl->logWindow.get();
}

std::string CBrevantApp::GetLogPath() const
{
    return m_pImpl->log.Path().string();
}

CVariantRowSet* CBrevantApp::GetRoadRows()
{
    CImpl& d = *m_pImpl;
    if (!d.bRoadsQueried && d.pAppDB != nullptr) {
        // Marked before the query, so a failure or an empty table is not tried again for each
        // combo. While pAppDB is nullptr the mark stays false and a later call can still query.
        d.bRoadsQueried = true;
        try {
            if (d.pAppDB->LoadQueryToArray(kRoadQuery, &d.roadArray) == 0)
                LogLine("No road names in the road table.");
        } catch (const std::exception& e) {
            LogLine(std::string("Road names cannot be read: ") + e.what());
            // Rows read before the failure are dropped, so the callers get nullptr and not part of
            // a list.
            d.roadArray.Clear();
        }
    }
    return d.roadArray.IsEmpty() ? nullptr : &d.roadRows;
}

void BrevantLogLine(const std::string& text)
{
    if (CBrevantApp* pApp = CBrevantApp::Current())
        pApp->LogLine(text);
}

CVariantRowSet* BrevantRoadRows()
{
    CBrevantApp* pApp = CBrevantApp::Current();
    return pApp ? pApp->GetRoadRows() : nullptr;
}

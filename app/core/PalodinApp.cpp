#include "PalodinApp.h"

#include "CodeFile.h"
#include "Database.h"
#include "DateText.h"
#include "FixedBuffer.h"
#include "IniFile.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Registry.h"
#include "StringUtil.h"
#include "Utility.h"


namespace {

CPalodinApp* g_pApp = nullptr;

constexpr char kE8070[] = "E8070 - Application has not been installed successfully.";
constexpr char kE8071[] = "E8071 - Unable to locate Application Path key in registry.";
constexpr char kE8072[] = "E8072 - Unable to write into configuration file.";
constexpr char kE8650[] = "E8650 - Unable to continue with the current process. A newer version of Varnel is "
                          "available on the server.\nYou  are required to install the latest version of Varnel.";
constexpr char kE8651[] = "E8651 - A newer version of Varnel is available on server!\nPlease log on to Morvik Zus "
                          "website to download the latest version of Varnel. \nDo you want to download now?";

constexpr std::size_t kMaxIniText = 99;     // the ini texts' 100-byte buffers
constexpr char kNextSyncFormat[] = "%d-%b-%Y %H:%M:%S";

// The manual is shown in the browser view: an HTML file beside where the
// compiled manual's code-file row puts it.
constexpr char kManualPage[] = "Varnel_UserManual.html";

std::string Cut(std::string text, std::size_t limit)
{
    text.resize(Utf8PrefixLength(text, limit));
    return text;
}

// The installation's folder as the registry names it, without any message.
std::string PeekAppPath()
{
    CRegKey key;
    std::string path;
    if (key.Open(VARNEL_REG_KEY) && key.QueryString(VARNEL_REG_PATH, path))
        return path;
    return std::string();
}

} // namespace

CPalodinApp* GetPalodinApp()
{
    return g_pApp;
}

CPalodinApp::CPalodinApp() : m_pConfig(new CAppConfig)
{
    g_pApp = this;
    // The service's address is read by the login library's reader, which the
    // workspace installs; the core keeps no second one.
}

CPalodinApp::~CPalodinApp()
{
    m_pFrame.reset();
    m_pDoc.reset();
    m_pGuard.reset();
    delete m_pConfig;
    if (g_pApp == this)
        g_pApp = nullptr;
}

bool CPalodinApp::PassForcedUpdateGate()
{
    int nFlag = 0;
    try {
        nFlag = GetOutOfDateFlag();
    } catch (const CTextError& e) {
        ShowMessage(e.Text());
        EndStart(START_EXIT_ERROR);
        return false;
    }
    if (nFlag == 1) {
        ShowMessage(kE8650, MB_OK);
        OpenServiceWebSite();
        EndStart(START_EXIT_ERROR);
        return false;
    }
    if (nFlag == 2 && ShowMessage(kE8651, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        OpenServiceWebSite();
        EndStart(START_EXIT_OK);
        return false;
    }
    return true;
}

std::string CPalodinApp::GuardKey()
{
    // One program per user and installation: the folder the registry names
    // (the registry file itself when it names none yet).
    std::string key = PeekAppPath();
    if (key.empty())
        key = CRegistry::DefaultFile().string();
    return key;
}

bool CPalodinApp::ActivateRunningInstance()
{
    if (!m_guardFactory)
        return false;
    // The guard taken here is let go at once: it only tells whether another holds it.
    const std::unique_ptr<CInstanceGuard> pGuard = m_guardFactory(GetAppName(), GuardKey());
    if (!pGuard || pGuard->Acquire())
        return false;
    // One that has no window yet cannot come forward, but runs all the same.
    pGuard->ActivateRunning();
    return true;
}

bool CPalodinApp::CheckSingleInstance()
{
    if (!m_guardFactory)
        return true;
    m_pGuard = m_guardFactory(GetAppName(), GuardKey());
    if (!m_pGuard || m_pGuard->Acquire())
        return true;
    // The running one comes forward when its window exists; otherwise nothing does.
    m_pGuard->ActivateRunning();
    m_pGuard.reset();
    EndStart(START_EXIT_OK);
    return false;
}

bool CPalodinApp::InitInstance()
{
    m_nExitCode = START_EXIT_OK;
    if (!PassForcedUpdateGate())
        return false;
    if (!CheckSingleInstance())
        return false;
    if (!ReadAppPath() || !LoadSettings()) {
        EndStart(START_EXIT_ERROR);
        return false;
    }

    m_pDoc = std::make_unique<CPalodinDoc>(*m_pConfig);
    if (m_frameFactory) {
        m_pFrame = m_frameFactory(*this, *m_pDoc);
        if (!m_pFrame) {
            m_pDoc.reset();
            EndStart(START_EXIT_ERROR);
            return false;
        }
        m_pDoc->SetMainFrame(m_pFrame.get());
        if (m_pGuard) {
            CMainFrameInterface* pFrame = m_pFrame.get();
            m_pGuard->Listen([pFrame] { pFrame->ActivateFrame(); });
        }
    }
    if (!m_pDoc->OnNewDocument()) {
        m_pFrame.reset();
        m_pDoc.reset();
        EndStart(START_EXIT_ERROR);
        return false;
    }
    if (m_pFrame)
        m_pFrame->ShowFrame(m_pConfig->m_nShowStatus, QRect(m_pConfig->m_rcMainFrame.left, m_pConfig->m_rcMainFrame.top,
                                                            m_pConfig->m_rcMainFrame.Width(),
                                                            m_pConfig->m_rcMainFrame.Height()));
    // No server login at start-up.
    return true;
}

int CPalodinApp::ExitInstance()
{
    if (m_pFrame)
        m_pFrame->CloseHelpWindows();
    m_pFrame.reset();
    m_pDoc.reset();
    m_pGuard.reset();
    delete m_pConfig;
    m_pConfig = nullptr;
    return m_nExitCode;
}

CPalodinDoc* CPalodinApp::GetDocument() const
{
    return m_pDoc && m_pDoc->IsOpen() ? m_pDoc.get() : nullptr;
}

bool CPalodinApp::ReadAppPath()
{
    CRegKey key;
    if (!key.Open(VARNEL_REG_KEY)) {
        ShowMessage(kE8070);
        return false;
    }
    // A value that did not fit its buffer, or an empty one, names no folder:
    // going on with a cut or empty path would use another folder's files.
    std::string path;
    if (!key.QueryString(VARNEL_REG_PATH, path) || path.empty() || path.size() > VARNEL_REG_PATH_MAX) {
        ShowMessage(kE8071);
        return false;
    }
    m_pConfig->m_strAppPath = path;
    return true;
}

std::string CPalodinApp::GetIniPath() const
{
    return m_pConfig->m_strAppPath + "/" + APP_BIN_FOLDER + "/" + INI_FILE_NAME;
}

bool CPalodinApp::LoadSettings()
{
    CAppConfig& c = *m_pConfig;
    const CIniFile ini(GetIniPath());
    c.m_strDbType = Cut(ini.GetString("Database", "Type", c.m_strDbType), kMaxIniText);
    c.m_nShowStatus = ini.GetInt("Application", "ShowStatus", 0);
    // A maximised window keeps the rectangle it returns to when un-maximised.
    if (c.m_nShowStatus == 0 || c.m_nShowStatus == 1) {
        c.m_rcMainFrame.left = ini.GetInt("Application", "MainFrm_Left", 0);
        c.m_rcMainFrame.right = ini.GetInt("Application", "MainFrm_Right", 800);
        c.m_rcMainFrame.top = ini.GetInt("Application", "MainFrm_Top", 0);
        c.m_rcMainFrame.bottom = ini.GetInt("Application", "MainFrm_Bottom", 600);
    }
    c.m_nWorkareaX = ini.GetInt("Application", "Workarea_x", 0);
    c.m_nWorkareaY = ini.GetInt("Application", "Workarea_y", 0);
    c.m_nSubmitareaX = ini.GetInt("Application", "Submitarea_x", 0);
    c.m_nSubmitareaY = ini.GetInt("Application", "Submitarea_y", 0);
    c.m_nTemplateareaX = ini.GetInt("Application", "Templatearea_x", 0);
    c.m_nTemplateareaY = ini.GetInt("Application", "Templatearea_y", 0);
    if (const int nLength = ini.GetInt("Application", "ImpFileNames_Length", 0); nLength != 0)
        c.m_nImpFileNamesLength = nLength;
    if (const int nMegabytes = ini.GetInt("Application", "SyncFile_MaxMB", 0); nMegabytes > 0)
        c.m_nMaxSyncFileBytes = static_cast<long long>(nMegabytes) * 1024 * 1024;
    if (const int nMegabytes = ini.GetInt("Application", "ExportXml_MaxMB", 0); nMegabytes > 0)
        c.m_nMaxExportXmlBytes = static_cast<long long>(nMegabytes) * 1024 * 1024;
    const std::string next = Cut(ini.GetString("Application", "NextSyncRemind_DateTime", ""), kMaxIniText);
    if (!next.empty())
        c.m_dtNextSyncRemind = ParseMonthNameDateTime(next);
    c.m_bShowLocalFormOnly = ini.GetInt("Option", "ShowLocalFormOnly", 0) != 0;
    c.m_nReloginMinutes = ini.GetInt("Option", "Minutes_TimeSpan_ReloginToServer", 60);
    return true;
}

void CPalodinApp::SaveSettings()
{
    const CAppConfig& c = *m_pConfig;
    auto number = [](int n) { return std::to_string(n); };
    // One save of the file for all the values (each save is a write, a flush
    // to the disk and a rename).
    std::vector<CIniValue> values{{"Option", "ShowLocalFormOnly", c.m_bShowLocalFormOnly ? "1" : "0"},
                                  {"Application", "ShowStatus", number(c.m_nShowStatus)}};
    if (c.m_nShowStatus == 0 || c.m_nShowStatus == 1) {
        values.push_back({"Application", "MainFrm_Left", number(c.m_rcMainFrame.left)});
        values.push_back({"Application", "MainFrm_Right", number(c.m_rcMainFrame.right)});
        values.push_back({"Application", "MainFrm_Top", number(c.m_rcMainFrame.top)});
        values.push_back({"Application", "MainFrm_Bottom", number(c.m_rcMainFrame.bottom)});
    }
    values.push_back({"Application", "Workarea_x", number(c.m_nWorkareaX)});
    values.push_back({"Application", "Workarea_y", number(c.m_nWorkareaY)});
    values.push_back({"Application", "Submitarea_x", number(c.m_nSubmitareaX)});
    values.push_back({"Application", "Submitarea_y", number(c.m_nSubmitareaY)});
    values.push_back({"Application", "Templatearea_x", number(c.m_nTemplateareaX)});
    values.push_back({"Application", "Templatearea_y", number(c.m_nTemplateareaY)});
    values.push_back({"Application", "ImpFileNames_Length", number(c.m_nImpFileNamesLength)});
    values.push_back({"Application", "NextSyncRemind_DateTime", c.m_dtNextSyncRemind.Format(kNextSyncFormat)});
    if (!CIniFile(GetIniPath()).WriteStrings(values))
        ShowMessage(kE8072);
}

void CPalodinApp::OnAppAbout()
{
    GetWorkspaceDialogs().RunAboutDlg(LocateCodeFile(m_pConfig->m_strAppPath, CODEFILE_HELP_ABOUT));
}

void CPalodinApp::OnHelpTopics()
{
    const std::string folder = GetCodeFileFolder(CODEFILE_USER_MANUAL);
    const std::string path = folder.empty() ? m_pConfig->m_strAppPath + "/" + kManualPage
                                            : m_pConfig->m_strAppPath + "/" + folder + "/" + kManualPage;
    if (m_pFrame)
        m_pFrame->ShowManual(path);
}

void CPalodinApp::OnSupport()
{
    GetWorkspaceDialogs().RunSupportDlg(LocateCodeFile(m_pConfig->m_strAppPath, CODEFILE_HELP_SUPPORT));
}

// The synchronisation run of the document: login, the version check, the sync
// log, the five kinds in their order with the settings reloaded after the code
// tables, and the log shown in the summary.
#include "AppConfig.h"
#include "FrameInterface.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "SyncLog.h"
#include "Utility.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace {

constexpr char kE8223[] = "E8223 -Unable to open SyncLog.txt!";
constexpr char kE8650[] = "E8650 - Unable to continue with the current process. A newer version of Varnel is available "
                          "on the server.\nYou  are required to install the latest version of Varnel.";

} // namespace

bool CPalodinDoc::Synchronize()
{
    // The user logs in at every run, however recent the last login.
    if (!EnsureServerLogin(true, std::string()))
        return false;
    switch (CheckApplicationVersion()) {
    case EVersionCheck::Accepted:
        break;
    case EVersionCheck::Refused:
        ShowMessage(kE8650, MB_OK);
        OpenServiceWebSite();
        if (m_pFrame != nullptr)
            m_pFrame->CloseFrame();
        return false;
    case EVersionCheck::RequestFailed:
    default:
        // Nothing was answered: only this run ends (the request said why).
        return false;
    }

    CSyncLog log;
    if (!log.Create(std::filesystem::path(m_strTempFolder) / SYNC_LOG_FILE)) {
        ShowMessage(kE8223, MB_OK);
        return false;
    }
    log.Write("Synchronization begin\n\n");
    log.Write("Application version checking\n");
    log.Write("    Passed\n");

    // Each switch is read at its step: the code tables may turn on the code files.
    struct CStep {
        std::function<bool()> runs;
        const char* pszWait;
        std::function<bool()> call;
    };
    const std::vector<CStep> steps = {
        {[this] { return m_config.IsChecklistOn(); }, "Synchronising check list.\nPlease wait...",
         [&] { return SyncChecklists(log, true); }},
        {nullptr, "Synchronising templates.\nPlease wait...", [&] { return SyncTemplates(log, true, true); }},
        {nullptr, "Synchronizing ZU_Folder \nPlease wait...", [&] { return SyncFolders(log, true); }},
        {nullptr, "Synchronising code table information.\nPlease wait...",
         [&] {
             if (!SyncCodeTables(log, true))
                 return false;
             // The settings read in bulk take their new values at once; a new
             // server address only at the next start.
             const std::string strServerInfo = m_config.m_strServerInfo;
             LoadSystemSettings();
             m_config.m_strServerInfo = strServerInfo;
             // The switches may have changed: the menus, toolbars and shortcuts
             // follow them now, not only at the next start.
             if (m_pFrame != nullptr) {
                 m_pFrame->FillShortcutBar();
                 m_pFrame->CreateToolBars();
                 m_pFrame->PruneMenus();
             }
             return true;
         }},
        {[this] { return m_config.IsSynchronizeCodeFileOn(); }, "Synchronising code files.\nPlease wait...",
         [&] { return SyncCodeFiles(log, true); }},
    };
    for (const CStep& step : steps) {
        if (step.runs && !step.runs())
            continue;
        ShowWaitMessage(step.pszWait);
        if (!step.call()) {
            HideWaitMessage();
            log.Close();
            return false;
        }
    }
    HideWaitMessage();

    std::vector<std::string> lines;
    log.ReadLines(lines);
    std::string strText;
    for (const std::string& line : lines)
        strText += line + "\r\n";
    GetWorkspaceDialogs().RunSyncSummaryDlg(strText);
    log.Close();
    return true;
}

// The document's commands and the services it offers the rest of the program:
// the gate to the service (login, version), the periodic check of the main
// frame's timer, the outstanding submission, export and import, the contact
// list, the wait popup and signing.
#include "PalodinDoc.h"

#include "AppConfig.h"
#include "BinLibrary.h"
#include "CodeFile.h"
#include "DbAccess.h"
#include "FrameInterface.h"
#include "LVSDK.h"
#include "PalodinApp.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "Utility.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionManager.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kE8650[] = "E8650 - Unable to continue with the current process. A newer version of Varnel is available "
                          "on the server.\nYou  are required to install the latest version of Varnel.";
constexpr char kE8801[] = "E8801 - Failed to launch %s!";
constexpr char kVersionWait[] = "Checking Varnel application version information\nPlease wait...";
constexpr char kZipFilter[] = "Zip Files (*.Zip)|*.Zip||";
constexpr char kImportProjectTitle[] = "Import Project ";
constexpr char kImportTitle[] = "Choose Import File";
constexpr char kCodeTablesSync[] = "CODETABLES";
// The contact-list program and its list file below the data root.
constexpr char kContactListProgram[] = "Trellin";
constexpr char kContactListFile[] = "Data/Contacts/Trellin.XML";

constexpr long long kSecondsPerDay = 24 * 60 * 60;

// The reminder spans of the notification dialog, in minutes.
constexpr int kReminderMinutes[] = {1, 5, 10, 15, 20, 30, 60, 6 * 60, 24 * 60, 7 * 24 * 60};

int ReminderMinutes(int nIndex)
{
    return nIndex >= 0 && nIndex < static_cast<int>(std::size(kReminderMinutes)) ? kReminderMinutes[nIndex] : 1;
}

void SaveAppSettings()
{
    if (CPalodinApp* pApp = GetPalodinApp())
        pApp->SaveSettings();
}

std::string LoginLibraryUserId()
{
    char buffer[LVSDK_USERID_SIZE] = {};
    if (auto pfn = VARNEL_BIN_EXPORT(LVSDK_LIBRARY_FILE, GetLoginUserID))
        pfn(buffer);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

}  // namespace

CDateTime CPalodinDoc::Now() const
{
    return m_clock ? m_clock() : CDateTime::GetCurrentTime();
}

// ---- the gate to the service ---------------------------------------------------------

bool CPalodinDoc::EnsureServerLogin(bool bForce, const std::string& strUserId)
{
    const long long nNow = Now().ToSerialSeconds();
    if (!bForce && m_bLoggedIn && nNow - static_cast<long long>(m_timeLogin) < m_config.m_nReloginMinutes * 60LL)
        return true;

    // A version the service refused, or an installation without its key, is
    // logged in no longer.
    try {
        if (GetOutOfDateFlag() == 1) {
            m_bLoggedIn = false;
            ShowMessage(kE8650);
            return false;
        }
    } catch (const CTextError& e) {
        m_bLoggedIn = false;
        ShowMessage(e.Text());
        return false;
    }

    // The login library is opened at the first login.
    const auto pfnSetUserId = VARNEL_BIN_EXPORT(LVSDK_LIBRARY_FILE, SetLoginUserID);
    const auto pfnSetPassword = VARNEL_BIN_EXPORT(LVSDK_LIBRARY_FILE, SetLoginPassword);
    const auto pfnLogin = VARNEL_BIN_EXPORT(LVSDK_LIBRARY_FILE, ZU_LoginToServer);
    const auto pfnGetUserId = VARNEL_BIN_EXPORT(LVSDK_LIBRARY_FILE, GetLoginUserID);
    if (pfnSetUserId == nullptr || pfnSetPassword == nullptr || pfnLogin == nullptr || pfnGetUserId == nullptr) {
        m_bLoggedIn = false;
        ReportMissingBinLibrary();
        return false;
    }

    int nFlags = 1;  // the user id may be edited
    if (!strUserId.empty()) {
        // A resumed submission goes on under its own user: the dialog offers
        // that id alone, and not another user's password.
        if (!EqualsNoCase(strUserId, LoginLibraryUserId())) {
            pfnSetUserId(strUserId.c_str());
            pfnSetPassword("");
        }
        nFlags = 0;
    }

    m_bLoggedIn = false;
    if (pfnLogin(nFlags) != 0)
        return false;
    // Logged in only as somebody, and for a resumed submission as its user.
    const std::string strLoggedIn = LoginLibraryUserId();
    if (strLoggedIn.empty() || (!strUserId.empty() && !EqualsNoCase(strLoggedIn, strUserId)))
        return false;
    m_strLoginUserId = strLoggedIn;
    m_bLoggedIn = true;
    m_timeLogin = static_cast<std::time_t>(Now().ToSerialSeconds());
    return true;
}

EVersionCheck CPalodinDoc::CheckApplicationVersion()
{
    bool bCompatible = true;
    bool bUpgrade = false;
    ShowWaitMessage(kVersionWait);
    const bool bAnswered = RequestApplicationVersion(bCompatible, bUpgrade);
    HideWaitMessage();
    if (!bAnswered)
        return EVersionCheck::RequestFailed;
    if (!bUpgrade)
        return EVersionCheck::Accepted;
    if (bCompatible) {
        // The next start asks whether to download the newer version.
        SetOutOfDateFlag(2);
        return EVersionCheck::Accepted;
    }
    SetOutOfDateFlag(1);
    return EVersionCheck::Refused;
}

bool CPalodinDoc::PassVersionCheck()
{
    switch (CheckApplicationVersion()) {
    case EVersionCheck::Accepted:
        return true;
    case EVersionCheck::Refused:
        ShowMessage(kE8650);
        if (m_pFrame != nullptr)
            m_pFrame->CloseFrame();
        return false;
    case EVersionCheck::RequestFailed:
    default:
        return false;
    }
}

void CPalodinDoc::CheckSyncReminder()
{
    if (m_bSyncReminder) {
        const CDateTime now = Now();
        const long long nInterval = m_config.m_nSyncRemindDays * kSecondsPerDay;
        CDateTime last;
        const bool bLast = GetLastSyncDate(last, kCodeTablesSync) && last.IsValid();
        // A next-reminder time the ini file did not yield counts as past.
        const CDateTime& next = m_config.m_dtNextSyncRemind;
        const bool bDue = (!next.IsValid() || now > next) && (!bLast || now > last.AddSeconds(nInterval));
        if (bDue) {
            // Cleared first: the timer goes on ticking while the dialog is open.
            m_bSyncReminder = false;
            int nChoice = 1;
            int nSpan = 0;
            GetWorkspaceDialogs().RunSyncNotifyDlg(&nChoice, &nSpan);
            if (nChoice == 0) {
                if (Synchronize()) {
                    m_config.m_dtNextSyncRemind = now.AddSeconds(nInterval);
                    SaveAppSettings();
                    m_bSyncReminder = true;
                }
            } else if (nChoice != 2) {
                m_config.m_dtNextSyncRemind = now.AddSeconds(ReminderMinutes(nSpan) * 60LL);
                SaveAppSettings();
                m_bSyncReminder = true;
            }
        }
    }
    if (m_bRunOutstanding) {
        m_bRunOutstanding = false;
        bool bFound = false;
        bool bResumed = false;
        RunOutstandingSubmission(&bFound, &bResumed);
    }
}

// ---- commands ---------------------------------------------------------------------------

void CPalodinDoc::OnSynchronize()
{
    Synchronize();
}

void CPalodinDoc::OnResumeOutstanding()
{
    auto* pRoot = static_cast<CSubmissionManager*>(m_pSubmittedArea);
    if (CSubmission* pPending = pRoot->FindPendingSubmission())
        ResumeOutstandingSubmission(pPending);
}

void CPalodinDoc::OnRemoveOutstanding()
{
    auto* pRoot = static_cast<CSubmissionManager*>(m_pSubmittedArea);
    if (CSubmission* pPending = pRoot->FindPendingSubmission())
        RemoveOutstandingSubmission(pPending);
    CheckOutstandingSubmission();
}

void CPalodinDoc::OnViewOutstanding()
{
    bool bFound = false;
    bool bResumed = false;
    RunOutstandingSubmission(&bFound, &bResumed);
}

void CPalodinDoc::OnExportProject()
{
    GetWorkspaceDialogs().RunExportProjectDlg();
}

void CPalodinDoc::OnExport()
{
    GetWorkspaceDialogs().RunExportDlg();
}

bool CPalodinDoc::ChooseImportFile(const char* pszTitle, std::string& strLastFolder, std::string& strPath)
{
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    const std::string strFolder = strLastFolder.empty() ? m_strTempFolder : strLastFolder;
    if (GetWorkspaceDialogs().RunOpenFileDlg(pszTitle, kZipFilter, strFolder, &strPath) != IDOK || strPath.empty())
        return false;
    if (!current.empty())
        fs::current_path(current, ec);
    // The next import of the same command starts where this one was chosen.
    const std::size_t nSep = strPath.find_last_of('/');
    if (nSep != std::string::npos)
        strLastFolder = strPath.substr(0, nSep);
    return true;
}

void CPalodinDoc::OnImportProject()
{
    std::string strPath;
    if (ChooseImportFile(kImportProjectTitle, m_strLastImportProjectFolder, strPath))
        GetWorkspaceDialogs().RunImportProjectDlg(strPath);
}

void CPalodinDoc::OnImport()
{
    std::string strPath;
    if (ChooseImportFile(kImportTitle, m_strLastImportFolder, strPath))
        GetWorkspaceDialogs().RunImportDlg(strPath);
}

void CPalodinDoc::OnContacts()
{
    // The program lies in BIN, or where the code-file table moved it.
    const std::string strFolder = GetCodeFileFolder(CODEFILE_TRELLIN);
    const std::string strBase = strFolder.empty() ? m_config.m_strAppPath : m_config.m_strAppPath + "/" + strFolder;
    const std::string strProgram = strBase + "/" + kContactListProgram;
    const std::string strList = m_config.m_strAppPath + "/" + m_strDataRoot + "/" + kContactListFile;
    if (!StartProgram(strProgram, {strList}))
        ShowMessage(StrFormat(kE8801, CODEFILE_TRELLIN));
}

// ---- services ---------------------------------------------------------------------------

bool CPalodinDoc::CheckOutstandingSubmission()
{
    // Asked at every tick of the frame's timer: a table that cannot be read
    // leaves the indicator as it was, without a message.
    auto* pRoot = static_cast<CSubmissionManager*>(m_pSubmittedArea);
    AccessTableQuietly(false, [&] {
        bool bFound = false;
        for (const CDbRow& row : DocDatabase().Query("SELECT NODE_ID, SUB_REF FROM ZU_SUBMISSIONREF "
                                                     "WHERE coalesce(STATUS,'') <> ? COLLATE NOCASE "
                                                     "ORDER BY NODE_ID, rowid",
                                                     {SUBMISSION_STATUS_SUCCESS}))
            if (pRoot->FindSubmissionNode(static_cast<int>(row[0].AsInteger()), row[1].AsText()) != nullptr) {
                bFound = true;
                break;
            }
        m_bOutstanding = bFound;
        return true;
    });
    return m_bOutstanding;
}

void CPalodinDoc::ShowWaitMessage(const std::string& text)
{
    if (m_pFrame != nullptr)
        m_pFrame->ShowWaitMessage(text);
}

void CPalodinDoc::HideWaitMessage()
{
    if (m_pFrame != nullptr)
        m_pFrame->HideWaitMessage();
}

void CPalodinDoc::SignOrExtractFiles(const std::vector<CProjectDoc*>& files, bool bSign, bool bRemoveSigned)
{
    if (files.empty())
        return;
    static_cast<CProjectManager*>(m_pWorkArea)->SignOrExtractFiles(files, bSign, bRemoveSigned);
}

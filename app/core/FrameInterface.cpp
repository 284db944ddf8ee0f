/*
 * Answers the workspace's dialogs as cancelled until real ones are installed. Callers go through
 * GetWorkspaceDialogs, which picks the installed object or the shared default at each call. The
 * default methods return IDCANCEL and set choice and flag outputs to fixed values, while paths,
 * strings, checklists and entries stay as the caller left them.
 */
#include "FrameInterface.h"

#include "Prompter.h"

CAreaTreeInterface::~CAreaTreeInterface() = default;
CMainFrameInterface::~CMainFrameInterface() = default;
CWorkspaceDialogs::~CWorkspaceDialogs() = default;
CInstanceGuard::~CInstanceGuard() = default;

int CWorkspaceDialogs::RunAboutDlg(const std::string&)
{
    return IDCANCEL;
}

int CWorkspaceDialogs::RunSupportDlg(const std::string&)
{
    return IDCANCEL;
}

int CWorkspaceDialogs::RunSyncSummaryDlg(const std::string&)
{
    return IDCANCEL;
}

// CheckSyncReminder reads the two outputs and not the result, so they must be set here: choice 1
// with span 0 puts the next reminder one minute (60 seconds) ahead.
int CWorkspaceDialogs::RunSyncNotifyDlg(int* pChoice, int* pSpan)
{
    // As if the dialog were closed: remind later, after the first span.
    if (pChoice != nullptr)
        *pChoice = 1;
    if (pSpan != nullptr)
        *pSpan = 0;
    return IDCANCEL;
}

int CWorkspaceDialogs::RunFileExistDlg(bool* pKeepAttributes)
{
    if (pKeepAttributes != nullptr)
        *pKeepAttributes = true;
    return IDCANCEL;
}

// The path stays untouched; ChooseImportFile stops at the result, before it remembers a folder.
int CWorkspaceDialogs::RunOpenFileDlg(const std::string&, const std::string&, const std::string&, std::string*)
{
    return IDCANCEL;
}

int CWorkspaceDialogs::RunExportDlg()
{
    return IDCANCEL;
}

int CWorkspaceDialogs::RunExportProjectDlg()
{
    return IDCANCEL;
}

int CWorkspaceDialogs::RunImportDlg(const std::string&)
{
    return IDCANCEL;
}

int CWorkspaceDialogs::RunImportProjectDlg(const std::string&)
{
    return IDCANCEL;
}

int CWorkspaceDialogs::RunSetCorrespondenceDlg(const std::vector<CProjectFolder*>&, std::string*, std::string*)
{
    return IDCANCEL;
}

int CWorkspaceDialogs::RunAssignChecklistItemDlg(CProjectFolder*, int, CChecklist*)
{
    return IDCANCEL;
}

int CWorkspaceDialogs::RunSubmissionSummaryDlg(const std::vector<CProjectFolder*>&, CSubmission*)
{
    return IDCANCEL;
}

// Remove also ends with IDOK, so the flag is cleared to keep a cancelled dialog from reading as
// Remove.
int CWorkspaceDialogs::RunOutstandingSubmissionDlg(CSubmission*, bool* pbRemove)
{
    if (pbRemove != nullptr)
        *pbRemove = false;
    return IDCANCEL;
}

int CWorkspaceDialogs::RunChecklistInfoDlg(const std::string&)
{
    return IDCANCEL;
}

namespace {
CWorkspaceDialogs g_cancellingDialogs;
CWorkspaceDialogs* g_pDialogs = nullptr;
} // namespace

CWorkspaceDialogs& GetWorkspaceDialogs()
{
    return g_pDialogs != nullptr ? *g_pDialogs : g_cancellingDialogs;
}

void SetWorkspaceDialogs(CWorkspaceDialogs* pDialogs)
{
    // Only the pointer is kept: the object must outlive its installation, so pass nullptr before
    // destroying it.
    g_pDialogs = pDialogs;
}

int CWorkspaceDialogs::RunDigitalSignatureDlg(int, const std::vector<CProjectDoc*>&, bool* pbRemoveSigned)
{
    if (pbRemoveSigned != nullptr)
        *pbRemoveSigned = false;
    return IDCANCEL;
}

int CWorkspaceDialogs::RunAddExistingProjectDlg(std::vector<ProjectListEntry>&)
{
    return IDCANCEL;
}

#pragma once
// What the core asks of the workspace's windows. The application object and the
// document talk to the main frame, its views and its small dialogs only through
// these interfaces, so the core runs (and is tested) without them; app/ui fills
// them with the real windows.

#include <QRect>
#include <functional>
#include <string>
#include <vector>

class CChecklist;
class CNode;
class CProjectDoc;
class CProjectFolder;
class CSubmission;
struct ProjectListEntry;

// The tree control of an area view as the document's Edit routing sees it.
// A tree that cannot do a command says so through its Can* test.
class CAreaTreeInterface {
public:
    virtual ~CAreaTreeInterface();

    virtual void OnCopy() {}
    virtual void OnCut() {}
    // The work tree deletes its selection; the other trees their chosen nodes.
    virtual void OnDelete() {}
    virtual void OnSelectAll() {}

    virtual bool CanCopy() const { return false; }
    virtual bool CanDelete() const { return false; }
    virtual bool CanSelectAll() const { return false; }
};

// The areas a view belongs to (the document's m_nActiveArea).
enum : int {
    AREA_WORK = 0,
    AREA_SUBMITTED = 1,
    AREA_PROPERTIES = 2,
    AREA_TEMPLGROUP = 3,
};

// The main window.
class CMainFrameInterface {
public:
    virtual ~CMainFrameInterface();

    // Called by the document once the system settings are known, in this order,
    // and again after a synchronisation has brought new ones.
    virtual void FillShortcutBar() = 0;
    virtual void CreateToolBars() = 0;
    virtual void PruneMenus() = 0;

    // The wait popup over the frame while a long operation runs.
    virtual void ShowWaitMessage(const std::string& text) = 0;
    virtual void HideWaitMessage() = 0;

    // Shows the window at start-up: nShowStatus 1 maximised, else normally at rc.
    virtual void ShowFrame(int nShowStatus, const QRect& rc) = 0;
    // A second start asked for the window: restore it when minimised and bring it
    // to the front.
    virtual void ActivateFrame() = 0;

    // The tree of an area view (AREA_WORK, AREA_SUBMITTED, AREA_TEMPLGROUP); for
    // AREA_PROPERTIES the template tree while the properties pane shows its
    // template page. nullptr when there is none.
    virtual CAreaTreeInterface* GetAreaTree(int nArea) = 0;

    // The user manual in the browser view, and closing every help window.
    virtual void ShowManual(const std::string& path) = 0;
    virtual void CloseHelpWindows() = 0;

    // Closes the window and with it the program (a version the service no
    // longer accepts). Without a window nothing happens.
    virtual void CloseFrame() {}
};

// One running program per user and application folder (the workspace's lock
// and local socket).
class CInstanceGuard {
public:
    virtual ~CInstanceGuard();
    // True when this start holds the guard (it is the first).
    virtual bool Acquire() = 0;
    // A later start: asks the running one to bring its window forward; false when
    // it cannot be reached (its window does not exist yet).
    virtual bool ActivateRunning() = 0;
    // The first start, once its window exists: onActivate runs for each later start.
    virtual bool Listen(std::function<void()> onActivate) = 0;
};

// The small modal dialogs that the core runs. The workspace installs the real
// ones (each started through RunDialog); without them every dialog is cancelled.
class CWorkspaceDialogs {
public:
    virtual ~CWorkspaceDialogs();

    // The About dialog showing the page; the Support dialog showing the page.
    virtual int RunAboutDlg(const std::string& pagePath);
    virtual int RunSupportDlg(const std::string& pagePath);

    // "Synchronisation Notification": *pChoice 0 Start Sync, 1 Remind me later
    // (also Escape or closing), 2 Dismiss; *pSpan the index of the reminder span
    // (0..9: 1, 5, 10, 15, 20, 30 minutes, 1 hour, 6 hours, 1 day, 7 days).
    virtual int RunSyncNotifyDlg(int* pChoice, int* pSpan);
    // "Synchronisation Summary" showing the log's text (lines ended by "\r\n").
    virtual int RunSyncSummaryDlg(const std::string& strLog);

    // "File already exist": IDOK to overwrite; *pKeepAttributes the check box
    // "Keep existing file attributes" (checked when the dialog opens).
    virtual int RunFileExistDlg(bool* pKeepAttributes);

    // The file-open dialog of the import commands: an existing file, with the
    // title and filter ("Zip Files (*.Zip)|*.Zip||"), starting in strFolder;
    // IDOK with the chosen path in *pPath.
    virtual int RunOpenFileDlg(const std::string& strTitle, const std::string& strFilter,
                               const std::string& strFolder, std::string* pPath);
    // "Export" and "Export Project"; "Import" and "Import Project" on the chosen file.
    virtual int RunExportDlg();
    virtual int RunExportProjectDlg();
    virtual int RunImportDlg(const std::string& strImportFile);
    virtual int RunImportProjectDlg(const std::string& strImportFile);

    // The dialogs of the submission's preparation.
    // "Set Correspondence" for the folders: IDOK with the chosen submission
    // number and the reply-to number as typed.
    virtual int RunSetCorrespondenceDlg(const std::vector<CProjectFolder*>& folders, std::string* pBaseRef,
                                        std::string* pReplyToNo);
    // "Assign Checklist Item" for the folder in a mode (1: submit): IDOK with
    // the chosen checklist (its id) and its items with the files assigned.
    virtual int RunAssignChecklistItemDlg(CProjectFolder* pFolder, int nMode, CChecklist* pChecklist);
    // "Submission Summary" of the folders and the submission: IDOK to begin.
    virtual int RunSubmissionSummaryDlg(const std::vector<CProjectFolder*>& folders, CSubmission* pSubmission);
    // "Outstanding Submission": IDOK for Resume (*pbRemove false) and for
    // Remove (*pbRemove true), IDCANCEL for Cancel.
    virtual int RunOutstandingSubmissionDlg(CSubmission* pSubmission, bool* pbRemove);
    // "Checklist Information" of a submitted folder whose checklist lies in
    // the XML folder as "ZU_SubmChklst.XML".
    virtual int RunChecklistInfoDlg(const std::string& strFolderPath);

    // "Digital Signature" listing the work files before they are signed (nMode
    // 0) or their originals extracted (1, retitled): IDOK with *pbRemoveSigned
    // the check box "Remove signed file after extraction of orignal file"
    // (false in sign mode). The nodes are read only while the dialog is made.
    virtual int RunDigitalSignatureDlg(int nMode, const std::vector<CProjectDoc*>& files, bool* pbRemoveSigned);
    // "Add Existing Project" over the entries: IDOK with m_nSelected 1 in each
    // entry the user ticked (no flag is ever cleared).
    virtual int RunAddExistingProjectDlg(std::vector<ProjectListEntry>& entries);
};

CWorkspaceDialogs& GetWorkspaceDialogs();
// Installs the dialogs (not owned); nullptr returns to the cancelling default.
void SetWorkspaceDialogs(CWorkspaceDialogs* pDialogs);

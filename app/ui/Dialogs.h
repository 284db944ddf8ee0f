#pragma once
// The small modal dialogs of the workspace. Each control's id is its
// objectName; every dialog is run through RunDialog. The Support and the
// synchronisation dialogs have files of their own in dialogs/.

#include "FrameInterface.h"

#include <QDialog>
#include <string>

class CBrowserView;
class QCheckBox;

// A browser over an OK button ("1"); the browser shows m_strPagePath when the
// dialog is shown.
class CBrowserPageDlg : public QDialog {
    Q_OBJECT
public:
    std::string m_strPagePath;
    CBrowserView* Browser() const { return m_pBrowser; }

protected:
    // The dialog's and the browser's object names, the title and the size.
    CBrowserPageDlg(QWidget* pParent, const char* pszDialogName, const QString& title, const char* pszBrowserName,
                    const QSize& size);
    void showEvent(QShowEvent* event) override;

    CBrowserView* m_pBrowser;
};

// About (dialog 100): an OK button and the browser (1298) showing HelpAbout.html.
class CAppAboutDlg : public CBrowserPageDlg {
    Q_OBJECT
public:
    explicit CAppAboutDlg(QWidget* pParent = nullptr);
};

// "File already exist" (dialog 236): OK overwrites; the check box "Keep
// existing file attributes" starts checked.
class CFileExistDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFileExistDlg(QWidget* pParent = nullptr);
    bool KeepAttributes() const;

private:
    QCheckBox* m_pKeep;
};

// The dialogs the core runs, made and started through RunDialog.
class CQtWorkspaceDialogs : public CWorkspaceDialogs {
public:
    int RunAboutDlg(const std::string& pagePath) override;
    int RunSupportDlg(const std::string& pagePath) override;
    int RunSyncNotifyDlg(int* pChoice, int* pSpan) override;
    int RunSyncSummaryDlg(const std::string& strLog) override;
    int RunFileExistDlg(bool* pKeepAttributes) override;
    int RunOpenFileDlg(const std::string& strTitle, const std::string& strFilter, const std::string& strFolder,
                       std::string* pPath) override;
    int RunExportDlg() override;
    // A file that cannot be opened shows its message and no dialog.
    int RunImportDlg(const std::string& strImportFile) override;
    // The submission's dialogs (dialogs/SubmissionDialogs.cpp).
    int RunSubmissionSummaryDlg(const std::vector<CProjectFolder*>& folders, CSubmission* pSubmission) override;
    int RunOutstandingSubmissionDlg(CSubmission* pSubmission, bool* pbRemove) override;
    int RunChecklistInfoDlg(const std::string& strFolderPath) override;
    // In dialogs/AssignChecklistItemDlg.cpp.
    int RunAssignChecklistItemDlg(CProjectFolder* pFolder, int nMode, CChecklist* pChecklist) override;
    // "Set Correspondence" (dialogs/RecipientDlgs.cpp).
    int RunSetCorrespondenceDlg(const std::vector<CProjectFolder*>& folders, std::string* pBaseRef,
                                std::string* pReplyToNo) override;
    // In dialogs/ProjectTransferDlgs.cpp.
    int RunExportProjectDlg() override;
    int RunImportProjectDlg(const std::string& strImportFile) override;
    // In dialogs/DigitalSignatureDlg.cpp and dialogs/AddExistingProjectDlg.cpp.
    int RunDigitalSignatureDlg(int nMode, const std::vector<CProjectDoc*>& files, bool* pbRemoveSigned) override;
    int RunAddExistingProjectDlg(std::vector<ProjectListEntry>& entries) override;
};

#pragma once
// The windows of the export and import of folders and submissions: the Export
// and Import dialogs and the three questions an import asks about what
// exists. The dialogs only show the state of their screen-free classes and
// forward the user's actions; every dialog they open goes through RunDialog.

#include "transfer/FolderExport.h"
#include "transfer/FolderImport.h"
#include "transfer/ImportQuestions.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The two list pictures: state 1 not chosen, state 2 chosen (drawn here).
QIcon TransferStateIcon(bool bChosen);

// "Export " (dialog 287): the top-level folders of the Work Area (1003) and
// the submissions of the Submitted Area (1004), each toggled by a click;
// "Select All" (1000, 1001); the zip file (1267) chosen with "Browse" (1268);
// "Export" (1) and "Close" (2).
class CExportDlg : public QDialog {
    Q_OBJECT
public:
    explicit CExportDlg(QWidget* pParent = nullptr);

    void OnClickWorkList(int nRow);
    void OnClickSubmittedList(int nRow);
    void OnSelectAllWork();
    void OnSelectAllSubmitted();
    // The save dialog ("Export File") through the dialog runner.
    void OnBrowse();
    // Runs the export; the dialog closes only after a successful one.
    void OnOK();

    CFolderExport m_export;

private:
    void ShowStates();

    QListWidget* m_pWorkList;
    QListWidget* m_pSubmittedList;
    QLineEdit* m_pFile;
};

// "Import" (dialog 288): the file (1280), the top-level elements of its two
// areas (1003, 1004, all chosen at first), "Select All" (1000, 1001), the
// result log (1281), "Import" (1) and "Close" (2). It asks the overwrite
// questions through its dialogs.
class CImportDlg : public QDialog, public CImportQuestions {
    Q_OBJECT
public:
    explicit CImportDlg(const std::string& strFile, QWidget* pParent = nullptr);

    // Opens the file and fills the lists; false after the failing step's
    // message (the dialog is then not shown).
    bool OnInitDialog();
    void OnClickWorkList(int nRow);
    void OnClickSubmittedList(int nRow);
    void OnSelectAllWork();
    void OnSelectAllSubmitted();
    // One import run; both buttons are disabled while it runs.
    void OnOK();

    int AskFolder(const std::string& strText, bool* pbApplyAll, bool* pbYes) override;
    int AskSubmission(const std::string& strText, bool* pbApplyAll, bool* pbYes) override;
    int AskFile(const std::string& strText, bool* pbApplyAll, bool* pbReplace, bool* pbOverwrite) override;

    CFolderImport m_import;

private:
    void ShowStates();
    void ShowLog();

    QLineEdit* m_pFile;
    QListWidget* m_pWorkList;
    QListWidget* m_pSubmittedList;
    QPlainTextEdit* m_pLog;
    std::size_t m_nShownLog = 0;
    QPushButton* m_pImport;
    QPushButton* m_pClose;
};

// "Overwrite Folder" (289) and "Overwrite Submission" (291): the question
// (1297) beside its icon (1250), "Yes" (6), "No" (7), "Cancel" (2) and the
// apply-to-all box (1236). Yes and No set the answer and end as OK would.
class COverwriteYesNoDlg : public QDialog {
    Q_OBJECT
public:
    bool m_bAnswer = false;
    bool m_bApplyAll = false;

protected:
    COverwriteYesNoDlg(const char* pszId, const QString& title, const QString& applyAllText, const std::string& strText,
                       QWidget* pParent);

private:
    void OnYesNo(bool bYes);

    QCheckBox* m_pApplyAll;
};

class COverwriteFolderDlg : public COverwriteYesNoDlg {
    Q_OBJECT
public:
    explicit COverwriteFolderDlg(const std::string& strText, QWidget* pParent = nullptr);
};

class COverwriteSubmissionDlg : public COverwriteYesNoDlg {
    Q_OBJECT
public:
    explicit COverwriteSubmissionDlg(const std::string& strText, QWidget* pParent = nullptr);
};

// "Overwrite File" (290): "Replace Physical File" (1298), "Overwrite File
// Attributes" (1238), "Apply to all files" (1236), "OK" (1) and "Cancel" (2).
class COverwriteFileDlg : public QDialog {
    Q_OBJECT
public:
    explicit COverwriteFileDlg(const std::string& strText, QWidget* pParent = nullptr);

    bool m_bReplace = false;
    bool m_bOverwrite = false;
    bool m_bApplyAll = false;

private:
    QCheckBox* m_pReplace;
    QCheckBox* m_pOverwrite;
    QCheckBox* m_pApplyAll;
};

#pragma once
// "Export Project" (dialog 271) and "Import Project" (dialog 273): thin windows
// over CProjectExport and CProjectImport. Each control's id is its objectName.

#include "transfer/ImportQuestions.h"
#include "transfer/ProjectExport.h"
#include "transfer/ProjectImport.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CExportProjectDlg : public QDialog {
    Q_OBJECT
public:
    explicit CExportProjectDlg(QWidget* pParent = nullptr);

    // The list and the boxes from the workspace; false (the dialog then
    // closes itself) when there is no project.
    bool OnInitDialog();
    void DoDataExchange(bool bSaveAndValidate);

    CProjectExport m_export;

public slots:
    void OnSelChangeProject(int nIndex);
    void OnBrowse();
    void OnOK();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_bInitialised = false;
    QComboBox* m_pProject;
    QCheckBox* m_pWorkArea;
    QCheckBox* m_pSubmittedArea;
    QLineEdit* m_pExportFile;
};

// Asks the overwrite questions through the import's overwrite dialogs.
class CImportProjectDlg : public QDialog, public CImportQuestions {
    Q_OBJECT
public:
    explicit CImportProjectDlg(QWidget* pParent = nullptr);
    // The import folder goes with the dialog.
    ~CImportProjectDlg() override;

    // Opens m_strImportFile; false (the dialog then closes itself) after the
    // failing step's message.
    bool OnInitDialog();
    void DoDataExchange(bool bSaveAndValidate);

    int AskFolder(const std::string& strText, bool* pbApplyAll, bool* pbYes) override;
    int AskSubmission(const std::string& strText, bool* pbApplyAll, bool* pbYes) override;
    int AskFile(const std::string& strText, bool* pbApplyAll, bool* pbReplace, bool* pbOverwrite) override;

    std::string m_strImportFile;
    CProjectImport m_import;

public slots:
    // The Import button: one run per dialog.
    void ImportProject();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowLog();

    bool m_bInitialised = false;
    QLineEdit* m_pFile;
    QLineEdit* m_pProject;
    QCheckBox* m_pWorkArea;
    QCheckBox* m_pSubmittedArea;
    QPlainTextEdit* m_pLog;
    std::size_t m_nShownLog = 0;
    QPushButton* m_pImport;
    QPushButton* m_pCancel;
};

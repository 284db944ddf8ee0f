#pragma once
// The two windows of the validation before signing: the progress shown while
// the forms are checked, and the report with its Close, Continue and Save.

#include <QDialog>
#include <QString>

#include <string>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Modeless, no owner (dialog 4010).
class CValidationProgressDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 4010, IDC_PROGRESS = 4016 };
    CValidationProgressDlg();

    void SetRange(int lower, int upper);
    // Sets the bar and paints it at once: no events are handled while the
    // forms are checked.
    void SetPos(int position);
    QProgressBar* Progress() const { return m_pProgress; }

private:
    QProgressBar* m_pProgress = nullptr;
};

// Modal (dialog 4001): the report, Close (Cancel, the default button), Continue
// (OK, only in warning mode) and Save.
class CValidationChecksDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 4001, IDC_REPORT = 4004, IDC_SAVE = 4003 };
    CValidationChecksDlg(const std::string& report, bool warningMode, QWidget* parent = nullptr);

    const std::string& Report() const { return m_strReport; }
    bool IsWarningMode() const { return m_bWarningMode; }

public slots:
    void OnSave();

private:
    std::string m_strReport;
    bool m_bWarningMode;
    QPlainTextEdit* m_pReport = nullptr;
};

// Writes the report to the file named (".txt" added when it has no
// extension); false when the file cannot be made.
bool SaveValidationReport(const std::string& report, QString fileName);

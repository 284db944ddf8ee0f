#pragma once
// "Submission in Progress" (dialog 224): shows a submission run step by step.
// The run itself (submission/SubmissionRun.h) works without a screen; the
// dialog starts it when first shown, runs one step per tick of a one-shot
// timer, shows what each step reports, and asks before the user ends a run
// that is still going.

#include "widgets/DibImage.h"

#include <QDialog>
#include <QPixmap>
#include <QTimer>

struct CRunState;
class CSubmissionRun;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

// The side picture, found through the code files, and the check mark of a row done.
inline constexpr char SUBMISSION_CHECK_ICON[] = "Check.ico";
// The ini file's [Application] setting of the pause between two steps, in ms.
inline constexpr char SUBMISSION_STEP_DELAY_KEY[] = "SubmissionStepDelay";
inline constexpr int DEFAULT_SUBMISSION_STEP_DELAY = 500;

class CSubmissionProgressDlg : public QDialog {
    Q_OBJECT
public:
    // The run has its submission, folders and project.
    explicit CSubmissionProgressDlg(CSubmissionRun& run, QWidget* pParent = nullptr);
    ~CSubmissionProgressDlg() override;

    // All six steps succeeded.
    bool IsCompleted() const;
    bool IsStarted() const { return m_bStarted; }
    bool IsStopped() const { return m_bStopped; }
    bool IsPaused() const { return m_bPaused; }
    bool IsTickHeld() const { return m_bTickHeld; }
    // The pause before the next step is running.
    bool IsTickPending() const { return m_timer.isActive(); }
    int GetStepDelay() const { return m_nStepDelay; }
    void SetStepDelay(int nMilliseconds) { m_nStepDelay = nMilliseconds; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Cancel, Escape and closing the window.
    void reject() override;

private slots:
    void RunNextStep();
    void OnTimer();

private:
    void OnInitDialog();
    void StartRun();
    void PostStep();
    void ShowTexts(const CRunState& state);

    CSubmissionRun& m_run;
    CDibImage m_bitmap;
    QPixmap m_checkMark;
    QTimer m_timer;
    int m_nStepDelay = DEFAULT_SUBMISSION_STEP_DELAY;

    bool m_bPaused = false;
    bool m_bTickHeld = false;
    bool m_bStarted = false;
    bool m_bStopped = false;
    bool m_bStepPosted = false;
    bool m_bInStep = false;  // a step's own message box may let the user press Cancel

    QFrame* m_pPicture = nullptr;
    QLabel* m_pRowIcons[7] = {};
    QLabel* m_pNumber = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pPercent = nullptr;
    QLabel* m_pStatus = nullptr;
    QPushButton* m_pCancel = nullptr;
};

// Makes the submission runs of the program go through this dialog (run
// through the dialog runner, with no parent).
void InstallSubmissionProgressDialog();

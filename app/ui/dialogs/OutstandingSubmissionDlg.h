#pragma once
// "Outstanding Submission" (dialog 223): a submission was left unfinished;
// Resume and Remove end it with OK (the remove flag telling which), Cancel
// leaves it.

#include <QDialog>
#include <QString>

class CSubmission;
class QLabel;

class COutstandingSubmissionDlg : public QDialog {
    Q_OBJECT
public:
    COutstandingSubmissionDlg(CSubmission* pSubmission, QWidget* pParent = nullptr);

    bool IsRemove() const { return m_bRemove; }

    QString m_strProjectRef;
    QString m_strSubmissionNo;
    QString m_strSubmissionDate;
    QString m_strUser;

private slots:
    void OnResume();
    void OnRemove();

private:
    void OnInitDialog();

    CSubmission* m_pSubmission;
    bool m_bRemove = false;
    QLabel* m_pProjectLabel;
    QLabel* m_pProjectRef;
    QLabel* m_pNumber;
    QLabel* m_pDate;
    QLabel* m_pUser;
};

#pragma once
// "Submission Summary" (dialog 195): the files that will be submitted and a
// short text about the submission, just before the run; Begin starts it.
// What it lists comes from the screen-free rules (submission/SubmissionSummary.h).

#include "widgets/DibImage.h"
#include "submission/SubmissionSummary.h"

#include <QDialog>

class CPalodinDoc;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

class CSubmissionSummaryDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSubmissionSummaryDlg(QWidget* pParent = nullptr);

    // Set by the caller before OnInitDialog.
    CWorkFolderList m_folders;
    CSubmission* m_pSubmission = nullptr;

    // Fills the dialog; false when the list could not be made (its message
    // has been shown): the dialog then ends as cancelled.
    bool OnInitDialog(CPalodinDoc& doc);

    QTableWidget* List() const { return m_pList; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CDibImage m_bitmap;
    CSubmissionSummary m_summary;
    QFrame* m_pPicture;
    QTableWidget* m_pList;
    QLabel* m_pTotal;
    QPlainTextEdit* m_pSummary;
};

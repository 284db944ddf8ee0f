#pragma once
// The read-only sheet of the Submitted Area: its only button is "Close".

#include "properties/PropertySheet.h"

class CSubmission;
class CSubmissionDoc;

class CViewPropertySheet : public CPropertySheet {
    Q_OBJECT
public:
    CViewPropertySheet(const QString& caption, QWidget* pParent = nullptr, int nStartPage = 0);

protected:
    void OnInitSheet() override;
};

// The sheet of a submitted file and of a submission, run through the dialog
// runner; the runner's answer.
int RunSubmDocPropertySheet(CSubmissionDoc* pDoc, const QString& strTitle, QWidget* pParent);
int RunSubmPropertySheet(CSubmission* pSubmission, const QString& strTitle, QWidget* pParent);

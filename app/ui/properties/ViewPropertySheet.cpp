/*
 * Turns the property sheet into one that can only be closed, and runs it for a submitted file or a
 * submission with a single general page each. Button 2 keeps its link to reject(), so Close never
 * reaches the pages' OnOK().
 */
#include "ViewPropertySheet.h"

#include "DialogRunner.h"
#include "properties/FilePropertyPages.h"

#include <QLayout>
#include <QPushButton>

CViewPropertySheet::CViewPropertySheet(const QString& caption, QWidget* pParent, int nStartPage)
    : CPropertySheet(caption, pParent, nStartPage)
{
    setObjectName("ViewPropertySheet");
}

void CViewPropertySheet::OnInitSheet()
{
    // Close stands where Apply stood: the last place of the row.
    Button(1)->hide();
    Button(12321)->hide();
    Button(2)->setText(QStringLiteral("Close"));
    Button(2)->setDefault(true);
    layout()->activate();
}

int RunSubmDocPropertySheet(CSubmissionDoc* pDoc, const QString& strTitle, QWidget* pParent)
{
    // On the stack: its destructor also deletes the page that AddPage took.
    CViewPropertySheet sheet(strTitle, pParent);
    sheet.AddPage(new CSubmDocPropGeneralPage(pDoc));
    return RunDialog(sheet);
}

int RunSubmPropertySheet(CSubmission* pSubmission, const QString& strTitle, QWidget* pParent)
{
    CViewPropertySheet sheet(strTitle, pParent);
    sheet.AddPage(new CSubmPropGeneralPage(pSubmission));
    return RunDialog(sheet);
}

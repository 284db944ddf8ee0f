/*
 * Takes one print from dialog to finished page: the dialog sets up the printer, a painter opened
 * on it starts the job, and closing that painter ends it.
 */
#include "PrintJob.h"

#include "DialogRunner.h"
#include "Prompter.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

EPrintResult PrintOnePage(QPrinter& printer, QWidget* pParent, const std::function<void(QPainter&)>& draw)
{
    QPrintDialog dlg(&printer, pParent);
    dlg.setObjectName("PrintDlg");
    dlg.setMinMax(1, 1);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (RunDialog(dlg) != QDialog::Accepted)
        return EPrintResult::Cancelled;
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowMessage(PRINT_FAILED_TEXT, MB_OK | MB_ICONEXCLAMATION);
        return EPrintResult::Failed;
    }
    if (draw)
        draw(painter);
    // Closed here rather than by the destructor, so that a job failing at its end is still
    // reported.
    if (!painter.end()) {
        ShowMessage(PRINT_FAILED_TEXT, MB_OK | MB_ICONEXCLAMATION);
        return EPrintResult::Failed;
    }
    return EPrintResult::Printed;
}

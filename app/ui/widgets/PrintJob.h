#pragma once
// One printed page: the print dialog through the dialog runner on a printer the
// caller keeps (so the printer and paper chosen stay for its next print), then
// the caller's drawing on one page of the printer chosen. A job that cannot
// start, or cannot be finished, says so.

#include <functional>

class QPainter;
class QPrinter;
class QWidget;

inline constexpr char PRINT_FAILED_TEXT[] = "Could not start print job.";

enum class EPrintResult { Cancelled, Failed, Printed };

// The dialog ("PrintDlg") offers page 1 only: nothing prints a second page.
EPrintResult PrintOnePage(QPrinter& printer, QWidget* pParent, const std::function<void(QPainter&)>& draw);

/*
 * Passes the Support dialog's ids, title and size to CBrowserPageDlg.
 */
#include "SupportDlg.h"

CSupportDlg::CSupportDlg(QWidget* pParent)
    : CBrowserPageDlg(pParent, "272", QStringLiteral("Support"), "1297", QSize(480, 360))
{
}

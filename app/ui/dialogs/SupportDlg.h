#pragma once
// "Support" (dialog 272): the support page in the browser (1297) over an OK
// button. The opener names the page (the code-file rule places it).

#include "Dialogs.h"

class CSupportDlg : public CBrowserPageDlg {
    Q_OBJECT
public:
    explicit CSupportDlg(QWidget* pParent = nullptr);
};

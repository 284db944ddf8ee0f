#pragma once
// CAboutDlg: the registration program's About box (template 100, "About
// Brevant"): the program icon, "Brevant Version 1.0" and an OK button. A plain
// dialog: no tooltips, and view-only mode does not lock its OK button.

#include "DialogBase.h"

#include <QDialog>

class CAboutDlg : public QDialog, public CDialogCore {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;
};

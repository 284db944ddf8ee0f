#pragma once
// Every modal dialog of the suite is started through the process's dialog runner,
// so that a test can fill and close it without a screen.

class QDialog;

class __attribute__((visibility("default"))) CDialogRunner {
public:
    virtual ~CDialogRunner();
    // Runs the dialog modally and returns its result (QDialog::Accepted or Rejected,
    // or the value given to done()).
    virtual int Run(QDialog& dialog) = 0;
};

__attribute__((visibility("default"))) CDialogRunner& GetDialogRunner();
// Installs a runner (not owned); nullptr returns to the default, which calls exec().
__attribute__((visibility("default"))) void SetDialogRunner(CDialogRunner* runner);

// Shorthand: GetDialogRunner().Run(dialog).
__attribute__((visibility("default"))) int RunDialog(QDialog& dialog);

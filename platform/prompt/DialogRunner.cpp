/*
 * Hands a dialog to the installed runner or, with none installed, to a static one that calls
 * exec(); RunDialog holds a CModalScope meanwhile, so GetModalDepth() counts the dialog.
 */
#include "DialogRunner.h"

#include "Prompter.h"

#include <QDialog>

CDialogRunner::~CDialogRunner() = default;

namespace {

class CExecRunner final : public CDialogRunner {
public:
    int Run(QDialog& dialog) override { return dialog.exec(); }
};

CExecRunner g_execRunner;
CDialogRunner* g_runner = nullptr;

} // namespace

CDialogRunner& GetDialogRunner()
{
    return g_runner != nullptr ? *g_runner : g_execRunner;
}

void SetDialogRunner(CDialogRunner* runner)
{
    g_runner = runner;
}

int RunDialog(QDialog& dialog)
{
    const CModalScope scope;
    return GetDialogRunner().Run(dialog);
}

#include "ScriptedDialogRunner.h"

#include <QDialog>

CScriptedDialogRunner::CScriptedDialogRunner()
{
    SetDialogRunner(this);
}

CScriptedDialogRunner::~CScriptedDialogRunner()
{
    SetDialogRunner(nullptr);
}

int CScriptedDialogRunner::Run(QDialog& dialog)
{
    m_dialogs.push_back(dialog.objectName().toStdString());
    if (m_steps.empty())
        return QDialog::Rejected;
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    // Dialogs set themselves up when shown; show them off screen like the real run.
    dialog.show();
    const int result = step(dialog);
    dialog.hide();
    return result;
}

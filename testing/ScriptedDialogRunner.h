#pragma once
#include "DialogRunner.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QDialog;

// A dialog runner for tests: each modal dialog is handed to the next scripted
// step, which may fill its controls and returns the dialog's result. Without a
// step the dialog is rejected. Records the objectName of every dialog run.
class CScriptedDialogRunner final : public CDialogRunner {
public:
    using Step = std::function<int(QDialog&)>;

    CScriptedDialogRunner();
    ~CScriptedDialogRunner() override;

    int Run(QDialog& dialog) override;

    void Then(Step step) { m_steps.push_back(std::move(step)); }
    const std::vector<std::string>& Dialogs() const { return m_dialogs; }

private:
    std::deque<Step> m_steps;
    std::vector<std::string> m_dialogs;
};

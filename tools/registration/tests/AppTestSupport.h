#pragma once
// Support of the registration program's start-up and main-dialog tests. Each
// test gets a fresh application folder with the staged libraries and code
// rows, its own log folder ($XDG_STATE_HOME), and scripted message boxes and
// dialogs. The start-up runs in the test's process through CBrevantApp::Run,
// its dialog handed to the test by the scripted dialog runner.

#include "FreshAppFolder.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CAppDB;
class QWidget;
class CBrevantDlg;

namespace brevant_test {

void EnsureApplication();
bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Shows the window and waits until it is active (an info tip shows only then).
bool ShowActive(QWidget& window);
// A picture of the dialog with the windows that stand over it (the info tip),
// as the user sees them.
bool SaveComposite(QWidget& dialog, const std::vector<QWidget*>& popups, const std::string& name);

// Sets (or with nullopt unsets) an environment variable for a scope.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const std::optional<std::string>& value);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Makes a file or folder refuse every change for a scope (also to the
// superuser); Active() is false where that cannot be done.
class CImmutable {
public:
    explicit CImmutable(const std::filesystem::path& path);
    ~CImmutable();
    bool Active() const { return m_bActive; }

private:
    std::filesystem::path m_path;
    bool m_bActive = false;
    bool m_bChmod = false;
};

// A project-reference row.
struct CProjectRow {
    std::string ref;
    long long work = 0;
    long long submit = 0;
    bool operator==(const CProjectRow&) const = default;
};
void PrintTo(const CProjectRow& row, std::ostream* os);

class CBrevantTest : public ::testing::Test {
public:
    CBrevantTest();
    ~CBrevantTest() override;

    const CFreshAppFolder& App() const { return *m_app; }
    std::filesystem::path TempProfile() const;
    std::filesystem::path StateFolder() const { return m_state.Path(); }
    std::filesystem::path LogFile(const std::string& name = "brevant") const;
    std::string LogText(const std::string& name = "brevant") const;

    // Rows of ZU_ProjectRef in row order; a row added to it.
    std::vector<CProjectRow> ProjectRows() const;
    void AddProjectRow(const CProjectRow& row);
    void Execute(const std::string& sql) const;

    // The code-table object of this process, opened on the test's folder and
    // reset at the end of the test.
    CAppDB& AppDB();

    // Runs the start-up with the arguments; each step gets the main dialog
    // (or the next dialog run) and returns its result.
    int Run(const QStringList& arguments, const std::vector<std::function<int(CBrevantDlg&)>>& steps = {},
            const std::string& startedAs = "brevant");

    CScriptedPrompter m_prompter;
    CScriptedDialogRunner m_runner;

private:
    CTempDir m_state;
    std::unique_ptr<CScopedEnv> m_stateEnv;
    std::unique_ptr<CFreshAppFolder> m_app;
    CAppDB* m_pAppDB = nullptr;
};

}  // namespace brevant_test

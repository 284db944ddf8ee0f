#pragma once
// Support of the registration program's tests. Each test gets a fresh
// application folder with the staged libraries and the code rows its group
// needs, and scripted message boxes and dialogs:
// - CBrevantTest: the start-up and the main dialog, run in the test's process
//   through CBrevantApp::Run (its dialog handed to the test by the scripted
//   dialog runner), with its own log folder ($XDG_STATE_HOME);
// - MemberInfoTest: the members page in a host dialog that holds it as the
//   main dialog does, as the second page of its sheet;
// - CProjectTablesFixture and CShownProjectPages: the project information page
//   in a host dialog.

#include "AppDB.h"
#include "FreshAppFolder.h"
#include "ListSearch.h"
#include "MemberFields.h"
#include "PropPageMemberInfo.h"
#include "PropPageProjectInfo.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"
#include "TestApplication.h"
#include "TestEnvironment.h"
#include "ToolTipDialog.h"
#include "ToolTipPropertySheet.h"

#include <QAbstractButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBrevantDlg;
class CListCtrl;
class CSortListCtrl;
class QWidget;

namespace brevant_test {

// The widget application and the program's string table.
void EnsureApplication();

// A path as the program takes it on its command line and in its dialogs.
inline QString QPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Clicks a row of a list as the user does.
void ClickRow(CListCtrl* pList, int nRow);

// A fixed time zone for a scope: the dates of the profile file are local time.
class CFixedTimeZone {
public:
    explicit CFixedTimeZone(const char* zone = "SGT-8");
    ~CFixedTimeZone();
    CFixedTimeZone(const CFixedTimeZone&) = delete;
    CFixedTimeZone& operator=(const CFixedTimeZone&) = delete;

private:
    std::optional<CScopedEnv> m_env;
};

// ---- the start-up and the main dialog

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

// ---- the members page
// The code tables hold roads (one no longer active), roles with and without a
// co-ordinator code, prefixes and countries; $XDG_DATA_HOME is the test's own
// folder, for the contacts book.

// A member the checks accept: an architect co-ordinator unless changed.
CMemberFields ValidMember(const std::string& name, const std::string& nric);
void SetRoles(CMemberFields& f, const std::vector<std::pair<std::string, std::string>>& roles);

// The main dialog as far as the members page sees it: a sheet of a project page and the members page.
class CHostDialog : public CToolTipDialog {
public:
    CHostDialog();
    ~CHostDialog() override;

    CToolTipPropertyPage m_projectPage;
    CPropPageMemberInfo m_members;
    CToolTipPropertySheet* m_pSheet;
    // What ApplyCoordinatorPrefix wrote, in order.
    std::vector<std::string> m_professionalNumbers;
};

class MemberInfoTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // The host dialog, shown with the members page active.
    void Show();
    // Shown and the active window (for the focus).
    bool ShowActive();
    CPropPageMemberInfo& Page() { return m_host->m_members; }
    CSortListCtrl* List();
    QAbstractButton* Button(int id);
    void Click(int id);
    void ClickRow(int row);
    int CurrentRow();
    std::vector<std::string> ListNames();
    // The fields into the pages and their controls, as typed.
    void Fill(const CMemberFields& fields);
    // The pages' fields as their controls hold them.
    CMemberFields PageFields();
    // Fills the pages and stores the member as a new row.
    void Add(const CMemberFields& fields);
    // A member_group element parsed from its inner text, loaded into the page.
    void LoadGroup(const std::string& inner);
    std::filesystem::path ContactsFile() const { return m_data.Path() / "VARNEL" / "Contacts.xml"; }

    std::unique_ptr<CFreshAppFolder> m_app;
    CTempDir m_data;  // $XDG_DATA_HOME
    CTempDir m_files;
    CScriptedPrompter m_prompter;
    CScriptedDialogRunner m_runner;
    std::unique_ptr<CQueryArray> m_roadRows;
    std::unique_ptr<CVariantRowSet> m_roads;
    std::unique_ptr<CHostDialog> m_host;

private:
    std::optional<CScopedEnv> m_dataEnv;
};

// ---- the project information page
// The code tables hold Mukim/TS, category, classification, land ownership and
// road rows.

// The code rows of the fixture's tables.
struct CSeedCode {
    const char* type;
    const char* code;
    const char* description;
    const char* status;
};
extern const CSeedCode kSeedCodes[];
extern const int kSeedCodeCount;

// A fresh application folder with the seeded code rows and roads, opened
// through the code-table object (closed again at the end), the road rows as
// the program shares them, and a scripted prompter and dialog runner.
class CProjectTablesFixture {
public:
    CProjectTablesFixture();
    ~CProjectTablesFixture();

    CScriptedPrompter m_prompter;
    // Rejects any dialog, so that no test waits for a user.
    CScriptedDialogRunner m_runner;
    CQueryArray m_roadRows;
    CVariantRowSet m_roads;

private:
    std::unique_ptr<CFreshAppFolder> m_app;
};

// The view-only mode of the program for a scope.
struct CViewOnlyScope {
    explicit CViewOnlyScope(bool bViewOnly);
    ~CViewOnlyScope();
};

// The dialog that holds the project information page, as the main dialog does.
class CProjectHostDialog : public CToolTipDialog {
    Q_OBJECT
public:
    explicit CProjectHostDialog(CListSearch* pRoads);
    ~CProjectHostDialog() override;
    bool OnInitDialog() override;

    CPropPageProjectInfo m_info;
    CToolTipPropertySheet* m_pSheet;
};

// Fixture of the widget tests: the tables and a shown host dialog.
class CShownProjectPages {
public:
    CShownProjectPages();
    ~CShownProjectPages();

    // Shows a nested page (its window is made then).
    void ShowNested(int nPage);

    CProjectTablesFixture m_tables;
    std::unique_ptr<CProjectHostDialog> m_dialog;
    bool m_bActive = false;
};

}  // namespace brevant_test

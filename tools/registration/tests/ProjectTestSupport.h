#pragma once
// Support of the project pages' tests: the widget application with the
// program's string table, a fresh application folder whose code tables hold
// Mukim/TS, category, classification, land ownership and road rows, and a host
// dialog that holds the project information page in a sheet, as the main
// dialog does.

#include "AppDB.h"
#include "FreshAppFolder.h"
#include "ListSearch.h"
#include "PropPageProjectInfo.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "ToolTipDialog.h"
#include "ToolTipPropertySheet.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

void EnsureProjectTestApplication();
bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// A picture of the dialog with windows that float over it (the info tip).
bool SaveComposite(QWidget& dialog, const std::vector<QWidget*>& popups, const std::string& name);
// Clicks a row of a list as the user does.
class CListCtrl;
void ClickRow(CListCtrl* pList, int nRow);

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

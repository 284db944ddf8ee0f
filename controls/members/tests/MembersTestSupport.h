#pragma once
// Support of the member pages' tests: the widget application, both hosts'
// string tables, a fresh application folder with code rows, and a host dialog
// holding the three pages in a sheet.

#include "FreshAppFolder.h"
#include "MemberVariant.h"
#include "PropPageMemberAddress.h"
#include "PropPageMemberContact.h"
#include "PropPageMemberGeneral.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "TestApplication.h"
#include "ToolTipDialog.h"
#include "ToolTipPropertySheet.h"
#include "UikitModule.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The widget application, with the style's pictures for the pages' buttons.
void EnsureApplication();

// A control of a page by its id, as the type the test drives it as.
template <class T>
T* PageItem(QWidget* page, int id)
{
    auto* control = qobject_cast<T*>(GetDlgItem(page, id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

// The texts both hosts give the pages and the checks (the program's table for
// the registration program, "VarnelContacts" for the contacts control).
void RegisterMemberStrings();

// Code lookups without a database: three roles (two with a co-ordinator code
// and a profession prefix).
class CFakeMemberCodes : public CMemberCodes {
public:
    std::string GetRoleCode(const std::string& description) override;
    std::string GetProjectCoordinatorCode(const std::string& code) override;
    std::string GetProjectPrefixDescription(const std::string& code) override;
};

// A fresh application folder whose code tables hold roads, countries and roles;
// the code-table object is closed again at the end.
class CCodeTablesFixture {
public:
    CCodeTablesFixture();
    ~CCodeTablesFixture();

    CScriptedPrompter m_prompter;
    // Rejects any dialog, so that no test waits for a user.
    CScriptedDialogRunner m_runner;

private:
    std::unique_ptr<CFreshAppFolder> m_app;
};

// The dialog that holds the member sheet, as each host does.
class CMemberHostDialog : public CToolTipDialog, public CMemberHost {
    Q_OBJECT
public:
    explicit CMemberHostDialog(EMemberVariant variant);
    ~CMemberHostDialog() override;
    bool OnInitDialog() override;
    // Each host gives the tooltips from its own string table.
    void AddTools(QWidget* pWnd) override;
    std::string FindCoordinator(bool bPlain) override;

    EMemberVariant m_variant;
    std::string m_coordinator;
    int m_nFindCalls = 0;
    CQueryArray m_roadRows;
    CVariantRowSet m_roads;
    CPropPageMemberGeneral m_general;
    CPropPageMemberAddress m_address;
    CPropPageMemberContact m_contact;
    CToolTipPropertySheet* m_pSheet;
};

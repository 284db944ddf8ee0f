#pragma once
// Support of the members page's tests: a fresh application folder whose code
// tables hold roads (one no longer active), roles with and without a
// co-ordinator code, prefixes and countries; the user's data folder for the
// contacts book; the scripted prompter and dialog runner; and a host dialog
// that holds the members page as the main dialog does, as the second page of
// its sheet.

#include "FreshAppFolder.h"
#include "MemberFields.h"
#include "PropPageMemberInfo.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"
#include "ToolTipDialog.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CSortListCtrl;
class CVariantRowSet;

namespace membertest {

void EnsureApplication();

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
    std::optional<std::string> m_oldXdg;
};

}  // namespace membertest

#pragma once
// Support of the contacts control's tests. The control is used as a host uses
// it: linked from the staged BIN, reached through its exported class and the
// Qt objects of its dialog (each control's id is its objectName). Each test
// gets a fresh application folder with code rows, its own data folder
// ($XDG_DATA_HOME) and current folder, and scripted message boxes and dialogs.

#include "FreshAppFolder.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"
#include "TestApplication.h"
#include "TestEnvironment.h"
#include "VarnelContactsCtrl.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class CXmlDocument;


// One contact as the pages take it.
struct CTestContact {
    std::string name = "TAN AH KOW";
    std::string identityType = "Y";  // the radio button chosen
    std::string identity = "1234567D";
    std::string country;             // chosen for a passport holder
    std::string firm = "TAN & PARTNERS";
    std::string designation = "DIRECTOR";
    bool formatted = true;
    std::string building = "TOWER ONE";
    std::string block = "391A";
    std::string level = "05";
    std::string unit = "12";
    std::string road = "ORCHARD ROAD";
    std::string postal = "238801";
    std::string line1;
    std::string tel = "61234567";
    std::string mobile = "91234567";
    std::string email = "tan@example.sg";
};

// A member element of a contacts file, the 24 leaves.
std::string MemberXml(const std::string& name, const std::string& identity = "S1234567D",
                      const std::string& extraLeaves = std::string());
// A contacts file holding the members.
std::string ContactsXml(const std::string& members);

class ContactsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The control in a host window, as a host makes it.
    CVarnelContactsCtrl& Control();
    void MakeControl(bool plqChild = false, bool expandOnSelection = true);
    // Opens the dialog; the dialog.
    QDialog& Open();
    // The dialog, once made (a window of its own or a child of the host).
    QDialog* Dialog() const;
    template <class T = QWidget>
    T* Item(int id) const
    {
        return Dialog() != nullptr ? Dialog()->findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly) : nullptr;
    }
    QWidget* Page(int templateId) const;
    template <class T = QWidget>
    T* PageItem(int templateId, int id) const
    {
        QWidget* page = Page(templateId);
        return page != nullptr ? page->findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly) : nullptr;
    }
    QTreeWidget* List() const { return Item<QTreeWidget>(1059); }
    QTabWidget* Sheet() const;
    void Click(int buttonId);
    void ClickRow(int row);
    void ClickHeader(int column);
    void ShowPage(int index);
    // Fills the pages with the contact (as typed into the controls).
    void Fill(const CTestContact& contact);
    // Fills the pages and stores the contact as a new row (Save as New).
    void Add(const CTestContact& contact);
    std::vector<std::string> Names() const;

    std::filesystem::path ContactsFile() const { return m_data.Path() / "VARNEL" / "Contacts.xml"; }
    std::filesystem::path StageBin() const;
    // The document's text and its release, as a host releases it.
    static std::string TextOf(CXmlDocument* doc);
    static void Release(CXmlDocument* doc);

    std::unique_ptr<CFreshAppFolder> m_app;
    CTempDir m_data;      // $XDG_DATA_HOME
    CTempDir m_current;   // the current folder while the test runs
    CTempDir m_files;     // other files of the test
    CScriptedPrompter m_prompter;
    CScriptedDialogRunner m_runner;
    std::unique_ptr<QWidget> m_host;
    CVarnelContactsCtrl* m_pControl = nullptr;
    int m_nSelected = 0;
    int m_nClosed = 0;

private:
    std::optional<CScopedEnv> m_dataEnv;
    std::filesystem::path m_oldCurrent;
};

// The program driven by hand, in the test's own process, its dialog run
// modally as the program runs it: the main road, NEW_PROJ from the empty form
// with clicks and keys only to Ok (the same steps run inside the program that
// the main program's File > New Project starts, in app/ui's tests); stored
// records picked from their lists and changed; the address book over the
// dialog.
#include "NewProjectByHand.h"
#include "RegistrationTestSupport.h"

#include "BrevantApp.h"
#include "BrevantDlg.h"
#include "DropListCombo.h"
#include "DropListHands.h"
#include "EditableListCtrl.h"
#include "Golden.h"
#include "ToolTipPropertySheet.h"
#include "UserInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace brevant_test;
namespace fs = std::filesystem;

namespace {

class BrevantByHand : public CBrevantTest {
protected:
    CFixedTimeZone m_zone;
};

// Unlike tests that pass steps to Run, this one gives the work to a local hands runner and leaves
// the step list empty. The step returns nothing, so the exit status has to come from the dialog
// being closed by its own Ok button.
TEST_F(BrevantByHand, NewProjectFromTheEmptyFormToOkWithClicksAndKeysOnly)
{
    hands::CModalHandsRunner runner;
    // Filled from inside the dialog step through a reference, so it must be declared outside the
    // step and outlive Run; it is checked once the dialog is gone.
    std::vector<std::string> failures;
    runner.Then([&failures](QDialog& dialog) {
        auto* dlg = dynamic_cast<CBrevantDlg*>(&dialog);
        // A failed ASSERT leaves only this lambda, not the test. That is why the results are
        // checked again after Run.
        ASSERT_NE(dlg, nullptr);
        brevant_hands::MakeNewProjectByHand(*dlg, brevant_hands::CNewProjectInput(),
                                            [&failures](const std::string& what) { failures.push_back(what); });
    });
    const int status = Run({"NEW_PROJ", QString::fromStdString(TempProfile().string())}, {}, "Project");
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
    EXPECT_EQ(runner.LeftOpen(), 0);
    ASSERT_EQ(status, BREVANT_EXIT_OK);

    // The reference ends in the current year: in 2030 it is ADEMO-00007-2030.
    const std::string ref = "ADEMO-00007-" + std::to_string(QDate::currentDate().year());
    EXPECT_EQ(ProjectRows(), (std::vector<CProjectRow>{{ref, 0, 0}}));
    const std::string profile = ReadFile(TempProfile());
    // Only the year and month of this date are used. The day is set to 15, which every month has,
    // so a run on 20 December 2030 expects 15/01/2031.
    const QDate complete = QDate::currentDate().addMonths(1);
    // The list's type is deduced from its elements, so the plain literals are wrapped in
    // std::string to match the concatenated ones. The road appears as its code: R02 is BEACH ROAD
    // in the seeded table.
    for (const std::string& part :
         {"<reference_no>" + ref + "</reference_no>",
          "<complete_date>" + QDate(complete.year(), complete.month(), 15).toString("dd/MM/yyyy").toStdString(), std::string("<title>TWO SEMI-DETACHED HOUSES</title>"),
          std::string("<member_name>TAN AH KOW</member_name>"),
          std::string("<member_role_code_desc>ARCHITECT</member_role_code_desc>"),
          std::string("<member_role_code>ARCH</member_role_code>"), std::string("<lot_no>345</lot_no>"),
          std::string("<road>R02</road>")})
        EXPECT_NE(profile.find(part), std::string::npos) << part << "\n" << profile;
    // xmllint parses the file and returns 0 only if it is well-formed, which the searches for
    // single parts above cannot show.
    std::string lint;
    EXPECT_EQ(RunCommand({"xmllint", "--noout", TempProfile().string()}, &lint), 0) << lint;
}

}  // namespace

namespace {

// A profile's stored records picked from their lists with the mouse and
// changed by hand: the land lot loaded by a click on its row, its Mukim
// chosen anew and Update; the site's road removed (<<) and another added
// (>>); the member loaded by a click on its row and given a second role
// through the in-place combo, then Update; Ok.
TEST_F(BrevantByHand, StoredRecordsPickedFromTheirListsAndChangedByHand)
{
    // The profile has to be in place before Run, since its records are what the dialog shows.
    // Working on a copy leaves the golden file as it is.
    WriteFile(TempProfile(), ReadFile(SourcePath("tools/registration/tests/golden/new.xml")));
    // One answer is queued for the one question expected, and the list of texts after the run
    // confirms that no other was asked.
    m_prompter.Answer(IDYES);  // the road leaves the site
    hands::CModalHandsRunner runner;
    std::vector<std::string> failures;
    runner.Then([&failures](QDialog& dialog) {
        auto* dlg = dynamic_cast<CBrevantDlg*>(&dialog);
        ASSERT_NE(dlg, nullptr);
        // The ASSERTs in these helpers return only from the helper; the step goes on after a
        // failure, and the failure is still recorded for the test.
        auto tab = [](CToolTipPropertySheet* sheet, const char* text) {
            ASSERT_TRUE(hands::ClickTab(sheet->GetTabControl(), QString::fromLatin1(text))) << text;
        };
        // The cast gives null if the control with this number is missing or is not a tree.
        auto list = [](CDialogCore& page, int id) { return qobject_cast<QTreeWidget*>(page.GetDlgItem(id)); };
        auto press = [](CDialogCore& page, int id) {
            auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
            ASSERT_NE(button, nullptr) << id;
            hands::Click(button);
        };
        CPropPageProjectInfo& info = dlg->m_projectInfo;
        tab(info.GetNestedSheet(), "Mukim/TS Plot/Lot No.");
        QTreeWidget* lots = list(info.m_mukimTS, 1020);
        ASSERT_TRUE(hands::ClickCell(lots, 0, 0));
        auto* mukim = qobject_cast<QComboBox*>(info.m_mukimTS.GetDlgItem(1018));
        // Shows that the click loaded the stored lot into the fields; without this, the Update
        // below could pass by writing a form filled only by the new choice.
        EXPECT_EQ(mukim->currentText(), QStringLiteral("MUKIM 01"));
        ASSERT_TRUE(hands::Choose(mukim, QStringLiteral("TOWN SUBDIVISION 21")));
        // This is Update. It works on the row picked above, so the list must still hold one lot
        // afterwards, now with the new Mukim; a second row would mean it was added instead.
        press(info.m_mukimTS, 1012);
        ASSERT_EQ(lots->topLevelItemCount(), 1);
        EXPECT_EQ(lots->topLevelItem(0)->text(0), QStringLiteral("TOWN SUBDIVISION 21"));

        tab(info.GetNestedSheet(), "Project Site Description");
        QTreeWidget* roads = list(info.m_siteDesc, 1059);
        // The row has to be selected before the removal button, 1011, is pressed. That press
        // raises the question answered with IDYES at the top of the test.
        ASSERT_TRUE(hands::ClickCell(roads, 0, 0));
        press(info.m_siteDesc, 1011);
        EXPECT_EQ(roads->topLevelItemCount(), 0);
        ASSERT_TRUE(hands::ChooseRow(qobject_cast<CDropListCombo*>(info.m_siteDesc.GetDlgItem(1024)),
                                     QStringLiteral("ANG MO KIO AVENUE 3")));
        // Adds the road chosen in the combo. The list was empty just before, so a count of one
        // means that the new road alone is there.
        press(info.m_siteDesc, 1026);
        ASSERT_EQ(roads->topLevelItemCount(), 1);

        tab(dlg->GetSheet(), "Member Information *");
        CPropPageMemberInfo& members = dlg->m_memberInfo;
        ASSERT_TRUE(hands::ClickCell(list(members, 1061), 0, 0));
        auto* name = qobject_cast<QLineEdit*>(members.m_general.GetDlgItem(1032));
        // Checks that the click on the member's row filled the general page before anything is
        // changed there.
        EXPECT_EQ(name->text(), QStringLiteral("TAN AH KOW"));
        auto* roles = qobject_cast<CEditableListCtrl*>(members.m_general.GetDlgItem(1060));
        ASSERT_EQ(roles->GetItemCount(), 1);
        press(members.m_general, 1069);
        // Rows count from 0: the stored role is row 0, so row 1 is the one that the button press
        // before this has to supply. The click opens the in-place combo on it.
        ASSERT_TRUE(hands::ClickCell(roles, 1, 0));
        auto* combo = qobject_cast<QComboBox*>(roles->GetEditor());
        ASSERT_NE(combo, nullptr);
        // The entry can only be clicked once the combo's list is on the screen, which happens
        // through events, hence the wait.
        ASSERT_TRUE(hands::WaitFor([combo] { return combo->view()->isVisible(); }));
        ASSERT_TRUE(hands::ClickEntry(combo->view(), QStringLiteral("DEVELOPER")));
        // The editor goes away when the choice is taken into the list. Update must wait for that,
        // or it could store the member while the second role is still being edited.
        ASSERT_TRUE(hands::WaitFor([roles] { return roles->GetEditor() == nullptr; }));
        press(members, 1012);
        // Column 7 shows the descriptions of all roles of the member, joined with a comma in row
        // order.
        EXPECT_EQ(list(members, 1061)->topLevelItem(0)->text(7), QStringLiteral("ARCHITECT, DEVELOPER"));
        // Pressed on the main dialog itself rather than on a page: this is the Ok that ends the
        // run with BREVANT_EXIT_OK.
        press(*dlg, 1055);
    });
    const int status = Run({"NEW_PROJ", QString::fromStdString(TempProfile().string())}, {}, "Project");
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Confirm delete selected record?"});
    EXPECT_EQ(runner.LeftOpen(), 0);
    ASSERT_EQ(status, BREVANT_EXIT_OK);
    const std::string profile = ReadFile(TempProfile());
    // The profile holds codes where the dialog showed descriptions: TOWN SUBDIVISION 21 is TS21,
    // ANG MO KIO AVENUE 3 is R03, DEVELOPER is DEV. The road part includes the line break and
    // indentation, so it matches only if R03 comes first in its group; a change to the layout of
    // the written file breaks it too.
    for (const char* part : {"<mk_ts_code>TS21</mk_ts_code>", "<road_group>\n                <road>R03</road>\n",
                             "<member_role_code>ARCH</member_role_code>", "<member_role_code>DEV</member_role_code>"})
        EXPECT_NE(profile.find(part), std::string::npos) << part << "\n" << profile;
    // The removed road must be gone from the file as well, not only from the list on the page.
    EXPECT_EQ(profile.find("<road>R02</road>"), std::string::npos) << profile;
}

}  // namespace

namespace {

// The address book opened from the members page while the dialog runs
// modally: it stands over the dialog (its transient parent), takes the clicks,
// and its contact copied into the member pages.
TEST_F(BrevantByHand, AddressBookStandsOverTheDialogAndGivesItsContact)
{
    const CTempDir data;
    // Declared after the folder, so the variable is restored before the folder is destroyed. It
    // has to be set before Run for the address book to find the contact file.
    const CScopedEnv dataHome("XDG_DATA_HOME", data.Path().string());
    // The road code R02 is one of the seeded roads, so the contact refers to a row that exists.
    WriteFile(data.Path() / "VARNEL" / "Contacts.xml",
              "<?xml version=\"1.0\"?>\n<zuroot><members><member><member_name>CHUA MEI LIN</member_name>"
              "<ic_flag>Y</ic_flag><ic_passport_no>S7654321F</ic_passport_no><country>Singapore</country>"
              "<firm_name>CHUA ARCHITECTS</firm_name><address_type_flag>F</address_type_flag>"
              "<road_code>R02</road_code><postal_code>189702</postal_code><tel_no>61110000</tel_no>"
              "</member></members></zuroot>\n");
    hands::CModalHandsRunner runner;
    runner.Then([](QDialog& dialog) {
        auto* dlg = dynamic_cast<CBrevantDlg*>(&dialog);
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(hands::ClickTab(dlg->GetSheet()->GetTabControl(), QStringLiteral("Member Information *")));
        CPropPageMemberInfo& members = dlg->m_memberInfo;
        hands::Click(members.GetDlgItem(1066));
        QWidget* book = nullptr;
        // The book opens through events, so the active window is polled until it has the expected
        // title. On a timeout, book may hold some other window or null, which is why this is an
        // ASSERT: the lines below use the pointer.
        ASSERT_TRUE(hands::WaitFor([&book] {
            book = QApplication::activeWindow();
            return book != nullptr && book->windowTitle() == QLatin1String("Varnel CONTACTS");
        }));
        // A widget has a window handle only once its native window exists; the check guards the
        // call that follows.
        ASSERT_NE(book->windowHandle(), nullptr);
        EXPECT_EQ(book->windowHandle()->transientParent(), dlg->windowHandle());
        // The book's controls are found by object name, which is their number as text; 1059 is the
        // contact list here.
        auto* list = book->findChild<QTreeWidget*>(QStringLiteral("1059"));
        ASSERT_TRUE(hands::ClickCell(list, 0, 0));
        // With the row selected, this one click has to both copy the contact and close the book;
        // the lines below check each effect.
        hands::Click(book->findChild<QAbstractButton*>(QStringLiteral("1015")));
        EXPECT_TRUE(hands::WaitFor([book] { return !book->isVisible(); }));
        auto* name = qobject_cast<QLineEdit*>(members.m_general.GetDlgItem(1032));
        EXPECT_EQ(name->text(), QStringLiteral("CHUA MEI LIN"));
        // Activation must return to the dialog, or the user's next keys would go elsewhere.
        EXPECT_EQ(QApplication::activeWindow(), dlg);
    });
    Run({"NEW_PROJ", QString::fromStdString(TempProfile().string())}, {}, "Project");
    // Only the main dialog counts as a run; the address book standing over it does not add a
    // second one.
    EXPECT_EQ(runner.Runs(), 1);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
}

}  // namespace

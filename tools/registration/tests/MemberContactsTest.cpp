// The contacts control on the members page: a contact chosen in the address
// book (the user's own, in the test's data folder) is copied into the member
// pages as a new member.
#include "Prompter.h"
#include "RegistrationTestSupport.h"
#include "SortListCtrl.h"
#include "VarnelContactsCtrl.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace brevant_test {
namespace {

// A contact of the address book: an unformatted address, so that it shows the
// address form is not copied.
const char* const kBook =
    "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/html\" href=\"Contacts.xsl\"?>\n"
    "<?filetype type=\"Contacts\"?>\n<zuroot><members><member>"
    "<member_name>CHUA MEI LIN</member_name><ic_flag>Y</ic_flag><ic_passport_no>S7654321F</ic_passport_no>"
    "<country>Singapore</country><firm_name>CHUA ARCHITECTS</firm_name><designation>PRINCIPAL</designation>"
    "<address_type_flag>N</address_type_flag><building_name>MARINA ONE</building_name>"
    "<house_block_no>5</house_block_no><level_no>10</level_no><unit_no>01</unit_no><road_code>R02</road_code>"
    "<postal_code>189702</postal_code><address1>LINE ONE</address1><address2>LINE TWO</address2>"
    "<address3/><address4>LINE FOUR</address4><tel_no>61110000</tel_no><tel_ext_no>21</tel_ext_no>"
    "<mobile_no>91110000</mobile_no><pager_no>81110000</pager_no><fax_no>61119999</fax_no>"
    "<email_address1>chua@example.sg</email_address1><email_address2>mei@example.sg</email_address2>"
    "</member></members></zuroot>\n";

// Puts a book with one contact in place before the page is shown, then drives the control and the
// book's window by mouse as a user would.
class MemberContacts : public MemberInfoTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since it prepares the surroundings in which the contacts file
        // is placed.
        MemberInfoTest::SetUp();
        fs::create_directories(ContactsFile().parent_path());
        // The unnamed stream is closed at the end of this statement, so the whole book is on disk
        // before the control can read it.
        std::ofstream(ContactsFile()) << kBook;
    }
    CVarnelContactsCtrl* Control() { return qobject_cast<CVarnelContactsCtrl*>(Page().GetDlgItem(1066)); }
    // Finds the book by its window title. topLevelWidgets also lists hidden windows, so a closed
    // book may still be returned; the tests therefore ask isVisible and do not take a pointer as
    // proof that it is open.
    QDialog* Book()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog != nullptr && dialog->windowTitle() == QLatin1String("Varnel CONTACTS"))
                return dialog;
        }
        return nullptr;
    }
    // Opens the address book from its button (or, as a host may, by the
    // control's method) and chooses the first contact.
    void ChooseContact(bool bByButton = true)
    {
        // A failed ASSERT ends this helper only; the calling test goes on and fails at its own
        // checks.
        ASSERT_NE(Control(), nullptr);
        if (bByButton)
            QTest::mouseClick(Control(), Qt::LeftButton);
        else
            Control()->OpenContacts();
        // Lets pending events run, so that the window is up before it is searched for.
        QCoreApplication::processEvents();
        QDialog* book = Book();
        ASSERT_NE(book, nullptr);
        ASSERT_TRUE(book->isVisible());
        auto* list = book->findChild<QTreeWidget*>(QStringLiteral("1059"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        // The click goes to the viewport because that is where item views receive the mouse, and
        // visualItemRect gives its rectangle in the same coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        QCoreApplication::processEvents();
        // The book opens collapsed: its Copy button is there.
        auto* copy = book->findChild<QAbstractButton*>(QStringLiteral("1015"));
        ASSERT_NE(copy, nullptr);
        ASSERT_TRUE(copy->isVisible());
        copy->click();
        QCoreApplication::processEvents();
    }
};

TEST_F(MemberContacts, AChosenContactBecomesANewMember)
{
    Show();
    Add(ValidMember("TAN AH KOW", "1234567D"));
    // An existing member is loaded first. Only then can the row going from 0 to -1 show that the
    // copy starts a new member and does not overwrite the loaded one.
    ClickRow(0);
    ASSERT_EQ(CurrentRow(), 0);
    ChooseContact();
    EXPECT_TRUE(m_prompter.Messages().empty()) << "nothing was pending";
    EXPECT_FALSE(Book()->isVisible()) << "the book is closed";
    EXPECT_EQ(CurrentRow(), -1) << "a new member, not a change of the loaded one";

    const CMemberFields f = PageFields();
    EXPECT_EQ(f.name, "CHUA MEI LIN");
    EXPECT_EQ(f.identityType, "Y");
    // The book holds S7654321F as one value; the page splits it into the prefix S and the rest,
    // 7654321F.
    EXPECT_EQ(f.prefix, "S");
    EXPECT_EQ(f.nric, "7654321F");
    EXPECT_EQ(f.country, "Singapore");
    EXPECT_EQ(f.firm, "CHUA ARCHITECTS");
    EXPECT_EQ(f.designation, "PRINCIPAL");
    // The book stores the road code R02 and the page shows the name that the code rows give it.
    EXPECT_EQ(f.road, "BEACH ROAD");
    EXPECT_EQ(f.building, "MARINA ONE");
    EXPECT_EQ(f.block, "5");
    EXPECT_EQ(f.level, "10");
    EXPECT_EQ(f.unit, "01");
    EXPECT_EQ(f.postal, "189702");
    EXPECT_EQ(f.lines[0], "LINE ONE");
    EXPECT_EQ(f.lines[3], "LINE FOUR");
    EXPECT_EQ(f.tel, "61110000");
    EXPECT_EQ(f.ext, "21");
    EXPECT_EQ(f.mobile, "91110000");
    EXPECT_EQ(f.pager, "81110000");
    EXPECT_EQ(f.fax, "61119999");
    EXPECT_EQ(f.email, "chua@example.sg");
    EXPECT_EQ(f.email2, "mei@example.sg");
    // Neither the co-ordinator flag, the roles nor the address form come along.
    EXPECT_FALSE(f.coordinator);
    EXPECT_EQ(f.roles.GetRowCount(), 0);
    // The contact is marked N for its address form, yet the page stays on the formatted one, which
    // shows that the flag was not taken over.
    EXPECT_TRUE(f.formatted);

    // The user gives the roles and stores the copy.
    CMemberFields withRole = f;
    SetRoles(withRole, {{"DEVELOPER", ""}});
    Fill(withRole);
    Click(1067);
    ASSERT_TRUE(m_prompter.Messages().empty()) << m_prompter.Messages().back().text;
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"* TAN AH KOW", "CHUA MEI LIN"}));
    EXPECT_EQ(Page().m_table.GetAt(0, 0), "TAN AH KOW") << "the loaded member is unchanged";
}

TEST_F(MemberContacts, APendingEditIsAskedAboutFirst)
{
    Show();
    // A single typed name is enough to count as a pending edit.
    CMemberFields typed;
    typed.name = "HALF TYPED";
    Fill(typed);
    // Answering No keeps the typed data, so the contact must not be copied.
    m_prompter.Answer(IDNO);
    ChooseContact();
    ASSERT_EQ(m_prompter.Messages().size(), 1u);
    EXPECT_EQ(m_prompter.Messages()[0].text, "Data has been edited.\nDo you want to discard changes?");
    EXPECT_EQ(PageFields().name, "HALF TYPED");
    // The book stays open, collapsed, for another try.
    ASSERT_NE(Book(), nullptr);
    EXPECT_TRUE(Book()->isVisible());
    EXPECT_TRUE(Book()->findChild<QAbstractButton*>(QStringLiteral("1015"))->isVisible());

    // The No is not repeated here, so the same Copy press asks once more, and this time the typed
    // name gives way to the contact and the book closes.
    m_prompter.Clear();
    auto* copy = Book()->findChild<QAbstractButton*>(QStringLiteral("1015"));
    copy->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(m_prompter.Messages().size(), 1u);
    EXPECT_EQ(PageFields().name, "CHUA MEI LIN");
    EXPECT_FALSE(Book()->isVisible());
}

TEST_F(MemberContacts, InViewOnlyModeAChosenContactOnlyClosesTheBook)
{
    // Set before Show, so that the page comes up already locked.
    SetViewOnlyPolicy(CViewOnlyPolicy{true, nullptr});
    // The member is loaded from profile text because a locked page offers no way to enter one.
    LoadGroup("<member><member_name>TAN AH KOW</member_name><ic_flag>Y</ic_flag>"
              "<ic_passport_no>S1234567D</ic_passport_no></member>");
    Show();
    ClickRow(0);
    // Its button is locked like every other button: a click opens nothing.
    ASSERT_NE(Control(), nullptr);
    EXPECT_FALSE(Control()->isEnabled());
    QTest::mouseClick(Control(), Qt::LeftButton);
    // Space presses a focused button, so the keyboard way in is tried as well as the mouse.
    QTest::keyClick(Control(), Qt::Key_Space);
    QCoreApplication::processEvents();
    // The book's window may not have been made at all, so no window and a hidden one are both
    // accepted.
    EXPECT_TRUE(Book() == nullptr || !Book()->isVisible());
    // Opens the book through the control's method, which the disabled button does not stop. Copy
    // then reaches the page, which must ask nothing, change nothing and let the book close.
    ChooseContact(false);
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_FALSE(Book()->isVisible());
    EXPECT_EQ(Page().m_general.m_strName.toStdString(), "TAN AH KOW");
    EXPECT_EQ(CurrentRow(), 0);
}

}  // namespace
}  // namespace brevant_test

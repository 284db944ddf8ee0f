// The contacts dialog as a user's hands drive it: the Address Book button of
// the host, the tabs, typing into the fields, the country's drop-down, the
// road's list, Save as New and OK; the list's row clicked to load a contact
// again. And the dialog's place among the windows: it belongs to the window
// that opens it, stays over it, and takes input while that window is modal.
#include "ContactsTestSupport.h"
#include "Golden.h"
#include "UserInput.h"

#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QWindow>

namespace fs = std::filesystem;

namespace {

class ContactsByHand : public ContactsTest {
protected:
    QTabBar* Tabs() const { return Sheet() != nullptr ? Sheet()->findChild<QTabBar*>() : nullptr; }
    void Tab(const char* text) { ASSERT_TRUE(hands::ClickTab(Tabs(), QString::fromLatin1(text))); }
    void Type(int page, int id, const char* text)
    {
        auto* field = PageItem<QLineEdit>(page, id);
        ASSERT_NE(field, nullptr) << id;
        hands::ClickAndType(field, QString::fromLatin1(text));
    }
    void Press(int id)
    {
        auto* button = Item<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        hands::Click(button);
    }
    // The Address Book button of the host, clicked; the dialog shown and active.
    QDialog* OpenByHand()
    {
        hands::Click(&Control());
        if (!hands::WaitFor([this] { return Dialog() != nullptr && QApplication::activeWindow() == Dialog(); }))
            return nullptr;
        return Dialog();
    }
};

TEST_F(ContactsByHand, AContactWithAnAddressAddedSavedAndLoadedAgain)
{
    MakeControl();
    ASSERT_TRUE(ShowActive(*m_host));
    QDialog* dialog = OpenByHand();
    ASSERT_NE(dialog, nullptr);

    Tab("General");
    Type(134, 1026, "tan ah kow");
    Type(134, 1030, "1234567d");
    Type(134, 1033, "TAN & PARTNERS");
    Type(134, 1034, "DIRECTOR");
    Tab("Address");
    Type(135, 1015, "TOWER ONE");
    Type(135, 1046, "391A");
    Type(135, 1016, "05");
    Type(135, 1019, "12");
    // The road's own list: opened with a click, the name typed, Enter.
    hands::Click(PageItem<QComboBox>(135, 1022));
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    hands::Type(QStringLiteral("ORCHARD ROAD"));
    hands::Key(Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(PageItem<QComboBox>(135, 1022)->currentText(), QStringLiteral("ORCHARD ROAD"));
    Type(135, 1020, "238801");
    Tab("Contact");
    Type(136, 1041, "61234567");
    Type(136, 1042, "91234567");
    Type(136, 1021, "tan@example.sg");
    Press(1067);
    EXPECT_EQ(Names(), std::vector<std::string>({"TAN AH KOW"}));
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
    Press(1055);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(m_nClosed, 1);
    EXPECT_TRUE(MatchesGolden(ReadFile(ContactsFile()), SourcePath("controls/contacts/tests/golden/Contacts-one.xml")));

    // Opened again, a click on the row loads the contact into the pages.
    ASSERT_EQ(OpenByHand(), dialog);
    ASSERT_TRUE(hands::ClickCell(List(), 0, 0));
    Tab("General");
    EXPECT_EQ(PageItem<QLineEdit>(134, 1026)->text(), QStringLiteral("TAN AH KOW"));
    EXPECT_EQ(PageItem<QLineEdit>(134, 1030)->text(), QStringLiteral("1234567D"));
    Tab("Address");
    EXPECT_EQ(PageItem<QComboBox>(135, 1022)->currentText(), QStringLiteral("ORCHARD ROAD"));
}

TEST_F(ContactsByHand, APassportHoldersCountryFromTheDropDown)
{
    MakeControl();
    ASSERT_TRUE(ShowActive(*m_host));
    ASSERT_NE(OpenByHand(), nullptr);
    Tab("General");
    Type(134, 1026, "LIM");
    hands::Click(PageItem<QAbstractButton>(134, 1028));
    Type(134, 1031, "E7654321");
    ASSERT_TRUE(hands::Choose(PageItem<QComboBox>(134, 1035), QStringLiteral("Malaysia")));
    Tab("Address");
    // An unformatted address: the box, then the first line.
    hands::Click(PageItem<QAbstractButton>(135, 1040));
    Type(135, 1017, "1 JALAN AMPANG");
    Press(1067);
    ASSERT_EQ(Names(), std::vector<std::string>({"LIM"}));
    Press(1055);
    const std::string saved = ReadFile(ContactsFile());
    EXPECT_NE(saved.find("<ic_flag>N</ic_flag>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<ic_passport_no>E7654321</ic_passport_no>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<country>Malaysia</country>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<address_type_flag>N</address_type_flag>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<address1>1 JALAN AMPANG</address1>"), std::string::npos) << saved;
}

// The window that opens the dialog owns it: the dialog stays over it (its
// transient parent) and, while that window runs modally, takes the user's
// input instead of being blocked by it.
TEST_F(ContactsByHand, TheDialogBelongsToTheWindowThatOpensIt)
{
    MakeControl();
    m_host->hide();
    m_host->setWindowModality(Qt::ApplicationModal);
    ASSERT_TRUE(ShowActive(*m_host));
    QDialog* dialog = OpenByHand();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->windowHandle(), nullptr);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->windowHandle()->transientParent(), m_host->windowHandle());
    // Typing reaches it past the modal host.
    Tab("General");
    Type(134, 1026, "ONG");
    EXPECT_EQ(PageItem<QLineEdit>(134, 1026)->text(), QStringLiteral("ONG"));
    // Closed and opened again: still the host's.
    Press(1056);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(OpenByHand(), dialog);
    EXPECT_EQ(dialog->windowHandle()->transientParent(), m_host->windowHandle());
}

}  // namespace

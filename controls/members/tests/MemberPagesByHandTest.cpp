// The member pages of both hosts filled as a user fills them: clicks into the
// fields and typing, the radio button, the country's drop-down, the role
// through the list's in-place combo, the road's own list, the tabs. Only the
// result is read from the pages.
#include "DropListCombo.h"
#include "DropListHands.h"
#include "EditableListCtrl.h"
#include "MemberFields.h"
#include "MembersTestSupport.h"
#include "UikitModule.h"
#include "UserInput.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test runs once per host, with the host variant as the test parameter. SetUp builds and
// shows the dialog, then the test works through the General, Address and Contact pages with the
// hands helpers. Text in the controls is taken into the pages by UpdateData(true), called on each
// page before GetMemberFields gathers all three into one CMemberFields. Steps and checks for the
// role list run only when Registration() holds, as the other host has no such list.
class MemberPagesByHand : public ::testing::TestWithParam<EMemberVariant> {
protected:
    void SetUp() override
    {
        RegisterMemberStrings();
        m_dialog = std::make_unique<CMemberHostDialog>(GetParam());
        // A fatal failure in SetUp keeps the test body from running, so the test can use m_dialog
        // without checking it.
        ASSERT_TRUE(ShowActive(*m_dialog));
    }
    bool Registration() const { return GetParam() == EMemberVariant::Registration; }
    // Returns void because ASSERT_TRUE needs that. A failed click ends this helper and fails the
    // test, but the caller goes on.
    void Tab(const char* text)
    {
        ASSERT_TRUE(hands::ClickTab(m_dialog->m_pSheet->GetTabControl(), QString::fromLatin1(text)));
    }

    // Declared before m_dialog, so the code tables are destroyed after the dialog that was opened
    // over them.
    CCodeTablesFixture m_tables;
    std::unique_ptr<CMemberHostDialog> m_dialog;
};

INSTANTIATE_TEST_SUITE_P(BothHosts, MemberPagesByHand,
                         ::testing::Values(EMemberVariant::Registration, EMemberVariant::Contacts),
                         [](const auto& info) {
                             return info.param == EMemberVariant::Registration ? "Registration" : "Contacts";
                         });

TEST_P(MemberPagesByHand, AMemberWithAPassportARoleAndAnAddress)
{
    CPropPageMemberGeneral& general = m_dialog->m_general;
    CPropPageMemberAddress& address = m_dialog->m_address;
    CPropPageMemberContact& contact = m_dialog->m_contact;
    const CMemberGeneralIds& g = general.Ids();
    // The tab is found by its caption, and the registration host's captions end in a star:
    // "Address" + " *" gives "Address *".
    const char* star = Registration() ? " *" : "";

    hands::ClickAndType(PageItem<QLineEdit>(&general, g.name), QStringLiteral("tan ah kow"));
    // Must come before the number and the country: while NRIC is the chosen identity, the country
    // is fixed to Singapore and closed.
    hands::Click(PageItem<QAbstractButton>(&general, g.passportRadio));
    hands::ClickAndType(PageItem<QLineEdit>(&general, g.passport), QStringLiteral("e1234567"));
    ASSERT_TRUE(hands::Choose(PageItem<QComboBox>(&general, g.country), QStringLiteral("Malaysia")));
    hands::ClickAndType(PageItem<QLineEdit>(&general, g.firm), QStringLiteral("TAN & PARTNERS"));
    hands::ClickAndType(PageItem<QLineEdit>(&general, g.designation), QStringLiteral("DIRECTOR"));
    if (Registration()) {
        // Add, then the role from the drop-down over the new row's cell, then
        // its professional number typed into the next cell.
        auto* roles = PageItem<CEditableListCtrl>(&general, 1060);
        hands::Click(PageItem<QAbstractButton>(&general, 1069));
        ASSERT_EQ(roles->GetItemCount(), 1);
        ASSERT_TRUE(hands::ClickCell(roles, 0, 0));
        // The list makes its in-place editor on the click. The cast gives null if the role
        // column's editor is not a combo.
        auto* combo = qobject_cast<QComboBox*>(roles->GetEditor());
        ASSERT_NE(combo, nullptr);
        // The entry can be clicked only once the popup is on screen, so wait for it.
        ASSERT_TRUE(hands::WaitFor([combo] { return combo->view()->isVisible(); }));
        ASSERT_TRUE(hands::ClickEntry(combo->view(), QStringLiteral("PROFESSIONAL ENGINEER")));
        // Choosing an entry ends the edit. Wait until the editor is gone, so that the next click
        // opens a new one for cell (0, 1).
        ASSERT_TRUE(hands::WaitFor([roles] { return roles->GetEditor() == nullptr; }));
        ASSERT_TRUE(hands::ClickCell(roles, 0, 1));
        // No widget is named here: the keys rely on the click having given the focus to the cell's
        // editor.
        hands::Type(QStringLiteral("PE1234"));
        hands::Key(Qt::Key_Return);
        EXPECT_TRUE(hands::WaitFor([roles] { return roles->GetEditor() == nullptr; }));
    }

    Tab((std::string("Address") + star).c_str());
    const CMemberAddressIds& a = address.Ids();
    hands::ClickAndType(PageItem<QLineEdit>(&address, a.block), QStringLiteral("391A"));
    ASSERT_TRUE(hands::ChooseRow(PageItem<CDropListCombo>(&address, a.road), QStringLiteral("ORCHARD ROAD")));
    hands::ClickAndType(PageItem<QLineEdit>(&address, a.postal), QStringLiteral("238801"));

    Tab((std::string("Contact") + star).c_str());
    const CMemberContactIds& c = contact.Ids();
    hands::ClickAndType(PageItem<QLineEdit>(&contact, c.tel), QStringLiteral("62345678"));
    hands::ClickAndType(PageItem<QLineEdit>(&contact, c.email), QStringLiteral("tan@example.com"));

    // The casts give the three different page types one common pointer type, which the braced list
    // needs.
    for (CToolTipPropertyPage* page : {static_cast<CToolTipPropertyPage*>(&general),
                                       static_cast<CToolTipPropertyPage*>(&address),
                                       static_cast<CToolTipPropertyPage*>(&contact)})
        ASSERT_TRUE(page->UpdateData(true));
    const CMemberFields f = GetMemberFields(general, address, contact);
    // Typed as "tan ah kow": the edit made the capitals.
    EXPECT_EQ(f.name, "TAN AH KOW");
    // "N" is the identity type the passport radio sets.
    EXPECT_EQ(f.identityType, "N");
    EXPECT_EQ(f.passport, "E1234567");
    EXPECT_EQ(f.country, "Malaysia");
    EXPECT_EQ(f.firm, "TAN & PARTNERS");
    EXPECT_EQ(f.designation, "DIRECTOR");
    if (Registration()) {
        // Fatal, so that GetAt below is not called on an empty table.
        ASSERT_EQ(f.roles.GetRowCount(), 1);
        EXPECT_EQ(f.roles.GetAt(0, 0), "PROFESSIONAL ENGINEER");
        EXPECT_EQ(f.roles.GetAt(0, 1), "PE1234");
    }
    EXPECT_EQ(f.block, "391A");
    EXPECT_EQ(f.road, "ORCHARD ROAD");
    EXPECT_EQ(f.postal, "238801");
    EXPECT_EQ(f.tel, "62345678");
    EXPECT_EQ(f.email, "tan@example.com");
}

}  // namespace

// The members page when a project is only viewed, and pictures of the page.
#include "RegistrationTestSupport.h"
#include "SortListCtrl.h"
#include "WidgetPicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace brevant_test {
namespace {

// The two members differ wherever the page behaves differently. The first has ic_flag Y, is the
// co-ordinator, holds two roles and has an address of type F with road code R01; the second has
// ic_flag N, is no co-ordinator, holds one role and has an address of type N in free lines, with
// no firm, road code or postal code.
const char* const kTwoMembers =
    "<member><member_name>TAN AH KOW</member_name><ic_flag>Y</ic_flag><ic_passport_no>S1234567D</ic_passport_no>"
    "<country>Singapore</country><project_coordinator_flag>Y</project_coordinator_flag>"
    "<firm_name>TAN &amp; PARTNERS</firm_name><designation>DIRECTOR</designation><member_role_group>"
    "<member_role><member_role_code>ARCH</member_role_code><professional_no>1234</professional_no></member_role>"
    "<member_role><member_role_code>DEV</member_role_code><professional_no/></member_role></member_role_group>"
    "<address_type_flag>F</address_type_flag><building_name>TOWER ONE</building_name>"
    "<house_block_no>391A</house_block_no><level_no>05</level_no><unit_no>12</unit_no><road_code>R01</road_code>"
    "<postal_code>238801</postal_code><tel_no>61234567</tel_no><mobile_no>91234567</mobile_no>"
    "<email_address1>tan@example.sg</email_address1></member>"
    "<member><member_name>LIM SIEW LING</member_name><ic_flag>N</ic_flag><ic_passport_no>E1234567</ic_passport_no>"
    "<country>Malaysia</country><project_coordinator_flag>N</project_coordinator_flag>"
    "<designation>ENGINEER</designation><member_role_group><member_role><member_role_code>PE</member_role_code>"
    "<professional_no>5678</professional_no></member_role></member_role_group>"
    "<address_type_flag>N</address_type_flag><address1>12 JALAN AMPANG</address1><address2>KUALA LUMPUR</address2>"
    "<mobile_no>60123456789</mobile_no><email_address1>lim@example.my</email_address1></member>";

using MemberViewOnly = MemberInfoTest;

TEST_F(MemberViewOnly, MembersCanBeLookedAtAndNotChanged)
{
    std::vector<std::string> logged;
    // The policy is set before the group is loaded and the dialog shown, so the page comes up
    // locked from the start.
    SetViewOnlyPolicy(CViewOnlyPolicy{true, [&logged](const std::string& line) { logged.push_back(line); }});
    LoadGroup(kTwoMembers);
    Show();
    for (const int id : {1010, 1011, 1012, 1067})
        EXPECT_FALSE(Button(id)->isEnabled()) << id;
    // The address book's button (the contacts control) too.
    ASSERT_NE(Page().GetDlgItem(1066), nullptr);
    EXPECT_FALSE(Page().GetDlgItem(1066)->isEnabled());
    EXPECT_TRUE(List()->isEnabled());
    EXPECT_FALSE(logged.empty()) << "the locked controls are logged";

    // A row is loaded for viewing; the disabled Update keeps its caption.
    ClickRow(1);
    ASSERT_EQ(CurrentRow(), 1);
    EXPECT_EQ(Page().m_general.m_strName.toStdString(), "LIM SIEW LING");
    EXPECT_EQ(Button(1012)->text().toStdString(), "Modify");
    EXPECT_FALSE(Button(1012)->isEnabled());
    auto* name = qobject_cast<QLineEdit*>(Page().m_general.GetDlgItem(1032));
    ASSERT_NE(name, nullptr);
    // The name is read-only and not disabled, unlike the role list 1060 checked below.
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_EQ(name->text().toStdString(), "LIM SIEW LING");
    EXPECT_FALSE(Page().m_general.GetDlgItem(1060)->isEnabled());
    EXPECT_FALSE(Page().m_general.GetDlgItem(1042)->isEnabled());

    // Another row follows without a question.
    ClickRow(0);
    EXPECT_TRUE(m_prompter.Messages().empty());
    ASSERT_EQ(CurrentRow(), 0);
    EXPECT_EQ(name->text().toStdString(), "TAN AH KOW");
    // This row carries the co-ordinator flag Y, so loading it is the case in which the control
    // could have been enabled again.
    EXPECT_FALSE(Page().m_general.GetDlgItem(1042)->isEnabled()) << "loading a co-ordinator opens nothing";
    // The reset must go through, and afterwards the stored table is checked instead of the
    // controls: the first name and the count of 2 are as loaded.
    EXPECT_TRUE(Page().ResetDetails(true, false));
    EXPECT_EQ(Page().m_table.GetAt(0, 0), "TAN AH KOW");
    EXPECT_EQ(Page().GetMemberCount(), 2);
}

// Takes the page through its states in one run and saves a picture of each. The steps build on
// each other: the member sheet must be back on the general page before the second row is clicked
// for the passport picture.
TEST_F(MemberViewOnly, Pictures)
{
    LoadGroup(kTwoMembers);
    Show();
    ClickRow(0);
    SaveWidgetPicture(*m_host, "member-info-general");
    ASSERT_TRUE(Page().GetMemberSheet()->SetActivePage(MEMBER_PAGE_ADDRESS));
    SaveWidgetPicture(*m_host, "member-info-address");
    ASSERT_TRUE(Page().GetMemberSheet()->SetActivePage(MEMBER_PAGE_CONTACT));
    SaveWidgetPicture(*m_host, "member-info-contact");
    ASSERT_TRUE(Page().GetMemberSheet()->SetActivePage(MEMBER_PAGE_GENERAL));
    ClickRow(1);
    SaveWidgetPicture(*m_host, "member-info-passport");
    // A failing store: the message is scripted, the page as the user sees it.
    Click(1010);
    // Only the road is taken away from a formatted address whose block and postal code stay filled
    // in, so the store is refused for that. The co-ordinator flag is switched off because the
    // first loaded member already carries it.
    CMemberFields f = ValidMember("NEW MEMBER", "7654321F");
    f.coordinator = false;
    f.road.clear();
    Add(f);
    SaveWidgetPicture(*m_host, "member-info-refused");

    // The view-only picture needs a dialog created under the new policy, so the old one is
    // destroyed before the policy changes. SetUp gave the road rows to the old page only, hence
    // the second SetRoadSource; the rows themselves are reused.
    m_host.reset();
    SetViewOnlyPolicy(CViewOnlyPolicy{true, nullptr});
    m_host = std::make_unique<CHostDialog>();
    Page().m_memberAddress.SetRoadSource(m_roads.get());
    LoadGroup(kTwoMembers);
    Show();
    ClickRow(0);
    SaveWidgetPicture(*m_host, "member-info-view-only");
}

}  // namespace
}  // namespace brevant_test

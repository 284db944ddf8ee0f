// The project co-ordinator: its mark in the list, one co-ordinator per
// project, and the professional number its roles give the reference.
#include "RegistrationTestSupport.h"
#include "SortListCtrl.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace brevant_test {
namespace {

using MemberCoordinator = MemberInfoTest;

// A member element of a co-ordinator with these roles (code, professional number).
std::string CoordinatorXml(const std::string& name, const std::vector<std::pair<std::string, std::string>>& roles,
                           const std::string& flag = "Y", const std::string& identity = "S1234567D")
{
    std::string group;
    for (const auto& [code, number] : roles)
        group += "<member_role><member_role_code>" + code + "</member_role_code><professional_no>" + number +
                 "</professional_no></member_role>";
    return "<member><member_name>" + name + "</member_name><ic_flag>Y</ic_flag><ic_passport_no>" + identity +
           "</ic_passport_no><country>Singapore</country><project_coordinator_flag>" + flag +
           "</project_coordinator_flag><member_role_group>" + group + "</member_role_group>"
           "<address_type_flag>F</address_type_flag><road_code>R01</road_code><postal_code>238801</postal_code>"
           "<tel_no>61234567</tel_no><email_address1>tan@example.sg</email_address1></member>";
}

struct CPrefixCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> roles;
    int result;
    const char* number;  // written when the result is 1
};

TEST_F(MemberCoordinator, TheChosenRoleGivesTheProfessionalNumber)
{
    const std::vector<CPrefixCase> cases = {
        {"an architect", {{"ARCH", "1234"}}, 1, "A1234"},
        {"an architect wins over an engineer before it", {{"PE", "55"}, {"ARCH", "66"}}, 1, "A66"},
        {"the first architect is kept", {{"ARCH", "1"}, {"ARCH", "2"}}, 1, "A1"},
        {"an engineer wins over a surveyor before it", {{"RS", "7"}, {"PE", "55"}}, 1, "E55"},
        {"the first engineer is kept", {{"PE", "1"}, {"PE", "2"}}, 1, "E1"},
        {"a surveyor, whose role cannot be taken over by a developer", {{"DEV", ""}, {"RS", "7"}}, 1, "S7"},
        // Nothing to choose: the number typed on the project page stays.
        {"roles that cannot co-ordinate", {{"DEV", "9"}, {"OLD", "8"}}, 0, nullptr},
        {"no role", {}, 0, nullptr},
    };
    for (const bool shown : {false, true}) {
        for (const CPrefixCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (shown ? ", in the list" : ", in the table"));
            m_host->m_professionalNumbers.clear();
            LoadGroup(CoordinatorXml("OTHER", {{"PE", "000"}}, "N") + CoordinatorXml("TAN AH KOW", c.roles));
            if (shown)
                Show();
            EXPECT_EQ(Page().ApplyCoordinatorPrefix(-1), c.result);
            if (c.result == 1) {
                EXPECT_EQ(m_host->m_professionalNumbers, std::vector<std::string>{c.number});
            } else {
                EXPECT_TRUE(m_host->m_professionalNumbers.empty());
            }
        }
    }
}

TEST_F(MemberCoordinator, WithoutACoordinatorNothingIsWritten)
{
    LoadGroup(CoordinatorXml("TAN AH KOW", {{"ARCH", "1"}}, "N"));
    EXPECT_EQ(Page().ApplyCoordinatorPrefix(-1), 0);
    EXPECT_EQ(Page().FindCoordinator(true), "");
    // Only -1 (find the co-ordinator) is asked for.
    LoadGroup(CoordinatorXml("TAN AH KOW", {{"ARCH", "1"}}));
    EXPECT_EQ(Page().ApplyCoordinatorPrefix(0), 0);
    EXPECT_TRUE(m_host->m_professionalNumbers.empty());
}

TEST_F(MemberCoordinator, TheMarkIsInTheListOnly)
{
    LoadGroup(CoordinatorXml("LIM", {{"DEV", ""}}, "N", "S7654321F") + CoordinatorXml("TAN AH KOW", {{"ARCH", "1"}}));
    // Before the page is opened the table answers, and it has no mark.
    EXPECT_EQ(Page().FindCoordinator(false), "TAN AH KOW");
    EXPECT_EQ(Page().m_table.GetAt(1, 0), "TAN AH KOW");
    Show();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"LIM", "* TAN AH KOW"}));
    EXPECT_EQ(Page().FindCoordinator(true), "TAN AH KOW");
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"LIM", "TAN AH KOW"}));
    EXPECT_EQ(Page().FindCoordinator(false), "TAN AH KOW");
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"LIM", "* TAN AH KOW"}));
    // Leaving the tab brings the table up to the list: still no mark.
    ASSERT_TRUE(m_host->m_pSheet->SetActivePage(0));
    EXPECT_EQ(Page().m_table.GetAt(1, 0), "TAN AH KOW");

    // Taking the role away moves the mark with it.
    ASSERT_TRUE(m_host->m_pSheet->SetActivePage(1));
    ClickRow(1);
    CMemberFields f = PageFields();
    f.coordinator = false;
    Fill(f);
    Click(1012);
    ASSERT_TRUE(m_prompter.Messages().empty()) << m_prompter.Messages().back().text;
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"LIM", "TAN AH KOW"}));
    EXPECT_EQ(Page().FindCoordinator(false), "");
}

TEST_F(MemberCoordinator, ANewMemberMayBeTheCoordinatorOnlyWhileNobodyIs)
{
    LoadGroup(CoordinatorXml("TAN AH KOW", {{"ARCH", "1"}}));
    Show();
    auto* box = qobject_cast<QCheckBox*>(Page().m_general.GetDlgItem(1042));
    ASSERT_NE(box, nullptr);
    // Right from the opening of the tab, the members as loaded count.
    EXPECT_FALSE(box->isEnabled());
    ClickRow(0);
    EXPECT_TRUE(box->isEnabled()) << "the co-ordinator may give the role up";
    EXPECT_TRUE(box->isChecked());
    // Deleting the co-ordinator opens the role to a new member.
    Click(1011);
    EXPECT_EQ(Page().GetMemberCount(), 0);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
}

TEST_F(MemberCoordinator, SaveAsNewOfTheCoordinatorMakesNoSecondOne)
{
    Show();
    Add(ValidMember("TAN AH KOW", "1234567D"));
    ClickRow(0);
    CMemberFields copy = PageFields();
    copy.name = "TAN JUNIOR";
    copy.nric = "7654321F";
    Fill(copy);
    auto* box = qobject_cast<QCheckBox*>(Page().m_general.GetDlgItem(1042));
    ASSERT_TRUE(box->isChecked());
    Click(1067);
    ASSERT_TRUE(m_prompter.Messages().empty()) << m_prompter.Messages().back().text;
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"* TAN AH KOW", "TAN JUNIOR"}));
    EXPECT_EQ(Page().m_table.GetAt(0, 4), "Y");
    EXPECT_EQ(Page().m_table.GetAt(1, 4), "N");
    EXPECT_EQ(Page().m_table.GetAt(0, 2), "S1234567D") << "the loaded member is unchanged";
}

}  // namespace
}  // namespace brevant_test

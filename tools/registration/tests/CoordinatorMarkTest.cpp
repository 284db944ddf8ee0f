// The member list shows what is stored: after Ok is refused, by a check or by
// the database, the co-ordinator still has its "* " mark, and the next Ok
// saves it as the co-ordinator.
#include "RegistrationTestSupport.h"

#include "BrevantApp.h"
#include "BrevantDlg.h"
#include "BrevantStrings.h"
#include "Golden.h"
#include "ToolTipPropertySheet.h"
#include "UserInput.h"

#include <QPlainTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace brevant_test;
namespace fs = std::filesystem;

namespace {

// Gives the text in the first column of the first row of the member list, mark included. A missing
// control, one that is no tree, or an empty list gives an empty string, so the comparison in the
// test fails and nothing null is used.
QString MarkedMemberName(CBrevantDlg& dlg)
{
    auto* list = qobject_cast<QTreeWidget*>(dlg.m_memberInfo.GetDlgItem(1061));
    return list != nullptr && list->topLevelItemCount() > 0 ? list->topLevelItem(0)->text(0) : QString();
}

}  // namespace

class CoordinatorMark : public CBrevantTest {
protected:
    CFixedTimeZone m_zone;
};

TEST_F(CoordinatorMark, RefusedOkLeavesTheMarkOfTheStoredCoordinator)
{
    // arrange runs before the dialog exists and sets up the database; spoil runs in the open
    // dialog, between the first look at the mark and the click on Ok.
    struct CCase {
        const char* name;
        std::function<void(CoordinatorMark&)> arrange;
        std::function<void(CBrevantDlg&)> spoil;  // by hand, before Ok
        std::string message;                      // the refusal shown
    };
    // The first case leaves the dialog alone, so its refusal comes from the row in the table. The
    // second leaves the table empty and is refused by the title check.
    const CCase cases[] = {
        {"the reference is in the database already",
         [](CoordinatorMark& t) { t.AddProjectRow({"A1234-00007-2026", 3, 0}); }, [](CBrevantDlg&) {},
         GetRCString(153)},
        {"the title is emptied", [](CoordinatorMark&) {},
         [](CBrevantDlg& dlg) {
             // The project page has to be in front before the title can be clicked. An ASSERT here
             // ends just this lambda, and the steps after spoil still run.
             ASSERT_TRUE(hands::ClickTab(dlg.GetSheet()->GetTabControl(), QStringLiteral("Project Information *")));
             hands::Click(dlg.m_projectInfo.GetDlgItem(1004));
             hands::Key(Qt::Key_A, Qt::ControlModifier);
             hands::Key(Qt::Key_Delete);
             ASSERT_TRUE(hands::ClickTab(dlg.GetSheet()->GetTabControl(), QStringLiteral("Member Information *")));
         },
         "Project title is mandatory\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The row of the first case would otherwise still be there in the second, and each case
        // needs the profile as it was before any edit.
        Execute("DELETE FROM ZU_ProjectRef");
        fs::remove(TempProfile());
        WriteFile(TempProfile(), ReadFile(SourcePath("tools/registration/tests/golden/new.xml")));
        c.arrange(*this);
        // The check after Run reads the first message, which has to belong to this case.
        m_prompter.Clear();
        hands::CModalHandsRunner runner;
        runner.Then([&c](QDialog& dialog) {
            auto* dlg = dynamic_cast<CBrevantDlg*>(&dialog);
            ASSERT_NE(dlg, nullptr);
            ASSERT_TRUE(hands::ClickTab(dlg->GetSheet()->GetTabControl(), QStringLiteral("Member Information *")));
            EXPECT_EQ(MarkedMemberName(*dlg).toStdString(), "* TAN AH KOW");
            c.spoil(*dlg);
            hands::Click(dlg->GetDlgItem(1055));
            ASSERT_TRUE(dlg->isVisible()) << "Ok is refused";
            // The refusal may have moved to the page of the faulty field, as the title check does,
            // so the member page is brought back before the list is read.
            ASSERT_TRUE(hands::ClickTab(dlg->GetSheet()->GetTabControl(), QStringLiteral("Member Information *")));
            EXPECT_EQ(MarkedMemberName(*dlg).toStdString(), "* TAN AH KOW");
            // The name found this way comes without the "* " that the list shows.
            EXPECT_EQ(dlg->m_memberInfo.FindCoordinator(false), "TAN AH KOW");
        });
        Run({"NEW_PROJ", QPath(TempProfile())}, {}, "Project");
        EXPECT_EQ(runner.LeftOpen(), 1) << "the test closes the dialog";
        ASSERT_FALSE(m_prompter.Messages().empty());
        // rfind with position 0 gives 0 just when the text begins with the message, so further
        // text after it is allowed.
        EXPECT_EQ(m_prompter.Messages().front().text.rfind(c.message, 0), 0u) << m_prompter.Messages().front().text;
    }
}

// A project only viewed: the boxes that take no typing look so (the dialog's
// face behind their text, not an input field's white), and a user's keys
// change nothing in them.
#include "RegistrationTestSupport.h"

#include "BrevantApp.h"
#include "BrevantDlg.h"
#include "Golden.h"
#include "ReadOnlyLookCheck.h"
#include "ToolTipPropertySheet.h"
#include "UserInput.h"

#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace brevant_test;

namespace {

// The text a box shows, whatever kind of box it is.
QString ViewedBoxText(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        return plain->toPlainText();
    return {};
}

// The box looks read-only and a user's click and keys leave its text.
void ExpectViewedBoxTakesNoTyping(CDialogCore& page, int id)
{
    SCOPED_TRACE(id);
    QWidget* box = page.GetDlgItem(id);
    ExpectReadOnlyLook(box);
    if (box == nullptr)
        return;
    const QString before = ViewedBoxText(box);
    EXPECT_FALSE(before.isEmpty()) << "the box shows the profile's text";
    hands::ClickAndType(box, QStringLiteral("9Z"));
    hands::Key(Qt::Key_Backspace);
    hands::Key(Qt::Key_Delete);
    EXPECT_EQ(ViewedBoxText(box), before);
}

}  // namespace

class ViewOnlyLook : public CBrevantTest {
protected:
    CFixedTimeZone m_zone;
};

TEST_F(ViewOnlyLook, BoxesThatTakeNoTypingLookReadOnly)
{
    WriteFile(TempProfile(), ReadFile(SourcePath("tools/registration/tests/golden/new.xml")));
    hands::CModalHandsRunner runner;
    runner.Then([](QDialog& dialog) {
        auto* dlg = dynamic_cast<CBrevantDlg*>(&dialog);
        ASSERT_NE(dlg, nullptr);
        CPropPageProjectInfo& info = dlg->m_projectInfo;
        // Project Ref in its three parts, and the title.
        for (const int id : {1000, 1001, 1002, 1004})
            ExpectViewedBoxTakesNoTyping(info, id);

        // A land lot picked from its list: its lot and plot numbers.
        ASSERT_TRUE(hands::ClickTab(info.GetNestedSheet()->GetTabControl(), QStringLiteral("Mukim/TS Plot/Lot No.")));
        ASSERT_TRUE(hands::ClickCell(qobject_cast<QTreeWidget*>(info.m_mukimTS.GetDlgItem(1020)), 0, 0));
        for (const int id : {1015, 1013})
            ExpectViewedBoxTakesNoTyping(info.m_mukimTS, id);
        ASSERT_TRUE(hands::ClickTab(info.GetNestedSheet()->GetTabControl(), QStringLiteral("Project Address")));
        ASSERT_TRUE(hands::ClickTab(info.GetNestedSheet()->GetTabControl(), QStringLiteral("Project Site Description")));

        // A member picked from the list: name, NRIC, firm and designation.
        ASSERT_TRUE(hands::ClickTab(dlg->GetSheet()->GetTabControl(), QStringLiteral("Member Information *")));
        CPropPageMemberInfo& members = dlg->m_memberInfo;
        ASSERT_TRUE(hands::ClickCell(qobject_cast<QTreeWidget*>(members.GetDlgItem(1061)), 0, 0));
        for (const int id : {1032, 1036, 1039, 1040})
            ExpectViewedBoxTakesNoTyping(members.m_general, id);
        ASSERT_TRUE(hands::ClickTab(members.GetMemberSheet()->GetTabControl(), QStringLiteral("Address *")));
        ASSERT_TRUE(hands::ClickTab(members.GetMemberSheet()->GetTabControl(), QStringLiteral("Contact *")));

        // Every box of every page shown so far that takes no typing looks so.
        for (QWidget* box : dlg->findChildren<QWidget*>()) {
            bool bId = false;
            box->objectName().toInt(&bId);
            if (!bId || !IsReadOnlyBox(box))
                continue;
            SCOPED_TRACE(box->objectName().toStdString());
            ExpectReadOnlyLook(box);
        }
        hands::Click(dlg->GetDlgItem(1056));
    });
    const int status = Run({"VIEW_PROJ", QPath(TempProfile())}, {}, "Project");
    EXPECT_EQ(runner.LeftOpen(), 0);
    EXPECT_EQ(status, BREVANT_EXIT_CANCEL);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
}

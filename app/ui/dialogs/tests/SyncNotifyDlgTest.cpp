// The synchronisation reminder: every way out of the dialog with the choice
// and span it gives, its texts and controls, and the reminder as the running
// program shows it at a timer tick.
#include "Dialogs.h"
#include "FrameTestSupport.h"
#include "IniFile.h"
#include "ScriptedDialogRunner.h"
#include "UiTestSupport.h"
#include "UserInput.h"
#include "WidgetPicture.h"
#include "dialogs/SyncNotifyDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Tests the choice object alone, without a dialog: the table of spans, and how the result and the
// span change independently of each other.
TEST(SyncNotifyChoiceTest, SpansAndWaysOut)
{
    const std::pair<const char*, int> spans[] = {
        {"1 minute", 1},      {"5 minutes", 5},  {"10 minutes", 10},   {"15 minutes", 15},  {"20 minutes", 20},
        {"30 minutes", 30},   {"1 hour", 60},    {"6 hours", 6 * 60},  {"1 day", 24 * 60},  {"1 week", 7 * 24 * 60}};
    // The expected table must have an entry for every index below kSpanCount, as it is read by
    // that index.
    for (int i = 0; i < CSyncNotifyChoice::kSpanCount; ++i) {
        EXPECT_STREQ(CSyncNotifyChoice::SpanText(i), spans[i].first);
        EXPECT_EQ(CSyncNotifyChoice::SpanMinutes(i), spans[i].second) << i;
    }
    // One before the first index and one past the last, 9; both give the shortest span.
    EXPECT_EQ(CSyncNotifyChoice::SpanMinutes(-1), 1);
    EXPECT_EQ(CSyncNotifyChoice::SpanMinutes(10), 1);

    CSyncNotifyChoice choice;
    EXPECT_EQ(choice.Result(), CSyncNotifyChoice::START_SYNC);
    EXPECT_EQ(choice.SpanIndex(), 0);
    choice.RemindLater(4);
    EXPECT_EQ(choice.Result(), CSyncNotifyChoice::REMIND_LATER);
    EXPECT_EQ(choice.SpanIndex(), 4);
    // No selection, or none the list has: the span stays.
    choice.RemindLater(-1);
    // The index 10 is one past the end. Both calls leave the 4 set above, so the reminder would
    // still be 20 minutes.
    choice.RemindLater(10);
    EXPECT_EQ(choice.SpanIndex(), 4);
    // Dismissing changes the result only; the span chosen earlier remains readable.
    choice.Dismiss();
    EXPECT_EQ(choice.Result(), CSyncNotifyChoice::DISMISS);
    EXPECT_EQ(choice.SpanIndex(), 4);
}

QComboBox* List(QDialog& dlg)
{
    return dlg.findChild<QComboBox*>("1210");
}

void Click(QDialog& dlg, const char* id)
{
    // Goes through the button's own click, so a disabled button would do nothing and leave the
    // dialog open.
    dlg.findChild<QPushButton*>(id)->click();
}

class SyncNotifyDlgTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

// Each case acts on a fresh dialog and then checks three things: the code the dialog returns, the
// choice and the span. The list counts only when the way out means a later reminder; Start Sync
// and Dismiss give span 0 whatever is selected.
TEST_F(SyncNotifyDlgTest, EveryWayOutGivesItsChoiceAndSpan)
{
    using Act = std::function<void(QDialog&)>;
    struct Case {
        std::string name;
        Act act;
        int nAnswer;
        int nChoice;
        int nSpan;
    };
    std::vector<Case> cases = {
        {"Start Sync", [](QDialog& d) { Click(d, "1"); }, IDOK, CSyncNotifyDlg::START_SYNC, 0},
        {"Start Sync with an item chosen",
         [](QDialog& d) {
             // The entry is "1 hour", index 6, yet the expected span is 0.
             List(d)->setCurrentIndex(6);
             Click(d, "1");
         },
         IDOK, CSyncNotifyDlg::START_SYNC, 0},
        {"Dismiss",
         [](QDialog& d) {
             List(d)->setCurrentIndex(3);
             Click(d, "3");
         },
         IDOK, CSyncNotifyDlg::DISMISS, 0},
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, IDCANCEL, CSyncNotifyDlg::REMIND_LATER, 0},
        {"Escape with an item chosen",
         [](QDialog& d) {
             // Escape counts as "Remind me later" and takes the selected entry with it, here 8, "1
             // day".
             List(d)->setCurrentIndex(8);
             QTest::keyClick(&d, Qt::Key_Escape);
         },
         IDCANCEL, CSyncNotifyDlg::REMIND_LATER, 8},
        {"the close box", [](QDialog& d) { d.close(); }, IDCANCEL, CSyncNotifyDlg::REMIND_LATER, 0},
        {"the close box with an item chosen",
         [](QDialog& d) {
             List(d)->setCurrentIndex(2);
             d.close();
         },
         IDCANCEL, CSyncNotifyDlg::REMIND_LATER, 2},
        {"Remind me later without a selection",
         [](QDialog& d) {
             // An index of -1 clears the selection. The choice ignores it and keeps its starting
             // span of 0.
             List(d)->setCurrentIndex(-1);
             Click(d, "2");
         },
         IDCANCEL, CSyncNotifyDlg::REMIND_LATER, 0},
    };
    // Adds one case for every entry. The index is captured by value, because the action runs only
    // after this loop has ended.
    for (int i = 0; i < CSyncNotifyChoice::kSpanCount; ++i)
        cases.push_back({std::string("Remind me later, ") + CSyncNotifyChoice::SpanText(i),
                         [i](QDialog& d) {
                             List(d)->setCurrentIndex(i);
                             Click(d, "2");
                         },
                         IDCANCEL, CSyncNotifyDlg::REMIND_LATER, i});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedDialogRunner runner;
        runner.Then([&](QDialog& dlg) {
            c.act(dlg);
            // The action alone must have closed the dialog, since the script does nothing more
            // than return its result.
            EXPECT_FALSE(dlg.isVisible());
            return dlg.result();
        });
        CQtWorkspaceDialogs dialogs;
        // No valid choice or span is -1, so a value the dialog failed to write back would be
        // noticed.
        int nChoice = -1;
        int nSpan = -1;
        EXPECT_EQ(dialogs.RunSyncNotifyDlg(&nChoice, &nSpan), c.nAnswer);
        EXPECT_EQ(nChoice, c.nChoice);
        EXPECT_EQ(nSpan, c.nSpan);
        EXPECT_EQ(runner.Dialogs(), std::vector<std::string>{"267"});
    }
}

// The span picked with a user's hands only: the list opens on a click, and
// a click on an entry or Down and Enter is the span "Remind me later" keeps;
// Escape in the list keeps the first.
TEST_F(SyncNotifyDlgTest, SpanPickedWithTheMouseOrKeysIsKept)
{
    // The expected spans are list positions: "1 hour" is entry 6, two steps down from entry 0 give
    // 2, and Escape drops the one step made and leaves 0.
    const struct {
        const char* name;
        std::function<bool(QComboBox*)> pick;
        int nSpan;
    } cases[] = {
        {"a click on an entry", [](QComboBox* p) { return hands::ClickDropDownEntry(p, "1 hour"); }, 6},
        {"Down, Down and Enter", [](QComboBox* p) { return hands::ChooseDropDownWithKeys(p, 2); }, 2},
        {"Down and Escape", [](QComboBox* p) { return hands::ChooseDropDownWithKeys(p, 1, Qt::Key_Escape); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedDialogRunner runner;
        runner.Then([&](QDialog& dlg) {
            QComboBox* pList = List(dlg);
            // The list must be open before the pick, which acts on its entries or sends keys to
            // it.
            EXPECT_TRUE(hands::OpenDropDown(pList));
            EXPECT_TRUE(c.pick(pList));
            QTest::mouseClick(dlg.findChild<QPushButton*>("2"), Qt::LeftButton);
            return dlg.result();
        });
        CQtWorkspaceDialogs dialogs;
        int nChoice = -1;
        int nSpan = -1;
        EXPECT_EQ(dialogs.RunSyncNotifyDlg(&nChoice, &nSpan), IDCANCEL);
        EXPECT_EQ(nChoice, CSyncNotifyDlg::REMIND_LATER);
        EXPECT_EQ(nSpan, c.nSpan);
    }
}

TEST_F(SyncNotifyDlgTest, TextsAndControls)
{
    CScriptedDialogRunner runner;
    runner.Then([](QDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Synchronisation Notification");
        QStringList texts;
        // Labels without text, such as one that only holds a picture, are passed over. The
        // comparison also depends on the order in which the labels are found.
        for (QLabel* pLabel : dlg.findChildren<QLabel*>())
            if (!pLabel->text().isEmpty())
                texts << pLabel->text();
        EXPECT_EQ(texts,
                  (QStringList{"Synchronization Notification",
                               "If you want to begin synchronisation right now, please click Start Sync, otherwise "
                               "you can select Dismiss to stop Synchronisaton Notification or Remind Me Later to "
                               "schedule next sysnchronisation notification",
                               "If you want the system to remind you to synchronise later, please set the next "
                               "synchronisation notification timer"}));
        auto* pIcon = dlg.findChild<QLabel*>("270");
        EXPECT_TRUE(pIcon != nullptr && !pIcon->pixmap().isNull());
        const std::pair<const char*, const char*> buttons[] = {
            {"1", "Start Sync"}, {"2", "Remind me later"}, {"3", "Dismiss"}};
        for (const auto& [id, text] : buttons) {
            auto* pButton = dlg.findChild<QPushButton*>(id);
            EXPECT_TRUE(pButton != nullptr && pButton->text() == text) << id;
        }
        QComboBox* pList = List(dlg);
        EXPECT_FALSE(pList->isEditable());
        QStringList items;
        for (int i = 0; i < pList->count(); ++i)
            items << pList->itemText(i);
        EXPECT_EQ(items, (QStringList{"1 minute", "5 minutes", "10 minutes", "15 minutes", "20 minutes",
                                      "30 minutes", "1 hour", "6 hours", "1 day", "1 week"}));
        // With the first entry preselected, "Remind me later" pressed straight away means one
        // minute.
        EXPECT_EQ(pList->currentIndex(), 0);
        // The long text wraps inside the dialog instead of being cut.
        for (QLabel* pLabel : dlg.findChildren<QLabel*>())
            EXPECT_TRUE(dlg.rect().contains(pLabel->geometry())) << pLabel->text().toStdString();
        SaveWidgetPicture(dlg, "SyncNotify");
        Click(dlg, "2");
        return dlg.result();
    });
    CQtWorkspaceDialogs dialogs;
    int nChoice = -1;
    int nSpan = -1;
    EXPECT_EQ(dialogs.RunSyncNotifyDlg(&nChoice, &nSpan), IDCANCEL);
}

// The running program on a fresh installation, its clock held still.
class SyncReminderFrameTest : public CFrameTest {
protected:
    // The program's clock reads this member at every call, so the test moves time by assigning to
    // it and the expected times are exact to the second.
    CDateTime m_now{2026, 5, 10, 12, 0, 0};
};

TEST_F(SyncReminderFrameTest, DueReminderAtATickThenRemindLaterThenDismiss)
{
    // A time long past makes the reminder due at the first tick. It is written before the program
    // starts.
    CIniFile(Folder().IniFile()).WriteString("Application", "NextSyncRemind_DateTime", "01-Jan-2000 00:00:00");
    // The two scripts are used up in order: the first reminder is put off, the second dismissed. A
    // third reminder would have no script of its own.
    CScriptedDialogRunner runner;
    runner.Then([](QDialog& dlg) {
        List(dlg)->setCurrentIndex(1);
        Click(dlg, "2");
        return dlg.result();
    });
    runner.Then([](QDialog& dlg) {
        Click(dlg, "3");
        return dlg.result();
    });
    ASSERT_NE(Start(), nullptr);
    // Set before the wait for the first tick, since the next reminder is reckoned from this clock
    // when the dialog closes.
    Doc().SetClock([this] { return m_now; });

    // The first tick of the window's timer shows the reminder.
    ASSERT_TRUE(ProcessEventsUntil([&] { return runner.Dialogs().size() == 1; }, 5000));
    EXPECT_EQ(runner.Dialogs(), std::vector<std::string>{"267"});
    // Entry 1 is five minutes, so 12:00:00 becomes 12:05:00.
    EXPECT_EQ(CIniFile(Folder().IniFile()).GetString("Application", "NextSyncRemind_DateTime"),
              "10-May-2026 12:05:00");

    // Quicker ticks from here on; before five minutes have passed nothing shows.
    auto* pTimer = m_pFrame->findChild<QTimer*>("Timer1");
    ASSERT_NE(pTimer, nullptr);
    pTimer->setInterval(20);
    // The clock now stands at 12:04:59, one second before the reminder is due.
    m_now = m_now.AddSeconds(299);
    int nTicks = m_pFrame->TickCount();
    // Waiting for three further ticks proves that the timer did fire and found nothing due; a
    // plain pause would not show that.
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_pFrame->TickCount() >= nTicks + 3; }));
    EXPECT_EQ(runner.Dialogs().size(), 1u);

    // Due again: Dismiss; no reminder for the rest of the run, however late.
    m_now = m_now.AddSeconds(2);
    // Two more seconds make it 12:05:01, just past the stored time.
    ASSERT_TRUE(ProcessEventsUntil([&] { return runner.Dialogs().size() == 2; }));
    m_now = m_now.AddSeconds(30 * 24 * 3600);
    nTicks = m_pFrame->TickCount();
    // The stored time is now 30 days overdue, and five ticks go by without a third dialog.
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_pFrame->TickCount() >= nTicks + 5; }));
    EXPECT_EQ(runner.Dialogs(), (std::vector<std::string>{"267", "267"}));
    // Dismissing wrote nothing.
    EXPECT_EQ(CIniFile(Folder().IniFile()).GetString("Application", "NextSyncRemind_DateTime"),
              "10-May-2026 12:05:00");
    EXPECT_TRUE(m_prompter.Texts().empty());
}

} // namespace

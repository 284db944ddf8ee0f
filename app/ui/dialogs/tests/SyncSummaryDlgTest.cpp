// The summary of a synchronisation: the log shown line by line, read-only,
// scrolling vertically, closed by its one button; run through the workspace's
// dialogs.
#include "Dialogs.h"
#include "Prompter.h"
#include "ScriptedDialogRunner.h"
#include "UiTestSupport.h"
#include "WidgetPicture.h"
#include "dialogs/SyncSummaryDlg.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

// A log as the driver reads it back: lines ended by CR LF, the empty ones of
// the kinds' begin lines included, long enough to scroll.
std::string SummaryText()
{
    std::string text = "Synchronization begin\r\n\r\nApplication version checking\r\n    Passed\r\n\r\n"
                       "Sychronize checklist begin\r\n";
    for (int i = 1; i <= 40; ++i)
        text += "    Insert checklist: Checklist " + std::to_string(i) + "\r\n";
    text += "Sychronize checklist end -- successful\r\n\r\nSychronize code tables begin\r\n"
            "    Update table :UD_ROAD\r\n        Successful\r\nSychronize code tables end -- successful\r\n";
    return text;
}

TEST(SyncSummaryDlgTest, ShowsTheLogReadOnlyAndScrolls)
{
    EnsureApplication();
    CScriptedDialogRunner runner;
    runner.Then([](QDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Synchronisation Summary");
        auto* pEdit = dlg.findChild<QPlainTextEdit*>("1299");
        auto* pClose = dlg.findChild<QPushButton*>("1");
        EXPECT_NE(pEdit, nullptr);
        EXPECT_NE(pClose, nullptr);
        if (pEdit == nullptr || pClose == nullptr)
            return static_cast<int>(QDialog::Rejected);
        EXPECT_EQ(pClose->text(), "Close");
        EXPECT_TRUE(pEdit->isReadOnly());
        // One line of the edit per line of the log, the empty ones included
        // (and the empty one after the last line's end).
        EXPECT_EQ(pEdit->document()->blockCount(), 52 + 1);
        EXPECT_EQ(pEdit->document()->findBlockByNumber(1).text(), "");
        EXPECT_EQ(pEdit->document()->findBlockByNumber(3).text(), "    Passed");
        EXPECT_FALSE(pEdit->toPlainText().contains('\r'));
        EXPECT_GT(pEdit->verticalScrollBar()->maximum(), 0);
        SaveWidgetPicture(dlg, "SyncSummary");
        pClose->click();
        return dlg.result();
    });
    CQtWorkspaceDialogs dialogs;
    EXPECT_EQ(dialogs.RunSyncSummaryDlg(SummaryText()), IDOK);
    EXPECT_EQ(runner.Dialogs(), std::vector<std::string>{"296"});
}

TEST(SyncSummaryDlgTest, LongLogScrollsStaysUnchangedAndShowsMarkupAsText)
{
    EnsureApplication();
    // Names in the log come from the service: markup in them is shown, not obeyed.
    std::string log = "Synchronization begin\r\n    Insert checklist: <b>x</b>\r\n";
    for (int i = 3; i <= 2000; ++i)
        log += "    Insert form template: Template " + std::to_string(i) + "\r\n";
    CScriptedDialogRunner runner;
    runner.Then([](QDialog& dlg) {
        auto* pEdit = dlg.findChild<QPlainTextEdit*>("1299");
        EXPECT_EQ(pEdit->document()->blockCount(), 2000 + 1);
        EXPECT_EQ(pEdit->document()->findBlockByNumber(1).text(), "    Insert checklist: <b>x</b>");
        EXPECT_EQ(pEdit->document()->findBlockByNumber(1999).text(), "    Insert form template: Template 2000");
        QScrollBar* pBar = pEdit->verticalScrollBar();
        EXPECT_TRUE(pBar->isVisible());
        EXPECT_EQ(pBar->value(), 0);
        EXPECT_GT(pBar->maximum(), 1000);
        SaveWidgetPicture(dlg, "SyncSummaryLong");
        // Typing, deleting, cutting and pasting change nothing.
        const QString before = pEdit->toPlainText();
        pEdit->setFocus();
        QTest::keyClicks(pEdit, "typed");
        QTest::keyClick(pEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(pEdit, Qt::Key_Delete);
        QTest::keyClick(pEdit, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(pEdit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(pEdit->toPlainText(), before);
        dlg.findChild<QPushButton*>("1")->click();
        EXPECT_FALSE(dlg.isVisible());
        return dlg.result();
    });
    CQtWorkspaceDialogs dialogs;
    EXPECT_EQ(dialogs.RunSyncSummaryDlg(log), IDOK);
}

TEST(SyncSummaryDlgTest, LaidOutInDialogUnitsOfItsFont)
{
    EnsureApplication();
    CSyncSummaryDlg dlg;
    const QFontMetrics metrics(dlg.font());
    const int nBaseX = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
    EXPECT_EQ(dlg.width(), 316 * nBaseX / 4);
    EXPECT_EQ(dlg.height(), 215 * metrics.height() / 8);
    // The edit above the button, both inside the dialog.
    const QRect edit = dlg.LogEdit()->geometry();
    const QRect button = dlg.findChild<QPushButton*>("1")->geometry();
    EXPECT_LT(edit.bottom(), button.top());
    EXPECT_TRUE(dlg.rect().contains(edit));
    EXPECT_TRUE(dlg.rect().contains(button));
}

} // namespace

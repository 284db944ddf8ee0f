// The two windows of the validation: their controls, modes and pictures.

#include "FormsTestSupport.h"
#include "ValidationDlgs.h"

#include "WidgetPicture.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest/QTest>

namespace {

// The progress test reads back the range and position it set, while the result test opens its
// window once per mode, ends it with Escape, then ends a further one through the button named "1".
// This text feeds the result window. Its "\r\n" line ends matter: the view must show none of the
// '\r', yet Report() must return the string unchanged.
const std::string kReport =
    "FORM NAME : A.XFD\r\n\r\nNo.      \t\t: 1\r\nPage No  \t\t: PAGE1\r\nItem ID  \t\t: Name_Applicant10\r\n"
    "Item Type\t\t: Text Box\r\nMessage    \t: Name of Applicant under Particulars of Applicant is a Mandatory "
    "field. Please update the form accordingly.\r\n\r\n=====================================================\r\n"
    "Total no. of Error(s) Found : 1";

} // namespace

TEST(ValidationDialogs, ProgressDialog)
{
    // Qt needs its application object before the first widget is constructed.
    EnsureQtApplication();
    CValidationProgressDlg dialog;
    EXPECT_EQ(dialog.objectName(), "4010");
    EXPECT_EQ(dialog.windowTitle(), "Validation Checks in progress, please wait...");
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.parentWidget(), nullptr);
    dialog.show();
    // The range goes first because QProgressBar ignores a value outside its current range.
    dialog.SetRange(0, 1000);
    dialog.SetPos(500);
    QProgressBar* bar = dialog.findChild<QProgressBar*>("4016");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 1000);
    EXPECT_EQ(bar->value(), 500);
    SaveWidgetPicture(dialog, "CValidationProgressDlg");
}

TEST(ValidationDialogs, ResultDialogInBothModes)
{
    EnsureQtApplication();
    for (const bool warning : {true, false}) {
        CValidationChecksDlg dialog(kReport, warning);
        dialog.show();
        EXPECT_EQ(dialog.objectName(), "4001");
        EXPECT_EQ(dialog.windowTitle(), warning ? "Validation Checks Warning" : "Validation Checks Failed");
        auto* report = dialog.findChild<QPlainTextEdit*>("4004");
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(report->isReadOnly());
        EXPECT_EQ(report->toPlainText().toStdString().find('\r'), std::string::npos);
        EXPECT_NE(report->toPlainText().indexOf("Name of Applicant under Particulars"), -1);
        auto* close = dialog.findChild<QPushButton*>("2");
        auto* cont = dialog.findChild<QPushButton*>("1");
        ASSERT_NE(close, nullptr);
        ASSERT_NE(cont, nullptr);
        ASSERT_NE(dialog.findChild<QPushButton*>("4003"), nullptr);
        EXPECT_EQ(close->text(), "&Close");
        EXPECT_TRUE(close->isDefault());
        EXPECT_EQ(cont->text(), "C&ontinue");
        // isVisible() is true only when the parent window is shown too, so this relies on the
        // show() above. The button appears for a warning and stays hidden for a failure.
        EXPECT_EQ(cont->isVisible(), warning);
        SaveWidgetPicture(dialog, warning ? "CValidationChecksDlg-warning" : "CValidationChecksDlg-failed");

        // Escape ends it as Close does.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // The windows of the loop have ended by now, so accepting needs a new one, in the mode that
    // offers Continue.
    CValidationChecksDlg dialog(kReport, true);
    dialog.show();
    dialog.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Report(), kReport);
}

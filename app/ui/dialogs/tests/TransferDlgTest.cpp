// The Export and Import dialogs and the three overwrite questions: what they
// show, how clicks reach the screen-free classes, and the document's commands
// that run them.

#include "../../../exchange/transfer/tests/TransferTestSupport.h"

#include "Dialogs.h"
#include "ScriptedDialogRunner.h"
#include "UiTestSupport.h"
#include "WidgetPicture.h"
#include "dialogs/TransferDlgs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace fs = std::filesystem;

namespace {

class TransferDlgTest : public TransferTest {
public:
    void SetUp() override
    {
        // Qt needs its application object before any widget is created, so it is made first.
        EnsureApplication();
        TransferTest::SetUp();
    }

    // Gives one string per row, in row order, with " [chosen]" added where the item's UserRole
    // data is 2. One comparison thus checks names, order and state: a row "Plans" holding 2 gives
    // "Plans [chosen]", with any other value just "Plans".
    static std::vector<std::string> ListTexts(QDialog& dlg, const char* pszId)
    {
        std::vector<std::string> texts;
        auto* pList = dlg.findChild<QListWidget*>(pszId);
        for (int i = 0; i < pList->count(); ++i)
            texts.push_back(pList->item(i)->text().toStdString() +
                            (pList->item(i)->data(Qt::UserRole).toInt() == 2 ? " [chosen]" : ""));
        return texts;
    }
    // click() runs the connected handlers before it returns, a modal dialog they open included, so
    // the scripts for such dialogs must be queued first. A disabled button ignores it.
    static void Click(QDialog& dlg, const char* pszId) { dlg.findChild<QPushButton*>(pszId)->click(); }

    // Exports the whole tree through the dialog's own state.
    fs::path ExportAll()
    {
        CExportDlg dlg;
        dlg.OnSelectAllWork();
        dlg.OnSelectAllSubmitted();
        const fs::path zip = m_dir / "all.zip";
        // Setting the file directly takes the place of Browse, so no file dialog opens and no
        // script is needed.
        dlg.m_export.m_strExportFile = zip.string();
        dlg.OnOK();
        // Drops the messages of this export, so that a test compares only those of its own steps.
        m_prompter.Clear();
        return zip;
    }
};

TEST_F(TransferDlgTest, ExportDialogTogglesChoosesTheFileAndExports)
{
    BuildTree(true);
    CScriptedDialogRunner runner;
    CExportDlg dlg;
    // Shown without a modal loop, so the runner records only the file dialog opened further down.
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Export ");
    EXPECT_EQ(ListTexts(dlg, "1003"), std::vector<std::string>{"Plans"});
    EXPECT_EQ(ListTexts(dlg, "1004"), std::vector<std::string>{"S123"});
    // The file is chosen with Browse only, and its box looks so.
    ExpectReadOnlyLook(dlg.findChild<QLineEdit*>("1267"));

    // A click toggles; "Select All" chooses every item; nothing unchooses all.
    auto* pWork = dlg.findChild<QListWidget*>("1003");
    // Emitting the signal tests the handler alone; the real path of the mouse comes further down.
    emit pWork->itemClicked(pWork->item(0));
    EXPECT_EQ(ListTexts(dlg, "1003"), std::vector<std::string>{"Plans [chosen]"});
    emit pWork->itemClicked(pWork->item(0));
    EXPECT_EQ(ListTexts(dlg, "1003"), std::vector<std::string>{"Plans"});
    Click(dlg, "1001");
    EXPECT_EQ(ListTexts(dlg, "1004"), std::vector<std::string>{"S123 [chosen]"});
    // A click of the mouse on a row toggles it as well.
    for (const char* expected : {"Plans [chosen]", "Plans"}) {
        // The rows take the mouse on the list's viewport, and visualItemRect is in the viewport's
        // coordinates. "Plans" is unchosen before the loop, so the first click chooses it and the
        // second leaves it unchosen for the export.
        QTest::mouseClick(pWork->viewport(), Qt::LeftButton, {}, pWork->visualItemRect(pWork->item(0)).center());
        EXPECT_EQ(ListTexts(dlg, "1003"), std::vector<std::string>{expected});
    }

    // "Browse": the save dialog proposes "Export.zip" in the Temp folder.
    const fs::path zip = m_dir / "chosen.zip";
    runner.Then([&](QDialog& d) {
        auto& files = dynamic_cast<QFileDialog&>(d);
        EXPECT_EQ(files.windowTitle(), "Export File");
        EXPECT_EQ(files.directory().absolutePath().toStdString(), TempFolder().string());
        files.selectFile(QString::fromStdString(zip.string()));
        return int(QDialog::Accepted);
    });
    Click(dlg, "1268");
    EXPECT_EQ(runner.Dialogs(), std::vector<std::string>{"FileSave"});
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1267")->text().toStdString(), zip.string());
    SaveWidgetPicture(dlg, "ExportDialog");

    Click(dlg, "1");
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Export successful!"});
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // S123 was chosen and "Plans" was not, so S13.dat is in the archive and W4.dat is not.
    EXPECT_EQ(ReadZip(zip).count("S13.dat"), 1u);
    EXPECT_EQ(ReadZip(zip).count("W4.dat"), 0u);
}

TEST_F(TransferDlgTest, ImportDialogAsksThroughItsQuestionsAndShowsTheLog)
{
    BuildTree(true);
    const fs::path zip = ExportAll();
    CScriptedDialogRunner runner;
    std::vector<std::string> questions;
    // Lets the folder question's script look at the import dialog, which is still open beneath it.
    QDialog* pImportDlg = nullptr;
    // This script spans the whole import: its click on "1" starts the import, and the three
    // scripts below answer the questions while that click is still running. The log is therefore
    // read last, as questions[3], when the buttons are on again.
    runner.Then([&](QDialog& d) {
        pImportDlg = &d;
        EXPECT_EQ(d.windowTitle(), "Import");
        EXPECT_EQ(d.findChild<QLineEdit*>("1280")->text().toStdString(), zip.string());
        ExpectReadOnlyLook(d.findChild<QLineEdit*>("1280"));
        EXPECT_EQ(ListTexts(d, "1003"), std::vector<std::string>{"Plans [chosen]"});
        EXPECT_EQ(ListTexts(d, "1004"), std::vector<std::string>{"S123 [chosen]"});
        Click(d, "1");
        EXPECT_TRUE(d.findChild<QPushButton*>("1")->isEnabled());
        EXPECT_TRUE(d.findChild<QPushButton*>("2")->isEnabled());
        SaveWidgetPicture(d, "ImportDialog");
        questions.push_back(d.findChild<QPlainTextEdit*>("1281")->toPlainText().toStdString());
        ExpectReadOnlyLook(d.findChild<QPlainTextEdit*>("1281"));
        return int(QDialog::Rejected);
    });
    runner.Then([&](QDialog& d) {
        // Both buttons are off while the questions are open.
        EXPECT_FALSE(pImportDlg->findChild<QPushButton*>("1")->isEnabled());
        EXPECT_FALSE(pImportDlg->findChild<QPushButton*>("2")->isEnabled());
        EXPECT_EQ(d.windowTitle(), "Overwrite Folder");
        questions.push_back(d.findChild<QLabel*>("1297")->text().toStdString());
        EXPECT_EQ(d.findChild<QCheckBox*>("1236")->text(), "Apply to all folders");
        // The archive holds two folders, /Plans and /Plans/Sub, yet the folder question comes
        // once: the checked box carries the answer over to the second.
        d.findChild<QCheckBox*>("1236")->setChecked(true);
        SaveWidgetPicture(d, "OverwriteFolderDialog");
        Click(d, "6");
        return d.result();
    });
    runner.Then([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Overwrite File");
        questions.push_back(d.findChild<QLabel*>("1297")->text().toStdString());
        d.findChild<QCheckBox*>("1298")->setChecked(true);
        // Likewise one answer serves both c.pdf and a.pdf.
        d.findChild<QCheckBox*>("1236")->setChecked(true);
        SaveWidgetPicture(d, "OverwriteFileDialog");
        Click(d, "1");
        return d.result();
    });
    runner.Then([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Overwrite Submission");
        questions.push_back(d.findChild<QLabel*>("1297")->text().toStdString());
        EXPECT_EQ(d.findChild<QCheckBox*>("1236")->text(), "Apply to all Submissions");
        SaveWidgetPicture(d, "OverwriteSubmissionDialog");
        Click(d, "7");
        return d.result();
    });
    // Changed after the export, so that the import has to bring back the archive's "a data".
    WriteFile(WorkFolder() / "Plans/a.pdf", "changed here");
    CQtWorkspaceDialogs dialogs;
    // The script ends the dialog with Rejected, so the call gives IDCANCEL although the import
    // succeeded.
    EXPECT_EQ(dialogs.RunImportDlg(zip.string()), IDCANCEL);
    EXPECT_EQ(runner.Dialogs(), (std::vector<std::string>{"288", "289", "290", "291"}));
    ASSERT_EQ(questions.size(), 4u);
    EXPECT_EQ(questions[0], "Folder '/Plans' already exists!\nOverwrite folder attributes?");
    EXPECT_EQ(questions[1], "File '/Plans/Sub/c.pdf' already exists!\nPlease set following options?");
    EXPECT_EQ(questions[2], "Submission '/S123' already exists and will be replaced after importing this "
                            "submission\nDo you import this submission?");
    EXPECT_EQ(questions[3], "Imported folder /Plans\nImported folder /Plans/Sub\nImported file: /Plans/Sub/c.pdf\n"
                            "Imported file: /Plans/a.pdf\nImport checklist for /Plans\nImport successful.\n");
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Import successful!"});
    // The data was replaced from the file; the attributes kept.
    EXPECT_EQ(ReadFile(WorkFolder() / "Plans/a.pdf"), "a data");
}

TEST_F(TransferDlgTest, AFileThatDoesNotOpenShowsNoDialogAndAnEmptyOneCannotImport)
{
    CScriptedDialogRunner runner;
    CQtWorkspaceDialogs dialogs;
    const fs::path zip = m_dir / "in.zip";
    // With no Export.XML in the archive the import stops before any dialog: one message, and
    // IDCANCEL for the caller.
    MakeZip(zip, {{"W1.dat", "x"}});
    EXPECT_EQ(dialogs.RunImportDlg(zip.string()), IDCANCEL);
    EXPECT_TRUE(runner.Dialogs().empty());
    ASSERT_EQ(m_prompter.Texts().size(), 1u);
    // rfind from position 0 tests only how the message begins; what follows is left open.
    EXPECT_EQ(m_prompter.Texts()[0].rfind("E8051 - Unable to load xml file ", 0), 0u);

    // Export.XML is there this time but both its areas are empty, so the dialog initialises with
    // its button "1" off.
    MakeZip(zip, {{"Export.XML", "<zuroot version=\"2.1.0.0\"><work_area/><submit_area/></zuroot>"}});
    CImportDlg dlg(zip.string());
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_FALSE(dlg.findChild<QPushButton*>("1")->isEnabled());
}

TEST_F(TransferDlgTest, TheDocumentsCommandsRunTheDialogs)
{
    BuildTree(false);
    const fs::path zip = ExportAll();
    CQtWorkspaceDialogs dialogs;
    SetWorkspaceDialogs(&dialogs);
    CScriptedDialogRunner runner;
    // Closes the export dialog at once; what counts here is that the command opened it.
    runner.Then([](QDialog&) { return int(QDialog::Rejected); });
    m_pDoc->OnExport();
    runner.Then([&](QDialog& d) {
        auto& files = dynamic_cast<QFileDialog&>(d);
        EXPECT_EQ(files.windowTitle(), "Choose Import File");
        files.selectFile(QString::fromStdString(zip.string()));
        return int(QDialog::Accepted);
    });
    // Runs after the file dialog's script: the import dialog opens on the file just selected.
    runner.Then([](QDialog& d) {
        EXPECT_EQ(ListTexts(d, "1003"), std::vector<std::string>{"Plans [chosen]"});
        return int(QDialog::Rejected);
    });
    m_pDoc->OnImport();
    // The registered pointer is to a local object, so it is withdrawn before that object goes out
    // of scope.
    SetWorkspaceDialogs(nullptr);
    EXPECT_EQ(runner.Dialogs(), (std::vector<std::string>{"287", "FileOpen", "288"}));
}

TEST(TransferStateIconTest, TheTwoStatesDiffer)
{
    EnsureApplication();
    // Icons have no comparison of their own, so both are drawn at 16 by 16 and the pixels
    // compared.
    EXPECT_NE(TransferStateIcon(true).pixmap(16, 16).toImage(), TransferStateIcon(false).pixmap(16, 16).toImage());
}

}  // namespace

// The Export Project and Import Project dialogs over a workspace with one
// project: their controls as the user sees them, an export and an import run
// through the buttons, and their pictures.

#include "AppConfig.h"
#include "FreshAppFolder.h"
#include "PalodinDoc.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"
#include "UiTestSupport.h"
#include "WidgetPicture.h"
#include "dialogs/ProjectTransferDlgs.h"
#include "workarea/ProjectNode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The fixture builds a workspace with one project P1 that holds one file, a.pdf, both as database
// rows and on disk, and opens a document on it. The dialogs are given no document by the tests, so
// it is made known through SetWorkDocument(). The scripted prompter collects the messages.
class ProjectTransferDlgTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made.
        EnsureApplication();
        Exec("UPDATE ZU_System SET ITEM_VALUE='1' WHERE ITEM='Project_On'");
        // WORK_NODE_ID 1 ties the project reference to the PJ node inserted next, and the file's
        // row names that node as its parent.
        Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, FORMATTED_NAME, WORK_NODE_ID) VALUES ('P1', 'Plant One', 1)");
        Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, 'P1', 'PJ')");
        Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (2, 1, 'a.pdf', 'FL')");
        Exec("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) VALUES (2, 'a.pdf')");
        fs::create_directories(m_app.DataRoot() / "work/P1");
        // The content matters: the import test compares it at the end to prove that the file
        // itself travelled, not just its rows.
        WriteFile(m_app.DataRoot() / "work/P1/a.pdf", "a data");
        fs::create_directories(m_app.DataRoot() / "ProjectProfile/P1");
        WriteFile(m_app.DataRoot() / "ProjectProfile/P1/MasterProfile.XML", "<zuroot/>");
        // The path must be set before the document is constructed from the configuration, and the
        // rows above must be written before OnNewDocument() opens the workspace.
        m_config.m_strAppPath = m_app.Path().string();
        m_pDoc = std::make_unique<CPalodinDoc>(m_config);
        SetWorkDocument(m_pDoc.get());
        ASSERT_TRUE(m_pDoc->OnNewDocument());
    }
    void TearDown() override
    {
        // The global pointer is cleared first, so it never refers to a document already destroyed
        // here.
        SetWorkDocument(nullptr);
        m_pDoc.reset();
    }
    // Each statement gets its own database object, which goes away on return. No connection of the
    // fixture stays open beside the document's.
    void Exec(const std::string& sql)
    {
        CDatabase db;
        db.Open(m_app.Database());
        db.Execute(sql);
    }

    CFreshAppFolder m_app;
    // The exported archive goes here, outside both workspaces, so it is still there when the
    // second one takes over.
    CTempDir m_dir;
    CAppConfig m_config;
    std::unique_ptr<CPalodinDoc> m_pDoc;
    CScriptedPrompter m_prompter;
};

// EXPECT notes a missing control by its id and lets the function return. ASSERT is not possible in
// a function that returns a value.
template <class T>
T* Control(QWidget& dialog, const char* pszId)
{
    T* pControl = dialog.findChild<T*>(pszId);
    EXPECT_NE(pControl, nullptr) << pszId;
    return pControl;
}

}  // namespace

TEST_F(ProjectTransferDlgTest, ExportAndImportThroughTheButtons)
{
    const fs::path zip = m_dir / "P1.ZIP";
    {
        // The block ends the dialog's life before the document it works on is replaced.
        CExportProjectDlg dlg;
        dlg.show();
        // The project list may be filled only after the dialog is shown, so the test waits for its
        // single entry.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Control<QComboBox>(dlg, "1210")->count() == 1; }));
        EXPECT_EQ(Control<QComboBox>(dlg, "1210")->currentText(), "P1");
        EXPECT_TRUE(Control<QCheckBox>(dlg, "1236")->isChecked());
        EXPECT_FALSE(Control<QCheckBox>(dlg, "1266")->isEnabled());
        EXPECT_EQ(Control<QLineEdit>(dlg, "1267")->text().toStdString(), m_pDoc->m_strTempFolder + "/P1.ZIP");
        SaveWidgetPicture(dlg, "ExportProjectDlg");
        // The path is set straight in the export's data in place of Browse. Without it the archive
        // would go to the default shown above, P1.ZIP in the temporary folder.
        dlg.m_export.m_strExportFile = zip.string();
        Control<QPushButton>(dlg, "1")->click();
        EXPECT_EQ(m_prompter.Texts().back(), "Export Project completed.");
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    ASSERT_TRUE(fs::exists(zip));

    // On a fresh workspace the project comes back.
    m_pDoc.reset();
    // The second workspace has no P1 of its own, so whatever is found there later came out of the
    // archive.
    CFreshAppFolder other;
    m_config.m_strAppPath = other.Path().string();
    {
        CDatabase db;
        db.Open(other.Database());
        db.Execute("UPDATE ZU_System SET ITEM_VALUE='1' WHERE ITEM='Project_On'");
    }
    m_pDoc = std::make_unique<CPalodinDoc>(m_config);
    SetWorkDocument(m_pDoc.get());
    ASSERT_TRUE(m_pDoc->OnNewDocument());
    const std::string importFolder = m_pDoc->m_strTempFolder + "/Import";
    {
        CImportProjectDlg dlg;
        // The file is named before show(), in place of choosing it. The wait below ends once the
        // dialog has read the project's reference from it.
        dlg.m_strImportFile = zip.string();
        dlg.show();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !Control<QLineEdit>(dlg, "1282")->text().isEmpty(); }));
        EXPECT_EQ(Control<QLineEdit>(dlg, "1282")->text(), "P1");
        EXPECT_TRUE(Control<QCheckBox>(dlg, "1278")->isChecked());
        EXPECT_FALSE(Control<QCheckBox>(dlg, "1279")->isEnabled());
        SaveWidgetPicture(dlg, "ImportProjectDlg");
        Control<QPushButton>(dlg, "1")->click();
        // After a finished import the same dialog cannot start another: the import button is off
        // and the other one reads Close.
        EXPECT_FALSE(Control<QPushButton>(dlg, "1")->isEnabled());
        EXPECT_EQ(Control<QPushButton>(dlg, "2")->text(), "Close");
        EXPECT_TRUE(Control<QPlainTextEdit>(dlg, "1281")->toPlainText().endsWith("Project import successful."));
        // The log only shows what the import did: it looks so, and keys change nothing in it.
        auto* pLog = Control<QPlainTextEdit>(dlg, "1281");
        ExpectReadOnlyLook(pLog);
        const QString logged = pLog->toPlainText();
        // The click gives the log the focus, so the keys that follow would reach it as a user's
        // do.
        QTest::mouseClick(pLog->viewport(), Qt::LeftButton, {}, pLog->viewport()->rect().center());
        QTest::keyClicks(pLog->viewport(), "x");
        QTest::keyClick(pLog->viewport(), Qt::Key_Backspace);
        EXPECT_EQ(pLog->toPlainText(), logged);
        SaveWidgetPicture(dlg, "ImportProjectDlgDone");
        EXPECT_TRUE(fs::exists(importFolder));
    }
    // The unpacked file goes with the dialog.
    EXPECT_FALSE(fs::exists(importFolder));
    EXPECT_EQ(ReadFile(other.DataRoot() / "work/P1/a.pdf"), "a data");
}

// The export file is chosen with Browse only: its box says so by its look (the
// dialog's face, not an input field's white) and typing into it changes nothing.
TEST_F(ProjectTransferDlgTest, TheExportFileBoxIsReadOnly)
{
    CExportProjectDlg dlg;
    dlg.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Control<QComboBox>(dlg, "1210")->count() == 1; }));
    auto* pFile = Control<QLineEdit>(dlg, "1267");
    const QString shown = pFile->text();
    // An empty box would prove little, as Backspace has nothing to delete there.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(pFile->isReadOnly());
    const QPalette& look = pFile->palette();
    EXPECT_EQ(look.color(QPalette::Active, QPalette::Base), look.color(QPalette::Active, QPalette::Button));
    // A newly made line edit supplies the normal input colour, so the check holds under whatever
    // style is running.
    EXPECT_NE(look.color(QPalette::Active, QPalette::Base), QLineEdit().palette().color(QPalette::Active, QPalette::Base));
    QTest::mouseClick(pFile, Qt::LeftButton, {}, pFile->rect().center());
    // End puts the cursor behind the last character, where Backspace would have one to remove.
    QTest::keyClick(pFile, Qt::Key_End);
    QTest::keyClicks(pFile, "x.zip");
    QTest::keyClick(pFile, Qt::Key_Backspace);
    QTest::keyClick(pFile, Qt::Key_Delete);
    EXPECT_EQ(pFile->text(), shown);
    // The path that the export would use is checked as well as the text on show.
    EXPECT_EQ(dlg.m_export.m_strExportFile, shown.toStdString());
}

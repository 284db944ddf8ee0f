// Sign and Extract Original File on the Work Area's selection in the real
// main window: which files each takes, the messages that end them before any
// dialog, the Digital Signature dialog's answers, nodes that change while a
// dialog is up, and the installed signer end to end.
#include "FrameTestSupport.h"

#include "BrowserView.h"
#include "DigitalSigner.h"
#include "TempDir.h"
#include "TestPki.h"
#include "WidgetPicture.h"
#include "dialogs/DigitalSignatureDlg.h"
#include "frame/CommandIds.h"
#include "properties/MyPropertyPage.h"
#include "properties/PropertyFormView.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/SignCommands.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Records what the signer is asked; signs and extracts nothing.
struct CSignerCalls {
    std::vector<std::vector<std::string>> signs;
    std::vector<std::string> extracts;
};

class CRecordingSigner : public CDigitalSigner {
public:
    explicit CRecordingSigner(CSignerCalls& calls) : m_calls(calls) {}
    bool SignFiles(const std::vector<std::string>& files, const std::vector<std::string>&, int,
                   std::string&) override
    {
        m_calls.signs.push_back(files);
        return false;
    }
    bool ExtractFile(const std::string& strFile, const std::string&, int, std::string&) override
    {
        m_calls.extracts.push_back(strFile);
        return false;
    }
    bool VerifyFile(const std::string&, std::string&) override { return false; }

private:
    CSignerCalls& m_calls;
};

std::vector<std::string> Names(const std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    for (const std::string& path : paths)
        names.push_back(fs::path(path).filename().string());
    return names;
}

class SignCommandsTest : public CFrameTest {
protected:
    void TearDown() override
    {
        SetDigitalSignerFactory({});
        CFrameTest::TearDown();
    }

    // P1 (1): Plans (2) with a.pdf (3), b.ENT (4) and Sub (5) holding c.ent
    // (6), d.pdf (7); p.pdf (8) in the project; Locked (10) with x.pdf (11) of
    // an outstanding submission; Empty (12) with Deep (13) holding e.ent (14);
    // Forms (15) with f.xfd (16), whose disk file is gone.
    void Layout()
    {
        CWorkAreaFixture f(Folder());
        f.Project(1, "P1");
        f.Folder(2, 1, "Plans");
        f.File(3, 2, "a.pdf");
        f.File(4, 2, "b.ENT");
        f.Folder(5, 2, "Sub", false);
        f.File(6, 5, "c.ent");
        f.File(7, 5, "d.pdf");
        f.File(8, 1, "p.pdf");
        f.Folder(10, 1, "Locked");
        f.File(11, 10, "x.pdf");
        f.Mark(11, 99);
        f.Folder(12, 1, "Empty");
        f.Folder(13, 12, "Deep", false);
        f.File(14, 13, "e.ent");
        f.Folder(15, 1, "Forms");
        f.File(16, 15, "f.xfd");
        fs::remove(f.PathOf(16));
    }
    void UseRecordingSigner()
    {
        SetDigitalSignerFactory([this](const std::string&) { return std::make_unique<CRecordingSigner>(m_calls); });
    }
    // Dialog 158 is read (its rows' names, its title, whether the check box
    // shows) and answered with nAnswer.
    void Answer158(int nAnswer, bool bTickRemove = false)
    {
        m_runner.Then([this, nAnswer, bTickRemove](QDialog& dlg) {
            EXPECT_EQ(dlg.objectName(), "158");
            auto* pList = dlg.findChild<QTreeWidget*>("1051");
            m_rows.clear();
            for (int r = 0; pList != nullptr && r < pList->topLevelItemCount(); ++r) {
                m_rows.push_back(pList->topLevelItem(r)->text(0).toStdString());
                EXPECT_TRUE(fs::exists(pList->topLevelItem(r)->text(1).toStdString()));
            }
            m_title = dlg.windowTitle().toStdString();
            auto* pRemove = dlg.findChild<QCheckBox*>("1236");
            m_bRemoveShown = pRemove != nullptr && pRemove->isVisible();
            if (bTickRemove && pRemove != nullptr)
                pRemove->setChecked(true);
            if (nAnswer == QDialog::Accepted)
                dlg.findChild<QPushButton*>("1")->click();
            else
                dlg.reject();
            return dlg.result();
        });
    }
    std::vector<std::string> Run(int nCommand, const std::vector<int>& selection)
    {
        SelectIds(selection);
        // The tree selects siblings only; a selection it cannot make goes to
        // the controller as the view would give it.
        if (WorkCommands()->GetSelectedIds() != selection)
            WorkCommands()->SetSelection(selection.empty() ? -1 : selection.front(), selection);
        m_prompter.Clear();
        m_rows.clear();
        EXPECT_TRUE(Commands().Run(nCommand));
        return m_prompter.Texts();
    }
    CNode* Node(int nId) { return Doc().m_pWorkArea->FindNode(nId); }

    CScriptedDialogRunner m_runner;
    CSignerCalls m_calls;
    std::vector<std::string> m_rows;
    std::string m_title;
    bool m_bRemoveShown = false;
};

TEST_F(SignCommandsTest, SignTakesTheDirectFilesOnceAndStopsBeforeAnyDialog)
{
    Layout();
    UseRecordingSigner();
    ASSERT_NE(Start(), nullptr);
    ExpandAll();

    struct Case {
        const char* name;
        std::vector<int> selection;
        std::vector<std::string> rows;     // of dialog 158, cancelled; none when a message ends it
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"a file", {3}, {"a.pdf"}, {}},
        // A folder gives the files directly in it, any extension; not Sub's.
        {"a folder", {2}, {"a.pdf", "b.ENT"}, {}},
        {"a project", {1}, {"p.pdf"}, {}},
        // A file selected with its folder is taken once.
        {"duplicates", {2, 3, 4}, {"a.pdf", "b.ENT"}, {}},
        {"folders without files of their own", {12}, {}, {WORK_E8452_TEXT}},
        {"nothing selected", {}, {}, {WORK_E8452_TEXT}},
        {"an outstanding file", {11}, {}, {WORK_E8451_TEXT}},
        // Anywhere in the collection, after files that could be signed.
        {"an outstanding file in a folder", {3, 10}, {}, {WORK_E8451_TEXT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t nDialogs = m_runner.Dialogs().size();
        if (!c.rows.empty())
            Answer158(QDialog::Rejected);
        EXPECT_EQ(Run(ID_SIGN, c.selection), c.shown);
        EXPECT_EQ(m_rows, c.rows);
        // A message ends the command before validation and dialog 158.
        EXPECT_EQ(m_runner.Dialogs().size(), nDialogs + (c.rows.empty() ? 0 : 1))
            << ::testing::PrintToString(m_runner.Dialogs());
        if (!c.rows.empty()) {
            EXPECT_EQ(m_title, "Digital Signature");
            EXPECT_FALSE(m_bRemoveShown);
        }
    }
    // Cancel signs nothing.
    EXPECT_TRUE(m_calls.signs.empty());

    // OK: the files in the order of the list, by their full disk paths.
    Answer158(QDialog::Accepted);
    EXPECT_TRUE(Run(ID_SIGN, {2, 3}).empty());
    ASSERT_EQ(m_calls.signs.size(), 1u);
    EXPECT_EQ(m_calls.signs[0], (std::vector<std::string>{(Folder().DataRoot() / "work/P1/Plans/a.pdf").string(),
                                                           (Folder().DataRoot() / "work/P1/Plans/b.ENT").string()}));

    // A form whose validation is not passed (its file is gone and the report
    // is cancelled): no dialog 158, nothing signed.
    m_calls.signs.clear();
    EXPECT_EQ(Run(ID_SIGN, {16}), std::vector<std::string>{WORK_E8459_TEXT});
    EXPECT_NE(m_runner.Dialogs().back(), "158");
    EXPECT_TRUE(m_calls.signs.empty());
}

TEST_F(SignCommandsTest, ExtractTakesSignedFilesAtAnyDepth)
{
    Layout();
    UseRecordingSigner();
    ASSERT_NE(Start(), nullptr);
    ExpandAll();

    struct Case {
        const char* name;
        std::vector<int> selection;
        std::vector<std::string> rows;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        // Any depth, the extension in any case.
        {"a folder", {2}, {"b.ENT", "c.ent"}, {}},
        {"two levels down", {12}, {"e.ent"}, {}},
        {"duplicates", {2, 4, 6}, {"b.ENT", "c.ent"}, {}},
        {"no signed file", {3, 7}, {}, {WORK_E8453_TEXT}},
        // An outstanding file ends it whatever its extension.
        {"an outstanding file", {10}, {}, {WORK_E8527_TEXT}},
        {"a project holding one", {1}, {}, {WORK_E8527_TEXT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t nDialogs = m_runner.Dialogs().size();
        if (!c.rows.empty())
            Answer158(QDialog::Rejected);
        EXPECT_EQ(Run(ID_EXTRACT_ORIGINAL_FILE, c.selection), c.shown);
        std::vector<std::string> rows = m_rows;
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(m_runner.Dialogs().size(), nDialogs + (c.rows.empty() ? 0 : 1));
        if (!c.rows.empty()) {
            EXPECT_EQ(m_title, "Extract Original File");
            EXPECT_TRUE(m_bRemoveShown);
        }
    }
    EXPECT_TRUE(m_calls.extracts.empty());

    // OK: the signer is asked for the first file (it fails, so it stops there).
    Answer158(QDialog::Accepted, true);
    EXPECT_TRUE(Run(ID_EXTRACT_ORIGINAL_FILE, {12}).empty());
    EXPECT_EQ(Names(m_calls.extracts), std::vector<std::string>{"e.ent"});
}

TEST_F(SignCommandsTest, NodesChangedWhileTheDialogIsUpSignNothing)
{
    Layout();
    UseRecordingSigner();
    ASSERT_NE(Start(), nullptr);
    ExpandAll();

    // A collected file is deleted while 158 is open.
    m_runner.Then([this](QDialog& dlg) {
        auto* pFolder = static_cast<CProjectNode*>(Node(2));
        EXPECT_TRUE(pFolder->DeleteChild(static_cast<CProjectNode*>(Node(3)), true, true, true, false, true, true,
                                         true, true));
        dlg.accept();
        return dlg.result();
    });
    EXPECT_EQ(Run(ID_SIGN, {2}), std::vector<std::string>{WORK_E8452_TEXT});
    EXPECT_EQ(Node(3), nullptr);
    EXPECT_TRUE(m_calls.signs.empty());

    // One taken into an outstanding submission meanwhile.
    m_runner.Then([this](QDialog& dlg) {
        Doc().m_database.Execute("UPDATE ZU_WORKAREA SET CURRENT_SUB=7 WHERE NODE_ID=4");
        dlg.accept();
        return dlg.result();
    });
    EXPECT_EQ(Run(ID_SIGN, {2}), std::vector<std::string>{WORK_E8451_TEXT});
    EXPECT_TRUE(m_calls.signs.empty());

    m_runner.Then([this](QDialog& dlg) {
        Doc().m_database.Execute("UPDATE ZU_WORKAREA SET CURRENT_SUB=7 WHERE NODE_ID=6");
        dlg.accept();
        return dlg.result();
    });
    EXPECT_EQ(Run(ID_EXTRACT_ORIGINAL_FILE, {5}), std::vector<std::string>{WORK_E8527_TEXT});
    EXPECT_TRUE(m_calls.extracts.empty());
}

// The signer of BIN with a profile of a test authority, through its login dialog.
TEST_F(SignCommandsTest, TheInstalledSignerSignsAFolderAndGivesTheOriginalsBack)
{
    {
        CWorkAreaFixture f(Folder());
        f.Project(1, "P1");
        f.Folder(2, 1, "Plans");
        f.File(3, 2, "a.pdf", true, "plan A");
        f.File(4, 2, "b.txt", true, "plan B");
        f.Folder(5, 2, "Sub", false);
        f.File(6, 5, "c.txt", true, "not signed");
    }
    CTempDir tmp;
    CTestPki pki(tmp.Path() / "pki");
    const std::string password = RandomPassword();
    const std::string profile = pki.WriteProfile(pki.MakeSigner(), "signer.p12", password).string();
    fs::remove(Folder().Bin() / "Netrust.ini");
    WriteToolkitIni(Folder().Bin() / "Netrust.ini", pki.Anchors().string());
    const auto login = [&] {
        m_runner.Then([&](QDialog& dlg) {
            dlg.findChild<QLineEdit*>("1203")->setText(QString::fromStdString(profile));
            dlg.findChild<QLineEdit*>("1205")->setText(QString::fromStdString(password));
            dlg.findChild<QPushButton*>("1")->click();
            return dlg.result();
        });
    };
    ASSERT_NE(Start(), nullptr);
    ExpandAll();
    const fs::path plans = Folder().DataRoot() / "work/P1/Plans";

    m_runner.Then([this](QDialog& dlg) {
        SaveWidgetPicture(dlg, "DigitalSignatureDlg-sign");
        dlg.findChild<QPushButton*>("1")->click();
        return dlg.result();
    });
    login();
    EXPECT_EQ(Run(ID_SIGN, {2}), std::vector<std::string>{"I10023 - The files have been signed."});
    QCoreApplication::processEvents();
    ASSERT_NE(Item(3), nullptr);
    EXPECT_EQ(Item(3)->text(0).toStdString(), "a.pdf.ent");
    EXPECT_EQ(Item(4)->text(0).toStdString(), "b.txt.ent");
    EXPECT_EQ(Node(6)->m_strName, "c.txt");
    EXPECT_TRUE(fs::exists(plans / "a.pdf.ent"));
    EXPECT_FALSE(fs::exists(plans / "a.pdf"));
    std::string output;
    EXPECT_EQ(RunCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                          (plans / "b.txt.ent").string(), "-CAfile", pki.Anchors().string(), "-out",
                          (tmp.Path() / "content").string()},
                         &output),
              0)
        << output;

    // Without remove-signed: the original comes back beside the signed file.
    m_runner.Then([this](QDialog& dlg) {
        SaveWidgetPicture(dlg, "DigitalSignatureDlg-extract");
        dlg.findChild<QPushButton*>("1")->click();
        return dlg.result();
    });
    login();
    EXPECT_TRUE(Run(ID_EXTRACT_ORIGINAL_FILE, {3}).empty()) << m_prompter.Texts().front();
    auto* pPlans = static_cast<CProjectFolder*>(Node(2));
    ASSERT_NE(pPlans->FindFile("a.pdf"), nullptr);
    EXPECT_NE(pPlans->FindFile("a.pdf.ent"), nullptr);
    EXPECT_TRUE(fs::exists(plans / "a.pdf.ent"));
    std::ifstream in(plans / "a.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "plan A");

    // With it: the signed file goes.
    Answer158(QDialog::Accepted, true);
    login();
    EXPECT_TRUE(Run(ID_EXTRACT_ORIGINAL_FILE, {4}).empty()) << m_prompter.Texts().front();
    EXPECT_EQ(Node(4)->m_strName, "b.txt");
    EXPECT_FALSE(fs::exists(plans / "b.txt.ent"));
    EXPECT_TRUE(fs::exists(plans / "b.txt"));
}

// The properties pane shows the focused file as it is after signing renamed
// it, and again after its original came back under the old name.
TEST_F(SignCommandsTest, ThePropertiesPaneShowsTheFileByItsNewName)
{
    {
        CWorkAreaFixture f(Folder());
        f.Project(1, "P1");
        f.Folder(2, 1, "Plans");
        f.File(3, 2, "site-plan.pdf", true, "the site plan");
    }
    CTempDir tmp;
    CTestPki pki(tmp.Path() / "pki");
    const std::string password = RandomPassword();
    const std::string profile = pki.WriteProfile(pki.MakeSigner(), "signer.p12", password).string();
    fs::remove(Folder().Bin() / "Netrust.ini");
    WriteToolkitIni(Folder().Bin() / "Netrust.ini", pki.Anchors().string());
    const auto confirmAndLogIn = [&](bool bRemoveSigned) {
        Answer158(QDialog::Accepted, bRemoveSigned);
        m_runner.Then([&](QDialog& dlg) {
            dlg.findChild<QLineEdit*>("1203")->setText(QString::fromStdString(profile));
            dlg.findChild<QLineEdit*>("1205")->setText(QString::fromStdString(password));
            dlg.findChild<QPushButton*>("1")->click();
            return dlg.result();
        });
    };
    ASSERT_NE(Start(), nullptr);
    ExpandAll();
    auto* pPane = dynamic_cast<CPropertyFormView*>(m_pFrame->GetView(AREA_PROPERTIES));
    ASSERT_NE(pPane, nullptr);
    const CBrowserView& browser = *pPane->Sheet()->PropertiesPage()->Browser();
    const auto shownXml = [this] {
        std::ifstream in(Folder().DataRoot() / "XML" / "ProjectDoc.xml");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    SelectIds({3});
    ASSERT_EQ(fs::path(browser.Page()).filename(), "ProjectDoc.html");
    ASSERT_NE(shownXml().find("name=\"site-plan.pdf\""), std::string::npos);

    confirmAndLogIn(false);
    EXPECT_EQ(Run(ID_SIGN, {3}), std::vector<std::string>{"I10023 - The files have been signed."});
    QCoreApplication::processEvents();
    ASSERT_EQ(Node(3)->m_strName, "site-plan.pdf.ent");
    EXPECT_EQ(Tree()->FocusedId(), 3);
    EXPECT_EQ(fs::path(browser.Page()).filename(), "ProjectDoc.html");
    EXPECT_NE(shownXml().find("name=\"site-plan.pdf.ent\""), std::string::npos) << shownXml();
    EXPECT_NE(browser.toPlainText().indexOf("site-plan.pdf.ent"), -1) << browser.toPlainText().toStdString();

    // The original back, the signed file removed: the old name again.
    confirmAndLogIn(true);
    EXPECT_TRUE(Run(ID_EXTRACT_ORIGINAL_FILE, {3}).empty()) << m_prompter.Texts().front();
    QCoreApplication::processEvents();
    ASSERT_EQ(Node(3)->m_strName, "site-plan.pdf");
    EXPECT_NE(shownXml().find("name=\"site-plan.pdf\""), std::string::npos) << shownXml();
    EXPECT_EQ(browser.toPlainText().indexOf("site-plan.pdf.ent"), -1) << browser.toPlainText().toStdString();
}

}  // namespace

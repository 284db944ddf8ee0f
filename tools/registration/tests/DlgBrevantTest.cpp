// The main dialog: the profile it opens or makes, Cancel and Esc, view-only
// mode, the context menu with About and the log window, dropped files, and
// pictures.
#include "RegistrationTestSupport.h"

#include "BrevantApp.h"
#include "BrevantDlg.h"
#include "BrevantStrings.h"
#include "InfoTipWnd.h"
#include "ToolTipPropertySheet.h"
#include "UikitModule.h"
#include "WidgetPicture.h"
#include "XLVSdk.h"
#include "XmlDocument.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace brevant_test;
namespace fs = std::filesystem;

namespace {

// Gives null when the control is missing or is no button. Callers use the result at once, so the
// id has to be that of a button.
QAbstractButton* Button(CBrevantDlg& dlg, int id)
{
    return qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
}

}  // namespace

class DlgBrevant : public CBrevantTest {};

TEST_F(DlgBrevant, NewProfileIsBuiltWithItsInstructionsRootAuthorityAndProject)
{
    // The dialog is neither shown nor run here; LoadOrCreateProfile alone builds the document.
    CBrevantDlg dlg;
    dlg.LoadOrCreateProfile(QPath(TempProfile()));
    ASSERT_NE(dlg.GetDocument(), nullptr);
    const std::string text = dlg.GetDocument()->SaveToString(true);
    // Compares what stands before the root element, the declaration and two processing
    // instructions. Without a "<zuroot>" tag, find gives npos, the whole text is compared and the
    // test fails.
    EXPECT_EQ(text.substr(0, text.find("<zuroot>")),
              "<?xml version=\"1.0\"?>\n"
              "<?xml-stylesheet type=\"text/xsl\" href=\"ZU_Project.xsl\"?>\n"
              "<?filetype type=\"MasterProfile\"?>\n");
    CXmlDocument& doc = *dlg.GetDocument();
    EXPECT_EQ(doc.SelectSingleNode("/zuroot/authority/id").GetText(), "KTRW");
    EXPECT_TRUE(doc.SelectSingleNode("/zuroot/project"));
    EXPECT_FALSE(dlg.IsProfileUnparsable());
    EXPECT_FALSE(fs::exists(TempProfile())) << "nothing is written before Ok";
}

TEST_F(DlgBrevant, LoadedProfileGetsItsAuthorityAndKeepsItsReference)
{
    // The profile has no authority but has an element of its own, so the test can tell a document
    // that was completed from one that was replaced.
    WriteFile(TempProfile(), "<?xml version=\"1.0\"?>\n<zuroot>\n    <other>kept</other>\n    <project>\n"
                             "        <reference_no>E123-00007-2026</reference_no>\n    </project>\n</zuroot>\n");
    CBrevantDlg dlg;
    dlg.LoadOrCreateProfile(QPath(TempProfile()));
    CXmlDocument& doc = *dlg.GetDocument();
    EXPECT_EQ(doc.SelectSingleNode("/zuroot/authority/id").GetText(), "KTRW");
    EXPECT_EQ(doc.SelectSingleNode("/zuroot/other").GetText(), "kept");
    // The old reference is taken from the file while loading, before any field is edited.
    EXPECT_EQ(dlg.m_projectInfo.m_strOldReference.toStdString(), "E123-00007-2026");
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(DlgBrevant, FileThatIsNoProfileOpensAsANewOne)
{
    // All the cases end as an unparsable profile. bParseMessage tells apart those that also show
    // the parse error; "<contacts>" is well-formed XML with the wrong root, so it is replaced
    // without a message.
    struct CCase {
        const char* name;
        const char* text;
        bool bParseMessage;
    };
    const CCase cases[] = {
        {"broken XML", "<zuroot><project>", true},
        {"empty file", "", true},
        {"another root", "<contacts><member/></contacts>", false},
        // Its entity's text would be read as nothing, and saved so.
        {"a title that uses an entity",
         "<!DOCTYPE zuroot [<!ENTITY b \"x\">]>\n<zuroot><project><profile><title>A&b;C</title></profile>"
         "</project></zuroot>",
         true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same prompter serves all cases, and Saw would otherwise find the message of an
        // earlier one.
        m_prompter.Clear();
        WriteFile(TempProfile(), c.text);
        CBrevantDlg dlg;
        dlg.LoadOrCreateProfile(QPath(TempProfile()));
        EXPECT_TRUE(dlg.IsProfileUnparsable());
        // The dialog goes on with a fresh document, even where the file had the root "contacts".
        EXPECT_EQ(dlg.GetDocument()->Root().GetName(), "zuroot");
        EXPECT_EQ(m_prompter.Saw("file not found / parse error."), c.bParseMessage);
        // The replacement lives in memory; the file keeps its text until something is saved over
        // it.
        EXPECT_EQ(ReadFile(TempProfile()), c.text);
    }
}

TEST_F(DlgBrevant, CancelAsksAndWritesNothing)
{
    WriteFile(TempProfile(), "<zuroot><project/></zuroot>");
    // Answers are used in the order they are queued: No for the first Cancel, Yes for the second.
    m_prompter.Answer(IDNO);
    m_prompter.Answer(IDYES);
    bool bStayedOpen = false;
    // The lambda acts as the user while the dialog is open, and what it returns is taken as the
    // dialog's result, from which the exit status follows.
    const int status = Run({"EDIT_PROJ", QPath(TempProfile())}, {[&](CBrevantDlg& dlg) {
                               dlg.OnCancel();
                               bStayedOpen = dlg.isVisible() && dlg.GetDocument() != nullptr;
                               dlg.OnCancel();
                               // A confirmed Cancel lets go of the document, so code that runs
                               // after it must expect a null GetDocument.
                               EXPECT_EQ(dlg.GetDocument(), nullptr);
                               return dlg.result();
                           }});
    EXPECT_EQ(status, BREVANT_EXIT_CANCEL);
    EXPECT_TRUE(bStayedOpen) << "No keeps the dialog";
    ASSERT_EQ(m_prompter.Messages().size(), 2u);
    EXPECT_EQ(m_prompter.Messages().at(0).text, "Are you sure you want to abort changes?");
    // The mask keeps the bits that choose the buttons, so the icon may change without failing
    // this.
    EXPECT_EQ(m_prompter.Messages().at(0).type & MB_TYPEMASK, unsigned(MB_YESNO));
    EXPECT_EQ(ReadFile(TempProfile()), "<zuroot><project/></zuroot>");
    EXPECT_NE(LogText().find(": COMMAND: Cancel\r\n"), std::string::npos);
}

TEST_F(DlgBrevant, EscapeRunsCancelAndThereIsNoCloseButton)
{
    m_prompter.Answer(IDYES);
    const int status = Run({"NEW_PROJ", QPath(TempProfile())}, {[&](CBrevantDlg& dlg) {
                               EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
                               EXPECT_EQ(dlg.windowTitle().toStdString(), "PROJECT Registration Information");
                               // The key goes to the dialog as an event, so this also covers the
                               // way from Esc to the Cancel code, which a direct call of OnCancel
                               // would skip.
                               QTest::keyClick(&dlg, Qt::Key_Escape);
                               return dlg.result();
                           }});
    EXPECT_EQ(status, BREVANT_EXIT_CANCEL);
    EXPECT_TRUE(m_prompter.Saw("Are you sure you want to abort changes?"));
    EXPECT_FALSE(fs::exists(TempProfile()));
}

TEST_F(DlgBrevant, ViewOnlyLocksTheButtonsAndItsOkWritesNothing)
{
    // This text has no authority, which loading adds to the document in
    // LoadedProfileGetsItsAuthorityAndKeepsItsReference. A save of such a document would therefore
    // change the file, and the comparison below would see it.
    const std::string text = "<?xml version=\"1.0\"?>\n<zuroot>\n    <project>\n        <reference_no>E123-00007-2026"
                             "</reference_no>\n    </project>\n</zuroot>\n";
    WriteFile(TempProfile(), text);
    AddProjectRow({"E123-00007-2026", 9, 0});
    // The edit type is in small letters here and in capitals in the next test; both must give
    // view-only mode.
    const int status = Run({"view_proj", QPath(TempProfile())}, {[&](CBrevantDlg& dlg) {
                               EXPECT_FALSE(Button(dlg, 1055)->isEnabled());
                               EXPECT_TRUE(Button(dlg, 1056)->isEnabled());
                               SaveWidgetPicture(dlg, "brevant-view-only");
                               // Button 1055 is disabled, so OnOK is called directly. It must
                               // succeed and close the dialog with the Ok status, yet leave the
                               // file and the row as they were.
                               EXPECT_TRUE(dlg.OnOK());
                               return dlg.result();
                           }});
    EXPECT_EQ(status, BREVANT_EXIT_OK);
    EXPECT_EQ(ReadFile(TempProfile()), text);
    EXPECT_EQ(ProjectRows(), (std::vector<CProjectRow>{{"E123-00007-2026", 9, 0}}));
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(DlgBrevant, ViewOnlyCancelDoesNotAsk)
{
    // No answer is queued and no message may appear: with nothing to lose in view-only mode,
    // Cancel closes at once.
    const int status = Run({"VIEW_PROJ", QPath(TempProfile())}, {[](CBrevantDlg& dlg) {
                               dlg.OnCancel();
                               return dlg.result();
                           }});
    EXPECT_EQ(status, BREVANT_EXIT_CANCEL);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(DlgBrevant, OkRunsTheChecksAndWritesNothingWhenTheyFail)
{
    // This answers the box that shows the failed checks.
    m_prompter.Answer(IDOK);
    Run({"NEW_PROJ", QPath(TempProfile())}, {[](CBrevantDlg& dlg) {
            // The field variable is emptied directly, without going through the control, so the
            // reference check fails with string 114.
            dlg.m_projectInfo.m_strSerialNo.clear();
            EXPECT_FALSE(dlg.OnOK());
            // A refused Ok has to keep both the window and the document, as the user goes on
            // editing in them.
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_NE(dlg.GetDocument(), nullptr);
            // The refused Ok has not ended the dialog, so the lambda gives the result that does.
            return static_cast<int>(QDialog::Rejected);
        }});
    ASSERT_EQ(m_prompter.Messages().size(), 1u);
    const CScriptedPrompter::Message& box = m_prompter.Messages().front();
    EXPECT_EQ(box.caption, "Input Error");
    EXPECT_EQ(box.type, unsigned(MB_OK | MB_ICONSTOP));
    // Findings are joined into one text, so just its beginning is compared; other checks may add
    // their lines after this one.
    EXPECT_EQ(box.text.rfind(GetRCString(114) + "\n", 0), 0u) << box.text;
    EXPECT_FALSE(fs::exists(TempProfile()));
    EXPECT_TRUE(ProjectRows().empty());
}

TEST_F(DlgBrevant, ContextMenuHasAboutAndTheLogWindow)
{
    std::string aboutTitle;
    bool bAboutHasVersion = false;
    Run({"NEW_PROJ", QPath(TempProfile())}, {[&](CBrevantDlg& dlg) {
            // The caller owns the menu that CreateSystemMenu returns, and the unique_ptr deletes
            // it.
            std::unique_ptr<QMenu> menu(dlg.CreateSystemMenu());
            std::vector<std::pair<std::string, int>> items;
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator())
                    items.emplace_back(action->text().toStdString(), action->data().toInt());
            }
            // Each action carries its command number as data, so a caption and its command are
            // checked as a pair, such as "LOG Window" with 32.
            EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{{"&About Brevant...", 16}, {"LOG Window", 32}}));
            // The handler has to be queued before OnSysCommand opens the About dialog, or that
            // dialog would find none waiting.
            m_runner.Then([&](QDialog& about) {
                aboutTitle = about.windowTitle().toStdString();
                for (QLabel* label : about.findChildren<QLabel*>())
                    bAboutHasVersion = bAboutHasVersion || label->text() == QStringLiteral("Brevant Version 1.0");
                SaveWidgetPicture(about, "brevant-about");
                return static_cast<int>(QDialog::Accepted);
            });
            dlg.OnSysCommand(CBrevantDlg::kCmdAbout);
            return static_cast<int>(QDialog::Rejected);
        }});
    // The runner notes dialogs in the order they open: the main one, then About on top of it.
    ASSERT_EQ(m_runner.Dialogs(), (std::vector<std::string>{"102", "100"}));
    EXPECT_EQ(aboutTitle, "About Brevant");
    EXPECT_TRUE(bAboutHasVersion);
}

TEST_F(DlgBrevant, DroppedFileOpensOnlyAFirstXmlFile)
{
    struct CCase {
        const char* name;
        QStringList files;
        bool bOpened;
    };
    // The first file alone decides. "/tmp/b.xml" behind a text file is not opened, while
    // "/tmp/B.XML" is, so the ending is compared without regard to case.
    const CCase cases[] = {
        {"a text file", {"/tmp/a.txt"}, false},
        {"a text file before a profile", {"/tmp/a.txt", "/tmp/b.xml"}, false},
        {"a profile in capitals before another", {"/tmp/B.XML", "/tmp/c.xml"}, true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter.Clear();
        // No goes on with the drop without saving. For a file that is not opened the question is
        // not asked and this answer stays unused.
        m_prompter.Answer(IDNO);
        CBrevantDlg dlg;
        dlg.SetEditType(QStringLiteral("NEW_PROJ"));
        dlg.LoadOrCreateProfile(QPath(TempProfile()));
        // The dialog is not run here, so the result gets a known start value; a drop that is
        // ignored must leave it at 0.
        dlg.setResult(0);
        dlg.OnDropFiles(c.files);
        EXPECT_EQ(m_prompter.Saw("Do you want to save current changes?"), c.bOpened);
        EXPECT_EQ(dlg.result(), c.bOpened ? CBrevantDlg::kDropResult : 0);
        EXPECT_EQ(dlg.GetDroppedPath(), c.bOpened ? c.files.first() : QString());
        // An accepted drop lets go of the document, an ignored one keeps it; comparing the two
        // truth values covers both.
        EXPECT_EQ(dlg.GetDocument() == nullptr, c.bOpened);
    }
}

TEST_F(DlgBrevant, DroppedProfileReplacesTheDialogAsALocalProject)
{
    const fs::path dropped = App().DataRoot() / "dropped.xml";
    WriteFile(dropped, "<zuroot><project><reference_no>A9-00001-2026</reference_no></project></zuroot>");
    // View-only mode should not need this answer. If the question did come, No would let the drop
    // go on, and the check for empty messages would still report it.
    m_prompter.Answer(IDNO);
    QString secondType;
    QString secondPath;
    QString secondOld;
    // There is one lambda for each dialog in turn. The first returns the result that the drop has
    // set, which makes Run open a second dialog on the dropped file; the exit status then comes
    // from the second.
    const int status = Run({"VIEW_PROJ", QPath(TempProfile())},
                           {[&](CBrevantDlg& dlg) {
                                dlg.OnDropFiles({QPath(dropped)});
                                return dlg.result();
                            },
                            [&](CBrevantDlg& dlg) {
                                // The values are copied out so that they can be checked after Run
                                // has returned.
                                secondType = dlg.GetEditType();
                                secondPath = dlg.GetProfilePath();
                                secondOld = dlg.m_projectInfo.m_strOldReference;
                                return static_cast<int>(QDialog::Rejected);
                            }});
    EXPECT_EQ(status, BREVANT_EXIT_CANCEL);
    EXPECT_TRUE(m_prompter.Messages().empty()) << "view-only drops without asking";
    // The view-only type is not carried over to the dropped file, which opens as a local project.
    EXPECT_EQ(secondType.toStdString(), "LOCAL_PROJ");
    EXPECT_EQ(secondPath, QPath(dropped));
    EXPECT_EQ(secondOld.toStdString(), "A9-00001-2026");
}

TEST_F(DlgBrevant, DropWhoseOkFailsKeepsTheDialog)
{
    // Yes makes the drop run Ok first. The new project does not pass the checks, so a second box
    // follows the question.
    m_prompter.Answer(IDYES);  // save current changes
    m_prompter.Answer(IDOK);   // the check's message
    CBrevantDlg dlg;
    dlg.SetEditType(QStringLiteral("NEW_PROJ"));
    dlg.LoadOrCreateProfile(QPath(TempProfile()));
    dlg.setResult(0);
    dlg.OnDropFiles({QStringLiteral("/tmp/other.xml")});
    // A failed save has to leave the dialog as it was before the drop: no result, the document
    // still held and no path waiting to be opened.
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_NE(dlg.GetDocument(), nullptr);
    EXPECT_TRUE(dlg.GetDroppedPath().isEmpty());
    EXPECT_TRUE(m_prompter.Saw("Input Error") || m_prompter.Messages().size() == 2u);
}

TEST_F(DlgBrevant, Pictures)
{
    Run({"NEW_PROJ", QPath(TempProfile())}, {[&](CBrevantDlg& dlg) {
            EXPECT_TRUE(ShowActive(dlg));
            CToolTipPropertySheet* sheet = dlg.GetSheet();
            // An ASSERT returns without a value, which does not compile in a lambda that returns
            // int. Hence the EXPECT with a separate way out for null, here and for the tip.
            EXPECT_NE(sheet, nullptr);
            if (sheet == nullptr)
                return static_cast<int>(QDialog::Rejected);
            EXPECT_EQ(sheet->GetPageCount(), 2);
            sheet->SetActivePage(0);
            SaveWidgetPicture(dlg, "brevant-dialog-project");
            // Each nested page in the whole dialog, where the pages have them.
            if (CToolTipPropertySheet* nested = dlg.m_projectInfo.GetNestedSheet()) {
                // The index becomes part of the picture's name, so the first nested page is saved
                // as "brevant-dialog-project-0".
                for (int i = 0; i < nested->GetPageCount(); ++i) {
                    nested->SetActivePage(i);
                    SaveWidgetPicture(dlg, "brevant-dialog-project-" + std::to_string(i));
                }
                // Back to the first nested page, so that later pictures do not depend on where the
                // loop stopped.
                nested->SetActivePage(0);
            }
            sheet->SetActivePage(1);
            SaveWidgetPicture(dlg, "brevant-dialog-members");
            if (CToolTipPropertySheet* nested = dlg.m_memberInfo.GetMemberSheet()) {
                for (int i = 0; i < nested->GetPageCount(); ++i) {
                    nested->SetActivePage(i);
                    SaveWidgetPicture(dlg, "brevant-dialog-members-" + std::to_string(i));
                }
                nested->SetActivePage(0);
            }
            // The project page has to be in front again, as the tip is placed over one of its
            // fields.
            sheet->SetActivePage(0);
            // Over the title, as its field reports a line break; over Ok
            // while the project page is not there.
            QWidget* field = dlg.m_projectInfo.GetDlgItem(1004);
            if (field == nullptr)
                field = dlg.GetDlgItem(1055);
            field->setFocus();
            ShowInfoTip(field, QStringLiteral(" Invalid Input "), 0);
            CInfoTipWnd* tip = GetInfoTip();
            EXPECT_NE(tip, nullptr);
            // The tip is passed in beside the dialog so that one picture shows both. Without a
            // visible tip no picture is saved.
            if (tip != nullptr && tip->isVisible())
                SaveCompositePicture(dlg, {tip}, "brevant-dialog-infotip");
            return static_cast<int>(QDialog::Rejected);
        }});
}

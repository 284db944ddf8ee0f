// "Set Correspondence" as the submission's preparation runs it, and the
// read-only sheets of the Submitted Area, in the running program.
#include "UserInput.h"
#include "WorkAssignSupport.h"
#include "properties/ViewPropertySheet.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionDoc.h"

#include <QComboBox>
#include <functional>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using Strings = std::vector<std::string>;

// The fixture puts a Submitted Area into the workspace of WorkAssignTest: database rows for the
// tree and matching folders below the data root. Each test calls SubmittedLayout() and then
// Start(), so the rows and folders are there before the program runs. A dialog is driven by a
// handler queued with m_runner.Then() ahead of the call that opens it. The handler checks and
// operates the controls, and the value of its last Click() is the dialog's answer.
class CorrespondenceTest : public WorkAssignTest {
protected:
    fs::path Submit() const { return m_folder.DataRoot() / "submit"; }
    // Rows carry SUBMITTED=1, and parent 0 puts a node at the top of the tree. The NODE_ID is
    // chosen by the caller because the detail tables repeat it.
    void AddSubmitRow(int id, int parent, const std::string& name, const std::string& type)
    {
        Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) VALUES (?,?,?,?,1)",
             {id, parent, name, type});
    }
    // A submission needs three things that agree: a tree row of type SM, a reference row with the
    // same NODE_ID, and its folder on disk.
    void AddSubmission(int id, int parent, const std::string& number, int type, const fs::path& disk)
    {
        AddSubmitRow(id, parent, number, "SM");
        // The last reference and the reply number are stored for every type, even where they mean
        // nothing. A sheet that leaves them out for type 1 therefore does so by the type, not for
        // want of data.
        Exec("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, SUB_DATE, STATUS, LAST_SUB_USER, "
             "LAST_SUB_REF, CORR_REPLY_NO) VALUES (?,?,?,'2024-03-07 14:05:09','SUCCESS','alice','ZU1-LAST','CA9')",
             {id, number, type});
        fs::create_directories(Submit() / disk);
    }
    // P1 of the Submitted Area with submissions of every type, and P2 empty.
    void SubmittedLayout()
    {
        // This comes first because the UPDATE of ZU_ProjectRef below adds no row: P1 must already
        // be there to receive its submit node.
        AssignLayout();
        // The node is named "p1" while the project reference is "P1", so finding the submissions
        // depends on a comparison that ignores case.
        AddSubmitRow(500, 0, "p1", "PJ");
        Exec("UPDATE ZU_ProjectRef SET SUBMIT_NODE_ID=500 WHERE PROJECT_REF='P1'");
        fs::create_directories(Submit() / "p1");
        // Number 00002 goes in before 00001 and has the lower node id. Only real sorting by number
        // can give the order the tests expect.
        AddSubmission(501, 500, "ZU20240101-00002", 1, "p1/ZU20240101-00002");
        AddSubmission(502, 500, "ZU20240101-00001", 1, "p1/ZU20240101-00001");
        AddSubmission(503, 500, "RS20240101-00003", 2, "p1/RS20240101-00003");
        AddSubmission(504, 500, "CA20240101-00004", 3, "p1/CA20240101-00004");
        // Below submission 501 hangs a folder 505 and in it the file 506, each with a detail row
        // under the same id. The file's original name ends in .dwt and its present one in .dwg, so
        // the sheet cannot mix them up unnoticed.
        AddSubmitRow(505, 501, "Plans", "FD");
        Exec("INSERT INTO ZU_SUBMITFOLDER (NODE_ID) VALUES (505)");
        AddSubmitRow(506, 505, "site.dwg", "FL");
        Exec("INSERT INTO ZU_SUBMITFILE (NODE_ID, FILENAME, REMARKS, ORG_FILENAME) VALUES "
             "(506, 'site.dwg', 'as sent', 'site.dwt')");
        Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (506, 'R2', 1)");
        WriteFile(Submit() / "p1/ZU20240101-00002/Plans/site.dwg", "x");
        // P2 gets no node in the Submitted Area, which makes it the project with nothing to offer.
        AddProject(30, "P2");
    }
    std::vector<std::string> Offered(QComboBox* pCombo)
    {
        std::vector<std::string> items;
        for (int i = 0; i < pCombo->count(); ++i)
            items.push_back(pCombo->itemText(i).toStdString());
        return items;
    }
    // The result is the plain node type. Callers cast it with dynamic_cast and assert that it is
    // not null before they use it.
    CNode* SubmittedNode(int id) const { return m_pDoc->m_pSubmittedArea->FindNode(id); }
};

TEST_F(CorrespondenceTest, OffersTheProjectsSubmissionsOnly)
{
    SubmittedLayout();
    Start();
    struct Case {
        const char* name;
        int nFolder;
        bool bProjects;
        Strings offered;
    };
    const Case cases[] = {
        // Sorted; no resubmission, no correspondence; the project's name in any case.
        {"project", 2, true, {"ZU20240101-00001", "ZU20240101-00002"}},
        {"no such submitted project", 30, true, {}},
        // Without projects the root's children are looked at (the projects themselves).
        {"projects off", 2, false, {}},
    };
    for (const Case& c : cases) {
        SetSwitch("Project_On", c.bProjects ? "1" : "0");
        // The handler runs inside the RunSetCorrespondenceDlg() call below. It holds c by
        // reference, which is fine because the case outlives that call.
        m_runner.Then([&](QDialog& dlg) {
            auto& correspondence = static_cast<CSetCorrespondenceDlg&>(dlg);
            EXPECT_EQ(dlg.windowTitle(), "Set Correspondence");
            EXPECT_EQ(Offered(correspondence.Combo()), c.offered) << c.name;
            // Even with entries in the list the box starts empty, so a user who just presses OK
            // does not pick the first number by accident.
            EXPECT_TRUE(correspondence.Combo()->currentText().isEmpty()) << c.name;
            return Click(dlg, "2");
        });
        // The text set beforehand shows that Cancel leaves the caller's base number alone.
        std::string strBase = "unchanged", strReply;
        EXPECT_EQ(GetWorkspaceDialogs().RunSetCorrespondenceDlg({Folder(c.nFolder)}, &strBase, &strReply), IDCANCEL);
        EXPECT_EQ(strBase, "unchanged");
    }
    // No folder at all: an empty list.
    m_runner.Then([&](QDialog& dlg) {
        EXPECT_TRUE(Offered(static_cast<CSetCorrespondenceDlg&>(dlg).Combo()).empty());
        return Click(dlg, "2");
    });
    // Cancelling also works when the caller passes no strings to fill.
    EXPECT_EQ(GetWorkspaceDialogs().RunSetCorrespondenceDlg({}, nullptr, nullptr), IDCANCEL);
}

TEST_F(CorrespondenceTest, NumberIsRequiredAndTypedInCapitals)
{
    SubmittedLayout();
    Start();
    m_runner.Then([&](QDialog& dlg) {
        auto& correspondence = static_cast<CSetCorrespondenceDlg&>(dlg);
        QLineEdit* pNumber = correspondence.Combo()->lineEdit();
        // Blanks only: refused, the dialog stays.
        QTest::keyClicks(pNumber, "   ");
        // A refused OK does not end the dialog, so Click() gives 0 here and the same handler can
        // go on typing.
        EXPECT_EQ(Click(dlg, "1"), 0);
        EXPECT_EQ(m_prompter.Texts(), Strings{RECIPIENT_E8131_TEXT});
        EXPECT_TRUE(dlg.isVisible());
        // The three blanks are still in the box and would count towards its length in the next
        // step.
        pNumber->clear();
        QTest::keyClicks(pNumber, "zu20240101-00009 and much more text");
        // The box keeps 25 characters: 16 for the number, 4 for " AND" and 5 for " MUCH". The
        // remaining " more text" is dropped, and small letters turn into capitals while typing.
        EXPECT_EQ(pNumber->text(), "ZU20240101-00009 AND MUCH");
        QTest::keyClicks(correspondence.ReplyTo(), "ca7");
        EXPECT_EQ(correspondence.ReplyTo()->text(), "CA7");
        SaveWidgetPicture(dlg, "dialog-297-set-correspondence");
        return Click(dlg, "1");
    });
    std::string strBase, strReply;
    EXPECT_EQ(GetWorkspaceDialogs().RunSetCorrespondenceDlg({Folder(2)}, &strBase, &strReply), IDOK);
    EXPECT_EQ(strBase, "ZU20240101-00009 AND MUCH");
    EXPECT_EQ(strReply, "CA7");

    // A number chosen from the list; the reply number may stay empty.
    m_runner.Then([&](QDialog& dlg) {
        // The list is sorted, so index 1 is ZU20240101-00002, although that submission was
        // inserted first.
        static_cast<CSetCorrespondenceDlg&>(dlg).Combo()->setCurrentIndex(1);
        return Click(dlg, "1");
    });
    EXPECT_EQ(GetWorkspaceDialogs().RunSetCorrespondenceDlg({Folder(2)}, &strBase, &strReply), IDOK);
    EXPECT_EQ(strBase, "ZU20240101-00002");
    // strReply still held "CA7" from the run before. OK has to overwrite it with the empty text,
    // not skip it.
    EXPECT_EQ(strReply, "");
}

// The number picked from the list with a user's hands only: the list opens on
// a click on its arrow, and a click on an entry or Down and Enter fills the box
// that OK reads.
TEST_F(CorrespondenceTest, NumberPickedFromTheListWithTheMouseOrKeys)
{
    SubmittedLayout();
    Start();
    const struct {
        const char* name;
        std::function<bool(QComboBox*)> pick;
        const char* number;
    } cases[] = {
        {"a click on an entry", [](QComboBox* p) { return hands::ClickDropDownEntry(p, "ZU20240101-00001"); }, "ZU20240101-00001"},
        // The list starts on its first entry: Down goes to the second.
        {"Down and Enter", [](QComboBox* p) { return hands::ChooseDropDownWithKeys(p, 1); }, "ZU20240101-00002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_runner.Then([&](QDialog& dlg) {
            QComboBox* pCombo = static_cast<CSetCorrespondenceDlg&>(dlg).Combo();
            // The list must be open before the pick, because the picking helpers give false on a
            // closed one.
            EXPECT_TRUE(hands::OpenDropDown(pCombo));
            EXPECT_TRUE(c.pick(pCombo));
            // The box is read before OK, which separates a pick that failed from a dialog that
            // returned the wrong text.
            EXPECT_EQ(pCombo->currentText().toStdString(), c.number);
            return Click(dlg, "1");
        });
        // Unlike Cancel, OK writes the reply number even when it is empty, so this text must be
        // gone afterwards.
        std::string strBase, strReply = "unchanged";
        EXPECT_EQ(GetWorkspaceDialogs().RunSetCorrespondenceDlg({Folder(2)}, &strBase, &strReply), IDOK);
        EXPECT_EQ(strBase, c.number);
        EXPECT_EQ(strReply, "");
        EXPECT_TRUE(m_prompter.Texts().empty());
    }
}

TEST_F(CorrespondenceTest, SubmissionSheetsShowTheirTypeAndCloseOnly)
{
    SubmittedLayout();
    Start();
    struct Case {
        int nNodeId;
        const char* type;
        bool bLastShown;
        const char* last;
        bool bReplyShown;
        const char* reply;
    };
    const Case cases[] = {
        {502, "Submission", false, "", false, ""},
        {503, "Resubmission", true, "ZU1-LAST", false, ""},
        {504, "Correspondance", true, "ZU1-LAST", true, "CA9"},
    };
    // One handler serves the three types. Visibility and text are checked apart, since a hidden
    // field must also be empty: 502 has ZU1-LAST in its row, yet its sheet holds "".
    for (const Case& c : cases) {
        auto* pSubmission = dynamic_cast<CSubmission*>(SubmittedNode(c.nNodeId));
        ASSERT_NE(pSubmission, nullptr) << c.nNodeId;
        m_runner.Then([&](QDialog& dlg) {
            // Controls are found by their number, which is their object name.
            auto line = [&](const char* id) { return dlg.findChild<QLineEdit*>(id); };
            EXPECT_EQ(dlg.windowTitle(), "Submission");
            EXPECT_EQ(line("1087")->text().toStdString(), pSubmission->m_strName);
            EXPECT_EQ(line("1088")->text(), "p1");
            EXPECT_EQ(line("1275")->text(), c.type);
            EXPECT_EQ(line("1276")->text(), "07-03-2024 14:05:09");
            EXPECT_EQ(line("1058")->text(), "alice");
            EXPECT_EQ(line("1091")->isVisible(), c.bLastShown) << c.type;
            EXPECT_EQ(line("1091")->text(), c.last) << c.type;
            EXPECT_EQ(line("1269")->isVisible(), c.bReplyShown) << c.type;
            EXPECT_EQ(line("1269")->text(), c.reply) << c.type;
            // With "1" and "12321" hidden, button "2" is the way out, and it reads Close instead
            // of Cancel. That is why the sheet's result is Rejected.
            EXPECT_FALSE(dlg.findChild<QPushButton*>("1")->isVisible());
            EXPECT_FALSE(dlg.findChild<QPushButton*>("12321")->isVisible());
            EXPECT_EQ(dlg.findChild<QPushButton*>("2")->text(), "Close");
            SaveWidgetPicture(dlg, std::string("sheet-submission-type-") + std::to_string(pSubmission->m_nSubType));
            return Click(dlg, "2");
        });
        EXPECT_EQ(RunSubmPropertySheet(pSubmission, "Submission", nullptr), QDialog::Rejected);
    }

    // Without projects the project reference is hidden.
    SetSwitch("Project_On", "0");
    // Only the project field is checked here. The switch is turned off after Start(), so the sheet
    // has to read it when it opens.
    m_runner.Then([&](QDialog& dlg) {
        EXPECT_FALSE(dlg.findChild<QLineEdit*>("1088")->isVisible());
        return Click(dlg, "2");
    });
    RunSubmPropertySheet(dynamic_cast<CSubmission*>(SubmittedNode(501)), "Submission", nullptr);
}

TEST_F(CorrespondenceTest, SubmittedFileSheetIsReadOnly)
{
    SubmittedLayout();
    Start();
    auto* pFile = dynamic_cast<CSubmissionDoc*>(SubmittedNode(506));
    ASSERT_NE(pFile, nullptr);
    m_runner.Then([&](QDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "site.dwg Properties ");
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1082")->text(), "site.dwg");
        auto* pComments = dlg.findChild<QPlainTextEdit*>("1086");
        EXPECT_EQ(pComments->toPlainText(), "as sent");
        EXPECT_TRUE(pComments->isReadOnly());
        // The recipient row stores only the id R2, while the sheet shows the recipient's name.
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1189")->text(), "Fire Safety Office");
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1195")->text(), "site.dwt");
        EXPECT_EQ(dlg.findChild<QPushButton*>("2")->text(), "Close");
        SaveWidgetPicture(dlg, "sheet-submitted-file");
        return Click(dlg, "2");
    });
    EXPECT_EQ(RunSubmDocPropertySheet(pFile, "site.dwg Properties ", nullptr), QDialog::Rejected);
    // Closing the sheet leaves the remarks in the node as they were loaded.
    EXPECT_EQ(pFile->m_strRemarks, "as sent");
}

}  // namespace

// The submission's dialogs under the offscreen platform, run as the core runs
// them (through the workspace's dialogs and the scripted runner): what they
// show, how they end, and their pictures.
#include "AppConfig.h"
#include "BrowserView.h"
#include "Database.h"
#include "Dialogs.h"
#include "FreshAppFolder.h"
#include "PalodinDoc.h"
#include "ScriptedDialogRunner.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "WidgetPicture.h"
#include "dialogs/ChecklistInfoDlg.h"
#include "dialogs/OutstandingSubmissionDlg.h"
#include "submitted/Correspondence.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionProject.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// A submitted folder's checklist file as the freeze writes it, naming a
// stylesheet of its own that must never be used.
constexpr char kChecklistFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type="text/xsl" href="Evil.xslt"?>
<checklist>
    <checklist_id>7</checklist_id>
    <descr>Plans checklist</descr>
    <checklist_item_group>
        <checklist_item>
            <item_id>I1</item_id>
            <descr>Plan files</descr>
            <type>ITEM</type>
            <customized_information>Scale 1:100</customized_information>
            <filename>*.txt</filename>
            <file_group>
                <file><file_id>3</file_id><file_name>site.txt</file_name><file_path>site.txt</file_path></file>
                <file><file_id>4</file_id><file_name>notes.txt</file_name><file_path>Sub\notes.txt</file_path></file>
            </file_group>
        </checklist_item>
        <checklist_item>
            <item_id>I2</item_id>
            <descr>Data</descr>
            <type>ITEM</type>
            <customized_information/>
            <filename>*.bin</filename>
            <file_group/>
        </checklist_item>
    </checklist_item_group>
</checklist>
)";

// This stylesheet turns any document into the single word EVIL. If the dialog followed the
// reference inside the checklist file, that word would appear on the page.
constexpr char kEvilStylesheet[] = R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/">EVIL</xsl:template>
</xsl:stylesheet>
)";

// Missing parent folders are created and an existing file is replaced. Binary mode writes the
// bytes as given, and the stream is closed at the end of its statement, so the file is complete on
// return.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The fixture sets up a project with a checklist and four selected files, opens a document on it
// and installs a scripted runner in place of a user. A test queues a handler with m_runner.Then()
// and then calls one of the Run functions of m_dialogs. That function opens the dialog, the
// handler checks it and clicks a button, and the dialog's result comes back as the return value.
class SubmissionDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        m_app = std::make_unique<CFreshAppFolder>(true);
        m_config.m_strAppPath = m_app->Path().string();
        CDatabase db;
        db.Open(m_app->Database());
        const auto exec = [&db](const std::string& sql) { db.Execute(sql); };
        // The switches and rows are written before the document opens the database. Tests that
        // need another switch change it later through SetSwitch().
        exec("UPDATE ZU_System SET ITEM_VALUE='1' WHERE ITEM='Project_On'");
        // With recipients switched off and no assignment rows written, the summary still names
        // both recipients for a file.
        exec("UPDATE ZU_System SET ITEM_VALUE='0' WHERE ITEM='Recipient_On'");
        // The tree is P1, in it Plans, and in Plans three files and the folder Sub with notes.txt.
        // The four files have SELECTED=1 and the folders 0, which gives the "Total 4 files" of the
        // summary.
        exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SELECTED) VALUES "
             "(1,0,'P1','PJ',0), (2,1,'Plans','FD',0), (6,2,'Sub','SF',0), (3,2,'site-plan.txt','FL',1), "
             "(4,2,'structure.txt','FL',1), (5,2,'survey.bin','FL',1), (7,6,'notes.txt','FL',1)");
        exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, TYPE) VALUES ('P1', 1, 2)");
        // Plans uses checklist 7. Sub has 0, so its file has no checklist item to show.
        exec("INSERT INTO ZU_WorkFolder (NODE_ID, ORIGINAL_NAME, CHECKLIST_ID) VALUES (2,'Plans',7), (6,'Sub',0)");
        exec("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME, UPTODATE) VALUES (3,'site-plan.txt',1), "
             "(4,'structure.txt',1), (5,'survey.bin',1), (7,'notes.txt',1)");
        exec("INSERT INTO ZU_FILETYPE (EXTENSION, STATUS) VALUES ('txt','A'), ('bin','A')");
        exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('R1','Building Authority','A'), "
             "('R2','Fire Safety Office','A')");
        exec("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION, SYNC_STATUS) VALUES (7, 'Plans checklist', 0)");
        exec("INSERT INTO ZU_Checklist_Item (CHECKLIST_ID, SEQUENCE, ITEM_ID, DESCRIPTION, FILENAME, COMPULSORY, "
             "ALLOW_MULTIPLE, SYNC_STATUS) VALUES (7, 1, 'I1', 'Plan files', '*.txt', 0, 1, 0), "
             "(7, 2, 'I2', 'Survey data', '*.bin', 1, 0, 0)");
        // I1 gets site-plan.txt and structure.txt, and I2 gets survey.bin, in line with their
        // patterns. The file notes.txt matches *.txt too but is left unassigned.
        exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('I1',3), ('I1',4), ('I2',5)");
        // The paths on disk repeat the node names from P1 downwards. A name changed in the rows
        // above has to change here too.
        for (const char* path : {"P1/Plans/site-plan.txt", "P1/Plans/structure.txt", "P1/Plans/survey.bin",
                                 "P1/Plans/Sub/notes.txt"})
            WriteText(m_app->DataRoot() / "work" / path, "x");
        m_pDoc = std::make_unique<CPalodinDoc>(m_config);
        // The document is made known before OnNewDocument() runs, the same order in which the
        // program's other parts can reach it while it loads.
        SetWorkDocument(m_pDoc.get());
        ASSERT_TRUE(m_pDoc->OnNewDocument());
        // The summary prints this name after "Submit by:".
        m_pDoc->m_strLoginUserId = "ALICE";
        SetDialogRunner(&m_runner);
    }
    void TearDown() override
    {
        // Teardown goes backwards: the runner and the document pointer are taken out of the
        // globals before the document is destroyed.
        SetDialogRunner(nullptr);
        SetWorkDocument(nullptr);
        m_pDoc.reset();
    }

    // The change goes through the open document's database, so a dialog opened afterwards sees it.
    // It is an UPDATE, so the item must already have a row.
    void SetSwitch(const char* pszItem, bool bOn)
    {
        m_pDoc->m_database.Execute("UPDATE ZU_System SET ITEM_VALUE=? WHERE ITEM=?", {bOn ? "1" : "0", pszItem});
    }
    // Both casts are unchecked: the id must be that of a project folder, such as 2 for Plans.
    CProjectFolder* Folder(int id)
    {
        return static_cast<CProjectFolder*>(static_cast<CProjectManager*>(m_pDoc->m_pWorkArea)->FindNode(id));
    }

    std::unique_ptr<CFreshAppFolder> m_app;
    CAppConfig m_config;
    std::unique_ptr<CPalodinDoc> m_pDoc;
    CScriptedDialogRunner m_runner;
    CScriptedPrompter m_prompter;
    CQtWorkspaceDialogs m_dialogs;
};

TEST_F(SubmissionDialogsTest, SummaryListsTheFilesWithAndWithoutChecklists)
{
    struct CCase {
        const char* pszPicture;
        bool bChecklistOn;
        int nType;
        int nColumns;
        // The text is read from row 1, since row 0 is notes.txt, which has no item. Null means
        // that the column is not there to be read.
        const char* pszItemOfFirst;  // the first row's "Check List Item"
        int nAnswer;
    };
    // The checklist switch adds a fourth column, while the submission's type leaves the columns
    // alone and changes the summary text. The middle case ends with Cancel so that both answers
    // are covered.
    const CCase cases[] = {
        {"SubmissionSummary", false, SUBMISSION_TYPE_SUBMISSION, 3, nullptr, QDialog::Accepted},
        {"SubmissionSummaryChecklist", true, SUBMISSION_TYPE_SUBMISSION, 4, "Plan files", QDialog::Rejected},
        {"SubmissionSummaryCorrespondence", false, SUBMISSION_TYPE_CORRESPONDENCE, 3, nullptr, QDialog::Accepted},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszPicture);
        SetSwitch("CHECKLIST_ON", c.bChecklistOn);
        std::unique_ptr<CSubmission> pSubmission;
        if (c.nType == SUBMISSION_TYPE_CORRESPONDENCE) {
            // The derived pointer is needed to fill the two reference fields. Ownership then
            // passes to pSubmission, which holds both kinds by their base class.
            auto* pCorrespondence = new CCorrespondence;
            pCorrespondence->m_strBaseRef = "SUB000001";
            pCorrespondence->m_strReplyToNo = "COR000002";
            pSubmission.reset(pCorrespondence);
        } else {
            pSubmission = std::make_unique<CSubmission>();
        }
        // The handler is queued now and runs within RunSubmissionSummaryDlg() below. It refers to
        // c, which lives until the end of this round.
        m_runner.Then([&c](QDialog& dlg) {
            dlg.show();
            ProcessEventsUntil([&dlg] { return dlg.isVisible(); });
            auto* pList = dlg.findChild<QTableWidget*>("1184");
            EXPECT_EQ(pList->columnCount(), c.nColumns);
            EXPECT_EQ(pList->rowCount(), 4);
            // The file in the subfolder comes before those of Plans itself, and the second column
            // gives its folder from the project down.
            EXPECT_EQ(pList->item(0, 0)->text(), "notes.txt");
            EXPECT_EQ(pList->item(0, 1)->text(), "P1/Plans/Sub");
            EXPECT_EQ(pList->item(1, 2)->text(), "Building Authority; Fire Safety Office");
            if (c.pszItemOfFirst != nullptr) {
                EXPECT_EQ(pList->item(1, 3)->text(), c.pszItemOfFirst);
            }
            EXPECT_EQ(dlg.findChild<QLabel*>("1182")->text(), "Total 4 files");
            const QString summary = dlg.findChild<QPlainTextEdit*>("1300")->toPlainText();
            EXPECT_TRUE(summary.contains("Submit by:\tALICE"));
            // Comparing two truth values checks both directions: the word must be there for a
            // correspondence and must be missing for a submission.
            EXPECT_EQ(summary.contains("CORRESPONDENCE"), c.nType == SUBMISSION_TYPE_CORRESPONDENCE);
            SaveWidgetPicture(dlg, c.pszPicture);
            dlg.findChild<QPushButton*>(c.nAnswer == QDialog::Accepted ? "1" : "2")->click();
            return dlg.result();
        });
        // The dialog's Accepted and Rejected reach the caller as IDOK and IDCANCEL.
        EXPECT_EQ(m_dialogs.RunSubmissionSummaryDlg({Folder(2)}, pSubmission.get()),
                  c.nAnswer == QDialog::Accepted ? IDOK : IDCANCEL);
        // The side picture was there.
        EXPECT_TRUE(m_prompter.Texts().empty());
    }
    // The runner keeps the number of each dialog it ran, so this shows that the three rounds
    // opened dialog 195 and nothing else.
    EXPECT_EQ(m_runner.Dialogs(), (std::vector<std::string>{"195", "195", "195"}));
}

TEST_F(SubmissionDialogsTest, ChecklistInformationThroughItsOwnStylesheet)
{
    const fs::path xml = m_app->DataRoot() / "XML";
    struct CCase {
        const char* pszName;
        std::function<void()> arrange;
        const char* pszShown;
    };
    // The order of the cases matters because they share one folder and each starts from what the
    // last one left. In the final case the checklist file is already gone, yet the message has to
    // name the missing page. Evil.xslt stays in place from the first case on.
    const CCase cases[] = {
        {"ChecklistInformation",
         [&] {
             // The checklist file and the stylesheet it names lie side by side, so the reference
             // in it would really resolve.
             WriteText(xml / SUBMCHKLST_FILE, kChecklistFile);
             WriteText(xml / "Evil.xslt", kEvilStylesheet);
         },
         "Plan files"},
        {"not well formed", [&] { WriteText(xml / SUBMCHKLST_FILE, "<checklist><descr>"); }, "cannot be shown"},
        {"no checklist file", [&] { fs::remove(xml / SUBMCHKLST_FILE); }, "is missing"},
        {"no page", [&] { fs::remove(xml / SUBMCHKLST_PAGE); }, "ZU_SubmChklst.html"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        c.arrange();
        m_runner.Then([&c](QDialog& dlg) {
            dlg.show();
            ProcessEventsUntil([&dlg] { return dlg.isVisible(); });
            // The folder's path is the caller's argument, so it is shown even when the page itself
            // cannot be.
            EXPECT_EQ(dlg.findChild<QLineEdit*>("1306")->text(), "P1/SUB000007/Plans");
            ExpectReadOnlyLook(dlg.findChild<QLineEdit*>("1306"));
            const QString shown = dlg.findChild<CBrowserView*>("1297")->toPlainText();
            EXPECT_TRUE(shown.contains(c.pszShown)) << shown.toStdString();
            // This is checked in each case, including those that show only an error text.
            EXPECT_FALSE(shown.contains("EVIL"));
            if (std::string(c.pszName) == "ChecklistInformation") {
                // The path stands in the file with a backslash and is shown that way, not changed
                // to a slash.
                EXPECT_TRUE(shown.contains("Sub\\notes.txt"));
                SaveWidgetPicture(dlg, c.pszName);
            }
            dlg.findChild<QPushButton*>("1")->click();
            return dlg.result();
        });
        EXPECT_EQ(m_dialogs.RunChecklistInfoDlg("P1/SUB000007/Plans"), IDOK);
    }
}

TEST_F(SubmissionDialogsTest, OutstandingSubmissionShowsItAndTellsTheChoice)
{
    // The row has the id and reference of the submission object built below, so the dialog can
    // find the stored details of the same submission.
    m_pDoc->m_database.Execute("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, STATUS, LAST_SUB_USER) "
                               "VALUES (51, 'SUB000007', 1, 'FAILED_3', 'ALICE')");
    // The two nodes are built by hand on the stack rather than loaded from the tree. The project
    // is declared first, so it outlives the submission that points to it.
    CSubmissionProject project(50, "P1");
    project.m_strProjectRef = "P1";
    CSubmission submission(51, "SUB000007");
    submission.m_pParent = &project;
    // The single-digit hour and minute show that the dialog pads them: 9:5:30 has to read
    // 09:05:30, after the date with its day first.
    submission.m_dtSubDate = CDateTime(2026, 12, 17, 9, 5, 30);
    struct CCase {
        const char* pszName;
        bool bProjectOn;
        const char* pszButton;
        int nAnswer;
        bool bRemove;
    };
    // Buttons "1" and "1230" both end with IDOK, so the return value alone cannot tell them apart.
    // The choice to remove comes back only in the flag.
    const CCase cases[] = {
        {"OutstandingSubmission", true, "1", IDOK, false},
        {"OutstandingSubmissionNoProject", false, "1230", IDOK, true},
        {"cancel", true, "2", IDCANCEL, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        SetSwitch("Project_On", c.bProjectOn);
        m_runner.Then([&c](QDialog& dlg) {
            dlg.show();
            ProcessEventsUntil([&dlg] { return dlg.isVisible(); });
            // The project's caption and its value go together: without projects both are hidden.
            EXPECT_EQ(dlg.findChild<QLabel*>("1290")->isVisible(), c.bProjectOn);
            EXPECT_EQ(dlg.findChild<QLabel*>("1233")->isVisible(), c.bProjectOn);
            if (c.bProjectOn) {
                EXPECT_EQ(dlg.findChild<QLabel*>("1233")->text(), "P1");
            }
            EXPECT_EQ(dlg.findChild<QLabel*>("1234")->text(), "SUB000007");
            EXPECT_EQ(dlg.findChild<QLabel*>("1235")->text(), "17-12-2026 09:05:30");
            EXPECT_EQ(dlg.findChild<QLabel*>("1248")->text(), "ALICE");
            if (std::string(c.pszName) != "cancel")
                SaveWidgetPicture(dlg, c.pszName);
            dlg.findChild<QPushButton*>(c.pszButton)->click();
            return dlg.result();
        });
        // The flag starts as the opposite of what is expected, so a dialog that never writes it
        // fails the check. That holds for Cancel too: it starts as true and must come back false.
        bool bRemove = !c.bRemove;
        EXPECT_EQ(m_dialogs.RunOutstandingSubmissionDlg(&submission, &bRemove), c.nAnswer);
        EXPECT_EQ(bRemove, c.bRemove);
    }
    // The link was set by hand, so it is undone by hand before the two nodes are destroyed.
    submission.m_pParent = nullptr;
}

}  // namespace

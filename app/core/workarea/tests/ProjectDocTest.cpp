// Work files on a fresh application folder: their rows, recipients, bill,
// checklist item, dependency groups, checks, opening and export element.
#include "ProjectDocTestFixture.h"

#include "DateText.h"
#include "IniFile.h"
#include "Golden.h"
#include "LogLines.h"
#include "Utility.h"
#include "XmlUtility.h"
#include "templates/TemplateArea.h"

#include <QUrl>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace fs = std::filesystem;

namespace {

// Fixture with one small project tree: project 1 holds the fixed folders Plans (2) and Forms (4),
// and Plans holds the ordinary subfolder Sub (3). Two fixed folders are needed because dependency
// numbers count separately below each of them, and Sub shows that a group reaches into subfolders.
// The derived fixtures add files on top of this tree.
class ProjectDocTest : public WorkFileAreaTest {
protected:
    void SetUp() override
    {
        WorkFileAreaTest::SetUp();
        // A fatal assertion in the base SetUp ends only that function, so control still comes back
        // here. Without this check the tree would be built on a half-prepared application folder.
        if (HasFatalFailure())
            return;
        m_pProject = AddProject(1, "P-1");
        m_pPlans = AddFolder(m_pProject, 2, "Plans", true);
        m_pSub = AddFolder(m_pPlans, 3, "Sub", false);
        m_pForms = AddFolder(m_pProject, 4, "Forms", true);
    }

    // Set by SetUp and not deleted in this class. The node ids 1 to 4 are taken, so tests give
    // their files ids from 10 up.
    CProject* m_pProject = nullptr;
    CProjectFolder* m_pPlans = nullptr;
    CProjectFolder* m_pSub = nullptr;
    CProjectFolder* m_pForms = nullptr;
};

TEST_F(ProjectDocTest, FileRecordAndTemplateColumns)
{
    CProjectDoc* pFile = AddFile(m_pPlans, 10, "plan.pdf");
    pFile->SetOrgFileName("Form A");
    pFile->SetOrgFormType("XFDL");
    pFile->SetOrgLastUpdate(CDateTime(2004, 3, 5, 14, 7, 9));
    pFile->SetOrgUri(7);
    pFile->SetUpToDate(false);
    pFile->m_strRemarks = "checked";
    pFile->m_strFileName = "plan-v2.pdf";
    ASSERT_TRUE(pFile->SaveFileRecord(false));

    // Saving the record leaves the template columns alone.
    CProjectDoc loaded(10, "plan.pdf");
    // A second object with the same node id starts without the values set above, so what it shows
    // after loading came from the table row and not from memory.
    ASSERT_TRUE(loaded.LoadFileRecord());
    EXPECT_EQ(loaded.m_strFileName, "plan-v2.pdf");
    EXPECT_EQ(loaded.m_strRemarks, "checked");
    EXPECT_EQ(loaded.GetOrgFileName(), "Form A");
    EXPECT_EQ(loaded.GetOrgFormType(), "XFDL");
    EXPECT_EQ(loaded.GetOrgLastUpdate(), CDateTime(2004, 3, 5, 14, 7, 9));
    EXPECT_EQ(loaded.GetOrgUri(), 7);
    EXPECT_FALSE(loaded.IsUpToDate());

    // Column names without regard to case; another name reads nothing but writes "done".
    CFieldValue value;
    EXPECT_TRUE(loaded.GetField("remarks", value));
    EXPECT_EQ(value.GetText(), "checked");
    EXPECT_FALSE(loaded.GetField("SELECTED", value));
    // The call reports success although the value is dropped. The reload below proves it: the row
    // still holds "checked".
    EXPECT_TRUE(loaded.SetField("REMARKS", CFieldValue::Text("not through here")));
    EXPECT_TRUE(loaded.LoadFileRecord());
    EXPECT_EQ(loaded.m_strRemarks, "checked");

    // A new row takes the table's defaults: current, no template, no date.
    CProjectDoc* pNew = AddFile(m_pPlans, 11, "notes.txt");
    EXPECT_TRUE(pNew->IsUpToDate());
    EXPECT_TRUE(pNew->GetOrgLastUpdate().IsNull());
    // A null date makes GetField return false, so the result tells whether the column holds a
    // value and not merely whether the name is known.
    EXPECT_FALSE(pNew->GetField("ORG_LAST_UPDATE", value));

    // Without a row: defaults, and nothing is written.
    EXPECT_TRUE(pFile->DeleteFileRecord());
    // Deleting a row that is already gone still succeeds, so callers may repeat the delete.
    // Reading, setting a field and saving do fail once the row is missing.
    EXPECT_TRUE(pFile->DeleteFileRecord());
    EXPECT_FALSE(pFile->LoadFileRecord());
    EXPECT_FALSE(pFile->SetField("ORG_URI", CFieldValue::Long(3)));
    // The failed load has also reset the object: the 7 and "Form A" set at the start are back to
    // zero and empty text.
    EXPECT_EQ(pFile->GetOrgUri(), 0);
    EXPECT_EQ(pFile->GetOrgFileName(), "");
    EXPECT_FALSE(pFile->SaveFileRecord(false));
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(ProjectDocTest, DiskFileGoesEvenWhenReadOnly)
{
    CProjectDoc* pFile = AddFile(m_pPlans, 10, "plan.pdf");
    const std::string path = pFile->GetPath(true);
    // Takes away the write permission, so the delete has to cope with a file its owner may only
    // read.
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_TRUE(pFile->DeleteDiskFile());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(pFile->DeleteDiskFile());  // a missing file counts as deleted

    // Something that cannot be removed in its place.
    WriteFile(path + "/inside", "x");
    EXPECT_FALSE(pFile->DeleteDiskFile());
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8506 - Unable to remove file 'plan.pdf'."});
}

TEST_F(ProjectDocTest, RecipientsOfOneFile)
{
    AddRecipientRow("A", "Building Dept");
    AddRecipientRow("B", "Fire Safety");
    // Status D marks the recipient as not active. It exists in the table, so leaving it out later
    // must come from the status and not from an unknown id.
    AddRecipientRow("X", "Gone", "D");
    CProjectDoc* pFile = AddFile(m_pPlans, 10, "plan.pdf");
    EXPECT_FALSE(pFile->HasRecipients());

    EXPECT_TRUE(pFile->AddRecipient("A", false));
    EXPECT_TRUE(pFile->AddRecipient("a", false));  // ids compare as the table does, without case
    EXPECT_TRUE(pFile->HasRecipients());
    // The second call found "A" already assigned: it succeeded, added no second row and left the
    // stored spelling alone.
    EXPECT_EQ(RecipientIds(pFile), std::vector<std::string>{"A"});

    // Only active recipients are stored; the list replaces the old one.
    CRecipientList list{new CRecipient("B"), new CRecipient("X"), new CRecipient("A")};
    pFile->SetRecipients(list);
    FreeRecipientList(list);
    // X is skipped and the rest keep the order of the list, B before A, not the order of ids. The
    // names below are joined in that same order.
    EXPECT_EQ(RecipientIds(pFile), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(pFile->GetRecipientNames(), "Fire Safety; Building Dept");

    // An id is a value, never query text.
    EXPECT_TRUE(pFile->RemoveRecipient("x' or '1'='1", false));
    EXPECT_EQ(RecipientIds(pFile).size(), 2u);
    EXPECT_TRUE(pFile->RemoveRecipient("B", false));
    EXPECT_EQ(RecipientIds(pFile), std::vector<std::string>{"A"});

    CRecipientList empty;
    pFile->SetRecipients(empty);
    EXPECT_FALSE(pFile->HasRecipients());
    // With no recipients the text is a single blank, not an empty string. Code that tests for
    // "none" should call HasRecipients instead.
    EXPECT_EQ(pFile->GetRecipientNames(), " ");

    // The list handed out is appended to, not emptied.
    CRecipientList kept{new CRecipient("old")};
    pFile->AddRecipient("A", false);
    pFile->GetRecipients(kept);
    // One entry was there before and one was read from the table, which makes two. A caller
    // reusing a list has to empty it first.
    EXPECT_EQ(kept.size(), 2u);
    FreeRecipientList(kept);

    // Rows of the Submitted Area's file with the same node id are not this file's.
    Db().Execute("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (10, 'B', 1)");
    EXPECT_EQ(RecipientIds(pFile), std::vector<std::string>{"A"});
    EXPECT_TRUE(pFile->RemoveAllRecipients());
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_RecipientAssign WHERE NODE_ID=10"), 1);

    // With the table gone, both calls answer false and each shows its own message, so two messages
    // are expected. HasRecipients therefore also says false when the table can't be read.
    Db().Execute("DROP TABLE ZU_RecipientAssign");
    EXPECT_FALSE(pFile->HasRecipients());
    EXPECT_FALSE(pFile->AddRecipient("A", false));
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"E8075 - Error accessing table: ZU_RecipientAssign",
                                                            "E8075 - Error accessing table: ZU_RecipientAssign"}));
}

// Three files of one group below the fixed folder Plans (one in its subfolder)
// and a file with the same number below the fixed folder Forms.
class DependencyTest : public ProjectDocTest {
protected:
    void SetUp() override
    {
        ProjectDocTest::SetUp();
        if (HasFatalFailure())
            return;
        // Files 10, 11 and 12 form the group under Plans, 13 carries the same number under Forms,
        // and 14 gets no number at all. That leaves four rows with number 5 in the dependency
        // table.
        m_pFirst = AddFile(m_pPlans, 10, "a.pdf");
        m_pSecond = AddFile(m_pPlans, 11, "b.pdf");
        m_pThird = AddFile(m_pSub, 12, "c.pdf");
        m_pOther = AddFile(m_pForms, 13, "d.pdf");
        m_pLoose = AddFile(m_pPlans, 14, "e.pdf");
        for (CProjectDoc* pFile : {m_pFirst, m_pSecond, m_pThird, m_pOther})
            EXPECT_TRUE(pFile->SetDependId(5));
    }
    int Rows(const char* table) { return static_cast<int>(Db().QueryInt(std::string("SELECT COUNT(*) FROM ") + table)); }

    // Set by SetUp. The first three belong together; m_pOther and m_pLoose are the
    // counter-examples that a group action must not touch.
    CProjectDoc* m_pFirst = nullptr;
    CProjectDoc* m_pSecond = nullptr;
    CProjectDoc* m_pThird = nullptr;
    CProjectDoc* m_pOther = nullptr;
    CProjectDoc* m_pLoose = nullptr;
};

TEST_F(DependencyTest, GroupIsTheFilesOfOneFixedFolder)
{
    CWorkFileList list;
    // In the folder's child order: the subfolder's file comes first.
    m_pFirst->GetDependentFiles(list);
    // The file asked for is left out of its own group, so a group of three gives two entries.
    EXPECT_EQ(list, (CWorkFileList{m_pThird, m_pSecond}));
    m_pThird->GetDependentFiles(list);  // emptied first
    EXPECT_EQ(list, (CWorkFileList{m_pFirst, m_pSecond}));
    m_pOther->GetDependentFiles(list);
    // File 13 shares the number 5 but is alone below Forms, so the list is emptied and nothing is
    // added. A number by itself doesn't identify a group; the fixed folder belongs to it.
    EXPECT_TRUE(list.empty());

    // A file in no group leaves the list as it was.
    list = {m_pFirst};
    m_pLoose->GetDependentFiles(list);
    EXPECT_EQ(list, CWorkFileList{m_pFirst});

    // The number is read back from the table; a file without a row keeps its field.
    CProjectDoc loaded(12, "c.pdf");
    // This object was never placed in the tree, so the 5 can only come from the row of node 12.
    EXPECT_TRUE(loaded.LoadDependId());
    EXPECT_EQ(loaded.m_nDependId, 5);
    CProjectDoc none(14, "e.pdf");
    none.m_nDependId = 0;
    EXPECT_TRUE(none.LoadDependId());
    EXPECT_EQ(none.m_nDependId, 0);

    EXPECT_TRUE(m_pLoose->SetDependId(0));  // no row: nothing to do
    EXPECT_EQ(m_pLoose->m_nDependId, 0);
    EXPECT_TRUE(m_pThird->SetDependId(0));
    EXPECT_EQ(m_pThird->m_nDependId, 0);
    // Number 0 means "no group" and is stored by deleting the row, not by writing a zero.
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_FileDepend WHERE NODE_ID=12"), 0);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(DependencyTest, PartnerRuleLeavesNoGroupOfOne)
{
    // Takes the file from Sub out of the group of 10, 11 and 12. Two files are left, which is
    // still a valid group, so their number stays.
    LeaveDependencyGroup(m_pThird);
    EXPECT_EQ(m_pThird->m_nDependId, 0);
    EXPECT_EQ(m_pFirst->m_nDependId, 5);  // two members remain
    EXPECT_EQ(m_pSecond->m_nDependId, 5);

    // Now only file 11 would keep the number, and a group needs at least two members, so its
    // number is cleared as well.
    LeaveDependencyGroup(m_pFirst);
    EXPECT_EQ(m_pFirst->m_nDependId, 0);
    EXPECT_EQ(m_pSecond->m_nDependId, 0);  // its last partner left with it
    EXPECT_EQ(m_pOther->m_nDependId, 5);   // same number below another fixed folder
    // Of the four rows at the start, one went with file 12 and two with files 10 and 11. The row
    // of file 13 is the one left.
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_FileDepend WHERE AREA=0"), 1);
}

TEST_F(DependencyTest, RecipientsReachTheGroupWhenAsked)
{
    AddRecipientRow("A", "Building Dept");
    // One member already has the recipient before the group call, so the call must also pass over
    // members that need no change without storing the id twice.
    m_pSecond->AddRecipient("A", false);
    m_pOther->AddRecipient("A", false);

    // The second argument extends the action from this file to its dependency group. With false,
    // as in the two calls above, only the file itself is changed.
    EXPECT_TRUE(m_pFirst->AddRecipient("A", true));
    for (CProjectDoc* pFile : {m_pFirst, m_pSecond, m_pThird})
        EXPECT_EQ(RecipientIds(pFile), std::vector<std::string>{"A"}) << pFile->m_strName;
    EXPECT_FALSE(m_pLoose->HasRecipients());

    // SetRecipients acts on one file only.
    CRecipientList empty;
    m_pSecond->SetRecipients(empty);
    EXPECT_TRUE(m_pFirst->HasRecipients());

    // The second file lost its recipient just before, so the group removal also has to get past a
    // member with nothing to remove.
    EXPECT_TRUE(m_pThird->RemoveRecipient("A", true));
    for (CProjectDoc* pFile : {m_pFirst, m_pSecond, m_pThird})
        EXPECT_FALSE(pFile->HasRecipients()) << pFile->m_strName;
    EXPECT_TRUE(m_pOther->HasRecipients());
}

TEST_F(DependencyTest, SelectingOneMemberSelectsTheGroup)
{
    // Building the tree has already sent hints. They are dropped here so that the comparison below
    // sees the selection alone.
    m_hints.clear();
    m_pSecond->SetSelected(true);
    for (CProjectDoc* pFile : {m_pFirst, m_pSecond, m_pThird})
        EXPECT_TRUE(pFile->m_bSelected) << pFile->m_strName;
    EXPECT_FALSE(m_pOther->m_bSelected);
    EXPECT_FALSE(m_pLoose->m_bSelected);
    // Counts the table rows too, since the flags in memory could be right while the stored
    // selection is not.
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_WORKAREA WHERE SELECTED<>0"), 3);
    // The selected file reports first with its own kind of hint. Its partners follow as changed
    // nodes in the order GetDependentFiles gives them, the file in the subfolder before the one
    // beside it.
    const std::vector<std::pair<int, CNode*>> expected = {
        {HINT_WORK_CHILDREN_SELECTED, m_pSecond}, {HINT_WORK_NODE_CHANGED, m_pThird}, {HINT_WORK_NODE_CHANGED, m_pFirst}};
    EXPECT_EQ(m_hints, expected);

    // Clearing the selection through a different member than the one that set it still clears all
    // three.
    m_pThird->SetSelected(false);
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_WORKAREA WHERE SELECTED<>0"), 0);
}

TEST_F(ProjectDocTest, BillRows)
{
    CProjectDoc* pFile = AddFile(m_pPlans, 10, "plan.pdf");
    // Start values that no bill would give. After the failed read the amount must still be -1, so
    // a caller's variable is left alone when there is no bill.
    double dAmount = -1;
    std::string strMode = "none";
    EXPECT_FALSE(pFile->GetPaymentAmount(dAmount));
    EXPECT_EQ(dAmount, -1);

    // An amount without a mode is a bill, and so is a mode without an amount further down. Only
    // when both are missing does the row go.
    EXPECT_TRUE(pFile->SetPayment(12.5, ""));
    ASSERT_TRUE(pFile->GetPaymentAmount(dAmount));
    EXPECT_EQ(dAmount, 12.5);
    ASSERT_TRUE(pFile->GetPaymentModeCode(strMode));
    EXPECT_EQ(strMode, "");
    EXPECT_TRUE(pFile->SetPayment(0.0, "CASH"));
    EXPECT_TRUE(pFile->GetPaymentModeCode(strMode));
    EXPECT_EQ(strMode, "CASH");
    // The second SetPayment replaced the first, so there is one row and not two.
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_BILL WHERE NODE_ID=10 AND TYPE=0"), 1);

    // The Submitted Area's bill of the same node id is another row.
    Db().Execute("INSERT INTO ZU_BILL (NODE_ID, TYPE, PAYMENT_AMOUNT, PAYMENT_MODE_CODE) VALUES (10, 1, 99, 'CHQ')");
    // Zero and an empty mode together delete the file's bill. The one row still counted afterwards
    // is the TYPE 1 row inserted above.
    EXPECT_TRUE(pFile->SetPayment(0.0, ""));
    EXPECT_FALSE(pFile->GetPaymentAmount(dAmount));
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_BILL WHERE NODE_ID=10"), 1);
    // Clearing a bill that doesn't exist succeeds as well.
    EXPECT_TRUE(pFile->SetPayment(0.0, ""));
}

TEST_F(ProjectDocTest, ChecklistItemAssignment)
{
    CProjectDoc* pFile = AddFile(m_pPlans, 10, "plan.pdf");
    EXPECT_EQ(pFile->GetChecklistItemId(), "");
    pFile->SetChecklistItemId("");  // nothing to remove
    pFile->SetChecklistItemId("A1");
    // A file has at most one checklist item, so this replaces A1 rather than adding to it. The
    // count below confirms the single row.
    pFile->SetChecklistItemId("B2");
    EXPECT_EQ(pFile->GetChecklistItemId(), "B2");
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_ChecklistAssign WHERE NODE_ID=10"), 1);
    pFile->SetChecklistItemId("");
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_ChecklistAssign"), 0);
    EXPECT_TRUE(m_prompter.Messages().empty());

    // A table error is shown and passed on to the caller.
    Db().Execute("DROP TABLE ZU_ChecklistAssign");
    // These two calls throw after showing the message, while the recipient calls answer false on
    // the same kind of error. Callers have to be ready for the exception.
    EXPECT_THROW(pFile->SetChecklistItemId("A1"), CDbException);
    EXPECT_THROW(pFile->GetChecklistItemId(), CDbException);
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"E8075 - Error accessing table: ZU_ChecklistAssign",
                                                            "E8075 - Error accessing table: ZU_ChecklistAssign"}));
}

TEST_F(ProjectDocTest, ValidFileTypeByTheSignedFilesOwnExtension)
{
    // Four known types, of which dwg is inactive. The active row for ent matters: without it, the
    // refusal of "archive.ent" could be put down to an unknown type.
    Db().Execute("INSERT INTO ZU_FILETYPE (EXTENSION, STATUS) VALUES ('pdf','A'), ('xfdl','A'), ('dwg','D'), ('ent','A')");
    // Endings of ".ent" are stripped first, in either case and as often as they occur, and then
    // the extension left is looked up. "plan.xfdl.ENT.ent" becomes "plan.xfdl" and is valid.
    // "a.ent.ENT" becomes "a", which has no extension, and is refused although ent itself is an
    // active type.
    const struct {
        const char* fileName;
        bool valid;
    } cases[] = {
        {"report.pdf", true},        {"report.PDF", true},       {"report.pdf.ent", true},
        {"plan.xfdl.ENT.ent", true}, {"a.ent.ENT", false},       {"archive.ent", false},
        {"README", false},           {"plan.", false},           {"drawing.dwg", false},
        {"notes.txt", false},        {"x.pdf' or '1'='1", false},
    };
    CProjectDoc* pFile = AddFile(m_pPlans, 10, "file");
    for (const auto& c : cases) {
        pFile->m_strFileName = c.fileName;
        EXPECT_EQ(pFile->IsValidFileType(), c.valid) << c.fileName;
    }
    // The node's name does not count, its disk file name does.
    pFile->m_strName = "report.pdf";
    pFile->m_strFileName = "README";
    EXPECT_FALSE(pFile->IsValidFileType());

    Db().Execute("DROP TABLE ZU_FILETYPE");
    pFile->m_strFileName = "report.pdf";
    // A table that can't be read makes the type invalid, so an error never lets a file through.
    EXPECT_FALSE(pFile->IsValidFileType());
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_FILETYPE"});
}

TEST_F(ProjectDocTest, TemplateCurrencyAgainstBothTemplateTrees)
{
    // Published tree: a form "BP1" at the top (revision 9) and, in the folder
    // Forms that stands before it, another "bp1" (revision 3), which is found
    // first. The tree to be published has revision 4. Inactive rows do not count.
    Db().Execute("INSERT INTO ZU_TemplateArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SORT_ORDER, STATUS) VALUES "
                 "(1, 0, 'Top form', 'FL', 0, 'A'), (2, 0, 'Forms', 'FD', 5, 'A'), (3, 2, 'Plan form', 'FL', 0, 'A'), "
                 "(6, 0, 'Old', 'FL', 0, 'D')");
    Db().Execute("INSERT INTO ZU_TemplateArea_Publish (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SORT_ORDER, STATUS) "
                 "VALUES (4, 0, 'Next', 'FL', 0, 'A')");
    // Node 3 in the folder is met before node 1 at the top although its folder has the higher sort
    // order, 5 against 0. The form names differ in case on purpose, since both must match "BP1".
    Db().Execute("INSERT INTO ZU_Form (FORM_NODEID, FORM_NAME, URI) VALUES (1, 'BP1', 9), (3, 'bp1', 3), (4, 'BP1', 4), "
                 "(6, 'OLD1', 1)");

    CProjectDoc* pFile = AddFile(m_pPlans, 10, "plan.xfdl");
    // A file without a form name passes both checks. "BP1" with 3 matches the first form found;
    // with 9 it fails, because the search stops at the first match and never compares the form at
    // the top. Revision 4 is current only while FormPublish_On is set, and even then it isn't
    // published.
    const struct {
        const char* formName;
        int uri;
        bool publishOn;
        bool current;
        bool published;
    } cases[] = {
        {"", 0, false, true, true},         {"BP1", 3, false, true, true},   {"BP1", 9, false, false, false},
        {"BP1", 4, true, true, false},      {"BP1", 4, false, false, false}, {"NOPE", 3, true, false, false},
        {"OLD1", 1, false, false, false},
    };
    for (const auto& c : cases) {
        // The checks search the template trees as the document last loaded them.
        SetSwitch("FormPublish_On", c.publishOn);
        m_pDoc->m_pTemplateArea->ClearTrees();
        m_pDoc->m_pTemplateArea->LoadTrees();
        pFile->SetOrgFileName(c.formName);
        pFile->SetOrgUri(c.uri);
        EXPECT_EQ(pFile->IsTemplateCurrent(), c.current) << c.formName << " " << c.uri;
        EXPECT_EQ(pFile->IsTemplatePublished(), c.published) << c.formName << " " << c.uri;
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

// Records the viewers started and the addresses handed to the desktop.
class CRecordingShell {
public:
    // The hooks are set through free functions and capture this object's address, so it must stay
    // where it is and outlive each call to Open. Two recorders at once would not work: the second
    // takes over the hooks, and the first to go clears them.
    CRecordingShell()
    {
        SetViewerStarter([this](const std::string& program, const std::vector<std::string>& args) {
            // Each argument gets its own separator, which makes the boundaries visible. A path
            // with a blank, such as "site plan.pdf", must show up as one argument and not two.
            std::string line = program;
            for (const std::string& arg : args)
                line += " | " + arg;
            m_starts.push_back(line);
            // The answer is read at the moment of the call, so a test can set the flag after the
            // recorder is built and play a viewer that won't start.
            return m_bStartOk;
        });
        SetDesktopOpener([this](const QUrl& url) {
            m_urls.push_back(url.toLocalFile().toStdString());
            return m_bDesktopOk;
        });
    }
    ~CRecordingShell()
    {
        // Empty functions take the hooks out again. Otherwise a later test would call into an
        // object that no longer exists.
        SetViewerStarter({});
        SetDesktopOpener({});
    }
    bool m_bStartOk = true;
    bool m_bDesktopOk = true;
    std::vector<std::string> m_starts;
    std::vector<std::string> m_urls;
};

TEST_F(ProjectDocTest, OpenStartsTheViewerWithAnArgumentList)
{
    // pdf has a viewer, while txt is a known type with an empty viewer. That takes the txt file on
    // to the desktop.
    Db().Execute("INSERT INTO ZU_VIEWER (EXTENSION, VIEWER, STATUS) VALUES ('pdf', '/usr/bin/okular', 'A'), "
                 "('txt', '', 'A')");
    // Naming a viewer in the table isn't enough to start it. It also has to be trusted on this
    // machine, which this entry does for the cases below.
    ASSERT_TRUE(CIniFile(m_app.IniFile()).WriteString("Application", INI_TRUSTED_VIEWERS, "/usr/bin/okular"));
    CProjectDoc* pPdf = AddFile(m_pPlans, 10, "site plan.pdf");
    CProjectDoc* pTxt = AddFile(m_pSub, 11, "notes.txt");
    const std::string pdf = pPdf->GetPath(true);
    const std::string txt = pTxt->GetPath(true);
    const std::string profile = m_pDoc->m_strProfileFolder + "/P-1/MasterProfile.XML";
    const std::string okular = "/usr/bin/okular";
    const std::string e8517 = "E8517 - Unable to use /usr/bin/okular to open file " + pdf + ".\nError code=2";
    const char* e8534 = "E8534 - Unable to open file for viewing.";
    const char* e8518 = "E8518 - No viewer has been specified for the selected file type.";

    // The flags are, in order: the openWith argument, the three switches, and what the starter and
    // the desktop answer. Project_On adds the profile as a second argument. With the viewer table
    // off, the file goes to the desktop. A viewer that fails to start is reported and the desktop
    // isn't tried, whereas a failing desktop gives two messages.
    const struct {
        const char* name;
        CProjectDoc* file;
        bool openWith, projectOn, tableOn, registryOn, startOk, desktopOk;
        std::vector<std::string> starts, urls, messages;
    } cases[] = {
        {"viewer with the profile", pPdf, false, true, true, true, true, true, {okular + " | " + pdf + " | " + profile}, {}, {}},
        {"viewer without projects", pPdf, false, false, true, true, true, true, {okular + " | " + pdf}, {}, {}},
        {"viewer fails", pPdf, false, true, true, true, false, true, {okular + " | " + pdf + " | " + profile}, {}, {e8517}},
        {"viewer table off", pPdf, false, true, false, true, true, true, {}, {pdf}, {}},
        {"empty viewer: desktop", pTxt, false, true, true, true, true, true, {}, {txt}, {}},
        {"desktop fails", pTxt, false, true, true, true, true, false, {}, {txt}, {e8534, e8518}},
        {"no viewer at all", pTxt, false, true, true, false, true, true, {}, {}, {e8518}},
        // There is no desktop-independent "open with" chooser.
        {"open with", pPdf, true, true, true, true, true, true, {}, {}, {e8534}},
    };
    for (const auto& c : cases) {
        SetSwitch("Project_On", c.projectOn);
        SetSwitch("VIEWER_TABLE_ON", c.tableOn);
        SetSwitch("VIEWER_REGISTRY_ON", c.registryOn);
        // Built anew for each case, so starts and addresses don't add up from one case to the
        // next. The message list outlives the loop and has to be cleared by hand.
        CRecordingShell shell;
        shell.m_bStartOk = c.startOk;
        shell.m_bDesktopOk = c.desktopOk;
        m_prompter.Clear();
        c.file->Open(c.openWith);
        EXPECT_EQ(shell.m_starts, c.starts) << c.name;
        EXPECT_EQ(shell.m_urls, c.urls) << c.name;
        EXPECT_EQ(m_prompter.Texts(), c.messages) << c.name;
    }

    // A file missing on disk opens nothing and says nothing.
    fs::remove(pdf);
    CRecordingShell shell;
    m_prompter.Clear();
    pPdf->Open(false);
    EXPECT_TRUE(shell.m_starts.empty());
    EXPECT_TRUE(m_prompter.Messages().empty());
}

// A viewer the service named but this machine does not trust is logged, its
// name escaped as every outside text of a log is: it stays one line, read in
// the order written, with every byte told apart.
TEST_F(ProjectDocTest, AnUntrustedViewerIsLoggedAsOneEscapedLine)
{
    CProjectDoc* pPdf = AddFile(m_pPlans, 10, "site plan.pdf");
    SetSwitch("VIEWER_TABLE_ON", true);
    SetSwitch("VIEWER_REGISTRY_ON", true);
    for (const CHostileLogText& c : HostileLogTexts()) {
        SCOPED_TRACE(c.name);
        // Leaves one pdf row per round, so that the lookup finds the current text and not an
        // earlier one.
        Db().Execute("DELETE FROM ZU_VIEWER");
        // The viewer name is bound as a value, so quotes and control characters in the text reach
        // the table without breaking the statement. The "x" after it keeps the text off the end of
        // the name, where a lost last character would go unnoticed.
        Db().Execute("INSERT INTO ZU_VIEWER (EXTENSION, VIEWER, STATUS) VALUES ('pdf', ?, 'A')",
                     {"/opt/v" + c.text + "x"});
        CRecordingShell shell;
        // Has to exist before Open is called, since the line to check is written during that call.
        const CQtMessages log;
        pPdf->Open(false);
        EXPECT_TRUE(shell.m_starts.empty());
        // Exactly one entry is expected. A line break passed on unescaped would change the text or
        // split it and fail the comparison.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"Viewer not trusted, not started: /opt/v" + c.shown +
                                                        "x (neither a verified code file nor listed in "
                                                        "[Application] TrustedViewers)"});
    }
}

class ExportTest : public ProjectDocTest {
protected:
    void SetUp() override
    {
        ProjectDocTest::SetUp();
        if (HasFatalFailure())
            return;
        SetSwitch("Billing_On", true);
        AddRecipientRow("A", "Building Dept");
        AddRecipientRow("B", "Fire Safety");
        // Node id 12 matters later, because the exported data copy takes its name from it:
        // W12.dat.
        m_pFile = AddFile(m_pPlans, 12, "plan.pdf", "the plan");
        // A line break and the characters & and < have a meaning of their own in XML, so these
        // remarks show whether they survive writing and reading.
        m_pFile->m_strRemarks = "first line\r\nsecond & <last>";
        // Stores the remarks. The template setters that follow write their own columns, so no
        // second save is needed after them.
        m_pFile->SaveFileRecord(false);
        m_pFile->SetOrgFileName("BP1");
        m_pFile->SetOrgFormType("XFDL");
        m_pFile->SetOrgLastUpdate(CDateTime(2004, 3, 5, 14, 7, 9));
        m_pFile->SetOrgUri(7);
        m_pFile->SetUpToDate(false);
        m_pFile->SetPayment(12.5, "CASH");
        // B is added before A so that an order kept through export and import can be told from one
        // sorted by id.
        m_pFile->AddRecipient("B", false);
        m_pFile->AddRecipient("A", false);
        fs::create_directories(m_export.Path());
        m_xml.SetDeclaration("1.0", "UTF-8");
        // The root that exported elements are hung under. A document without it would give
        // WriteExportXml no parent to append to.
        m_xml.DocumentNode().AppendChild(m_xml.CreateElement("folder"));
    }

    CProjectDoc* m_pFile = nullptr;
    CTempDir m_export;
    CXmlDocument m_xml;
};

// A viewer entry comes from the service: only an existing executable file is
// started, never a folder, a plain file or a path relative to wherever the
// program happens to run.
TEST(ViewerProgram, OnlyAnExistingExecutableIsStarted)
{
    CTempDir dir;
    WriteFile(dir / "viewer", "#!/bin/sh\n");
    fs::permissions(dir / "viewer", fs::perms::owner_all);
    WriteFile(dir / "plain", "text");
    // An existing file without any execute permission, to show that existence alone isn't enough.
    fs::permissions(dir / "plain", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory(dir / "folder");
    // The folder has its execute bits set, so a check of permissions alone would accept it.
    fs::permissions(dir / "folder", fs::perms::owner_all);
    fs::create_symlink(dir / "viewer", dir / "link");
    const std::string viewer = (dir / "viewer").string();
    // An empty program means refused. The link is accepted and returned as written, not as the
    // file it points to. An entry with a slash that isn't absolute, such as "bin/sh", isn't
    // searched for in PATH. "sh; rm -rf ~" is taken as one program name, so no shell ever splits
    // it.
    const struct {
        std::string entry;
        std::string program;
    } cases[] = {
        {viewer, viewer},
        {(dir / "link").string(), (dir / "link").string()},
        {(dir / "plain").string(), ""},
        {(dir / "folder").string(), ""},
        {(dir / "missing").string(), ""},
        {"bin/sh", ""},
        {"./sh", ""},
        {"", ""},
        {"no-such-viewer-program", ""},
        {"sh; rm -rf ~", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindViewerProgram(c.entry), c.program) << c.entry;
    // A bare name is found in PATH.
    const std::string sh = FindViewerProgram("sh");
    // Where sh lives differs between systems, so only an absolute path ending in that name is
    // checked.
    EXPECT_TRUE(fs::path(sh).is_absolute()) << sh;
    EXPECT_EQ(fs::path(sh).filename(), "sh");
}

// The user's own list of viewers: entries between ';', blanks around them
// dropped, each an absolute path or a name found in PATH, matched as the path
// the table's entry names. A program merely standing in BIN is not trusted.
TEST_F(ProjectDocTest, TheLocalListOfViewersNamesPrograms)
{
    const std::string app = m_app.Path().string();
    // An executable named "viewer" in the application's own BIN. The entry "viewer" below must
    // still be refused.
    WriteFile(m_app.Bin() / "viewer", "#!/bin/sh\n");
    fs::permissions(m_app.Bin() / "viewer", fs::perms::owner_all);
    const std::string sh = FindViewerProgram("sh");
    ASSERT_FALSE(sh.empty());
    // Paths are compared in a tidied form, so "/opt/tools//./viewer" equals the listed path. They
    // must match as a whole: neither the longer "viewer2" nor the parent folder "/opt/tools" is
    // accepted. The result is the tidied path, not the text of the entry.
    const struct {
        const char* entry;
        std::string program;  // "" when not trusted
    } cases[] = {
        {"/opt/tools/viewer", "/opt/tools/viewer"},
        {"/opt/tools//./viewer", "/opt/tools/viewer"},
        {"/opt/tools/viewer2", ""},
        {"/opt/tools", ""},
        {"opt/tools/viewer", ""},
        {"sh", sh},
        {"/usr/bin/true", "/usr/bin/true"},
        {"viewer", ""},
        {"", ""},
    };
    // The list mixes blanks, an empty entry between ";;", a bare name and a path with "..". The
    // last one tidies to "/usr/bin/true", and the empty entry must not make an empty viewer
    // trusted.
    ASSERT_TRUE(CIniFile(m_app.IniFile())
                    .WriteString("Application", INI_TRUSTED_VIEWERS, " /opt/tools/viewer ; sh;;/usr/bin/../bin/true "));
    for (const auto& c : cases)
        EXPECT_EQ(FindTrustedViewer(Db(), app, c.entry), c.program) << c.entry;
    // Without the list only verified code files are trusted.
    ASSERT_TRUE(CIniFile(m_app.IniFile()).DeleteKey("Application", INI_TRUSTED_VIEWERS));
    for (const auto& c : cases)
        EXPECT_EQ(FindTrustedViewer(Db(), app, c.entry), "") << c.entry;
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(ExportTest, ElementAndDataCopyReadBackIntoAnotherFolder)
{
    CXmlNode element;
    // The new element comes back through the last argument, already appended to the given parent.
    // The data copy goes into the export folder under "W", the node id and ".dat".
    ASSERT_TRUE(m_pFile->WriteExportXml(m_export.Path().string(), m_xml.Root(), element));
    EXPECT_EQ(element.Parent(), m_xml.Root());
    EXPECT_TRUE(MatchesGolden(m_xml.SaveToString(), SourcePath("app/core/workarea/tests/golden/ProjectDocExport.xml")));
    EXPECT_EQ(ReadFile(m_export / "W12.dat"), "the plan");

    // Imported as a new file of Forms, with another node id.
    auto* pImported = new CProjectDoc(30, "plan.pdf");
    m_hints.clear();
    // The three flags ask, in order, for inserting a new node, copying the data and reading the
    // attributes. The data file is found through the id in the element, 12, and not through the
    // new node's own id, 30.
    ASSERT_TRUE(pImported->ReadExportXml(m_pForms, m_export.Path().string(), element, true, true, true));
    EXPECT_EQ(pImported->m_pParent, m_pForms);
    // One hint for the whole import, although the row, recipients and bill are written as well.
    EXPECT_EQ(m_hints, (std::vector<std::pair<int, CNode*>>{{HINT_WORK_NODE_INSERTED, pImported}}));
    EXPECT_EQ(ReadFile(pImported->GetPath(true)), "the plan");

    CProjectDoc loaded(30, "plan.pdf");
    ASSERT_TRUE(loaded.LoadFileRecord());
    EXPECT_EQ(loaded.m_strFileName, "plan.pdf");
    EXPECT_EQ(loaded.m_strRemarks, "first line\r\nsecond & <last>");
    EXPECT_EQ(loaded.GetOrgFileName(), "BP1");
    EXPECT_EQ(loaded.GetOrgFormType(), "XFDL");
    EXPECT_EQ(loaded.GetOrgLastUpdate(), CDateTime(2004, 3, 5, 14, 7, 9));
    EXPECT_EQ(loaded.GetOrgUri(), 7);
    EXPECT_FALSE(loaded.IsUpToDate());
    double dAmount = 0;
    std::string strMode;
    EXPECT_TRUE(loaded.GetPaymentAmount(dAmount));
    EXPECT_TRUE(loaded.GetPaymentModeCode(strMode));
    EXPECT_EQ(dAmount, 12.5);
    EXPECT_EQ(strMode, "CASH");
    EXPECT_EQ(RecipientIds(&loaded), (std::vector<std::string>{"B", "A"}));
    // 4 is the node id of Forms, so the row is stored under the new parent and not under the
    // folder it was exported from.
    EXPECT_EQ(Db().QueryInt("SELECT PARENT_NODEID FROM ZU_WORKAREA WHERE NODE_ID=30"), 4);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(ExportTest, ReadingOverAnExistingFile)
{
    CXmlNode element;
    ASSERT_TRUE(m_pFile->WriteExportXml(m_export.Path().string(), m_xml.Root(), element));
    CProjectDoc* pExisting = AddFile(m_pForms, 30, "plan.pdf", "kept");
    pExisting->AddRecipient("A", false);
    element.FirstChildElement("recipient").Delete();  // the element now names B only
    element.RemoveAttribute("payment_amount");
    element.RemoveAttribute("payment_mode");
    // Given a bill that the element no longer mentions. In this format missing payment attributes
    // mean "no bill", so the import removes it.
    pExisting->SetPayment(3.0, "CHQ");

    // Attributes only: the disk file stays, the recipients and bill are replaced.
    m_hints.clear();
    ASSERT_TRUE(pExisting->ReadExportXml(m_pForms, m_export.Path().string(), element, false, false, true));
    EXPECT_EQ(ReadFile(pExisting->GetPath(true)), "kept");
    // The recipients were exported as B, then A. With the first of these elements deleted, A is
    // the one left to import.
    EXPECT_EQ(RecipientIds(pExisting), std::vector<std::string>{"A"});
    EXPECT_EQ(pExisting->GetOrgUri(), 7);
    double dAmount = 0;
    EXPECT_FALSE(pExisting->GetPaymentAmount(dAmount));
    // An existing node is reported as changed, not as inserted.
    EXPECT_EQ(m_hints, (std::vector<std::pair<int, CNode*>>{{HINT_WORK_NODE_CHANGED, pExisting}}));

    // Neither data nor attributes: only the tree item is refreshed.
    pExisting->SetOrgUri(1);
    ASSERT_TRUE(pExisting->ReadExportXml(m_pForms, m_export.Path().string(), element, false, false, false));
    EXPECT_EQ(pExisting->GetOrgUri(), 1);
}

TEST_F(ExportTest, FailedCopiesAddNothing)
{
    // The data file cannot be copied: no element.
    fs::remove(m_pFile->GetPath(true));
    CXmlNode element;
    EXPECT_FALSE(m_pFile->WriteExportXml(m_export.Path().string(), m_xml.Root(), element));
    EXPECT_FALSE(m_xml.Root().FirstChild());
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8535 - Failed to copy file."});

    // An import whose data file is missing, or whose name would leave the
    // folder, inserts no node and writes nothing.
    CXmlNode file = m_xml.Root().AppendElement("file");
    // Makes the import look for W99.dat, which the loop creates or removes as each case needs.
    file.SetAttribute("id", "99");
    // In the first case the data is missing. In the other two it is there, so only the slash in
    // the name can be the reason for the refusal. All three give the same message.
    const struct {
        const char* name;
        bool dataThere;
    } cases[] = {{"plan.pdf", false}, {"../escape.pdf", true}, {"a/b.pdf", true}};
    for (const auto& c : cases) {
        if (c.dataThere)
            WriteFile(m_export / "W99.dat", "data");
        else
            fs::remove(m_export / "W99.dat");
        CProjectDoc node(31, c.name);
        m_prompter.Clear();
        EXPECT_FALSE(node.ReadExportXml(m_pForms, m_export.Path().string(), file, true, true, true)) << c.name;
        EXPECT_EQ(node.m_pParent, nullptr) << c.name;
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8535 - Failed to copy file."}) << c.name;
    }
    // "../escape.pdf" taken from the Forms folder would have landed one level up, so that is where
    // to look.
    EXPECT_FALSE(fs::exists(fs::path(m_pForms->GetPath(true)).parent_path() / "escape.pdf"));
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_WORKAREA WHERE NODE_ID=31"), 0);

    // No free node id was left for the new file: nothing is copied, inserted or stored.
    WriteFile(m_export / "W99.dat", "data");
    // Node id 0 stands for "no id could be given". The data file and the name are both fine here,
    // which leaves the id as the only cause.
    CProjectDoc noId(0, "noid.pdf");
    m_prompter.Clear();
    EXPECT_FALSE(noId.ReadExportXml(m_pForms, m_export.Path().string(), file, true, true, true));
    EXPECT_EQ(noId.m_pParent, nullptr);
    EXPECT_FALSE(fs::exists(fs::path(m_pForms->GetPath(true)) / "noid.pdf"));
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_WORKAREA WHERE NODE_ID=0"), 0);
    // Must be fatal: with no message at all, the index below would read past the end of the list.
    ASSERT_EQ(m_prompter.Texts().size(), 1u);
    EXPECT_EQ(m_prompter.Texts()[0], WORK_NO_NODE_ID_TEXT);
}

TEST_F(ExportTest, PropertiesPage)
{
    // The partner lies in the subfolder, but below the same fixed folder, so number 5 joins the
    // two files into one group for the page.
    auto* pPartner = AddFile(m_pSub, 13, "detail.pdf");
    m_pFile->SetDependId(5);
    pPartner->SetDependId(5);
    m_pFile->m_strRemarks = "first line\r\nsecond & <last>\r\n";
    SetSwitch("Recipient_On", true);
    SetSwitch("File_Dependency_On", true);
    CXmlDocument page;
    page.DocumentNode().AppendChild(page.CreateElement("old"));  // emptied first
    m_pFile->WriteSummaryXml(page);
    EXPECT_TRUE(MatchesGolden(page.SaveToString(), SourcePath("app/core/workarea/tests/golden/ProjectDocSummary.xml")));

    // Without the switches, remarks and template.
    SetSwitch("Recipient_On", false);
    SetSwitch("File_Dependency_On", false);
    m_pFile->m_strRemarks.clear();
    m_pFile->SetOrgFileName("");
    // Written into the same document again. The previous page has to be gone first, or both would
    // appear in the comparison.
    m_pFile->WriteSummaryXml(page);
    EXPECT_TRUE(
        MatchesGolden(page.SaveToString(), SourcePath("app/core/workarea/tests/golden/ProjectDocSummaryPlain.xml")));

    // How remarks break into lines.
    const struct {
        const char* remarks;
        std::vector<std::string> lines;
    } cases[] = {
        {"one", {"one"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a\rb", {"a\rb"}},
        {"\r\n", {"", ""}},
    };
    for (const auto& c : cases) {
        m_pFile->m_strRemarks = c.remarks;
        m_pFile->WriteSummaryXml(page);
        std::vector<std::string> lines;
        int nLine = 0;
        for (CXmlNode comments : page.Root().ChildElements("comments")) {
            lines.push_back(comments.GetText());
            // The "lines" attribute is a running number starting at 1, not a count. For three
            // lines it reads 1, 2, 3.
            EXPECT_EQ(GetXmlAttributeInt(comments, "lines"), ++nLine);
        }
        EXPECT_EQ(lines, c.lines) << c.remarks;
    }
}

TEST_F(ExportTest, SecondFormatReadsItsOwnAttributes)
{
    WriteFile(m_export / "W77.dat", "from elsewhere");
    CXmlNode element = m_xml.Root().AppendElement("work_file");
    element.SetAttribute("id", "77");
    // Differs from the name the new node is built with. The node's own name must win, as the check
    // for "letter.pdf" shows.
    element.SetAttribute("name", "other-name.pdf");
    element.SetAttribute("Remarks", "from the other program");
    element.SetAttribute("org_filename", "BP2");  // names are matched without regard to case
    element.SetAttribute("Org_Form_Type", "XFDL");
    element.SetAttribute("Org_Last_Update", "05-Mar-2004 14:07:09");
    // Any number but zero seems an unusual yes, yet 2 has to be read as up to date. The value 0 is
    // tried at the end of the test.
    element.SetAttribute("UpToDate", "2");
    element.SetAttribute("org_uri", "9");           // not of this format
    element.SetAttribute("payment_amount", "4.5");  // nor this
    element.SetAttribute("payment_mode", "CASH");
    SetXmlAttribute(element.AppendElement("Recipient"), "id", "A");

    auto* pImported = new CProjectDoc(40, "letter.pdf");
    ASSERT_TRUE(pImported->ReadWorkFileXml(m_pForms, m_export.Path().string(), element, true, true, true));
    EXPECT_EQ(ReadFile(pImported->GetPath(true)), "from elsewhere");
    CProjectDoc loaded(40, "letter.pdf");
    ASSERT_TRUE(loaded.LoadFileRecord());
    EXPECT_EQ(loaded.m_strFileName, "letter.pdf");
    EXPECT_EQ(loaded.m_strRemarks, "from the other program");
    EXPECT_EQ(loaded.GetOrgFileName(), "BP2");
    EXPECT_EQ(loaded.GetOrgFormType(), "XFDL");
    EXPECT_EQ(loaded.GetOrgLastUpdate(), CDateTime(2004, 3, 5, 14, 7, 9));
    // The 9 in the element is ignored, and a file imported from this format gets revision 1.
    EXPECT_EQ(loaded.GetOrgUri(), 1);
    EXPECT_TRUE(loaded.IsUpToDate());
    double dAmount = 0;
    EXPECT_FALSE(loaded.GetPaymentAmount(dAmount));
    EXPECT_EQ(RecipientIds(&loaded), std::vector<std::string>{"A"});

    // Over the existing file, attributes only: a bill of its own stays.
    pImported->SetPayment(3.0, "CHQ");
    element.SetAttribute("UpToDate", "0");
    ASSERT_TRUE(pImported->ReadWorkFileXml(m_pForms, m_export.Path().string(), element, false, false, true));
    EXPECT_FALSE(pImported->IsUpToDate());
    EXPECT_TRUE(pImported->GetPaymentAmount(dAmount));
    EXPECT_EQ(dAmount, 3.0);
}

TEST_F(ExportTest, ADataCopyFailingMidwayLeavesTheOldFileWhole)
{
    CXmlNode element;
    // 1 << 20 is 1,048,576 bytes, far above the 4,096 the child may write, so the copy is sure to
    // break off partway.
    const std::string big(1 << 20, 'n');
    WriteFile(m_pFile->GetPath(true), big);
    ASSERT_TRUE(m_pFile->WriteExportXml(m_export.Path().string(), m_xml.Root(), element));
    CProjectDoc* pExisting = AddFile(m_pForms, 30, "plan.pdf", "the old data");
    // Stands in the place where the child will export to, so that a failing export has an older
    // copy to damage.
    WriteFile(m_export / "W5.dat", "an old export copy");
    const fs::path target = pExisting->GetPath(true);

    // The child may write only part of the new data, as on a full disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
#ifdef __SANITIZE_ADDRESS__
        // The child leaves through _exit without destroying the objects it inherited, so leak
        // checking is switched off in it.
        __lsan_disable();
#endif
        // By default this signal ends the process at the first write past the limit. Ignored, the
        // write fails with an error instead, which is what the copying code has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Data only, over an existing node: no insertion and no attributes, so the copy is the one
        // step that can fail.
        const bool bImported = pExisting->ReadExportXml(m_pForms, m_export.Path().string(), element, false, true, false);
        // The export copy of a file as large fails the same way.
        m_pFile->m_nNodeId = 5;
        CXmlNode again;
        const bool bExported = m_pFile->WriteExportXml(m_export.Path().string(), m_xml.Root(), again);
        ::_exit(!bImported && !bExported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells a normal end from a crash or a signal, since the exit status means nothing otherwise.
    ASSERT_TRUE(WIFEXITED(status));
    // Checks made in the child wouldn't be counted here, so it reports through its exit status: 0
    // only if both the import and the export failed.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(target), "the old data");
    EXPECT_EQ(ReadFile(m_export / "W5.dat"), "an old export copy");
    // No temporary file is left beside either.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(target).parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"plan.pdf"});

    // Without the limit the whole new data replaces the old.
    ASSERT_TRUE(pExisting->ReadExportXml(m_pForms, m_export.Path().string(), element, false, true, false));
    EXPECT_EQ(ReadFile(target), big);
}

} // namespace

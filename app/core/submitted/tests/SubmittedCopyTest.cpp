// The copy of a submitted work folder into the Submitted Area: what is copied,
// with which rows, and what a caller that rolls back is left with.
#include "SubmittedTestSupport.h"

#include "Golden.h"
#include "StringUtil.h"
#include "workarea/SubmittedCopy.h"

namespace {

namespace fs = std::filesystem;

// The Work Area's small tree with two more folders below Stage B:
//   Stage B (3) fixed, checklist 7
//     Sub (7)
//       Deep (20)
//         deep.txt (21)     marked
//       a.txt (8)           marked
//     Empty (22)
//       e.txt (23)          not marked
//     plan.dwg (5)          marked, recipients A and B (inactive), group 4, bill, template
//     Site plan (6)         marked for another submission (77), group 4
// and the Submitted Area's project P1 (1) with the outstanding submission S300 (2).
class SubmittedCopyTest : public SubmittedAreaTest {
protected:
    // Rows and files go in before OpenDoc, because the tree is loaded from them. The marks are set
    // afterwards, on the loaded nodes. The copy tests that follow all start from this state.
    void SetUp() override
    {
        SubmittedAreaTest::SetUp();
        AddSmallTree();
        AddFolder(20, 7, "Deep", false, "P1/Stage B/Sub/Deep");
        AddFile(21, 20, "deep.txt", "P1/Stage B/Sub/Deep/deep.txt");
        AddFolder(22, 3, "Empty", false, "P1/Stage B/Empty");
        AddFile(23, 22, "e.txt", "P1/Stage B/Empty/e.txt");
        Exec("DELETE FROM ZU_ProjectRef");
        AddSubmitProject(1, "P1", 1);
        AddSubmission(2, 1, "S300", "P1/S300", "FAILED_5");
        // B is inactive, so although plan.dwg is assigned to both recipients, its copy must end up
        // with A alone.
        Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('A', 'Agency A', 'A'), ('B', 'Agency B', 'I')");
        // TYPE 0 here, like AREA 0 below, marks rows of the Work Area. The copy's own rows in the
        // same tables carry 1, which is how SubmittedRows tells them apart.
        Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (5, 'A', 0), (5, 'B', 0), (6, 'A', 0)");
        Exec("INSERT INTO ZU_FileDepend (DEPEND_ID, NODE_ID, AREA) VALUES (4, 5, 0), (4, 6, 0)");
        Exec("INSERT INTO ZU_BILL (NODE_ID, TYPE, PAYMENT_AMOUNT, PAYMENT_MODE_CODE) VALUES (5, 0, 12.5, 'CASH')");
        Exec("UPDATE ZU_WORKFILE SET ORG_FILENAME='BP1', ORG_FORM_TYPE='XFDL', ORG_LAST_UPDATE='2004-03-05 14:07:09', "
             "ORG_URI=7, REMARKS='first edition' WHERE NODE_ID=5");
        Exec("UPDATE ZU_WorkFolder SET ORIGINAL_NAME='Stage B (service)', ORIGINAL_NODEID=44, \"FROM\"=1, CHECKABLE=1, "
             "CHECKLIST_ID=7 WHERE NODE_ID=3");
        Exec("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION, SYNC_STATUS) VALUES (7, 'Building plan checklist', 0)");
        Exec("INSERT INTO ZU_Checklist_Item (CHECKLIST_ID, SEQUENCE, ITEM_ID, DESCRIPTION, FILENAME, COMPULSORY, "
             "ALLOW_MULTIPLE, CUSTOM_INFORM, SYNC_STATUS) VALUES (7, 1, 'L1', 'Drawings', '', 0, 0, '', 0), "
             "(7, 2, 'A1', 'Site plan', '*.dwg', 1, 0, 'Scale 1:100', 0)");
        Exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('A1', 5)");
        SetSwitch("Billing_On", true);
        OpenDoc();
        // e.txt (23) is selected like the others but is given no submission below, so it shows
        // that selection alone does not get a file copied.
        for (int id : {5, 6, 8, 21, 23})
            File(id)->m_bSelected = true;
        for (int id : {5, 8, 21})
            File(id)->SetCurrentSub(2, false);
        // Site plan shares a folder and dependency group 4 with plan.dwg, yet belongs to
        // submission 77. It must stay behind when submission 2 is copied.
        File(6)->SetCurrentSub(77, false);
        for (int id : {3, 7, 20})
            Node(id)->SetFieldValue("CURRENT_SUB", CFieldValue::Long(2));
    }

    // The caller's part: one transaction around the copy, rolled back with
    // what the copy made when it fails.
    bool Freeze(CProjectFolder* pFolder, CSubmissionFolder* pTarget)
    {
        // Commit is reached only on success. On the failing path the transaction leaves scope
        // uncommitted, which takes the rows back.
        CTransaction transaction(m_pDoc->m_database);
        CSubmittedCopy made;
        if (!pFolder->CopyToSubmittedArea(pTarget, made)) {
            // The rollback covers the database only. The nodes and disk objects recorded in made
            // have to be undone separately, and this happens while the transaction is still open.
            UndoSubmittedCopy(made);
            return false;
        }
        transaction.Commit();
        return true;
    }

    // Adds up the rows a copy can make in six tables. The TYPE=1 and AREA=1 conditions keep out
    // the Work Area rows that SetUp put into the shared tables, so an unchanged sum means that no
    // copied row was left.
    long long SubmittedRows()
    {
        return Count("SELECT (SELECT count(*) FROM ZU_SUBMITAREA) + (SELECT count(*) FROM ZU_SUBMITFOLDER)"
                     " + (SELECT count(*) FROM ZU_SUBMITFILE) + (SELECT count(*) FROM ZU_RecipientAssign WHERE TYPE=1)"
                     " + (SELECT count(*) FROM ZU_BILL WHERE TYPE=1) + (SELECT count(*) FROM ZU_FileDepend WHERE AREA=1)");
    }
};

TEST_F(SubmittedCopyTest, MarkedFilesOfTheSubmissionAreFrozenWithTheirRows)
{
    const std::string workBefore = ReadFile(WorkFolder() / "P1/Stage B/plan.dwg");
    ASSERT_TRUE(Freeze(Folder(3), SFolder(2)));
    // Texts().front() is evaluated only when the expectation fails, so it is never called on an
    // empty list.
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();

    // The tree mirrors the folders that hold marked files, with those files alone.
    auto* pStage = SFolder(2)->FindFolder("Stage B");
    ASSERT_NE(pStage, nullptr);
    EXPECT_EQ(ChildNames(SFolder(2)), std::vector<std::string>{"Stage B"});
    // Folders come before files. Empty is missing because its one file has no submission, and Site
    // plan because it is marked for 77.
    EXPECT_EQ(ChildNames(pStage), (std::vector<std::string>{"Sub", "plan.dwg"}));
    auto* pSub = pStage->FindFolder("Sub");
    EXPECT_EQ(ChildNames(pSub), (std::vector<std::string>{"Deep", "a.txt"}));
    EXPECT_EQ(ChildNames(pSub->FindFolder("Deep")), std::vector<std::string>{"deep.txt"});
    EXPECT_TRUE(pStage->m_bFixed);
    EXPECT_FALSE(pSub->m_bFixed);

    // Each copy read-only, as it was sent.
    for (const char* rel : {"P1/S300/Stage B/plan.dwg", "P1/S300/Stage B/Sub/a.txt", "P1/S300/Stage B/Sub/Deep/deep.txt"}) {
        EXPECT_FALSE(IsWritable(SubmitFolder() / rel)) << rel;
        // Compares the whole permission mask, so it is stricter than the check above: read for the
        // owner, and nothing for group or others.
        EXPECT_EQ(fs::status(SubmitFolder() / rel).permissions() & fs::perms::all, fs::perms::owner_read) << rel;
    }
    EXPECT_EQ(ReadFile(SubmitFolder() / "P1/S300/Stage B/plan.dwg"), workBefore);
    EXPECT_FALSE(fs::exists(SubmitFolder() / "P1/S300/Stage B/Empty"));
    // site.pdf is the disk name of the node shown as Site plan (6).
    EXPECT_FALSE(fs::exists(SubmitFolder() / "P1/S300/Stage B/site.pdf"));
    // No temporary copy is left beside them.
    EXPECT_EQ(Snapshot(SubmitFolder() / "P1/S300").size(), 6u);

    // Rows: folder attributes, the file row, recipients (active only),
    // dependency, bill and template.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITAREA WHERE NODE_ID=? AND NODE_TYPE='FD' AND PARENT_NODEID=2",
                    {pStage->m_nNodeId}),
              1);
    EXPECT_EQ(pStage->GetOriginalName(), "Stage B (service)");
    EXPECT_EQ(pStage->GetOriginalNodeId(), 44);
    EXPECT_EQ(pStage->GetFrom(), 1);
    EXPECT_TRUE(pStage->IsCheckable());
    auto* pPlan = static_cast<CSubmissionDoc*>(pStage->FindChild("plan.dwg"));
    EXPECT_EQ(pPlan->m_strFileName, "plan.dwg");
    EXPECT_EQ(pPlan->m_strRemarks, "first edition");
    CRecipientList recipients;
    pPlan->GetRecipients(recipients);
    ASSERT_EQ(recipients.size(), 1u);
    EXPECT_EQ(recipients.front()->m_strRecipientId, "A");
    // GetRecipients fills the list with entries that the caller has to free.
    FreeRecipientList(recipients);
    EXPECT_EQ(pPlan->m_nDependId, 4);
    // The copy keeps group number 4 but has a row of its own, under its new node id and AREA 1,
    // beside the Work Area rows of nodes 5 and 6.
    EXPECT_EQ(Count("SELECT DEPEND_ID FROM ZU_FileDepend WHERE AREA=1 AND NODE_ID=?", {pPlan->m_nNodeId}), 4);
    double dAmount = 0;
    std::string strMode;
    EXPECT_TRUE(pPlan->GetPaymentAmount(dAmount));
    EXPECT_TRUE(pPlan->GetPaymentModeCode(strMode));
    // 12.5 has an exact binary form, so comparing doubles for equality is sound here.
    EXPECT_EQ(dAmount, 12.5);
    EXPECT_EQ(strMode, "CASH");
    EXPECT_EQ(pPlan->GetOrgFileName(), "BP1");
    EXPECT_EQ(pPlan->GetOrgFormType(), "XFDL");
    EXPECT_EQ(pPlan->GetOrgLastUpdate(), CDateTime(2004, 3, 5, 14, 7, 9));
    EXPECT_EQ(pPlan->GetOrgUri(), 7);

    // The Work Area is as it was: the freeze removes its files later.
    EXPECT_EQ(File(5)->GetCurrentSub(), 2);
    EXPECT_EQ(File(6)->GetCurrentSub(), 77);
    EXPECT_TRUE(fs::exists(WorkFolder() / "P1/Stage B/plan.dwg"));

    // A reload finds the same.
    const int nStageId = pStage->m_nNodeId;
    ASSERT_TRUE(m_pDoc->LoadAreas());
    ASSERT_NE(SNode(nStageId), nullptr);
    EXPECT_EQ(ChildNames(SNode(nStageId)), (std::vector<std::string>{"Sub", "plan.dwg"}));
}

TEST_F(SubmittedCopyTest, TheChecklistFileGoesWithASubmissionWhileChecklistsAreOn)
{
    const struct {
        int nType;
        bool bChecklistOn;
        bool bWritten;
    } cases[] = {
        {1, true, true},
        {1, false, false},
        {2, true, false},  // a resubmission
        {3, true, false},  // a correspondence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StrFormat("type %d, checklists %s", c.nType, c.bChecklistOn ? "on" : "off"));
        SetSwitch("CHECKLIST_ON", c.bChecklistOn);
        SSubmission(2)->m_nSubType = c.nType;
        ASSERT_TRUE(Freeze(Folder(3), SFolder(2)));
        auto* pStage = SFolder(2)->FindFolder("Stage B");
        const fs::path checklist = SubmitFolder() / "P1/S300/Stage B/ZU_Checklist.XML";
        EXPECT_EQ(fs::exists(checklist), c.bWritten);
        // The copied folder keeps checklist id 7 only when the file was written, and otherwise has
        // 0, although the Work Area folder still has 7.
        EXPECT_EQ(pStage->GetChecklistId(), c.bWritten ? 7 : 0);
        if (c.bWritten) {
            EXPECT_TRUE(MatchesGolden(ReadFile(checklist), SourcePath("app/core/submitted/tests/golden/ZU_Checklist.XML")));
            // With --noout xmllint only parses, so exit code 0 means the file is well-formed XML.
            EXPECT_EQ(RunCommand({"xmllint", "--noout", checklist.string()}), 0);
        }
        // Empties the submission for the next round. Otherwise the checklist written in the first
        // round would still be there in the second, which expects none.
        ASSERT_TRUE(SFolder(2)->DeleteChild(pStage, true));
    }
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
}

TEST_F(SubmittedCopyTest, NothingMarkedForTheSubmissionMakesNothing)
{
    // Only the files move to submission 77. Folders 3, 7 and 20 keep their mark for 2, so this
    // also shows that a marked folder without a marked file is not copied, and that copying
    // nothing counts as success.
    for (int id : {5, 8, 21})
        File(id)->SetCurrentSub(77, false);
    ASSERT_TRUE(Freeze(Folder(3), SFolder(2)));
    EXPECT_EQ(SFolder(2)->m_pFirstChild, nullptr);
    EXPECT_TRUE(Snapshot(SubmitFolder() / "P1/S300").empty());
    // Nor does a target below no submission.
    File(5)->SetCurrentSub(2, false);
    // plan.dwg is marked for 2 again, so there is a candidate, but the root lies in no submission
    // that the mark could match.
    ASSERT_TRUE(Freeze(Folder(3), &SubRoot()));
    EXPECT_EQ(SubmittedRows(), 2);  // the rows of the project and the submission alone
}

TEST_F(SubmittedCopyTest, ACopyThatFailsLeavesNothingAfterTheCallersRollback)
{
    const struct {
        const char* name;
        std::function<void()> fault;
        const char* message;
    } cases[] = {
        // Files are taken in tree order: deep.txt, a.txt, plan.dwg.
        {"the first file cannot be read", [this] { fs::remove(WorkFolder() / "P1/Stage B/Sub/Deep/deep.txt"); },
         "E8130 - Unable to submit file."},
        {"the second file cannot be read", [this] { fs::remove(WorkFolder() / "P1/Stage B/Sub/a.txt"); },
         "E8130 - Unable to submit file."},
        {"the third file cannot be read", [this] { fs::remove(WorkFolder() / "P1/Stage B/plan.dwg"); },
         "E8130 - Unable to submit file."},
        {"the third file's row cannot be written",
         [this] {
             // Only plan.dwg has a bill, so the trigger strikes at the third file, when deep.txt
             // and a.txt have already been copied and must be undone as well.
             Exec("CREATE TRIGGER refuse BEFORE INSERT ON ZU_BILL BEGIN SELECT RAISE(ABORT, 'full'); END");
         },
         "E8075 - Error accessing table: ZU_BILL"},
        {"a file's stored name is no path component",
         [this] { File(8)->m_strFileName = "../../escape.txt"; }, "E8130 - Unable to submit file."},
        {"a folder's stored name is no path component",
         [this] { Folder(7)->m_strName = ".."; },
         "E8113 - Unable to create new folder in submitted area:\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round loads the tree afresh, because the last two faults overwrite names directly
        // in the loaded nodes.
        OpenDoc();
        const long long rows = SubmittedRows();
        // Taken before the fault, so that it still holds the content of a work file the fault
        // removes. Both the comparison and the restoring below rely on that.
        const auto outside = DataSnapshot();
        c.fault();
        m_prompter.Clear();
        EXPECT_FALSE(Freeze(Folder(3), SFolder(2)));
        // A failure deep in the tree must be reported once, not again by each folder on the way
        // up. The next line also needs the entry to exist.
        ASSERT_EQ(m_prompter.Messages().size(), 1u);
        // rfind with position 0 matches only at the start, so this is a prefix test. The E8113
        // text goes on after its line break.
        EXPECT_EQ(m_prompter.Texts()[0].rfind(c.message, 0), 0u) << m_prompter.Texts()[0];
        EXPECT_EQ(SubmittedRows(), rows);
        EXPECT_EQ(SFolder(2)->m_pFirstChild, nullptr);
        EXPECT_TRUE(Snapshot(SubmitFolder() / "P1/S300").empty());
        auto after = DataSnapshot();
        // Only what the fault itself removed differs.
        for (const auto& [rel, content] : outside)
            if (after.find(rel) == after.end())
                after[rel] = content;
        EXPECT_EQ(after, outside);
        EXPECT_EQ(File(5)->GetCurrentSub(), 2);
        // Just one case creates the trigger, hence IF EXISTS. Left in place, it would refuse bills
        // in the following rounds too.
        Exec("DROP TRIGGER IF EXISTS refuse");
        CloseDoc();
        // Puts back the work file the fault removed. Without deep.txt from the first case, the
        // second would stop there with the same message and never reach a.txt.
        for (const auto& [rel, content] : outside)
            if (rel.rfind("work/", 0) == 0 && content != "dir" && !fs::exists(m_app.DataRoot() / rel))
                WriteFile(m_app.DataRoot() / rel, content);
    }
}

}  // namespace

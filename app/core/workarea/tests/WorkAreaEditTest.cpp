// Copying, moving and deleting Work Area nodes on disk and in the tables, the
// parking of deleted files with purge and undelete, and the marks of an
// outstanding submission that all of them respect.
#include "WorkAreaTestSupport.h"

#include "ProjectRefRecord.h"

#include <SQLiteCpp/Database.h>

namespace fs = std::filesystem;

namespace {

// The tests rely on the ids of the small tree: project P1 is 1, with Stage A as 2, Stage B as 3
// and the file 4 below it. Stage B holds plan.dwg as 5, "Site plan" as 6, stored as site.pdf, and
// the folder Sub as 7 with a.txt as 8. That is eight rows in ZU_WORKAREA, a number several counts
// start from.
class WorkAreaEditTest : public WorkAreaTest {
protected:
    void SetUp() override
    {
        WorkAreaTest::SetUp();
        AddSmallTree();
        Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('R1','Agency One','A')");
        // Comes after the rows are written, so the document opens on complete tables. Tests that
        // add rows later call it again before they look the new nodes up by id.
        OpenDoc();
    }
    // Marks a file as part of the outstanding submission 900.
    void Freeze(int id)
    {
        // The selection has to come first: with the check boxes on, SetCurrentSub passes over a
        // file that is not selected.
        File(id)->m_bSelected = true;
        File(id)->SetCurrentSub(900, false);
    }
    // Sums the rows of a node over three tables. An intact file gives 2, one each in ZU_WORKAREA
    // and ZU_WORKFILE, and an intact folder gives 2 with ZU_WorkFolder. A row marked DELETED still
    // counts, so 0 means the node is gone for good.
    long long Rows(int id)
    {
        return Count("SELECT (SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=?1) + (SELECT count(*) FROM ZU_WORKFILE "
                     "WHERE NODE_ID=?1) + (SELECT count(*) FROM ZU_WorkFolder WHERE NODE_ID=?1)",
                     {id});
    }
    // Answers the question about an existing file: m_bKeep stands for the keep-attributes box,
    // m_nAnswer for the button, and m_nAsked counts how often it was shown.
    CScriptedFileExistDialogs m_dialogs;
};

TEST_F(WorkAreaEditTest, CopyFileMakesANewNodeWithItsAttributes)
{
    CProjectDoc* pSource = File(6);
    pSource->m_strRemarks = "remark";
    // false updates the row the file already has, while the fixtures pass true for a new one.
    pSource->SaveFileRecord(false);
    pSource->SetOrgFileName("Form A");
    pSource->SetOrgUri(3);
    pSource->AddRecipient("R1", false);
    pSource->SetPayment(5.0, "CC");

    CProjectNode* pCopy = pSource->CopyTo(Folder(2));
    ASSERT_NE(pCopy, nullptr);
    auto* pCopyFile = static_cast<CProjectDoc*>(pCopy);
    EXPECT_EQ(pCopy->m_nNodeId, 9);  // the first free id
    EXPECT_EQ(pCopy->m_pParent, Folder(2));
    // The shown name and the name on disk are separate values, and the copy has to take over both.
    EXPECT_EQ(pCopyFile->m_strName, "Site plan");
    EXPECT_EQ(pCopyFile->m_strFileName, "site.pdf");
    // The content names the file it was written for, so this proves which file the bytes came
    // from.
    EXPECT_EQ(ReadFile(WorkFolder() / "P1/Stage A/site.pdf"), "data of Site plan");
    EXPECT_TRUE(fs::exists(WorkFolder() / "P1/Stage B/site.pdf"));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=9 AND PARENT_NODEID=2 AND NODE_TYPE='FL'"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=9 AND FILENAME='site.pdf' AND REMARKS='remark'"), 1);
    EXPECT_EQ(pCopyFile->GetOrgFileName(), "Form A");
    EXPECT_EQ(pCopyFile->GetOrgUri(), 3);
    EXPECT_TRUE(pCopyFile->HasRecipients());
    double amount = 0;
    EXPECT_FALSE(pCopyFile->GetPaymentAmount(amount));  // the bill stays with the source
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(WorkAreaEditTest, CopyOntoAnExistingFile)
{
    // Stage A gets a file stored as site.pdf, shown as "old".
    AddFile(30, 2, "old", "P1/Stage A/site.pdf", "site.pdf");
    OpenDoc();
    // Different bytes in the target make the check below depend on the copy having really
    // overwritten them.
    WriteFile(WorkFolder() / "P1/Stage A/site.pdf", "old data");

    // Kept attributes: only the disk file changes.
    m_dialogs.m_bKeep = true;
    // The clash is found by the disk name site.pdf, although the shown names "old" and "Site plan"
    // differ. The result is the existing node 30, not a new one.
    EXPECT_EQ(File(6)->CopyTo(Folder(2)), File(30));
    EXPECT_TRUE(m_dialogs.m_bKeepShown);
    EXPECT_EQ(ReadFile(WorkFolder() / "P1/Stage A/site.pdf"), "data of Site plan");
    EXPECT_EQ(File(30)->m_strName, "old");

    // Cleared: the existing node takes the name too.
    m_dialogs.m_bKeep = false;
    EXPECT_EQ(File(6)->CopyTo(Folder(2)), File(30));
    // The rename has to reach both the node in memory and its row, so the two are checked
    // separately.
    EXPECT_EQ(File(30)->m_strName, "Site plan");
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=30 AND NAME='Site plan'"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=30 AND FILENAME='site.pdf'"), 1);

    // Cancelled: nothing.
    m_dialogs.m_nAnswer = IDCANCEL;
    EXPECT_EQ(File(6)->CopyTo(Folder(2)), nullptr);

    // Frozen target: refused before the question.
    m_dialogs.m_nAnswer = IDOK;
    Freeze(30);
    // Earlier copies have already raised the counter, so the check compares with its value at this
    // point.
    const int nAsked = m_dialogs.m_nAsked;
    EXPECT_EQ(File(6)->CopyTo(Folder(2)), nullptr);
    EXPECT_EQ(m_dialogs.m_nAsked, nAsked);
    // Node 30 took this name in the cleared copy above. The list holds a single text for the whole
    // test, so the cancelled copy showed no message.
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8500 - Site plan is readonly.\nUnable to copy files."});
}

TEST_F(WorkAreaEditTest, CopyFolderMergesOrCopiesTheSubtree)
{
    // Stage B into Stage A: a new folder with new ids for everything below.
    CProjectNode* pCopy = Folder(3)->CopyTo(Folder(2));
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->m_strName, "Stage B");
    EXPECT_TRUE(static_cast<CProjectFolder*>(pCopy)->m_bFixed);
    // The subfolder comes before the files, an order the partial delete in
    // OutstandingSubmissionMarks relies on too.
    EXPECT_EQ(ChildNames(pCopy), (std::vector<std::string>{"Sub", "plan.dwg", "Site plan"}));
    EXPECT_TRUE(fs::exists(WorkFolder() / "P1/Stage A/Stage B/Sub/a.txt"));
    // Eight rows of the small tree plus five new ones: Stage B, Sub, a.txt, plan.dwg and Site
    // plan.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA"), 8 + 5);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WorkFolder WHERE NODE_ID=?", {pCopy->m_nNodeId}), 1);

    // Again: it merges into the copy (existing files ask; kept).
    EXPECT_EQ(Folder(3)->CopyTo(Folder(2)), pCopy);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA"), 8 + 5);

    // Projects and the root are not copied.
    EXPECT_EQ(Node(1)->CopyTo(Folder(2)), nullptr);
    EXPECT_EQ(Root().CopyTo(Folder(2)), nullptr);
}

TEST_F(WorkAreaEditTest, MoveFileKeepsItsIdAndRows)
{
    File(5)->AddRecipient("R1", false);
    // MoveTo updates the row and the disk but leaves the old node in its old folder, so the caller
    // must follow a successful move with RemoveChild.
    ASSERT_TRUE(File(5)->MoveTo(Folder(2), true));
    // The caller takes the old node away without touching rows or disk.
    Folder(3)->RemoveChild(File(5));
    // Looked up through the target folder, because MoveTo returns success and not the moved node.
    auto* pMoved = static_cast<CProjectDoc*>(Folder(2)->FindFile("plan.dwg"));
    ASSERT_NE(pMoved, nullptr);
    EXPECT_EQ(pMoved->m_nNodeId, 5);
    EXPECT_TRUE(fs::exists(WorkFolder() / "P1/Stage A/plan.dwg"));
    EXPECT_FALSE(fs::exists(WorkFolder() / "P1/Stage B/plan.dwg"));
    EXPECT_EQ(Count("SELECT PARENT_NODEID FROM ZU_WORKAREA WHERE NODE_ID=5"), 2);
    // Recipients are stored by node id, so keeping id 5 keeps them without copying.
    EXPECT_TRUE(pMoved->HasRecipients());

    // Onto a file of the same disk name: asked, No leaves everything.
    AddFile(31, 3, "plan.dwg", "P1/Stage B/plan.dwg");
    OpenDoc();
    m_prompter.Answer(IDNO);
    EXPECT_FALSE(File(5)->MoveTo(Folder(3), true));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"plan.dwg already exists, do you want to overwrite?"});
    EXPECT_TRUE(fs::exists(WorkFolder() / "P1/Stage A/plan.dwg"));
    // Yes: the existing node and its rows go, the moved one takes its place.
    m_prompter.Answer(IDYES);
    ASSERT_TRUE(File(5)->MoveTo(Folder(3), true));
    Folder(2)->RemoveChild(File(5));
    EXPECT_EQ(Node(31), nullptr);
    // The overwritten node loses its rows altogether. It is not marked DELETED, so it cannot be
    // brought back.
    EXPECT_EQ(Rows(31), 0);
    // The name alone would fit either node; the id shows that the moved one survived.
    EXPECT_EQ(Folder(3)->FindFile("plan.dwg")->m_nNodeId, 5);
    EXPECT_EQ(ReadFile(WorkFolder() / "P1/Stage B/plan.dwg"), "data of plan.dwg");
    EXPECT_FALSE(fs::exists(WorkFolder() / "P1/Stage A/plan.dwg"));
}

TEST_F(WorkAreaEditTest, MoveFolderAndTheRefusals)
{
    ASSERT_TRUE(Folder(7)->MoveTo(Folder(2), true));
    Folder(3)->RemoveChild(Folder(7));
    EXPECT_TRUE(fs::exists(WorkFolder() / "P1/Stage A/Sub/a.txt"));
    EXPECT_EQ(Count("SELECT PARENT_NODEID FROM ZU_WORKAREA WHERE NODE_ID=7"), 2);
    // Only the row of the moved folder gets a new parent. The file below still points to 7, and
    // its path follows from the chain of parents.
    EXPECT_EQ(Count("SELECT PARENT_NODEID FROM ZU_WORKAREA WHERE NODE_ID=8"), 7);
    EXPECT_EQ(File(8)->GetPath(false), "P1/Stage A/Sub/a.txt");

    struct Case {
        int node;
        int target;
        const char* message;
    } cases[] = {
        {1, 2, "E8502 - Unable to move P1. File could be part of an outstanding submission."},
        {7, 2, "E8503 - Unable to move folder.\nFolder already exists."},
    };
    // Stage A gets a second "Sub" to move onto the first.
    AddFolder(32, 3, "sub", false, "P1/Stage B/sub2");
    OpenDoc();
    for (const Case& c : cases) {
        m_prompter.Clear();
        // The 7 in the table stands for the new folder 32, since 7 itself already sits in Stage A.
        CProjectNode* pNode = c.node == 7 ? Node(32) : Node(c.node);
        EXPECT_FALSE(pNode->MoveTo(Folder(c.target), true));
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{c.message});
    }

    // A frozen file below a folder keeps the folder where it is.
    Freeze(5);
    m_prompter.Clear();
    // CanMove and MoveTo are both refused here, yet one message is expected for the two calls
    // together, so asking first adds no second text.
    EXPECT_FALSE(Folder(3)->CanMove());
    EXPECT_FALSE(Folder(3)->MoveTo(Folder(2), true));
    EXPECT_EQ(m_prompter.Texts(),
              std::vector<std::string>{"E8502 - Unable to move Stage B. File could be part of an outstanding submission."});
    EXPECT_TRUE(fs::exists(WorkFolder() / "P1/Stage B/plan.dwg"));
}

TEST_F(WorkAreaEditTest, PlainDeleteParksTheFileAndUndeleteBringsItBack)
{
    // An earlier parked file of the same id is replaced.
    WriteFile(TempFolder() / "5.del", "stale");
    CProjectFolder* pStage = Folder(3);
    // These flags are the plain delete throughout these tests: the row stays with DELETED=1 and
    // the file is parked under its id, here 5.del. The permanent delete used further down differs
    // in the second, fourth, seventh and eighth flag and leaves neither row nor parked file.
    ASSERT_TRUE(pStage->DeleteChild(File(5), true, false, true, true, true, true, false, false));
    EXPECT_EQ(Node(5), nullptr);
    EXPECT_EQ(ReadFile(TempFolder() / "5.del"), "data of plan.dwg");
    EXPECT_FALSE(fs::exists(WorkFolder() / "P1/Stage B/plan.dwg"));
    EXPECT_EQ(Count("SELECT DELETED FROM ZU_WORKAREA WHERE NODE_ID=5"), 1);
    // The file row stays unmarked beside the marked node row, so the attributes are still there
    // for an undelete.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=5"), 1);

    // The arguments are the name, the node id, the parent id and the node type, where FL is a
    // file, SF a folder and PJ a project.
    CProjectNode* pBack = Root().UndeleteNode("plan.dwg", 5, 3, "FL");
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack->m_pParent, pStage);
    EXPECT_EQ(ReadFile(WorkFolder() / "P1/Stage B/plan.dwg"), "data of plan.dwg");
    EXPECT_FALSE(fs::exists(TempFolder() / "5.del"));
    // A second call finds it in the tree.
    EXPECT_EQ(Root().UndeleteNode("plan.dwg", 5, 3, "FL"), pBack);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(WorkAreaEditTest, UndeleteRestoresDeletedAncestorsFirstAndRefusesNameClashes)
{
    // Sub with a.txt deleted plainly.
    ASSERT_TRUE(Folder(3)->DeleteChild(Folder(7), true, false, true, true, true, true, false, false));
    EXPECT_FALSE(fs::exists(WorkFolder() / "P1/Stage B/Sub"));
    // Deleting a folder marks each node below it as well, here Sub and a.txt. Only the file leaves
    // something in the temp folder; the directory is simply removed.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE DELETED=1"), 2);
    ASSERT_TRUE(fs::exists(TempFolder() / "8.del"));

    // Parent 7 is itself marked as deleted, so it has to return to the tree and to the disk before
    // the file can go back into it.
    CProjectNode* pFile = Root().UndeleteNode("a.txt", 8, 7, "FL");
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->m_pParent->m_nNodeId, 7);
    EXPECT_EQ(ReadFile(WorkFolder() / "P1/Stage B/Sub/a.txt"), "data of a.txt");
    EXPECT_EQ(Root().UndeleteNode("Sub", 7, 3, "SF"), pFile->m_pParent);

    // A name taken meanwhile.
    ASSERT_TRUE(Folder(3)->DeleteChild(File(5), true, false, true, true, true, true, false, false));
    AddFile(33, 3, "plan.dwg", "P1/Stage B/plan.dwg");
    // AddFile writes rows and disk only, so the node is put into the open tree by hand instead of
    // reopening the document.
    auto* pNew = new CProjectDoc(33, "plan.dwg");
    Folder(3)->InsertByRule(pNew);
    EXPECT_EQ(Root().UndeleteNode("plan.dwg", 5, 3, "FL"), nullptr);
    EXPECT_TRUE(m_prompter.Saw("E8537 - A folder or file whose name is same as the node to be undeleted already exist."));
    EXPECT_EQ(Root().UndeleteNode("P1", 1, 0, "PJ"), Node(1));  // in the tree already
    EXPECT_EQ(Root().UndeleteNode("P9", 50, 0, "PJ"), nullptr);  // a project is not restored
}

TEST_F(WorkAreaEditTest, MissingDiskFileAsksBeforeARemovalForGood)
{
    // Removed behind the application's back: the node and its rows are intact, but there is
    // nothing left to park.
    fs::remove(WorkFolder() / "P1/Stage B/plan.dwg");
    m_prompter.Answer(IDNO);
    EXPECT_FALSE(Folder(3)->DeleteChild(File(5), true, false, true, true, true, true, false, false));
    // Fatal on purpose, because the next check indexes the first message.
    ASSERT_EQ(m_prompter.Messages().size(), 1u);
    EXPECT_EQ(m_prompter.Messages()[0].text, "E8127 - Unable to locate Physical file:\n" +
                                                 (WorkFolder() / "P1/Stage B/plan.dwg").string() +
                                                 "\nDelete file from work area anyway?(File cannot be undeleted)");
    EXPECT_NE(Node(5), nullptr);
    // No leaves the file fully in place, with both its node row and its file row.
    EXPECT_EQ(Rows(5), 2);

    m_prompter.Answer(IDYES);
    EXPECT_TRUE(Folder(3)->DeleteChild(File(5), true, false, true, true, true, true, false, false));
    EXPECT_EQ(Node(5), nullptr);
    EXPECT_EQ(Rows(5), 0);  // no DELETED mark: it cannot come back
}

TEST_F(WorkAreaEditTest, OutstandingSubmissionMarks)
{
    // With the check boxes on, an unselected file is not marked.
    File(5)->SetCurrentSub(900, false);
    EXPECT_EQ(File(5)->GetCurrentSub(), 0);
    File(5)->m_bSelected = true;
    // Called on the folder, the mark reaches the selected file below it and then shows on the
    // folder too.
    Folder(3)->SetCurrentSub(900, true);
    EXPECT_EQ(File(5)->GetCurrentSub(), 900);
    // Marking also sets the disk file read-only, so the file is held outside the application as
    // well.
    EXPECT_FALSE(IsWritable(WorkFolder() / "P1/Stage B/plan.dwg"));
    EXPECT_EQ(Folder(3)->GetCurrentSub(), 900);
    EXPECT_EQ(Folder(7)->GetCurrentSub(), 0);  // no marked file below it
    EXPECT_TRUE(Folder(3)->HasCurrentSubFiles());
    EXPECT_FALSE(Folder(7)->HasCurrentSubFiles());

    // A bare node is enough, since its id 900 is compared with the marks on the folders. Stage B
    // is found, but not the project above it.
    CNode submission(900, "S1", false);
    CWorkNodeList found;
    Root().GetSubmissionFolders(&submission, found);
    EXPECT_EQ(found, CWorkNodeList{Folder(3)});
    CNode other(901, "S2", false);
    found.clear();
    Root().GetSubmissionFolders(&other, found);
    EXPECT_TRUE(found.empty());

    // A delete of the folder stops at the marked file: what came before it
    // (Sub with a.txt) went, the file and what follows it stay, and so does
    // the folder.
    EXPECT_FALSE(Node(1)->DeleteChild(Folder(3), true, true, true, false, true, true, true, true));
    EXPECT_EQ(m_prompter.Texts(),
              std::vector<std::string>{"E8522 - plan.dwg is readonly, unable to carry out any operation on it."});
    ASSERT_NE(Folder(3), nullptr);
    EXPECT_EQ(ChildNames(Folder(3)), (std::vector<std::string>{"plan.dwg", "Site plan"}));
    EXPECT_TRUE(fs::exists(WorkFolder() / "P1/Stage B/plan.dwg"));
    EXPECT_TRUE(fs::exists(WorkFolder() / "P1/Stage B/site.pdf"));
    EXPECT_FALSE(fs::exists(WorkFolder() / "P1/Stage B/Sub"));
    EXPECT_EQ(Rows(3), 2);
    EXPECT_EQ(Rows(6), 2);
    EXPECT_EQ(Rows(7), 0);

    // Clearing the marks without removal frees the file again.
    Folder(3)->ClearCurrentSub(900, false);
    EXPECT_EQ(File(5)->GetCurrentSub(), 0);
    EXPECT_EQ(Folder(3)->GetCurrentSub(), 0);
    EXPECT_TRUE(IsWritable(WorkFolder() / "P1/Stage B/plan.dwg"));
    EXPECT_TRUE(Folder(3)->CanMove());
}

// Looks at the database from another connection while a message is shown.
class CPeekingPrompter : public CPrompter {
public:
    explicit CPeekingPrompter(std::filesystem::path database) : m_database(std::move(database))
    {
        SetPrompter(this);
    }
    ~CPeekingPrompter() override { SetPrompter(nullptr); }
    int Show(const std::string& text, unsigned type, const std::string&) override
    {
        m_texts.push_back(text);
        CDatabase other;
        other.Open(m_database);
        // A lock held by the delete then shows up as an error after 200 milliseconds instead of a
        // long wait.
        other.GetConnection().exec("PRAGMA busy_timeout=200");
        m_nRowsOfA = other.QueryInt("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=8");
        try {
            // A write needs the lock that an open write transaction would hold. A failure is
            // caught and recorded, so the test can report it after the delete has returned.
            other.Execute("INSERT INTO ZU_UserAccount (USER_ID) VALUES ('other process')");
            m_bOtherCouldWrite = true;
        } catch (const CDbException&) {
            m_bOtherCouldWrite = false;
        }
        return DefaultAnswer(type);
    }
    std::filesystem::path m_database;
    std::vector<std::string> m_texts;
    // Starts at -1, so a prompter that was not called cannot be mistaken for a count of zero rows.
    long long m_nRowsOfA = -1;
    bool m_bOtherCouldWrite = false;
};

TEST_F(WorkAreaEditTest, ADeleteCommitsBeforeItsMessagesSoOtherProcessesCanWrite)
{
    // Done before the peeking prompter takes over, so that it sees just the messages of the
    // delete.
    Freeze(5);
    CPeekingPrompter peek(m_app.Database());
    EXPECT_FALSE(Folder(3)->DeleteChildren(true, true, false, true, true, true, true));
    EXPECT_EQ(peek.m_texts, std::vector<std::string>{"E8522 - plan.dwg is readonly, unable to carry out any operation on it."});
    EXPECT_EQ(peek.m_nRowsOfA, 0);  // Sub and a.txt went before the message, committed
    EXPECT_TRUE(peek.m_bOtherCouldWrite);
    // The row of the other connection is still there after the delete has finished.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_UserAccount"), 1);
}

TEST_F(WorkAreaEditTest, FreezeRemovesTheSubmittedFilesAndTheEmptiedSubfolders)
{
    AddFolder(34, 3, "Fixed inside", true, "P1/Stage B/Fixed inside");
    AddFile(35, 34, "b.txt", "P1/Stage B/Fixed inside/b.txt");
    // Reopened before the marks are set, because Freeze works on the nodes and 35 is not in the
    // tree until then.
    OpenDoc();
    for (int id : {5, 8, 35})
        Freeze(id);
    Folder(3)->SetCurrentSub(900, false);
    // true removes the marked files as well as clearing the marks, as opposed to the false in
    // OutstandingSubmissionMarks.
    ASSERT_TRUE(Folder(3)->ClearCurrentSub(900, true));
    // The marked files went for good; Sub was emptied and goes, the fixed one stays.
    EXPECT_EQ(ChildNames(Folder(3)), (std::vector<std::string>{"Fixed inside", "Site plan"}));
    // 5, 8 and 35 are the marked files and 7 is the emptied Sub. Folder 34 is just as empty but
    // fixed, so it is not in the list.
    for (int id : {5, 7, 8, 35})
        EXPECT_EQ(Rows(id), 0) << id;
    EXPECT_FALSE(fs::exists(WorkFolder() / "P1/Stage B/Sub"));
    EXPECT_FALSE(fs::exists(TempFolder() / "5.del"));
    EXPECT_EQ(Folder(3)->GetCurrentSub(), 0);
}

TEST_F(WorkAreaEditTest, DeletingOneOfTwoDependentFilesDissolvesTheGroup)
{
    // The same depend id makes the two files a group. Once 5 is gone a group of one has no
    // meaning, so 6 falls back to 0 and the table is empty.
    File(5)->SetDependId(4);
    File(6)->SetDependId(4);
    ASSERT_TRUE(Folder(3)->DeleteChild(File(5), true, true, true, false, true, true, true, true));
    EXPECT_EQ(File(6)->m_nDependId, 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_FileDepend"), 0);
}

TEST_F(WorkAreaEditTest, PurgeRemovesMarkedRowsWithTheirRecordsAndParkedFiles)
{
    ASSERT_TRUE(Folder(3)->DeleteChild(Folder(7), true, false, true, true, true, true, false, false));
    ASSERT_TRUE(Node(1)->DeleteChild(File(4), true, false, true, true, true, true, false, false));
    ASSERT_TRUE(fs::exists(TempFolder() / "8.del"));
    // A marked project row only loses that row.
    AddRow(40, 0, "P9", "PJ", false, true);
    Root().PurgeDeletedNodes();
    for (int id : {4, 7, 8, 40})
        EXPECT_EQ(Rows(id), 0) << id;
    EXPECT_FALSE(fs::exists(TempFolder() / "8.del"));
    EXPECT_FALSE(fs::exists(TempFolder() / "4.del"));
    // Eight rows and the added project make nine; purging 4, 7, 8 and 40 leaves 1, 2, 3, 5 and 6.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA"), 5);
    EXPECT_EQ(Root().UndeleteNode("a.txt", 8, 7, "FL"), nullptr);
}

TEST_F(WorkAreaEditTest, DeletingAProjectRemovesItsReferenceUnlessTheSubmittedAreaHoldsIt)
{
    WriteFile(ProfileFolder() / "P1" / "MasterProfile.XML", "<profile/>");
    // A submit node id other than 0 means the submitted area still uses the reference. Deleting
    // the project then resets WORK_NODE_ID to 0 and keeps the row and the profile.
    Exec("UPDATE ZU_ProjectRef SET SUBMIT_NODE_ID=12 WHERE PROJECT_REF='P1'");
    ASSERT_TRUE(Root().DeleteChild(Node(1), true, true, true, false, true, true, true, true));
    EXPECT_FALSE(fs::exists(WorkFolder() / "P1"));
    EXPECT_TRUE(fs::exists(ProfileFolder() / "P1" / "MasterProfile.XML"));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='P1' AND WORK_NODE_ID=0 AND SUBMIT_NODE_ID=12"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA"), 0);

    // P2 gets no submit node id, so its reference row and its profile folder go with the project.
    AddProject(41, "P2", "P2");
    WriteFile(ProfileFolder() / "P2" / "MasterProfile.XML", "<profile/>");
    OpenDoc();
    ASSERT_TRUE(Root().DeleteChild(Node(41), true, true, true, false, true, true, true, true));
    EXPECT_FALSE(fs::exists(ProfileFolder() / "P2"));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='P2'"), 0);
}

TEST_F(WorkAreaEditTest, ProjectWithTwentyThousandFilesAndFoldersLeavesNoRowBehind)
{
    SetSwitch("Billing_On", true);
    SetSwitch("CHECKLIST_ON", true);
    // 200 folders of 99 files each below a new project, in the tables and on disk.
    AddProject(100, "BIG", "BIG");
    // Folder i gets the id 101+i*100, from 101 to 20001, which leaves 99 free ids after each
    // folder for its files.
    Exec("WITH RECURSIVE f(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM f WHERE i<199) "
         "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) SELECT 101+i*100, 100, 'F'||i, 'SF' FROM f");
    Exec("INSERT INTO ZU_WorkFolder (NODE_ID) SELECT NODE_ID FROM ZU_WORKAREA WHERE PARENT_NODEID=100");
    // Joins each new folder with the numbers 1 to 99. Folder 101 gets the files 102 to 200, just
    // below the next folder at 201.
    Exec("WITH RECURSIVE n(j) AS (SELECT 1 UNION ALL SELECT j+1 FROM n WHERE j<99) "
         "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
         "SELECT w.NODE_ID+n.j, w.NODE_ID, 'f'||n.j||'.txt', 'FL' FROM ZU_WORKAREA w, n WHERE w.PARENT_NODEID=100");
    Exec("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) SELECT NODE_ID, NAME FROM ZU_WORKAREA WHERE NODE_TYPE='FL'");
    Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) SELECT NODE_ID, 'R1', 0 FROM ZU_WORKFILE WHERE NODE_ID>100");
    Exec("INSERT INTO ZU_BILL (NODE_ID, TYPE, PAYMENT_AMOUNT) SELECT NODE_ID, 0, 1.0 FROM ZU_WORKFILE WHERE NODE_ID>100");
    Exec("INSERT INTO ZU_ChecklistAssign (NODE_ID, ITEM_ID) SELECT NODE_ID, 'I1' FROM ZU_WORKFILE WHERE NODE_ID>100");
    // The names must match those built in SQL above, F0 to F199 and f1.txt to f99.txt, or the
    // delete would stop to ask about missing files.
    for (int i = 0; i < 200; ++i)
        for (int j = 1; j <= 99; ++j)
            WriteFile(WorkFolder() / "BIG" / ("F" + std::to_string(i)) / ("f" + std::to_string(j) + ".txt"), "x");
    // One project, 200 folders and 200*99 = 19800 files make 20001, which confirms the bulk
    // inserts before the delete is judged.
    ASSERT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID>=100"), 20001);
    OpenDoc();

    // The work tree's permanent delete of a project.
    ASSERT_TRUE(Root().DeleteChild(Node(100), true, true, true, false, true, true, true, true));
    EXPECT_EQ(Node(100), nullptr);
    EXPECT_FALSE(fs::exists(WorkFolder() / "BIG"));
    // Ids from 100 on belong to the big project, so the rows of the small tree do not disturb the
    // zero counts.
    for (const char* table : {"ZU_WORKAREA", "ZU_WORKFILE", "ZU_WorkFolder", "ZU_RecipientAssign", "ZU_BILL",
                              "ZU_ChecklistAssign"})
        EXPECT_EQ(Count(std::string("SELECT count(*) FROM ") + table + " WHERE NODE_ID>=100"), 0) << table;
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='BIG'"), 0);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

}  // namespace

// The freeze of a submission: what it makes and removes for trees of several
// shapes, and that a failure or an end of the program at any point leaves
// either all of it done or nothing, with a later freeze that succeeds.
#include "SubmittedTestSupport.h"

#include "StringUtil.h"

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

namespace fs = std::filesystem;

// The Work Area's small tree with more below Stage B:
//   Stage B (3) fixed, checkable, checklist 7, selected
//     Sub (7)
//       Deep (20)
//         deep.txt (21)     marked
//       a.txt (8)           marked
//     Empty (22)
//       e.txt (23)          not marked
//     plan.dwg (5)          marked, recipient A, group 4, bill, checklist item A1
//     Site plan (6)         marked for another submission (77), group 4
// and the Submitted Area's project P1 (1) with the outstanding submission S300 (2).
class SubmissionFreezeTest : public SubmittedAreaTest {
public:
    // For the tables of cases.
    using WorkAreaTest::AddFile;
    using WorkAreaTest::Exec;
    using WorkAreaTest::SetSwitch;
    using WorkAreaTest::WorkFolder;
    using SubmittedAreaTest::AddSubmitFile;
    using SubmittedAreaTest::AddSubmitFolder;
    using SubmittedAreaTest::HoldingFolder;
    using SubmittedAreaTest::SubmitFolder;

    void AddLeftovers()
    {
        AddSubmitFolder(30, 2, "Stage B", true, "P1/S300/Stage B");
        AddSubmitFile(31, 30, "plan.dwg", "P1/S300/Stage B/plan.dwg");
        WriteFile(SubmitFolder() / "P1/S300/Old/x.txt", "stray");
    }

protected:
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
        Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('A', 'Agency A', 'A')");
        Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (5, 'A', 0), (6, 'A', 0)");
        Exec("INSERT INTO ZU_FileDepend (DEPEND_ID, NODE_ID, AREA) VALUES (4, 5, 0), (4, 6, 0)");
        Exec("INSERT INTO ZU_BILL (NODE_ID, TYPE, PAYMENT_AMOUNT, PAYMENT_MODE_CODE) VALUES (5, 0, 12.5, 'CASH')");
        Exec("UPDATE ZU_WorkFolder SET ORIGINAL_NAME='Stage B (service)', ORIGINAL_NODEID=44, \"FROM\"=1, CHECKABLE=1, "
             "CHECKLIST_ID=7 WHERE NODE_ID=3");
        Exec("UPDATE ZU_WORKAREA SET SELECTED=1 WHERE NODE_ID=3");
        Exec("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION, SYNC_STATUS) VALUES (7, 'Building plan checklist', 0)");
        Exec("INSERT INTO ZU_Checklist_Item (CHECKLIST_ID, SEQUENCE, ITEM_ID, DESCRIPTION, FILENAME, COMPULSORY, "
             "ALLOW_MULTIPLE, CUSTOM_INFORM, SYNC_STATUS) VALUES (7, 1, 'A1', 'Site plan', '*.dwg', 1, 0, '', 0)");
        Exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('A1', 5)");
        SetSwitch("Billing_On", true);
        SetSwitch("CHECKLIST_ON", true);
        SetSwitch("Workarea_SelFile_Checkbox_On", false);
        OpenDoc();
        MarkFor(2, {5, 8, 21}, {3, 7, 20});
        MarkFor(77, {6}, {});
        CloseDoc();
    }
    void TearDown() override
    {
        SetFreezeHook(nullptr);
        SubmittedAreaTest::TearDown();
    }

    void MarkFor(int nSubId, const std::vector<int>& files, const std::vector<int>& folders)
    {
        for (int id : files)
            File(id)->SetCurrentSub(nSubId, false);
        for (int id : folders)
            Node(id)->SetFieldValue("CURRENT_SUB", CFieldValue::Long(nSubId));
    }

    bool Freeze(const std::vector<int>& folders)
    {
        CWorkFolderList list;
        for (int id : folders)
            list.push_back(Folder(id));
        return SubRoot().FreezeSubmission(SSubmission(2), list);
    }

    // Every row of both areas' tables, as text.
    std::vector<std::string> AllRows()
    {
        std::vector<std::string> rows;
        for (const char* table : {"ZU_WORKAREA", "ZU_WORKFILE", "ZU_WorkFolder", "ZU_ChecklistAssign", "ZU_SUBMITAREA",
                                  "ZU_SUBMITFOLDER", "ZU_SUBMISSIONREF", "ZU_SUBMITFILE", "ZU_RecipientAssign",
                                  "ZU_BILL", "ZU_FileDepend"})
            for (const CDbRow& row : m_pDoc->m_database.Query(std::string("SELECT * FROM ") + table + " ORDER BY rowid")) {
                std::string text = table;
                for (const CDbValue& value : row)
                    text += "|" + value.AsText();
                rows.push_back(text);
            }
        return rows;
    }
    // The data folders without the holding folder's own (empty) folder.
    std::map<std::string, std::string> Disk()
    {
        std::map<std::string, std::string> entries = DataSnapshot();
        entries.erase("Temp/Holding");
        return entries;
    }
    std::map<int, int> Marks()
    {
        std::map<int, int> marks;
        for (const CDbRow& row : m_pDoc->m_database.Query("SELECT NODE_ID, CURRENT_SUB FROM ZU_WORKAREA"))
            if (row[1].AsInteger() != 0)
                marks[static_cast<int>(row[0].AsInteger())] = static_cast<int>(row[1].AsInteger());
        return marks;
    }
    // The paths of the nodes below a node, depth first.
    static std::vector<std::string> Tree(const CNode* pTop)
    {
        std::vector<std::string> paths;
        std::function<void(const CNode*, const std::string&)> walk = [&](const CNode* pNode, const std::string& prefix) {
            for (const CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
                paths.push_back(prefix + pChild->m_strName);
                walk(pChild, prefix + pChild->m_strName + "/");
            }
        };
        walk(pTop, "");
        return paths;
    }
    // Files and folders below the submission's disk folder.
    std::vector<std::string> SubmittedDisk()
    {
        std::vector<std::string> paths;
        for (const auto& [path, content] : Snapshot(SubmitFolder() / "P1/S300"))
            paths.push_back(path);
        return paths;
    }

    // The state after a freeze of Stage B that succeeded.
    void ExpectFrozen()
    {
        const std::vector<std::string> tree{"Stage B", "Stage B/Sub", "Stage B/Sub/Deep", "Stage B/Sub/Deep/deep.txt",
                                            "Stage B/Sub/a.txt", "Stage B/plan.dwg"};
        EXPECT_EQ(Tree(SSubmission(2)), tree);
        std::vector<std::string> disk = SubmittedDisk();
        std::erase(disk, "Stage B/ZU_Checklist.XML");
        EXPECT_EQ(disk, tree);
        EXPECT_EQ(SSubmission(2)->GetStatus(), "SUCCESS");
        EXPECT_EQ(Marks(), (std::map<int, int>{{6, 77}}));
        // Sub and Deep were emptied and go; Empty keeps its unmarked file.
        EXPECT_EQ(Tree(Folder(3)), (std::vector<std::string>{"Empty", "Empty/e.txt", "Site plan"}));
        for (const char* gone : {"Sub", "plan.dwg"})
            EXPECT_FALSE(fs::exists(WorkFolder() / "P1/Stage B" / gone)) << gone;
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID IN (5, 7, 8, 20, 21)"), 0);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID IN (5, 8, 21)"), 0);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WorkFolder WHERE NODE_ID IN (7, 20)"), 0);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_RecipientAssign WHERE TYPE=0 AND NODE_ID=5"), 0);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_BILL WHERE TYPE=0"), 0);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_ChecklistAssign"), 0);
        // Site plan is left alone in its group: it leaves it too.
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_FileDepend WHERE AREA=0"), 0);
        EXPECT_EQ(File(6)->m_nDependId, 0);
        // The checkable folder is no longer selected.
        EXPECT_EQ(Count("SELECT SELECTED FROM ZU_WORKAREA WHERE NODE_ID=3"), 0);
        EXPECT_FALSE(Snapshot(HoldingFolder()).size() > 0);
        // The copy is the work file as it was.
        EXPECT_EQ(ReadFile(SubmitFolder() / "P1/S300/Stage B/plan.dwg"), "data of plan.dwg");
        EXPECT_FALSE(IsWritable(SubmitFolder() / "P1/S300/Stage B/plan.dwg"));
        EXPECT_TRUE(fs::exists(SubmitFolder() / "P1/S300/Stage B/ZU_Checklist.XML") ||
                    !GetWorkConfig().IsChecklistOn());
    }
};

// ---- trees of several shapes ---------------------------------------------------------

struct CTreeCase {
    const char* name;
    std::function<void(SubmissionFreezeTest&)> arrange;  // run with the document closed
    std::vector<int> folders;
    std::vector<std::string> submitted;  // below the submission, on disk and as nodes (sorted)
    std::vector<int> workLeft;           // of the folders 2, 3, 7, 20, 22
};

class SubmissionFreezeTreeTest : public SubmissionFreezeTest, public ::testing::WithParamInterface<CTreeCase> {};

const std::vector<std::string> kStageB{"Stage B", "Stage B/Sub", "Stage B/Sub/Deep", "Stage B/Sub/Deep/deep.txt",
                                       "Stage B/Sub/a.txt", "Stage B/plan.dwg"};
const std::vector<std::string> kSubOnly{"Stage B", "Stage B/Sub", "Stage B/Sub/Deep", "Stage B/Sub/Deep/deep.txt",
                                        "Stage B/Sub/a.txt"};

const CTreeCase kTreeCases[] = {
    {"FixedFolder", [](SubmissionFreezeTest&) {}, {3}, kStageB, {2, 3, 22}},
    {"SubfolderGetsTheFoldersAboveIt", [](SubmissionFreezeTest&) {}, {7}, kSubOnly, {2, 3, 7, 22}},
    {"TwoFoldersInListOrder",
     [](SubmissionFreezeTest& t) {
         t.AddFile(24, 2, "letter.pdf", "P1/Stage A/letter.pdf");
         t.Exec("UPDATE ZU_WORKAREA SET CURRENT_SUB=2 WHERE NODE_ID IN (2, 24)");
     },
     {3, 2},
     {"Stage A", "Stage A/letter.pdf", "Stage B", "Stage B/Sub", "Stage B/Sub/Deep", "Stage B/Sub/Deep/deep.txt",
      "Stage B/Sub/a.txt", "Stage B/plan.dwg"},
     {2, 3, 22}},
    {"AnUnknownFileKeepsItsFolder",
     [](SubmissionFreezeTest& t) { WriteFile(t.WorkFolder() / "P1/Stage B/Sub/Deep/notes.tmp", "mine"); }, {3},
     kStageB, {2, 3, 7, 20, 22}},
    {"EmptiedListedFolderGoesWithTheSwitch",
     [](SubmissionFreezeTest& t) { t.SetSwitch("RemoveEmptySubmitFolder_On", true); }, {7}, kSubOnly, {2, 3, 22}},
    {"EmptiedListedFolderStaysWithoutIt", [](SubmissionFreezeTest&) {}, {20},
     {"Stage B", "Stage B/Sub", "Stage B/Sub/Deep", "Stage B/Sub/Deep/deep.txt"}, {2, 3, 7, 20, 22}},
    {"WithoutProjectsTheProjectIsAFolderAbove",
     [](SubmissionFreezeTest& t) { t.SetSwitch("Project_On", false); }, {7},
     {"P1", "P1/Stage B", "P1/Stage B/Sub", "P1/Stage B/Sub/Deep", "P1/Stage B/Sub/Deep/deep.txt",
      "P1/Stage B/Sub/a.txt"},
     {2, 3, 7, 22}},
};

TEST_P(SubmissionFreezeTreeTest, Freezes)
{
    const CTreeCase& c = GetParam();
    c.arrange(*this);
    OpenDocWithHints();
    ASSERT_TRUE(Freeze(c.folders));
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
    std::vector<std::string> files;
    for (const std::string& path : SubmittedDisk())
        if (path.find("ZU_Checklist.XML") == std::string::npos)
            files.push_back(path);
    EXPECT_EQ(files, c.submitted);
    std::vector<std::string> nodes = Tree(SSubmission(2));
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(nodes, c.submitted);
    std::vector<int> left;
    for (int id : {2, 3, 7, 20, 22})
        if (Node(id) != nullptr && fs::exists(Node(id)->GetPath(true)) &&
            Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=?", {id}) == 1)
            left.push_back(id);
    EXPECT_EQ(left, c.workLeft);
    EXPECT_EQ(SSubmission(2)->GetStatus(), "SUCCESS");
    EXPECT_EQ(Marks(), (std::map<int, int>{{6, 77}}));
    // The Submitted Area hears of its new children once.
    EXPECT_EQ(std::count(m_hints.begin(), m_hints.end(), std::make_pair(int(HINT_SUBMIT_CHILDREN_CHANGED), 2)), 1);
    // The tables say the same after a fresh load.
    OpenDoc();
    nodes = Tree(SSubmission(2));
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(nodes, c.submitted);
    EXPECT_TRUE(Snapshot(HoldingFolder()).empty());
}

INSTANTIATE_TEST_SUITE_P(Trees, SubmissionFreezeTreeTest, ::testing::ValuesIn(kTreeCases),
                         [](const ::testing::TestParamInfo<CTreeCase>& info) { return info.param.name; });

TEST_F(SubmissionFreezeTest, FreezesWithEveryRowAndClearsOnlyItsMarks)
{
    OpenDocWithHints();
    ASSERT_TRUE(Freeze({3}));
    ExpectFrozen();
    // The work tree heard of each node that went, and of the folder.
    for (int id : {21, 20, 8, 7, 5})
        EXPECT_NE(std::find(m_hints.begin(), m_hints.end(), std::make_pair(int(HINT_WORK_NODE_REMOVING), id)),
                  m_hints.end())
            << id;
    EXPECT_EQ(m_hints.back(), std::make_pair(int(HINT_WORK_NODE_CHANGED), 3));
}

TEST_F(SubmissionFreezeTest, AFileWithAnotherNameIsCopiedNotShared)
{
    // The user keeps a second name of plan.dwg outside the Work Area; a.txt has none.
    const fs::path outside = TempFolder() / "outside.dwg";
    fs::create_hard_link(WorkFolder() / "P1/Stage B/plan.dwg", outside);
    OpenDoc();
    ASSERT_TRUE(Freeze({3}));
    const fs::path frozenPlan = SubmitFolder() / "P1/S300/Stage B/plan.dwg";
    EXPECT_EQ(fs::hard_link_count(frozenPlan), 1u);
    EXPECT_FALSE(fs::equivalent(frozenPlan, outside));
    fs::permissions(outside, fs::perms::owner_write, fs::perm_options::add);
    WriteFile(outside, "changed later");
    EXPECT_EQ(ReadFile(frozenPlan), "data of plan.dwg");
    // Every frozen file is the only name of its data, and read-only.
    for (const char* rel : {"Stage B/plan.dwg", "Stage B/Sub/a.txt", "Stage B/Sub/Deep/deep.txt"}) {
        EXPECT_EQ(fs::hard_link_count(SubmitFolder() / "P1/S300" / rel), 1u) << rel;
        EXPECT_FALSE(IsWritable(SubmitFolder() / "P1/S300" / rel)) << rel;
    }
}

TEST_F(SubmissionFreezeTest, ACallAfterSuccessChangesNothing)
{
    OpenDocWithHints();
    ASSERT_TRUE(Freeze({3}));
    const auto rows = AllRows();
    const auto disk = Disk();
    m_hints.clear();
    EXPECT_TRUE(Freeze({3}));
    EXPECT_EQ(AllRows(), rows);
    EXPECT_EQ(Disk(), disk);
    EXPECT_TRUE(m_hints.empty());
}

TEST_F(SubmissionFreezeTest, WhatAnEarlierFreezeLeftIsReplaced)
{
    // Nodes with rows, and a folder no node stands for, below the submission;
    // the zip of the run beside them is not a folder and stays.
    AddLeftovers();
    WriteFile(SubmitFolder() / "P1/S300/ZU_Submission.zip", "zip");
    OpenDoc();
    ASSERT_TRUE(Freeze({3}));
    EXPECT_EQ(Tree(SSubmission(2)), kStageB);
    std::vector<std::string> disk = SubmittedDisk();
    std::erase(disk, "Stage B/ZU_Checklist.XML");
    std::vector<std::string> expected = kStageB;
    expected.push_back("ZU_Submission.zip");
    EXPECT_EQ(disk, expected);
    EXPECT_EQ(SubRows(31), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITAREA WHERE PARENT_NODEID=2"), 1);
}

// ---- failures ------------------------------------------------------------------------

struct CFaultCase {
    const char* name;
    std::function<void(SubmissionFreezeTest&)> arrange;  // with the document closed
    std::function<void(SubmissionFreezeTest&)> mend;     // with the document open
    const char* message;
};

class SubmissionFreezeFaultTest : public SubmissionFreezeTest, public ::testing::WithParamInterface<CFaultCase> {};

// The n-th copy (in the order of the walk: deep.txt, a.txt, plan.dwg) fails
// because its work file is not on disk.
CFaultCase CopyFails(const char* name, const char* path)
{
    return {name,
            [path](SubmissionFreezeTest& t) {
                fs::rename(t.WorkFolder() / path, t.WorkFolder() / (std::string(path) + ".away"));
            },
            [path](SubmissionFreezeTest& t) {
                fs::rename(t.WorkFolder() / (std::string(path) + ".away"), t.WorkFolder() / path);
            },
            "E8130 - Unable to submit file."};
}

const CFaultCase kFaultCases[] = {
    CopyFails("FirstCopyFails", "P1/Stage B/Sub/Deep/deep.txt"),
    CopyFails("SecondCopyFails", "P1/Stage B/Sub/a.txt"),
    CopyFails("LastCopyFails", "P1/Stage B/plan.dwg"),
    {"RowOfASubmittedFileFails",
     [](SubmissionFreezeTest& t) {
         t.Exec("CREATE TRIGGER fault BEFORE INSERT ON ZU_SUBMITFILE WHEN NEW.FILENAME='a.txt' "
                "BEGIN SELECT RAISE(ABORT, 'fault'); END");
     },
     [](SubmissionFreezeTest& t) { t.Exec("DROP TRIGGER fault"); }, "E8075 - Error accessing table: ZU_SUBMITFILE"},
    {"TableFailsAtTheCommit",
     [](SubmissionFreezeTest& t) {
         t.Exec("CREATE TRIGGER fault BEFORE UPDATE OF STATUS ON ZU_SUBMISSIONREF WHEN NEW.STATUS='SUCCESS' "
                "BEGIN SELECT RAISE(ABORT, 'fault'); END");
     },
     [](SubmissionFreezeTest& t) { t.Exec("DROP TRIGGER fault"); }, "E8075 - Error accessing table: ZU_SubmissionRef"},
    {"LeftoversComeBackWhenTheCommitFails",
     [](SubmissionFreezeTest& t) {
         t.AddLeftovers();
         t.Exec("CREATE TRIGGER fault BEFORE UPDATE OF STATUS ON ZU_SUBMISSIONREF WHEN NEW.STATUS='SUCCESS' "
                "BEGIN SELECT RAISE(ABORT, 'fault'); END");
     },
     [](SubmissionFreezeTest& t) { t.Exec("DROP TRIGGER fault"); }, "E8075 - Error accessing table: ZU_SubmissionRef"},
    {"WorkFilesCannotBeHeld",
     [](SubmissionFreezeTest& t) {
         WriteFile(t.HoldingFolder() / "work-2", "in the way");
     },
     [](SubmissionFreezeTest& t) { fs::remove(t.HoldingFolder() / "work-2"); },
     "E8506 - Unable to remove file 'deep.txt'."},
};

TEST_P(SubmissionFreezeFaultTest, LeavesBothAreasAsTheyWereAndALaterFreezeSucceeds)
{
    const CFaultCase& c = GetParam();
    c.arrange(*this);
    OpenDocWithHints();
    const auto rows = AllRows();
    const auto disk = Disk();
    const std::vector<std::string> staleTree = Tree(SSubmission(2));
    EXPECT_FALSE(Freeze({3}));
    ASSERT_FALSE(m_prompter.Texts().empty());
    EXPECT_EQ(m_prompter.Texts().front(), c.message);
    EXPECT_EQ(AllRows(), rows);
    EXPECT_EQ(Disk(), disk);
    EXPECT_EQ(Tree(SSubmission(2)), staleTree);
    EXPECT_EQ(SSubmission(2)->GetStatus(), "FAILED_5");
    EXPECT_EQ(Tree(Folder(3)).size(), 8u);
    for (const char* marked : {"P1/Stage B/plan.dwg", "P1/Stage B/Sub/a.txt"})
        EXPECT_FALSE(IsWritable(WorkFolder() / marked)) << marked;
    // No hint tells of a change that did not happen.
    EXPECT_TRUE(m_hints.empty());

    c.mend(*this);
    m_prompter.Clear();
    ASSERT_TRUE(Freeze({3}));
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
    ExpectFrozen();
}

INSTANTIATE_TEST_SUITE_P(Faults, SubmissionFreezeFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<CFaultCase>& info) { return info.param.name; });

struct CExitCase {
    const char* name;
    EFreezeStep step;
    bool bCommitted;
};

class SubmissionFreezeExitTest : public SubmissionFreezeTest, public ::testing::WithParamInterface<CExitCase> {};

const CExitCase kExitCases[] = {
    {"CopiesMade", EFreezeStep::Copied, false},
    {"WorkFilesHeld", EFreezeStep::Held, false},
    {"BeforeTheCommit", EFreezeStep::BeforeCommit, false},
    {"AfterTheCommit", EFreezeStep::Committed, true},
};

TEST_P(SubmissionFreezeExitTest, AFreshStartFindsAllFrozenOrTheWorkAreaUntouched)
{
    const CExitCase& c = GetParam();
    OpenDoc();
    std::vector<std::string> workRows;
    for (const std::string& row : AllRows())
        if (row.rfind("ZU_SUBMIT", 0) != 0)
            workRows.push_back(row);
    const auto workDisk = Snapshot(WorkFolder());
    CloseDoc();
    // The child opens the folder as a program of its own would and ends
    // without any clean-up at the step.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
#ifdef __SANITIZE_ADDRESS__
        __lsan_disable();
#endif
        OpenDoc();
        SetFreezeHook([&](EFreezeStep step) {
            if (step == c.step)
                ::_exit(0);
        });
        Freeze({3});
        ::_exit(3);  // the step was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // It did end midway: copies were made, perhaps work files held.
    ASSERT_TRUE(fs::exists(SubmitFolder() / "P1/S300/Stage B/plan.dwg"));

    OpenDoc();  // the fresh start
    EXPECT_TRUE(Snapshot(HoldingFolder()).empty());
    if (c.bCommitted) {
        ExpectFrozen();
    } else {
        // The Work Area is untouched and marked; the submission outstanding.
        std::vector<std::string> rowsNow;
        for (const std::string& row : AllRows())
            if (row.rfind("ZU_SUBMIT", 0) != 0)
                rowsNow.push_back(row);
        EXPECT_EQ(rowsNow, workRows);
        EXPECT_EQ(Snapshot(WorkFolder()), workDisk);
        for (const char* marked : {"P1/Stage B/plan.dwg", "P1/Stage B/Sub/a.txt", "P1/Stage B/Sub/Deep/deep.txt"})
            EXPECT_FALSE(IsWritable(WorkFolder() / marked)) << marked;
        EXPECT_EQ(SSubmission(2)->GetStatus(), "FAILED_5");
        EXPECT_EQ(SSubmission(2)->m_pFirstChild, nullptr);
        // A repeated freeze then succeeds, with each copy once.
        ASSERT_TRUE(Freeze({3}));
        ExpectFrozen();
    }
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
}

INSTANTIATE_TEST_SUITE_P(Exits, SubmissionFreezeExitTest, ::testing::ValuesIn(kExitCases),
                         [](const ::testing::TestParamInfo<CExitCase>& info) { return info.param.name; });

}  // namespace

// Deletions in the Submitted Area: what goes with a file, a project, a
// submission; the Work Area marks of an outstanding one; and what is left
// after a deletion fails at each of its steps or the program ends midway.
#include "SubmittedTestSupport.h"

#include "HoldingFolder.h"
#include "StringUtil.h"

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

namespace fs = std::filesystem;

// Submitted Area and Work Area side by side, project P1 in both; the outstanding submission S200
// (8) has marked plan.dwg (5) and a.txt (8) of the Work Area, and another
// outstanding submission (77, not in the tree) has marked site.pdf (6).
class SubmittedDeleteTest : public SubmittedAreaTest {
protected:
    void SetUp() override
    {
        SubmittedAreaTest::SetUp();
        AddSmallSubmittedArea();
        AddSmallTree();
        // One reference row for the project of both areas.
        Exec("DELETE FROM ZU_ProjectRef WHERE SUBMIT_NODE_ID=0");
        Exec("UPDATE ZU_ProjectRef SET WORK_NODE_ID=1");
        Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('A', 'Agency A', 'A')");
        OpenDocWithHints();
        MarkWorkFiles();
        m_hints.clear();
    }

    void MarkWorkFiles()
    {
        for (int id : {5, 6, 8}) {
            File(id)->m_bSelected = true;
            File(id)->SaveRecord(false);
        }
        Folder(3)->SetCurrentSub(8, true);
        File(6)->SetFieldValue("CURRENT_SUB", CFieldValue::Long(77));
    }

    std::map<int, int> Marks()
    {
        std::map<int, int> marks;
        for (const CDbRow& row : m_pDoc->m_database.Query("SELECT NODE_ID, CURRENT_SUB FROM ZU_WORKAREA"))
            if (row[1].AsInteger() != 0)
                marks[static_cast<int>(row[0].AsInteger())] = static_cast<int>(row[1].AsInteger());
        return marks;
    }
    // Every row of the Submitted Area's tables and of ZU_ProjectRef, as tex
    std::vector<std::string> TableRows()
    {
        std::vector<std::string> rows;
        for (const char* table : {"ZU_SUBMITAREA", "ZU_SUBMITFOLDER", "ZU_SUBMISSIONREF", "ZU_SUBMITFILE",
                                  "ZU_RecipientAssign", "ZU_BILL", "ZU_FileDepend", "ZU_ProjectRef"})
            for (const CDbRow& row : m_pDoc->m_database.Query(std::string("SELECT * FROM ") + table)) {
                std::string text = table;
                for (const CDbValue& value : row)
                    text += "|" + value.AsText();
                rows.push_back(text);
            }
        return rows;
    }
    std::vector<int> Hints(int nHint) const
    {
        std::vector<int> ids;
        for (const auto& [hint, nId] : m_hints)
            if (hint == nHint)
                ids.push_back(nId);
        return ids;
    }

    // The tree, the tables and the disk tell the same story: every node has
    // its rows and its disk object, every disk object of the submit folder
    // has its node, nothing waits in the holding folder, and a Work Area file
    // is read-only exactly while it is marked.
    void ExpectAreasAgree()
    {
        std::set<std::string> nodePaths;
        std::vector<CNode*> pending{&SubRoot()};
        while (!pending.empty()) {
            auto* pNode = static_cast<CSubmissionNode*>(pending.back());
            pending.pop_back();
            for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
                pending.push_back(pChild);
            if (pNode == &SubRoot())
                continue;
            nodePaths.insert(pNode->GetPath(false));
            EXPECT_TRUE(fs::exists(pNode->GetPath(true))) << pNode->GetPath(false);
            EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITAREA WHERE NODE_ID=?", {pNode->m_nNodeId}), 1);
        }
        for (const auto& [rel, kind] : Snapshot(SubmitFolder()))
            EXPECT_TRUE(nodePaths.contains(rel)) << rel << " has no node";
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITAREA WHERE PARENT_NODEID<>0 AND PARENT_NODEID NOT IN "
                        "(SELECT NODE_ID FROM ZU_SUBMITAREA)"),
                  0);
        EXPECT_TRUE(Snapshot(HoldingFolder()).empty());
        const std::map<int, int> marks = Marks();
        CWorkFileList files;
        Root().GetFiles(files, true, WORK_FILES_ALL);
        for (CProjectDoc* pFile : files)
            EXPECT_EQ(IsWritable(pFile->GetPath(true)), !marks.contains(pFile->m_nNodeId)) << pFile->m_strName;
    }
};

TEST_F(SubmittedDeleteTest, AFileGoesWithEveryRowItsIdKeysWhateverTheSwitches)
{
    const struct {
        const char* name;
        bool bSwitchesOn;
        std::vector<int> group;  // files in one dependency group with a.pdf (6)
        int nSurvivorDepend;     // dependency id of c.pdf (5) afterwards
    } cases[] = {
        {"switches on, group of two", true, {5}, 0},
        {"switches off, group of three", false, {5, 11}, 3},
    };
    CloseDoc();
    AddSubmitFile(11, 3, "d.pdf", "P1/S123/Plans/d.pdf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetSwitch("Recipient_On", c.bSwitchesOn);
        SetSwitch("Billing_On", c.bSwitchesOn);
        OpenDocWithHints();
        ASSERT_TRUE(SFile(6)->AddRecipient("A"));
        ASSERT_TRUE(SFile(6)->SetPayment(12.5, "CASH"));
        for (int id : c.group)
            ASSERT_TRUE(SFile(id)->SetDependId(3));
        ASSERT_TRUE(SFile(6)->SetDependId(3));
        ASSERT_TRUE(SFile(7)->SetDependId(3));  // b.pdf lies in the submission: another group

        ASSERT_TRUE(SFolder(3)->DeleteChild(SFile(6), true));
        EXPECT_EQ(SNode(6), nullptr);
        EXPECT_EQ(SubRows(6), 0);
        EXPECT_FALSE(fs::exists(SubmitFolder() / "P1/S123/Plans/a.pdf"));  // read-only, gone all the same
        EXPECT_EQ(SFile(5)->m_nDependId, c.nSurvivorDepend);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_FileDepend WHERE NODE_ID=5 AND AREA=1"), c.nSurvivorDepend ? 1 : 0);
        // Once the deletion is final it tells the views, before the node goes.
        EXPECT_EQ(Hints(HINT_SUBMIT_NODE_REMOVING), std::vector<int>{6});
        m_hints.clear();
        EXPECT_TRUE(m_prompter.Messages().empty());
        ExpectAreasAgree();

        // Already gone from disk: the rows go all the same.
        fs::remove(SubmitFolder() / "P1/S123/Plans/Sub/c.pdf");
        ASSERT_TRUE(SFolder(4)->DeleteChild(SFile(5), true));
        EXPECT_EQ(SubRows(5), 0);
        Exec("DELETE FROM ZU_FileDepend");
        CloseDoc();
        AddSubmitFile(5, 4, "c.pdf", "P1/S123/Plans/Sub/c.pdf");
        AddSubmitFile(6, 3, "a.pdf", "P1/S123/Plans/a.pdf");
    }
}

TEST_F(SubmittedDeleteTest, AProjectTakesItsReferenceAndProfileOnlyWhenNoAreaKeepsIt)
{
    for (const bool bTwin : {true, false}) {
        SCOPED_TRACE(bTwin ? "with its Work Area twin" : "in the Submitted Area alone");
        Exec("UPDATE ZU_ProjectRef SET WORK_NODE_ID=? WHERE PROJECT_REF='P1'", {bTwin ? 1 : 0});
        OpenDocWithHints();
        ASSERT_TRUE(SubRoot().DeleteChild(SProject(1), true));
        EXPECT_TRUE(SubRoot().m_pFirstChild == nullptr);
        for (int id = 1; id <= 10; ++id)
            EXPECT_EQ(SubRows(id), 0) << id;
        EXPECT_FALSE(fs::exists(SubmitFolder() / "P1"));
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='P1' AND SUBMIT_NODE_ID=0"), bTwin ? 1 : 0);
        EXPECT_EQ(fs::exists(ProfileFolder() / "P1/MasterProfile.XML"), bTwin);
        // The outstanding submission below it freed its work files.
        EXPECT_EQ(Marks(), (std::map<int, int>{{6, 77}}));
        EXPECT_EQ(Hints(HINT_WORK_NODE_CHANGED), std::vector<int>{3});
        ExpectAreasAgree();
        CloseDoc();
        Exec("DELETE FROM ZU_ProjectRef");
        AddSmallSubmittedArea();
        OpenDoc();
        MarkWorkFiles();
        CloseDoc();
    }
}

TEST_F(SubmittedDeleteTest, AProjectWhoseNameIsNoPathComponentLeavesTheDiskAlone)
{
    const auto before = DataSnapshot();
    AddSubmitRow(40, 0, "..", "PJ");
    Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, SUBMIT_NODE_ID) VALUES ('..', 40)");
    OpenDoc();
    ASSERT_NE(SNode(40), nullptr);
    ASSERT_TRUE(SubRoot().DeleteChild(SProject(40), true));
    EXPECT_EQ(SubRows(40), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='..'"), 0);
    EXPECT_EQ(DataSnapshot(), before);
}

TEST_F(SubmittedDeleteTest, RemovingAnOutstandingSubmissionClearsExactlyItsMarks)
{
    ASSERT_TRUE(SProject(1)->DeleteChild(SSubmission(8), true));
    EXPECT_EQ(Marks(), (std::map<int, int>{{6, 77}}));
    EXPECT_TRUE(IsWritable(WorkFolder() / "P1/Stage B/plan.dwg"));
    EXPECT_TRUE(IsWritable(WorkFolder() / "P1/Stage B/Sub/a.txt"));
    EXPECT_FALSE(IsWritable(WorkFolder() / "P1/Stage B/site.pdf"));
    EXPECT_EQ(Hints(HINT_WORK_NODE_CHANGED), std::vector<int>{3});
    for (int id : {8, 9, 10})
        EXPECT_EQ(SubRows(id), 0) << id;
    ExpectAreasAgree();

    // A finished submission leaves the Work Area alone.
    m_hints.clear();
    ASSERT_TRUE(SProject(1)->DeleteChild(SSubmission(2), true));
    EXPECT_EQ(Marks(), (std::map<int, int>{{6, 77}}));
    EXPECT_TRUE(Hints(HINT_WORK_NODE_CHANGED).empty());
    ExpectAreasAgree();
}

TEST_F(SubmittedDeleteTest, DeleteNodeTakesTheEmptiedProjectWhileProjectsAreOn)
{
    const struct {
        const char* name;
        bool bProjectOn;
        bool bOtherSubmission;
        bool bTwin;
        bool bProjectGoes;
    } cases[] = {
        {"only submission", true, false, false, true},
        {"only submission of a project with its twin", true, false, true, true},
        {"projects off", false, false, false, false},
        {"another submission stays", true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloseDoc();
        Exec("DELETE FROM ZU_SUBMITAREA");
        Exec("DELETE FROM ZU_SUBMITFOLDER");
        Exec("DELETE FROM ZU_SUBMITFILE");
        Exec("DELETE FROM ZU_SUBMISSIONREF");
        Exec("DELETE FROM ZU_ProjectRef");
        fs::remove_all(SubmitFolder() / "P1");
        AddSmallSubmittedArea();
        if (!c.bOtherSubmission) {
            for (const char* table : {"ZU_SUBMITAREA", "ZU_SUBMITFOLDER", "ZU_SUBMITFILE", "ZU_SUBMISSIONREF"})
                Exec(std::string("DELETE FROM ") + table + " WHERE NODE_ID IN (2,3,4,5,6,7)");
            fs::remove_all(SubmitFolder() / "P1/S123");
        }
        Exec("UPDATE ZU_ProjectRef SET WORK_NODE_ID=? WHERE PROJECT_REF='P1'", {c.bTwin ? 1 : 0});
        SetSwitch("Project_On", c.bProjectOn);
        OpenDocWithHints();
        MarkWorkFiles();
        m_hints.clear();

        ASSERT_TRUE(SubRoot().DeleteNode(SSubmission(8)));
        std::vector<int> expected{8};
        if (c.bProjectGoes)
            expected.push_back(1);
        EXPECT_EQ(Hints(HINT_SUBMIT_NODE_REMOVING), expected);
        EXPECT_EQ(Hints(HINT_WORK_NODE_CHANGED), std::vector<int>{3});
        EXPECT_EQ(SNode(1) == nullptr, c.bProjectGoes);
        EXPECT_EQ(fs::exists(SubmitFolder() / "P1"), !c.bProjectGoes);
        for (int id : {8, 9, 10})  // the rows below the submission too
            EXPECT_EQ(SubRows(id), 0) << id;
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITAREA WHERE NODE_ID=1"), c.bProjectGoes ? 0 : 1);
        // The reference goes with a project no area keeps; the profile stays either way.
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='P1'"),
                  c.bProjectGoes && !c.bTwin ? 0 : 1);
        if (c.bProjectGoes && c.bTwin) {
            EXPECT_EQ(Count("SELECT SUBMIT_NODE_ID FROM ZU_ProjectRef WHERE PROJECT_REF='P1'"), 0);
        }
        EXPECT_TRUE(fs::exists(ProfileFolder() / "P1/MasterProfile.XML"));
        EXPECT_EQ(Marks(), (std::map<int, int>{{6, 77}}));
        ExpectAreasAgree();
    }
    SetSwitch("Project_On", true);
}

TEST_F(SubmittedDeleteTest, ASubmissionDirectlyBelowTheRootGoesAlone)
{
    CloseDoc();
    AddSubmission(60, 0, "S-loose", "S-loose");
    AddSubmitFile(61, 60, "loose.txt", "S-loose/loose.txt");
    OpenDocWithHints();
    ASSERT_TRUE(SubRoot().DeleteNode(SSubmission(60)));
    EXPECT_EQ(Hints(HINT_SUBMIT_NODE_REMOVING), std::vector<int>{60});
    EXPECT_EQ(ChildNames(&SubRoot()), std::vector<std::string>{"P1"});
    EXPECT_EQ(SubRows(61), 0);
    ExpectAreasAgree();
}

// A deletion that fails at any step changes nothing: not the tree, not a row,
// not the disk, not a mark.
TEST_F(SubmittedDeleteTest, AFailedStepLeavesEverythingAsItWas)
{
    const struct {
        const char* name;
        std::function<void()> fault;
        const char* message;
    } faults[] = {
        {"the holding folder cannot be made",
         [this] { WriteFile(HoldingFolder(), "in the way"); },
         "E8505 - Unable to remove folder 'S200'."},
        {"an entry of an earlier run is in the way",
         [this] {
             fs::create_directories(HoldingFolder() / "submit-8");
             fs::create_directories(HoldingFolder() / "submit-1");
         },
         "E8505 - Unable to remove folder 'S200'."},
        {"a table refuses midway",
         [this] {
             Exec("CREATE TRIGGER refuse BEFORE DELETE ON ZU_SUBMITFILE BEGIN SELECT RAISE(ABORT, 'locked'); END");
         },
         "E8075 - Error accessing table: ZU_SUBMITFILE"},
        {"the commit fails",
         [] {
             SetSubmitDeleteHook([](ESubmitDeleteStep step) {
                 if (step == ESubmitDeleteStep::BeforeCommit)
                     throw CDbException("database is locked", 5);
             });
         },
         "E8075 - Error accessing table: ZU_SUBMITAREA"},
    };
    const std::function<bool()> operations[] = {
        [this] { return SProject(1)->DeleteChild(SSubmission(8), true); },
        [this] { return SubRoot().DeleteNode(SSubmission(8)); },
        [this] { return SubRoot().DeleteChildren(); },
    };
    for (const auto& f : faults) {
        for (std::size_t op = 0; op < std::size(operations); ++op) {
            SCOPED_TRACE(std::string(f.name) + ", operation " + std::to_string(op));
            const auto rows = TableRows();
            const auto marks = Marks();
            const auto disk = Snapshot(SubmitFolder());
            const auto profiles = Snapshot(ProfileFolder());
            f.fault();
            const auto holding = Snapshot(HoldingFolder());
            m_prompter.Clear();
            m_hints.clear();

            EXPECT_FALSE(operations[op]());
            std::string expected = f.message;
            if (op == 2)  // the project is the child that fails
                expected = ReplaceAll(expected, "'S200'", "'P1'");
            EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{expected});
            ASSERT_NE(SNode(8), nullptr);
            EXPECT_EQ(ChildNames(SNode(1)), (std::vector<std::string>{"S123", "S200"}));
            EXPECT_EQ(TableRows(), rows);
            EXPECT_EQ(Marks(), marks);
            EXPECT_EQ(Snapshot(SubmitFolder()), disk);
            EXPECT_EQ(Snapshot(ProfileFolder()), profiles);
            EXPECT_EQ(Snapshot(HoldingFolder()), holding);  // what was in the way stays
            EXPECT_FALSE(IsWritable(WorkFolder() / "P1/Stage B/plan.dwg"));
            EXPECT_TRUE(Hints(HINT_SUBMIT_NODE_REMOVING).empty());
            EXPECT_TRUE(Hints(HINT_WORK_NODE_CHANGED).empty());

            SetSubmitDeleteHook(nullptr);
            Exec("DROP TRIGGER IF EXISTS refuse");
            fs::remove_all(HoldingFolder());
        }
    }
    ExpectAreasAgree();
}

// The program ends at a step of the deletion; the next start puts back or
// completes what it lef
TEST_F(SubmittedDeleteTest, AFreshStartAfterTheProgramEndedMidwayLeavesBothAreasInStep)
{
    const struct {
        ESubmitDeleteStep step;
        bool bCommitted;
    } steps[] = {
        {ESubmitDeleteStep::Held, false},
        {ESubmitDeleteStep::BeforeCommit, false},
        {ESubmitDeleteStep::Committed, true},
    };
    const struct {
        const char* name;
        std::function<bool()> run;
    } operations[] = {
        {"DeleteChild", [this] { return SProject(1)->DeleteChild(SSubmission(8), true); }},
        {"DeleteNode", [this] { return SubRoot().DeleteNode(SSubmission(8)); }},
    };
    const std::string original = ReadFile(SubmitFolder() / "P1/S200/Forms/f.xfdl");
    for (const auto& op : operations) {
        for (const auto& s : steps) {
            SCOPED_TRACE(std::string(op.name) + " ended at step " + std::to_string(static_cast<int>(s.step)));
            if (!m_pDoc)
                OpenDoc();
            const auto rowsBefore = TableRows();
            CloseDoc();
            // The child opens the folder as a program of its own would, and ends
            // without any clean-up at the step.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
#ifdef __SANITIZE_ADDRESS__
                __lsan_disable();
#endif
                OpenDoc();
                SetSubmitDeleteHook([&](ESubmitDeleteStep step) {
                    if (step == s.step)
                        ::_exit(0);
                });
                op.run();
                ::_exit(3);  // the step was never reached
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0);
            ASSERT_FALSE(Snapshot(HoldingFolder()).empty());  // it did end midway

            OpenDoc();  // the fresh start
            ExpectAreasAgree();
            EXPECT_EQ(SNode(8) == nullptr, s.bCommitted);
            if (s.bCommitted) {
                EXPECT_FALSE(fs::exists(SubmitFolder() / "P1/S200"));
                EXPECT_EQ(Marks(), (std::map<int, int>{{6, 77}}));
                EXPECT_TRUE(IsWritable(WorkFolder() / "P1/Stage B/plan.dwg"));
                EXPECT_NE(SNode(1), nullptr);  // S123 keeps the project
            } else {
                EXPECT_EQ(TableRows(), rowsBefore);
                EXPECT_EQ(ReadFile(SubmitFolder() / "P1/S200/Forms/f.xfdl"), original);
                EXPECT_EQ(Marks(), (std::map<int, int>{{3, 8}, {5, 8}, {6, 77}, {7, 8}, {8, 8}}));
                EXPECT_FALSE(IsWritable(WorkFolder() / "P1/Stage B/plan.dwg"));
            }
            EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();

            // Back to the starting state for the next round.
            CloseDoc();
            if (s.bCommitted) {
                AddSubmission(8, 1, "S200", "P1/S200", "FAILED_5");
                AddSubmitFolder(9, 8, "Forms", true, "P1/S200/Forms");
                AddSubmitFile(10, 9, "f.xfdl", "P1/S200/Forms/f.xfdl");
                OpenDoc();
                MarkWorkFiles();
                CloseDoc();
            }
        }
    }
}

TEST_F(SubmittedDeleteTest, AFreshStartLeavesEntriesItCannotPlaceAndNamesThatAreNoEntries)
{
    CloseDoc();
    // A node whose data waits, but whose place is taken again: it stays held.
    fs::create_directories(HoldingFolder() / "submit-9");
    WriteFile(HoldingFolder() / "submit-9/node/held.txt", "held");
    // A row the tree does not show: its data stays held too.
    AddSubmitRow(70, 999, "orphan", "FD");
    fs::create_directories(HoldingFolder() / "submit-70/node");
    // Not entries of the Submitted Area.
    WriteFile(HoldingFolder() / "submit-x1/node", "not ours");
    WriteFile(HoldingFolder() / "work-5/node", "another area's");
    // An entry whose node is gone.
    WriteFile(HoldingFolder() / "submit-300/node/old.txt", "old");
    OpenDoc();
    EXPECT_TRUE(fs::exists(HoldingFolder() / "submit-9/node/held.txt"));
    EXPECT_FALSE(fs::exists(SubmitFolder() / "P1/S200/Forms/held.txt"));
    EXPECT_TRUE(fs::exists(HoldingFolder() / "submit-70/node"));
    EXPECT_TRUE(fs::exists(HoldingFolder() / "submit-x1/node"));
    EXPECT_TRUE(fs::exists(HoldingFolder() / "work-5/node"));
    EXPECT_FALSE(fs::exists(HoldingFolder() / "submit-300"));
}

}  // namespace

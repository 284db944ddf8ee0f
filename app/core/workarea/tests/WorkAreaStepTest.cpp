// What the Work Area's changes of disk and rows do when something goes wrong
// midway: names that differ only in case, a disk that fills up, rows whose
// names are no path, a commit or a row write that fails. Disk and rows must
// stay in step and nothing outside the area may be touched.
#include "WorkAreaTestSupport.h"

#include "DbAccess.h"
#include "ProjectRefRecord.h"

#include <SQLiteCpp/Database.h>

#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace {

class WorkAreaStepTest : public WorkAreaTest {
protected:
    void SetUp() override
    {
        WorkAreaTest::SetUp();
        AddSmallTree();
        Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('R1','Agency One','A'),"
             "('R2','Agency Two','A'),('R3','Agency Three','A')");
        OpenDoc();
    }
    void TearDown() override
    {
        if (m_pDoc)
            m_pDoc->m_database.SetFaultHook(nullptr);
        WorkAreaTest::TearDown();
    }

    // Makes the statements whose SQL starts with `prefix` fail, from the
    // nth such statement on (counting from 1), `count` times.
    void FailStatements(const std::string& prefix, int nth = 1, int count = 1)
    {
        m_nSeen = 0;
        m_pDoc->m_database.SetFaultHook([this, prefix, nth, count](const std::string& sql) {
            if (sql.rfind(prefix, 0) != 0)
                return;
            ++m_nSeen;
            if (m_nSeen >= nth && m_nSeen < nth + count)
                throw CDbException("disk I/O error (fault of the test)", 10);
        });
    }

    // Every file below the installation's data folder with its content.
    std::map<std::string, std::string> DiskState() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(m_app.Path())) {
            const std::string relative = fs::relative(entry.path(), m_app.Path()).string();
            if (relative.find("Data/") != std::string::npos || relative.rfind("BIN", 0) == 0)
                continue;  // the database and its journal change with every row
            // A link (BIN's programs and libraries) by where it points: reading
            // the staged binaries at every look would cost more than the test.
            files[relative] = entry.is_symlink()        ? "-> " + fs::read_symlink(entry.path()).string()
                              : entry.is_regular_file() ? ReadFile(entry.path())
                                                        : std::string("<folder>");
        }
        return files;
    }
    std::vector<std::string> WorkFiles(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(WorkFolder() / folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Whether the tree, the rows and the disk agree for a file: a live row
    // and its disk file while it is in the tree; a DELETED row and its parked
    // copy once it is out.
    void ExpectInStep(int id, const std::string& diskPath)
    {
        const bool bInTree = Node(id) != nullptr;
        const long long nDeleted = Count("SELECT DELETED FROM ZU_WORKAREA WHERE NODE_ID=?", {id}, -1);
        if (bInTree) {
            EXPECT_EQ(nDeleted, 0) << id;
            EXPECT_TRUE(fs::exists(WorkFolder() / diskPath)) << id;
            EXPECT_FALSE(fs::exists(TempFolder() / (std::to_string(id) + ".del"))) << id;
        } else {
            EXPECT_EQ(nDeleted, 1) << id;
            EXPECT_FALSE(fs::exists(WorkFolder() / diskPath)) << id;
            EXPECT_TRUE(fs::exists(TempFolder() / (std::to_string(id) + ".del"))) << id;
        }
    }
    long long Count(const std::string& sql, const CDbParams& params = {}, long long nDefault = 0)
    {
        return m_pDoc->m_database.QueryInt(sql, params, nDefault);
    }
    std::vector<std::string> Recipients(int id)
    {
        std::vector<std::string> ids;
        for (const CDbRow& row :
             m_pDoc->m_database.Query("SELECT RCPT_ID FROM ZU_RecipientAssign WHERE NODE_ID=? ORDER BY RCPT_ID", {id}))
            ids.push_back(row[0].AsText());
        return ids;
    }

    CScriptedFileExistDialogs m_dialogs;
    int m_nSeen = 0;
};

// ---- overwrites by the stored name -------------------------------------------------

TEST_F(WorkAreaStepTest, AFileFoundWithoutRegardToCaseIsOverwrittenUnderItsStoredName)
{
    // Stage A holds "SITE.PDF"; Stage B's "site.pdf" comes onto it.
    AddFile(30, 2, "Old site", "P1/Stage A/SITE.PDF", "SITE.PDF");
    OpenDoc();

    // Copy, attributes kept: the stored file takes the content, none is added.
    m_dialogs.m_bKeep = true;
    ASSERT_EQ(File(6)->CopyTo(Folder(2)), File(30));
    EXPECT_EQ(WorkFiles("P1/Stage A"), std::vector<std::string>{"SITE.PDF"});
    EXPECT_EQ(ReadFile(WorkFolder() / "P1/Stage A/SITE.PDF"), "data of Site plan");

    // Copy, attributes taken: the row and the disk file take the new spelling.
    WriteFile(WorkFolder() / "P1/Stage A/SITE.PDF", "old");
    m_dialogs.m_bKeep = false;
    ASSERT_EQ(File(6)->CopyTo(Folder(2)), File(30));
    EXPECT_EQ(File(30)->m_strFileName, "site.pdf");
    EXPECT_EQ(WorkFiles("P1/Stage A"), std::vector<std::string>{"site.pdf"});
    EXPECT_EQ(ReadFile(WorkFolder() / "P1/Stage A/site.pdf"), "data of Site plan");
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=30 AND FILENAME='site.pdf'"), 1);

    // Move with Yes onto "PLAN.DWG": one file is left, the moved one, under
    // the name its row keeps; the overwritten node has no rows left.
    AddFile(31, 2, "Plan", "P1/Stage A/PLAN.DWG", "PLAN.DWG");
    OpenDoc();
    m_prompter.Answer(IDYES);
    ASSERT_TRUE(File(5)->MoveTo(Folder(2), true));
    Folder(3)->RemoveChild(File(5));
    EXPECT_EQ(WorkFiles("P1/Stage A"), (std::vector<std::string>{"plan.dwg", "site.pdf"}));
    EXPECT_EQ(ReadFile(WorkFolder() / "P1/Stage A/plan.dwg"), "data of plan.dwg");
    EXPECT_EQ(Node(31), nullptr);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=31"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=31"), 0);
    // What the tables say is what a restart finds on disk.
    auto pReloaded = Reload();
    auto* pPlan = static_cast<CProjectDoc*>(pReloaded->FindNode(5));
    ASSERT_NE(pPlan, nullptr);
    EXPECT_TRUE(fs::exists(pPlan->GetPath(true)));
}

// ---- atomic overwrites -------------------------------------------------------------

TEST_F(WorkAreaStepTest, AFullDiskLeavesTheOverwrittenFileWhole)
{
    const std::string big(2 << 20, 'x');
    WriteFile(WorkFolder() / "P1/Stage B/plan.dwg", big);
    AddFile(30, 2, "plan.dwg", "P1/Stage A/plan.dwg");
    OpenDoc();
    const std::string old = ReadFile(WorkFolder() / "P1/Stage A/plan.dwg");
    {
        CFileSizeLimit full(1 << 20);
        EXPECT_EQ(File(5)->CopyTo(Folder(2)), nullptr);
    }
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8501 - Unable to overwrite file."});
    EXPECT_EQ(ReadFile(WorkFolder() / "P1/Stage A/plan.dwg"), old);
    EXPECT_EQ(WorkFiles("P1/Stage A"), std::vector<std::string>{"plan.dwg"});

    // The profile copy of an import over the profile there.
    CTempDir importDir;
    WriteFile(importDir / "MasterProfile.XML", "<profile>" + big + "</profile>");
    WriteFile(ProfileFolder() / "P1" / "MasterProfile.XML", "<profile>mine</profile>");
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadMemory("<project reference_no=\"P1\" type=\"0\" register_status=\"0\"/>"));
    m_prompter.Clear();
    {
        CFileSizeLimit full(1 << 20);
        EXPECT_FALSE(static_cast<CProject*>(Node(1))->ReadExportXml(&Root(), importDir.Path().string(), doc.Root(),
                                                                    false, true));
    }
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8614 - Failed to copy MasterProfile.XML!"});
    EXPECT_EQ(ReadFile(ProfileFolder() / "P1" / "MasterProfile.XML"), "<profile>mine</profile>");
    EXPECT_EQ(WorkFiles("../ProjectProfile/P1"), std::vector<std::string>{"MasterProfile.XML"});
}

// ---- paths built from rows -----------------------------------------------------------

TEST_F(WorkAreaStepTest, NamesFromRowsThatAreNoPathComponentTouchNothing)
{
    // Files outside the work folder that a bad row could reach.
    WriteFile(m_app.DataRoot() / "outside.txt", "not in the work area");
    WriteFile(m_app.Path() / "x", "beside the installation");
    struct Case {
        const char* what;  // the row's column given the bad value
        std::string value;
    } cases[] = {
        {"FILENAME", "../../outside.txt"}, {"FILENAME", "../../../x"}, {"FILENAME", ""},
        {"FILENAME", (m_app.DataRoot() / "outside.txt").string()}, {"FILENAME", ".."},
        {"NAME", "../x"}, {"NAME", ""}, {"NAME", "/abs"}, {"NAME", ".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + "=\"" + c.value + "\"");
        // Node 8 (a.txt in Sub) gets the bad disk file name, or Sub (7) the bad name.
        if (std::string(c.what) == "FILENAME")
            Exec("UPDATE ZU_WORKFILE SET FILENAME=? WHERE NODE_ID=8", {c.value});
        else
            Exec("UPDATE ZU_WORKAREA SET NAME=? WHERE NODE_ID=7", {c.value});
        OpenDoc();
        const auto before = DiskState();
        CProjectDoc* pBad = File(8);
        ASSERT_NE(pBad, nullptr);
        EXPECT_EQ(pBad->GetPath(true), "");

        using Operation = std::function<bool()>;
        const Operation operations[] = {
            [&] { return Folder(7)->DeleteChild(pBad, true, false, true, true, true, true, false, false); },
            [&] { return Folder(7)->DeleteChild(pBad, true, true, true, false, true, true, true, true); },
            [&] { return pBad->DeleteDiskFile(); },
            [&] { return pBad->CopyTo(Folder(2)) != nullptr; },
            [&] { return pBad->MoveTo(Folder(2), true); },
            [&] { return Folder(3)->DeleteChild(Folder(7), true, false, true, true, true, true, false, false); },
        };
        for (const Operation& operation : operations) {
            m_prompter.Clear();
            m_prompter.Answer(IDYES);  // were the missing-file question asked
            EXPECT_FALSE(operation());
            EXPECT_TRUE(m_prompter.Saw("E8075 - Error accessing table: ZU_WORK")) << m_prompter.Texts().size();
            EXPECT_FALSE(m_prompter.Saw("E8127")) << "asked as if the file were missing";
            EXPECT_EQ(DiskState(), before);
        }
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID IN (7, 8) AND DELETED=0"), 2);

        // A row marked deleted with the bad name is not brought back either.
        Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, DELETED) VALUES (40, 3, ?, 'SF', 1)",
             {c.value});
        Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, DELETED) VALUES (41, 3, 'f', 'FL', 1)");
        Exec("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) VALUES (41, ?)", {c.value});
        WriteFile(TempFolder() / "41.del", "parked");
        const auto parked = DiskState();
        m_prompter.Clear();
        if (std::string(c.what) == "NAME") {
            EXPECT_EQ(Root().UndeleteNode(c.value, 40, 3, "SF"), nullptr);
        } else {
            EXPECT_EQ(Root().UndeleteNode("f", 41, 3, "FL"), nullptr);
        }
        EXPECT_EQ(DiskState(), parked);
        EXPECT_EQ(Node(41), nullptr);
        Exec("DELETE FROM ZU_WORKAREA WHERE NODE_ID IN (40, 41)");
        Exec("DELETE FROM ZU_WORKFILE WHERE NODE_ID=41");
        fs::remove(TempFolder() / "41.del");

        Exec("UPDATE ZU_WORKFILE SET FILENAME='a.txt' WHERE NODE_ID=8");
        Exec("UPDATE ZU_WORKAREA SET NAME='Sub' WHERE NODE_ID=7");
    }
    EXPECT_EQ(ReadFile(m_app.DataRoot() / "outside.txt"), "not in the work area");
    EXPECT_EQ(ReadFile(m_app.Path() / "x"), "beside the installation");

    // A project reference that is no folder name gives no profile path.
    CProject project(60, "P6");
    project.m_strProjectRef = "../P1";
    EXPECT_EQ(project.GetProfilePath(), "");
}

// ---- one step per node ---------------------------------------------------------------

// A folder of six files is deleted plainly, children in order. The first file
// that stays ends the whole delete with one message: the files before it are
// gone (marked, parked), it and every file after it stay with the folder, on
// disk and in the rows, and a restart finds the same.
TEST_F(WorkAreaStepTest, ADeleteStopsAtTheFirstNodeThatStays)
{
    struct Case {
        const char* name;
        int nFolder;                    // its files are nFolder + 1 to nFolder + 6
        std::vector<int> frozen;        // in an outstanding submission
        int nMissing;                   // no disk file (0: none)
        std::vector<std::string> messages;
        int nFirstKept;
    };
    const std::string e8127 = "E8127 - Unable to locate Physical file:\n" + (WorkFolder() / "P1/Missing/f3.txt").string() +
                              "\nDelete file from work area anyway?(File cannot be undeleted)";
    const Case cases[] = {
        {"three of six in an outstanding submission", 40, {42, 44, 46}, 0,
         {"E8522 - f2.txt is readonly, unable to carry out any operation on it."}, 42},
        {"a missing file kept by No", 50, {}, 53, {e8127}, 53},
    };
    for (const Case& c : cases) {
        const std::string folder = c.nMissing != 0 ? "Missing" : "Frozen";
        AddFolder(c.nFolder, 1, folder, true, "P1/" + folder);
        for (int i = 1; i <= 6; ++i)
            AddFile(c.nFolder + i, c.nFolder, "f" + std::to_string(i) + ".txt",
                    "P1/" + folder + "/f" + std::to_string(i) + ".txt");
    }
    OpenDoc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.nMissing != 0 ? "Missing" : "Frozen";
        for (int nId : c.frozen) {
            File(nId)->m_bSelected = true;
            File(nId)->SetCurrentSub(900, false);
        }
        if (c.nMissing != 0)
            fs::remove(WorkFolder() / ("P1/" + folder + "/f" + std::to_string(c.nMissing - c.nFolder) + ".txt"));
        m_prompter.Clear();
        m_prompter.Answer(IDNO);
        EXPECT_FALSE(Node(1)->DeleteChild(Folder(c.nFolder), true, false, true, true, true, true, false, false));
        EXPECT_EQ(m_prompter.Texts(), c.messages);

        std::vector<std::string> kept;
        for (int nId = c.nFirstKept; nId <= c.nFolder + 6; ++nId)
            kept.push_back("f" + std::to_string(nId - c.nFolder) + ".txt");
        ASSERT_NE(Folder(c.nFolder), nullptr);
        EXPECT_EQ(ChildNames(Folder(c.nFolder)), kept);
        EXPECT_EQ(Count("SELECT DELETED FROM ZU_WORKAREA WHERE NODE_ID=?", {c.nFolder}, -1), 0);
        for (int nId = c.nFolder + 1; nId <= c.nFolder + 6; ++nId) {
            const std::string path = "P1/" + folder + "/f" + std::to_string(nId - c.nFolder) + ".txt";
            if (nId == c.nMissing) {
                EXPECT_NE(Node(nId), nullptr);
                EXPECT_EQ(Count("SELECT DELETED FROM ZU_WORKAREA WHERE NODE_ID=?", {nId}, -1), 0);
                EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=?", {nId}), 1);
                EXPECT_FALSE(fs::exists(TempFolder() / (std::to_string(nId) + ".del")));
            } else {
                ExpectInStep(nId, path);
            }
            EXPECT_EQ(Node(nId) != nullptr, nId >= c.nFirstKept) << nId;
        }
        // A restart loads what the disk and the rows hold.
        auto pReloaded = Reload();
        ASSERT_NE(pReloaded->FindNode(c.nFolder), nullptr);
        EXPECT_EQ(ChildNames(pReloaded->FindNode(c.nFolder)), kept);
    }
}

// Stage B's subtree is deleted plainly (parked, marked), children first: a.txt,
// Sub, then plan.dwg, which is part of a submission. What went before it is
// committed before its message is shown, and that commit fails: everything is
// back in place, in the tree, in the rows and on disk, also after a restart.
TEST_F(WorkAreaStepTest, ADeleteWhoseCommitFailsLeavesDiskAndRowsInStep)
{
    File(5)->m_bSelected = true;
    File(5)->SetCurrentSub(900, false);
    const auto before = DiskState();
    FailStatements("COMMIT");
    EXPECT_FALSE(Node(1)->DeleteChild(Folder(3), true, false, true, true, true, true, false, false));
    EXPECT_EQ(m_prompter.Texts(),
              (std::vector<std::string>{"E8075 - Error accessing table: ZU_WORKAREA",
                                        "E8522 - plan.dwg is readonly, unable to carry out any operation on it."}));
    ExpectInStep(8, "P1/Stage B/Sub/a.txt");
    ExpectInStep(5, "P1/Stage B/plan.dwg");
    ExpectInStep(6, "P1/Stage B/site.pdf");
    EXPECT_NE(Node(7), nullptr);
    EXPECT_EQ(ChildNames(Folder(3)), (std::vector<std::string>{"Sub", "plan.dwg", "Site plan"}));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE DELETED=1"), 0);
    // Nothing set aside is left in the folders.
    EXPECT_EQ(DiskState(), before);

    // A restart loads what the disk holds.
    auto pReloaded = Reload();
    EXPECT_EQ(ChildNames(pReloaded->FindNode(3)), (std::vector<std::string>{"Sub", "plan.dwg", "Site plan"}));
    EXPECT_EQ(ChildNames(pReloaded->FindNode(7)), std::vector<std::string>{"a.txt"});

    // A permanent delete whose commit fails keeps the file and every row.
    File(5)->SetCurrentSub(0, false);
    File(5)->AddRecipient("R1", false);
    FailStatements("COMMIT");
    m_prompter.Clear();
    EXPECT_FALSE(Folder(3)->DeleteChild(File(5), true, true, true, false, true, true, true, true));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_WORKAREA"});
    EXPECT_NE(Node(5), nullptr);
    EXPECT_EQ(ReadFile(WorkFolder() / "P1/Stage B/plan.dwg"), "data of plan.dwg");
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=5"), 1);
    EXPECT_EQ(Recipients(5), std::vector<std::string>{"R1"});
    EXPECT_EQ(WorkFiles("P1/Stage B"), (std::vector<std::string>{"Sub", "plan.dwg", "site.pdf"}));
}

// A long delete commits in batches; when a batch's commit fails, that batch
// comes back whole and the delete ends there: nothing after it goes, so the
// folder keeps every file, on disk and in the rows, also after a restart.
TEST_F(WorkAreaStepTest, ALongDeleteEndsAtTheFirstBatchThatFails)
{
    constexpr int kFiles = 600;
    AddFolder(1000, 1, "Many", true, "P1/Many");
    for (int i = 1; i <= kFiles; ++i)
        AddFile(1000 + i, 1000, "f" + std::to_string(i) + ".txt", "P1/Many/f" + std::to_string(i) + ".txt");
    OpenDoc();
    const auto before = DiskState();
    FailStatements("COMMIT");
    EXPECT_FALSE(Node(1)->DeleteChild(Folder(1000), true, false, true, true, true, true, false, false));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_WORKAREA"});
    EXPECT_EQ(DiskState(), before);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE DELETED=1"), 0);
    ASSERT_NE(Folder(1000), nullptr);
    EXPECT_EQ(ChildNames(Folder(1000)).size(), static_cast<std::size_t>(kFiles));
    auto pReloaded = Reload();
    EXPECT_EQ(ChildNames(pReloaded->FindNode(1000)).size(), static_cast<std::size_t>(kFiles));
}

// Stage B (fixed) has checklist 7, its files plan.dwg and site.pdf an item
// each; Stage A (fixed) has checklist 4. The checklist goes in the folder's
// own step: whatever fails midway, the folder keeps its rows and its checklist
// together, also after a restart; an undelete brings it back without one.
TEST_F(WorkAreaStepTest, AFixedFolderLosesItsChecklistInTheStepOfItsRows)
{
    SetSwitch("CHECKLIST_ON", true);
    Exec("UPDATE ZU_WorkFolder SET CHECKLIST_ID=(CASE NODE_ID WHEN 3 THEN 7 WHEN 2 THEN 4 ELSE 0 END)");
    Exec("INSERT INTO ZU_ChecklistAssign (NODE_ID, ITEM_ID) VALUES (5, 'PLAN'), (6, 'SITE')");
    OpenDoc();
    const auto checklist = [this](int id) {
        return Count("SELECT CHECKLIST_ID FROM ZU_WorkFolder WHERE NODE_ID=?", {id}, -1);
    };
    const auto items = [this] { return Count("SELECT count(*) FROM ZU_ChecklistAssign WHERE NODE_ID IN (5, 6)"); };
    const auto deleteStageB = [this] {
        return Node(1)->DeleteChild(Folder(3), true, false, true, true, true, true, false, false);
    };

    // The commit of the whole delete fails: everything stays, on disk, in the
    // rows and in the tree; a restart finds the same.
    FailStatements("COMMIT");
    EXPECT_FALSE(deleteStageB());
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_WORKAREA"});
    for (bool bRestarted : {false, true}) {
        SCOPED_TRACE(bRestarted ? "after a restart" : "at once");
        if (bRestarted)
            OpenDoc();
        ASSERT_NE(Folder(3), nullptr);
        EXPECT_EQ(ChildNames(Folder(3)), (std::vector<std::string>{"Sub", "plan.dwg", "Site plan"}));
        EXPECT_EQ(checklist(3), 7);
        EXPECT_EQ(items(), 2);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE DELETED=1"), 0);
        EXPECT_EQ(WorkFiles("P1/Stage B"), (std::vector<std::string>{"Sub", "plan.dwg", "site.pdf"}));
    }

    // The folder's own row fails after its checklist was cleared: the folder
    // stays with both (the files before it went in their own steps).
    m_prompter.Clear();
    FailStatements("UPDATE \"ZU_WORKAREA\"", 5);
    EXPECT_FALSE(deleteStageB());
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_WORKAREA"});
    for (bool bRestarted : {false, true}) {
        SCOPED_TRACE(bRestarted ? "after a restart" : "at once");
        if (bRestarted)
            OpenDoc();
        ASSERT_NE(Folder(3), nullptr);
        EXPECT_EQ(Count("SELECT DELETED FROM ZU_WORKAREA WHERE NODE_ID=3"), 0);
        EXPECT_EQ(checklist(3), 7);
        EXPECT_TRUE(fs::is_directory(WorkFolder() / "P1/Stage B"));
    }
    EXPECT_EQ(items(), 0);

    // It goes: its checklist with it. An undelete gives the folder back
    // without one, and so does a restart after that.
    m_prompter.Clear();
    m_pDoc->m_database.SetFaultHook(nullptr);
    EXPECT_TRUE(deleteStageB());
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_EQ(Folder(3), nullptr);
    EXPECT_EQ(Count("SELECT DELETED FROM ZU_WORKAREA WHERE NODE_ID=3"), 1);
    EXPECT_EQ(checklist(3), 0);
    ASSERT_NE(Root().UndeleteNode("Stage B", 3, 1, "FD"), nullptr);
    Exec("UPDATE ZU_WORKAREA SET DELETED=0 WHERE NODE_ID=3");
    OpenDoc();
    ASSERT_NE(Folder(3), nullptr);
    EXPECT_EQ(Folder(3)->GetChecklistId(), 0);
    // Only the folder deleted lost its checklist.
    EXPECT_EQ(checklist(2), 4);
}

// Looks at the database from another connection while a message is shown.
class CStepPeekingPrompter : public CPrompter {
public:
    explicit CStepPeekingPrompter(std::filesystem::path database) : m_database(std::move(database)) { SetPrompter(this); }
    ~CStepPeekingPrompter() override { SetPrompter(nullptr); }
    int Show(const std::string& text, unsigned type, const std::string&) override
    {
        m_texts.push_back(text);
        CDatabase other;
        other.Open(m_database);
        other.GetConnection().exec("PRAGMA busy_timeout=200");
        try {
            other.Execute("INSERT INTO ZU_UserAccount (USER_ID) VALUES (?)", {"other " + std::to_string(m_texts.size())});
            m_bOtherCouldWrite.push_back(true);
        } catch (const CDbException&) {
            m_bOtherCouldWrite.push_back(false);
        }
        return DefaultAnswer(type);
    }
    std::filesystem::path m_database;
    std::vector<std::string> m_texts;
    std::vector<bool> m_bOtherCouldWrite;
};

TEST_F(WorkAreaStepTest, MessagesOfAFailedStepComeAfterItsRollback)
{
    SetSwitch("Recipient_On", true);
    File(5)->AddRecipient("R1", false);
    // A row change that fails: the node is rolled back whole (its file stays
    // in place, its row live) and only then is the table error shown.
    FailStatements("DELETE FROM \"ZU_RecipientAssign\"");
    {
        CStepPeekingPrompter peek(m_app.Database());
        EXPECT_FALSE(Folder(3)->DeleteChild(File(5), true, false, true, true, true, true, false, false));
        EXPECT_EQ(peek.m_texts, std::vector<std::string>{"E8075 - Error accessing table: ZU_RecipientAssign"});
        EXPECT_EQ(peek.m_bOtherCouldWrite, std::vector<bool>{true});
    }
    EXPECT_NE(Node(5), nullptr);
    EXPECT_EQ(Recipients(5), std::vector<std::string>{"R1"});
    ExpectInStep(5, "P1/Stage B/plan.dwg");
    m_pDoc->m_database.SetFaultHook(nullptr);

    // Without a Temp folder nothing can be parked: the first file fails with
    // E8523 after its rollback, and the delete ends there; the folders above
    // it and the files after it stay.
    fs::remove_all(TempFolder());
    CStepPeekingPrompter peek(m_app.Database());
    EXPECT_FALSE(Node(1)->DeleteChild(Folder(3), true, false, true, true, true, true, false, false));
    EXPECT_EQ(peek.m_texts, std::vector<std::string>{"E8523 - Unable to delete file."});
    EXPECT_EQ(peek.m_bOtherCouldWrite, std::vector<bool>{true});
    for (int id : {3, 5, 6, 7, 8}) {
        EXPECT_NE(Node(id), nullptr) << id;
        EXPECT_EQ(Count("SELECT DELETED FROM ZU_WORKAREA WHERE NODE_ID=?", {id}), 0) << id;
    }
    EXPECT_EQ(Recipients(5), std::vector<std::string>{"R1"});
}

TEST_F(WorkAreaStepTest, AFailedRecipientAddKeepsTheOldList)
{
    File(5)->AddRecipient("R1", false);
    File(5)->AddRecipient("R2", false);
    CRecipientList list{new CRecipient("R3"), new CRecipient("R1")};
    FailStatements("INSERT INTO \"ZU_RecipientAssign\"", 2);
    File(5)->SetRecipients(list);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_RecipientAssign"});
    EXPECT_EQ(Recipients(5), (std::vector<std::string>{"R1", "R2"}));

    m_pDoc->m_database.SetFaultHook(nullptr);
    File(5)->SetRecipients(list);
    EXPECT_EQ(Recipients(5), (std::vector<std::string>{"R1", "R3"}));
    FreeRecipientList(list);
}

// ---- row writes that fail --------------------------------------------------------------

TEST_F(WorkAreaStepTest, ANodeWhoseRowIsNotWrittenLeavesTheTreeAndTheDisk)
{
    Exec("INSERT INTO ZU_Folder (FOLDER_NODEID, PARENT_NODEID, NAME, AUTO_CREATABLE, SORT_ORDER, STATUS, SYNC_STATUS) "
         "VALUES (10, 0, 'Design', 1, 1, 'A', 0)");
    CXmlDocument folderElement;
    ASSERT_TRUE(folderElement.LoadMemory("<folder name=\"Imported\" fixed=\"1\"/>"));
    struct Case {
        const char* name;
        const char* failing;  // the statement made to fail
        std::function<CProjectNode*()> run;
        const char* diskPath;  // what the operation would have made
    } cases[] = {
        {"file copy", "INSERT INTO \"ZU_WORKAREA\"", [&] { return File(5)->CopyTo(Folder(2)); }, "P1/Stage A/plan.dwg"},
        {"file copy, file row", "INSERT INTO \"ZU_WORKFILE\"", [&] { return File(5)->CopyTo(Folder(2)); },
         "P1/Stage A/plan.dwg"},
        {"folder copy", "INSERT INTO \"ZU_WORKAREA\"", [&] { return Folder(7)->CopyTo(Folder(2)); }, "P1/Stage A/Sub"},
        {"fixed folders", "INSERT INTO \"ZU_WorkFolder\"",
         [&] {
             Folder(2)->CreateFixedFolders(0);
             return Folder(2)->FindFolder("Design");
         },
         "P1/Stage A/Design"},
        {"imported folder", "INSERT INTO \"ZU_WORKAREA\"",
         [&]() -> CProjectNode* {
             auto pNew = std::make_unique<CProjectFolder>(CProjectManager::GetNextNodeId(), "Imported", WORK_NODE_FOLDER);
             if (!pNew->ReadExportXml(Folder(2), "", folderElement.Root(), true, true)) {
                 EXPECT_EQ(pNew->m_pParent, nullptr);
                 return nullptr;
             }
             return pNew.release();
         },
         "P1/Stage A/Imported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDoc();
        const int nFreeId = CProjectManager::GetNextNodeId();
        FailStatements(c.failing);
        m_prompter.Clear();
        EXPECT_EQ(c.run(), nullptr);
        m_pDoc->m_database.SetFaultHook(nullptr);
        EXPECT_TRUE(m_prompter.Saw("E8075 - Error accessing table:"));
        // No node without its row, nothing on disk, and the id is still free.
        EXPECT_EQ(Node(nFreeId), nullptr);
        EXPECT_EQ(ChildNames(Folder(2)), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(WorkFolder() / c.diskPath));
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=?", {nFreeId}), 0);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=?", {nFreeId}), 0);
        // Done again without the fault, it takes that id, once.
        m_prompter.Clear();
        CProjectNode* pMade = c.run();
        ASSERT_NE(pMade, nullptr);
        EXPECT_EQ(pMade->m_nNodeId, nFreeId);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=?", {nFreeId}), 1);
        EXPECT_TRUE(fs::exists(WorkFolder() / c.diskPath));
        // Back to the small tree for the next case.
        ASSERT_TRUE(Folder(2)->DeleteChildren(true, true, false, true, true, true, true));
    }
}

}  // namespace

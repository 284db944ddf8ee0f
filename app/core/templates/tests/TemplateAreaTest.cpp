// The template area's emptying for a full synchronisation of templates, in a
// transaction of its caller that is rolled back or committed.
#include "TemplateTestSupport.h"

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Clearing the downloaded templates is tested as two separate steps: ClearDownloadedTemplates
// empties rows and trees inside the caller's transaction and hands back a list of local files, and
// RemoveLocalFiles later deletes those files from disk. Populate fills both trees according to the
// switches, and Snapshot records rows and files so that a rollback can be compared with the state
// before. The parameterised tests run once with the switches on and once with them off. A last
// test feeds RemoveLocalFiles a hand-made list.
struct CSwitches {
    bool bPublish;
    bool bRecipient;
    bool bChecklist;
};

class TemplateAreaTest : public TemplateTest, public ::testing::WithParamInterface<CSwitches> {
protected:
    // Both trees with local copies, recipients and checklist assignments of
    // template folders (one in use, one staged) beside a fixed folder's.
    void Populate()
    {
        const CSwitches& s = GetParam();
        // The switches are stored before Reload, so the document is opened with them in force.
        SetSwitch("FormPublish_On", s.bPublish);
        SetSwitch("Recipient_On", s.bRecipient);
        SetSwitch("CHECKLIST_ON", s.bChecklist);
        AddFolder(1, 0, "Forms", "forms");
        AddForm(2, 1, "Plan", "PLAN", "plan.xfdl");
        AddForm(3, 0, "Top", "TOP", "top.xfdl");
        // This form gets no local copy, so it must add neither a file to the list nor a hint.
        AddForm(4, 0, "Remote", "REMOTE", "remote.xfdl");
        AddFolder(11, 0, "Next", "next", 99999, true);
        AddForm(12, 11, "Next plan", "NEXT", "next.xfdl", 1, 99999, true);
        Exec("INSERT INTO ZU_Form_RecipientAssign (NODE_ID, RCPT_ID, STATUS) VALUES (2, 'R1', 'A'), (3, 'R2', 'A')");
        // Only the first assignment has both TYPE 1 and SYNC_STATUS 0. The second differs in its
        // status and the third in its type, so clearing leaves two of the three.
        Exec("INSERT INTO ZU_Folder_ChecklistAssign (CHECKLIST_ID, FOLDER_NODEID, TYPE, SYNC_STATUS) VALUES "
             "(1, 1, 1, 0), (2, 1, 1, 1), (3, 50, 0, 0)");
        Reload();
        AddLocalCopy(2, 1);
        AddLocalCopy(3, 1);
        // A read-only file has to be removable as well.
        fs::permissions(TemplateFolder() / "top.xfdl", fs::perms::owner_read);
        if (s.bPublish)
            AddLocalCopy(12, 1, "next", true);
        m_strTree = Dump(&Root());
    }

    // Row counts of the tables concerned and the local files present.
    std::map<std::string, long long> Snapshot()
    {
        // Table names and file paths share one map, so a single comparison covers the database and
        // the disk. A file counts as 1 when present and 0 when absent.
        std::map<std::string, long long> snap;
        for (const char* table : {"ZU_TemplateArea", "ZU_TemplateArea_Publish", "ZU_TemplateFolder", "ZU_Form",
                                  "ZU_LOCAL_FORM", "ZU_Form_RecipientAssign", "ZU_Folder_ChecklistAssign"})
            snap[table] = Count(std::string("SELECT count(*) FROM ") + table);
        for (const fs::path& file : LocalFiles())
            snap[file.string()] = fs::exists(file) ? 1 : 0;
        return snap;
    }
    // The third path belongs to the staged form and exists only when publishing is on.
    std::vector<fs::path> LocalFiles()
    {
        return {TemplateFolder() / "forms" / "plan.xfdl", TemplateFolder() / "top.xfdl",
                TemplateFolder() / "To_Be_Published" / "next" / "next.xfdl"};
    }

    std::string m_strTree;
};

TEST_P(TemplateAreaTest, ClearDownloadedTemplatesRolledBackKeepsEverything)
{
    Populate();
    const auto before = Snapshot();
    CTemplateLocalFileList files;
    {
        // Leaving this block without Commit rolls the changes back.
        CTransaction transaction(Db());
        m_hints.clear();
        EXPECT_TRUE(Area().ClearDownloadedTemplates(files));
        // The tree in memory is emptied at once, before the outcome of the transaction is known. A
        // rollback does not refill it, which is why LoadAreas follows below.
        EXPECT_EQ(Root().m_pFirstChild, nullptr);
        // One hint for each local copy: forms 2 and 3, and form 12 when publishing is on.
        EXPECT_EQ(m_hints.size(), GetParam().bPublish ? 3U : 2U);
        for (const auto& [nHint, pNode] : m_hints)
            EXPECT_EQ(nHint, HINT_TEMPLATE_FORM_CHANGED);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_Form"), 0);
        // The synchronisation fails here: nothing is committed.
    }
    EXPECT_EQ(files.size(), GetParam().bPublish ? 3U : 2U);
    // The list still names the files after the rollback, but none has been deleted, because
    // clearing only collects them.
    EXPECT_EQ(Snapshot(), before);
    m_pDoc->LoadAreas();
    EXPECT_EQ(Dump(&Root()), m_strTree);
    EXPECT_TRUE(Form(2)->HasLocalCopy());

    // A step that fails midway gives false; rolled back, a restart finds the
    // trees and their local copies as they were.
    Exec("CREATE TRIGGER refuse_form BEFORE DELETE ON ZU_Form BEGIN SELECT RAISE(ABORT, 'refused'); END");
    files.clear();
    {
        CTransaction transaction(Db());
        EXPECT_FALSE(Area().ClearDownloadedTemplates(files));
    }
    EXPECT_EQ(Snapshot(), before);
    // The failing step shows no message; the caller learns of it from the return value alone.
    EXPECT_TRUE(m_prompter.Messages().empty());
    OpenDoc();
    EXPECT_EQ(Dump(&Root()), m_strTree);
    EXPECT_TRUE(Form(2)->HasLocalCopy());
    EXPECT_TRUE(Form(3)->HasLocalCopy());
}

TEST_P(TemplateAreaTest, ClearDownloadedTemplatesCommittedEmptiesWhatWasDownloaded)
{
    Populate();
    const auto before = Snapshot();
    const CSwitches& s = GetParam();
    CTemplateLocalFileList files;
    {
        CTransaction transaction(Db());
        ASSERT_TRUE(Area().ClearDownloadedTemplates(files));
        transaction.Commit();
    }
    // Files cannot be rolled back, so they are deleted only after the commit. Deleted earlier,
    // they would be missing if the rows came back.
    EXPECT_TRUE(Area().RemoveLocalFiles(files));

    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateArea"), 0);
    // With publishing off the staged area keeps its rows, while the folder, form and local form
    // tables are emptied under either setting.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateArea_Publish"), s.bPublish ? 0 : before.at("ZU_TemplateArea_Publish"));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateFolder"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_Form"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_LOCAL_FORM"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_Form_RecipientAssign"), s.bRecipient ? 0 : 2);
    // Only the template folders' assignments in use go.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_Folder_ChecklistAssign"), s.bChecklist ? 2 : 3);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_Folder_ChecklistAssign WHERE TYPE=1 AND SYNC_STATUS=0"),
              s.bChecklist ? 0 : 1);
    for (const fs::path& file : LocalFiles())
        EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_EQ(Root().m_pFirstChild, nullptr);
    // The publish root is examined only when its switch is on.
    if (s.bPublish) {
        EXPECT_EQ(Area().m_pPublishRoot->m_pFirstChild, nullptr);
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

// The test name comes from bPublish alone, so a further set with the same value would need another
// naming rule: names within a suite must be unique.
INSTANTIATE_TEST_SUITE_P(Switches, TemplateAreaTest,
                         ::testing::Values(CSwitches{true, true, true}, CSwitches{false, false, false}),
                         [](const auto& info) { return info.param.bPublish ? "AllOn" : "AllOff"; });

class TemplateLocalFilesTest : public TemplateTest {};

TEST_F(TemplateLocalFilesTest, RemovingTheHandedBackFilesStaysInsideTheTemplateFolder)
{
    const fs::path outside = m_app.Path() / "outside.xfdl";
    WriteFile(outside, "keep");
    WriteFile(TemplateFolder() / "a.xfdl", "a");
    // A folder with content takes the place of the file, so removing it fails.
    WriteFile(TemplateFolder() / "b.xfdl" / "inside", "b");
    const CTemplateLocalFileList files = {
        {(TemplateFolder() / "a.xfdl").string(), "A"},
        {(TemplateFolder() / "b.xfdl").string(), "B"},
        {outside.string(), "Outside"},
        {(TemplateFolder() / "gone.xfdl").string(), "Gone"},
        {"", "No path"},
    };
    // The result is false, yet "a.xfdl" is gone. The single message names B by its label rather
    // than its path; the outside file, the missing file and the empty path raise none.
    EXPECT_FALSE(Area().RemoveLocalFiles(files));
    EXPECT_FALSE(fs::exists(TemplateFolder() / "a.xfdl"));
    EXPECT_TRUE(fs::exists(TemplateFolder() / "b.xfdl" / "inside"));
    EXPECT_EQ(ReadFile(outside), "keep");
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8506 - Unable to remove file 'B'."});
}

}  // namespace

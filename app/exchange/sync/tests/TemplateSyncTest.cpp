// The template kind against the service double: a full run, the forms
// downloaded, a run of the changes that renames and removes folders and local
// copies on disk, and a full run that removes every copy; golden files for the
// tables, the sync log and the disk.
#include "SyncTestSupport.h"

#include "StringUtil.h"
#include "XmlDocument.h"
#include "templates/TemplateArea.h"
#include "templates/TemplateForm.h"

#include <sys/stat.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

const std::vector<std::pair<std::string, std::string>> kTemplateTables = {
    {"ZU_TemplateArea", "SELECT NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SORT_ORDER, STATUS, LAST_UPDATE "
                        "FROM ZU_TemplateArea ORDER BY NODE_ID"},
    {"ZU_TemplateArea_Publish", "SELECT NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SORT_ORDER, STATUS, LAST_UPDATE "
                                "FROM ZU_TemplateArea_Publish ORDER BY NODE_ID"},
    {"ZU_TemplateFolder",
     "SELECT NODE_ID, FOLDER_NAME, EXPAND, CREATABLE, CHECKABLE FROM ZU_TemplateFolder ORDER BY NODE_ID"},
    {"ZU_Form", "SELECT FORM_NODEID, FILENAME, DESCRIPTION, FORM_NAME, FORM_TYPE, LOCATION, URI, SELECTED, "
                "LAST_UPDATE, STATUS FROM ZU_Form ORDER BY FORM_NODEID"},
    {"ZU_LOCAL_FORM", "SELECT FORM_NODEID, FILENAME, LAST_UPDATE, URI FROM ZU_LOCAL_FORM ORDER BY FORM_NODEID"},
    {"ZU_Form_RecipientAssign",
     "SELECT NODE_ID, RCPT_ID, STATUS, LAST_UPDATE FROM ZU_Form_RecipientAssign ORDER BY NODE_ID, RCPT_ID"},
    {"ZU_Folder_ChecklistAssign",
     "SELECT CHECKLIST_ID, FOLDER_NODEID, TYPE, STATUS, LAST_UPDATE, SYNC_STATUS FROM ZU_Folder_ChecklistAssign "
     "ORDER BY TYPE, FOLDER_NODEID, CHECKLIST_ID"},
    {"ZU_Last_Syn_Date", "SELECT SYN_TYPE, LAST_SYN_DATE FROM ZU_Last_Syn_Date ORDER BY SYN_TYPE"},
};

class TemplateSyncTest : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        SetSwitch("FormPublish_On", true);
        SetSwitch("CHECKLIST_ON", true);
        SetSwitch("Recipient_On", true);
    }

    std::string Outcome() { return SyncTest::Outcome(kTemplateTables) + "== disk\n" + Disk(); }

};

TEST_F(TemplateSyncTest, FullChangesAndFullAgainMatchTheGoldenFiles)
{
    // What an earlier synchronisation left: a form with its local copy, a
    // recipient, a template folder's checklist; a fixed folder's stays.
    Exec("INSERT INTO ZU_TemplateArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, STATUS) VALUES (50, 0, 'Gone', 'FL', 'A')");
    Exec("INSERT INTO ZU_Form (FORM_NODEID, FILENAME, URI) VALUES (50, 'gone.xfdl', 1)");
    Exec("INSERT INTO ZU_LOCAL_FORM (FORM_NODEID, FILENAME, URI) VALUES (50, 'gone.xfdl', 1)");
    Exec("INSERT INTO ZU_Form_RecipientAssign (NODE_ID, RCPT_ID, STATUS) VALUES (50, 'R9', 'A')");
    Exec("INSERT INTO ZU_Folder_ChecklistAssign (CHECKLIST_ID, FOLDER_NODEID, TYPE, SYNC_STATUS) VALUES "
         "(7, 70, 0, 0), (8, 60, 1, 0)");
    WriteFile(TemplateFolder() / "gone.xfdl", "old copy");
    fs::permissions(TemplateFolder() / "gone.xfdl", fs::perms::owner_read);
    m_pDoc->LoadAreas();
    ASSERT_NE(Form(50), nullptr);

    m_service->PutSyncFile("TEMPLATELIST", "", Fixture("template_full.xml"));
    m_service->PutSyncFile("TEMPLATELIST", "25/12/2025 14:03:00", Fixture("template_incremental.xml"));
    for (int id : {11, 12, 14})
        m_service->PutForm(id, FormContent(id, id == 11 ? 3 : id == 12 ? 1 : 2));

    m_hints.clear();
    ASSERT_TRUE(Run(ESyncKind::Templates));
    EXPECT_TRUE(MatchesGolden(Outcome(), Golden("template_full.txt")));
    EXPECT_NE(std::find(m_hints.begin(), m_hints.end(), HINT_TEMPLATES_REBUILT), m_hints.end());
    // The trees follow the tables; a node without a type is no node.
    EXPECT_NE(Form(11), nullptr);
    EXPECT_NE(Form(21, true), nullptr);
    EXPECT_EQ(Area().m_pTemplateRoot->FindNode(15), nullptr);
    EXPECT_EQ(Form(50), nullptr);

    // The user downloads three forms: each read-only in its folder.
    for (int id : {11, 12, 14})
        Download(id);
    EXPECT_EQ(Disk(), "building/\nbuilding/old/\nbuilding/old/legacy.xfdl 400 form 14 revision 2\n"
                      "building/plan.xfdl 400 form 11 revision 3\ncover.xfdl 400 form 12 revision 1\n");

    // The service renamed the folder and a form's file, removed a folder with
    // a copy in it, and has a newer revision of the plan.
    m_service->PutForm(11, FormContent(11, 4));
    ASSERT_TRUE(Run(ESyncKind::Templates));
    EXPECT_TRUE(MatchesGolden(Outcome(), Golden("template_incremental.txt")));
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();

    // A full run starts from nothing: every local copy goes.
    ASSERT_TRUE(Run(ESyncKind::Templates, false));
    EXPECT_EQ(Dump("SELECT count(*) FROM ZU_LOCAL_FORM"), "0\n");
    EXPECT_EQ(Disk(), "Building-Works/\n");
    EXPECT_EQ(StoredDate("TEMPLATE"), "2025-12-25 14:03:00");
}

} // namespace

namespace {

// The disk steps of a run of changes: what stands at a target is never
// replaced, a copy that cannot follow loses its row, and names that differ
// only in case are different names on disk.
TEST_F(SyncTest, TemplateDiskStepsNeverReplaceWhatStandsThere)
{
    const struct {
        const char* name;
        const char* folderName;  // the folder's new name in the changes
        const char* fileName;    // the cover's new file name
        const char* occupied;    // made before the run, below the template folder ("" none)
        const char* log;         // the failure lines of the run
        const char* localRows;   // ZU_LOCAL_FORM afterwards
        const char* disk;
    } cases[] = {
        {"renamed", "Building-Works", "cover-v2.xfdl", "", "", "11|plan.xfdl|4\n12|cover-v2.xfdl|1\n",
         "Building-Works/\nBuilding-Works/plan.xfdl 400 form 11 revision 4\ncover-v2.xfdl 400 form 12 revision 1\n"},
        {"case only", "Building", "Cover.xfdl", "", "", "11|plan.xfdl|4\n12|Cover.xfdl|1\n",
         "Building/\nBuilding/plan.xfdl 400 form 11 revision 4\nCover.xfdl 400 form 12 revision 1\n"},
        {"folder taken", "Building-Works", "cover-v2.xfdl", "Building-Works/keep.txt",
         "    Unable to rename template folder: building\n", "12|cover-v2.xfdl|1\n",
         "Building-Works/\nBuilding-Works/keep.txt 644 mine\nbuilding/\nbuilding/old/\n"
         "building/old/legacy.xfdl 400 form 14 revision 2\nbuilding/plan.xfdl 400 form 11 revision 3\n"
         "cover-v2.xfdl 400 form 12 revision 1\n"},
        {"file taken", "Building-Works", "cover-v2.xfdl", "cover-v2.xfdl",
         "    Unable to rename local form: cover.xfdl\n", "11|plan.xfdl|4\n",
         "Building-Works/\nBuilding-Works/plan.xfdl 400 form 11 revision 4\ncover-v2.xfdl 644 mine\n"
         "cover.xfdl 400 form 12 revision 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(TemplateFolder());
        std::filesystem::create_directories(TemplateFolder());
        Exec("DELETE FROM ZU_Last_Syn_Date");
        PrepareTemplates();
        std::string changes = Fixture("template_incremental.xml");
        changes = ReplaceAll(changes, "<folder_name>Building-Works</folder_name>",
                             std::string("<folder_name>") + c.folderName + "</folder_name>");
        changes = ReplaceAll(changes, "<file_name>cover-v2.xfdl</file_name>",
                             std::string("<file_name>") + c.fileName + "</file_name>");
        m_service->PutSyncFile("TEMPLATELIST", "25/12/2025 14:03:00", changes);
        // What no row names goes before a run; the target is taken between the
        // commit and the disk steps.
        SetSyncStepHook([&](ESyncStep step, int) {
            if (step != ESyncStep::Committed || *c.occupied == '\0')
                return;
            WriteFile(TemplateFolder() / c.occupied, "mine");
            std::filesystem::permissions(TemplateFolder() / c.occupied, std::filesystem::perms(0644));
        });

        ASSERT_TRUE(Run(ESyncKind::Templates));
        SetSyncStepHook(nullptr);
        const std::string end = "Sychronize template data end -- successful\n";
        EXPECT_EQ(m_strLog.substr(m_strLog.size() - end.size() - std::string(c.log).size()), c.log + end);
        EXPECT_EQ(Rows("SELECT FORM_NODEID, FILENAME, URI FROM ZU_LOCAL_FORM ORDER BY FORM_NODEID"), c.localRows);
        EXPECT_EQ(Disk(), c.disk);
        EXPECT_TRUE(m_prompter.Messages().empty());
    }
}

} // namespace

namespace {

// The smaller runs of the submission preparation and the template page leave
// the local copies at their revisions; the trees are still rebuilt.
TEST_F(SyncTest, WithoutTheUpdateFlagLocalCopiesStayAtTheirRevision)
{
    // A work file made from the plan at revision 3.
    Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, 'P1', 'PJ'), "
         "(2, 1, 'Forms', 'FD'), (3, 2, 'plan.xfdl', 'FL')");
    Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) VALUES ('P1', 1)");
    Exec("INSERT INTO ZU_WorkFolder (NODE_ID) VALUES (2)");
    Exec("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME, ORG_FILENAME, ORG_URI, UPTODATE) VALUES "
         "(3, 'plan.xfdl', 'PLAN', 3, 1)");
    PrepareTemplates();
    m_pDoc->LoadAreas();
    ASSERT_EQ(Count("SELECT UPTODATE FROM ZU_WORKFILE WHERE NODE_ID=3"), 1);
    m_frame.m_events.clear();
    ASSERT_TRUE(Run(ESyncKind::Templates, true, false));
    EXPECT_EQ(ReadFile(TemplateFolder() / "Building-Works" / "plan.xfdl"), FormContent(11, 3));
    EXPECT_EQ(Rows("SELECT FORM_NODEID, URI FROM ZU_LOCAL_FORM ORDER BY FORM_NODEID"), "11|3\n12|1\n");
    EXPECT_FALSE(Form(11)->IsLocalUpToDate());
    // The work file's template moved on to revision 4.
    EXPECT_EQ(Count("SELECT UPTODATE FROM ZU_WORKFILE WHERE NODE_ID=3"), 0);
    EXPECT_EQ(m_frame.m_events,
              (std::vector<std::string>{"wait: Synchronising template list.\nPlease wait...", "wait hidden",
                                        "wait: Updating template information to database.\nPlease wait...",
                                        "wait: Updating Application.\nPlease wait...", "wait hidden"}));
}

} // namespace

namespace {

// A run ended between its commit and its disk steps: the rows name the new
// folder and file names while the old folders and copies stay on disk. The
// next run first removes what no row names, inside the template folder only,
// and ends as the whole run would have.
TEST_F(SyncTest, WhatAKilledRunLeftGoesWithTheNextRun)
{
    PrepareTemplates();
    ASSERT_TRUE(RunKilledAt(ESyncKind::Templates, [](ESyncStep step, int) { return step == ESyncStep::Committed; }));
    ASSERT_EQ(Disk(), "building/\nbuilding/old/\nbuilding/old/legacy.xfdl 400 form 14 revision 2\n"
                      "building/plan.xfdl 400 form 11 revision 3\ncover.xfdl 400 form 12 revision 1\n");
    // Links out of the template folder: one no row names, one inside an old folder.
    fs::create_directories(m_dir.Path() / "outside" / "deeper");
    WriteFile(m_dir.Path() / "outside" / "deeper" / "precious.txt", "not a template");
    fs::create_directory_symlink(m_dir.Path() / "outside", TemplateFolder() / "outlink");
    fs::create_symlink(m_dir.Path() / "outside" / "deeper" / "precious.txt", TemplateFolder() / "building" / "old" / "file");
    fs::create_directory_symlink(m_dir.Path() / "outside" / "deeper", TemplateFolder() / "building" / "folder");

    ASSERT_TRUE(Run(ESyncKind::Templates));
    EXPECT_EQ(Disk(), "Building-Works/\nBuilding-Works/plan.xfdl 400 form 11 revision 4\ncover-v2.xfdl 400 form 12 revision 1\n");
    EXPECT_EQ(Rows("SELECT FORM_NODEID, FILENAME, URI FROM ZU_LOCAL_FORM ORDER BY FORM_NODEID"),
              "11|plan.xfdl|4\n12|cover-v2.xfdl|1\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(TemplateFolder() / "outlink")));
    EXPECT_EQ(ReadFile(m_dir.Path() / "outside" / "deeper" / "precious.txt"), "not a template");
    EXPECT_TRUE(m_prompter.Messages().empty());
}

} // namespace

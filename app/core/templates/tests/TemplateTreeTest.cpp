// The template trees: loading, paths on disk, rows from the service that must
// not lead outside the template folder, and the look-ups over the tree.
#include "TemplateTestSupport.h"

#include "workarea/ProjectDoc.h"
#include "workarea/ProjectManager.h"
#include "Utility.h"

#include <QUrl>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Checks the template trees by writing rows into the template tables, rebuilding the trees with
// Reload or LoadAreas, and comparing the loaded nodes with the expected order, paths and look-ups.
// Rows have to be in place before the trees are loaded, while the folder attributes and folder
// definitions are read from their tables at the time of the call. The second half puts revisions
// into both trees and checks that the form index, the tree search and the work files' flags agree
// on what is up to date. The tests share the document and the prompter of TemplateTest, so an
// unexpected message shows up in the prompter's record.
class TemplateTreeTest : public TemplateTest {};

// The rows are added out of order on purpose, so the expected text can come only from the loader's
// sorting. The inactive row 5 and row 6 with the unknown type XX must drop out without a message.
TEST_F(TemplateTreeTest, LoadOrderFoldersFirstThenBySortOrderAndName)
{
    // The blanks around the name must be gone after loading, as the expected tree shows plain
    // Forms.
    AddFolder(1, 0, "  Forms  ", "forms", 5);
    AddForm(2, 0, "Beta form", "B", "b.xfdl", 1, 1);
    AddForm(3, 0, "Alpha form", "A", "a.xfdl", 1, 1);
    // Sort order 0 is lower than the 5 of Forms, yet the group comes after the folders: being a
    // folder counts before the sort order.
    AddRow(4, 0, "Zeta group", "FG", 0);
    AddForm(5, 0, "Old", "O", "o.xfdl", 1, 0);
    Exec("UPDATE ZU_TemplateArea SET STATUS='D' WHERE NODE_ID=5");
    AddRow(6, 0, "Odd", "XX", 0);
    AddForm(7, 1, "Inner", "I", "i.xfdl", 1, 2);
    // Sub has sort order 9 and Inner has 2, but Sub still comes first inside Forms because it is a
    // folder.
    AddFolder(8, 1, "Sub", "sub", 9);
    AddRow(9, 0, "Late folder", "FD");
    // The type in lower case must be taken as a folder too; with equal sort orders the name then
    // puts it after Late folder.
    AddRow(10, 0, "lower", "fd");
    AddForm(11, 0, "Next form", "N", "n.xfdl", 1, 0, true);
    Reload();

    EXPECT_EQ(Dump(&Root()), "Forms[Sub Inner] Late folder lower Zeta group Alpha form Beta form");
    EXPECT_EQ(Node(1)->m_nNodeType, TEMPLATE_NODE_FOLDER);
    EXPECT_EQ(Node(4)->m_nNodeType, TEMPLATE_NODE_GROUP);
    EXPECT_NE(dynamic_cast<CTemplateFormGroup*>(Node(4)), nullptr);
    EXPECT_NE(dynamic_cast<CTemplateForm*>(Node(3)), nullptr);
    EXPECT_EQ(Root().m_strName, "Template Area");
    // Without FormPublish_On the tree to be published is neither made nor read.
    EXPECT_EQ(Area().m_pPublishRoot, nullptr);

    // The switch is read when the trees are loaded, so it takes a Reload before the second root
    // exists.
    SetSwitch("FormPublish_On", true);
    Reload();
    ASSERT_NE(Area().m_pPublishRoot, nullptr);
    EXPECT_EQ(Area().m_pPublishRoot->m_strName, "To_be_published");
    EXPECT_TRUE(Area().m_pPublishRoot->m_bPublish);
    EXPECT_EQ(Dump(Area().m_pPublishRoot), "Next form");

    // LoadTrees adds to what the roots hold; the document's reload does not.
    Area().LoadTrees();
    // The single row 11 now appears twice, which is why Reload calls ClearTrees first.
    EXPECT_EQ(Dump(Area().m_pPublishRoot), "Next form Next form");
    // Loading twice shows that LoadAreas starts from empty trees: a second pass that only added
    // would double the names as above.
    m_pDoc->LoadAreas();
    m_pDoc->LoadAreas();
    EXPECT_EQ(Dump(&Root()), "Forms[Sub Inner] Late folder lower Zeta group Alpha form Beta form");
    EXPECT_EQ(Dump(Area().m_pPublishRoot), "Next form");
    EXPECT_TRUE(m_prompter.Messages().empty());
}

// Each node is asked for its path below its own tree's folder and for its full path. The disk path
// is built from FOLDER_NAME and FILENAME, not from the node names, so the two are given different
// texts here.
TEST_F(TemplateTreeTest, PathsFollowTheFolderNamesOnDisk)
{
    SetSwitch("FormPublish_On", true);
    AddFolder(1, 0, " Node name ", "Disk name");
    AddForm(2, 1, "Plan", "PLAN", "plan.xfdl");
    AddForm(3, 0, "Top", "TOP", "top.xfdl");
    // A group has no folder of its own. Its path is that of the folder around it with a closing
    // slash, here Disk name/.
    AddRow(4, 1, "Group", "FG");
    AddFolder(11, 0, "Next", "Next", 99999, true);
    AddForm(12, 11, "Next form", "NEXT", "next.xfdl", 1, 99999, true);
    AddForm(13, 0, "Publish top", "PT", "p.xfdl", 1, 99999, true);
    AddFolder(14, 0, "Same name", "To_Be_Published", 99999, true);
    Reload();

    const std::string t = TemplateFolder().string();
    const struct {
        int id;
        bool publish;
        const char* relative;
        std::string full;
    } cases[] = {
        {0, false, "", t},
        {0, true, "", t + "/To_Be_Published"},
        {3, false, "top.xfdl", t + "/top.xfdl"},
        {1, false, "Disk name", t + "/Disk name"},
        {2, false, "Disk name/plan.xfdl", t + "/Disk name/plan.xfdl"},
        {4, false, "Disk name/", t + "/Disk name/"},
        {13, true, "p.xfdl", t + "/To_Be_Published/p.xfdl"},
        {12, true, "Next/next.xfdl", t + "/To_Be_Published/Next/next.xfdl"},
        // Only the published tree may not use the other tree's folder.
        {14, true, "To_Be_Published", t + "/To_Be_Published/To_Be_Published"},
    };
    // Id 0 finds the root itself, whose relative path is empty. For id 12 the relative path is
    // Next/next.xfdl, and the full path puts To_Be_Published in front of it because the node hangs
    // in the publish tree.
    for (const auto& c : cases) {
        CTemplateNode* pNode = Node(c.id, c.publish);
        ASSERT_NE(pNode, nullptr) << c.id;
        EXPECT_EQ(pNode->GetPath(false), c.relative) << c.id;
        EXPECT_EQ(pNode->GetPath(true), c.full) << c.id;
    }
    EXPECT_EQ(Node(1)->m_strName, "Node name");

    // A valid path does not mean that something is there: the folder exists on disk after
    // EnsureFolderExists, and the form after its file is written.
    EXPECT_FALSE(Node(1)->ExistsOnDisk());
    EXPECT_TRUE(Folder(1)->EnsureFolderExists());
    EXPECT_TRUE(fs::is_directory(TemplateFolder() / "Disk name"));
    EXPECT_TRUE(Node(1)->ExistsOnDisk());
    EXPECT_FALSE(Node(2)->ExistsOnDisk());
    WriteFile(TemplateFolder() / "Disk name" / "plan.xfdl", "x");
    EXPECT_TRUE(Node(2)->ExistsOnDisk());
    // A file standing where the folder belongs is not the folder.
    WriteFile(TemplateFolder() / "To_Be_Published", "x");
    // Folder 11 belongs at To_Be_Published/Next, and the file now blocks the first part of that
    // path. The call has to report this by its result, without a message.
    EXPECT_FALSE(Folder(11, true)->EnsureFolderExists());
    EXPECT_TRUE(m_prompter.Messages().empty());
}

// Records the viewers started and the files handed to the desktop.
class CRecordingShell {
public:
    // Both hooks capture this, so the recorder must stay where it was built and outlive any
    // opening of a form. Returning true tells the caller that the start worked, and no real
    // program runs.
    CRecordingShell()
    {
        SetViewerStarter([this](const std::string& program, const std::vector<std::string>& args) {
            std::string line = program;
            for (const std::string& arg : args)
                line += " | " + arg;
            m_opened.push_back(line);
            return true;
        });
        SetDesktopOpener([this](const QUrl& url) {
            m_opened.push_back(url.toLocalFile().toStdString());
            return true;
        });
    }
    // Empty functions take the hooks out again; otherwise later tests would call into a destroyed
    // recorder.
    ~CRecordingShell()
    {
        SetViewerStarter({});
        SetDesktopOpener({});
    }
    std::vector<std::string> m_opened;
};

// The bad rows stay visible in the tree, but asking for their disk path fails, and every action on
// them must stop at that point. Real files are placed where the bad names point, so that a wrong
// step would show as an opened, changed or missing file.
TEST_F(TemplateTreeTest, HostileRowsLeadNowhereOutsideTheTemplateFolder)
{
    // From the Template folder, ../../work/x climbs to the parent of the data root, and ..\work\x
    // climbs to the data root itself. A file x is put at both targets.
    const fs::path outside = m_app.Path() / "work";
    WriteFile(outside / "x", "not a form");
    WriteFile(m_app.DataRoot() / "work" / "x", "not a form");
    fs::create_directories(m_app.Path() / "elsewhere");
    WriteFile(m_app.Path() / "elsewhere" / "f.xfdl", "not a form");
    // The name linked is harmless as text. That it leads to elsewhere can be found out only by
    // looking at the disk.
    fs::create_directory_symlink(m_app.Path() / "elsewhere", TemplateFolder() / "linked");

    AddFolder(1, 0, "Up", "..");
    AddForm(2, 1, "Below up", "F2", "x");
    AddFolder(3, 0, "Slash", "a/b");
    AddFolder(4, 0, "Empty", "");
    // This is the publish tree's folder name in other case. In the main tree it must be refused
    // whatever the case, as the two trees would otherwise share files.
    AddFolder(5, 0, "Other tree", "to_be_published");
    AddForm(6, 5, "In other tree", "F6", "y.xfdl");
    AddForm(7, 0, "Climber", "F7", "../../work/x");
    AddForm(8, 0, "Back", "F8", "..\\work\\x");
    AddForm(9, 0, "Control", "F9", "a\tb.xfdl");
    AddFolder(10, 0, "Linked", "linked");
    AddForm(11, 10, "Through link", "F11", "f.xfdl");
    // A row that is its own parent, a loop of two rows out of reach of the
    // root, and a loop back to the top from below.
    AddFolder(20, 20, "Self", "self");
    AddFolder(21, 22, "Loop a", "la");
    AddFolder(22, 21, "Loop b", "lb");
    AddFolder(23, 0, "Loop", "loop");
    AddFolder(24, 23, "Inner", "inner");
    // A second row with the id 23, now below its own child 24. AddRow is used because the folder's
    // attribute row was already written above. The loader must not enter 23 again, or it would
    // never come to an end.
    AddRow(23, 24, "Loop again", "FD");
    AddForm(25, 24, "Fine", "F25", "fine.xfdl");
    Reload();

    // The sort orders are all equal, so names decide within folders and forms. Self, Loop a and
    // Loop b are missing because no chain of parents leads from them to the root.
    EXPECT_EQ(Dump(&Root()), "Empty Linked[Through link] Loop[Inner[Fine]] Other tree[In other tree] Slash Up[Below up] "
                             "Back Climber Control");
    // The rows are inserted directly because AddLocalCopy asserts that the form has a disk path,
    // and these forms have none.
    Exec("INSERT INTO ZU_LOCAL_FORM (FORM_NODEID, FILENAME, URI) VALUES (7, '../../work/x', 1), (8, 'x', 1), "
         "(11, 'f.xfdl', 1)");

    // The scripted download notes the id before it does anything else, so an empty m_asked later
    // proves that Download gave up before asking for the file.
    CScriptedDownloads downloads(*m_pDoc);
    CRecordingShell shell;
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        CTemplateNode* pNode = Node(id);
        ASSERT_NE(pNode, nullptr) << id;
        std::string path;
        // Folders and forms alike must fail here; the calls further down depend on this answer.
        EXPECT_FALSE(pNode->GetDiskPath(path)) << id;
        EXPECT_FALSE(pNode->ExistsOnDisk()) << id;
        if (id != 10 && id != 11) {
            // The path of a link is only found unsafe on disk; the others have none at all.
            EXPECT_EQ(pNode->GetPath(true), "") << id;
        }
        if (pNode->IsFolder()) {
            EXPECT_FALSE(static_cast<CTemplateFolder*>(pNode)->EnsureFolderExists()) << id;
            continue;
        }
        auto* pForm = static_cast<CTemplateForm*>(pNode);
        // Clearing in each round lets the next check demand exactly one message for this form,
        // with nothing left from the round before.
        m_prompter.Clear();
        EXPECT_FALSE(pForm->Download(CDateTime(2024, 5, 1)));
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8351 - Unable to download file " + pForm->m_strName + "."});
        // Deleting reports success although there is no usable path: nothing is removed, and it
        // does not count as an error.
        EXPECT_TRUE(pForm->DeleteDiskFile()) << id;
        pForm->Open(false);
        pForm->Open(true);
    }
    EXPECT_TRUE(downloads.m_asked.empty());
    EXPECT_TRUE(shell.m_opened.empty());
    // The loop in the rows does no harm to the nodes that were reached first: folder 23 and form
    // 25 below it keep their normal paths.
    EXPECT_EQ(Folder(23)->GetPath(true), (TemplateFolder() / "loop").string());
    EXPECT_EQ(Form(25)->GetPath(false), "loop/inner/fine.xfdl");

    // Removing the local copies removes their rows; no file outside goes.
    m_prompter.Clear();
    // Rows 7, 8 and 11 have to go even though their files cannot be reached. Keeping them would
    // leave local copies on record that could not be cleared.
    EXPECT_TRUE(Area().RemoveLocalForms());
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_LOCAL_FORM"), 0);
    EXPECT_EQ(ReadFile(outside / "x"), "not a form");
    EXPECT_EQ(ReadFile(m_app.DataRoot() / "work" / "x"), "not a form");
    EXPECT_EQ(ReadFile(m_app.Path() / "elsewhere" / "f.xfdl"), "not a form");
    // The folder named a/b must not have been created as two nested folders.
    EXPECT_FALSE(fs::exists(TemplateFolder() / "a"));
    EXPECT_TRUE(m_prompter.Messages().empty());
}

// Forms are collected through the sub-folders in child order. Folder B stands before the forms of
// A, so b1 and b2 come ahead of a1 and a2, and the group g adds nothing.
TEST_F(TemplateTreeTest, CollectFormsByLocalCopyAndMark)
{
    AddFolder(1, 0, "A", "A");
    AddForm(2, 1, "a1", "A1", "a1.xfdl");
    AddForm(3, 1, "a2", "A2", "a2.xfdl");
    AddFolder(4, 1, "B", "B");
    AddForm(5, 4, "b1", "B1", "b1.xfdl");
    AddForm(6, 0, "t1", "T1", "t1.xfdl");
    AddRow(7, 0, "g", "FG");
    AddForm(8, 4, "b2", "B2", "b2.xfdl");
    Reload();
    // Local copies and the mark need loaded nodes, since AddLocalCopy and Form look the form up in
    // the tree; they therefore follow Reload.
    AddLocalCopy(2, 1);
    AddLocalCopy(5, 1);
    Form(3)->SetSelected(true);

    const struct {
        CTemplateFolder* folder;
        int filter;
        const char* names;
    } cases[] = {
        {&Root(), TEMPLATE_FORMS_ALL, "b1 b2 a1 a2 t1"},
        {&Root(), TEMPLATE_FORMS_LOCAL, "b1 a1"},
        {&Root(), TEMPLATE_FORMS_NOT_LOCAL, "b2 a2 t1"},
        {&Root(), TEMPLATE_FORMS_MARKED, "a2"},
        {Folder(4), TEMPLATE_FORMS_MARKED, ""},
        {Folder(4), TEMPLATE_FORMS_ALL, "b1 b2"},
    };
    for (const auto& c : cases) {
        CTemplateFormList list;
        // The start folder limits the result: a2 is marked, but it lies in A, so collecting marked
        // forms from B gives an empty list.
        c.folder->CollectForms(list, c.filter);
        std::string names;
        for (const CTemplateForm* pForm : list)
            names += (names.empty() ? "" : " ") + pForm->m_strName;
        EXPECT_EQ(names, c.names) << c.folder->m_strName << " " << c.filter;
    }
}

// The search compares the whole form name without regard to case. Searching for plan finds
// nothing, although form 4 has the node name Plan and a form name that begins with it.
TEST_F(TemplateTreeTest, FindFormByNameDepthFirstInChildOrder)
{
    AddFolder(1, 0, "Forms", "forms");
    AddFolder(2, 1, "Deep", "deep");
    AddForm(3, 2, "Deep plan", "PLAN-1", "p1.xfdl", 7);
    AddForm(4, 1, "Plan", "Plan-2", "p2.xfdl");
    AddForm(5, 0, "Top plan", "plan-1", "p3.xfdl", 9);
    AddForm(6, 0, "No row", "x", "x.xfdl");
    // The node stays in the tree without its form row. The searches pass over it and must not
    // raise a message.
    Exec("DELETE FROM ZU_Form WHERE FORM_NODEID=6");
    Reload();

    const struct {
        CTemplateFolder* from;
        const char* name;
        int found;
    } cases[] = {
        {&Root(), "plan-1", 3},  // inside a sub-folder, before the top form of the same name
        {&Root(), "PLAN-2", 4}, {Folder(2), "Plan-2", 0}, {&Root(), "plan", 0}, {&Root(), "", 0},
    };
    for (const auto& c : cases) {
        // Starting at Deep, Plan-2 is not found because it belongs to the parent folder: the
        // search goes down from its start and not up.
        CTemplateForm* pForm = c.from->FindFormByName(c.name);
        EXPECT_EQ(pForm != nullptr ? pForm->m_nNodeId : 0, c.found) << c.name;
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

// The attributes and the definition id are read from the tables on demand. The test covers a
// folder with an attribute row, one without, and finally tables that are gone.
TEST_F(TemplateTreeTest, FolderAttributesAndItsFixedFolderDefinition)
{
    AddFolder(1, 0, "One", "one");
    AddFolder(2, 0, "Two", "two");
    AddFolder(3, 0, "Three", "three");
    AddRow(4, 0, "No attributes", "FD");
    Reload();
    // Folder 1 has one usable row. For folder 2, row 101 is inactive and row 102 has SYNC_STATUS
    // 1, so the answer is 0. Folder 3 has two usable rows, and the lower id 103 is expected.
    Exec("INSERT INTO ZU_Folder (FOLDER_NODEID, ORG_TEMPLATEFOLDER_ID, STATUS, SYNC_STATUS) VALUES "
         "(100, 1, 'A', 0), (101, 2, 'D', 0), (102, 2, 'A', 1), (103, 3, 'A', 0), (104, 3, 'A', 0)");

    const struct {
        CTemplateFolder* folder;
        int definition;
    } cases[] = {{&Root(), 0}, {Folder(1), 100}, {Folder(2), 0}, {Folder(3), 103}, {Folder(4), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.folder->GetFolderDefinitionId(), c.definition) << c.folder->m_strName;

    CTemplateFolder* pOne = Folder(1);
    EXPECT_EQ(pOne->GetFolderName(), "one");
    EXPECT_TRUE(pOne->GetCreatable());
    EXPECT_FALSE(pOne->GetCheckable());
    EXPECT_FALSE(pOne->GetExpand());
    pOne->SetExpand(true);
    EXPECT_TRUE(pOne->GetExpand());
    CFieldValue value;
    // Asking for NODE_ID succeeds but hands back an empty value, so the result alone does not tell
    // that there is a value.
    EXPECT_TRUE(pOne->GetFieldValue("NODE_ID", value));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(pOne->SetFieldValue("CHECKABLE", CFieldValue::Bool(true)));
    EXPECT_TRUE(pOne->GetCheckable());
    EXPECT_FALSE(Folder(4)->GetFieldValue("FOLDER_NAME", value));
    // Setting a field must not create the missing attribute row; it returns false without a
    // message, and the count below stays 0.
    EXPECT_FALSE(Folder(4)->SetFieldValue("EXPAND", CFieldValue::Bool(true)));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_TemplateFolder WHERE NODE_ID=4"), 0);
    EXPECT_TRUE(m_prompter.Messages().empty());

    // The node is still loaded, so the empty results show that nothing was cached. Each failed
    // read gives the neutral value and one message naming its table.
    Exec("DROP TABLE ZU_Folder");
    Exec("DROP TABLE ZU_TemplateFolder");
    EXPECT_EQ(pOne->GetFolderDefinitionId(), 0);
    EXPECT_EQ(pOne->GetFolderName(), "");
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"E8075 - Error accessing table: ZU_FOLDER",
                                                            "E8075 - Error accessing table: ZU_TemplateFolder"}));
}

}  // namespace

namespace {

// Sets up both trees with form names that differ in case and occur more than once, so that the
// revision compared depends on which form is found first.
class TemplateCheckTest : public TemplateTest {
protected:
    // Published: Forms[Deep[PLAN r7] Plan-2 r1] plan r9, Old (inactive) r1;
    // to be published: NEXT r4, plan r8.
    void AddTrees()
    {
        // The switch must be on before Reload, or the publish tree would not exist and the tests
        // would use a null root.
        SetSwitch("FormPublish_On", true);
        AddFolder(1, 0, "Forms", "forms");
        AddFolder(2, 1, "Deep", "deep");
        AddForm(3, 2, "Deep plan", "PLAN", "p1.xfdl", 7);
        AddForm(4, 1, "Plan two", "Plan-2", "p2.xfdl", 1);
        AddForm(5, 0, "Top plan", "plan", "p3.xfdl", 9);
        AddForm(6, 0, "Old", "OLD", "old.xfdl", 1);
        Exec("UPDATE ZU_TemplateArea SET STATUS='D' WHERE NODE_ID=6");
        AddForm(11, 0, "Next", "NEXT", "next.xfdl", 4, 99999, true);
        AddForm(12, 0, "Next plan", "plan", "np.xfdl", 8, 99999, true);
        Reload();
    }
};

// With true as its last argument IsCurrent looks at the published tree, with false at either tree.
// Revision 9 of plan is not current, although Top plan has it: the search meets Deep plan with
// revision 7 first. Revision 8 is current only through the publish tree.
TEST_F(TemplateCheckTest, TheFormIndexAnswersAsTheSearchOfEachTree)
{
    AddTrees();
    const CTemplateFormIndex index(Area());
    ASSERT_TRUE(index.IsValid());
    const struct {
        const char* name;
        int uri;
        bool published;
        bool current;
    } cases[] = {
        {"", 0, true, true},        {"Plan", 7, true, true},    {"plan", 9, false, false},
        {"PLAN", 8, false, true},   {"plan-2", 1, true, true},  {"NEXT", 4, false, true},
        {"next", 3, false, false},  {"OLD", 1, false, false},   {"nothing", 0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(index.IsCurrent(c.name, c.uri, true), c.published) << c.name << " " << c.uri;
        EXPECT_EQ(index.IsCurrent(c.name, c.uri, false), c.current) << c.name << " " << c.uri;
        // The same answers from the search of the loaded trees.
        const CTemplateForm* pPublished = Root().FindFormByName(c.name);
        const CTemplateForm* pNext = Area().m_pPublishRoot->FindFormByName(c.name);
        const bool bPublished = pPublished != nullptr && pPublished->GetUri(false) == c.uri;
        const bool bNext = pNext != nullptr && pNext->GetUri(false) == c.uri;
        // An empty name is left out of the comparison: the index calls a file without a template
        // current, while the tree search finds no form for it.
        if (*c.name != '\0') {
            EXPECT_EQ(bPublished, c.published) << c.name;
            EXPECT_EQ(bPublished || bNext, c.current) << c.name;
        }
    }
}

// The stored flags of a to d start out as the opposite of the right answer, so the refresh has to
// change each of them and send a hint for it.
TEST_F(TemplateCheckTest, RefreshingTheWorkFilesFlagsFollowsTheTrees)
{
    AddTrees();
    Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, 'P1', 'PJ'), "
         "(2, 1, 'a.xfdl', 'FL'), (3, 1, 'b.xfdl', 'FL'), (4, 1, 'c.xfdl', 'FL'), (5, 1, 'd.xfdl', 'FL'), "
         "(6, 1, 'e.xfdl', 'FL')");
    // a: current in the published tree; b: current only in the tree to be
    // published; c: outdated; d: no template; e: no file row.
    Exec("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME, ORG_FILENAME, ORG_URI, UPTODATE) VALUES "
         "(2, 'a.xfdl', 'plan', 7, 0), (3, 'b.xfdl', 'PLAN', 8, 0), (4, 'c.xfdl', 'Plan-2', 0, 1), "
         "(5, 'd.xfdl', '', 0, 0)");
    m_pDoc->LoadAreas();
    auto* pWorkArea = static_cast<CProjectManager*>(m_pDoc->m_pWorkArea);
    // Hints collected while the areas were loaded would spoil the comparison below.
    m_hints.clear();
    pWorkArea->RefreshUpToDateFlags();
    const auto rows = Db().Query("SELECT NODE_ID, UPTODATE FROM ZU_WORKFILE ORDER BY NODE_ID");
    std::string flags;
    for (const CDbRow& row : rows)
        flags += std::to_string(row[0].AsInteger()) + ":" + std::to_string(row[1].AsInteger()) + " ";
    // File c holds revision 0 while Plan-2 is at 1, so its flag falls to 0. File d names no
    // template and counts as up to date.
    EXPECT_EQ(flags, "2:1 3:1 4:0 5:1 ");
    std::vector<int> changed;
    for (const auto& [nHint, pNode] : m_hints) {
        EXPECT_EQ(nHint, HINT_WORK_NODE_CHANGED);
        changed.push_back(pNode->m_nNodeId);
    }
    // Sorting keeps the check independent of the order in which the refresh visits the files.
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<int>{2, 3, 4, 5, 6}));
    // Each file's own check gives the same answers.
    for (int id : {2, 3, 4, 5})
        EXPECT_EQ(static_cast<CProjectDoc*>(pWorkArea->FindNode(id))->IsTemplateCurrent(),
                  Count("SELECT UPTODATE FROM ZU_WORKFILE WHERE NODE_ID=?", {id}) != 0)
            << id;

    // A second refresh changes nothing (the file without a row reads as not up
    // to date each time); a template table that cannot be read changes no flag.
    m_hints.clear();
    pWorkArea->RefreshUpToDateFlags();
    EXPECT_EQ(m_hints, (std::vector<std::pair<int, CNode*>>{{HINT_WORK_NODE_CHANGED, pWorkArea->FindNode(6)}}));
    m_hints.clear();
    // Without the form table no revision can be compared. The three flags set before must survive,
    // and the failure is reported once for the whole refresh, not once for each file.
    Exec("DROP TABLE ZU_Form");
    pWorkArea->RefreshUpToDateFlags();
    EXPECT_TRUE(m_hints.empty());
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE UPTODATE=1"), 3);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_Form"});
}

}  // namespace

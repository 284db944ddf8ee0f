// Folder lists and searches, fixed folders from the service's definitions,
// checklist rules, export elements with their readers, the properties page and
// the signing gate of the Work Area.
#include "WorkAreaTestSupport.h"

#include "DateText.h"
#include "DigitalSigner.h"
#include "Utility.h"
#include "ProjectRefRecord.h"
#include "XmlUtility.h"

#include <QObject>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Runs the Work Area's folder, project and root nodes against a test database and a working folder
// on disk. A test writes its rows first and then calls OpenDoc, which loads the tree from them;
// nodes are then reached by id through Folder, File, Node and Root. Results are checked in four
// places: the nodes, the tables, the disk and the messages m_prompter collected. The export tests
// also pass an XML element from a writer back into a reader. Rows changed by SQL after OpenDoc
// reach only code that reads the tables when called, so a test that changes what loaded nodes hold
// opens the document again.
std::vector<std::string> Names(const CWorkFileList& files)
{
    std::vector<std::string> names;
    for (const CProjectDoc* p : files)
        names.push_back(p->m_strName);
    return names;
}

// Each test starts with project 1 holding fixed folders 2 (Stage A) and 3 (Stage B), subfolder 7
// (Sub) inside 3, file 4 in the project itself, files 5 and 6 in folder 3 and file 8 in folder 7.
// Only the rows are prepared here; the test opens the document itself, so it can still add rows
// that the load will pick up.
class WorkAreaFolderTest : public WorkAreaTest {
protected:
    void SetUp() override
    {
        WorkAreaTest::SetUp();
        AddSmallTree();
    }
    // Records the hints the views hear.
    void ListenToViews()
    {
        // Needs an open document, so it comes after OpenDoc. The connection ends with the document
        // object it was made on.
        QObject::connect(m_pDoc.get(), &CPalodinDoc::ViewUpdate,
                         [this](int nHint, CNode* pNode) { m_hints.emplace_back(nHint, pNode); });
    }
    // Hints in the order they arrived. The node pointers are not owned and serve only for
    // comparison.
    std::vector<std::pair<int, CNode*>> m_hints;
};

// Each file but ok.pdf breaks exactly one condition, so a wrong list names the condition that was
// mishandled. One loaded tree serves the whole case table.
TEST_F(WorkAreaFolderTest, FileFiltersAsATable)
{
    // Stage A: one file per reason to fail, and one that passes everything.
    struct FileRow {
        int id;
        const char* name;
        bool selected;
        bool recipient;
        bool upToDate;
        // Any value but 0 marks the file as frozen: the submittable filter drops it, the
        // outstanding filter returns it, and Select All passes it by.
        int currentSub;
    } files[] = {
        {41, "ok.pdf", true, true, true, 0},      {42, "unsel.pdf", false, true, true, 0},
        {43, "norcpt.pdf", true, false, true, 0}, {44, "old.pdf", true, true, false, 0},
        {45, "bad.xyz", true, true, true, 0},     {46, "frozen.pdf", true, true, true, 900},
    };
    // Status 'D' makes xyz a known but inactive type, which is what keeps bad.xyz out of the
    // submittable list.
    Exec("INSERT INTO ZU_FILETYPE (EXTENSION, STATUS) VALUES ('pdf','A'),('xyz','D')");
    Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('R1','Agency One','A')");
    for (const FileRow& f : files) {
        AddFile(f.id, 2, f.name, std::string("P1/Stage A/") + f.name, "", f.selected);
        Exec("UPDATE ZU_WORKFILE SET UPTODATE=? WHERE NODE_ID=?", {f.upToDate, f.id});
        Exec("UPDATE ZU_WORKAREA SET CURRENT_SUB=? WHERE NODE_ID=?", {f.currentSub, f.id});
        if (f.recipient)
            Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (?, 'R1', 0)", {f.id});
    }
    // One level down, to tell recursive calls from flat ones. deep.pdf gets none of the updates
    // above, so it counts as submittable only while AddFile's defaults for UPTODATE and
    // CURRENT_SUB pass.
    AddFolder(47, 2, "Inner", false, "P1/Stage A/Inner");
    AddFile(48, 47, "deep.pdf", "P1/Stage A/Inner/deep.pdf", "", true);
    Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (48, 'R1', 0)");
    OpenDoc();

    using V = std::vector<std::string>;
    const V all = {"bad.xyz", "frozen.pdf", "norcpt.pdf", "ok.pdf", "old.pdf", "unsel.pdf"};
    struct Case {
        // With the checkbox switch off the selection is ignored: the selected filter then returns
        // all six files, and unsel.pdf joins the submittable ones.
        bool checkbox;
        // With recipients off a file needs none, so norcpt.pdf becomes submittable.
        bool recipientOn;
        // The last case passes 4, which is none of the filters used above, and expects an empty
        // list, not an unfiltered one.
        int filter;
        // A recursive list puts the files of subfolders ahead of the folder's own, hence deep.pdf
        // before bad.xyz.
        bool recursive;
        V expected;
    } cases[] = {
        {true, true, WORK_FILES_ALL, false, all},
        {true, true, WORK_FILES_ALL, true, V{"deep.pdf", "bad.xyz", "frozen.pdf", "norcpt.pdf", "ok.pdf", "old.pdf", "unsel.pdf"}},
        {true, true, WORK_FILES_SELECTED, false, V{"bad.xyz", "frozen.pdf", "norcpt.pdf", "ok.pdf", "old.pdf"}},
        {false, true, WORK_FILES_SELECTED, false, all},
        {true, true, WORK_FILES_SUBMITTABLE, false, V{"ok.pdf"}},
        {true, true, WORK_FILES_SUBMITTABLE, true, V{"deep.pdf", "ok.pdf"}},
        {false, true, WORK_FILES_SUBMITTABLE, false, V{"ok.pdf", "unsel.pdf"}},
        {true, false, WORK_FILES_SUBMITTABLE, false, V{"norcpt.pdf", "ok.pdf"}},
        {true, true, WORK_FILES_OUTSTANDING, false, V{"frozen.pdf"}},
        {true, true, 4, true, V{}},
    };
    for (const Case& c : cases) {
        // The document stays open between cases, so this also shows that GetFiles reads both
        // switches at each call and not at load.
        SetSwitch("Workarea_SelFile_Checkbox_On", c.checkbox);
        SetSwitch("Recipient_On", c.recipientOn);
        CWorkFileList list;
        Folder(2)->GetFiles(list, c.recursive, c.filter);
        EXPECT_EQ(Names(list), c.expected) << "filter " << c.filter << " checkbox " << c.checkbox << " recipients "
                                           << c.recipientOn << " recursive " << c.recursive;
    }

    // Only the files lying in the project's own folder without recursion.
    CWorkFileList direct;
    Folder(1)->GetFiles(direct, false, WORK_FILES_ALL);
    EXPECT_EQ(Names(direct), V{"readme.txt"});

    // Select All leaves the frozen file alone.
    Exec("UPDATE ZU_WORKAREA SET SELECTED=0");
    // The nodes still hold the selection they were loaded with; loading again brings them in line
    // with the cleared column.
    OpenDoc();
    Folder(1)->SelectAllFiles();
    // The one unselected row is file 46. The files without a recipient, out of date or of an
    // inactive type are selected all the same: only being frozen holds a file back here. The count
    // covers the whole table, so it also proves that the call went into subfolders and saved each
    // flag.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_TYPE='FL' AND SELECTED=0"), 1);
    EXPECT_FALSE(File(46)->m_bSelected);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(WorkAreaFolderTest, FolderListsAndSearches)
{
    // Folder 2 stays unselected, so the selected filter has something to leave out at the top
    // level.
    Exec("UPDATE ZU_WORKAREA SET SELECTED=1 WHERE NODE_ID IN (3, 7)");
    OpenDoc();
    CWorkFolderList folders;
    Root().GetFolders(folders, true, WORK_FOLDERS_ALL);
    EXPECT_TRUE(folders.empty());  // projects are neither listed nor descended
    Folder(1)->GetFolders(folders, true, WORK_FOLDERS_ALL);
    // Each folder is followed by what lies inside it, so 7 comes after its parent 3. The folder
    // asked is not part of its own list.
    EXPECT_EQ(folders, (CWorkFolderList{Folder(2), Folder(3), Folder(7)}));
    folders.clear();
    Folder(1)->GetFolders(folders, true, WORK_FOLDERS_SELECTED);
    EXPECT_EQ(folders, (CWorkFolderList{Folder(3), Folder(7)}));
    folders.clear();
    // Folder 7 is selected too but lies inside 3, so the flat call must not reach it.
    Folder(1)->GetFolders(folders, false, WORK_FOLDERS_SELECTED);
    EXPECT_EQ(folders, CWorkFolderList{Folder(3)});

    // Files by their disk name, folders by their node name, without case.
    EXPECT_TRUE(Folder(3)->FileExists("SITE.PDF"));
    // File 6 has the node name "Site plan" and the disk name site.pdf; only the second one is
    // searched.
    EXPECT_FALSE(Folder(3)->FileExists("Site plan"));
    EXPECT_EQ(Folder(3)->FindFile("Plan.DWG"), File(5));
    EXPECT_TRUE(Folder(3)->FolderExists("sub"));
    EXPECT_EQ(Folder(3)->FindFolder("SUB"), Folder(7));
    EXPECT_FALSE(Folder(3)->FolderExists("plan.dwg"));
    // The path is relative to the folder asked, and either slash separates its parts.
    EXPECT_EQ(Folder(1)->FindFileByPath("Stage B\\Sub\\a.txt"), File(8));
    EXPECT_EQ(Folder(1)->FindFileByPath("Stage B/site.pdf"), File(6));
    // A leading separator is not skipped: the same file is found by the next call, which lacks it.
    EXPECT_EQ(Folder(1)->FindFileByPath("\\readme.txt"), nullptr);
    EXPECT_EQ(Folder(1)->FindFileByPath("readme.txt"), File(4));
    // A missing folder on the way ends the search. It must not fall back to the readme.txt that
    // the starting folder does hold.
    EXPECT_EQ(Folder(1)->FindFileByPath("Nowhere\\readme.txt"), nullptr);

    // A folder is the lowest fixed one when it is fixed itself and has no fixed folder below it;
    // an ordinary subfolder does not count against it.
    EXPECT_TRUE(Folder(3)->IsLowestFixedFolder());  // Sub is not fixed
    EXPECT_FALSE(Folder(1)->IsLowestFixedFolder());
    EXPECT_FALSE(Folder(7)->IsLowestFixedFolder());
}

TEST_F(WorkAreaFolderTest, FixedFoldersFromTheServiceDefinitions)
{
    // Three of these eight rows become folders: Survey (sort order 1), Design (2) and Drawings
    // inside Design. Inactive has status 'D' and takes its active child down with it, Manual is
    // not auto-creatable, and Changed has SYNC_STATUS 1. The last row reuses id 10 below 12, which
    // would loop 10, 12, 10 without end if it were followed.
    Exec("INSERT INTO ZU_Folder (FOLDER_NODEID, PARENT_NODEID, NAME, CHECKABLE, AUTO_CREATABLE, SORT_ORDER, STATUS, "
         "SYNC_STATUS) VALUES "
         "(10, 0, 'Design', 1, 1, 2, 'A', 0),"
         "(11, 0, 'Survey', 0, 1, 1, 'A', 0),"
         "(12, 10, 'Drawings', 1, 1, 1, 'A', 0),"
         "(13, 0, 'Inactive', 0, 1, 3, 'D', 0),"
         "(14, 13, 'Below inactive', 0, 1, 1, 'A', 0),"
         "(15, 0, 'Manual', 0, 0, 4, 'A', 0),"
         "(16, 11, 'Changed', 0, 1, 1, 'A', 1),"
         "(10, 12, 'Again', 0, 1, 1, 'A', 0)");  // leads back to Design: not followed
    AddProject(50, "P2", "P2");
    OpenDoc();
    auto* pProject = Folder(50);
    // 0 is the parent id the top-level definitions carry, so creation begins with those and works
    // downwards.
    pProject->CreateFixedFolders(0);
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_EQ(ChildNames(pProject), (std::vector<std::string>{"Survey", "Design"}));
    auto* pDesign = pProject->FindFolder("Design");
    ASSERT_NE(pDesign, nullptr);
    EXPECT_EQ(ChildNames(pDesign), std::vector<std::string>{"Drawings"});
    auto* pDrawings = pDesign->FindFolder("Drawings");
    EXPECT_TRUE(pDrawings->m_bFixed);
    // The folder remembers the id of its definition, which is separate from its own node id.
    // Checklists are later looked up by this id.
    EXPECT_EQ(pDrawings->GetOriginalNodeId(), 12);
    EXPECT_EQ(pDrawings->GetOriginalName(), "Drawings");
    EXPECT_EQ(pDrawings->GetFrom(), 1);
    EXPECT_TRUE(pDrawings->IsCheckable());
    EXPECT_FALSE(pProject->FindFolder("Survey")->IsCheckable());
    EXPECT_TRUE(fs::is_directory(WorkFolder() / "P2/Design/Drawings"));
    // P1 already had two fixed folders; the other three are the new ones. The folder table below
    // starts from three because Sub has a row there as well.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_TYPE='FD'"), 2 + 3);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WorkFolder"), 3 + 3);

    // They load back as fixed folders.
    auto pReloaded = Reload();
    // The reloaded tree has nodes of its own, so the folder is found by id and not through the
    // pointer from the first tree.
    auto* pLoaded = static_cast<CProjectFolder*>(pReloaded->FindNode(pDrawings->m_nNodeId));
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_TRUE(pLoaded->m_bFixed);

    // A definition whose name is no single folder name stops the creation.
    Exec("INSERT INTO ZU_Folder (FOLDER_NODEID, PARENT_NODEID, NAME, SORT_ORDER) VALUES (20, 0, '../escape', 0)");
    AddProject(60, "P3", "P3");
    OpenDoc();
    Folder(60)->CreateFixedFolders(0);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8544 - Failed to create fixed folders!"});
    EXPECT_FALSE(fs::exists(WorkFolder() / "escape"));
    // Sort order 0 puts the bad definition ahead of Survey, so creation stops before its first
    // folder. This does not show what happens to folders made before a failure.
    EXPECT_EQ(Node(60)->m_pFirstChild, nullptr);
}

TEST_F(WorkAreaFolderTest, ChecklistsAFolderMayTake)
{
    OpenDoc();
    std::vector<int> ids;
    try {
        // The refusal comes as an exception, not as an empty list, so a call that returns normally
        // has to be reported as a failure.
        Folder(7)->GetChecklistIds(ids);
        ADD_FAILURE() << "a subfolder has no checklists";
    } catch (const CTextError& e) {
        EXPECT_EQ(e.Text(), "Folder Error:This folder is not a fixed folder!");
    }
    Folder(2)->GetChecklistIds(ids);  // FROM 0: none, no table touched
    EXPECT_TRUE(ids.empty());
    // FROM 1 says the folder came from a service definition, but no definition id is set yet,
    // which gives the second error.
    Folder(2)->SetFrom(1);
    try {
        Folder(2)->GetChecklistIds(ids);
        ADD_FAILURE() << "no origin id";
    } catch (const CTextError& e) {
        EXPECT_EQ(e.Text(), "Folder Error:Cannot find this stage folder in database!");
    }
    Folder(2)->SetOriginalNodeId(10);
    // For FROM 1 a row counts when TYPE is 0, STATUS is 'A' and SYNC_STATUS is 0. That leaves 7
    // and 3; 5 has the wrong type, 9 is inactive and 8 has a sync status of 1. Since 7 is inserted
    // before 3, the expected {3, 7} also fixes the order by id.
    Exec("INSERT INTO ZU_Folder_ChecklistAssign (CHECKLIST_ID, FOLDER_NODEID, TYPE, STATUS, SYNC_STATUS) VALUES "
         "(7,10,0,'A',0),(3,10,0,'A',0),(5,10,1,'A',0),(9,10,0,'D',0),(8,10,0,'A',1)");
    Folder(2)->GetChecklistIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{3, 7}));
    EXPECT_TRUE(Folder(2)->IsChecklistAllowed(7));
    EXPECT_FALSE(Folder(2)->IsChecklistAllowed(5));
    // FROM 2 reads the rows of TYPE 1 under the same origin id 10, so checklist 5, refused just
    // above, is now allowed.
    Folder(2)->SetFrom(2);  // a template folder's checklists
    EXPECT_TRUE(Folder(2)->IsChecklistAllowed(5));
    EXPECT_TRUE(Folder(2)->HasChecklists());
}

TEST_F(WorkAreaFolderTest, VerifyingAssignmentsRepairsThemAndFindsAnOverfullItem)
{
    // Item ONE takes one file only (ALLOW_MULTIPLE 0), though its pattern would match files 5, 6
    // and 8. LABEL is a heading that takes no files.
    Exec("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION) VALUES (3, 'Plans')");
    Exec("INSERT INTO ZU_Checklist_Item (CHECKLIST_ID, SEQUENCE, ITEM_ID, FILENAME, ALLOW_MULTIPLE) VALUES "
         "(3, 1, 'ONE', '*.dwg;*.pdf;*.txt', 0), (3, 2, 'LABEL', '', 0)");
    Exec("INSERT INTO ZU_Folder_ChecklistAssign (CHECKLIST_ID, FOLDER_NODEID) VALUES (3, 10)");
    OpenDoc();
    // All three values are needed: FROM and the origin id make checklist 3 one the folder may
    // take, and without that the check would clear it, as at the end of this test.
    Folder(3)->SetFrom(1);
    Folder(3)->SetOriginalNodeId(10);
    Folder(3)->SetChecklistId(3);
    Exec("INSERT INTO ZU_ChecklistAssign (NODE_ID, ITEM_ID) VALUES (5, 'ONE'), (8, 'GONE'), (6, 'LABEL')");
    // Removing bad assignments is a repair and not a failure, so the result is still true. Only
    // file 5 with item ONE remains.
    EXPECT_TRUE(Folder(3)->VerifyChecklistAssignments());
    // Assignments to an item the checklist lacks or to a label went.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ChecklistAssign"), 1);

    // File 8 lies in Sub, yet it counts towards the checklist of folder 3. Item ONE now has files
    // 5 and 8 where one is allowed, and the result turns false.
    Exec("INSERT INTO ZU_ChecklistAssign (NODE_ID, ITEM_ID) VALUES (8, 'ONE')");
    EXPECT_FALSE(Folder(3)->VerifyChecklistAssignments());

    // A checklist the folder may no longer take is cleared with its assignments.
    Exec("DELETE FROM ZU_Folder_ChecklistAssign");
    // True again although ONE was overfull a moment ago: with the checklist gone its assignments
    // go too, and nothing is left to exceed.
    EXPECT_TRUE(Folder(3)->VerifyChecklistAssignments());
    EXPECT_EQ(Folder(3)->GetChecklistId(), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ChecklistAssign"), 0);
}

TEST_F(WorkAreaFolderTest, FolderExportElementAndItsReaders)
{
    OpenDoc();
    CProjectFolder* pSource = Folder(3);
    pSource->SetOriginalName("Stage B (service)");
    pSource->SetFrom(1);
    pSource->SetOriginalNodeId(77);
    pSource->SetCheckable(true);

    CXmlDocument doc;
    CXmlNode root = doc.CreateElement("export");
    doc.DocumentNode().AppendChild(root);
    CXmlNode element;
    ASSERT_TRUE(pSource->WriteExportXml("/unused", root, element));
    EXPECT_EQ(element.Parent(), root);
    // The text is compared as a whole, so the order of the attributes is part of what is checked.
    EXPECT_NE(doc.SaveToString(false).find("<folder id=\"3\" name=\"Stage B\" fixed=\"1\" original_name=\"Stage B "
                                           "(service)\" from=\"1\" original_node_id=\"77\" checkable=\"1\"/>"),
              std::string::npos)
        << doc.SaveToString(false);

    // Read back as a new folder below Stage A.
    ListenToViews();
    std::string name;
    GetXmlAttribute(element, "name", name);
    // Made on the heap because the tree takes the node in when the read succeeds. It starts as a
    // plain subfolder; the fixed flag has to come from the element.
    auto* pNew = new CProjectFolder(CProjectManager::GetNextNodeId(), name, WORK_NODE_FOLDER);
    ASSERT_TRUE(pNew->ReadExportXml(Folder(2), "/unused", element, true, true));
    EXPECT_EQ(pNew->m_pParent, Folder(2));
    EXPECT_TRUE(pNew->m_bFixed);
    EXPECT_TRUE(fs::is_directory(WorkFolder() / "P1/Stage A/Stage B"));
    EXPECT_EQ(pNew->GetOriginalName(), "Stage B (service)");
    EXPECT_EQ(pNew->GetFrom(), 1);
    EXPECT_EQ(pNew->GetOriginalNodeId(), 77);
    EXPECT_TRUE(pNew->IsCheckable());
    EXPECT_EQ(m_hints.back(), std::make_pair(int(HINT_WORK_NODE_INSERTED), static_cast<CNode*>(pNew)));

    // Neither new nor update: only the hint.
    pNew->SetFrom(2);
    ASSERT_TRUE(pNew->ReadExportXml(Folder(2), "", element, false, false));
    EXPECT_EQ(pNew->GetFrom(), 2);
    EXPECT_EQ(m_hints.back().first, HINT_WORK_NODE_CHANGED);

    // The older element: "fd" in lower case stays a subfolder; its checklist id is read.
    CXmlDocument old;
    ASSERT_TRUE(old.LoadMemory("<work_folder Name=\"Old\" node_type=\"fd\" From=\"2\" Original_Name=\"Tpl\" "
                               "Original_NodeId=\"5\" Checkable=\"1\" checklist_id=\"4\"/>"));
    auto* pOld = new CProjectFolder(CProjectManager::GetNextNodeId(), "Old", WORK_NODE_FOLDER);
    // The lower-case code matters: "fd" gives a subfolder stored as 'SF', where upper-case 'FD' is
    // the code for a fixed folder.
    ASSERT_TRUE(pOld->ReadWorkFolderXml(Folder(2), "", old.Root(), true, true));
    EXPECT_FALSE(pOld->m_bFixed);
    EXPECT_EQ(pOld->GetFrom(), 2);
    EXPECT_EQ(pOld->GetOriginalName(), "Tpl");
    EXPECT_EQ(pOld->GetChecklistId(), 4);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NAME='Old' AND NODE_TYPE='SF' AND PARENT_NODEID=2"), 1);

    // A name from the file that is not one folder name is refused.
    for (const char* bad : {"..", "a/b", "", "x\\y"}) {
        m_prompter.Clear();
        // On the stack, unlike the nodes above, because a refused node never joins the tree; the
        // null parent below confirms it. The element still carries the valid name "Stage B", so it
        // is the node's own name that is judged.
        CProjectFolder refused(CProjectManager::GetNextNodeId(), bad, WORK_NODE_FOLDER);
        EXPECT_FALSE(refused.ReadExportXml(Folder(2), "", element, true, true)) << bad;
        EXPECT_EQ(refused.m_pParent, nullptr);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8531 - Failed to create new folder!"});
    }
    EXPECT_FALSE(fs::exists(WorkFolder() / "P1/a"));
}

TEST_F(WorkAreaFolderTest, ProjectExportElementAndItsReader)
{
    // SUBMIT_NODE_ID 0 means nothing in the Submitted Area holds the reference, so its row can go
    // when the project is deleted below.
    Exec("UPDATE ZU_ProjectRef SET TYPE=1, REGISTERED=1, REGISTER_DATE='2004-03-07 14:05:09', SUBMIT_NODE_ID=0 "
         "WHERE PROJECT_REF='P1'");
    WriteFile(ProfileFolder() / "P1" / "MasterProfile.XML", "<profile>P1</profile>");
    OpenDoc();
    CTempDir exportDir;

    CXmlDocument doc;
    CXmlNode root = doc.CreateElement("export");
    doc.DocumentNode().AppendChild(root);
    CXmlNode element;
    // A project export has two products: the element below the root and a copy of the profile in
    // the export folder. The reader further down needs both.
    ASSERT_TRUE(Node(1)->WriteExportXml(exportDir.Path().string(), root, element));
    EXPECT_NE(doc.SaveToString(false).find("<project reference_no=\"P1\" type=\"1\" register_status=\"1\" "
                                           "register_date=\"07-Mar-2004 14:05:09\"/>"),
              std::string::npos)
        << doc.SaveToString(false);
    EXPECT_EQ(ReadFile(exportDir.Path() / "MasterProfile.XML"), "<profile>P1</profile>");

    // The project goes, then comes back from its element.
    ASSERT_TRUE(Root().DeleteChild(Node(1), true, true, true, false, true, true, true, true));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef"), 0);
    EXPECT_FALSE(fs::exists(ProfileFolder() / "P1"));
    auto* pProject = new CProject(CProjectManager::GetNextNodeId(), "P1");
    // The node id is new, so the reference row has to be made again and point to this node, which
    // the record check below confirms.
    ASSERT_TRUE(pProject->ReadExportXml(&Root(), exportDir.Path().string(), element, true, true));
    EXPECT_EQ(pProject->m_pParent, &Root());
    EXPECT_EQ(pProject->m_strProjectRef, "P1");
    EXPECT_TRUE(fs::is_directory(WorkFolder() / "P1"));
    EXPECT_EQ(ReadFile(ProfileFolder() / "P1" / "MasterProfile.XML"), "<profile>P1</profile>");
    CProjectRefRecord record;
    ASSERT_TRUE(pProject->GetRecord(record));
    EXPECT_EQ(record.m_nWorkNodeId, pProject->m_nNodeId);
    EXPECT_EQ(record.m_nType, 1);
    EXPECT_TRUE(record.m_bRegistered);
    // The element carries the date as "07-Mar-2004 14:05:09"; it must come back to the second.
    EXPECT_EQ(record.m_dtRegisterDate, CDateTime(2004, 3, 7, 14, 5, 9));
    EXPECT_EQ(record.m_strUpdateFrom, "Import");
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_TYPE='PJ' AND NAME='P1'"), 1);

    // A project whose reference the Submitted Area holds keeps that link.
    Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, SUBMIT_NODE_ID) VALUES ('P5', 12)");
    CXmlDocument other;
    ASSERT_TRUE(other.LoadMemory("<project reference_no=\"P5\" type=\"0\" register_status=\"2\"/>"));
    auto* pP5 = new CProject(CProjectManager::GetNextNodeId(), "P5");
    // The row for P5 exists already. The import fills in its work node and leaves the submit node
    // id 12 alone.
    ASSERT_TRUE(pP5->ReadExportXml(&Root(), exportDir.Path().string(), other.Root(), true, true));
    record = CProjectRefRecord();
    ASSERT_TRUE(pP5->GetRecord(record));
    EXPECT_EQ(record.m_nSubmitNodeId, 12);
    EXPECT_EQ(record.m_nWorkNodeId, pP5->m_nNodeId);
    EXPECT_TRUE(record.m_bRegistered) << "any status but 0 is registered";

    // A reference that is not one folder name is refused before anything is made.
    CProject bad(CProjectManager::GetNextNodeId(), "../P6");
    m_prompter.Clear();
    // The element names the valid reference P5, yet the call is refused: as with folders, the name
    // given to the node decides.
    EXPECT_FALSE(bad.ReadExportXml(&Root(), exportDir.Path().string(), other.Root(), true, true));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8531 - Failed to create new folder!"});
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='../P6'"), 0);

    // Without a profile the export writes no element.
    fs::remove(ProfileFolder() / "P5" / "MasterProfile.XML");
    m_prompter.Clear();
    CXmlNode none;
    const std::size_t nChildren = root.ChildElements().size();
    EXPECT_FALSE(pP5->WriteExportXml(exportDir.Path().string(), root, none));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8614 - Failed to copy MasterProfile.XML!"});
    // A failed export must leave no element behind, or the file would list a project whose profile
    // is absent.
    EXPECT_EQ(root.ChildElements().size(), nChildren);
}

TEST_F(WorkAreaFolderTest, AnyRegisterStatusButZeroIsRegistered)
{
    const struct {
        const char* status;  // nullptr: no attribute
        bool registered;
    } cases[] = {{"1", true}, {"2", true}, {"-1", true}, {"0", false}, {"", false}, {nullptr, false}};
    OpenDoc();
    CTempDir importDir;
    WriteFile(importDir.Path() / "MasterProfile.XML", "<profile/>");
    int n = 0;
    for (const auto& c : cases) {
        // The imports all go into one open document, so each case gets its own reference, R1 to
        // R6.
        const std::string ref = "R" + std::to_string(++n);
        SCOPED_TRACE(c.status != nullptr ? c.status : "no attribute");
        const std::string status = c.status != nullptr ? std::string(" register_status=\"") + c.status + "\"" : "";
        CXmlDocument doc;
        // The date is present in every case, so whether it arrives depends on the status alone.
        ASSERT_TRUE(doc.LoadMemory("<project reference_no=\"" + ref + "\" type=\"0\"" + status +
                                   " register_date=\"07-Mar-2004 14:05:09\"/>"));
        auto* pProject = new CProject(CProjectManager::GetNextNodeId(), ref);
        ASSERT_TRUE(pProject->ReadExportXml(&Root(), importDir.Path().string(), doc.Root(), true, true));
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF=? AND REGISTERED=?",
                        {ref, c.registered ? 1 : 0}),
                  1);
        // The date is taken only for a registered project.
        CProjectRefRecord record;
        ASSERT_TRUE(pProject->GetRecord(record));
        EXPECT_EQ(record.m_dtRegisterDate == CDateTime(2004, 3, 7, 14, 5, 9), c.registered);
    }
}

TEST_F(WorkAreaFolderTest, PropertiesPage)
{
    OpenDoc();
    Folder(3)->SetOriginalName("Stage B (service)");
    CXmlDocument doc;
    Folder(3)->WriteSummaryXml(doc);
    const std::string without = doc.SaveToString(false);
    EXPECT_NE(without.find("<?xml-stylesheet type=\"text/xsl\" href=\"ProjectFolder.xslt\"?>"), std::string::npos);
    // The closing "/>" straight after fixed_folder matters: it proves that no checklist attribute
    // is written while the switch is off.
    EXPECT_NE(without.find("<project_folder name=\"Stage B\" original_name=\"Stage B (service)\" fixed_folder=\"Y\"/>"),
              std::string::npos)
        << without;

    SetSwitch("CHECKLIST_ON", true);
    // With the switch on, a folder without a checklist says "None"; once an id is set, the page
    // shows the checklist's description in place of the id.
    Folder(7)->WriteSummaryXml(doc);
    EXPECT_NE(doc.SaveToString(false).find("fixed_folder=\"N\" checklist=\"None\""), std::string::npos);
    Exec("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION) VALUES (3, 'Plans')");
    Folder(7)->SetChecklistId(3);
    Folder(7)->WriteSummaryXml(doc);
    EXPECT_NE(doc.SaveToString(false).find("checklist=\"Plans\""), std::string::npos);
    EXPECT_EQ(doc.Root().GetName(), "project_folder");
}

TEST_F(WorkAreaFolderTest, SigningChecksTheFilesThenNeedsTheSigner)
{
    // Without the library the run stops at a known message, and the checks that come before the
    // signer can be tested without signing anything.
    fs::remove(m_app.Bin() / kNetrustSignerLibrary);  // no signer installed
    // The name is that of plan.dwg with .ent added, which is what signing plan.dwg would produce.
    AddFile(70, 3, "plan.dwg.ent", "P1/Stage B/plan.dwg.ent");
    OpenDoc();
    // A file and its own signed copy together: the conflict names both.
    EXPECT_FALSE(Root().SignFiles(CWorkFileList{File(5), File(70)}));
    const std::string plan = (WorkFolder() / "P1/Stage B/plan.dwg").string();
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"The selected file \r\n" + plan +
                                                           ".ent\r\nwill conflict with the output of \r\n" + plan +
                                                           "\r\nPlease select the files individually."});
    // An older signed copy: Cancel signs nothing; OK goes on to the signer.
    m_prompter.Clear();
    // The answer is set before the call because the question is asked during it.
    m_prompter.Answer(IDCANCEL);
    EXPECT_FALSE(Root().SignFiles(CWorkFileList{File(5)}));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Signed file already exists, do you want to overwrite?"});
    m_prompter.Clear();
    m_prompter.Answer(IDOK);
    // File 70 is not in the list, but its presence raises the overwrite question for file 5. File
    // 6 has no signed copy, so there is one question and then the signer message.
    EXPECT_FALSE(Root().SignOrExtractFiles(CWorkFileList{File(5), File(6)}, true, false));
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"Signed file already exists, do you want to overwrite?",
                                                            "Please install the Netrust Digital Signer to proceed."}));
    EXPECT_TRUE(fs::exists(plan));
    EXPECT_EQ(File(5)->m_strName, "plan.dwg");
    // An empty list gives false, with nothing to sign.
    EXPECT_FALSE(Root().SignOrExtractFiles(CWorkFileList{}, false, false));
}

}  // namespace

namespace {

TEST_F(WorkAreaFolderTest, ChecklistGoesFirstIntoTheExportElementAndIntoItsFile)
{
    Exec("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION) VALUES (3, 'Plans')");
    Exec("INSERT INTO ZU_Checklist_Item (CHECKLIST_ID, SEQUENCE, ITEM_ID, FILENAME, ALLOW_MULTIPLE) VALUES "
         "(3, 1, 'ONE', '*.dwg', 0)");
    Exec("INSERT INTO ZU_ChecklistAssign (NODE_ID, ITEM_ID) VALUES (5, 'ONE')");
    // Decides whether checklists take part at all; it is on here so that the export includes one.
    SetSwitch("CHECKLIST_ON", true);
    OpenDoc();
    Folder(3)->SetChecklistId(3);

    CXmlDocument doc;
    CXmlNode root = doc.CreateElement("export");
    doc.DocumentNode().AppendChild(root);
    CXmlNode element;
    ASSERT_TRUE(Folder(3)->WriteExportXml("", root, element));
    // The checklist has to be the first child of the folder element, with its items nested inside
    // it.
    const CXmlNode first = element.FirstChildElement();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.GetName(), "checklist");
    EXPECT_EQ(first.GetAttribute("checklist_id").value_or(""), "3");
    EXPECT_EQ(first.FirstChildElement().GetName(), "checklist_item");

    // The checklist file of the folder, and an empty one without a checklist.
    CTempDir dir;
    ASSERT_TRUE(Folder(3)->WriteChecklistXml((dir.Path() / CHECKLIST_FILE_NAME).string()));
    CXmlDocument file;
    ASSERT_TRUE(file.LoadFile(dir.Path() / CHECKLIST_FILE_NAME));
    EXPECT_EQ(file.Root().GetName(), "checklist");
    EXPECT_EQ(file.GetEncoding(), "UTF-8");
    // Folder 2 has no checklist. Writing still succeeds and leaves a file without a root element.
    ASSERT_TRUE(Folder(2)->WriteChecklistXml((dir.Path() / "empty.xml").string()));
    CXmlDocument empty;
    empty.LoadFile(dir.Path() / "empty.xml");
    EXPECT_FALSE(empty.Root());
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(WorkAreaFolderTest, UpToDateFlagsFollowTheTemplates)
{
    // plan.dwg names a template the template area does not hold; site.pdf has none.
    Exec("UPDATE ZU_WORKFILE SET ORG_FILENAME='Form X', UPTODATE=1 WHERE NODE_ID=5");
    // The two files start with the opposite of the flag they should end with, so both must change:
    // 5 from true to false because its template is not found, 6 from false to true because it has
    // none.
    Exec("UPDATE ZU_WORKFILE SET UPTODATE=0 WHERE NODE_ID=6");
    OpenDoc();
    ListenToViews();
    Root().RefreshUpToDateFlags();
    EXPECT_FALSE(File(5)->IsUpToDate());
    EXPECT_TRUE(File(6)->IsUpToDate());
    std::vector<std::pair<int, CNode*>> expected = {{HINT_WORK_NODE_CHANGED, File(5)}, {HINT_WORK_NODE_CHANGED, File(6)}};
    // The order of the hints is not part of the rule, so both lists are sorted before the
    // comparison. Equality also means that exactly two hints came: files 4 and 8, whose flags did
    // not change, sent none.
    std::sort(m_hints.begin(), m_hints.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(m_hints, expected);
}

}  // namespace

// The rules of the checklist assignment without its window: the files a
// folder offers, the stored assignments restored, exact names matched, the
// drop-down's options, "Assign Files", Reset, a change of checklist, strict
// OK and the failures that end the dialog unshown.
#include "AppConfig.h"
#include "Database.h"
#include "FreshAppFolder.h"
#include "PalodinDoc.h"
#include "ScriptedPrompter.h"
#include "UiTestSupport.h"
#include "dialogs/ChecklistAssignModel.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Project P1 with the fixed folder Plans (definition 50, checklists 7 and 8):
// its files in tree order (the subfolder first, then by name): two named
// form.xfdl, a file not marked for submission, notes, a drawing and an empty
// folder.
class ChecklistAssignModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        m_app = std::make_unique<CFreshAppFolder>(true);
        m_config.m_strAppPath = m_app->Path().string();
        CDatabase db;
        db.Open(m_app->Database());
        const auto exec = [&db](const std::string& sql) { db.Execute(sql); };
        exec("UPDATE ZU_System SET ITEM_VALUE='1' WHERE ITEM='Project_On'");
        exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SELECTED) VALUES "
             "(1,0,'P1','PJ',0), (2,1,'Plans','FD',0), (9,2,'Sub','SF',0), (10,2,'Empty','SF',0), "
             "(5,9,'FORM.xfdl','FL',1), (3,2,'site.pdf','FL',1), (4,2,'form.xfdl','FL',1), "
             "(6,2,'notes.txt','FL',1), (7,2,'hidden.pdf','FL',0)");
        exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, TYPE) VALUES ('P1', 1, 0)");
        exec("INSERT INTO ZU_WorkFolder (NODE_ID, ORIGINAL_NAME, ORIGINAL_NODEID, \"FROM\", CHECKLIST_ID) VALUES "
             "(2,'Plans',50,1,0), (9,'Sub',0,0,0), (10,'Empty',0,0,0)");
        for (const char* name : {"FORM.xfdl", "site.pdf", "form.xfdl", "notes.txt", "hidden.pdf"})
            exec(std::string("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) SELECT NODE_ID, NAME FROM ZU_WORKAREA "
                             "WHERE NAME='") + name + "'");
        exec("INSERT INTO ZU_Folder_ChecklistAssign (CHECKLIST_ID, FOLDER_NODEID, TYPE, STATUS, SYNC_STATUS) VALUES "
             "(7, 50, 0, 'A', 0), (8, 50, 0, 'A', 0), (9, 50, 0, 'D', 0)");
        exec("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION, SYNC_STATUS) VALUES "
             "(7, 'Plans checklist', 0), (8, 'Other checklist', 0)");
        exec("INSERT INTO ZU_Checklist_Item (CHECKLIST_ID, SEQUENCE, ITEM_ID, DESCRIPTION, FILENAME, COMPULSORY, "
             "ALLOW_MULTIPLE, SYNC_STATUS) VALUES "
             "(7, 1, 'H1', 'Drawings and forms', '', 0, 0, 0), "
             "(7, 2, 'A1', 'Application form', 'form.xfdl', 1, 0, 0), "
             "(7, 3, 'P1', 'Plans', '*.pdf', 1, 1, 0), "
             "(7, 4, 'N1', 'Notes', '*.txt', 0, 0, 0), "
             "(7, 5, 'X1', 'Drawings in CAD', '*.dwg', 0, 0, 0), "
             "(8, 1, 'O1', 'Anything', '*.*', 0, 1, 0)");
        for (const char* path : {"P1/Plans/Sub/FORM.xfdl", "P1/Plans/site.pdf", "P1/Plans/form.xfdl",
                                 "P1/Plans/notes.txt", "P1/Plans/hidden.pdf"}) {
            fs::create_directories((m_app->DataRoot() / "work" / path).parent_path());
            std::ofstream(m_app->DataRoot() / "work" / path) << "x";
        }
        fs::create_directories(m_app->DataRoot() / "work" / "P1/Plans/Empty");
        m_pDoc = std::make_unique<CPalodinDoc>(m_config);
        SetWorkDocument(m_pDoc.get());
        ASSERT_TRUE(m_pDoc->OnNewDocument());
    }
    void TearDown() override
    {
        SetWorkDocument(nullptr);
        m_pDoc.reset();
    }

    void Exec(const std::string& sql) { m_pDoc->m_database.Execute(sql); }
    CProjectFolder* Folder(int id)
    {
        return static_cast<CProjectFolder*>(static_cast<CProjectManager*>(m_pDoc->m_pWorkArea)->FindNode(id));
    }
    CProjectDoc* File(int id)
    {
        return static_cast<CProjectDoc*>(static_cast<CProjectManager*>(m_pDoc->m_pWorkArea)->FindNode(id));
    }
    // A started model of the folder Plans.
    std::unique_ptr<CChecklistAssignModel> Started(bool bStrict = false)
    {
        auto pModel = std::make_unique<CChecklistAssignModel>();
        pModel->m_pFolder = Folder(2);
        pModel->m_bStrict = bStrict;
        EXPECT_TRUE(pModel->Start());
        return pModel;
    }
    static std::vector<int> Ids(const std::vector<CProjectDoc*>& files)
    {
        std::vector<int> ids;
        for (const CProjectDoc* pFile : files)
            ids.push_back(pFile->m_nNodeId);
        return ids;
    }
    static std::vector<int> ItemFiles(const CChecklistAssignModel& model, int nRow)
    {
        return Ids(model.GetItem(nRow).m_files);
    }

    std::unique_ptr<CFreshAppFolder> m_app;
    CAppConfig m_config;
    std::unique_ptr<CPalodinDoc> m_pDoc;
    CScriptedPrompter m_prompter;
};

// Rows of checklist 7.
enum { kHeadingRow = 0, kFormRow = 1, kPlansRow = 2, kNotesRow = 3, kCadRow = 4 };

TEST_F(ChecklistAssignModelTest, StartRestoresStoredItemsThenMatchesExactNames)
{
    struct Case {
        const char* name;
        int nChecklistId;  // the folder's CHECKLIST_ID
        const char* stored;  // ZU_ChecklistAssign rows
        std::vector<std::vector<int>> files;  // per row of checklist 7
        std::vector<int> free;
    };
    const Case cases[] = {
        // Only the exact name is taken: the first form.xfdl in tree order (the
        // subfolder's comes first), the other stays free like the pdf.
        {"nothing stored", 0, "", {{}, {5}, {}, {}, {}}, {4, 7, 6, 3}},
        // Stored items come back when they still match and take more; a
        // stored item that names another pattern is dropped, and the exact
        // pass does not give a second file to a single-file item.
        {"stored", 7, "('a1',4), ('P1',3), ('N1',6), ('P1',5), ('H1',3)", {{}, {4}, {3}, {6}, {}}, {5, 7}},
        // A stored id of no item, or of a heading, is ignored.
        {"stored elsewhere", 7, "('GONE',6), ('H1',4)", {{}, {5}, {}, {}, {}}, {4, 7, 6, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM ZU_ChecklistAssign");
        if (*c.stored != '\0')
            Exec(std::string("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ") + c.stored);
        Folder(2)->SetChecklistId(c.nChecklistId);
        auto pModel = Started();
        ASSERT_EQ(pModel->GetChecklistId(), 7);
        ASSERT_EQ(pModel->GetRowCount(), 5);
        for (int nRow = 0; nRow < 5; ++nRow)
            EXPECT_EQ(ItemFiles(*pModel, nRow), c.files[nRow]) << nRow;
        EXPECT_EQ(Ids(pModel->GetFreeFiles()), c.free);
    }
}

TEST_F(ChecklistAssignModelTest, OffersLiveWorkFilesMarkedForSubmissionOrNot)
{
    // hidden.pdf, not marked for submission, is offered (OK marks what is
    // assigned); the empty folder is no file, and a file deleted since the
    // tree was read is left out.
    Exec("UPDATE ZU_WORKAREA SET DELETED=1 WHERE NODE_ID=6");
    auto pModel = Started();
    EXPECT_EQ(Ids(pModel->GetFreeFiles()), (std::vector<int>{4, 7, 3}));
    std::vector<CProjectDoc*> available, assigned;
    pModel->GetAssignFilesLists(kPlansRow, available, assigned);
    EXPECT_EQ(Ids(available), (std::vector<int>{7, 3}));
    EXPECT_EQ(ItemFiles(*pModel, kFormRow), (std::vector<int>{5}));
    EXPECT_EQ(pModel->GetFolderText(), "P1/Plans");
}

TEST_F(ChecklistAssignModelTest, RowsShowHeadingsShadingAndTicks)
{
    auto pModel = Started();
    const struct {
        int nRow;
        bool bHeading, bMultiple, bShaded, bTick;
        const char* description;
        const char* fileNames;
        const char* assigned;
    } rows[] = {
        {kHeadingRow, true, false, false, false, "Drawings and forms", "", ""},
        {kFormRow, false, false, false, true, "Application form", "form.xfdl", "FORM.xfdl"},
        {kPlansRow, false, true, true, false, "Plans", "*.pdf", ""},
        {kNotesRow, false, false, false, false, "Notes", "*.txt", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.nRow);
        EXPECT_EQ(pModel->IsHeading(r.nRow), r.bHeading);
        EXPECT_EQ(pModel->IsMultiple(r.nRow), r.bMultiple);
        EXPECT_EQ(pModel->IsShaded(r.nRow), r.bShaded);
        EXPECT_EQ(pModel->HasTick(r.nRow), r.bTick);
        EXPECT_EQ(pModel->GetDescription(r.nRow), r.description);
        EXPECT_EQ(pModel->GetFileNames(r.nRow), r.fileNames);
        EXPECT_EQ(pModel->GetAssignedText(r.nRow), r.assigned);
    }
    // Attaching a file clears the shade and shows the tick; several files
    // show one path below the folder per line.
    pModel->SetAssignedFiles(kPlansRow, {File(3)});
    EXPECT_FALSE(pModel->IsShaded(kPlansRow));
    EXPECT_TRUE(pModel->HasTick(kPlansRow));
    m_prompter.Answer(IDYES);
    ASSERT_TRUE(pModel->ChooseChecklist(1));
    pModel->SetAssignedFiles(0, {File(5), File(3)});
    EXPECT_EQ(pModel->GetAssignedText(0), "Sub\\FORM.xfdl\nsite.pdf");
}

TEST_F(ChecklistAssignModelTest, DropDownOptionsAndChoices)
{
    auto pModel = Started();
    using Options = std::vector<std::pair<std::string, int>>;
    const auto options = [&](int nRow) {
        Options list;
        for (const auto& o : pModel->GetFileOptions(nRow))
            list.emplace_back(o.strText, o.nNodeId);
        return list;
    };
    // Two files of one name show their paths; the item's own file comes after
    // the free ones, "None" last.
    EXPECT_EQ(options(kFormRow), (Options{{"form.xfdl", 4}, {"Sub\\FORM.xfdl", 5}, {"None", 0}}));
    EXPECT_EQ(options(kNotesRow), (Options{{"notes.txt", 6}, {"None", 0}}));
    // No file could be chosen: no "None" either.
    EXPECT_TRUE(options(kCadRow).empty());

    // The other file of the same name is taken by its id, not the first of the name.
    pModel->ChooseFile(kFormRow, 4);
    EXPECT_EQ(ItemFiles(*pModel, kFormRow), (std::vector<int>{4}));
    EXPECT_EQ(Ids(pModel->GetFreeFiles()), (std::vector<int>{7, 6, 3, 5}));
    // Choosing the file the item holds, or one that is not free, changes nothing.
    pModel->ChooseFile(kFormRow, 4);
    pModel->ChooseFile(kNotesRow, 4);
    pModel->ChooseFile(kNotesRow, 999);
    EXPECT_EQ(ItemFiles(*pModel, kFormRow), (std::vector<int>{4}));
    EXPECT_FALSE(pModel->GetItem(kNotesRow).HasFiles());
    // "None" frees the item's file.
    pModel->ChooseFile(kFormRow, 0);
    EXPECT_FALSE(pModel->GetItem(kFormRow).HasFiles());
    EXPECT_TRUE(pModel->IsShaded(kFormRow));
    EXPECT_EQ(Ids(pModel->GetFreeFiles()), (std::vector<int>{7, 6, 3, 5, 4}));
}

TEST_F(ChecklistAssignModelTest, AssignFilesListsAndResult)
{
    auto pModel = Started();
    std::vector<CProjectDoc*> available, assigned;
    pModel->GetAssignFilesLists(kPlansRow, available, assigned);
    // Only the free files the item's patterns take.
    EXPECT_EQ(Ids(available), (std::vector<int>{7, 3}));
    EXPECT_TRUE(assigned.empty());
    pModel->SetAssignedFiles(kPlansRow, {File(3)});
    pModel->GetAssignFilesLists(kPlansRow, available, assigned);
    EXPECT_EQ(Ids(available), (std::vector<int>{7}));
    EXPECT_EQ(Ids(assigned), (std::vector<int>{3}));
    // A node that is not free (another item's) is not taken twice.
    pModel->SetAssignedFiles(kPlansRow, {File(3), File(5)});
    EXPECT_EQ(ItemFiles(*pModel, kPlansRow), (std::vector<int>{3}));
    EXPECT_EQ(ItemFiles(*pModel, kFormRow), (std::vector<int>{5}));
    // Unchecking all returns the files.
    pModel->SetAssignedFiles(kPlansRow, {});
    EXPECT_FALSE(pModel->GetItem(kPlansRow).HasFiles());
    EXPECT_EQ(Ids(pModel->GetFreeFiles()), (std::vector<int>{4, 7, 6, 3}));

    // The "Select All" box follows the rows.
    EXPECT_EQ(CChecklistAssignModel::SelectAllState(0, 3), 0);
    EXPECT_EQ(CChecklistAssignModel::SelectAllState(3, 3), 1);
    EXPECT_EQ(CChecklistAssignModel::SelectAllState(1, 3), 2);
    EXPECT_EQ(CChecklistAssignModel::SelectAllState(0, 0), 0);
}

TEST_F(ChecklistAssignModelTest, ResetFreesEveryItem)
{
    Exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('P1',3), ('N1',6)");
    auto pModel = Started();
    pModel->Reset();
    for (int nRow = 0; nRow < pModel->GetRowCount(); ++nRow)
        EXPECT_FALSE(pModel->GetItem(nRow).HasFiles()) << nRow;
    EXPECT_EQ(Ids(pModel->GetFreeFiles()), (std::vector<int>{4, 7, 5, 3, 6}));
    EXPECT_TRUE(pModel->IsShaded(kFormRow));
    EXPECT_TRUE(pModel->IsShaded(kPlansRow));
}

TEST_F(ChecklistAssignModelTest, ChangeOfChecklistAsksFirst)
{
    Exec("UPDATE ZU_System SET ITEM_VALUE='1' WHERE ITEM='AllowNoneChecklist_On'");
    Exec("INSERT INTO ZU_ChecklistAssign (ITEM_ID, NODE_ID) VALUES ('O1',3)");
    auto pModel = Started();
    ASSERT_EQ(pModel->GetChoices().size(), 3u);
    EXPECT_EQ(pModel->GetChoices()[0].strText, "Plans checklist");
    EXPECT_EQ(pModel->GetChoices()[1].nChecklistId, 8);
    EXPECT_EQ(pModel->GetChoices()[2].strText, "None");
    EXPECT_EQ(pModel->GetChoices()[2].nChecklistId, 0);
    EXPECT_EQ(pModel->GetChoiceIndex(), 0);

    // No keeps the grid and the choice.
    m_prompter.Answer(IDNO);
    EXPECT_FALSE(pModel->ChooseChecklist(1));
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{CChecklistAssignModel::kChangeChecklistText}));
    EXPECT_EQ(pModel->GetChoiceIndex(), 0);
    EXPECT_EQ(pModel->GetChecklistId(), 7);
    EXPECT_EQ(ItemFiles(*pModel, kFormRow), (std::vector<int>{5}));
    // The same entry again asks nothing.
    EXPECT_FALSE(pModel->ChooseChecklist(0));
    EXPECT_EQ(m_prompter.Texts().size(), 1u);

    // Yes shows the new checklist without restoring what is stored ('O1' of
    // site.pdf), every file free again.
    m_prompter.Answer(IDYES);
    EXPECT_TRUE(pModel->ChooseChecklist(1));
    EXPECT_EQ(pModel->GetChoiceIndex(), 1);
    EXPECT_EQ(pModel->GetChecklistId(), 8);
    ASSERT_EQ(pModel->GetRowCount(), 1);
    EXPECT_FALSE(pModel->GetItem(0).HasFiles());
    EXPECT_EQ(pModel->GetFreeFiles().size(), 5u);

    // A checklist whose items cannot be read keeps the rows shown.
    Exec("ALTER TABLE ZU_Checklist_Item RENAME TO Gone");
    m_prompter.Answer(IDYES);
    EXPECT_FALSE(pModel->ChooseChecklist(0));
    EXPECT_TRUE(m_prompter.Saw("E8075 - Error accessing table: ZU_CHECKLIST_ITEM"));
    EXPECT_EQ(pModel->GetChoiceIndex(), 1);
    EXPECT_EQ(pModel->GetChecklistId(), 8);
    EXPECT_EQ(pModel->GetRowCount(), 1);
}

TEST_F(ChecklistAssignModelTest, StrictOkNeedsASatisfiedChecklist)
{
    const std::string e8670 =
        "E8670 - Checklist are not assigned correctly, please assign file(s) listed in the \"FIle Name\" column to "
        "yellow shaded field(s)!";
    EXPECT_EQ(CChecklistAssignModel::kNotAssignedText, e8670);
    auto pFree = Started(false);
    EXPECT_TRUE(pFree->CanClose());
    EXPECT_TRUE(m_prompter.Texts().empty());

    auto pStrict = Started(true);
    EXPECT_FALSE(pStrict->CanClose());  // Plans is compulsory and empty
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{e8670}));
    pStrict->SetAssignedFiles(kPlansRow, {File(3)});
    EXPECT_TRUE(pStrict->CanClose());
    EXPECT_EQ(m_prompter.Texts().size(), 1u);

    CChecklist answer;
    pStrict->TakeChecklist(answer);
    EXPECT_EQ(answer.m_nChecklistId, 7);
    ASSERT_EQ(answer.m_items.size(), 5u);
    EXPECT_EQ(answer.m_pFolder, Folder(2));
    EXPECT_EQ(Ids(answer.m_items[kPlansRow]->m_files), (std::vector<int>{3}));
}

TEST_F(ChecklistAssignModelTest, FailuresEndTheStart)
{
    struct Case {
        const char* name;
        int nFolder;
        const char* sql;
        const char* undo;
        const char* message;
    };
    const Case cases[] = {
        {"subfolder", 9, "", "", "Folder Error:This folder is not a fixed folder!"},
        {"no origin", 2, "UPDATE ZU_WorkFolder SET ORIGINAL_NODEID=0 WHERE NODE_ID=2",
         "UPDATE ZU_WorkFolder SET ORIGINAL_NODEID=50 WHERE NODE_ID=2",
         "Folder Error:Cannot find this stage folder in database!"},
        {"items unreadable", 2, "ALTER TABLE ZU_Checklist_Item RENAME TO Gone",
         "ALTER TABLE Gone RENAME TO ZU_Checklist_Item", "E8075 - Error accessing table: ZU_CHECKLIST_ITEM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter.Clear();
        if (*c.sql != '\0')
            Exec(c.sql);
        CChecklistAssignModel model;
        model.m_pFolder = Folder(c.nFolder);
        EXPECT_FALSE(model.Start());
        ASSERT_EQ(m_prompter.Texts().size(), 1u);
        EXPECT_EQ(m_prompter.Texts()[0], c.message);
        if (*c.undo != '\0')
            Exec(c.undo);
    }
    // A table of file rows that cannot be read keeps every file (E8075 shown once).
    Exec("ALTER TABLE ZU_WORKAREA RENAME TO Gone2");
    m_prompter.Clear();
    auto pModel = Started();
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"E8075 - Error accessing table: ZU_WORKAREA"}));
    EXPECT_EQ(pModel->GetFreeFiles().size() + pModel->GetItem(kFormRow).m_files.size(), 5u);
}

} // namespace

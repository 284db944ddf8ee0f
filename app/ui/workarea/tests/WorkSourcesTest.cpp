// Submitted files, template forms and template folders pasted and dropped into
// the Work Area of the running program.
#include "WorkEditingSupport.h"
#include "templates/TemplateArea.h"
#include "templates/TemplateCommands.h"
#include "templates/TemplateNode.h"
#include "trees/TreePayload.h"
#include "workarea/IncomingFiles.h"
#include "workarea/TemplateCopier.h"

namespace {

// Puts nodes of the submitted and template trees into the Work Area of the started program, then
// compares the tree, the files under the work folder and the database rows. The fixture writes
// rows and source files before Start(), after which Submitted() and Template() find the nodes in
// the document's own trees. Offer() lays such nodes on the clipboard, and the paste runs either as
// the ID_EDIT_PASTE command on the selection or through the editing object with a given folder.
// Answers are queued in m_prompter and m_runner before the step that asks. The last test leaves
// the clipboard out and asks the paste rule directly.
class WorkSourcesTest : public WorkEditingTest {
protected:
    // Submission S123 of P1 with folder Plans: a.dwg (53), new.pdf (54) and
    // A.DWG (55, another spelling of a.dwg).
    void AddSubmitted()
    {
        // A.DWG (55) hangs under a second folder, Other (56), so the two spellings of one name
        // never share a folder on the submitted side.
        Exec("INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SUBMITTED) VALUES "
             "(50,0,'P1','PJ',0), (51,50,'S123','SM',1), (52,51,'Plans','FD',0), (53,52,'a.dwg','FL',0), "
             "(54,52,'new.pdf','FL',0), (56,51,'Other','FD',0), (55,56,'A.DWG','FL',0)");
        Exec("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, SUB_TYPE, SUB_DATE, STATUS, LAST_SUB_USER) "
             "VALUES (51,'S123',1,'2004-03-07 14:05:09','SUCCESS','alice')");
        Exec("INSERT INTO ZU_SUBMITFOLDER (NODE_ID) VALUES (52), (56)");
        // Form A with 3 and Form B with 4 differ on purpose of the checks: a work row's
        // ORG_FILENAME and ORG_URI tell which submitted file it was filled from.
        Exec("INSERT INTO ZU_SUBMITFILE (NODE_ID, FILENAME, REMARKS, ORG_FILENAME, ORG_URI) VALUES "
             "(53,'a.dwg','sent','Form A',3), (54,'new.pdf','',' ',0), (55,'A.DWG','upper','Form B',4)");
        // This UPDATE changes nothing if P1 has no row yet, so the layout with the project must
        // come before AddSubmitted().
        Exec("UPDATE ZU_ProjectRef SET SUBMIT_NODE_ID=50 WHERE PROJECT_REF='P1'");
        const fs::path submit = m_folder.DataRoot() / "submit/P1/S123";
        // Each file has its own content, so reading a work file back shows which source was
        // copied.
        WriteFile(submit / "Plans/a.dwg", "SA");
        WriteFile(submit / "Plans/new.pdf", "SN");
        WriteFile(submit / "Other/A.DWG", "SB");
    }
    // Template folder Forms (101, FOLDER_NAME "forms", creatable) with form
    // Plan (102, local copy) and form Missing (103, no local copy).
    void AddTemplates()
    {
        Exec("INSERT INTO ZU_TemplateArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SORT_ORDER, STATUS) VALUES "
             "(101,0,'Forms','FD',1,'A'), (102,101,'Plan','FL',1,'A'), (103,101,'Missing','FL',2,'A')");
        // FOLDER_NAME is spelt differently from the node's name Forms. The lower-case spelling is
        // the one used for the directory under Template and for the folders that a paste makes.
        Exec("INSERT INTO ZU_TemplateFolder (NODE_ID, FOLDER_NAME, CREATABLE) VALUES (101,'forms',1)");
        Exec("INSERT INTO ZU_Form (FORM_NODEID, FORM_NAME, FILENAME, URI, FORM_TYPE, STATUS) VALUES "
             "(102,'PLANFORM','plan.xfdl',5,'T1','A'), (103,'MISSING','missing.xfdl',1,'T1','A')");
        // Only form 102 gets this row and a file on disk. Form 103 has its ZU_Form row alone,
        // which is what makes it a form without a local copy.
        Exec("INSERT INTO ZU_LOCAL_FORM (FORM_NODEID, FILENAME, URI) VALUES (102,'plan.xfdl',5)");
        WriteFile(m_folder.DataRoot() / "Template/forms/plan.xfdl", "<form/>");
    }
    CNode* Submitted(int id) const { return m_pDoc->m_pSubmittedArea->FindNode(id); }
    CNode* Template(int id) const { return m_pDoc->m_pTemplateArea->m_pTemplateRoot->FindNode(id); }
    // Replaces whatever the clipboard held with nodes of the given area. The clipboard takes
    // ownership of the mime data, so nothing is deleted here.
    void Offer(int nArea, const std::vector<CNode*>& nodes)
    {
        QGuiApplication::clipboard()->setMimeData(BuildTreeMime(nArea, false, TreeEntriesOf(nodes), {}));
    }
};

// The steps share one layout and build on each other: node 4 in Plans is first overwritten under
// its own name, and the later drop then replaces that same node.
TEST_F(WorkSourcesTest, SubmittedFilesPastedAndDropped)
{
    StandardLayout();
    AddFile(9, 6, "new.pdf", "P1/Docs/new.pdf", "old", 7);  // in an outstanding submission
    AddSubmitted();
    Start();
    ASSERT_NE(Submitted(53), nullptr);
    // New in Other: the submitted files' attributes come along.
    Offer(TREE_AREA_SUBMITTED, {Submitted(53), Submitted(54)});
    Select({7});
    ASSERT_TRUE(Enabled(ID_EDIT_PASTE));
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_EQ(Children(7), (std::vector<std::string>{"a.dwg", "new.pdf"}));
    EXPECT_EQ(ReadFile(Work() / "P1/Plans/Other/a.dwg"), "SA");
    // The new id is not known beforehand, so it is read from the tree. The first child is a.dwg,
    // as the list of children just checked shows.
    const int nNew = Node(7)->m_pFirstChild->m_nNodeId;
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=? AND ORG_FILENAME='Form A' AND ORG_URI=3", {nNew}),
              1);
    ExpectInStep(7);
    // Into Plans, which has a.dwg: asked, then overwritten; its name stays.
    m_prompter.Answer(IDYES);
    Offer(TREE_AREA_SUBMITTED, {Submitted(53)});
    Select({2});
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"a.dwg already exists, do you want to overwrite?"});
    EXPECT_EQ(ReadFile(Work() / "P1/Plans/a.dwg"), "SA");
    // The row takes Form A from the submitted file but not its remark 'sent'. The drop further
    // down, where the spelling differs, does bring its remark along.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=4 AND ORG_FILENAME='Form A' AND REMARKS=''"), 1);
    // Into Docs, where new.pdf is part of an outstanding submission.
    m_prompter.Clear();
    Offer(TREE_AREA_SUBMITTED, {Submitted(54)});
    // The target folder is handed over directly, so no Select() comes before this paste.
    Editing().Paste().Paste(Folder(6));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8519 - new.pdf is readonly, unable to drop files."});
    // The old content shows that the refusal came before anything was written over the file.
    EXPECT_EQ(ReadFile(Work() / "P1/Docs/new.pdf"), "old");

    // Dropped on Plans: A.DWG replaces a.dwg, which takes its spelling and
    // remarks; one file is left.
    m_prompter.Clear();
    // The drop is confirmed in a dialog, recorded as 236, so its answer is queued in m_runner,
    // while the paste above took IDYES from m_prompter.
    m_runner.Then([](QDialog&) { return int(QDialog::Accepted); });
    // Unlike clipboard data, this stays with the test, which must keep it alive until DropOn()
    // returns.
    std::unique_ptr<QMimeData> pData(BuildTreeMime(TREE_AREA_SUBMITTED, false, TreeEntriesOf({Submitted(55)}), {}));
    ASSERT_TRUE(Editing().DropOn(2, pData.get()));
    EXPECT_EQ(m_runner.Dialogs(), std::vector<std::string>{"236"});
    EXPECT_EQ(static_cast<CProjectDoc*>(Node(4))->m_strFileName, "A.DWG");
    EXPECT_EQ(ReadFile(Work() / "P1/Plans/A.DWG"), "SB");
    // This can hold only on a file system that tells upper from lower case; elsewhere the path
    // would find A.DWG.
    EXPECT_FALSE(fs::exists(Work() / "P1/Plans/a.dwg"));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=4 AND FILENAME='A.DWG' AND REMARKS='upper' AND "
                    "ORG_FILENAME='Form B'"),
              1);
    ExpectInStep(2);
    // A submitted file whose disk file is gone: the copy message, nothing added.
    fs::remove(m_folder.DataRoot() / "submit/P1/S123/Plans/new.pdf");
    Offer(TREE_AREA_SUBMITTED, {Submitted(54)});
    Editing().Paste().Paste(Folder(3));
    // The messages were last cleared before the drop, so the single text here also shows that the
    // drop itself raised none.
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{WORK_E8511_TEXT});
    EXPECT_EQ(Children(3), std::vector<std::string>{"b.dwg"});
}

TEST_F(WorkSourcesTest, TemplateFormsBecomeWorkFiles)
{
    StandardLayout();
    AddTemplates();
    // With this switch off, a template folder is pasted as the forms it holds and not as a folder.
    SetSwitch("Drag_TemplateFolder_On", "0");
    Start();
    ASSERT_NE(Template(102), nullptr);
    // The folder gives its forms; the one without a local copy is skipped.
    Offer(TREE_AREA_TEMPLATE, {Template(101)});
    Select({7});
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_EQ(Children(7), std::vector<std::string>{"plan.xfdl"});
    const int nNew = Node(7)->m_pFirstChild->m_nNodeId;
    // The form's FORM_NAME, URI and FORM_TYPE become ORG_FILENAME, ORG_URI and ORG_FORM_TYPE,
    // while its FILENAME becomes the name of the work file.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=? AND ORG_FILENAME='PLANFORM' AND ORG_URI=5 AND "
                    "ORG_FORM_TYPE='T1' AND UPTODATE=1",
                    {nNew}),
              1);
    // Overwriting always takes the form's attributes.
    Exec("UPDATE ZU_WORKFILE SET ORG_FILENAME='other', REMARKS='kept?' WHERE NODE_ID=?", {nNew});
    m_runner.Then([](QDialog&) { return int(QDialog::Accepted); });
    Offer(TREE_AREA_TEMPLATE, {Template(102)});
    Select({7});
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    // The row was set to 'other' and 'kept?' by hand, so finding PLANFORM and empty remarks proves
    // that the overwrite wrote both columns.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=? AND ORG_FILENAME='PLANFORM' AND REMARKS=''",
                    {nNew}),
              1);
    // A folder of the form's file name stands in the way.
    fs::create_directories(Work() / "P1/Plans/Sub/plan.xfdl");
    // The directory and the tree node are made separately, so that disk and tree agree on a folder
    // plan.xfdl in Sub.
    Folder(3)->InsertByRule(new CProjectFolder(60, "plan.xfdl", WORK_NODE_FOLDER));
    Offer(TREE_AREA_TEMPLATE, {Template(102)});
    Editing().Paste().Paste(Folder(3));
    // Nothing clears the messages in this test, so this one text also means that the overwrite
    // before it raised no message.
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{
                                      "E8804 - Failed to add file plan.xfdl because there is an existing folder with same name!"});
}

// Copies with the template tree's own command instead of Offer(), so the test covers the whole way
// from one tree's Copy to the other tree's Paste.
TEST_F(WorkSourcesTest, TheTemplateTreesCopyPastesIntoAWorkFolder)
{
    StandardLayout();
    AddTemplates();
    SetSwitch("Drag_TemplateFolder_On", "0");
    Start();
    // A Work Area Copy first: the template tree's Copy takes its place.
    Offer(TREE_AREA_WORK, {Node(4)});
    CTemplateCommands templates(*m_pDoc);
    templates.SetSelection(CTemplateKey{0, 102}, {CTemplateKey{0, 102}});
    templates.OnCopy();
    const CTreeOffer offer = Editing().Clipboard().ReadClipboard();
    EXPECT_EQ(offer.kind, CTreeOffer::OWN);
    // Had the earlier offer of node 4 survived the Copy, the area read back would be
    // TREE_AREA_WORK.
    EXPECT_EQ(offer.nArea, TREE_AREA_TEMPLATE);
    Select({7});
    ASSERT_TRUE(Enabled(ID_EDIT_PASTE));
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_EQ(Children(7), std::vector<std::string>{"plan.xfdl"});
    EXPECT_EQ(ReadFile(Work() / "P1/Plans/Other/plan.xfdl"), "<form/>");
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKFILE WHERE NODE_ID=? AND ORG_FILENAME='PLANFORM'",
                    {Node(7)->m_pFirstChild->m_nNodeId}),
              1);
    ExpectInStep(7);
}

// Rule 0 pastes without a question, 1 asks first and 2 refuses with a message.
// Drag_TemplateFolder_On is not set to 0 here, so the folder arrives as a folder.
TEST_F(WorkSourcesTest, TemplateFoldersFollowAllowAlterFolderStruct)
{
    StandardLayout();
    AddTemplates();
    Start();
    struct Case {
        const char* rule;
        int nAnswer;
        std::vector<std::string> docs;
        std::vector<std::string> messages;
    };
    // All cases paste into the same folder 6, so their order matters. A taken name gets the next
    // number: forms, then forms_0, and after the refused case forms_1.
    const Case cases[] = {
        {"0", 0, {"forms"}, {}},
        {"0", 0, {"forms", "forms_0"}, {}},
        {"1", IDNO, {"forms", "forms_0"}, {WORK_ALTER_STRUCTURE_TEXT}},
        {"1", IDYES, {"forms", "forms_0", "forms_1"}, {WORK_ALTER_STRUCTURE_TEXT}},
        {"2", 0, {"forms", "forms_0", "forms_1"}, {WORK_E8545_TEXT}},
    };
    for (const Case& c : cases) {
        SetSwitch("AllowAlterFolderStruct", c.rule);
        m_prompter.Clear();
        // Zero means that there is no answer to queue. Rule 2 shows a text as well but needs no
        // answer.
        if (c.nAnswer != 0)
            m_prompter.Answer(c.nAnswer);
        Offer(TREE_AREA_TEMPLATE, {Template(101)});
        Select({6});
        // Paste is enabled under rule 2 too; the refusal comes only when the command runs.
        ASSERT_TRUE(Enabled(ID_EDIT_PASTE)) << c.rule;
        Run(ID_EDIT_PASTE);
        EXPECT_EQ(Children(6), c.docs) << c.rule;
        EXPECT_EQ(m_prompter.Texts(), c.messages) << c.rule;
    }
    // Each made folder is a fixed folder from the template folder, with its form.
    auto* pMade = static_cast<CProjectFolder*>(Folder(6)->m_pFirstChild);
    EXPECT_TRUE(pMade->m_bFixed);
    EXPECT_EQ(pMade->GetFrom(), 2);
    EXPECT_EQ(pMade->GetOriginalNodeId(), 101);
    EXPECT_EQ(Children(pMade->m_nNodeId), std::vector<std::string>{"plan.xfdl"});
    // The numbered name is used on disk as well, and the second folder has its own copy of the
    // form.
    EXPECT_TRUE(fs::exists(Work() / "P1/Docs/forms_0/plan.xfdl"));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=? AND NODE_TYPE='FD'", {pMade->m_nNodeId}), 1);
    // A template folder may not go into a subfolder.
    Select({3});
    // The clipboard still holds folder 101 and the rule is still 2, under which folder 6 was
    // enabled, so the target alone makes the difference.
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
}

}  // namespace

namespace {

TEST_F(WorkSourcesTest, CanPasteIntoForSubmittedAndTemplateSources)
{
    StandardLayout();
    // P2 is registered and project 1 of the standard layout is not, which is the difference
    // between the two cases that put a template folder onto a project.
    AddProject(20, "P2", true);
    AddSubmitted();
    AddTemplates();
    Start();
    CWorkClipboard& clip = Editing().Clipboard();
    // Builds the offer by hand, so the result depends on neither the clipboard nor the selection.
    const auto can = [&](int nArea, CNode* pSource, int nTarget) {
        CTreeOffer offer;
        offer.kind = CTreeOffer::OWN;
        offer.nArea = nArea;
        return clip.CanPasteInto(static_cast<CProjectNode*>(Node(nTarget)), offer, {pSource});
    };
    struct Case {
        const char* name;
        const char* projectOn;
        const char* dragFolders;
        int nArea;
        CNode* pSource;
        int nTarget;
        bool bExpected;
    };
    CNode* pSubmitted = Submitted(53);
    CNode* pForm = Template(102);
    CNode* pFolder = Template(101);
    // Several cases differ in one switch only. Folder 101 onto subfolder 3 is refused while
    // folders are dragged as such, and accepted with dragFolders at 0, when it counts as its
    // forms.
    const Case cases[] = {
        {"submitted into a subfolder", "1", "1", TREE_AREA_SUBMITTED, pSubmitted, 3, true},
        {"submitted into a project", "1", "1", TREE_AREA_SUBMITTED, pSubmitted, 1, false},
        {"submitted into the root", "1", "1", TREE_AREA_SUBMITTED, pSubmitted, 0, false},
        {"form into a lowest fixed folder", "1", "1", TREE_AREA_TEMPLATE, pForm, 6, true},
        {"form into a project", "1", "1", TREE_AREA_TEMPLATE, pForm, 1, false},
        {"template folder onto a registered project", "1", "1", TREE_AREA_TEMPLATE, pFolder, 20, true},
        {"template folder onto an unregistered project", "1", "1", TREE_AREA_TEMPLATE, pFolder, 1, false},
        {"template folder onto a fixed folder", "1", "1", TREE_AREA_TEMPLATE, pFolder, 2, true},
        {"template folder onto a subfolder", "1", "1", TREE_AREA_TEMPLATE, pFolder, 3, false},
        {"template folder without projects: root only", "0", "1", TREE_AREA_TEMPLATE, pFolder, 0, true},
        {"template folder without projects: not a folder", "0", "1", TREE_AREA_TEMPLATE, pFolder, 6, false},
        {"folders not dragged: as forms", "1", "0", TREE_AREA_TEMPLATE, pFolder, 3, true},
        {"folders not dragged: not the root", "0", "0", TREE_AREA_TEMPLATE, pFolder, 0, false},
    };
    for (const Case& c : cases) {
        // Both switches are set in every round, so no case depends on the one before it.
        SetSwitch("Project_On", c.projectOn);
        SetSwitch("Drag_TemplateFolder_On", c.dragFolders);
        EXPECT_EQ(can(c.nArea, c.pSource, c.nTarget), c.bExpected) << c.name;
    }
}

}  // namespace

// Checklists: matching file names, completeness, loading, removal, the three
// XML forms and the import of the export form.
#include "workarea/Checklist.h"
#include "ProjectDocTestFixture.h"

#include "Golden.h"
#include "XmlUtility.h"

namespace {

TEST(ChecklistItemTest, MatchesFileAgainstEachPattern)
{
    // A pattern matches without regard to case and also when the file carries a further .ent, as
    // A1-site.dwg.ent does for A1*.dwg. With exactOnly wildcards do not count: *.pdf no longer
    // takes site-plan.pdf, while form.xfdl still takes form.xfdl.ent. Blanks around a pattern are
    // ignored.
    const struct {
        const char* patterns;
        const char* fileName;
        bool exactOnly;
        bool matches;
    } cases[] = {
        {"A1*.dwg; *.pdf", "site-plan.pdf", false, true},
        {"A1*.dwg; *.pdf", "A1-site.dwg.ent", false, true},
        {"A1*.dwg; *.pdf", "a1-SITE.DWG", false, true},
        {"A1*.dwg; *.pdf", "notes.txt", false, false},
        {"A1*.dwg; *.pdf", "site-plan.pdf", true, false},
        {"plan.xfdl;form.xfdl", "FORM.xfdl", true, true},
        {"plan.xfdl;form.xfdl", "form.xfdl.ent", true, true},
        {" *.txt ", "notes.txt", false, true},
        // Empty pieces name nothing, not even an empty name.
        {"a.pdf;;", "", false, false},
        {";", "", true, false},
        {"", "notes.txt", false, false},
    };
    for (const auto& c : cases) {
        CChecklistItem item;
        item.m_strFileNames = c.patterns;
        EXPECT_EQ(item.MatchesFile(c.fileName, c.exactOnly), c.matches) << c.patterns << " / " << c.fileName;
    }
}

TEST(ChecklistItemTest, CompletenessRules)
{
    // Files are only looked at by their node names here.
    CProjectDoc pdf(1, "plan.pdf"), pdf2(2, "more.pdf"), pdf3(3, "last.pdf"), txt(4, "notes.txt");
    // The rules the cases pin down: an item without patterns is a label and satisfied whatever
    // files it has; a compulsory item needs a file; a second file needs the multiple flag; and one
    // file that matches no pattern spoils the item, even beside two that do.
    const struct {
        const char* name;
        const char* patterns;
        bool compulsory;
        bool multiple;
        std::vector<CProjectDoc*> files;
        bool satisfied;
    } cases[] = {
        {"label without files", "", true, false, {}, true},
        {"label with files", "", true, false, {&txt, &pdf}, true},
        {"compulsory, none", "*.pdf", true, false, {}, false},
        {"compulsory, one", "*.pdf", true, false, {&pdf}, true},
        {"compulsory, two", "*.pdf", true, false, {&pdf, &pdf2}, false},
        {"compulsory, one not matching", "*.pdf", true, false, {&txt}, false},
        {"optional, none", "*.pdf", false, true, {}, true},
        {"optional, three matching", "*.pdf", false, true, {&pdf, &pdf2, &pdf3}, true},
        {"optional, one of three not matching", "*.pdf", false, true, {&pdf, &txt, &pdf3}, false},
        {"optional single, two", "*.pdf", false, false, {&pdf, &pdf2}, false},
    };
    for (const auto& c : cases) {
        CChecklistItem item;
        item.m_strFileNames = c.patterns;
        item.m_bCompulsory = c.compulsory;
        item.m_bAllowMultiple = c.multiple;
        item.m_files = c.files;
        EXPECT_EQ(item.IsSatisfied(), c.satisfied) << c.name;
        EXPECT_EQ(item.HasFiles(), !c.files.empty()) << c.name;
    }

    CChecklist checklist;
    EXPECT_TRUE(checklist.IsSatisfied());  // no items
    // The items pile up in one list, so the order matters: the label and the filled compulsory
    // item keep the list satisfied, and the empty compulsory one comes last because from then on
    // the whole list fails. Put earlier, it would make the later expectations wrong.
    for (const auto& c : {cases[1], cases[3], cases[2]}) {
        auto pItem = std::make_unique<CChecklistItem>();
        pItem->m_strFileNames = c.patterns;
        pItem->m_bCompulsory = c.compulsory;
        pItem->m_files = c.files;
        checklist.m_items.push_back(std::move(pItem));
        EXPECT_EQ(checklist.IsSatisfied(), c.satisfied) << c.name;
    }
}

// Checklist 7 with a label and two items, rows of a running synchronisation
// beside them, and a folder Plans whose files are assigned.
class ChecklistTest : public WorkFileAreaTest {
protected:
    void SetUp() override
    {
        WorkFileAreaTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so the inserts below
        // would otherwise run on a fixture that was not set up.
        if (HasFatalFailure())
            return;
        // Checklist 7 has two rows that differ in SYNC_STATUS: 0 is the one in use, 1 the one
        // staged by a synchronisation.
        Db().Execute("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION, SYNC_STATUS) VALUES "
                     "(7, 'Building plan checklist', 0), (7, 'Being synchronised', 1), (8, 'Other', 0)");
        // The rows are laid out to catch wrong queries. They are not inserted in SEQUENCE order,
        // the patterns of A1 have blanks around them, the staged S1 would sort first with its 0,
        // and checklist 8 has an A1 of its own that must not be mixed up with that of 7.
        Db().Execute("INSERT INTO ZU_Checklist_Item (CHECKLIST_ID, SEQUENCE, ITEM_ID, DESCRIPTION, FILENAME, COMPULSORY, "
                     "ALLOW_MULTIPLE, CUSTOM_INFORM, SYNC_STATUS) VALUES "
                     "(7, 2, 'A1', 'Site plan', '  A1*.dwg; *.pdf ', 1, 1, 'Scale 1:100', 0), "
                     "(7, 1, 'L1', 'Drawings', '', 0, 0, '', 0), "
                     "(7, 3, 'N1', 'Notes & remarks', '*.txt', 0, 0, 'Optional', 0), "
                     "(7, 0, 'S1', 'Being synchronised', '*.*', 1, 0, '', 1), "
                     "(8, 1, 'A1', 'Other', '*.*', 0, 0, '', 0)");
        // The DWG lies one level deeper than the other two files, so paths and searches have to
        // reach into a subfolder.
        CProject* pProject = AddProject(1, "P-1");
        m_pPlans = AddFolder(pProject, 2, "Plans", true);
        m_pSub = AddFolder(m_pPlans, 3, "Sub", false);
        m_pPdf = AddFile(m_pPlans, 10, "site-plan.pdf");
        m_pDwg = AddFile(m_pSub, 11, "A1-site.dwg.ent");
        m_pTxt = AddFile(m_pPlans, 12, "notes.txt");
        m_checklist.m_pFolder = m_pPlans;
    }

    // Loads checklist 7 and assigns the files as the assignment dialog would.
    void LoadAndAssign()
    {
        m_checklist.m_nChecklistId = 7;
        m_checklist.LoadItems();
        // The assignments below dereference what FindItem returns, so the load has to be checked
        // first.
        ASSERT_EQ(m_checklist.m_items.size(), 3u);
        // The lower-case id is deliberate here: it must find the item stored as A1.
        m_checklist.FindItem("a1")->m_files = {m_pPdf, m_pDwg};
        m_checklist.FindItem("N1")->m_files = {m_pTxt};
    }

    // Appends the element to m_xml, so the element must have been created by that document.
    // Afterwards it is the document's root, which the import test reads back through Root().
    std::string Serialise(CXmlNode element)
    {
        CXmlDocument& doc = m_xml;
        doc.SetDeclaration("1.0", "UTF-8");
        doc.DocumentNode().AppendChild(element);
        return doc.SaveToString();
    }

    CProjectFolder* m_pPlans = nullptr;
    CProjectFolder* m_pSub = nullptr;
    CProjectDoc* m_pPdf = nullptr;
    CProjectDoc* m_pDwg = nullptr;
    CProjectDoc* m_pTxt = nullptr;
    CChecklist m_checklist;
    CXmlDocument m_xml;
};

TEST_F(ChecklistTest, ItemsInUseLoadInSequenceOrder)
{
    LoadAndAssign();
    const CChecklistItem& label = *m_checklist.m_items[0];
    const CChecklistItem& site = *m_checklist.m_items[1];
    EXPECT_EQ(label.m_strItemId, "L1");
    EXPECT_TRUE(label.HasNoFileNames());
    EXPECT_EQ(site.m_strItemId, "A1");
    // The blanks at both ends are gone, while the one after the semicolon stays.
    EXPECT_EQ(site.m_strFileNames, "A1*.dwg; *.pdf");
    EXPECT_TRUE(site.m_bCompulsory);
    EXPECT_TRUE(site.m_bAllowMultiple);
    EXPECT_EQ(m_checklist.m_items[2]->m_strItemId, "N1");
    EXPECT_FALSE(m_checklist.HasItem("S1"));
    EXPECT_EQ(m_checklist.GetDescription(), "Building plan checklist");
    EXPECT_EQ(site.GetDescription(7), "Site plan");
    EXPECT_EQ(site.GetCustomInformation(7), "Scale 1:100");
    // The texts are looked up by checklist id at the time of the call; without a row for 9 the
    // answer is empty.
    EXPECT_EQ(site.GetDescription(9), "");
    // A1 is compulsory but has two matching files and allows several, L1 is a label and N1 holds
    // its one text file, so nothing is left open.
    EXPECT_TRUE(m_checklist.IsSatisfied());

    // The list is appended to.
    m_checklist.LoadItems();
    // Three items from LoadAndAssign and three more from this call.
    EXPECT_EQ(m_checklist.m_items.size(), 6u);
    m_checklist.RemoveAll();
    EXPECT_TRUE(m_checklist.m_items.empty());

    // A table error is shown and passed on.
    Db().Execute("DROP TABLE ZU_Checklist_Item");
    EXPECT_THROW(m_checklist.LoadItems(), CDbException);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_CHECKLIST_ITEM"});
}

TEST_F(ChecklistTest, AssignmentsAreStored)
{
    LoadAndAssign();
    // An older assignment that the save has to replace. The count of 3 at the end shows that no
    // OLD row stays beside the new one.
    m_pTxt->SetChecklistItemId("OLD");
    m_checklist.SaveAssignments();
    EXPECT_EQ(m_pPdf->GetChecklistItemId(), "A1");
    EXPECT_EQ(m_pDwg->GetChecklistItemId(), "A1");
    EXPECT_EQ(m_pTxt->GetChecklistItemId(), "N1");
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_ChecklistAssign"), 3);
}

TEST_F(ChecklistTest, DeleteFromDbRemovesTheRowsInUse)
{
    EXPECT_TRUE(CChecklist::DeleteFromDb(7));
    // Of the four item rows of checklist 7 the three in use are gone.
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_Checklist_Item WHERE CHECKLIST_ID=7"), 1);  // the staged row
    // The staged row is left here too, so a synchronisation in progress loses nothing.
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_Checklist WHERE CHECKLIST_ID=7"), 1);
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_Checklist_Item WHERE CHECKLIST_ID=8"), 1);
    // An id without rows is a success and shows no message.
    EXPECT_TRUE(CChecklist::DeleteFromDb(42));
    EXPECT_TRUE(m_prompter.Messages().empty());

    // The items go first and stay deleted when the checklist's table fails.
    Db().Execute("DROP TABLE ZU_Checklist");
    EXPECT_FALSE(CChecklist::DeleteFromDb(8));
    EXPECT_EQ(Db().QueryInt("SELECT COUNT(*) FROM ZU_Checklist_Item WHERE CHECKLIST_ID=8"), 0);
    Db().Execute("DROP TABLE ZU_Checklist_Item");
    // The items' table is the first to be touched, so this time the failure names it and the
    // checklist's own table is not reached. That gives the order of the two messages below.
    EXPECT_FALSE(CChecklist::DeleteFromDb(8));
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"E8075 - Error accessing table: ZU_CHECKLIST",
                                                            "E8075 - Error accessing table: ZU_CHECKLIST_ITEM"}));
}

TEST_F(ChecklistTest, FullFormOfTheChecklistFile)
{
    LoadAndAssign();
    CXmlNode element;
    // The element has to come from m_xml, because Serialise appends it there.
    ASSERT_TRUE(m_checklist.WriteXml(m_xml, element, CHECKLIST_XML_FULL));
    EXPECT_TRUE(MatchesGolden(Serialise(element), SourcePath("app/core/workarea/tests/golden/ChecklistFull.xml")));
}

TEST_F(ChecklistTest, ShortFormOfTheManifest)
{
    LoadAndAssign();
    CXmlNode element;
    // 1 is the form that the folder's manifest writer asks for when it writes for a check.
    ASSERT_TRUE(m_checklist.WriteXml(m_xml, element, 1));
    EXPECT_TRUE(MatchesGolden(Serialise(element), SourcePath("app/core/workarea/tests/golden/ChecklistShort.xml")));

    // An item whose description cannot be read builds no element.
    Db().Execute("DROP TABLE ZU_Checklist_Item");
    // A new document, since m_xml already has its root element from the comparison above.
    CXmlDocument other;
    CXmlNode none;
    // The items are still in memory, yet the write fails: their descriptions are read from the
    // table while writing. The output node must then stay empty.
    EXPECT_FALSE(m_checklist.WriteXml(other, none, 1));
    EXPECT_FALSE(none);
}

TEST_F(ChecklistTest, ExportFormAndItsImport)
{
    LoadAndAssign();
    CXmlNode element;
    ASSERT_TRUE(m_checklist.WriteExportXml(m_xml, element));
    EXPECT_TRUE(MatchesGolden(Serialise(element), SourcePath("app/core/workarea/tests/golden/ChecklistExport.xml")));

    // Read back below the same folder: the files are found by their paths.
    CChecklist imported;
    // Must be set before ReadXml, which resolves the file paths from this folder.
    imported.m_pFolder = m_pPlans;
    // The root is the element Serialise has just appended, so the import sees exactly what the
    // export built.
    ASSERT_TRUE(imported.ReadXml(m_xml.Root()));
    EXPECT_EQ(imported.m_nChecklistId, 7);
    ASSERT_EQ(imported.m_items.size(), 3u);
    EXPECT_EQ(imported.m_items[0]->m_strItemId, "L1");
    EXPECT_TRUE(imported.m_items[0]->m_files.empty());
    // Both files come back in the order they were assigned, the one from the subfolder included.
    EXPECT_EQ(imported.m_items[1]->m_files, (std::vector<CProjectDoc*>{m_pPdf, m_pDwg}));
    EXPECT_EQ(imported.m_items[2]->m_files, std::vector<CProjectDoc*>{m_pTxt});
    // Only ids and files travel.
    EXPECT_TRUE(imported.m_items[1]->m_strFileNames.empty());
    // A1 is compulsory in the table, so false here shows that the import did not take the flag
    // from there.
    EXPECT_FALSE(imported.m_items[1]->m_bCompulsory);
}

TEST_F(ChecklistTest, ImportSkipsMissingFilesAndStopsAtAnItemWithoutId)
{
    // The first file exists below Plans. The second does not, and the third has the name of a file
    // in Plans but another folder in its path, so a search by name alone would wrongly find it.
    // The second item spells its attribute in capitals, which is accepted.
    ASSERT_TRUE(m_xml.LoadMemory("<checklist checklist_id=\"12\">"
                                 "<checklist_item item_id=\"A1\">"
                                 "<file file_id=\"1\" file_name=\"Sub\\A1-site.dwg.ent\"/>"
                                 "<file file_id=\"2\" file_name=\"Sub\\gone.pdf\"/>"
                                 "<file file_id=\"3\" file_name=\"Elsewhere\\site-plan.pdf\"/>"
                                 "</checklist_item>"
                                 "<checklist_item ITEM_ID=\"N1\"/>"
                                 "<checklist_item/>"
                                 "<checklist_item item_id=\"Z9\"/>"
                                 "</checklist>"));
    CChecklist imported;
    imported.m_pFolder = m_pPlans;
    EXPECT_FALSE(imported.ReadXml(m_xml.Root()));
    // The item without an id ends the reading with false. The two before it are kept and Z9 behind
    // it is not reached.
    ASSERT_EQ(imported.m_items.size(), 2u);
    EXPECT_EQ(imported.m_nChecklistId, 12);
    EXPECT_EQ(imported.m_items[0]->m_files, std::vector<CProjectDoc*>{m_pDwg});
    EXPECT_EQ(imported.m_items[1]->m_strItemId, "N1");

    ASSERT_TRUE(m_xml.LoadMemory("<checklist/>"));
    CChecklist empty;
    EXPECT_TRUE(empty.ReadXml(m_xml.Root()));
    // A checklist element without an id and items is still valid and leaves the id at 0.
    EXPECT_EQ(empty.m_nChecklistId, 0);
}

} // namespace

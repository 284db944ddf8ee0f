// The properties pages and export elements of submitted nodes, the readers of
// both export formats, and what hostile import elements can reach.
#include "SubmittedTestSupport.h"

#include "Golden.h"
#include "StringUtil.h"
#include "XmlUtility.h"

namespace {

namespace fs = std::filesystem;

// Fixture that dresses the small Submitted Area with a value in nearly each exported column, then
// offers the two walks the tests share: Export writes a subtree into elements and data files in
// m_data, and Import turns such elements back into new nodes. A test can so run one after the
// other, or feed Import elements of its own.
class SubmittedXmlTest : public SubmittedAreaTest {
protected:
    // The tables and disk files are filled before the document is opened, so that it loads them as
    // they stand here; hints are recorded from the opening on, so a test that counts them starts
    // from an empty list.
    void SetUp() override
    {
        SubmittedAreaTest::SetUp();
        AddSmallSubmittedArea();
        // Needs no WHERE clause, as P1 has the one reference row at this point.
        Exec("UPDATE ZU_ProjectRef SET TYPE=1, REGISTERED=1, REGISTER_DATE='2004-01-02 09:30:00'");
        // Submission 2 gets type 3, whose summary page is compared with the Correspondence golden
        // file; submission 8 keeps type 1 and gives the plain submission page.
        Exec("UPDATE ZU_SUBMISSIONREF SET SUB_TYPE=3, LAST_SUB_REF='S050', CORR_REPLY_NO='C-7' WHERE NODE_ID=2");
        // FROM is an SQL keyword and has to be quoted as a column name. The original node id 44
        // belongs to no node of this area, so a test can tell that it is carried over as a plain
        // number.
        Exec("UPDATE ZU_SUBMITFOLDER SET ORIGINAL_NAME='Plans', ORIGINAL_NODEID=44, \"FROM\"=1, CHECKLIST_ID=7 "
             "WHERE NODE_ID=3");
        // A folder with a checklist id needs this file beside its documents: the export copies it,
        // and fails when it is missing.
        WriteFile(SubmitFolder() / "P1/S123/Plans/ZU_Checklist.XML", "<checklist/>");
        // The ampersand in the remarks makes the export and the import pass through XML escaping.
        Exec("UPDATE ZU_SUBMITFILE SET REMARKS='first & only', ORG_FILENAME='BP1', ORG_FORM_TYPE='XFDL', "
             "ORG_LAST_UPDATE='2004-03-05 13:07:09', ORG_URI=7 WHERE NODE_ID=6");
        Exec("INSERT INTO ZU_BILL (NODE_ID, TYPE, PAYMENT_AMOUNT, PAYMENT_MODE_CODE) VALUES (6, 1, 12.5, 'CASH')");
        Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('A', 'Agency A', 'A'), ('B', 'Agency B', 'A')");
        // Two recipients on one file, so that the joined text "Agency A; Agency B" and the
        // repeated recipient elements are covered.
        Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (6, 'A', 1), (6, 'B', 1)");
        // Files 5 and 6 share the dependency id 2, which gives the page of file 6 another file to
        // show once File_Dependency_On is set.
        Exec("INSERT INTO ZU_FileDepend (DEPEND_ID, NODE_ID, AREA) VALUES (2, 5, 1), (2, 6, 1)");
        Exec("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION, SYNC_STATUS) VALUES (7, 'Building plan checklist', 0)");
        // Both switches start on; the tests that need a page or an element without bills or
        // checklists turn them off themselves.
        SetSwitch("Billing_On", true);
        SetSwitch("CHECKLIST_ON", true);
        OpenDocWithHints();
    }

    // The export walk: each node's element below its parent's, files last.
    bool Export(CSubmissionNode* pNode, CXmlNode parent)
    {
        CXmlNode element;
        // The node's own element comes back through the last argument and becomes the parent for
        // the nodes below, so this call has to precede the loop. A failure ends the whole walk at
        // once.
        if (!pNode->WriteExportXml(m_data.Path().string(), parent, element))
            return false;
        // Children are visited in sibling order, so the order of the elements is that of the tree.
        if (!pNode->IsFile())
            for (CNode* pChild = pNode->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling)
                if (!Export(static_cast<CSubmissionNode*>(pChild), element))
                    return false;
        return true;
    }

    // The import walk of the format 1 (bFormat2 false) or "2.0.0.0": a new node
    // with a new id for each element, read by its own reader; a node whose
    // reader fails is deleted, and its elements below are not read.
    bool Import(CXmlNode element, CSubmissionFolder* pParent, bool bFormat2 = false)
    {
        const std::string name = element.GetName();
        // The id in the element is not used for the node: it names the data file in the import
        // folder, while the new node takes the next free id of the area.
        const int nId = CSubmissionManager::GetNextNodeId();
        CSubmissionNode* pNode = nullptr;
        bool bRead = false;
        if (name == "project") {
            auto* pProject = new CSubmissionProject(nId, GetXmlAttribute(element, "reference_no"));
            pNode = pProject;
            // Both flags are true here, where the project is new and not yet in the tree; the test
            // that reads over a loaded project passes false for both. The project element has one
            // reader for both formats.
            bRead = pProject->ReadExportXml(pParent, m_data.Path().string(), element, true, true);
        } else if (name == "submission") {
            auto* pSubmission = new CSubmission(nId, GetXmlAttribute(element, "reference_no"));
            pNode = pSubmission;
            // The two formats differ in attribute names and date layout, so the flag has to match
            // the element; it is handed down unchanged to the nodes below.
            bRead = bFormat2 ? pSubmission->ReadFormat2Xml(pParent, m_data.Path().string(), element)
                             : pSubmission->ReadExportXml(pParent, m_data.Path().string(), element);
        } else if (name == "folder") {
            auto* pFolder = new CSubmissionFolder(nId, GetXmlAttribute(element, "name"));
            pNode = pFolder;
            bRead = bFormat2 ? pFolder->ReadSubmittedFolderXml(pParent, m_data.Path().string(), element)
                             : pFolder->ReadExportXml(pParent, m_data.Path().string(), element);
        } else if (name == "file") {
            auto* pFile = new CSubmissionDoc(nId, GetXmlAttribute(element, "name"));
            pNode = pFile;
            bRead = bFormat2 ? pFile->ReadSubmittedFileXml(pParent, m_data.Path().string(), element)
                             : pFile->ReadExportXml(pParent, m_data.Path().string(), element);
        } else {
            // An element of another name makes no node and counts as success, so the walk goes on
            // with its siblings.
            return true;
        }
        if (!bRead) {
            // Until its reader succeeds the node belongs to this walk, and afterwards to the tree.
            // Deleting a node that was already linked would leave the parent with a dangling
            // pointer, hence the check before the delete.
            EXPECT_EQ(pNode->m_pParent, nullptr) << "a failed reader leaves its node outside the tree";
            delete pNode;
            return false;
        }
        // Elements inside a file, such as its recipients, are left to the file's own reader.
        // Projects, submissions and folders can all be parents, which is what the cast relies on.
        if (!pNode->IsFile())
            for (CXmlNode child : element.ChildElements())
                if (!Import(child, static_cast<CSubmissionFolder*>(pNode), bFormat2))
                    return false;
        return true;
    }

    // Runs one page writer on an empty document and returns the text, so that pages can be
    // compared with golden files or searched for a fragment.
    std::string Page(const std::function<void(CXmlDocument&)>& write)
    {
        CXmlDocument doc;
        write(doc);
        return doc.SaveToString();
    }

    // Stands for the unpacked export folder: WriteExportXml copies data files into it and the
    // readers fetch them from it. Googletest builds a new fixture for each test, so nothing
    // carries over.
    CTempDir m_data;

public:
    // The parents a table of cases names.
    CSubmissionFolder* InS123() { return SFolder(2); }
    // These are public because a TEST_F body is a member of a derived class, and C++ does not let
    // it form a pointer such as &SubmittedXmlTest::InP1 to a protected member of the base.
    CSubmissionFolder* InP1() { return SFolder(1); }
    CSubmissionFolder* InRoot() { return &SubRoot(); }
};

TEST_F(SubmittedXmlTest, SummaryPages)
{
    EXPECT_TRUE(MatchesGolden(Page([&](CXmlDocument& d) { SFolder(3)->WriteSummaryXml(d); }),
                              SourcePath("app/core/submitted/tests/golden/SubmissionFolder.xml")));
    EXPECT_TRUE(MatchesGolden(Page([&](CXmlDocument& d) { SSubmission(2)->WriteSummaryXml(d); }),
                              SourcePath("app/core/submitted/tests/golden/Correspondence.xml")));
    EXPECT_TRUE(MatchesGolden(Page([&](CXmlDocument& d) { SSubmission(8)->WriteSummaryXml(d); }),
                              SourcePath("app/core/submitted/tests/golden/Submission.xml")));
    // Set after the folder and submission pages, as it concerns the page of a file, whose golden
    // file is compared next.
    SetSwitch("File_Dependency_On", true);
    EXPECT_TRUE(MatchesGolden(Page([&](CXmlDocument& d) { SFile(6)->WriteSummaryXml(d); }),
                              SourcePath("app/core/submitted/tests/golden/SubmissionDoc.xml")));

    // A resubmission is shown as a submission; a folder without a checklist
    // says so; the switches decide what else a page carries.
    SSubmission(8)->m_nSubType = SUBMISSION_TYPE_RESUBMISSION;
    // The order of the cases matters, because a setup stays in force for those after it. The
    // folder expecting checklist="None" comes before checklists are turned off, and the page with
    // an empty recipient attribute before recipients are.
    const struct {
        const char* name;
        std::function<void()> setup;
        std::function<void(CXmlDocument&)> write;
        const char* expected;
    } cases[] = {
        {"resubmission", [] {}, [&](CXmlDocument& d) { SSubmission(8)->WriteSummaryXml(d); },
         "<?xml-stylesheet type=\"text/xsl\" href=\"Submission.xslt\"?>\n<submission number=\"S200\" "
         "type=\"Resubmission\""},
        {"folder without checklist", [] {}, [&](CXmlDocument& d) { SFolder(9)->WriteSummaryXml(d); },
         "<submission_folder name=\"Forms\" original_name=\"\" fixed_folder=\"Y\" checklist=\"None\"/>"},
        {"checklists off", [&] { SetSwitch("CHECKLIST_ON", false); },
         [&](CXmlDocument& d) { SFolder(4)->WriteSummaryXml(d); },
         "<submission_folder name=\"Sub\" original_name=\"\" fixed_folder=\"N\"/>"},
        {"no recipients", [] {}, [&](CXmlDocument& d) { SFile(7)->WriteSummaryXml(d); },
         "<submission_document name=\"b.pdf\" comments=\"\" template=\"\" recipient=\" \"/>"},
        {"recipients off", [&] { SetSwitch("Recipient_On", false); },
         [&](CXmlDocument& d) { SFile(7)->WriteSummaryXml(d); },
         "<submission_document name=\"b.pdf\" comments=\"\" template=\"\"/>"},
    };
    for (const auto& c : cases) {
        c.setup();
        const std::string page = Page(c.write);
        // Searches for a fragment, so a case pins just the part it is about; the resubmission case
        // stops after the type attribute and leaves the rest of the page open.
        EXPECT_NE(page.find(c.expected), std::string::npos) << c.name << "\n" << page;
    }
    // The streamed text is evaluated only when the expectation fails, and then there is at least
    // one message, so front() is valid.
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
}

TEST_F(SubmittedXmlTest, ExportElementsAndTheirData)
{
    CXmlDocument doc;
    doc.SetDeclaration("1.0", "UTF-8");
    CXmlNode root = doc.CreateElement("export");
    doc.DocumentNode().AppendChild(root);
    CXmlNode project;
    ASSERT_TRUE(SProject(1)->WriteExportXml(m_data.Path().string(), root, project));
    // Exports submission 2 alone, so S200 is absent from the golden file and from what a later
    // import would bring back.
    ASSERT_TRUE(Export(SSubmission(2), project));
    EXPECT_TRUE(MatchesGolden(doc.SaveToString(), SourcePath("app/core/submitted/tests/golden/Export.xml")));
    EXPECT_EQ(ReadFile(m_data / "MasterProfile.XML"), "<profile ref=\"P1\"/>");
    // Data files are named after the node's id, not its name or its checklist id: folder 3 with
    // checklist 7 gives ZU_Checklist3.XML, and file 6 gives S6.dat.
    EXPECT_EQ(ReadFile(m_data / "ZU_Checklist3.XML"), "<checklist/>");
    EXPECT_EQ(ReadFile(m_data / "S6.dat"), "submitted a.pdf");
    // File 7 is stored as b-disk.pdf but called b.pdf, so this shows that the copy is taken from
    // the disk name.
    EXPECT_EQ(ReadFile(m_data / "S7.dat"), "submitted b.pdf");

    // Without the switches neither the checklist id nor the bill is written.
    SetSwitch("Billing_On", false);
    SetSwitch("CHECKLIST_ON", false);
    // These elements go below the same root, which is harmless because the golden comparison is
    // already done.
    CXmlNode folder, file;
    ASSERT_TRUE(SFolder(3)->WriteExportXml(m_data.Path().string(), root, folder));
    ASSERT_TRUE(SFile(6)->WriteExportXml(m_data.Path().string(), root, file));
    EXPECT_FALSE(folder.HasAttribute("checklist_id"));
    EXPECT_FALSE(file.HasAttribute("payment_amount"));
    EXPECT_FALSE(file.HasAttribute("payment_mode"));

    // Data that cannot be copied: the message, and no element.
    SetSwitch("CHECKLIST_ON", true);
    // Removes the source of each copy in turn: the checklist of folder 3, the data of file 7 and
    // the profile of P1. CHECKLIST_ON has to be on again, or folder 3 would have nothing to copy.
    fs::remove(SubmitFolder() / "P1/S123/Plans/ZU_Checklist.XML");
    fs::remove(SubmitFolder() / "P1/S123/b-disk.pdf");
    fs::remove(ProfileFolder() / "P1/MasterProfile.XML");
    CXmlNode element;
    // Counted after the successful writes above, so any difference comes from the three failing
    // calls.
    const std::size_t nChildren = root.ChildElements().size();
    EXPECT_FALSE(SFolder(3)->WriteExportXml(m_data.Path().string(), root, element));
    EXPECT_FALSE(SFile(7)->WriteExportXml(m_data.Path().string(), root, element));
    EXPECT_FALSE(SProject(1)->WriteExportXml(m_data.Path().string(), root, element));
    EXPECT_EQ(root.ChildElements().size(), nChildren);
    // The list is in the order of the calls: folder, file, project. As the prompter is not cleared
    // in this test, it also shows that the earlier exports gave no message.
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"E8535 - Failed to copy file.", "E8535 - Failed to copy file.",
                                                            "E8614 - Failed to copy MasterProfile.XML!"}));
}

TEST_F(SubmittedXmlTest, AnyRegisterStatusButZeroIsRegistered)
{
    WriteFile(m_data.Path() / "MasterProfile.XML", "<profile/>");
    const struct {
        const char* status;  // nullptr: no attribute
        // The value is not tested for being positive, as "-1" counts as registered; an empty
        // attribute and a missing one both mean not registered.
        bool registered;
    } cases[] = {{"1", true}, {"2", true}, {"-1", true}, {"0", false}, {"", false}, {nullptr, false}};
    int n = 0;
    for (const auto& c : cases) {
        // Each case takes a reference of its own, R1 to R6, since importing a reference that
        // exists is refused.
        const std::string ref = "R" + std::to_string(++n);
        SCOPED_TRACE(c.status != nullptr ? c.status : "no attribute");
        const std::string status = c.status != nullptr ? std::string(" register_status=\"") + c.status + "\"" : "";
        CXmlDocument doc;
        ASSERT_TRUE(doc.LoadMemory("<project reference_no=\"" + ref + "\" type=\"0\"" + status + "/>"));
        ASSERT_TRUE(Import(doc.Root(), &SubRoot()));
        // The column holds a flag rather than the number read: the statuses "2" and "-1" are both
        // looked up as 1.
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF=? AND REGISTERED=?",
                        {ref, c.registered ? 1 : 0}),
                  1);
    }
}

TEST_F(SubmittedXmlTest, AnExportedProjectComesBackFromItsElements)
{
    CXmlDocument doc;
    CXmlNode root = doc.CreateElement("export");
    doc.DocumentNode().AppendChild(root);
    CXmlNode project;
    ASSERT_TRUE(SProject(1)->WriteExportXml(m_data.Path().string(), root, project));
    ASSERT_TRUE(Export(SSubmission(2), project));
    // The original has to go first, because a project with an existing reference is refused. Its
    // reference row goes with it, so the row checked later can come from the import alone.
    ASSERT_TRUE(SubRoot().DeleteChild(SProject(1), true));
    ASSERT_EQ(SubRoot().m_pFirstChild, nullptr);
    ASSERT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef"), 0);
    // Drops the hints of the deletion, so that the count below covers the import.
    m_hints.clear();

    ASSERT_TRUE(Import(root.FirstChildElement(), &SubRoot()));
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
    // The seven are P1, S123, Plans, Sub, c.pdf, a.pdf and b.pdf.
    EXPECT_EQ(m_hints.size(), 7u);  // every new node is announced
    // The rows as a reload reads them.
    ASSERT_TRUE(m_pDoc->LoadAreas());
    auto* pProject = static_cast<CSubmissionProject*>(SubRoot().m_pFirstChild);
    ASSERT_NE(pProject, nullptr);
    EXPECT_EQ(pProject->m_strProjectRef, "P1");
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='P1' AND TYPE=1 AND REGISTERED=1 "
                    "AND REGISTER_DATE='2004-01-02 09:30:00' AND UPDATE_FROM='Import' AND SUBMIT_NODE_ID=?",
                    {pProject->m_nNodeId}),
              1);
    EXPECT_EQ(ReadFile(ProfileFolder() / "P1/MasterProfile.XML"), "<profile ref=\"P1\"/>");
    // Looked up by reference and by name from here on, because the import gave the nodes new ids.
    auto* pSubmission = static_cast<CSubmission*>(pProject->FindSubmission("S123"));
    ASSERT_NE(pSubmission, nullptr);
    EXPECT_EQ(pSubmission->m_nSubType, 3);
    EXPECT_EQ(pSubmission->m_dtSubDate, CDateTime(2004, 3, 7, 14, 5, 9));
    EXPECT_EQ(pSubmission->GetLastSubUser(), "alice");
    EXPECT_EQ(pSubmission->GetStatus(), "SUCCESS");
    EXPECT_EQ(pSubmission->GetLastSubRef(), "S050");
    EXPECT_EQ(pSubmission->GetCorrReplyNo(), "C-7");
    auto* pPlans = pSubmission->FindFolder("Plans");
    ASSERT_NE(pPlans, nullptr);
    EXPECT_TRUE(pPlans->m_bFixed);
    EXPECT_EQ(pPlans->GetOriginalName(), "Plans");
    // The original node id is kept as written and not translated to one of the new ids.
    EXPECT_EQ(pPlans->GetOriginalNodeId(), 44);
    EXPECT_EQ(pPlans->GetFrom(), 1);
    EXPECT_EQ(pPlans->GetChecklistId(), 7);
    EXPECT_EQ(ReadFile(SubmitFolder() / "P1/S123/Plans/ZU_Checklist.XML"), "<checklist/>");
    EXPECT_FALSE(pPlans->FindFolder("Sub")->m_bFixed);
    auto* pFile = static_cast<CSubmissionDoc*>(pPlans->FindChild("a.pdf"));
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->m_strRemarks, "first & only");
    EXPECT_EQ(pFile->GetOrgFileName(), "BP1");
    EXPECT_EQ(pFile->GetOrgFormType(), "XFDL");
    EXPECT_EQ(pFile->GetOrgLastUpdate(), CDateTime(2004, 3, 5, 13, 7, 9));
    EXPECT_EQ(pFile->GetOrgUri(), 7);
    double dAmount = 0;
    std::string strMode;
    EXPECT_TRUE(pFile->GetPaymentAmount(dAmount));
    EXPECT_TRUE(pFile->GetPaymentModeCode(strMode));
    // Exact comparison is fine here, since 12.5 has an exact binary representation.
    EXPECT_EQ(dAmount, 12.5);
    EXPECT_EQ(strMode, "CASH");
    EXPECT_EQ(pFile->GetRecipientNames(), "Agency A; Agency B");
    EXPECT_EQ(ReadFile(pFile->GetPath(true)), "submitted a.pdf");
    // An imported file is read-only again, like the submitted files the fixture lays out, although
    // it was copied through the import folder.
    EXPECT_FALSE(IsWritable(pFile->GetPath(true)));
    // The data lies under the node's name, which is now its disk file name.
    auto* pMoved = static_cast<CSubmissionDoc*>(pSubmission->FindChild("b.pdf"));
    ASSERT_NE(pMoved, nullptr);
    EXPECT_EQ(pMoved->m_strFileName, "b.pdf");
    EXPECT_EQ(ReadFile(SubmitFolder() / "P1/S123/b.pdf"), "submitted b.pdf");
}

TEST_F(SubmittedXmlTest, TheOlderExportFormat)
{
    CXmlDocument doc;
    // This format spells its attributes in mixed case and writes dates with a month name, so
    // 01-Feb-2003 must become 1 February and not 2 January. It also carries attributes the reader
    // has to ignore: reply_no on the submission and the payment on the file.
    ASSERT_TRUE(doc.LoadMemory(
        "<submission reference_no=\"S777\" Sub_Date=\"01-Feb-2003 10:11:12\" Sub_Type=\"2\" Last_Sub_Ref=\"S100\" "
        "Last_Sub_User=\"bob\" Status=\"FAILED_3\" reply_no=\"ignored\">"
        "<folder name=\"Older\" node_type=\"fd\" From=\"2\" Original_Name=\"Older (orig)\" Original_NodeId=\"12\">"
        "<file id=\"40\" name=\"old.txt\" Remarks=\"r\" Org_FileName=\"F1\" Org_Form_Type=\"T\" "
        "Org_Last_Update=\"03-Apr-2002 01:02:03\" Org_URI=\"9\" payment_amount=\"3\" payment_mode=\"CASH\"/>"
        "</folder><folder name=\"Fixed\" node_type=\"FD\"/></submission>"));
    // The file element has the id 40, which leads its reader to S40.dat for the contents.
    WriteFile(m_data / "S40.dat", "older data");
    ASSERT_TRUE(Import(doc.Root(), SProject(1), true));
    auto* pSubmission = static_cast<CSubmission*>(SProject(1)->FindSubmission("S777"));
    ASSERT_NE(pSubmission, nullptr);
    // Sub_Type 2 is the resubmission type.
    EXPECT_EQ(pSubmission->GetTypeText(), "Resubmission");
    EXPECT_EQ(pSubmission->m_dtSubDate, CDateTime(2003, 2, 1, 10, 11, 12));
    EXPECT_EQ(pSubmission->GetLastSubRef(), "S100");
    EXPECT_EQ(pSubmission->GetLastSubUser(), "bob");
    EXPECT_EQ(pSubmission->GetStatus(), "FAILED_3");
    EXPECT_EQ(pSubmission->GetCorrReplyNo(), "");
    auto* pOlder = pSubmission->FindFolder("Older");
    EXPECT_FALSE(pOlder->m_bFixed);  // the code in lower case is no code
    EXPECT_TRUE(pSubmission->FindFolder("Fixed")->m_bFixed);
    EXPECT_EQ(pOlder->GetFrom(), 2);
    EXPECT_EQ(pOlder->GetOriginalName(), "Older (orig)");
    EXPECT_EQ(pOlder->GetOriginalNodeId(), 12);
    auto* pFile = static_cast<CSubmissionDoc*>(pOlder->FindChild("old.txt"));
    EXPECT_EQ(pFile->m_strRemarks, "r");
    EXPECT_EQ(pFile->GetOrgFileName(), "F1");
    EXPECT_EQ(pFile->GetOrgLastUpdate(), CDateTime(2002, 4, 3, 1, 2, 3));
    // The element says 9 and the node gets 1, unlike the newer format, where the value 7 comes
    // back as 7.
    EXPECT_EQ(pFile->GetOrgUri(), 1);
    double dAmount = 0;
    // Holds even with Billing_On set, as the fixture leaves it.
    EXPECT_FALSE(pFile->GetPaymentAmount(dAmount));  // this format has no bill
    EXPECT_EQ(ReadFile(SubmitFolder() / "P1/S777/Older/old.txt"), "older data");
}

// Names from an import file reach the disk only as one component that no node
// of the parent has: nothing outside the new node's own place changes.
TEST_F(SubmittedXmlTest, HostileImportElementsChangeNothing)
{
    // The data files for id 1 exist, so the refusals of the cases with that id come from the name
    // and not from a failed copy.
    WriteFile(m_data / "S1.dat", "imported");
    WriteFile(m_data / "ZU_Checklist1.XML", "<checklist/>");
    WriteFile(m_data / "MasterProfile.XML", "<profile/>");
    // Existing names are matched without regard to case, and against disk names as well as node
    // names: "plans" meets Plans, and "B-DISK.PDF" meets the disk file of b.pdf. The file id is
    // checked too, since "-1/../../x" put into the pattern S<id>.dat would lead out of the import
    // folder.
    const struct {
        const char* name;
        const char* element;  // parsed; the reader is chosen by its name
        // A member function pointer rather than a node pointer, so the parent is looked up when
        // the case runs.
        CSubmissionFolder* (SubmittedXmlTest::*parent)();
        bool bFormat2;
        const char* message;
    } cases[] = {
        {"folder ..", "<folder id=\"1\" name=\"..\" fixed=\"1\"/>", &SubmittedXmlTest::InS123, false, "E8531"},
        {"folder a/b", "<folder id=\"1\" name=\"a/b\"/>", &SubmittedXmlTest::InS123, false, "E8531"},
        {"folder, existing folder", "<folder id=\"1\" name=\"plans\" checklist_id=\"1\"/>", &SubmittedXmlTest::InS123,
         false, "E8531"},
        {"folder, existing file", "<folder id=\"1\" name=\"B-DISK.PDF\"/>", &SubmittedXmlTest::InS123, false, "E8531"},
        {"older folder ..", "<folder name=\"..\" node_type=\"FD\"/>", &SubmittedXmlTest::InS123, true, "E8531"},
        {"older folder, existing", "<folder name=\"Plans\"/>", &SubmittedXmlTest::InS123, true, "E8531"},
        {"submission ..", "<submission reference_no=\"..\"/>", &SubmittedXmlTest::InP1, false, "E8531"},
        {"submission with a separator", "<submission reference_no=\"x\\..\\..\"/>", &SubmittedXmlTest::InP1, false,
         "E8531"},
        {"submission, existing", "<submission reference_no=\"s200\"/>", &SubmittedXmlTest::InP1, false, "E8531"},
        {"older submission a/b", "<submission reference_no=\"a/b\"/>", &SubmittedXmlTest::InP1, true, "E8531"},
        {"file ..", "<file id=\"1\" name=\"..\"/>", &SubmittedXmlTest::InS123, false, "E8535"},
        {"file a/b", "<file id=\"1\" name=\"a/b\"/>", &SubmittedXmlTest::InS123, false, "E8535"},
        {"file, existing disk name", "<file id=\"1\" name=\"b-disk.pdf\"/>", &SubmittedXmlTest::InS123, false, "E8535"},
        {"file, existing folder", "<file id=\"1\" name=\"Plans\"/>", &SubmittedXmlTest::InS123, false, "E8535"},
        {"file, data outside the data folder", "<file id=\"-1/../../x\" name=\"new.txt\"/>", &SubmittedXmlTest::InS123,
         false, "E8535"},
        {"older file ..", "<file name=\"..\"/>", &SubmittedXmlTest::InS123, true, "E8535"},
        {"project ..", "<project reference_no=\"..\"/>", &SubmittedXmlTest::InRoot, false, "E8531"},
        {"project a/b", "<project reference_no=\"a/b\"/>", &SubmittedXmlTest::InRoot, false, "E8531"},
        {"project, existing", "<project reference_no=\"p1\"/>", &SubmittedXmlTest::InRoot, false, "E8531"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CXmlDocument doc;
        ASSERT_TRUE(doc.LoadMemory(c.element));
        // The disk, the row counts and the cleared lists are taken anew for each case, so a change
        // is blamed on the case that made it.
        const auto before = DataSnapshot();
        const long long rows = Count("SELECT count(*) FROM ZU_SUBMITAREA");
        const auto refs = Count("SELECT count(*) FROM ZU_ProjectRef");
        m_prompter.Clear();
        m_hints.clear();
        EXPECT_FALSE(Import(doc.Root(), (this->*c.parent)(), c.bFormat2));
        // An ASSERT, because the next line reads the first message.
        ASSERT_EQ(m_prompter.Messages().size(), 1u);
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with the expected code.
        EXPECT_EQ(m_prompter.Texts()[0].rfind(c.message, 0), 0u) << m_prompter.Texts()[0];
        EXPECT_EQ(DataSnapshot(), before);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITAREA"), rows);
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_ProjectRef"), refs);
        EXPECT_TRUE(m_hints.empty());
    }
    // Checks the tree in memory as well, which the disk snapshot and the row counts would not
    // show.
    EXPECT_EQ(ChildNames(SNode(2)), (std::vector<std::string>{"Plans", "b.pdf"}));
}

TEST_F(SubmittedXmlTest, AReaderThatCannotWriteARowLeavesNothingItMade)
{
    WriteFile(m_data / "S1.dat", "imported");
    const struct {
        const char* name;
        // Timing and table of a trigger that refuses the statement; empty for the case that fails
        // without one. An INSERT trigger stops the reader at the new row, an UPDATE trigger later,
        // when the row and the folder on disk may already exist and have to be taken back.
        const char* trigger;
        const char* element;
        const char* path;  // what the reader would have made
    } cases[] = {
        {"folder row", "BEFORE INSERT ON ZU_SUBMITFOLDER", "<folder id=\"1\" name=\"New\"/>", "P1/S123/New"},
        {"folder attribute", "BEFORE UPDATE ON ZU_SUBMITFOLDER", "<folder id=\"1\" name=\"New\" from=\"1\"/>",
         "P1/S123/New"},
        {"checklist data missing", "", "<folder id=\"1\" name=\"New\" checklist_id=\"3\"/>", "P1/S123/New"},
        {"file row", "BEFORE INSERT ON ZU_SUBMITFILE", "<file id=\"1\" name=\"new.txt\"/>", "P1/S123/new.txt"},
        {"recipient row", "BEFORE INSERT ON ZU_RecipientAssign",
         "<file id=\"1\" name=\"new.txt\"><recipient id=\"A\"/></file>", "P1/S123/new.txt"},
        {"submission status", "BEFORE UPDATE ON ZU_SUBMISSIONREF", "<submission reference_no=\"S9\" status=\"x\"/>",
         "P1/S123/S9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // RAISE(ABORT) makes SQLite fail the refused statement and undo that statement alone, so
        // whatever the reader did before it remains for the reader to remove. The checklist case
        // fails instead because the import folder holds no checklist file.
        if (*c.trigger != '\0')
            Exec(std::string("CREATE TRIGGER refuse ") + c.trigger + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        CXmlDocument doc;
        ASSERT_TRUE(doc.LoadMemory(c.element));
        const long long rows = SubRows(CSubmissionManager::GetNextNodeId());
        m_prompter.Clear();
        // Submission 2 is the parent in each case, also for the submission element, which is why
        // its path is P1/S123/S9.
        EXPECT_FALSE(Import(doc.Root(), SFolder(2)));
        EXPECT_FALSE(m_prompter.Messages().empty());
        EXPECT_FALSE(fs::exists(SubmitFolder() / c.path));
        EXPECT_EQ(SubRows(CSubmissionManager::GetNextNodeId()), rows);
        EXPECT_EQ(ChildNames(SNode(2)), (std::vector<std::string>{"Plans", "b.pdf"}));
        // IF EXISTS covers the case without a trigger. Dropping it keeps one case's refusal out of
        // the next and frees the name for the next CREATE.
        Exec("DROP TRIGGER IF EXISTS refuse");
    }
}

}  // namespace

TEST_F(SubmittedXmlTest, AProjectLoadedWithoutItsReferenceIsKnownByItsName)
{
    // P1's row does not point to it (or is gone): the project loads without a
    // reference, and the import over it must reach P1's row all the same.
    const struct {
        const char* pszCase;
        const char* pszArrange;
        // One line per row, fields parted by bars: "P1|1|4|Import" is reference P1 on node 1 with
        // the element's type 4, not the type 1 inserted below.
        const char* pszRows;  // ZU_ProjectRef afterwards: reference, submit node, type, from
    } cases[] = {
        {"row not pointing to it", "UPDATE ZU_ProjectRef SET SUBMIT_NODE_ID=0", "P1|1|4|Import\n"},
        {"no row at all", "DELETE FROM ZU_ProjectRef", "P1|1|4|Import\n"},
    };
    WriteFile(m_data / "MasterProfile.XML", "<profile/>");
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadMemory("<project reference_no=\"P1\" type=\"4\" register_status=\"0\"/>"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        // Puts the table back to one row for P1 before each case, since the case before has
        // already repaired it.
        Exec("DELETE FROM ZU_ProjectRef");
        Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, SUBMIT_NODE_ID, TYPE) VALUES ('P1', 1, 1)");
        Exec(c.pszArrange);
        // The document is opened again so that the project is loaded from the arranged table.
        OpenDocWithHints();
        // Makes sure the case really starts from a project without a reference; otherwise the
        // import would pass without showing anything.
        ASSERT_EQ(SProject(1)->m_strProjectRef, "");
        // Reads onto the node already in the tree, unlike Import, which makes a new one and passes
        // true for both flags.
        EXPECT_TRUE(SProject(1)->ReadExportXml(&SubRoot(), m_data.Path().string(), doc.Root(), false, false));
        EXPECT_EQ(SProject(1)->m_strProjectRef, "P1");
        // Collects the whole table, so a second row added beside the old one would fail the
        // comparison as well as a wrong value.
        std::string rows;
        for (const CDbRow& row : m_pDoc->m_database.Query(
                 "SELECT PROJECT_REF, SUBMIT_NODE_ID, TYPE, UPDATE_FROM FROM ZU_ProjectRef ORDER BY rowid"))
            rows += row[0].AsText() + "|" + row[1].AsText() + "|" + row[2].AsText() + "|" + row[3].AsText() + "\n";
        EXPECT_EQ(rows, c.pszRows);
    }
}

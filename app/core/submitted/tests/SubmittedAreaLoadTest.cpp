// The Submitted Area as the document loads it: order and codes of the rows,
// paths, ancestors, node ids, the outstanding submission, rows and accessors.
#include "SubmittedTestSupport.h"

#include "IniFile.h"
#include "NodeIdAllocator.h"
#include "StringUtil.h"

namespace {

namespace fs = std::filesystem;

TEST_F(SubmittedAreaTest, LoadsRowsInTheirOrderAndByTheirCodes)
{
    AddSmallSubmittedArea();
    AddSubmitProject(20, "A0");                       // projects by name below the root
    AddSubmitRow(21, 0, "P9", "ap");                  // an ancillary project, any case
    AddSubmission(30, 1, "S050", "P1/S050");          // by name below a project, after the others' ids
    AddSubmitRow(31, 1, "S900", "sm", true);          // lower-case submission code: still a submission
    AddSubmitRow(32, 1, "S100", "SM", false);         // not submitted: no node, the rest still loads
    AddSubmitRow(33, 32, "below unsubmitted", "FD");  // unreachable
    AddSubmitRow(40, 2, "later folder", "FD");        // in a submission: by node id, folders first
    AddSubmitRow(41, 2, "lower file", "fl");          // lower-case file code: no node
    AddSubmitRow(42, 2, "odd", "XX");                 // unknown code: no node
    AddSubmitRow(43, 2, "  padded  ", "SF");          // blanks trimmed
    AddSubmitRow(50, 50, "itself", "FD");             // names itself as parent
    AddSubmitRow(51, 52, "cycle a", "FD");            // a cycle off the tree
    AddSubmitRow(52, 51, "cycle b", "FD");
    AddSubmitRow(53, 3, "Zeta", "FL");                // in a folder: folders first, then files by name
    Exec("INSERT INTO ZU_SUBMITFILE (NODE_ID, FILENAME, REMARKS) VALUES (53, 'zeta.bin', 'note')");
    Exec("INSERT INTO ZU_FileDepend (DEPEND_ID, NODE_ID, AREA) VALUES (4, 53, 1), (9, 53, 0)");
    OpenDoc();

    EXPECT_EQ(ChildNames(&SubRoot()), (std::vector<std::string>{"A0", "P1", "P9"}));
    EXPECT_EQ(ChildNames(SNode(1)), (std::vector<std::string>{"S050", "S123", "S200", "S900"}));
    EXPECT_EQ(ChildNames(SNode(2)), (std::vector<std::string>{"Plans", "later folder", "padded", "b.pdf"}));
    EXPECT_EQ(ChildNames(SNode(3)), (std::vector<std::string>{"Sub", "a.pdf", "Zeta"}));
    for (int id : {32, 33, 41, 42, 50, 51, 52})
        EXPECT_EQ(SNode(id), nullptr) << id;

    EXPECT_EQ(SNode(21)->m_nNodeType, SUBMIT_NODE_PROJECT);
    EXPECT_EQ(SNode(31)->m_nNodeType, SUBMIT_NODE_SUBMISSION);
    EXPECT_EQ(SProject(1)->m_strProjectRef, "P1");
    EXPECT_TRUE(SProject(1)->m_bFixed);
    EXPECT_TRUE(SSubmission(2)->m_bFixed);
    EXPECT_TRUE(SFolder(3)->m_bFixed);
    EXPECT_FALSE(SFolder(4)->m_bFixed);
    EXPECT_EQ(SSubmission(2)->m_dtSubDate, CDateTime(2004, 3, 7, 14, 5, 9));
    EXPECT_EQ(SSubmission(2)->GetTypeText(), "Submission");
    EXPECT_EQ(SFile(7)->m_strFileName, "b-disk.pdf");
    EXPECT_EQ(SFile(53)->m_strRemarks, "note");
    EXPECT_EQ(SFile(53)->m_nDependId, 4);  // the Submitted Area's row, not the Work Area's
    EXPECT_TRUE(SFile(53)->m_bDocument);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(SubmittedAreaTest, ASubmissionIsNamedByItsReferenceRowAndTypedByIt)
{
    AddSubmitProject(1, "P1");
    AddSubmission(2, 1, "S1", "P1/S1", "SUCCESS", 2);
    Exec("UPDATE ZU_SUBMISSIONREF SET SUB_REF='S1-ref' WHERE NODE_ID=2");
    AddSubmitRow(3, 1, "S2", "SM", true);  // no reference row: its own name, type 1
    OpenDoc();
    EXPECT_EQ(SSubmission(2)->m_strName, "S1-ref");
    EXPECT_EQ(SSubmission(2)->GetTypeText(), "Resubmission");
    EXPECT_EQ(SSubmission(3)->m_strName, "S2");
    EXPECT_EQ(SSubmission(3)->m_nSubType, 1);
    EXPECT_TRUE(SSubmission(3)->m_dtSubDate.IsNull());
}

TEST_F(SubmittedAreaTest, PathsAndAncestors)
{
    AddSmallSubmittedArea();
    AddSubmission(60, 0, "S-loose", "S-loose");  // projects off when it ran
    AddSubmitFile(61, 60, "loose.txt", "S-loose/loose.txt");
    OpenDoc();

    EXPECT_EQ(SFile(5)->GetPath(false), "P1/S123/Plans/Sub/c.pdf");
    EXPECT_EQ(SFile(5)->GetPath(true), (SubmitFolder() / "P1/S123/Plans/Sub/c.pdf").string());
    EXPECT_EQ(SFile(7)->GetPath(false), "P1/S123/b-disk.pdf");
    EXPECT_EQ(SFile(7)->GetDiskPath(), (SubmitFolder() / "P1/S123/b-disk.pdf").string());
    EXPECT_EQ(SubRoot().GetPath(false), "");
    EXPECT_EQ(SubRoot().GetPath(true), SubmitFolder().string());

    EXPECT_EQ(SFile(7)->GetFixedFolder(), SFolder(2));  // directly in a loaded submission
    EXPECT_EQ(SFile(5)->GetFixedFolder(), SFolder(3));  // below a folder that is not fixed
    EXPECT_EQ(SFile(61)->GetFixedFolder(), SFolder(60));
    EXPECT_EQ(SFile(5)->GetProject(), SProject(1));
    EXPECT_EQ(SProject(1)->GetProject(), SProject(1));
    EXPECT_EQ(SubRoot().GetProject(), nullptr);
    EXPECT_EQ(SFile(61)->GetProject(), nullptr);

    // A submission the running submission just made is not fixed yet.
    auto* pNew = new CSubmission(70, "S-new");
    SProject(1)->InsertByRule(pNew);
    auto* pFile = new CSubmissionDoc(71, "new.txt");
    pNew->InsertByRule(pFile);
    EXPECT_EQ(pFile->GetFixedFolder(), SFolder(1));

    // A name that is not one path component has no place on disk.
    SFolder(4)->m_strName = "..";
    EXPECT_EQ(SFile(5)->GetDiskPath(), "");
    EXPECT_EQ(SFile(5)->GetPath(false), "P1/S123/Plans/../c.pdf");
}

TEST_F(SubmittedAreaTest, ALinkOnTheWayOutOfTheAreaGivesNoDiskPath)
{
    AddSmallSubmittedArea();
    CTempDir outside;
    WriteFile(outside / "a.pdf", "outside");
    fs::remove_all(SubmitFolder() / "P1/S123/Plans");
    fs::create_directory_symlink(outside.Path(), SubmitFolder() / "P1/S123/Plans");
    OpenDoc();
    EXPECT_EQ(SFile(6)->GetDiskPath(), "");
    EXPECT_FALSE(SFile(6)->DeleteDiskFile());
    EXPECT_EQ(ReadFile(outside / "a.pdf"), "outside");
}

TEST_F(SubmittedAreaTest, AReloadReplacesTheTreesAndEmptiesTheClipboards)
{
    AddSmallSubmittedArea();
    AddSmallTree();
    OpenDoc();
    SubRoot().m_clipboardNodes = {2, 3};
    SubRoot().m_bClipboardCopy = true;
    Root().m_clipboardNodes = {Node(2)};
    ASSERT_TRUE(m_pDoc->LoadAreas());
    EXPECT_EQ(ChildNames(&SubRoot()), std::vector<std::string>{"P1"});
    EXPECT_EQ(ChildNames(SNode(1)), (std::vector<std::string>{"S123", "S200"}));
    EXPECT_EQ(ChildNames(&Root()), std::vector<std::string>{"P1"});
    EXPECT_TRUE(SubRoot().m_clipboardNodes.empty());
    EXPECT_FALSE(SubRoot().m_bClipboardCopy);
    EXPECT_TRUE(Root().m_clipboardNodes.empty());
}

TEST_F(SubmittedAreaTest, NodeIdsOfTheSubmittedAreaAlone)
{
    OpenDoc();
    EXPECT_EQ(CSubmissionManager::GetNextNodeId(), 1);
    AddRow(3, 0, "work only", "PJ");  // ids of the Work Area do not count
    for (int id : {1, 2, 4})
        AddSubmitRow(id, 0, "n" + std::to_string(id), "PJ");
    EXPECT_EQ(CSubmissionManager::GetNextNodeId(), 3);
    Exec("DROP TABLE ZU_SUBMITAREA");
    EXPECT_EQ(CSubmissionManager::GetNextNodeId(), 0);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(SubmittedAreaTest, PendingSubmissionIsTheFirstOutstandingOneThatHasANode)
{
    const struct {
        const char* name;
        std::vector<std::pair<int, const char*>> statuses;  // node id, STATUS
        int nOrphanRowId;                                  // a reference row without a node (0: none)
        int nExpected;
    } cases[] = {
        {"all finished", {{2, "SUCCESS"}, {8, "SUCCESS"}}, 0, 0},
        {"lower-case success is finished", {{2, "success"}, {8, "Success"}}, 0, 0},
        {"the first by node id", {{2, "FAILED_1"}, {8, "FAILED_5"}}, 0, 2},
        {"a finished one is passed over", {{2, "SUCCESS"}, {8, "failed_0"}}, 0, 8},
        {"an orphan row hides nothing", {{2, "SUCCESS"}, {8, "FAILED_5"}}, 1, 8},
        {"an empty status is outstanding", {{2, ""}, {8, "SUCCESS"}}, 0, 2},
    };
    AddSmallSubmittedArea();
    OpenDoc();
    for (const auto& c : cases) {
        Exec("DELETE FROM ZU_SUBMISSIONREF WHERE NODE_ID NOT IN (2, 8)");
        for (const auto& [id, status] : c.statuses)
            Exec("UPDATE ZU_SUBMISSIONREF SET STATUS=? WHERE NODE_ID=?", {status, id});
        if (c.nOrphanRowId != 0)
            Exec("INSERT INTO ZU_SUBMISSIONREF (NODE_ID, SUB_REF, STATUS) VALUES (?, 'gone', 'FAILED_2')",
                 {c.nOrphanRowId});
        CSubmission* pFound = SubRoot().FindPendingSubmission();
        EXPECT_EQ(pFound, c.nExpected != 0 ? SSubmission(c.nExpected) : nullptr) << c.name;
        for (const auto& [id, status] : c.statuses)
            EXPECT_EQ(SSubmission(id)->IsOutstanding(), !EqualsNoCase(status, "SUCCESS")) << c.name << " " << id;
    }

    EXPECT_EQ(SubRoot().FindSubmissionNode(2, "s123"), SSubmission(2));
    EXPECT_EQ(SubRoot().FindSubmissionNode(2, "S124"), nullptr);
    EXPECT_EQ(SubRoot().FindSubmissionNode(3, "Plans"), nullptr);  // a folder
    EXPECT_EQ(SubRoot().FindSubmissionNode(0, "Submitted Area"), nullptr);

    Exec("DROP TABLE ZU_SUBMISSIONREF");
    EXPECT_EQ(SubRoot().FindPendingSubmission(), nullptr);
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_SubmissionRef"});
}

TEST_F(SubmittedAreaTest, ReferenceRowAccessorsNeedTheRow)
{
    AddSmallSubmittedArea();
    OpenDoc();
    CSubmission* pSubmission = SSubmission(2);
    CSubmission rowless(77, "S-none");
    const struct {
        const char* name;
        bool (CSubmission::*setText)(const std::string&);
        std::string (CSubmission::*getText)();
    } texts[] = {
        {"STATUS", &CSubmission::SetStatus, &CSubmission::GetStatus},
        {"CORR_REPLY_NO", &CSubmission::SetCorrReplyNo, &CSubmission::GetCorrReplyNo},
        {"LAST_SUB_REF", &CSubmission::SetLastSubRef, &CSubmission::GetLastSubRef},
        {"LAST_SUB_USER", &CSubmission::SetLastSubUser, &CSubmission::GetLastSubUser},
    };
    for (const auto& t : texts) {
        EXPECT_TRUE((pSubmission->*t.setText)("it's \"quoted\"")) << t.name;
        EXPECT_EQ((pSubmission->*t.getText)(), "it's \"quoted\"") << t.name;
        EXPECT_FALSE((rowless.*t.setText)("x")) << t.name;
        EXPECT_EQ((rowless.*t.getText)(), "") << t.name;
    }
    EXPECT_TRUE(pSubmission->SetTotalPackets(12));
    EXPECT_TRUE(pSubmission->SetCurrentPacket(5));
    EXPECT_EQ(pSubmission->GetTotalPackets(), 12);
    EXPECT_EQ(pSubmission->GetCurrentPacket(), 5);
    EXPECT_FALSE(rowless.SetTotalPackets(3));
    EXPECT_FALSE(rowless.SetCurrentPacket(3));
    EXPECT_EQ(rowless.GetTotalPackets(), 0);
    EXPECT_EQ(rowless.GetCurrentPacket(), 0);
    EXPECT_TRUE(rowless.IsOutstanding());
    EXPECT_FALSE(rowless.LoadRefRecord());
    EXPECT_EQ(rowless.m_strName, "S-none");
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMISSIONREF WHERE NODE_ID=77"), 0);
    EXPECT_TRUE(rowless.DeleteRefRecord());

    // A new submission: type 1, submitted, its rows written in full.
    CSubmission fresh;
    EXPECT_EQ(fresh.m_nSubType, SUBMISSION_TYPE_SUBMISSION);
    EXPECT_TRUE(fresh.m_bSubmitted);
    EXPECT_EQ(CCorrespondence().m_nSubType, SUBMISSION_TYPE_CORRESPONDENCE);
    auto* pNew = new CSubmission(80, "S-80");
    pNew->m_dtSubDate = CDateTime(2005, 1, 2, 3, 4, 5);
    SProject(1)->InsertByRule(pNew);
    ASSERT_TRUE(pNew->SaveRecord(true));
    ASSERT_TRUE(pNew->SaveRefRecord(true));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITAREA WHERE NODE_ID=80 AND NODE_TYPE='SM' AND SUBMITTED=1 "
                    "AND PARENT_NODEID=1"),
              1);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMISSIONREF WHERE NODE_ID=80 AND SUB_REF='S-80' AND SUB_TYPE=1 "
                    "AND SUB_DATE='2005-01-02 03:04:05'"),
              1);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITFOLDER WHERE NODE_ID=80"), 0);
    pNew->m_strName = "other";
    pNew->m_dtSubDate = CDateTime();
    ASSERT_TRUE(pNew->LoadRefRecord());
    EXPECT_EQ(pNew->m_strName, "S-80");
    EXPECT_EQ(pNew->m_dtSubDate, CDateTime(2005, 1, 2, 3, 4, 5));

    Exec("DROP TABLE ZU_SUBMISSIONREF");
    EXPECT_FALSE(pSubmission->SetStatus("FAILED_1"));
    EXPECT_EQ(pSubmission->GetStatus(), "");
    EXPECT_FALSE(pNew->LoadRefRecord());
    EXPECT_FALSE(pNew->SaveRefRecord(false));
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"E8075 - Error accessing table: ZU_SubmissionRef",
                                                            "E8075 - Error accessing table: ZU_SubmissionRef",
                                                            "Open table ZU_SubmissionRef error"}));
}

TEST_F(SubmittedAreaTest, RowsOfNodesAndTheFolderAttributes)
{
    AddSmallSubmittedArea();
    OpenDoc();
    EXPECT_FALSE(SubRoot().SaveRecord(true));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITAREA WHERE NODE_ID=0"), 0);

    const struct {
        CSubmissionNode* pNode;
        const char* code;
        int nFolderRows;
    } cases[] = {
        {new CSubmissionFolder(90, "fixed"), "FD", 1},
        {new CSubmissionFolder(91, "sub"), "SF", 1},
        {new CSubmissionDoc(92, "f.txt"), "FL", 0},
        {new CSubmissionProject(93, "P93"), "PJ", 0},
    };
    static_cast<CSubmissionFolder*>(cases[0].pNode)->m_bFixed = true;
    for (const auto& c : cases) {
        SFolder(3)->InsertByRule(c.pNode);
        ASSERT_TRUE(c.pNode->SaveRecord(true)) << c.code;
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITAREA WHERE NODE_ID=? AND NODE_TYPE=? AND PARENT_NODEID=3",
                        {c.pNode->m_nNodeId, c.code}),
                  1)
            << c.code;
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_SUBMITFOLDER WHERE NODE_ID=?", {c.pNode->m_nNodeId}), c.nFolderRows)
            << c.code;
        ASSERT_TRUE(c.pNode->DeleteRecord()) << c.code;
        EXPECT_EQ(SubRows(c.pNode->m_nNodeId), 0) << c.code;
        EXPECT_TRUE(c.pNode->DeleteRecord()) << c.code;  // none left: still done
        SFolder(3)->RemoveChild(c.pNode);
    }

    // The folder attributes go through the attribute interface.
    CSubmissionFolder* pPlans = SFolder(3);
    pPlans->SetOriginalName("Plans (original)");
    pPlans->SetOriginalNodeId(44);
    pPlans->SetFrom(2);
    pPlans->SetCheckable(true);
    pPlans->SetChecklistId(7);
    EXPECT_EQ(pPlans->GetOriginalName(), "Plans (original)");
    EXPECT_EQ(pPlans->GetOriginalNodeId(), 44);
    EXPECT_EQ(pPlans->GetFrom(), 2);
    EXPECT_TRUE(pPlans->IsCheckable());
    EXPECT_EQ(pPlans->GetChecklistId(), 7);
    CFieldValue value = CFieldValue::Text("kept");
    EXPECT_TRUE(pPlans->GetField("EXPAND", value));
    EXPECT_EQ(value.GetText(), "kept");
    EXPECT_TRUE(pPlans->SetField("EXPAND", CFieldValue::Bool(true)));
    EXPECT_EQ(Count("SELECT EXPAND FROM ZU_SUBMITFOLDER WHERE NODE_ID=3"), 0);
    // A submission has no attribute row.
    EXPECT_FALSE(SFolder(2)->GetField("ORIGINAL_NAME", value));
    EXPECT_EQ(SFolder(2)->GetChecklistId(), 0);

    // Searches among the children.
    EXPECT_TRUE(SFolder(2)->FolderExists("PLANS"));
    EXPECT_FALSE(SFolder(2)->FolderExists("b.pdf"));  // a file
    EXPECT_EQ(SFolder(2)->FindFolder("plans"), SFolder(3));
    EXPECT_EQ(SFolder(1)->FindFolder("S123"), nullptr);  // a submission is no folder
    EXPECT_EQ(SProject(1)->FindSubmission("s200"), SNode(8));
    EXPECT_EQ(SProject(1)->FindSubmission("S999"), nullptr);
    EXPECT_TRUE(SFolder(2)->IsNameTaken("B-DISK.PDF"));  // a file's disk name
    CSubmitFileList files;
    SFolder(2)->GetFiles(files);
    EXPECT_EQ(files, (CSubmitFileList{SFile(5), SFile(6), SFile(7)}));
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
}

TEST_F(SubmittedAreaTest, ProjectReferenceRows)
{
    AddSmallSubmittedArea();
    Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF) VALUES ('O''Brien')");
    AddSubmitRow(40, 0, "NoRef", "PJ");
    OpenDoc();
    EXPECT_EQ(SProject(40)->m_strProjectRef, "");
    EXPECT_FALSE(SProject(40)->LoadProjectRef());
    SProject(40)->m_strProjectRef = "O'Brien";
    EXPECT_TRUE(SProject(40)->SetProjectRefSubmitNode());
    EXPECT_EQ(Count("SELECT SUBMIT_NODE_ID FROM ZU_ProjectRef WHERE PROJECT_REF='O''Brien'"), 40);
    SProject(40)->m_strProjectRef.clear();
    EXPECT_TRUE(SProject(40)->LoadProjectRef());
    EXPECT_EQ(SProject(40)->m_strProjectRef, "O'Brien");
    SProject(40)->m_strProjectRef = "missing";
    EXPECT_FALSE(SProject(40)->SetProjectRefSubmitNode());
}

TEST_F(SubmittedAreaTest, SubmittedFileRowsRecipientsAndDependencies)
{
    AddSmallSubmittedArea();
    Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('A', 'Agency A', 'A'), ('B', 'Agency B', 'I')");
    OpenDoc();
    CSubmissionDoc* pFile = SFile(6);
    Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (6, 'W', 0)");  // a work file's row
    EXPECT_FALSE(pFile->HasRecipients());

    CRecipientList list{new CRecipient("A"), new CRecipient("B")};
    pFile->SetRecipients(list);  // B is not active: left out
    FreeRecipientList(list);
    CRecipientList read;
    pFile->GetRecipients(read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front()->m_strRecipientId, "A");
    FreeRecipientList(read);
    EXPECT_TRUE(pFile->AddRecipient("B"));  // the import adds any id
    EXPECT_TRUE(pFile->AddRecipient("B"));
    EXPECT_TRUE(pFile->AddRecipient("x' OR '1'='1"));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_RecipientAssign WHERE NODE_ID=6 AND TYPE=1"), 3);
    EXPECT_TRUE(pFile->RemoveAllRecipients());
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_RecipientAssign WHERE NODE_ID=6"), 1);

    // The file row: ORG columns through the interface; the others as the Part says.
    EXPECT_TRUE(pFile->SetField("ORG_FILENAME", CFieldValue::Text("BP1")));
    EXPECT_TRUE(pFile->SetField("ORG_URI", CFieldValue::Long(7)));
    EXPECT_TRUE(pFile->SetField("REMARKS", CFieldValue::Text("ignored")));
    EXPECT_TRUE(pFile->SetField("UPTODATE", CFieldValue::Bool(true)));
    EXPECT_EQ(pFile->GetOrgFileName(), "BP1");
    EXPECT_EQ(pFile->GetOrgUri(), 7);
    EXPECT_FALSE(pFile->IsUpToDate());
    CFieldValue value;
    EXPECT_FALSE(pFile->GetField("ORG_LAST_UPDATE", value));  // none stored
    EXPECT_FALSE(pFile->GetField("UPTODATE", value));
    EXPECT_TRUE(pFile->GetField("REMARKS", value));
    EXPECT_EQ(value.GetText(), "");
    CSubmissionDoc rowless(99, "none");
    EXPECT_FALSE(rowless.SetField("ORG_FILENAME", CFieldValue::Text("x")));
    EXPECT_FALSE(rowless.LoadFileRecord());

    // Dependency groups below the fixed folder Plans: c.pdf (in Sub) and a.pdf.
    EXPECT_TRUE(SFile(5)->SetDependId(3));
    EXPECT_TRUE(SFile(6)->SetDependId(3));
    CSubmitFileList others{SFile(7)};
    SFile(7)->GetDependentFiles(others);  // in no group: the list stays
    EXPECT_EQ(others, CSubmitFileList{SFile(7)});
    SFile(6)->GetDependentFiles(others);
    EXPECT_EQ(others, CSubmitFileList{SFile(5)});
    SFile(6)->m_nDependId = 0;
    EXPECT_TRUE(SFile(6)->LoadDependId());
    EXPECT_EQ(SFile(6)->m_nDependId, 3);
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
}

TEST_F(SubmittedAreaTest, OpeningASubmittedFilePassesTheProjectProfileWhileProjectsAreOn)
{
    AddSmallSubmittedArea();
    Exec("INSERT INTO ZU_VIEWER (EXTENSION, VIEWER, STATUS) VALUES ('pdf', '/usr/bin/viewer', 'A')");
    ASSERT_TRUE(CIniFile(m_app.IniFile()).WriteString("Application", INI_TRUSTED_VIEWERS, "/usr/bin/viewer"));
    std::vector<std::vector<std::string>> started;
    SetViewerStarter([&](const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> call{program};
        call.insert(call.end(), args.begin(), args.end());
        started.push_back(call);
        return true;
    });
    OpenDoc();
    SFile(6)->Open(false);
    SetSwitch("Project_On", false);
    SFile(6)->Open(false);
    SetViewerStarter(nullptr);
    const std::string file = (SubmitFolder() / "P1/S123/Plans/a.pdf").string();
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{
                           {"/usr/bin/viewer", file, (ProfileFolder() / "P1/MasterProfile.XML").string()},
                           {"/usr/bin/viewer", file}}));
}

}  // namespace

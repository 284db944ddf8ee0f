// The Work Area as the document loads it, the rows of its nodes, paths, the
// attribute interfaces and the node ids.
#include "PalodinApp.h"
#include "ProjectRefRecord.h"
#include "WorkAreaTestSupport.h"

#include <map>

namespace {

TEST_F(WorkAreaTest, DocumentLoadsProjectsFoldersAndFilesInTheirOrder)
{
    AddSmallTree();
    AddProject(20, "A0", "A0");                   // projects by name under the root
    AddFolder(11, 1, "lower", false, "P1/lower");
    Exec("UPDATE ZU_WORKAREA SET NODE_TYPE='fd' WHERE NODE_ID=11");  // lower case: a subfolder
    AddRow(12, 1, "gone", "FD", false, true);     // marked deleted: not loaded, purged at start
    AddRow(13, 1, "odd", "XX");                   // unknown code: skipped
    AddRow(14, 1, "  padded  ", "SF");
    OpenDoc();

    EXPECT_EQ(ChildNames(&Root()), (std::vector<std::string>{"A0", "P1"}));
    // A project's children in node-id order, folders before files.
    EXPECT_EQ(ChildNames(Node(1)), (std::vector<std::string>{"Stage A", "Stage B", "lower", "padded", "readme.txt"}));
    // Elsewhere folders first by name, then files by name.
    EXPECT_EQ(ChildNames(Node(3)), (std::vector<std::string>{"Sub", "plan.dwg", "Site plan"}));

    EXPECT_TRUE(Folder(2)->m_bFixed);
    EXPECT_FALSE(Folder(7)->m_bFixed);
    EXPECT_FALSE(Folder(11)->m_bFixed);
    EXPECT_EQ(Node(12), nullptr);
    EXPECT_EQ(Node(13), nullptr);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=12"), 0);

    auto* pProject = static_cast<CProject*>(Node(1));
    EXPECT_EQ(pProject->m_nNodeType, WORK_NODE_PROJECT);
    EXPECT_EQ(pProject->m_strProjectRef, "P1");
    EXPECT_EQ(File(6)->m_strFileName, "site.pdf");
    EXPECT_TRUE(File(6)->m_bDocument);

    EXPECT_EQ(File(6)->GetPath(false), "P1/Stage B/site.pdf");
    EXPECT_EQ(File(6)->GetPath(true), (WorkFolder() / "P1/Stage B/site.pdf").string());
    EXPECT_EQ(Root().GetPath(false), "");
    EXPECT_EQ(Root().GetPath(true), WorkFolder().string());

    EXPECT_EQ(File(8)->GetFixedFolder(), Folder(3));
    EXPECT_EQ(Folder(7)->GetFixedFolder(), Folder(3));
    EXPECT_EQ(Folder(3)->GetFixedFolder(), Folder(3));
    EXPECT_EQ(pProject->GetFixedFolder(), &Root());
    EXPECT_EQ(File(4)->GetFixedFolder(), pProject);
    EXPECT_EQ(File(8)->GetProject(), pProject);
    EXPECT_EQ(Root().GetProject(), nullptr);
    EXPECT_TRUE(m_prompter.Messages().empty()) << m_prompter.Texts().front();
}

// Below a folder the loader puts its children in the order the table gives
// "ORDER BY NAME, rowid": NULL first, ASCII letters without regard to case,
// every other byte as it is, a name before the longer names it begins, equal
// names in the rows' order; folders before files. A file takes its first
// ZU_WORKFILE row.
TEST_F(WorkAreaTest, FolderChildrenFollowTheTablesNameOrder)
{
    AddProject(1, "P1", "P1");
    AddFolder(2, 1, "F", true, "P1/F");
    struct Row {
        int id;
        const char* name;
        const char* type;
    } rows[] = {
        {100, "b", "FL"},   {101, "B", "FL"},     {102, "a", "SF"},  {103, "A", "FL"},   {104, "ab", "FL"},
        {105, "_x", "FL"},  {106, "[x", "SF"},    {107, "Zeta", "FL"}, {108, "zed", "SF"}, {109, "\xc3\xa9", "FL"},
        {110, "E", "FL"},   {111, " lead", "FL"}, {112, "", "FL"},   {150, "dup", "FL"}, {140, "dup", "FL"},
        {113, "a b", "SF"}, {114, "aB", "FL"},    {115, "~", "FL"},
    };
    for (const Row& row : rows)
        AddRow(row.id, 2, row.name, row.type);
    Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (120, 2, NULL, 'FL')");
    AddRow(121, 2, "aa", "FL", false, true);  // marked deleted
    Exec("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) VALUES (100, 'first.pdf'), (100, 'second.pdf')");
    OpenDoc();

    std::vector<long long> expected;
    for (const char* kind : {"NODE_TYPE IN ('FD','SF')", "NODE_TYPE='FL'"})
        for (const CDbRow& row : m_pDoc->m_database.Query(
                 std::string("SELECT NODE_ID FROM ZU_WORKAREA WHERE PARENT_NODEID=2 AND DELETED=0 AND ") + kind +
                 " ORDER BY NAME, rowid"))
            expected.push_back(row[0].AsInteger());
    std::vector<long long> loaded;
    for (const CNode* p = Folder(2)->m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
        loaded.push_back(p->m_nNodeId);
    EXPECT_EQ(loaded, expected);
    ASSERT_EQ(loaded.size(), std::size(rows) + 1);
    EXPECT_EQ(File(100)->m_strFileName, "first.pdf");
    EXPECT_EQ(File(101)->m_strFileName, "B");  // no file row: the node's name
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(WorkAreaTest, ProgramStartLoadsTheWorkAreaForItsDocument)
{
    AddSmallTree();
    AddFile(9, 3, "old.txt", "");
    Exec("UPDATE ZU_WORKAREA SET DELETED=1 WHERE NODE_ID=9");
    WriteFile(TempFolder() / "9.del", "parked");

    CPalodinApp app;
    ASSERT_TRUE(app.InitInstance());
    CPalodinDoc* pDoc = app.GetDocument();
    ASSERT_NE(pDoc, nullptr);
    // The nodes reach the running program's document without being told.
    EXPECT_EQ(GetWorkDocument(), pDoc);
    auto* pRoot = static_cast<CProjectManager*>(pDoc->m_pWorkArea);
    EXPECT_EQ(ChildNames(pRoot), std::vector<std::string>{"P1"});
    auto* pFile = static_cast<CProjectDoc*>(pRoot->FindNode(6));
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->GetPath(true), (WorkFolder() / "P1/Stage B/site.pdf").string());
    // What the last session deleted was purged at the start.
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=9"), 0);
    EXPECT_FALSE(std::filesystem::exists(TempFolder() / "9.del"));
    EXPECT_TRUE(m_prompter.Messages().empty());
    app.ExitInstance();
    EXPECT_EQ(GetWorkDocument(), nullptr);
}

TEST_F(WorkAreaTest, RowsOfNodes)
{
    AddSmallTree();
    OpenDoc();
    EXPECT_FALSE(Root().SaveRecord(false));
    EXPECT_FALSE(Root().SaveRecord(true));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=0"), 0);

    // A new folder: the node is inserted first, then its two rows are added.
    auto* pFolder = new CProjectFolder(30, "New", WORK_NODE_FOLDER);
    Folder(2)->InsertByRule(pFolder);
    ASSERT_TRUE(pFolder->SaveRecord(true));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=30 AND PARENT_NODEID=2 AND NODE_TYPE='SF'"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WorkFolder WHERE NODE_ID=30"), 1);
    pFolder->m_bFixed = true;
    pFolder->m_bSelected = true;
    ASSERT_TRUE(pFolder->SaveRecord(false));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=30 AND NODE_TYPE='FD' AND SELECTED=1"), 1);

    // Marking keeps the folder row; deleting takes it first.
    ASSERT_TRUE(pFolder->DeleteRecord(true));
    EXPECT_EQ(Count("SELECT DELETED FROM ZU_WORKAREA WHERE NODE_ID=30"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WorkFolder WHERE NODE_ID=30"), 1);
    ASSERT_TRUE(pFolder->DeleteRecord(false));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=30"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WorkFolder WHERE NODE_ID=30"), 0);
    EXPECT_TRUE(pFolder->DeleteRecord(false));  // no row: still done

    // Editing a node whose row is gone fails with the table's message.
    EXPECT_FALSE(static_cast<CProjectNode*>(pFolder)->CProjectNode::SaveRecord(false));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_WORKAREA"});
    m_prompter.Clear();

    // Never a row with id 0.
    auto* pZero = new CProjectFolder(0, "Zero", WORK_NODE_FOLDER);
    Folder(2)->InsertByRule(pZero);
    EXPECT_FALSE(pZero->SaveRecord(true));
    EXPECT_TRUE(m_prompter.Saw("no free node id"));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=0"), 0);

    // One column at a time; any other column name leaves the value as it was.
    CFieldValue value = CFieldValue::Long(99);
    EXPECT_TRUE(File(5)->GetFieldValue("no_such_column", value));
    EXPECT_EQ(value, CFieldValue::Long(99));
    EXPECT_TRUE(File(5)->GetFieldValue("node_id", value));  // the row's key is the tree's own
    EXPECT_EQ(value, CFieldValue::Long(99));
    EXPECT_TRUE(File(5)->GetFieldValue("parent_nodeid", value));
    EXPECT_EQ(value.GetLong(), 3);
    EXPECT_TRUE(File(5)->SetFieldValue("Selected", CFieldValue::Bool(true)));
    EXPECT_TRUE(File(5)->GetFieldValue("SELECTED", value));
    EXPECT_EQ(value, CFieldValue::Short(1));
    EXPECT_TRUE(File(5)->GetFieldValue("NAME", value));
    EXPECT_EQ(value.GetText(), "plan.dwg");
    CProjectFolder orphan(77, "orphan", WORK_NODE_FOLDER);
    EXPECT_FALSE(orphan.GetFieldValue("NAME", value));
    EXPECT_EQ(orphan.GetCurrentSub(), 0);
}

TEST_F(WorkAreaTest, FolderAttributesGoThroughTheFolderRow)
{
    AddSmallTree();
    OpenDoc();
    CProjectFolder* pFolder = Folder(2);
    pFolder->SetOriginalName("Stage A (service)");
    pFolder->SetFrom(2);
    pFolder->SetCheckable(true);
    pFolder->SetOriginalNodeId(4711);
    pFolder->SetChecklistId(12);
    EXPECT_EQ(pFolder->GetOriginalName(), "Stage A (service)");
    EXPECT_EQ(pFolder->GetFrom(), 2);
    EXPECT_TRUE(pFolder->IsCheckable());
    EXPECT_EQ(pFolder->GetOriginalNodeId(), 4711);
    EXPECT_EQ(pFolder->GetChecklistId(), 12);
    CFieldValue value;
    EXPECT_TRUE(pFolder->SetField("EXPAND", CFieldValue::Bool(true)));  // any other column: done, nothing written
    EXPECT_TRUE(pFolder->GetField("CHECKABLE", value));
    EXPECT_EQ(value, CFieldValue::Short(1));

    // A project has no folder row: every getter gives its default.
    CProjectFolder* pProject = Folder(1);
    pProject->SetOriginalName("ignored");
    EXPECT_FALSE(pProject->GetField("ORIGINAL_NAME", value));
    EXPECT_EQ(pProject->GetOriginalName(), "");
    EXPECT_EQ(pProject->GetFrom(), 0);
    EXPECT_FALSE(pProject->IsCheckable());
    EXPECT_EQ(pProject->GetChecklistId(), 0);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

// A file of either area, its attribute row kept in memory.
class CMemoryLinkedFile : public CLinkedFileInterface {
public:
    explicit CMemoryLinkedFile(int nArea) : CLinkedFileInterface(nArea) {}
    bool HasRecipients() override { return !m_recipients.empty(); }
    void GetRecipients(CRecipientList& list) override
    {
        for (const std::string& id : m_recipients)
            list.push_back(new CRecipient(id));
    }
    void SetRecipients(const CRecipientList& list) override
    {
        m_recipients.clear();
        for (const CRecipient* p : list)
            m_recipients.push_back(p->m_strRecipientId);
    }
    bool GetField(const std::string& strColumn, CFieldValue& value) override
    {
        if (!m_bHasRow)
            return false;
        auto it = m_fields.find(strColumn);
        if (it != m_fields.end())
            value = it->second;
        return true;
    }
    bool SetField(const std::string& strColumn, const CFieldValue& value) override
    {
        if (!m_bHasRow)
            return false;
        m_fields[strColumn] = value;
        return true;
    }
    bool m_bHasRow = true;
    std::map<std::string, CFieldValue> m_fields;
    std::vector<std::string> m_recipients;
};

TEST_F(WorkAreaTest, LinkedFileAttributesBillAndRecipientNames)
{
    OpenDoc();
    CMemoryLinkedFile file(0);
    file.SetOrgLastUpdate(CDateTime(2004, 3, 7, 14, 5, 9));
    file.SetOrgLastUpdate(CDateTime());            // null: nothing written
    file.SetOrgLastUpdate(CDateTime::Invalid());   // invalid: nothing written
    EXPECT_EQ(file.GetOrgLastUpdate(), CDateTime(2004, 3, 7, 14, 5, 9));
    file.SetOrgUri(7);
    file.SetUpToDate(true);
    file.SetOrgFileName("Form A");
    EXPECT_EQ(file.GetOrgUri(), 7);
    EXPECT_TRUE(file.IsUpToDate());
    EXPECT_EQ(file.GetOrgFileName(), "Form A");

    CMemoryLinkedFile rowless(0);
    rowless.m_bHasRow = false;
    EXPECT_EQ(rowless.GetOrgUri(), 0);
    EXPECT_EQ(rowless.GetOrgFileName(), "");
    EXPECT_TRUE(rowless.GetOrgLastUpdate().IsNull());
    EXPECT_FALSE(rowless.IsUpToDate());

    // Bills: a table of calls and the rows they leave for node 5.
    struct Case {
        double amount;
        const char* code;
        long long rows;
    } cases[] = {
        {12.5, "", 1},   // an amount without a code keeps a row
        {0.0, "", 0},    // nothing: the row goes
        {0.0, "", 0},    // and again without a row: still done
        {0.0, "CC", 1},  // a code without an amount keeps a row
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(file.SetPayment(5, c.amount, c.code));
        EXPECT_EQ(Count("SELECT count(*) FROM ZU_BILL WHERE NODE_ID=5 AND TYPE=0"), c.rows) << c.amount << c.code;
    }
    double amount = -1;
    std::string code;
    EXPECT_TRUE(file.GetPaymentAmount(5, amount));
    EXPECT_TRUE(file.GetPaymentModeCode(5, code));
    EXPECT_EQ(amount, 0.0);
    EXPECT_EQ(code, "CC");
    // The Submitted Area's file of the same id has a bill of its own.
    CMemoryLinkedFile submitted(1);
    amount = -1;
    EXPECT_FALSE(submitted.GetPaymentAmount(5, amount));
    EXPECT_EQ(amount, -1);
    EXPECT_TRUE(submitted.SetPayment(5, 3.0, "X"));
    EXPECT_EQ(Count("SELECT count(*) FROM ZU_BILL WHERE NODE_ID=5"), 2);

    Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('R1','Agency One','A'),('R2','Agency Two','A')");
    EXPECT_EQ(file.GetRecipientNames(), " ");
    file.m_recipients = {"R1", "R2"};
    EXPECT_EQ(file.GetRecipientNames(), "Agency One; Agency Two");
    file.m_recipients = {"R1", "gone"};
    EXPECT_EQ(file.GetRecipientNames(), "Agency One; ");

    Exec("DROP TABLE ZU_BILL");
    EXPECT_FALSE(file.SetPayment(5, 1.0, "X"));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_BILL"});
}

TEST_F(WorkAreaTest, ProjectReferenceLookups)
{
    OpenDoc();
    CProject project(40, "O'Neil 1");
    project.m_strProjectRef = "O'Neil 1";
    EXPECT_FALSE(project.SetProjectRefWorkNode());
    EXPECT_EQ(project.GetType(), 0);
    Exec("INSERT INTO ZU_ProjectRef (PROJECT_REF, TYPE, REGISTERED, REGISTER_DATE) VALUES (?,2,1,'2004-03-07 14:05:09')",
         {"O'Neil 1"});
    EXPECT_TRUE(project.SetProjectRefWorkNode());
    EXPECT_EQ(project.GetType(), 2);
    bool bRegistered = false;
    EXPECT_TRUE(project.GetRegistered(bRegistered));
    EXPECT_TRUE(bRegistered);
    CDateTime date;
    EXPECT_TRUE(project.GetRegisterDate(date));
    EXPECT_EQ(date, CDateTime(2004, 3, 7, 14, 5, 9));
    CProjectRefRecord record;
    EXPECT_TRUE(project.GetRecord(record));
    EXPECT_EQ(record.m_nWorkNodeId, 40);

    CProject loaded(40, "whatever");
    EXPECT_TRUE(loaded.LoadProjectRef());
    EXPECT_EQ(loaded.m_strProjectRef, "O'Neil 1");
    EXPECT_EQ(loaded.GetProfilePath(), (ProfileFolder() / "O'Neil 1" / "MasterProfile.XML").string());
    CProject stray(41, "stray");
    EXPECT_FALSE(stray.LoadProjectRef());
    EXPECT_EQ(stray.m_strProjectRef, "");
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(WorkAreaTest, NodeIdsFillTheFirstGapAndCountMarkedRows)
{
    OpenDoc();
    EXPECT_EQ(CProjectManager::GetNextNodeId(), 1);
    AddRow(1, 0, "a", "PJ");
    AddRow(2, 0, "b", "PJ");
    AddRow(4, 0, "c", "PJ");
    EXPECT_EQ(CProjectManager::GetNextNodeId(), 3);
    AddRow(3, 0, "d", "PJ", false, true);  // marked deleted: still in use
    EXPECT_EQ(CProjectManager::GetNextNodeId(), 5);
}

}  // namespace

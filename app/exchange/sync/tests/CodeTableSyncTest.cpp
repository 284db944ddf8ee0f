// The code-table kind against the service double: full and incremental files
// against golden dumps, the cases of the kind as one table, files that name
// tables or values the program refuses, and failures midway that must leave
// the old rows and the old date.
#include "SyncTestSupport.h"

#include "StringUtil.h"
#include "sync/CodeTableSync.h"

namespace {

const std::vector<std::pair<std::string, std::string>> kCodeTables = {
    {"UD_ROAD", "SELECT * FROM UD_ROAD ORDER BY ROAD_CODE"},
    {"UD_CODE", "SELECT * FROM UD_CODE ORDER BY CODE_TYPE, CODE_NAME"},
    {"UD_Form_Role_Group", "SELECT * FROM UD_Form_Role_Group ORDER BY Group_Code, Role_Code"},
    {"ZU_System",
     "SELECT ITEM, ITEM_VALUE, STATUS FROM ZU_System WHERE ITEM IN ('Application_Title', 'Service_Notice', "
     "'SPLIT_SIZE', 'Days_Sync_Remind_Interval', 'CHECKLIST_ON') ORDER BY ITEM"},
    {"ZU_System rows", "SELECT count(*) FROM ZU_System"},
    {"ZU_Recipient", "SELECT * FROM ZU_Recipient ORDER BY RCPT_ID"},
    {"ZU_RecipientAssign", "SELECT * FROM ZU_RecipientAssign ORDER BY NODE_ID"},
    {"ZU_Last_Syn_Date", "SELECT SYN_TYPE, LAST_SYN_DATE FROM ZU_Last_Syn_Date ORDER BY SYN_TYPE"},
};

// Pieces of a code-table file.
std::string Column(const std::string& name, const std::string& value)
{
    return "<column><name>" + name + "</name><value>" + value + "</value></column>";
}
std::string Record(const std::string& action, const std::string& columns)
{
    return "<record><action>" + action + "</action><column_group>" + columns + "</column_group></record>";
}
std::string Table(const std::string& name, const std::string& records)
{
    return "<code_table><name>" + name + "</name><table_record_group>" + records + "</table_record_group></code_table>";
}
std::string CodeTablesFile(const std::string& tables, const std::string& date = "27/12/2025 08:00:00")
{
    return "<?xml version=\"1.0\"?><zuroot><synchronization_date>" + date +
           "</synchronization_date><code_table_group>" + tables + "</code_table_group></zuroot>";
}
std::string Road(const std::string& action, const std::string& code, const std::string& name)
{
    return Record(action, Column("ROAD_CODE", code) + Column("ROAD_NAME", name) + Column("STATUS_CODE", "A"));
}
std::string SystemItem(const std::string& item, const std::string& value)
{
    return Record("M", Column("ITEM", item) + Column("ITEM_VALUE", value) + Column("STATUS", "A"));
}

class CodeTableSyncTest : public SyncTest {
protected:
    // The rows a first full run finds, and the file of changes at the double.
    void SetUpTables()
    {
        Exec("INSERT INTO UD_ROAD VALUES ('R999', 'Gone Road', 'A'), ('R002', 'Old Street', 'A')");
        Exec("INSERT INTO UD_Form_Role_Group VALUES ('G1', 'R1'), ('G1', 'R2')");
        Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('OLD', 'Gone Agency', 'A')");
        Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (1, 'BCA', 0), (2, 'BCA', 1), "
             "(3, 'FSB', 0)");
        m_service->PutSyncFile("CODETABLES", "", Fixture("codetables_full.xml"));
        m_service->PutSyncFile("CODETABLES", "25/12/2025 14:03:00", Fixture("codetables_incremental.xml"));
    }
    // A file of changes (the stored date is the full file's) applied by an
    // incremental run, or the full file when bFull.
    bool RunFile(const std::string& file, bool bFull = false)
    {
        m_service->PutSyncFile("CODETABLES", bFull ? "" : "25/12/2025 14:03:00", file);
        m_prompter.Clear();
        return Run(ESyncKind::CodeTables, !bFull);
    }
};

TEST_F(CodeTableSyncTest, FullThenIncrementalRunMatchTheGoldenFiles)
{
    SetUpTables();
    ASSERT_TRUE(Run(ESyncKind::CodeTables));
    EXPECT_TRUE(MatchesGolden(Outcome(kCodeTables), Golden("codetables_full.txt")));
    EXPECT_EQ(m_frame.m_events,
              (std::vector<std::string>{"wait: Downloading code table information.\nPlease wait...", "wait hidden",
                                        "wait: Updating code table information to database.\nPlease wait...",
                                        "wait hidden"}));
    ASSERT_TRUE(Run(ESyncKind::CodeTables));
    EXPECT_TRUE(MatchesGolden(Outcome(kCodeTables), Golden("codetables_incremental.txt")));
    EXPECT_TRUE(m_prompter.Messages().empty());
    // The settings in the configuration are the driver's to reload.
    EXPECT_EQ(m_config.m_nSplitSize, 10);

    std::vector<std::string> targets;
    for (const CRequestRecord& r : m_service->Requests())
        if (r.servlet == "QoCodeSyncServlet")
            targets.push_back(r.target.substr(0, r.target.find("&ALICE_")));
    EXPECT_EQ(targets, (std::vector<std::string>{
                           "/QoCodeSyncServlet?VERSION=2.4.1.0",
                           "/QoCodeSyncServlet?LASTSYNCDATE=25%2F12%2F2025%2014%3A03%3A00&VERSION=2.4.1.0"}));
}

TEST_F(CodeTableSyncTest, CasesOfTheKind)
{
    const std::string long300 = std::string(253, 'x') + "\xC3\xA9\xC3\xA9" + std::string(45, 'y');
    const struct {
        const char* name;
        std::string tables;
        bool bFull;
        const char* sql;       // what the table holds afterwards
        std::string rows;
        std::string log;       // the lines between the begin and end lines
    } cases[] = {
        {"apostrophes in key and value find and keep their row", Table("UD_ROAD", Road("M", "R'1", "O'Brien's Way")),
         false, "SELECT * FROM UD_ROAD ORDER BY ROAD_CODE", "R'1|O'Brien's Way|A\nR2|Second|A\n",
         "    Update table :UD_ROAD\n        Successful\n"},
        {"a key in another case finds its row", Table("UD_ROAD", Road("M", "r2", "Second Again")), false,
         "SELECT * FROM UD_ROAD ORDER BY ROAD_CODE", "R'1|One|A\nr2|Second Again|A\n",
         "    Update table :UD_ROAD\n        Successful\n"},
        {"a column the table lacks is skipped",
         Table("UD_ROAD", Record("N", Column("ROAD_CODE", "R3") + Column("WIDTH\" = 1; --", "9") +
                                          Column("ROAD_NAME", "Third"))),
         false, "SELECT * FROM UD_ROAD WHERE ROAD_CODE='R3'", "R3|Third|\n",
         "    Update table :UD_ROAD\n        Successful\n"},
        {"a column twice keeps its last value",
         Table("UD_ROAD", Record("N", Column("ROAD_CODE", "R3") + Column("ROAD_NAME", "First") +
                                          Column("road_name", "Last"))),
         false, "SELECT * FROM UD_ROAD WHERE ROAD_CODE='R3'", "R3|Last|\n",
         "    Update table :UD_ROAD\n        Successful\n"},
        {"an empty group of a full run leaves the table empty", Table("UD_ROAD", ""), true,
         "SELECT count(*) FROM UD_ROAD", "0\n", "    Update table :UD_ROAD\n        Successful(No records updated)\n"},
        {"an empty group of a run of changes changes nothing", Table("UD_ROAD", ""), false,
         "SELECT count(*) FROM UD_ROAD", "2\n", "    Update table :UD_ROAD\n        Successful(No records updated)\n"},
        {"an unknown table in a full run", Table("UD_NOWHERE", Road("N", "R9", "Nine")), true,
         "SELECT count(*) FROM UD_ROAD", "2\n", "    Update table :UD_NOWHERE\n        Refused\n"},
        {"an unknown table in a run of changes", Table("UD_NOWHERE", Road("N", "R9", "Nine")), false,
         "SELECT count(*) FROM UD_ROAD", "2\n", "    Update table :UD_NOWHERE\n        Refused\n"},
        {"a deletion without a row changes nothing", Table("UD_ROAD", Record("D", Column("ROAD_CODE", "R9"))), false,
         "SELECT count(*) FROM UD_ROAD", "2\n", "    Update table :UD_ROAD\n        Successful\n"},
        {"a lower-case d is no deletion", Table("UD_ROAD", Record("d", Column("ROAD_CODE", "R2"))), false,
         "SELECT * FROM UD_ROAD ORDER BY ROAD_CODE", "R'1|One|A\nR2|Second|A\n",
         "    Update table :UD_ROAD\n        Successful\n"},
        {"the system table is never emptied", Table("zu_system", SystemItem("SPLIT_SIZE", "64")), true,
         "SELECT count(*), (SELECT ITEM_VALUE FROM ZU_System WHERE ITEM='SPLIT_SIZE') FROM ZU_System", "39|64\n",
         "    Update table :zu_system\n        Successful\n"},
        {"a text past 255 characters is cut at a character",
         Table("UD_ROAD", Record("N", Column("ROAD_CODE", "R3") + Column("ROAD_NAME", long300))), false,
         "SELECT length(ROAD_NAME), substr(ROAD_NAME, 254) FROM UD_ROAD WHERE ROAD_CODE='R3'",
         "255|\xC3\xA9\xC3\xA9\n", "    Update table :UD_ROAD\n        Successful\n"},
        {"integers take the decimal reading, dates the numeric one, an empty date none",
         Table("ZU_VIEWER", Record("N", Column("EXTENSION", "pdf") + Column("VIEWER", "/usr/bin/evince") +
                                            Column("UPTODATE", "  -42abc") + Column("LAST_UPDATE", "5-1-2026 7:08:09"))) +
             Table("ZU_Recipient", Record("N", Column("RCPT_ID", "X") + Column("LAST_UPDATE", " "))),
         false,
         "SELECT EXTENSION, UPTODATE, typeof(UPTODATE), LAST_UPDATE, (SELECT quote(LAST_UPDATE) FROM ZU_Recipient "
         "WHERE RCPT_ID='X') FROM ZU_VIEWER",
         "pdf|-42|integer|2026-01-05 07:08:09|NULL\n",
         "    Update table :ZU_VIEWER\n        Successful\n    Update table :ZU_Recipient\n        Successful\n"},
        // The file is read as it comes: the parts of a table in any order.
        {"records before the table's name",
         "<code_table><table_record_group>" + Road("M", "R3", "Third") + Road("D", "R2", "") +
             "</table_record_group><name>UD_ROAD</name></code_table>",
         false, "SELECT * FROM UD_ROAD ORDER BY ROAD_CODE", "R'1|One|A\nR3|Third|A\n",
         "    Update table :UD_ROAD\n        Successful\n"},
        {"records before a refused table's name",
         "<code_table><table_record_group>" + Record("N", Column("USER_ID", "X")) +
             "</table_record_group><name>ZU_UserAccount</name></code_table>",
         false, "SELECT count(*) FROM ZU_UserAccount", "0\n", "    Update table :ZU_UserAccount\n        Refused\n"},
        {"elements the kind does not know are passed over",
         "<code_table><remark><name>UD_CODE</name></remark><name>UD_ROAD</name>"
         "<table_record_group>" + Road("M", "R3", "Third") + "</table_record_group><name>UD_CODE</name></code_table>",
         false, "SELECT * FROM UD_ROAD ORDER BY ROAD_CODE", "R'1|One|A\nR2|Second|A\nR3|Third|A\n",
         "    Update table :UD_ROAD\n        Successful\n"},
        {"a recipient deleted is kept marked, its Work Area assignments go",
         Table("ZU_RECIPIENT", Record("D", Column("RCPT_ID", "bca"))), false,
         "SELECT RCPT_ID, STATUS, (SELECT group_concat(NODE_ID || ':' || TYPE) FROM ZU_RecipientAssign) FROM "
         "ZU_Recipient",
         "BCA|D|2:1,3:0\n", "    Update table :ZU_RECIPIENT\n        Successful\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"UD_ROAD", "ZU_VIEWER", "ZU_Recipient", "ZU_RecipientAssign", "ZU_Last_Syn_Date"})
            Exec(std::string("DELETE FROM ") + table);
        Exec("UPDATE ZU_System SET ITEM_VALUE='10' WHERE ITEM='SPLIT_SIZE'");
        Exec("INSERT INTO UD_ROAD VALUES ('R''1', 'One', 'A'), ('R2', 'Second', 'A')");
        Exec("INSERT INTO ZU_Recipient (RCPT_ID, STATUS) VALUES ('BCA', 'A')");
        Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (1, 'BCA', 0), (2, 'BCA', 1), "
             "(3, 'OTHER', 0)");
        m_pDoc->SetLastSyncDate(CDateTime(2025, 12, 25, 14, 3, 0), "CODETABLES");
        ASSERT_TRUE(RunFile(CodeTablesFile(c.tables), c.bFull));
        EXPECT_EQ(Rows(c.sql), c.rows);
        EXPECT_EQ(m_strLog, "\nSychronize code tables begin\n" + c.log + "Sychronize code tables end -- successful\n");
        EXPECT_EQ(StoredDate("CODETABLES"), "2025-12-27 08:00:00");
        EXPECT_TRUE(m_prompter.Messages().empty());
    }
}

TEST_F(CodeTableSyncTest, TablesAndValuesTheProgramRefusesChangeNothingElse)
{
    // Rows of the tables that must not be touched.
    Exec("INSERT INTO ZU_CodeFile (ID, FILE_NAME, LOCATION, STATUS) VALUES (1, 'HelpAbout.html', 'BIN', 'A')");
    Exec("INSERT INTO ZU_UserAccount (USER_ID) VALUES ('alice')");
    Exec("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, 'Project', 'PJ')");
    Exec("INSERT INTO UD_ROAD VALUES ('R1', 'One', 'A')");
    const std::string road = Road("N", "R1", "Hijacked");
    m_pDoc->SetLastSyncDate(CDateTime(2025, 12, 25, 14, 3, 0), "CODETABLES");
    const struct {
        const char* name;
        std::string table;
        std::string log;
        bool bFull = true;
    } cases[] = {
        {"the code files' own table", Table("ZU_CodeFile", Record("N", Column("ID", "1") + Column("FILE_NAME", "x"))),
         "    Update table :ZU_CodeFile\n        Refused\n"},
        {"the users", Table("ZU_UserAccount", Record("N", Column("USER_ID", "mallory"))),
         "    Update table :ZU_UserAccount\n        Refused\n"},
        {"the Work Area", Table("ZU_WORKAREA", Record("N", Column("NODE_ID", "2"))),
         "    Update table :ZU_WORKAREA\n        Refused\n"},
        {"the schema", Table("sqlite_master", road), "    Update table :sqlite_master\n        Refused\n"},
        {"a statement for a name", Table("UD_ROAD; DROP TABLE ZU_WORKAREA", road),
         "    Update table :UD_ROAD; DROP TABLE ZU_WORKAREA\n        Refused\n"},
        {"a quoted name", Table("\"UD_ROAD\"", road), "    Update table :\"UD_ROAD\"\n        Refused\n"},
        {"the dates", Table("ZU_Last_Syn_Date", Record("N", Column("SYN_TYPE", "X"))),
         "    Update table :ZU_Last_Syn_Date\n        Refused\n"},
        {"quoted column names",
         Table("UD_ROAD", Record("M", Column("ROAD_CODE", "R1") + Column("\"ROAD_NAME\"", "Hijacked") +
                                          Column("ROAD_NAME\" = 'x', \"STATUS_CODE", "I"))),
         "    Update table :UD_ROAD\n        Successful\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = AllRows();
        ASSERT_TRUE(RunFile(CodeTablesFile(c.table), c.bFull));
        EXPECT_EQ(AllRows(), before);
        EXPECT_EQ(m_strLog, "\nSychronize code tables begin\n" + c.log + "Sychronize code tables end -- successful\n");
    }

    // Settings the program uses keep their old row when the new value is
    // outside its rules; the rest of the file is applied.
    const struct {
        const char* item;
        const char* value;
    } settings[] = {
        {"SPLIT_SIZE", "0"},
        {"SPLIT_SIZE", "-1"},
        {"SPLIT_SIZE", "99999999"},
        {"SPLIT_SIZE", "abc"},
        {"Days_Sync_Remind_Interval", "400"},
        {"XML_ZUSUBMISSION", "../Submission.xml"},
        {"XML_ZUSUBMISSION", ""},
        {"XML_ZUSUBMISSIONZIP", "Submission.tar"},
        {"XML_ZUCORRESPONDENCE", "sub/Correspondence.xml"},
        {"XML_ZUCORRESPONDENCEZIP", "C:Correspondence.zip"},
        {"UD_Servlet_Info", "../admin"},
        {"UD_Servlet_Info", "zus servlet"},
        {"UD_SERVER_INFO_WITHPROTOCOL", "http://example.com"},
        {"UD_SERVER_INFO_WITHPROTOCOL", "https://u:p@host"},
        {"UD_SERVER_INFO_WITHPROTOCOL", "https://host/?redirect=elsewhere"},
    };
    for (const auto& s : settings) {
        SCOPED_TRACE(std::string(s.item) + "=" + s.value);
        const std::string before = AllRows();
        ASSERT_TRUE(RunFile(CodeTablesFile(Table("ZU_System", SystemItem(s.item, s.value)) +
                                           Table("UD_ROAD", Road("M", "R1", "One")))));
        EXPECT_EQ(AllRows(), before);
        EXPECT_EQ(m_strLog, "\nSychronize code tables begin\n    Update table :ZU_System\n        Refused item :" +
                                std::string(s.item) +
                                "\n        Successful\n    Update table :UD_ROAD\n        Successful\n"
                                "Sychronize code tables end -- successful\n");
    }
    // Values inside the rules are written.
    ASSERT_TRUE(RunFile(CodeTablesFile(Table(
        "ZU_System", SystemItem("SPLIT_SIZE", "10240") + SystemItem("XML_ZUSUBMISSIONZIP", "Submission.ZIP") +
                         SystemItem("UD_Servlet_Info", "zus/servlet-2.0") +
                         SystemItem("UD_SERVER_INFO_WITHPROTOCOL", "https://service.example:8443")))));
    EXPECT_EQ(Rows("SELECT ITEM, ITEM_VALUE FROM ZU_System WHERE ITEM IN ('SPLIT_SIZE', 'XML_ZUSUBMISSIONZIP', "
                   "'UD_Servlet_Info', 'UD_SERVER_INFO_WITHPROTOCOL') ORDER BY ITEM"),
              "SPLIT_SIZE|10240\nUD_SERVER_INFO_WITHPROTOCOL|https://service.example:8443\n"
              "UD_Servlet_Info|zus/servlet-2.0\nXML_ZUSUBMISSIONZIP|Submission.ZIP\n");
}

TEST_F(CodeTableSyncTest, AValueOrRecordThatCannotBeWrittenFailsTheKind)
{
    SetUpTables();
    ASSERT_TRUE(Run(ESyncKind::CodeTables));
    const struct {
        const char* name;
        std::string table;
    } cases[] = {
        {"a number past 32 bits", Table("ZU_VIEWER", Record("N", Column("EXTENSION", "pdf") +
                                                                     Column("UPTODATE", "2147483648")))},
        {"a number below 32 bits", Table("ZU_VIEWER", Record("N", Column("EXTENSION", "pdf") +
                                                                      Column("UPTODATE", "-2147483649")))},
        {"an impossible date", Table("ZU_Recipient", Record("N", Column("RCPT_ID", "X") +
                                                                     Column("LAST_UPDATE", "31/02/2025 10:00:00")))},
        {"a date that is no date", Table("ZU_Recipient", Record("N", Column("RCPT_ID", "X") +
                                                                         Column("LAST_UPDATE", "soon")))},
        {"a record without its key", Table("UD_CODE", Record("N", Column("CODE_TYPE", "CATEGORY")))},
        {"a record without its action",
         Table("UD_ROAD", "<record><column_group>" + Column("ROAD_CODE", "R7") + "</column_group></record>")},
        {"a record without its columns", Table("UD_ROAD", "<record><action>N</action></record>")},
        {"a column without its value",
         Table("UD_ROAD", Record("N", "<column><name>ROAD_CODE</name></column>"))},
        {"a table without its name", "<code_table><table_record_group/></code_table>"},
        {"a table without its rows", "<code_table><name>UD_ROAD</name></code_table>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = AllRows(true);
        // The failure comes after a table that was emptied and filled.
        EXPECT_FALSE(RunFile(CodeTablesFile(Table("UD_ROAD", Road("N", "R1", "New")) + c.table), true));
        EXPECT_EQ(AllRows(true), before);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8200 - Synchronisation terminated with errors."});
        EXPECT_TRUE(m_strLog.ends_with("Sychronize code tables end -- failed\n")) << m_strLog;
    }
}

// The whole document (the applier's other entry) and the stream write the same
// rows and lines, for a full file and a file of changes.
TEST_F(CodeTableSyncTest, TheWholeDocumentAndTheStreamAgree)
{
    SetUpTables();
    for (const auto& [fixture, bFull] : {std::pair{"codetables_full.xml", true},
                                         std::pair{"codetables_incremental.xml", false}}) {
        SCOPED_TRACE(fixture);
        CXmlDocument xml;
        ASSERT_TRUE(xml.LoadMemory(Fixture(fixture)));
        std::string documentRows;
        std::string documentLog;
        {
            CTransaction transaction(Db());
            CSyncLog log;
            ASSERT_TRUE(log.Create(TempFolder() / "whole.txt"));
            CCodeTableRun run(Db());
            ASSERT_TRUE(m_pDoc->ApplyCodeTableSync(xml, log, !bFull, run));
            documentRows = AllRows();
            log.Close();
            documentLog = ReadFile(TempFolder() / "whole.txt");
        }
        ASSERT_TRUE(Run(ESyncKind::CodeTables, !bFull));
        EXPECT_EQ(AllRows(), documentRows);
        EXPECT_EQ(m_strLog, "\nSychronize code tables begin\n" + documentLog +
                                "Sychronize code tables end -- successful\n");
    }
}

// The file is read while its rows are written: a file found not well-formed
// after some of them is refused as a whole, as one that could not be loaded.
TEST_F(CodeTableSyncTest, AFileBrokenAfterItsFirstRowsChangesNothing)
{
    SetUpTables();
    ASSERT_TRUE(Run(ESyncKind::CodeTables));
    const std::string whole = CodeTablesFile(Table("UD_ROAD", Road("N", "R1", "New")) +
                                             Table("UD_CODE", Record("N", Column("CODE_TYPE", "T") +
                                                                              Column("CODE_NAME", "N"))));
    const std::string message =
        "E8051 - Unable to load xml file " + (TempFolder() / "ZU_CodeTables.XML").string() + " !";
    const struct {
        const char* name;
        std::string file;
        const char* message;
    } cases[] = {
        {"cut after the first table", whole.substr(0, whole.find("<code_table><name>UD_CODE")), nullptr},
        {"cut inside a record", whole.substr(0, whole.find("<name>CODE_NAME")), nullptr},
        {"text after the root", whole + "<zuroot/>", nullptr},
        {"a tag that does not close", ReplaceAll(whole, "</value></column><column><name>CODE_NAME", "</column>"),
         nullptr},
        {"no table group", ReplaceAll(whole, "code_table_group>", "tables>"),
         "E8200 - Synchronisation terminated with errors."},
        {"no date", ReplaceAll(whole, "synchronization_date>", "date>"),
         "E8200 - Synchronisation terminated with errors."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = AllRows(true);
        EXPECT_FALSE(RunFile(c.file, true));
        EXPECT_EQ(AllRows(true), before);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{c.message ? c.message : message});
        if (c.message == nullptr)
            EXPECT_EQ(m_strLog, "\nSychronize code tables begin\n");
        else
            EXPECT_TRUE(m_strLog.ends_with("Sychronize code tables end -- failed\n")) << m_strLog;
    }
    // The date may follow the tables.
    const std::string late = ReplaceAll(CodeTablesFile(Table("UD_ROAD", Road("N", "R1", "New")), ""),
                                        "<synchronization_date></synchronization_date>", "");
    ASSERT_TRUE(RunFile(ReplaceAll(late, "</zuroot>",
                                   "<synchronization_date>28/12/2025 09:00:00</synchronization_date></zuroot>"),
                        true));
    EXPECT_EQ(Rows("SELECT * FROM UD_ROAD"), "R1|New|A\n");
    EXPECT_EQ(StoredDate("CODETABLES"), "2025-12-28 09:00:00");
}

TEST_F(CodeTableSyncTest, ADatabaseFailureAtARowRollsTheKindBack)
{
    SetUpTables();
    ASSERT_TRUE(Run(ESyncKind::CodeTables));
    const struct {
        const char* name;
        bool bFull;
        const char* trigger;
    } cases[] = {
        {"the second road of a full run", true,
         "BEFORE INSERT ON UD_ROAD WHEN (SELECT count(*) FROM UD_ROAD) >= 1"},
        {"the recipients after the roads", true, "BEFORE INSERT ON ZU_Recipient"},
        {"a deletion of a run of changes", false, "BEFORE DELETE ON UD_ROAD"},
        {"the marked recipient", false, "BEFORE UPDATE ON ZU_Recipient"},
        {"the stored date", false, "BEFORE UPDATE ON ZU_Last_Syn_Date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = AllRows(true);
        Exec(std::string("CREATE TRIGGER refuse ") + c.trigger + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        m_prompter.Clear();
        EXPECT_FALSE(Run(ESyncKind::CodeTables, !c.bFull));
        Exec("DROP TRIGGER refuse");
        EXPECT_EQ(AllRows(true), before);
        EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8200 - Synchronisation terminated with errors."});
        EXPECT_TRUE(m_strLog.ends_with("Sychronize code tables end -- failed\n")) << m_strLog;
    }
    ASSERT_TRUE(Run(ESyncKind::CodeTables));
    EXPECT_TRUE(MatchesGolden(Outcome(kCodeTables), Golden("codetables_incremental.txt")));
}

TEST_F(CodeTableSyncTest, KilledAtARowTheKindLeavesTheOldRows)
{
    SetUpTables();
    ASSERT_TRUE(Run(ESyncKind::CodeTables));
    for (const bool bFull : {true, false}) {
        for (int nRow : {1, 4, 6}) {
            SCOPED_TRACE(std::to_string(nRow) + (bFull ? " full" : " changes"));
            Exec("DELETE FROM ZU_Last_Syn_Date");
            if (!bFull)
                m_pDoc->SetLastSyncDate(CDateTime(2025, 12, 25, 14, 3, 0), "CODETABLES");
            const std::string before = AllRows(true);
            ASSERT_TRUE(RunKilledAt(ESyncKind::CodeTables, [nRow](ESyncStep step, int n) {
                return step == ESyncStep::RowWritten && n == nRow;
            }));
            EXPECT_EQ(AllRows(true), before);
        }
    }
    ASSERT_TRUE(Run(ESyncKind::CodeTables));
    EXPECT_TRUE(MatchesGolden(Outcome(kCodeTables), Golden("codetables_incremental.txt")));
}

TEST(CodeTableNames, OnlyCodeTablesAreWritable)
{
    for (const char* name : {"UD_ROAD", "ud_code", "UD_Anything", "ZU_COUNTRY", "zu_system", "ZU_Recipient",
                             "ZU_FILETYPE", "ZU_Viewer"})
        EXPECT_TRUE(IsCodeTableName(name)) << name;
    for (const char* name : {"UD_", "ZU_CodeFile", "ZU_UserAccount", "ZU_WORKAREA", "ZU_Last_Syn_Date",
                             "ZU_RecipientAssign", "ZU_Checklist", "ZU_TemplateArea", "sqlite_master",
                             "sqlite_sequence", "UDROAD", " UD_ROAD"})
        EXPECT_FALSE(IsCodeTableName(name)) << name;
}

} // namespace

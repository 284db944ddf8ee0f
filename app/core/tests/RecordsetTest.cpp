/*
 * Checks that the database schema, its seed rows and the recordset classes agree with one another.
 * The kTables map is the yardstick: the schema test compares the real tables with it, and the
 * class test compares the columns bound by each class in ClassCases with it. The class test then
 * saves an untouched new row and compares it with the expected defaults and with a row the table
 * fills in by itself. The remaining tests cover the publish switch, names with quotes, the folder
 * lookup and the messages shown on database errors.
 */
#include "DbAccess.h"
#include "DbTestFixture.h"
#include "Recordsets.h"
#include "StringUtil.h"

#include <functional>
#include <map>
#include <memory>

namespace {

// The tables and columns of the local database as the program and its libraries
// use them, written out independently of the schema and the classes.
const std::map<std::string, std::vector<std::string>> kTables = {
    {"ZU_WORKAREA", {"NODE_ID", "PARENT_NODEID", "NAME", "NODE_TYPE", "CURRENT_SUB", "SELECTED", "DELETED"}},
    {"ZU_WORKFILE", {"NODE_ID", "FILENAME", "REMARKS", "ORG_FILENAME", "ORG_FORM_TYPE", "ORG_LAST_UPDATE", "ORG_URI", "UPTODATE"}},
    {"ZU_WorkFolder", {"NODE_ID", "ORIGINAL_NAME", "ORIGINAL_NODEID", "FROM", "CHECKLIST_ID", "CHECKABLE", "EXPAND"}},
    {"ZU_ProjectRef", {"PROJECT_REF", "TYPE", "FORMATTED_NAME", "WORK_NODE_ID", "SUBMIT_NODE_ID", "REGISTERED",
                       "REGISTER_DATE", "UPDATE_FROM", "LAST_UPDATE", "SHORT_NAME"}},
    {"ZU_FileDepend", {"DEPEND_ID", "NODE_ID", "AREA"}},
    {"ZU_ChecklistAssign", {"ITEM_ID", "NODE_ID"}},
    {"ZU_BILL", {"NODE_ID", "TYPE", "PAYMENT_AMOUNT", "PAYMENT_MODE_CODE"}},
    {"ZU_SUBMITAREA", {"NODE_ID", "PARENT_NODEID", "NAME", "NODE_TYPE", "SUBMITTED"}},
    {"ZU_SUBMISSIONREF", {"NODE_ID", "SUB_REF", "SUB_TYPE", "SUB_DATE", "STATUS", "TOTAL_PACKETS", "CURRENT_PACKET",
                          "LAST_SUB_REF", "LAST_SUB_USER", "CORR_REPLY_NO"}},
    {"ZU_SUBMITFILE", {"NODE_ID", "FILENAME", "REMARKS", "ORG_FILENAME", "ORG_FORM_TYPE", "ORG_LAST_UPDATE", "ORG_URI"}},
    {"ZU_SUBMITFOLDER", {"NODE_ID", "ORIGINAL_NAME", "ORIGINAL_NODEID", "FROM", "CHECKLIST_ID", "CHECKABLE", "EXPAND"}},
    {"ZU_RecipientAssign", {"NODE_ID", "RCPT_ID", "TYPE"}},
    {"ZU_TemplateArea", {"NODE_ID", "PARENT_NODEID", "NAME", "NODE_TYPE", "SORT_ORDER", "STATUS", "LAST_UPDATE"}},
    {"ZU_TemplateArea_Publish", {"NODE_ID", "PARENT_NODEID", "NAME", "NODE_TYPE", "SORT_ORDER", "STATUS", "LAST_UPDATE"}},
    {"ZU_TemplateFolder", {"NODE_ID", "FOLDER_NAME", "EXPAND", "CREATABLE", "CHECKABLE"}},
    {"ZU_Form", {"FORM_NODEID", "FILENAME", "DESCRIPTION", "FORM_NAME", "FORM_TYPE", "LOCATION", "URI", "SELECTED",
                 "LAST_UPDATE", "STATUS"}},
    {"ZU_LOCAL_FORM", {"FORM_NODEID", "FILENAME", "LAST_UPDATE", "URI"}},
    {"ZU_Form_RecipientAssign", {"NODE_ID", "RCPT_ID", "STATUS", "LAST_UPDATE"}},
    {"ZU_TemplateGroupArea", {"NODE_ID", "PARENT_NODEID", "NAME", "NODE_TYPE", "FOLDER_EXPAND"}},
    {"ZU_TemplateGroupForm", {"FORM_NODEID", "ORG_NODEID"}},
    {"ZU_Checklist", {"CHECKLIST_ID", "DESCRIPTION", "SYNC_STATUS"}},
    {"ZU_Checklist_Item", {"CHECKLIST_ID", "SEQUENCE", "ITEM_ID", "DESCRIPTION", "FILENAME", "COMPULSORY",
                           "ALLOW_MULTIPLE", "CUSTOM_INFORM", "SYNC_STATUS"}},
    {"ZU_Folder", {"FOLDER_NODEID", "PARENT_NODEID", "NAME", "CHECKABLE", "AUTO_CREATABLE", "SORT_ORDER",
                   "ORG_TEMPLATEFOLDER_ID", "STATUS", "SYNC_STATUS"}},
    {"ZU_Folder_ChecklistAssign", {"CHECKLIST_ID", "FOLDER_NODEID", "TYPE", "STATUS", "LAST_UPDATE", "SYNC_STATUS"}},
    {"ZU_System", {"ITEM", "ITEM_VALUE", "STATUS"}},
    {"ZU_Last_Syn_Date", {"LAST_SYN_DATE", "SYN_TYPE"}},
    {"ZU_UserAccount", {"USER_ID"}},
    {"ZU_Recipient", {"RCPT_ID", "NAME", "COMPANY", "STATUS", "LAST_UPDATE"}},
    {"ZU_VIEWER", {"EXTENSION", "VIEWER", "VIEWER_TYPE", "VERSION", "UPTODATE", "LAST_UPDATE", "REGISTRY_NAME", "STATUS"}},
    {"ZU_CodeFile", {"ID", "FILE_NAME", "LOCATION", "STATUS", "LAST_UPDATE"}},
    {"ZU_FILETYPE", {"EXTENSION", "STATUS"}},
    {"UD_ROAD", {"ROAD_CODE", "ROAD_NAME", "STATUS_CODE"}},
    {"UD_CODE", {"CODE_TYPE", "CODE_NAME", "CODE_DESCRIPTION", "STATUS_CODE"}},
    {"ZU_COUNTRY", {"DESCRIPTION", "STATUS"}},
    {"UD_Form_Role_Group", {"Group_Code", "Role_Code"}},
};

// Takes the column names from the class's own DoFieldExchange, run in Names mode, so the result is
// what the class really binds and in its binding order. The recordset need not be open for this.
std::vector<std::string> BoundColumns(CRecordset& rs)
{
    std::vector<std::string> names;
    CFieldExchange fx(CFieldExchange::Names, &names, nullptr);
    rs.DoFieldExchange(&fx);
    return names;
}

// Joins the names into one upper-case string with a comma after each, so {"Name", "Type"} becomes
// "NAME,TYPE,". Comparing two such strings ignores case but still fails on a missing, extra or
// reordered column, and the failure output shows both lists whole.
std::string Upper(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += ToUpper(n) + ",";
    return out;
}

using Factory = std::function<std::unique_ptr<CRecordset>(CDatabase*)>;
// Wraps the constructor of T so that classes of different types can stand in one table of cases;
// the caller owns the recordset it gets back.
template <class T>
Factory Make()
{
    return [](CDatabase* pDb) { return std::make_unique<T>(pDb); };
}

// One recordset class with its table. The spelling of table must match a key of kTables exactly,
// because the map is searched with case and at() throws on a miss. The keys of defaults must
// likewise be spelled as the class binds them.
struct ClassCase {
    const char* table;
    Factory make;
    // Columns whose value in a new row is not 0, empty text or NULL.
    std::map<std::string, CDbValue> defaults;
};

// A new recordset class needs a line here and its table in kTables. ZU_TemplateArea_Publish has no
// line of its own because CTemplateareaDaoRecordset serves it too, through m_bPublish.
std::vector<ClassCase> ClassCases()
{
    return {
        {"ZU_WORKAREA", Make<CWorkareaDaoRecordset>(), {}},
        {"ZU_WORKFILE", Make<CProjectDocDaoRecordset>(), {{"UPTODATE", 1}}},
        {"ZU_WorkFolder", Make<CWorkFolderDaoRecordset>(), {}},
        {"ZU_ProjectRef", Make<CProjectRefDaoRecordset>(), {}},
        {"ZU_FileDepend", Make<CFileDependDaoRecordset>(), {}},
        {"ZU_ChecklistAssign", Make<CChecklistAssignDaoRecordset>(), {}},
        {"ZU_BILL", Make<CBillDaoRecordset>(), {}},
        {"ZU_SUBMITAREA", Make<CSubmitareaDaoRecordset>(), {}},
        {"ZU_SUBMISSIONREF", Make<CSubmissionDaoRecordset>(), {{"SUB_TYPE", 1}}},
        {"ZU_SUBMITFILE", Make<CSubmissionDocDaoRecordset>(), {}},
        {"ZU_SUBMITFOLDER", Make<CSubmissionFolderDaoRecordset>(), {}},
        {"ZU_RecipientAssign", Make<CRcptAssignDaoRecordset>(), {}},
        {"ZU_TemplateArea", Make<CTemplateareaDaoRecordset>(), {{"SORT_ORDER", 99999}}},
        {"ZU_TemplateFolder", Make<CTemplateFolderDaoRecordset>(), {{"CREATABLE", 1}}},
        {"ZU_Form", Make<CTemplateFormDaoRecordset>(), {}},
        {"ZU_LOCAL_FORM", Make<CTemplFormLocalDaoRecordset>(), {}},
        {"ZU_Form_RecipientAssign", Make<CFormRcptAssignDaoRecordset>(), {}},
        {"ZU_TemplateGroupArea", Make<CTemplGroupareaDaoRecordset>(), {}},
        {"ZU_TemplateGroupForm", Make<CTemplGroupFormDaoRecordset>(), {}},
        {"ZU_Checklist", Make<CChecklistDaoRecordset>(), {}},
        {"ZU_Checklist_Item", Make<CChecklistItemDaoRecordset>(), {}},
        {"ZU_Folder", Make<CFolderDaoRecordset>(), {{"AUTO_CREATABLE", 1}, {"STATUS", "A"}}},
        {"ZU_Folder_ChecklistAssign", Make<CFolderChklstAssignDaoRecordset>(), {{"STATUS", "A"}}},
        {"ZU_System", Make<CSystemConfigDaoRecordset>(), {}},
        {"ZU_Last_Syn_Date", Make<CLastSynDateDaoRecordset>(), {}},
        {"ZU_UserAccount", Make<CUserAccountDaoRecordset>(), {}},
        {"ZU_Recipient", Make<CRecipientDaoRecordset>(), {}},
        {"ZU_VIEWER", Make<CViewerDaoRecordset>(), {}},
        {"ZU_CodeFile", Make<CCodeFileDaoRecordset>(), {}},
    };
}

// Tells by name which columns start as NULL. UPDATE_FROM and UPTODATE contain the letters DATE
// without holding a date, so they are taken out by name; LAST_UPDATE and SUB_DATE do count as
// dates.
bool IsDateColumn(const std::string& column)
{
    return column.find("DATE") != std::string::npos && column != "UPDATE_FROM" && column != "UPTODATE";
}

}  // namespace

TEST_F(DbTest, SchemaLoadsWithTheShellAndHasEveryColumn)
{
    // The shell builds its own file from schema and seed, apart from m_db, which shows that the
    // two scripts also run outside the program.
    const auto file = m_dir / "shell.db";
    std::string output;
    ASSERT_EQ(RunCommand({"sqlite3", file.string(), ".read " + DbSourcePath("data/schema.sql").string(),
                          ".read " + DbSourcePath("data/seed.sql").string(), "PRAGMA integrity_check;"},
                         &output),
              0)
        << output;
    // The output is read as well as the exit status: "ok" is the answer of the integrity check,
    // and an error printed by a script must fail the test too.
    EXPECT_NE(output.find("ok"), std::string::npos) << output;
    EXPECT_EQ(output.find("Error"), std::string::npos) << output;

    EXPECT_EQ(m_db.Query("PRAGMA integrity_check")[0][0].AsText(), "ok");
    for (const auto& [table, columns] : kTables) {
        EXPECT_TRUE(m_db.TableExists(table)) << table;
        // The order of the columns counts here as well as their names, so a column added in the
        // middle of a table must go to the same place in kTables.
        EXPECT_EQ(Upper(m_db.GetColumnNames(table)), Upper(columns)) << table;
    }
    // The tables the code-table synchronisation fills have a key to find rows by.
    for (const char* table : {"ZU_System", "ZU_Recipient", "UD_ROAD", "UD_CODE", "ZU_COUNTRY", "UD_Form_Role_Group"})
        EXPECT_FALSE(m_db.GetPrimaryKeyColumns(table).empty()) << table;
}

// Pins the values a new installation starts with. The query on the switches escapes the underscore
// with '!', since a bare underscore in LIKE stands for any character; LIKE ignores the case of
// ASCII letters, so COMPRESS_ON is covered along with Encrypt_On.
TEST_F(DbTest, SeedRowsHoldTheSettingsDefaults)
{
    struct Case { const char* item; const char* value; };
    const Case cases[] = {
        {"Project_On", "1"},          {"Recipient_On", "1"},   {"COMPRESS_ON", "1"},     {"Encrypt_On", "0"},
        {"CHECKLIST_ON", "0"},        {"SPLIT_SIZE", "10"},    {"Days_Sync_Remind_Interval", "14"},
        {"Application_Title", "Varnel"}, {"Checklist_Item_Lines", "1"}, {"Checklist_Label_Color", "BLACK"},
        {"XML_ZUSUBMISSION", ""},
    };
    for (const Case& c : cases) {
        auto rows = m_db.Query("SELECT ITEM_VALUE, STATUS FROM ZU_System WHERE ITEM=?", {c.item});
        // Exactly one row: this catches a duplicate key and also guards the rows[0] reads below,
        // which is why it is an ASSERT.
        ASSERT_EQ(rows.size(), 1u) << c.item;
        EXPECT_EQ(rows[0][0].AsText(), c.value) << c.item;
        EXPECT_EQ(rows[0][1].AsText(), "A") << c.item;
    }
    // A switch is on unless its value is exactly "0": none may be left empty.
    EXPECT_EQ(m_db.QueryInt("SELECT count(*) FROM ZU_System WHERE ITEM LIKE '%!_On' ESCAPE '!' AND ITEM_VALUE NOT IN ('0','1')"), 0);
    // The seed names no user. The start-up tests show why that matters: once the table lists only
    // somebody else, the program refuses to start with E8074.
    EXPECT_EQ(m_db.QueryInt("SELECT count(*) FROM ZU_UserAccount"), 0);
}

// Runs the same steps for each class: compare the bound columns, save a new row with no field set,
// read it back with plain SQL, and then let the table's own defaults build a second row to compare
// with the first.
TEST_F(DbTest, EveryClassBindsItsTableAndGivesTheDefaultsOfANewRow)
{
    for (const ClassCase& c : ClassCases()) {
        SCOPED_TRACE(c.table);
        auto rs = c.make(&m_db);
        // Compared without case, because class and schema may spell the same table name
        // differently.
        EXPECT_TRUE(EqualsNoCase(rs->GetDefaultSQL(), c.table));
        std::vector<std::string> columns = BoundColumns(*rs);
        std::vector<std::string> expected = kTables.at(c.table);
        // Columns the class leaves to others.
        std::erase_if(expected, [&](const std::string& col) {
            // These columns exist in the table but are not bound by the class, so they leave the
            // expected list; without this the comparison would fail for the three tables named.
            return (col == "SHORT_NAME" && std::string(c.table) == "ZU_ProjectRef") ||
                   (col == "STATUS" && (std::string(c.table) == "ZU_System" || std::string(c.table) == "ZU_VIEWER"));
        });
        EXPECT_EQ(Upper(columns), Upper(expected));

        // Removes seed rows, so that the row saved next is the only one and the count of 1 below
        // holds.
        m_db.Execute("DELETE FROM " + QuoteIdentifier(c.table));
        // No field is set between AddNew and Update, so what reaches the table is purely the
        // defaults of the class.
        rs->AddNew();
        rs->Update();
        rs->Open();
        // Must stop the test on failure, since the query below takes element [0] of its result
        // without a check.
        ASSERT_EQ(rs->GetRecordCount(), 1);
        std::string select;
        // Builds the select list in binding order, so that row[i] belongs to columns[i]. The names
        // are quoted because some are SQL keywords, such as FROM in ZU_WorkFolder.
        for (const std::string& col : columns) {
            if (!select.empty())
                select += ',';
            select += QuoteIdentifier(col);
        }
        CDbRow row = m_db.Query("SELECT " + select + " FROM " + QuoteIdentifier(c.table))[0];
        for (size_t i = 0; i < columns.size(); ++i) {
            const std::string& col = columns[i];
            // The order of the choices matters. An explicit default wins, so STATUS of ZU_Folder
            // expects 'A' although it holds text, and UPTODATE of ZU_WORKFILE expects 1. Dates
            // come next and expect NULL even where the column is declared TEXT. Of the rest, TEXT
            // columns expect an empty text and all others 0.
            CDbValue want;
            if (c.defaults.count(col))
                want = c.defaults.at(col);
            else if (IsDateColumn(col))
                want = CDbValue();
            else if (m_db.QueryInt("SELECT count(*) FROM pragma_table_info(?) WHERE name=? AND type='TEXT'",
                                   {c.table, col}) &&
                     !IsDateColumn(col))
                want = CDbValue("");
            else
                want = CDbValue(0);
            EXPECT_EQ(row[i].AsText(), want.AsText()) << col;
            // Checked apart from the text, so that a NULL cannot pass for an empty value or the
            // other way round.
            EXPECT_EQ(row[i].IsNull(), want.IsNull()) << col;
        }
        // The table's own defaults agree with the class's (rows added by other
        // programs with SQL).
        m_db.Execute("DELETE FROM " + QuoteIdentifier(c.table));
        // Names only the first bound column and gives it the value the class saved, so the other
        // columns are filled by the DEFAULT clauses of the schema. If a default changes in the
        // class it must change in the schema too, or the comparison below fails.
        m_db.Execute("INSERT INTO " + QuoteIdentifier(c.table) + " (" + QuoteIdentifier(columns[0]) + ") VALUES (?)",
                     {row[0]});
        CDbRow byTable = m_db.Query("SELECT " + select + " FROM " + QuoteIdentifier(c.table))[0];
        for (size_t i = 0; i < columns.size(); ++i)
            EXPECT_TRUE(byTable[i] == row[i]) << columns[i];
    }
}

TEST_F(DbTest, TemplateAreaPublishFlagChoosesTheTable)
{
    CTemplateareaDaoRecordset rs(&m_db);
    // Set before AddNew, so the flag is already in place when the recordset starts to work on a
    // table.
    rs.m_bPublish = true;
    rs.AddNew();
    // Only the id is set after AddNew; SORT_ORDER keeps the class default of 99999, which the sort
    // check below relies on.
    rs.m_NODE_ID = 5;
    rs.Update();
    EXPECT_EQ(m_db.QueryInt("SELECT count(*) FROM ZU_TemplateArea_Publish WHERE NODE_ID=5"), 1);
    EXPECT_EQ(m_db.QueryInt("SELECT count(*) FROM ZU_TemplateArea"), 0);
    // A new template sorts after every explicit order below 99999.
    m_db.Execute("INSERT INTO ZU_TemplateArea_Publish (NODE_ID, NAME, SORT_ORDER) VALUES (6, 'z', 99998)");
    // Row 5 carries 99999 and row 6 carries 99998, so ascending order puts row 6 first, and Open
    // leaves the recordset on the first row.
    rs.m_strSort = "SORT_ORDER,Name";
    rs.Open();
    EXPECT_EQ(rs.m_NODE_ID, 6);
}

// The second name would end the SQL text and drop the table if it were pasted into a statement, so
// the test shows that values travel apart from the SQL both when writing and when filtering.
TEST_F(DbTest, NamesWithQuotesAreStoredAndFound)
{
    const std::string names[] = {"O'Brien", "'; drop table ZU_WORKAREA; --"};
    int id = 1;
    for (const std::string& name : names) {
        CWorkareaDaoRecordset rs(&m_db);
        rs.AddNew();
        rs.m_NODE_ID = id++;
        rs.m_NAME = name;
        rs.m_NODE_TYPE = "SF";
        rs.Update();
    }
    id = 1;
    for (const std::string& name : names) {
        CWorkareaDaoRecordset rs(&m_db);
        // The parent id and the deleted mark were never set on the new rows, so both are found by
        // their default of 0. The name is searched in lower case although it was stored as given,
        // which shows that the comparison ignores case.
        rs.SetFilter("Parent_NodeId=? and Name=? and Deleted=0", 0, ToLower(name));
        rs.Open();
        ASSERT_FALSE(rs.IsEOF()) << name;
        EXPECT_EQ(rs.m_NAME, name);
        // The rows were numbered 1 and 2 in the order of the names, so the id proves that the
        // filter found the matching row and not just any row.
        EXPECT_EQ(rs.m_NODE_ID, id++);
    }
    EXPECT_TRUE(m_db.TableExists("ZU_WORKAREA"));
    // Exactly the two saved rows remain, so neither name ran as a statement.
    EXPECT_EQ(m_db.QueryInt("SELECT count(*) FROM ZU_WORKAREA"), 2);

    m_db.Execute("INSERT INTO ZU_Folder (FOLDER_NODEID, NAME) VALUES (7, ?)", {"O'Brien"});
    CFolderDaoRecordset folder(&m_db);
    // Exists goes through its own filter, so the quote and the different case are tried there as
    // well.
    EXPECT_TRUE(folder.Exists(7, "o'brien"));
}

TEST_F(DbTest, FolderExistsOnlyForPublishedRowsInUse)
{
    // Each row differs in what should hide it: row 1 is in use and published, row 2 has status
    // 'D', and row 3 has a SYNC_STATUS of 1, which keeps it out although its status is 'A'.
    m_db.Execute("INSERT INTO ZU_Folder (FOLDER_NODEID, NAME, STATUS, SYNC_STATUS) VALUES "
                 "(1, 'Plans', 'A', 0), (2, 'Old', 'D', 0), (3, 'Staged', 'A', 1)");
    struct Case { int id; const char* name; bool exists; };
    // Id and name must both match: {1, "Other"} has a known id, {9, "Plans"} a known name, and
    // neither is found.
    const Case cases[] = {{1, "Plans", true}, {1, "PLANS", true}, {1, "Other", false}, {9, "Plans", false},
                          {2, "Old", false},  {3, "Staged", false}};
    for (const Case& c : cases) {
        CFolderDaoRecordset rs(&m_db);
        EXPECT_EQ(rs.Exists(c.id, c.name), c.exists) << c.id << " " << c.name;
    }
    // A folder that is not found is an ordinary answer and shows no message.
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(DbTest, MissingTableShowsE8075AndFails)
{
    m_db.Execute("DROP TABLE ZU_Folder");
    CFolderDaoRecordset rs(&m_db);
    // The error does not leave Exists as an exception: the caller gets false, the same answer as
    // for an absent folder, and only the message tells the two apart.
    EXPECT_FALSE(rs.Exists(1, "Plans"));
    ASSERT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_FOLDER"});
    EXPECT_EQ(m_prompter.Messages()[0].type, static_cast<unsigned>(MB_OK));

    // Cleared before each new step, so that Saw cannot be satisfied by a message from the step
    // before.
    m_prompter.Clear();
    // AccessTable runs the function and passes its result on. When a database error is thrown
    // inside, it shows E8075 with the name given here, spelled as given, and returns the second
    // argument, so -1 comes back and not 1.
    EXPECT_EQ(AccessTable("ZU_Last_Syn_Date", -1, [&] {
                  CLastSynDateDaoRecordset syn(&m_db);
                  // The table goes after the recordset is built but before Open, so the failure
                  // arises inside the guarded function.
                  m_db.Execute("DROP TABLE ZU_Last_Syn_Date");
                  syn.Open();
                  return 1;
              }),
              -1);
    EXPECT_TRUE(m_prompter.Saw("E8075 - Error accessing table: ZU_Last_Syn_Date"));

    m_prompter.Clear();
    SetDocDatabase(nullptr);  // no document database: the same failure
    // Without a fallback argument the result only says whether the function ran through, so the
    // failure gives false.
    EXPECT_FALSE(AccessTable("ZU_SYSTEM", [] { DocDatabase(); }));
    EXPECT_TRUE(m_prompter.Saw("E8075 - Error accessing table: ZU_SYSTEM"));
}

TEST_F(DbTest, ReportDaoExceptionTexts)
{
    // If Execute did not throw, only one text would be collected and the size check below would
    // stop the test.
    try {
        m_db.Execute("SELECT * FROM NO_SUCH_TABLE");
    } catch (const CDbException& e) {
        ReportDaoException(e);
    }
    // The code splits as an HRESULT does: the low 16 bits, 0x0E10, are 3600, the facility bits
    // give 4 and the top bit gives severity 1. Read as a signed 32-bit number the whole is
    // -2147217904, as the expected text shows.
    ReportDaoException(CDbException::Misuse("x", static_cast<int>(0x80040E10u)));
    ASSERT_EQ(m_prompter.Texts().size(), 2u);
    // An error from SQLite shows its own message followed by the result code in brackets, here 1,
    // the general SQL error. The layout differs from the SCODE text of the other kind, and both
    // are compared to the last line break.
    EXPECT_EQ(m_prompter.Texts()[0], "no such table: NO_SUCH_TABLE   (1)\n\n");
    EXPECT_EQ(m_prompter.Texts()[1], "ERROR:CDaoException\n\nSCODE_CODE      =3600\nSCODE_FACILITY  =4\n"
                                     "SCODE_SEVERITY  =1\nResultFromScode =-2147217904\n");
}

// The record rules the three kinds share and their defaults, as one table:
// each case is a small full file of one kind, run on emptied tables.
#include "SyncTestSupport.h"

#include "sync/SyncRecords.h"

namespace {

// Drives whole synchronisation runs with small hand-written files and compares the rows, the log
// and the stored date that each run leaves. The table of cases runs in a loop that empties the
// tables and puts one known row back before each case, so no case depends on an earlier one. A
// second test keeps one database through three runs, because deletion markers and the date sent to
// the service depend on the run before. The last tests parse short XML texts and call the field
// readers directly, with neither service nor database.
struct CCase {
    const char* name;
    ESyncKind eKind;
    const char* body;      // the file's content after zuroot and its date
    // Also decides the date the case expects: the one in the file after a success, "none" after a
    // refusal.
    bool bSucceeds;
    const char* query;     // rows as "a|b" lines
    // Each row ends in "\n", so "" means no rows. An empty column leaves nothing between its bars,
    // as in "1||2\n".
    const char* rows;
    const char* logLine;   // a line the log holds ("" for none to check)
};

const char* const kChecklist = "SELECT CHECKLIST_ID, DESCRIPTION, SYNC_STATUS FROM ZU_Checklist ORDER BY CHECKLIST_ID";
const char* const kItems = "SELECT ITEM_ID, COMPULSORY, ALLOW_MULTIPLE, FILENAME FROM ZU_Checklist_Item ORDER BY SEQUENCE";
// Needs no ORDER BY because each folder case writes a single row. A case with two folders would
// need one to compare reliably.
const char* const kFolder = "SELECT FOLDER_NODEID, STATUS, AUTO_CREATABLE, CHECKABLE, SYNC_STATUS FROM ZU_Folder";
const char* const kArea = "SELECT NODE_ID, NODE_TYPE, SORT_ORDER FROM ZU_TemplateArea ORDER BY NODE_ID";
const char* const kTemplateFolder = "SELECT NODE_ID, FOLDER_NAME, CREATABLE, CHECKABLE FROM ZU_TemplateFolder";

// Builds the text by joining adjacent literals, so both arguments must be string literals, with ""
// for a part left out. The item group is written even when it is empty, since a checklist without
// one is refused.
#define CHECKLIST(action, rest)                                                                                    \
    "<checklist_group><checklist><id>1</id>" action "<description>A</description><checklist_item_group>" rest     \
    "</checklist_item_group></checklist></checklist_group>"
#define ITEM(fields) "<item><id>I1</id><sequence>1</sequence><description>Item</description>" fields "</item>"
// The empty assignment group has to be there: a folder file without it is refused, and the case
// would no longer test its fields.
#define FOLDER(fields)                                                                                             \
    "<folder_group><folder><id>5</id><action>N</action>" fields "</folder></folder_group>"                       \
    "<folder_checklist_assign_group/>"
#define TEMPLATE_NODE(fields)                                                                                      \
    "<template_area_group><node><node_id>7</node_id><action>N</action><name>F</name>" fields                      \
    "</node></template_area_group>"
// The node and the profile entry share id 7. The node's type "0" is what makes the entry count:
// the case "type missing" has the same entry without a type and expects no folder row.
#define TEMPLATE_FOLDER(fields)                                                                                    \
    TEMPLATE_NODE("<node_type>0</node_type>")                                                                      \
    "<folder_profile_group><folder><folder_node_id>7</folder_node_id><folder_name>f</folder_name>" fields          \
    "</folder></folder_profile_group>"

// A flag that is present but not "Y" is off, even where a missing one would be on: auto_creatable
// "y" gives 0, while a folder without the field gets 1. CREATABLE is the reverse of
// dissovle_folder, so "Y" gives 0, and "N", "y" or no field gives 1. A deletion keeps only the id,
// with SYNC_STATUS 2, hence "1||2". Where the file brings records and succeeds, row 42 is gone
// from the checklist table. It stays when the group is empty or the run fails.
const CCase kCases[] = {
    // Actions: compared exactly; anything but "N" and "D" is a change.
    {"N", ESyncKind::Checklists, CHECKLIST("<action>N</action>", ""), true, kChecklist, "1|A|0\n",
     "    Insert checklist: A\n"},
    {"M", ESyncKind::Checklists, CHECKLIST("<action>M</action>", ""), true, kChecklist, "1|A|0\n",
     "    Update checklist: A\n"},
    {"m", ESyncKind::Checklists, CHECKLIST("<action>m</action>", ""), true, kChecklist, "1|A|0\n",
     "    Update checklist: A\n"},
    {"X", ESyncKind::Checklists, CHECKLIST("<action>X</action>", ""), true, kChecklist, "1|A|0\n",
     "    Update checklist: A\n"},
    {"empty action", ESyncKind::Checklists, CHECKLIST("<action></action>", ""), true, kChecklist, "1|A|0\n",
     "    Update checklist: A\n"},
    {"d is no deletion", ESyncKind::Checklists, CHECKLIST("<action>d</action>", ""), true, kChecklist, "1|A|0\n",
     "    Update checklist: A\n"},
    {"D leaves a marker", ESyncKind::Checklists,
     "<checklist_group><checklist><id>1</id><action>D</action></checklist></checklist_group>", true, kChecklist,
     "1||2\n", "    Deleted checklist: ID=1\n"},
    {"missing action", ESyncKind::Checklists, CHECKLIST("", ""), false, kChecklist, "42|Kept|0\n",
     "Sychronize checklist end -- failed\n"},
    // Flags: "Y" exactly; optional fields left empty.
    {"flags Y", ESyncKind::Checklists,
     CHECKLIST("<action>N</action>", ITEM("<compulsory>Y</compulsory><allow_multiple>Y</allow_multiple>")), true,
     kItems, "I1|1|1|\n", ""},
    {"flags y", ESyncKind::Checklists,
     CHECKLIST("<action>N</action>", ITEM("<compulsory>y</compulsory><allow_multiple>yes</allow_multiple>")), true,
     kItems, "I1|0|0|\n", ""},
    // An empty group leaves the table as it was, also in a full run.
    {"empty group", ESyncKind::Checklists, "<checklist_group/>", true, kChecklist, "42|Kept|0\n", ""},
    // Folder definitions: STATUS "A", AUTO_CREATABLE on, CHECKABLE off unless said.
    {"folder defaults", ESyncKind::Folders, FOLDER(""), true, kFolder, "5|A|1|0|0\n", "    Insert folder: \n"},
    {"folder flags", ESyncKind::Folders,
     FOLDER("<status>I</status><auto_creatable>N</auto_creatable><allow_selection>Y</allow_selection>"), true, kFolder,
     "5|I|0|1|0\n", ""},
    {"folder flags lower case", ESyncKind::Folders,
     FOLDER("<auto_creatable>y</auto_creatable><allow_selection>y</allow_selection>"), true, kFolder, "5|A|0|0|0\n",
     ""},
    // Template nodes: SORT_ORDER 99999 when missing; "0" a folder, any other
    // type a form, none an empty type without attributes.
    {"sort order missing", ESyncKind::Templates, TEMPLATE_NODE("<node_type>1</node_type>"), true, kArea,
     "7|FL|99999\n", "    Insert template node: F\n"},
    {"sort order given", ESyncKind::Templates, TEMPLATE_NODE("<node_type>7</node_type><sort_order>3</sort_order>"),
     true, kArea, "7|FL|3\n", ""},
    {"type missing", ESyncKind::Templates,
     TEMPLATE_NODE("") "<folder_profile_group><folder><folder_node_id>7</folder_node_id><folder_name>f</folder_name>"
                       "</folder></folder_profile_group>",
     true, kTemplateFolder, "", "    Insert template node: F\n"},
    {"dissovle_folder Y", ESyncKind::Templates, TEMPLATE_FOLDER("<dissovle_folder>Y</dissovle_folder>"), true,
     kTemplateFolder, "7|f|0|0\n", ""},
    {"dissovle_folder N", ESyncKind::Templates,
     TEMPLATE_FOLDER("<dissovle_folder>N</dissovle_folder><allow_selection>Y</allow_selection>"), true,
     kTemplateFolder, "7|f|1|1\n", ""},
    {"dissovle_folder y", ESyncKind::Templates, TEMPLATE_FOLDER("<dissovle_folder>y</dissovle_folder>"), true,
     kTemplateFolder, "7|f|1|0\n", ""},
    {"dissovle_folder missing", ESyncKind::Templates, TEMPLATE_FOLDER(""), true, kTemplateFolder, "7|f|1|0\n", ""},
};

// Adds a reset that can be called inside a test, because the fixture's own SetUp runs once for the
// whole loop and not once for each case.
class SyncCasesTest : public SyncTest {
protected:
    void Reset()
    {
        // The stored dates are emptied too, so StoredDate gives "none" unless the run of this case
        // wrote one.
        for (const char* table : {"ZU_Checklist", "ZU_Checklist_Item", "ZU_Folder", "ZU_Folder_ChecklistAssign",
                                  "ZU_TemplateArea", "ZU_TemplateFolder", "ZU_Form", "ZU_Last_Syn_Date"})
            Exec(std::string("DELETE FROM ") + table);
        // This row tells a replaced table from an untouched one. Without it, a refused file and a
        // run that emptied the table would both leave no rows.
        Exec("INSERT INTO ZU_Checklist (CHECKLIST_ID, DESCRIPTION, SYNC_STATUS) VALUES (42, 'Kept', 0)");
        m_prompter.Clear();
    }
    // The service files its answers under the download type, so PutSyncFile needs this name and
    // not the enum value.
    static const char* KindName(ESyncKind eKind) { return GetSyncKindInfo(eKind).pszDownloadType; }
};

TEST_F(SyncCasesTest, RecordRulesAndDefaults)
{
    for (const CCase& c : kCases) {
        Reset();
        // The empty second argument files the answer under a request that carries no last date,
        // which is what a full run sends.
        m_service->PutSyncFile(KindName(c.eKind), "",
                               std::string("<zuroot><synchronization_date>25/12/2025 14:03:00</synchronization_date>") +
                                   c.body + "</zuroot>");
        // EXPECT and not ASSERT, so one wrong case does not hide those after it. The false asks
        // for a full run, which ignores the stored date.
        EXPECT_EQ(Run(c.eKind, false), c.bSucceeds) << c.name;
        EXPECT_EQ(Rows(c.query), c.rows) << c.name;
        // Searching for "" would succeed at position 0 and prove nothing, so such cases skip the
        // check.
        if (*c.logLine != '\0') {
            EXPECT_NE(m_strLog.find(c.logLine), std::string::npos) << c.name << "\n" << m_strLog;
        }
        // The date moves with success only.
        EXPECT_EQ(StoredDate(GetSyncKindInfo(c.eKind).pszDateKind), c.bSucceeds ? "2025-12-25 14:03:00" : "none")
            << c.name;
    }
}

// The three runs build on each other's rows and stored date, so their order matters and each must
// succeed before the next is worth checking.
TEST_F(SyncCasesTest, MarkersStayUntilTheNextRunAndDatesReadEitherWay)
{
    m_service->PutSyncFile("CHECKLIST", "",
                           "<zuroot><synchronization_date>25-12-2025 14:03:00</synchronization_date><checklist_group>"
                           "<c><id>3</id><action>D</action></c>"
                           "<c><id>1</id><action>N</action><description>One</description><checklist_item_group/></c>"
                           "<c><id>2</id><action>N</action><description>Two</description><checklist_item_group/></c>"
                           "</checklist_group></zuroot>");
    // The records are called c here and not checklist, and they are still read: a record counts by
    // its place in the group, not by its tag.
    ASSERT_TRUE(Run(ESyncKind::Checklists));
    // Record 3 comes first in the file but last here, by the order of the query. No row 3 existed
    // before, and its deletion still leaves a marker.
    EXPECT_EQ(Rows(kChecklist), "1|One|0\n2|Two|0\n3||2\n");
    EXPECT_EQ(StoredDate("CHECKLIST"), "2025-12-25 14:03:00");
    // Nobody else sees the marker; the next run removes it before anything else.
    m_service->PutSyncFile("CHECKLIST", "25/12/2025 14:03:00",
                           "<zuroot><synchronization_date>26/12/2025 00:00:00</synchronization_date>"
                           "<checklist_group/></zuroot>");
    // This run sends the date stored by the first, which selects the second file. Its group is
    // empty, so only the run itself can have removed marker 3.
    ASSERT_TRUE(Run(ESyncKind::Checklists));
    EXPECT_EQ(Rows(kChecklist), "1|One|0\n2|Two|0\n");
    // A run without records still moves the date, so the next request starts from here.
    EXPECT_EQ(StoredDate("CHECKLIST"), "2025-12-26 00:00:00");

    // A stored date that is not a date gives a full run with no date sent.
    Exec("UPDATE ZU_Last_Syn_Date SET LAST_SYN_DATE='not a date'");
    // With no date sent the service answers with the first file again, so marker 3 is back in the
    // rows below.
    ASSERT_TRUE(Run(ESyncKind::Checklists));
    EXPECT_EQ(Rows(kChecklist), "1|One|0\n2|Two|0\n3||2\n");
    const CRequestRecord last = m_service->Requests().back();
    EXPECT_EQ(last.target.find("LASTSYNCDATE"), std::string::npos) << last.target;
}

// Numbers are read as far as 32 bits go; past them a number would wrap onto
// another record's id, so it is refused.
TEST(SyncRecords, NumbersOutside32BitsAreRefused)
{
    // 4294967298 is 2 to the power 32 plus 2 and would wrap to 2. The long run of zeros before 42
    // shows that the value is limited and not the count of digits, and the x after it that reading
    // stops at the first character that is no digit. nValue means nothing where bRead is false.
    const struct {
        const char* text;
        bool bRead;
        int nValue;
    } cases[] = {
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {" +0000000000000000000042x", true, 42},
        {"-0", true, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"4294967298", false, 0},
        {"\t99999999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        CXmlDocument doc;
        ASSERT_TRUE(doc.LoadMemory(std::string("<r><n>") + c.text + "</n></r>")) << c.text;
        if (c.bRead)
            EXPECT_EQ(ReadSyncNumber(doc.Root(), "n"), c.nValue) << c.text;
        else
            EXPECT_THROW(ReadSyncNumber(doc.Root(), "n"), CSyncNumberError) << c.text;
    }
}

TEST(SyncRecords, FieldReaders)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadMemory("<r><ACTION>D</ACTION><n> -12abc</n><e></e><f>Y</f><g>y</g>"
                               "<d>25-12-2025 14:03</d><dd>32/12/2025</dd><t>  padded  </t></r>"));
    const CXmlNode r = doc.Root();
    // The tag is ACTION here, so names of fields are found whatever their case, while their values
    // are compared exactly.
    EXPECT_EQ(GetSyncAction(r), SYNC_ACTION_DELETE);
    EXPECT_EQ(ReadSyncNumber(r, "n"), -12);
    // An empty element counts as 0. The default of 5 is only for an element that is missing, as
    // the next line shows with 99999.
    EXPECT_EQ(ReadSyncNumber(r, "e", 5), 0);
    EXPECT_EQ(ReadSyncNumber(r, "missing", 99999), 99999);
    EXPECT_TRUE(ReadSyncFlag(r, "F"));
    // The default does not rescue a value that is present: "y" is not "Y", so the flag is off
    // although the default is on.
    EXPECT_FALSE(ReadSyncFlag(r, "g", true));
    EXPECT_TRUE(ReadSyncFlag(r, "missing", true));
    EXPECT_EQ(ReadSyncDate(r, "d"), CDateTime(2025, 12, 25, 14, 3, 0));
    // A date that cannot exist reads as not valid, an empty element as null. Callers can tell the
    // two apart.
    EXPECT_FALSE(ReadSyncDate(r, "dd").IsValid());
    EXPECT_TRUE(ReadSyncDate(r, "e").IsNull());
    EXPECT_EQ(ReadSyncText(r, "t"), "  padded  ");
    EXPECT_EQ(ReadSyncText(r, "missing", "A"), "A");

    CXmlDocument none;
    ASSERT_TRUE(none.LoadMemory("<r><name>x</name></r>"));
    // The reader takes a missing action for a change, so the refusal in the case "missing action"
    // has to come from a check outside it.
    EXPECT_EQ(GetSyncAction(none.Root()), SYNC_ACTION_MODIFY);
}

} // namespace

/*
 * Runs the recordset base against a real SQLite table through a small subclass that binds one
 * member of each column type. The fixture gives every test its own database and SAMPLE table; its
 * helpers insert rows through AddNew and Update and list ids by walking a filtered, sorted set.
 * Several tests play a second user by changing the table directly through m_db while a recordset
 * is open, which shows what the walk and Update take from the table and what from the members.
 */
#include "Recordset.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// A table with one column of each type.
class CSampleRecordset : public CRecordset {
public:
    explicit CSampleRecordset(CDatabase* pDb) : CRecordset(pDb) {}
    // A member rather than a fixed text, so a test can point the same bindings at another table.
    std::string GetDefaultSQL() override { return m_strTableName; }
    void DoFieldExchange(CFieldExchange* pFX) override
    {
        // The order here is the order of the columns in the generated SELECT and INSERT. EXTRA is
        // not bound, so inserts leave it to the table's default.
        DFX_Long(pFX, "ID", m_ID);
        DFX_Byte(pFX, "KIND", m_KIND);
        DFX_Bool(pFX, "FLAG", m_FLAG);
        DFX_Double(pFX, "AMOUNT", m_AMOUNT);
        DFX_Text(pFX, "name", m_NAME);  // names compare without case
        DFX_DateTime(pFX, "WHEN", m_WHEN);
    }

    std::string m_strTableName = "sample";
    int m_ID = 0;
    unsigned char m_KIND = 7;
    bool m_FLAG = true;
    double m_AMOUNT = 0;
    std::string m_NAME;
    CDateTime m_WHEN;
};

class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db.Open(m_dir / "x.db", true);
        // WHEN is an SQL keyword and must stand in quotes. The table's defaults for KIND and FLAG
        // match the class's initial values.
        m_db.ExecuteScript(
            "CREATE TABLE SAMPLE (ID INTEGER, KIND INTEGER DEFAULT 7, FLAG INTEGER DEFAULT 1, AMOUNT REAL,"
            " NAME TEXT COLLATE NOCASE, \"WHEN\" TEXT, EXTRA TEXT DEFAULT 'x');");
    }

    void Add(int id, const std::string& name)
    {
        // Never opened: AddNew needs only an open database, and Update has no current row to
        // reload.
        CSampleRecordset rs(&m_db);
        rs.AddNew();
        rs.m_ID = id;
        rs.m_NAME = name;
        rs.Update();
    }

    std::vector<int> Ids(const std::string& filter = std::string(), const CDbParams& params = {},
                         const std::string& sort = std::string())
    {
        CSampleRecordset rs(&m_db);
        rs.m_strFilter = filter;
        rs.m_filterParams = params;
        rs.m_strSort = sort;
        rs.Open();
        std::vector<int> ids;
        for (; !rs.IsEOF(); rs.MoveNext())
            ids.push_back(rs.m_ID);
        return ids;
    }

    CTempDir m_dir;
    CDatabase m_db;
};

}  // namespace

TEST_F(RecordsetTest, RoundTripsEveryTypeAndNullDates)
{
    {
        CSampleRecordset rs(&m_db);
        rs.AddNew();
        EXPECT_EQ(rs.m_KIND, 7);
        EXPECT_TRUE(rs.m_FLAG);
        rs.m_ID = 1;
        rs.m_KIND = 255;
        rs.m_FLAG = false;
        rs.m_AMOUNT = 12.75;
        rs.m_NAME = "Plan";
        rs.m_WHEN = CDateTime(2024, 3, 5, 14, 5, 9);
        rs.Update();
        // Puts every member back to its default, so the second row doesn't inherit the name or
        // date of the first.
        rs.AddNew();
        rs.m_ID = 2;  // date left null
        rs.Update();
    }
    EXPECT_EQ(m_db.Query("SELECT \"WHEN\" FROM SAMPLE WHERE ID=1")[0][0].AsText(), "2024-03-05 14:05:09");
    EXPECT_TRUE(m_db.Query("SELECT \"WHEN\" FROM SAMPLE WHERE ID=2")[0][0].IsNull());
    EXPECT_EQ(m_db.QueryInt("SELECT EXTRA='x' FROM SAMPLE WHERE ID=2"), 1);  // unbound column keeps its default

    CSampleRecordset rs(&m_db);
    rs.SetFilter("ID=?", 1);
    rs.Open();
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetRecordCount(), 1);
    EXPECT_EQ(rs.m_KIND, 255);
    EXPECT_FALSE(rs.m_FLAG);
    EXPECT_EQ(rs.m_AMOUNT, 12.75);
    EXPECT_EQ(rs.m_NAME, "Plan");
    EXPECT_EQ(rs.m_WHEN, CDateTime(2024, 3, 5, 14, 5, 9));
    rs.SetFilter("ID=?", 2);
    // Open closes the earlier set itself, so one object can serve several filters.
    rs.Open();
    EXPECT_TRUE(rs.m_WHEN.IsNull());

    // Stored by somebody else: Jet's -1 for yes, and a date text that cannot be read.
    m_db.Execute("INSERT INTO SAMPLE (ID, FLAG, \"WHEN\") VALUES (3, -1, 'soon')");
    rs.SetFilter("ID=?", 3);
    rs.Open();
    EXPECT_TRUE(rs.m_FLAG);
    EXPECT_EQ(rs.m_WHEN.GetStatus(), CDateTime::Status::Invalid);
}

TEST_F(RecordsetTest, FilterValuesCannotChangeTheQuery)
{
    const std::string hostile = "'; drop table SAMPLE; --";
    Add(1, "O'Brien");
    Add(2, hostile);
    Add(3, "other");
    EXPECT_EQ(Ids("NAME=?", {"o'brien"}), std::vector<int>{1});
    EXPECT_EQ(Ids("Name=?", {hostile}), std::vector<int>{2});
    // The first value is compared whole with NAME and matches nothing, so only ID=3 selects a row;
    // pasted into the SQL it would have matched every row.
    EXPECT_EQ(Ids("NAME=? OR ID=?", {"x' OR '1'='1", 3}), std::vector<int>{3});
    EXPECT_TRUE(m_db.TableExists("SAMPLE"));
}

TEST_F(RecordsetTest, SortsAndKeepsTableOrderOtherwise)
{
    Add(3, "b");
    Add(1, "c");
    Add(2, "a");
    // Without a sort the row ids decide, and these follow the order of insertion.
    EXPECT_EQ(Ids(), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(Ids("", {}, "NAME"), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(Ids("ID>?", {1}, "ID DESC"), (std::vector<int>{3, 2}));
    CSampleRecordset rs(&m_db);
    rs.SetFilter("ID>?", 5);
    rs.Open();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_EQ(rs.GetRecordCount(), 0);
    EXPECT_THROW(rs.MoveNext(), CDbException);
    EXPECT_THROW(rs.Edit(), CDbException);
}

TEST_F(RecordsetTest, DeletingAndEditingWhileWalking)
{
    for (int id = 1; id <= 6; ++id)
        Add(id, "n" + std::to_string(id));
    CSampleRecordset rs(&m_db);
    rs.Open();
    std::vector<int> seen;
    while (!rs.IsEOF()) {
        seen.push_back(rs.m_ID);
        // Delete leaves the members filled, so m_ID can still be read below.
        if (rs.m_ID % 2 == 0) {
            rs.Delete();
        } else {
            rs.Edit();
            rs.m_NAME = "kept";
            rs.Update();
        }
        if (rs.m_ID == 1) {
            // Somebody else deletes a later row and adds one meanwhile.
            m_db.Execute("DELETE FROM SAMPLE WHERE ID=3");
            Add(7, "late");
        }
        rs.MoveNext();
    }
    // 3 was among the ids read by Open, but its row is gone when the walk gets there; 7 came after
    // Open and has no place in the list.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 5, 6}));
    // The walk deleted 2, 4 and 6 and the direct statement 3, which leaves 1, 5 and the late 7.
    EXPECT_EQ(Ids(), (std::vector<int>{1, 5, 7}));
    EXPECT_EQ(m_db.QueryInt("SELECT count(*) FROM SAMPLE WHERE NAME='KEPT'"), 2);
    rs.MoveFirst();
    EXPECT_EQ(rs.m_ID, 1);
}

TEST_F(RecordsetTest, EditWritesOnlyChangedColumns)
{
    Add(1, "before");
    CSampleRecordset rs(&m_db);
    rs.Open();
    // The member still holds 0 from Open. Edit snapshots that 0, so AMOUNT counts as unchanged and
    // 9.5 survives the Update.
    m_db.Execute("UPDATE SAMPLE SET AMOUNT=9.5");  // a change made meanwhile
    rs.Edit();
    rs.m_NAME = "after";
    rs.Update();
    auto row = m_db.Query("SELECT NAME, AMOUNT FROM SAMPLE")[0];
    EXPECT_EQ(row[0].AsText(), "after");
    EXPECT_EQ(row[1].AsReal(), 9.5);

    rs.Edit();
    rs.m_NAME = "dropped";
    rs.CancelUpdate();
    EXPECT_EQ(rs.m_NAME, "after");
    EXPECT_THROW(rs.Update(), CDbException);

    // A row deleted by somebody else cannot be updated.
    m_db.Execute("DELETE FROM SAMPLE");
    // Edit passes because it looks only at the recordset's own state; Update finds out when its
    // statement changes no row.
    rs.Edit();
    rs.m_NAME = "ghost";
    EXPECT_THROW(rs.Update(), CDbException);
}

TEST_F(RecordsetTest, AddNewKeepsTheCurrentRow)
{
    Add(1, "first");
    CSampleRecordset rs(&m_db);
    rs.Open();
    rs.AddNew();
    EXPECT_EQ(rs.m_NAME, "");  // a new row starts from the defaults
    rs.m_ID = 2;
    rs.m_NAME = "second";
    rs.Update();
    // Update reloaded the current row after the insert, replacing the new row's values in the
    // members.
    EXPECT_EQ(rs.m_ID, 1);
    EXPECT_EQ(rs.m_NAME, "first");
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());  // rows added after opening are not part of the set
}

TEST_F(RecordsetTest, MissingTableOrColumnThrows)
{
    CSampleRecordset rs(&m_db);
    rs.m_strTableName = "NO_SUCH_TABLE";
    EXPECT_THROW(rs.Open(), CDbException);
    EXPECT_FALSE(rs.IsOpen());
    m_db.ExecuteScript("CREATE TABLE SHORT (ID INTEGER);");
    rs.m_strTableName = "SHORT";
    // The id query needs only the rowid and succeeds here; the row query fails because SHORT lacks
    // KIND and the columns after it.
    EXPECT_THROW(rs.Open(), CDbException);
    CDatabase closed;
    CSampleRecordset none(&closed);
    EXPECT_THROW(none.Open(), CDbException);
}

TEST_F(RecordsetTest, FieldsByNameWithoutCase)
{
    m_db.Execute("INSERT INTO SAMPLE (ID, KIND, FLAG, AMOUNT, NAME, \"WHEN\") VALUES (1, 3, 0, 2.5, 'Plan', 'soon')");
    CSampleRecordset rs(&m_db);
    rs.Open();
    ASSERT_FALSE(rs.IsEOF());

    // Each column as its member holds it, by any case of its name, with its type.
    const struct {
        const char* column;
        CDbValue value;
        DbFieldType type;
    } cases[] = {
        {"id", CDbValue(1), DbFieldType::Long},
        {"Kind", CDbValue(3), DbFieldType::Byte},
        {"FLAG", CDbValue(false), DbFieldType::Bool},
        {"amount", CDbValue(2.5), DbFieldType::Double},
        {"NAME", CDbValue("Plan"), DbFieldType::Text},
        {"when", CDbValue(), DbFieldType::DateTime},  // an unreadable date is stored as NULL
    };
    for (const auto& c : cases) {
        // Starts with a value no case expects, so the NULL of the last case must have been written
        // by the call.
        CDbValue value("untouched");
        DbFieldType type = DbFieldType::Text;
        EXPECT_TRUE(rs.GetFieldValue(c.column, value)) << c.column;
        EXPECT_EQ(value, c.value) << c.column;
        EXPECT_TRUE(rs.GetFieldType(c.column, type)) << c.column;
        EXPECT_EQ(type, c.type) << c.column;
    }

    // A name no column is bound to (EXTRA is in the table, not in the set) reads
    // and writes nothing.
    CDbValue value("untouched");
    DbFieldType type = DbFieldType::Long;
    EXPECT_FALSE(rs.GetFieldValue("EXTRA", value));
    EXPECT_FALSE(rs.GetFieldValue("", value));
    EXPECT_EQ(value, CDbValue("untouched"));
    EXPECT_FALSE(rs.GetFieldType("EXTRA", type));
    EXPECT_EQ(type, DbFieldType::Long);
    EXPECT_FALSE(rs.SetFieldValue("EXTRA", CDbValue("y")));

    // A set converts as reading the row does, touches no other member, and is
    // written by Update like a change to the member.
    rs.Edit();
    EXPECT_TRUE(rs.SetFieldValue("name", CDbValue("Drawing")));
    EXPECT_TRUE(rs.SetFieldValue("flag", CDbValue(-1)));
    // 258 is 256 + 2 and the member has eight bits, so 2 is what it holds and what Update stores.
    EXPECT_TRUE(rs.SetFieldValue("Kind", CDbValue(258)));
    EXPECT_EQ(rs.m_NAME, "Drawing");
    EXPECT_TRUE(rs.m_FLAG);
    EXPECT_EQ(rs.m_KIND, 2);
    // The earlier calls left WHEN as it was read, still invalid rather than turned to null.
    EXPECT_EQ(rs.m_WHEN.GetStatus(), CDateTime::Status::Invalid);
    EXPECT_TRUE(rs.SetFieldValue("WHEN", CDbValue("2024-03-05 14:05:09")));
    EXPECT_EQ(rs.m_WHEN, CDateTime(2024, 3, 5, 14, 5, 9));
    rs.Update();
    const CDbRow row = m_db.Query("SELECT NAME, FLAG, KIND, \"WHEN\", AMOUNT FROM SAMPLE WHERE ID=1")[0];
    // FLAG is stored as 1, not -1, since the value passes through the bool member. AMOUNT didn't
    // change and isn't in the UPDATE.
    EXPECT_EQ(row, (CDbRow{CDbValue("Drawing"), CDbValue(1), CDbValue(2), CDbValue("2024-03-05 14:05:09"), CDbValue(2.5)}));
}

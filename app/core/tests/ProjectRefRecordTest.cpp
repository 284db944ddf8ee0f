/*
 * Checks how project reference records are saved, renamed, loaded and deleted in ZU_ProjectRef.
 * Each test fills a record, calls its methods and then reads the table directly, so that a mistake
 * in the record's own reading cannot hide one in its writing. The reference is the key: Save edits
 * the row that has it or adds one. A node id of 0 means that the project has no place in that
 * area.
 */
#include "DbTestFixture.h"
#include "ProjectRefRecord.h"

namespace {

class ProjectRefTest : public DbTest {
protected:
    // Callers index the result by the order of this column list, for example 3 for SUBMIT_NODE_ID
    // and 5 for REGISTER_DATE. The row is empty unless exactly one matches, so a duplicate looks
    // like a missing row.
    CDbRow Row(const std::string& ref)
    {
        auto rows = m_db.Query("SELECT TYPE, FORMATTED_NAME, WORK_NODE_ID, SUBMIT_NODE_ID, REGISTERED, REGISTER_DATE,"
                               " UPDATE_FROM, LAST_UPDATE FROM ZU_ProjectRef WHERE PROJECT_REF=?",
                               {ref});
        return rows.size() == 1 ? rows[0] : CDbRow();
    }
    long long Count() { return m_db.QueryInt("SELECT count(*) FROM ZU_ProjectRef"); }
};

// The registration and update fields keep their defaults, so a test that needs them sets them
// itself.
CProjectRefRecord Record(const std::string& ref, int work, int submit)
{
    CProjectRefRecord r;
    r.m_strProjectRef = ref;
    r.m_nType = 2;
    r.m_strFormattedName = "Formatted " + ref;
    r.m_nWorkNodeId = work;
    r.m_nSubmitNodeId = submit;
    return r;
}

}  // namespace

TEST_F(ProjectRefTest, SaveAddsThenEditsAndRenames)
{
    CProjectRefRecord r = Record("A1001-00001", 3, 0);
    ASSERT_TRUE(r.Save());
    r.m_nSubmitNodeId = 8;
    // The reference is unchanged, so this save has to edit the row; a count of 2 would mean that
    // it added another.
    ASSERT_TRUE(r.Save());
    EXPECT_EQ(Count(), 1);
    CDbRow row = Row("A1001-00001");
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row[0].AsInteger(), 2);
    EXPECT_EQ(row[1].AsText(), "Formatted A1001-00001");
    EXPECT_EQ(row[2].AsInteger(), 3);
    EXPECT_EQ(row[3].AsInteger(), 8);

    r.m_strProjectRef = "A1001-00002";
    // The argument is the reference the row has now, and the record holds the new one. The row is
    // found by the old key and rewritten, which leaves one row and nothing under the old name.
    ASSERT_TRUE(r.Save("A1001-00001"));
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(Row("A1001-00001").empty());
    EXPECT_FALSE(Row("A1001-00002").empty());
}

TEST_F(ProjectRefTest, DatesAreWrittenOnlyWhenTheyCount)
{
    const CDateTime registered(2024, 1, 2, 3, 4, 5), updated(2024, 6, 7, 8, 9, 10);
    CProjectRefRecord r = Record("P1", 1, 0);
    r.m_bRegistered = true;
    r.m_dtRegisterDate = registered;
    r.m_strUpdateFrom = "SERVER";
    r.m_dtLastUpdate = updated;
    ASSERT_TRUE(r.Save());

    // Registered with a null date, and no UPDATE_FROM: both dates stay as they were.
    r.m_dtRegisterDate = CDateTime::Null();
    r.m_strUpdateFrom.clear();
    r.m_dtLastUpdate = CDateTime(2030, 1, 1);
    ASSERT_TRUE(r.Save());
    // UPDATE_FROM itself is overwritten with the empty text, but LAST_UPDATE keeps its 2024 value
    // and does not take the one from 2030.
    CDbRow row = Row("P1");
    EXPECT_EQ(row[5].AsText(), registered.ToIso());
    EXPECT_EQ(row[6].AsText(), "");
    EXPECT_EQ(row[7].AsText(), updated.ToIso());

    // Not registered: the date in the record is not written to a new row.
    CProjectRefRecord fresh = Record("P2", 0, 4);
    fresh.m_dtRegisterDate = registered;
    ASSERT_TRUE(fresh.Save());
    EXPECT_TRUE(Row("P2")[5].IsNull());
}

TEST_F(ProjectRefTest, LoadUnplacedAndAreaQueries)
{
    // The record starts with recognisable values, so that a load that finds nothing can be seen to
    // leave it untouched.
    CProjectRefRecord target = Record("keep", 1, 1);
    EXPECT_FALSE(CProjectRefRecord::LoadUnplaced(target));  // empty table
    ASSERT_TRUE(Record("W", 5, 0).Save());
    ASSERT_TRUE(Record("S", 0, 6).Save());
    // W has a work node and S a submit node. One place is enough for a project not to count as
    // unplaced.
    EXPECT_FALSE(CProjectRefRecord::LoadUnplaced(target));
    EXPECT_EQ(target.m_strProjectRef, "keep");  // unchanged

    ASSERT_TRUE(Record("U1", 0, 0).Save());
    ASSERT_TRUE(Record("U2", 0, 0).Save());
    ASSERT_TRUE(CProjectRefRecord::LoadUnplaced(target));
    // Two rows qualify, and the one saved first is returned.
    EXPECT_EQ(target.m_strProjectRef, "U1");
    EXPECT_EQ(target.m_nType, 2);

    struct Case { const char* ref; bool work, submit; };
    // The lower-case s finds the row S, so references are compared without regard to case. An
    // unknown reference gives false in both areas and shows no message.
    const Case cases[] = {{"W", true, false}, {"s", false, true}, {"U1", false, false}, {"none", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(CProjectRefRecord::IsInWorkArea(c.ref), c.work) << c.ref;
        EXPECT_EQ(CProjectRefRecord::IsInSubmitArea(c.ref), c.submit) << c.ref;
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(ProjectRefTest, QuotedReferenceIsSavedFoundAndDeleted)
{
    // The text contains a quote and a whole statement. It has to be stored and compared as a plain
    // value in saving, searching and deleting alike.
    CProjectRefRecord r = Record("O'Brien'; drop table ZU_ProjectRef; --", 7, 0);
    ASSERT_TRUE(r.Save());
    EXPECT_TRUE(CProjectRefRecord::IsInWorkArea(r.m_strProjectRef));
    ASSERT_TRUE(r.Delete());
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(r.Delete());  // no row: still TRUE
}

TEST_F(ProjectRefTest, DatabaseErrorShowsE8075)
{
    m_db.Execute("DROP TABLE ZU_ProjectRef");
    CProjectRefRecord r = Record("X", 1, 0);
    EXPECT_FALSE(r.Save());
    EXPECT_FALSE(r.Delete());
    EXPECT_FALSE(CProjectRefRecord::IsInWorkArea("X"));
    // Each of the three failing calls shows the message once.
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>(3, "E8075 - Error accessing table: ZU_ProjectRef"));
}

TEST_F(ProjectRefTest, NoRowIsEverWrittenWithoutAReference)
{
    ASSERT_TRUE(Record("P1", 1, 0).Save());
    // The submit node 9 would make this record worth saving, so the empty reference is the only
    // reason for the refusal.
    CProjectRefRecord empty = Record("", 0, 9);
    EXPECT_FALSE(empty.Save());
    // Nor is a row renamed to an empty reference.
    EXPECT_FALSE(empty.Save("P1"));
    // The refused rename leaves P1 in place under its old reference.
    EXPECT_EQ(Count(), 1);
    EXPECT_FALSE(Row("P1").empty());
}

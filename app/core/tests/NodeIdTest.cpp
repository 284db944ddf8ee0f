/*
 * Checks the search for the lowest unused NODE_ID in three area tables. Tests insert rows directly
 * and then ask either the general search, which takes a connection and a table name, or the
 * function for one table, which falls back on the document's database when given no connection.
 * Valid ids run from 1 to 64000. The result 0 stands both for a full table and for a database
 * error, so a caller must not use it as an id.
 */
#include "DbTestFixture.h"
#include "NodeIdAllocator.h"

#include <functional>

namespace {

const char* const kAreaTables[] = {"ZU_WORKAREA", "ZU_SUBMITAREA", "ZU_TemplateGroupArea"};

class NodeIdTest : public DbTest {
protected:
    // The deleted flag is written for ZU_WORKAREA only; for the other tables it is ignored.
    void Fill(const std::string& table, const std::vector<int>& ids, bool deleted = false)
    {
        for (int id : ids) {
            if (std::string(table) == "ZU_WORKAREA")
                m_db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, DELETED) VALUES (?, ?)", {id, deleted});
            else
                m_db.Execute("INSERT INTO " + QuoteIdentifier(table) + " (NODE_ID) VALUES (?)", {id});
        }
    }
    // Rows 1..n in one statement.
    void FillRange(const std::string& table, int from, int to)
    {
        // Both ends are included: the recursion adds i + 1 while i is below the upper bound, so 1
        // and 64000 give 64000 rows without a separate insert for each.
        m_db.Execute("WITH RECURSIVE n(i) AS (SELECT ?1 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) "
                     "INSERT INTO " + QuoteIdentifier(table) + " (NODE_ID) SELECT i FROM n",
                     {from, to});
    }
};

}  // namespace

TEST_F(NodeIdTest, FirstFreeIdOfEachAreaTable)
{
    // The order of insertion plays no part: 3, 1, 2, 5 still gives 4. Ids above 64000 or below 1
    // are passed over, so 0, 64001, 1, 2 gives 3.
    struct Case { std::vector<int> ids; int expected; };
    const Case cases[] = {
        {{}, 1},
        {{1, 2, 3}, 4},
        {{1, 2, 4}, 3},
        {{2, 3}, 1},
        {{3, 1, 2, 5}, 4},
        {{0, 1, 3}, 2},          // an id outside the range does not hide a gap
        {{-4, 1, 2, 3}, 4},
        {{1, 2, 70000}, 3},
        {{1, 64000}, 2},
        {{0, 64001, 1, 2}, 3},
    };
    for (const char* table : kAreaTables) {
        for (const Case& c : cases) {
            m_db.Execute("DELETE FROM " + QuoteIdentifier(table));
            Fill(table, c.ids);
            EXPECT_EQ(FindFirstFreeNodeId(m_db, table), c.expected) << table << " case " << (&c - cases);
        }
    }
    // The last case is left in each table.
    EXPECT_EQ(FindFreeWorkareaNodeId(&m_db), 3);
    EXPECT_EQ(FindFreeSubmitareaNodeId(), 3);  // the document's database
    EXPECT_EQ(FindFreeTemplGroupareaNodeId(), 3);
}

TEST_F(NodeIdTest, RowsMarkedDeletedStillHoldTheirIds)
{
    Fill("ZU_WORKAREA", {1, 2});
    Fill("ZU_WORKAREA", {3}, true);
    EXPECT_EQ(FindFreeWorkareaNodeId(), 4);
    m_db.Execute("DELETE FROM ZU_WORKAREA WHERE DELETED<>0");  // the purge frees it
    EXPECT_EQ(FindFreeWorkareaNodeId(), 3);
}

TEST_F(NodeIdTest, FullAndNearlyFullTables)
{
    FillRange("ZU_SUBMITAREA", 1, 64000);
    EXPECT_EQ(FindFreeSubmitareaNodeId(), 0);
    m_db.Execute("INSERT INTO ZU_SUBMITAREA (NODE_ID) VALUES (64001)");
    // A row beyond the upper limit neither frees an id nor extends the range.
    EXPECT_EQ(FindFreeSubmitareaNodeId(), 0);
    m_db.Execute("DELETE FROM ZU_SUBMITAREA WHERE NODE_ID=64000");
    EXPECT_EQ(FindFreeSubmitareaNodeId(), 64000);
    // Now 31999 and 64000 are both free, and the lower one has to win.
    m_db.Execute("DELETE FROM ZU_SUBMITAREA WHERE NODE_ID=31999");
    EXPECT_EQ(FindFreeSubmitareaNodeId(), 31999);
}

TEST_F(NodeIdTest, DatabaseErrorGivesZeroWithoutMessage)
{
    m_db.Execute("DROP TABLE ZU_TemplateGroupArea");
    EXPECT_EQ(FindFreeTemplGroupareaNodeId(), 0);
    // With no document database set at all, the result is the same as for a missing table.
    SetDocDatabase(nullptr);
    EXPECT_EQ(FindFreeWorkareaNodeId(), 0);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(NodeIdTest, IdsAreUniqueIntegers)
{
    Fill("ZU_WORKAREA", {1});
    for (const char* table : kAreaTables) {
        Fill(table, {5});
        // The second insert of the same id must be rejected by the table itself, since the search
        // alone cannot keep ids unique.
        EXPECT_THROW(Fill(table, {5}), CDbException) << table;
        // An ordinary SQLite integer column would store this text unchanged, so the schema has to
        // enforce the type. The same goes for the fraction below.
        EXPECT_THROW(m_db.Execute("INSERT INTO " + QuoteIdentifier(table) + " (NODE_ID) VALUES ('x')"), CDbException);
        EXPECT_THROW(m_db.Execute("INSERT INTO " + QuoteIdentifier(table) + " (NODE_ID) VALUES (1.5)"), CDbException);
    }
}

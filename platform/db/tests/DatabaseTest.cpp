/*
 * Checks CDatabase, its transactions and id-list queries against real SQLite files. Each test
 * makes its own directory and database object, so the tests share no state and need no order. The
 * directory object is declared before the database object, so the database is destroyed first.
 * Expected failures are caught as CDbException, and some are examined for their code and text.
 */
#include "Database.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>

namespace fs = std::filesystem;

TEST(Database, CreatesPrivateFileInWalMode)
{
    CTempDir dir;
    CDatabase db;
    db.Open(dir / "x.db", true);
    db.ExecuteScript("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (1);");
    struct stat st {};
    ASSERT_EQ(stat((dir / "x.db").c_str(), &st), 0);
    // The mask keeps only the permission bits; 0600 is read and write for the owner, nothing for
    // group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(db.Query("PRAGMA journal_mode")[0][0].AsText(), "wal");
    EXPECT_EQ(db.QueryInt("PRAGMA busy_timeout"), CDatabase::BusyTimeoutMs);
    // A second connection (another process) sees the committed row.
    CDatabase other;
    other.Open(dir / "x.db");
    EXPECT_EQ(other.QueryInt("SELECT count(*) FROM T"), 1);
}

TEST(Database, MissingFileIsAnErrorWithoutCreate)
{
    CTempDir dir;
    CDatabase db;
    try {
        db.Open(dir / "missing.db");
        // FAIL returns from the test instead of throwing, so the handler below can't take it for
        // the expected error.
        FAIL() << "opened a missing file";
    } catch (const CDbException& e) {
        EXPECT_TRUE(e.HasErrorInfo());
    }
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(fs::exists(dir / "missing.db"));
    EXPECT_THROW(db.Execute("SELECT 1"), CDbException);
}

TEST(Database, ValuesAreBoundNotPasted)
{
    CTempDir dir;
    CDatabase db;
    db.Open(dir / "x.db", true);
    db.ExecuteScript("CREATE TABLE T (NAME TEXT COLLATE NOCASE, N INTEGER, R REAL);");
    const std::string hostile = "'; drop table T; --";
    EXPECT_EQ(db.Execute("INSERT INTO T VALUES (?, ?, ?)", {hostile, 7, 2.5}), 1);
    EXPECT_EQ(db.Execute("INSERT INTO T VALUES (?, ?, ?)", {"O'Brien", nullptr, nullptr}), 1);
    EXPECT_EQ(db.QueryInt("SELECT N FROM T WHERE NAME=?", {hostile}), 7);
    // NOCASE on the column makes the lower-case name match; the apostrophe needs no escaping in a
    // bound value.
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM T WHERE NAME=?", {"o'brien"}), 1);
    EXPECT_EQ(db.QueryInt("SELECT N FROM T WHERE NAME=?", {"O'Brien"}, -1), -1);  // NULL gives the default
    auto rows = db.Query("SELECT NAME, N, R FROM T ORDER BY rowid");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][2].AsReal(), 2.5);
    EXPECT_TRUE(rows[1][1].IsNull());
    EXPECT_TRUE(db.TableExists("t"));
    try {
        db.Execute("SELECT * FROM NOPE");
        FAIL();
    } catch (const CDbException& e) {
        EXPECT_TRUE(e.HasErrorInfo());
        EXPECT_NE(e.GetDescription().find("no such table"), std::string::npos);
        EXPECT_EQ(e.GetErrorCode(), 1);  // SQLITE_ERROR
    }
}

TEST(Database, ColumnsAndPrimaryKey)
{
    CTempDir dir;
    CDatabase db;
    db.Open(dir / "x.db", true);
    db.ExecuteScript("CREATE TABLE K (C TEXT, B TEXT, A INTEGER, PRIMARY KEY (B, C)); CREATE TABLE N (A INTEGER);");
    EXPECT_EQ(db.GetColumnNames("k"), (std::vector<std::string>{"C", "B", "A"}));
    // The key columns come in the order of the PRIMARY KEY clause, B before C, though the table
    // declares C first.
    EXPECT_EQ(db.GetPrimaryKeyColumns("K"), (std::vector<std::string>{"B", "C"}));
    EXPECT_TRUE(db.GetPrimaryKeyColumns("N").empty());
    EXPECT_TRUE(db.GetPrimaryKeyColumns("NOPE").empty());
}

TEST(Database, TransactionsCommitRollBackAndNest)
{
    CTempDir dir;
    CDatabase db;
    db.Open(dir / "x.db", true);
    db.ExecuteScript("CREATE TABLE T (A INTEGER);");
    {
        CTransaction t(db);
        db.Execute("INSERT INTO T VALUES (1)");
    }  // rolled back
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM T"), 0);
    {
        CTransaction outer(db);
        db.Execute("INSERT INTO T VALUES (1)");
        {
            CTransaction inner(db);
            db.Execute("INSERT INTO T VALUES (2)");
        }  // only the inner part is undone
        {
            CTransaction inner(db);
            db.Execute("INSERT INTO T VALUES (3)");
            inner.Commit();
        }
        outer.Commit();
    }
    // 1 and 3 remain: the uncommitted inner transaction took back only 2, and the outer commit
    // kept the rest.
    EXPECT_EQ(db.QueryInt("SELECT sum(A) FROM T"), 4);
}

// The ids reach the statement as one bound value and pick exactly their rows,
// none for an empty list.
TEST(Database, IdListsPickTheirRows)
{
    CTempDir dir;
    CDatabase db;
    db.Open(dir / "x.db", true);
    db.ExecuteScript("CREATE TABLE T (ID INTEGER);");
    // Includes both ends of the int range, zero and a negative, so a lost sign or digit in the id
    // text would show.
    for (const int id : {INT_MIN, -5, 0, 1, 2, 3, 7, INT_MAX})
        db.Execute("INSERT INTO T VALUES (?)", {id});
    const struct {
        std::vector<int> ids;
        std::vector<long long> picked;
    } cases[] = {
        {{}, {}},
        {{7}, {7}},
        {{3, 1, 2}, {1, 2, 3}},
        {{INT_MAX, -5, INT_MIN, 0}, {INT_MIN, -5, 0, INT_MAX}},
        {{4, 5}, {}},
        {{2, 2}, {2}},
    };
    for (const auto& c : cases) {
        std::vector<long long> picked;
        // json_each turns the array text into rows, so one placeholder serves lists of different
        // lengths. IN tests membership: {2, 2} picks row 2 once, and ORDER BY makes the order of
        // the ids irrelevant.
        for (const CDbRow& row :
             db.Query("SELECT ID FROM T WHERE ID IN (SELECT value FROM json_each(?)) ORDER BY ID", {JsonIdArray(c.ids)}))
            picked.push_back(row[0].AsInteger());
        EXPECT_EQ(picked, c.picked) << JsonIdArray(c.ids);
    }
}

#include "NodeIdAllocator.h"

#include "AppDatabase.h"
#include "DbAccess.h"

int FindFirstFreeNodeId(CDatabase& db, const std::string& table)
{
    // One query. Ids are unique integers, so when the lowest is 1 and the highest
    // equals the number of rows, the ids are exactly 1..max and the answer is
    // max + 1; each of these is read from an index or the table's row count
    // without visiting the rows. Otherwise the first id whose successor is
    // missing is found by walking the index in order.
    const std::string t = QuoteIdentifier(table);
    const std::string sql =
        "SELECT CASE"
        " WHEN NOT EXISTS (SELECT 1 FROM " + t + " WHERE NODE_ID = 1) THEN 1"
        " WHEN (SELECT min(NODE_ID) FROM " + t + ") = 1"
        "  AND (SELECT max(NODE_ID) FROM " + t + ") = (SELECT count(*) FROM " + t + ")"
        "  THEN CASE WHEN (SELECT max(NODE_ID) FROM " + t + ") < ?1"
        "            THEN (SELECT max(NODE_ID) FROM " + t + ") + 1 ELSE 0 END"
        " ELSE coalesce((SELECT a.NODE_ID + 1 FROM " + t + " a"
        "                WHERE a.NODE_ID >= 1 AND a.NODE_ID < ?1"
        "                  AND NOT EXISTS (SELECT 1 FROM " + t + " b WHERE b.NODE_ID = a.NODE_ID + 1)"
        "                ORDER BY a.NODE_ID LIMIT 1), 0)"
        " END";
    return static_cast<int>(db.QueryInt(sql, {kMaxNodeId}, 0));
}

namespace {
int FindQuietly(CDatabase* pDb, const char* table)
{
    return AccessTableQuietly(0, [&] {
        return FindFirstFreeNodeId(pDb != nullptr ? *pDb : DocDatabase(), table);
    });
}
}  // namespace

int FindFreeWorkareaNodeId(CDatabase* pDb)
{
    return FindQuietly(pDb, "ZU_WORKAREA");
}

int FindFreeSubmitareaNodeId(CDatabase* pDb)
{
    return FindQuietly(pDb, "ZU_SUBMITAREA");
}

int FindFreeTemplGroupareaNodeId(CDatabase* pDb)
{
    return FindQuietly(pDb, "ZU_TemplateGroupArea");
}

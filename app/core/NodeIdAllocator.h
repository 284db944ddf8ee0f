#pragma once
// New node ids of the three area tables: the first id from 1 to 64,000 that no
// row of the table uses (rows marked deleted included), 0 when all are used.

#include <string>

class CDatabase;

constexpr int kMaxNodeId = 64000;

// The first free id of an area table (ZU_WORKAREA, ZU_SUBMITAREA or
// ZU_TemplateGroupArea, whose NODE_ID is unique). Throws CDbException.
int FindFirstFreeNodeId(CDatabase& db, const std::string& table);

// The same on the document's database (or pDb); 0 also on a database error,
// without a message.
int FindFreeWorkareaNodeId(CDatabase* pDb = nullptr);
int FindFreeSubmitareaNodeId(CDatabase* pDb = nullptr);
int FindFreeTemplGroupareaNodeId(CDatabase* pDb = nullptr);

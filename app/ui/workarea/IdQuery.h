#pragma once

#include "DbAccess.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// Runs the statement whose text ends in "IN" for the ids in chunks (SQLite
// limits the number of parameters of one statement), handing each row to
// `row` in the table's order within a chunk.
template <class Row>
void QueryByIds(const std::string& strHead, const std::vector<int>& ids, Row&& row)
{
    constexpr std::size_t kIdsPerQuery = 500;
    for (std::size_t nAt = 0; nAt < ids.size(); nAt += kIdsPerQuery) {
        const std::size_t nEnd = std::min(ids.size(), nAt + kIdsPerQuery);
        std::string sql = strHead + " (";
        CDbParams params;
        for (std::size_t i = nAt; i < nEnd; ++i) {
            sql += i == nAt ? "?" : ",?";
            params.push_back(ids[i]);
        }
        sql += ") ORDER BY rowid";
        for (const CDbRow& r : DocDatabase().Query(sql, params))
            row(r);
    }
}

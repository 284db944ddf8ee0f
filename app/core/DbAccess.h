#pragma once
// The one way the program touches a table: a failed access shows
// "E8075 - Error accessing table: %s" with the table's name and the function
// returns its failure value; no database exception leaves it.

#include "Database.h"

class CRecordset;

#include <string>
#include <type_traits>
#include <utility>

// Shows the E8075 message for the table (OK box).
void ShowTableAccessError(const std::string& table);

// Shows a database exception: the engine's text and code, or the status of a
// misuse.
void ReportDaoException(const CDbException& e);

// The document's database; throws CDbException when none is open, so that a
// table access without a database fails like any other.
CDatabase& DocDatabase();

// Runs body() and returns its result. A database exception shows the E8075
// message with `table` and gives failValue.
template <class Body, class R = std::invoke_result_t<Body>>
R AccessTable(const std::string& table, R failValue, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (const CDbException&) {
        ShowTableAccessError(table);
        return failValue;
    } catch (const std::exception&) {
        // Anything else that went wrong inside a table access (memory) fails it the same way.
        ShowTableAccessError(table);
        return failValue;
    }
}

// The same for an access that returns nothing.
template <class Body>
bool AccessTable(const std::string& table, Body&& body) noexcept
{
    return AccessTable(table, false, [&] {
        std::forward<Body>(body)();
        return true;
    });
}

// Runs body() and returns its result; a database exception shows the E8075
// message with `table` and is passed on to the caller.
template <class Body>
auto AccessTableOrThrow(const std::string& table, Body&& body)
{
    try {
        return std::forward<Body>(body)();
    } catch (const CDbException&) {
        ShowTableAccessError(table);
        throw;
    }
}

// Readies rs, opened on one row, for writing that row: a new row when bNew,
// else the row found; false when there is none.
bool AddOrEditRow(CRecordset& rs, bool bNew);

// Runs body(rs) on the row of NODE_ID nNodeId in the table of TRecordset and
// returns its result; false when there is no such row or the access failed
// (E8075 with `table`).
template <class TRecordset, class Body>
bool AccessNodeRow(const std::string& table, int nNodeId, Body&& body) noexcept
{
    return AccessTable(table, false, [&]() -> bool {
        TRecordset rs(&DocDatabase());
        rs.SetFilter("NODE_ID=?", nNodeId);
        rs.Open();
        if (rs.IsEOF())
            return false;
        return body(rs);
    });
}

// The same without a message, for the accesses whose failure is silent.
template <class Body, class R = std::invoke_result_t<Body>>
R AccessTableQuietly(R failValue, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception&) {
        return failValue;
    }
}

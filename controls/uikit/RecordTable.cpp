/*
 * Stores rows of text cells, each with a tag and perhaps a nested table of its own, and sorts them
 * by a column. Access by row goes through RowAt and access by column through CheckColumn, which
 * throw before anything is read or changed. Each row holds exactly m_nColumns cells, set when
 * AddRow makes it, so a checked column is also a valid index into the cells.
 */
#include "RecordTable.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void OutOfBound()
{
    throw std::out_of_range("Array out of bound");
}

// Byte-wise, the bytes taken as unsigned values.
int CompareBytes(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    // Equal leading bytes leave the order to the length: "ab" comes before "abc".
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

// The nested table is copied in depth, with the tables nested in its own rows, so the two rows
// share nothing.
CRecordTable::CRow::CRow(const CRow& other)
    : cells(other.cells), tag(other.tag),
      nested(other.nested ? std::make_unique<CRecordTable>(*other.nested) : nullptr)
{
}

CRecordTable::CRow& CRecordTable::CRow::operator=(const CRow& other)
{
    if (this != &other) {
        // The copy is complete before the old content is released, so a failed allocation leaves
        // this row as it was.
        CRow copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CRecordTable::CRow::~CRow() = default;

CRecordTable::CRecordTable(int nColumns) : m_nColumns(nColumns < 0 ? 0 : nColumns) {}
CRecordTable::CRecordTable(const CRecordTable& other) = default;
CRecordTable::CRecordTable(CRecordTable&& other) noexcept = default;
CRecordTable& CRecordTable::operator=(const CRecordTable& other) = default;
CRecordTable& CRecordTable::operator=(CRecordTable&& other) noexcept = default;
CRecordTable::~CRecordTable() = default;

CRecordTable::CRow& CRecordTable::RowAt(int nRow)
{
    // The test is made on the signed index; after the cast a negative row would be a huge
    // position.
    if (nRow < 0 || nRow >= GetRowCount())
        OutOfBound();
    return m_rows[static_cast<size_t>(nRow)];
}

const CRecordTable::CRow& CRecordTable::RowAt(int nRow) const
{
    if (nRow < 0 || nRow >= GetRowCount())
        OutOfBound();
    return m_rows[static_cast<size_t>(nRow)];
}

void CRecordTable::CheckColumn(int nColumn) const
{
    if (nColumn < 0 || nColumn >= m_nColumns)
        OutOfBound();
}

std::string CRecordTable::GetAt(int nRow, int nColumn) const
{
    const CRow& row = RowAt(nRow);
    CheckColumn(nColumn);
    return row.cells[static_cast<size_t>(nColumn)];
}

void CRecordTable::SetAt(int nRow, int nColumn, const std::string& text)
{
    CRow& row = RowAt(nRow);
    CheckColumn(nColumn);
    row.cells[static_cast<size_t>(nColumn)] = text;
}

// The new row goes to the end even after a sort; the order is not restored until Sort is called
// again.
int CRecordTable::AddRow()
{
    CRow row;
    row.cells.resize(static_cast<size_t>(m_nColumns));
    m_rows.push_back(std::move(row));
    return GetRowCount() - 1;
}

void CRecordTable::RemoveAll()
{
    m_rows.clear();
}

int CRecordTable::Sort(int nColumn)
{
    // The direction changes before the range test, as the list header shows it.
    m_bAscending = nColumn == m_nSortColumn ? !m_bAscending : true;
    if (nColumn < 0 || nColumn >= m_nColumns)
        return 0;
    const size_t column = static_cast<size_t>(nColumn);
    const bool ascending = m_bAscending;
    // Descending order turns the comparison round instead of reversing the result, which would
    // also reverse rows with equal texts. Both tests are strict, as stable_sort requires.
    std::stable_sort(m_rows.begin(), m_rows.end(), [column, ascending](const CRow& a, const CRow& b) {
        const int c = CompareBytes(a.cells[column], b.cells[column]);
        return ascending ? c < 0 : c > 0;
    });
    // Stored only for a column that exists: the first Sort(0) is ascending, a second flips to
    // descending, and Sort(1) then starts ascending.
    m_nSortColumn = nColumn;
    return 1;
}

std::uint32_t CRecordTable::GetRowTag(int nRow) const
{
    return RowAt(nRow).tag;
}

void CRecordTable::SetRowTag(int nRow, std::uint32_t tag)
{
    RowAt(nRow).tag = tag;
}

bool CRecordTable::HasRowTable(int nRow) const
{
    return RowAt(nRow).nested != nullptr;
}

const CRecordTable* CRecordTable::GetRowTable(int nRow) const
{
    return RowAt(nRow).nested.get();
}

// The table keeps ownership. The pointer stays good when rows move in a sort or an AddRow, but not
// after SetRowTable or ClearRowTable on that row, or RemoveAll.
CRecordTable* CRecordTable::GetRowTable(int nRow)
{
    return RowAt(nRow).nested.get();
}

CRecordTable& CRecordTable::SetRowTable(int nRow, const CRecordTable& table)
{
    CRow& row = RowAt(nRow);
    // A copy first: the table given may be this row's own.
    auto copy = std::make_unique<CRecordTable>(table);
    row.nested = std::move(copy);
    // The reference is to the stored copy, so later changes to the table passed in do not reach
    // it.
    return *row.nested;
}

void CRecordTable::ClearRowTable(int nRow)
{
    RowAt(nRow).nested.reset();
}

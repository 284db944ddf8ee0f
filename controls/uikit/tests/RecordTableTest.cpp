/*
 * Exercises a table of text cells whose rows can also carry a tag and a nested table of their own.
 * Two parameterized suites cover indexes outside the table and sequences of sorts, where the
 * outcome of a sort depends on the ones before it. The remaining tests follow tags and nested
 * tables as rows are sorted, copied, cleared and removed. Most tables are filled by MakeTable, and
 * Column reads one column back so that the row order can be compared in a single check.
 */
#include "RecordTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Each row must supply at least as many cells as there are columns, since the cells are indexed
// without a check. Cells beyond that number are ignored.
CRecordTable MakeTable(const std::vector<std::vector<std::string>>& rows, int columns)
{
    CRecordTable table(columns);
    for (const auto& cells : rows) {
        const int r = table.AddRow();
        for (int c = 0; c < columns; ++c)
            table.SetAt(r, c, cells[static_cast<size_t>(c)]);
    }
    return table;
}

std::vector<std::string> Column(const CRecordTable& table, int column)
{
    std::vector<std::string> texts;
    for (int r = 0; r < table.GetRowCount(); ++r)
        texts.push_back(table.GetAt(r, column));
    return texts;
}

// The row and column are the indexes to try on a table of three columns that holds the given
// number of rows.
struct BoundCase {
    const char* name;
    int rows;
    int row;
    int column;
};

class RecordTableBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(RecordTableBounds, GetAndSetOutsideThrowArrayOutOfBound)
{
    const BoundCase& c = GetParam();
    CRecordTable table(3);
    for (int i = 0; i < c.rows; ++i)
        table.AddRow();
    // Pass 0 reads and pass 1 writes, so each case proves that both calls refuse the same index.
    for (int pass = 0; pass < 2; ++pass) {
        try {
            if (pass == 0)
                (void)table.GetAt(c.row, c.column);
            else
                table.SetAt(c.row, c.column, "x");
            FAIL() << "no exception";
        } catch (const std::out_of_range& e) {
            // The text is compared as well as the type, because standard containers throw
            // out_of_range too, with wording of their own.
            EXPECT_STREQ(e.what(), "Array out of bound");
        }
    }
}

// Each index lies just outside the valid range: with 2 rows the valid rows are 0 and 1, so 2 and
// -1 are tried, and with 3 columns 3 and -1 are tried.
INSTANTIATE_TEST_SUITE_P(Cases, RecordTableBounds,
                         ::testing::Values(BoundCase{"EmptyTable", 0, 0, 0}, BoundCase{"RowPastEnd", 2, 2, 0},
                                           BoundCase{"NegativeRow", 2, -1, 0},
                                           BoundCase{"ColumnPastEnd", 2, 0, 3},
                                           BoundCase{"NegativeColumn", 2, 1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordTable, TagAndNestedTableShareTheCellBounds)
{
    CRecordTable table(2);
    table.AddRow();
    EXPECT_THROW(table.GetRowTag(1), std::out_of_range);
    EXPECT_THROW(table.SetRowTable(-1, CRecordTable(2)), std::out_of_range);
    EXPECT_NO_THROW(table.SetRowTag(0, 7));
}

// One call of Sort and the state expected after it. Column 0 is listed whichever column was
// sorted: sorting the rows b/z, c/x, a/y by column 1 gives x, y, z there and therefore c, a, b
// here.
struct SortStep {
    int column;
    int result;
    std::vector<std::string> column0;  // after the step
    bool ascending;
};

struct SortCase {
    const char* name;
    std::vector<std::vector<std::string>> rows;
    std::vector<SortStep> steps;
};

class RecordTableSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(RecordTableSort, Steps)
{
    const SortCase& c = GetParam();
    // All steps run on this one table, so the sort column and direction carry over from step to
    // step. The order of the steps is part of the case.
    CRecordTable table = MakeTable(c.rows, 2);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const SortStep& step = c.steps[i];
        EXPECT_EQ(table.Sort(step.column), step.result) << "step " << i;
        EXPECT_EQ(Column(table, 0), step.column0) << "step " << i;
        EXPECT_EQ(table.IsAscending(), step.ascending) << "step " << i;
    }
}

// In MissingColumn the failed sort by column 5 returns 0, and the next sort by column 0 still
// counts as a repeat of the first one, so it runs descending and gives b, a.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordTableSort,
    ::testing::Values(
        // Byte order: capitals before small letters.
        SortCase{"BytewiseCaseSensitive",
                 {{"b", "1"}, {"A", "2"}, {"a", "3"}},
                 {{0, 1, {"A", "a", "b"}, true}}},
        SortCase{"SameColumnFlipsAnotherStartsAscending",
                 {{"b", "z"}, {"c", "x"}, {"a", "y"}},
                 {{0, 1, {"a", "b", "c"}, true},
                  {0, 1, {"c", "b", "a"}, false},
                  {1, 1, {"c", "a", "b"}, true},
                  {1, 1, {"b", "a", "c"}, false},
                  {0, 1, {"a", "b", "c"}, true}}},
        // A column that does not exist moves nothing but turns the direction.
        SortCase{"MissingColumn",
                 {{"b", "1"}, {"a", "2"}},
                 {{0, 1, {"a", "b"}, true}, {5, 0, {"a", "b"}, true}, {0, 1, {"b", "a"}, false},
                  {0, 1, {"a", "b"}, true}}},
        // Equal texts keep their order in both directions.
        SortCase{"EqualTextsStable",
                 {{"k", "1"}, {"a", "2"}, {"k", "3"}, {"a", "4"}},
                 {{0, 1, {"a", "a", "k", "k"}, true}, {0, 1, {"k", "k", "a", "a"}, false}}},
        SortCase{"EmptyTableSetsSortColumn", {}, {{1, 1, {}, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Column 1 tells the two k rows apart, which column 0 alone could not do. Row a moves to the top,
// so the rows tagged 11 and 33 shift to 1 and 2, still in their first order.
TEST(RecordTable, SortKeepsEqualRowsInOrderAndMovesWholeRows)
{
    CRecordTable table = MakeTable({{"k", "first"}, {"a", "x"}, {"k", "second"}}, 2);
    table.SetRowTag(0, 11);
    table.SetRowTag(2, 33);
    ASSERT_EQ(table.Sort(0), 1);
    EXPECT_EQ(Column(table, 1), (std::vector<std::string>{"x", "first", "second"}));
    EXPECT_EQ(table.GetRowTag(1), 11u);
    EXPECT_EQ(table.GetRowTag(2), 33u);
    EXPECT_EQ(table.GetSortColumn(), 0);
}

TEST(RecordTable, NestedTableMovesIsCopiedAndFreedWithItsRow)
{
    CRecordTable roles(2);
    roles.SetAt(roles.AddRow(), 0, "ARCHITECT");
    CRecordTable members = MakeTable({{"TAN", ""}, {"ANG", ""}}, 2);
    members.SetRowTable(0, roles);

    // ANG sorts before TAN, so TAN moves from row 0 to row 1 and its nested table has to go with
    // it.
    members.Sort(0);
    ASSERT_FALSE(members.HasRowTable(0));
    ASSERT_TRUE(members.HasRowTable(1));
    EXPECT_EQ(members.GetAt(1, 0), "TAN");
    EXPECT_EQ(members.GetRowTable(1)->GetAt(0, 0), "ARCHITECT");

    // A copy of the table owns copies of the nested tables.
    CRecordTable copy = members;
    // Writing through the copy shows whether the two tables share a nested table: the original
    // must still read ARCHITECT.
    copy.GetRowTable(1)->SetAt(0, 0, "ENGINEER");
    EXPECT_EQ(members.GetRowTable(1)->GetAt(0, 0), "ARCHITECT");

    // A row's own nested table given back to it.
    members.SetRowTable(1, *members.GetRowTable(1));
    // The argument was the very table the row already held, so its contents have to outlive the
    // replacement.
    EXPECT_EQ(members.GetRowTable(1)->GetAt(0, 0), "ARCHITECT");

    members.ClearRowTable(1);
    EXPECT_EQ(members.GetRowTable(1), nullptr);
}

TEST(RecordTable, RemoveAllKeepsColumnsAndSortState)
{
    CRecordTable table = MakeTable({{"b", "1"}, {"a", "2"}}, 2);
    // Sorting by column 1 rather than 0 lets the later check tell a kept sort column from one set
    // back to 0.
    table.Sort(1);
    table.RemoveAll();
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_EQ(table.GetColumnCount(), 2);
    EXPECT_EQ(table.GetSortColumn(), 1);
    // Numbering starts again at 0, and the new row must show nothing of the removed ones: blank
    // cells, tag 0 and no nested table.
    const int r = table.AddRow();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(table.GetAt(0, 0), "");
    EXPECT_EQ(table.GetAt(0, 1), "");
    EXPECT_EQ(table.GetRowTag(0), 0u);
    EXPECT_FALSE(table.HasRowTable(0));
    EXPECT_THROW(table.GetAt(0, 2), std::out_of_range);
}

}  // namespace

#include "ListSearch.h"
#include "UikitTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A source that holds its texts and says it is not sorted.
class CPlainSource : public CListSearch {
public:
    explicit CPlainSource(std::vector<std::string> texts) : m_texts(std::move(texts)) {}
    int GetCount() const override { return static_cast<int>(m_texts.size()); }
    void* GetItemDataPtr(int) const override { return nullptr; }
    std::uintptr_t GetItemData(int) const override { return 0; }
    std::string GetText(int i) const override
    {
        return (i >= 0 && i < GetCount()) ? m_texts[static_cast<size_t>(i)] : std::string();
    }
    int IsSorted() const override { return 0; }
    int AddString(const char*) override { return -1; }
    int DeleteString(int) override { return -1; }
    int InsertString(int, const char*) override { return -1; }

private:
    std::vector<std::string> m_texts;
};

// Road names in the road table's order (without regard to case):
//  0 ADAM ROAD, 1 ALBERT STREET, 2 Ang Mo Kio Ave 1, 3 ANG MO KIO AVE 3,
//  4 BEACH ROAD, 5 bencoolen street, 6 BUKIT TIMAH ROAD, 7 MARINA BOULEVARD,
//  8 MARINE PARADE ROAD, 9 ORCHARD ROAD
const std::vector<std::string> Roads = {"ADAM ROAD",         "ALBERT STREET",      "Ang Mo Kio Ave 1",
                                        "ANG MO KIO AVE 3",  "BEACH ROAD",         "bencoolen street",
                                        "BUKIT TIMAH ROAD",  "MARINA BOULEVARD",   "MARINE PARADE ROAD",
                                        "ORCHARD ROAD"};

enum class EFind { Forward, Backward, Exact, ExactNoCase };

struct FindCase {
    const char* name;
    EFind find;
    int start;
    const char* text;
    int sorted;    // result over the sorted row set
    int unsorted;  // result over the same texts unsorted (reversed order mapped back)
};

class ListSearchFind : public ::testing::TestWithParam<FindCase> {
protected:
    static int Run(const CListSearch& source, EFind find, int start, const char* text)
    {
        switch (find) {
        case EFind::Forward:
            return source.FindString(start, text);
        case EFind::Backward:
            return source.FindStringBackward(start, text);
        case EFind::Exact:
            return source.FindStringExact(start, text);
        case EFind::ExactNoCase:
            return source.FindStringExactNoCase(start, text);
        }
        return -2;
    }
};

TEST_P(ListSearchFind, SortedRowSetAndUnsortedSourceAgree)
{
    const FindCase& c = GetParam();
    const CQueryArray rows = MakeRoadRows(Roads);
    CVariantRowSet sorted(&rows);
    ASSERT_EQ(sorted.GetCount(), 10);
    ASSERT_EQ(sorted.GetText(2), "Ang Mo Kio Ave 1");
    EXPECT_EQ(Run(sorted, c.find, c.start, c.text), c.sorted) << "sorted";

    // The same texts, searched one by one.
    CPlainSource plain(Roads);
    EXPECT_EQ(Run(plain, c.find, c.start, c.text), c.unsorted) << "unsorted";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListSearchFind,
    ::testing::Values(
        // Two letters in lower case find the first road that begins with them.
        FindCase{"PrefixAnyCaseFirstMatch", EFind::Forward, 0, "an", 2, 2},
        FindCase{"PrefixMatchesLowerCaseRow", EFind::Forward, 0, "BEN", 5, 5},
        FindCase{"FromInsideTheMatches", EFind::Forward, 3, "ang", 3, 3},
        // Past the last match the search wraps round to the beginning.
        FindCase{"WrapAround", EFind::Forward, 4, "ang", 2, 2},
        FindCase{"StartMinusOneIsZero", EFind::Forward, -1, "a", 0, 0},
        FindCase{"StartPastTheEndIsZero", EFind::Forward, 99, "mar", 7, 7},
        FindCase{"NoMatch", EFind::Forward, 0, "zz", -1, -1},
        FindCase{"NullText", EFind::Forward, 0, nullptr, -1, -1},
        FindCase{"LongerThanEveryName", EFind::Forward, 0, "ORCHARD ROAD EXTENSION", -1, -1},
        // Backward: the last match before the start, else the first from it on.
        FindCase{"BackwardLastBeforeStart", EFind::Backward, 4, "a", 3, 3},
        FindCase{"BackwardNoneBeforeStart", EFind::Backward, 7, "mar", 7, 7},
        FindCase{"BackwardFromZero", EFind::Backward, 0, "mar", 7, 7},
        FindCase{"BackwardFromZeroFirstMatchNotLast", EFind::Backward, 0, "a", 0, 0},
        FindCase{"BackwardNullText", EFind::Backward, 3, nullptr, -1, -1},
        // Exact: the whole text, with regard to case; no wrap-around.
        FindCase{"ExactSameCase", EFind::Exact, 0, "ANG MO KIO AVE 3", 3, 3},
        FindCase{"ExactMixedCaseMissesCapitals", EFind::Exact, 0, "Ang Mo Kio Ave 3", -1, -1},
        FindCase{"ExactLowerCaseRow", EFind::Exact, 0, "bencoolen street", 5, 5},
        FindCase{"ExactPrefixIsNotEnough", EFind::Exact, 0, "BEACH", -1, -1},
        FindCase{"ExactNoWrap", EFind::Exact, 5, "BEACH ROAD", -1, -1},
        FindCase{"ExactFromStart", EFind::Exact, 4, "BEACH ROAD", 4, 4},
        // A stored name: the whole text in any case, never its beginning.
        FindCase{"WholeNameAnyCase", EFind::ExactNoCase, 0, "orchard road", 9, 9},
        FindCase{"WholeNameMixedCaseFindsCapitals", EFind::ExactNoCase, 0, "Ang Mo Kio Ave 3", 3, 3},
        FindCase{"WholeNameCapitalsFindLowerCaseRow", EFind::ExactNoCase, 0, "BENCOOLEN STREET", 5, 5},
        FindCase{"WholeNamePrefixIsNotEnough", EFind::ExactNoCase, 0, "BEACH", -1, -1},
        FindCase{"WholeNameLongerIsNotFound", EFind::ExactNoCase, 0, "ORCHARD ROAD EXTENSION", -1, -1},
        FindCase{"WholeNameMissing", EFind::ExactNoCase, 0, "OLD TOWN LANE", -1, -1},
        FindCase{"WholeNameNoWrap", EFind::ExactNoCase, 5, "beach road", -1, -1},
        FindCase{"WholeNameNullText", EFind::ExactNoCase, 0, nullptr, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListSearch, WholeNamePrefersTheOneEqualAlsoInCase)
{
    // Two names that differ only in case stand together in the road order.
    const std::vector<std::string> twins = {"Beach Road", "BEACH ROAD", "beach road x"};
    const CQueryArray rows = MakeRoadRows(twins);
    CVariantRowSet sorted(&rows);
    CPlainSource plain(twins);
    const CListSearch* sources[] = {&sorted, &plain};
    for (const CListSearch* source : sources) {
        EXPECT_EQ(source->FindStringExactNoCase(0, "BEACH ROAD"), 1);
        EXPECT_EQ(source->FindStringExactNoCase(0, "Beach Road"), 0);
        EXPECT_EQ(source->FindStringExactNoCase(0, "beach road"), 0) << "the first of the names equal but for case";
        EXPECT_EQ(source->FindStringExactNoCase(1, "Beach Road"), 1) << "from the start on";
    }
}

TEST(ListSearch, EmptyOrMissingArrayFindsNothing)
{
    CVariantRowSet none;
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.FindString(0, "A"), -1);
    EXPECT_EQ(none.FindStringBackward(0, "A"), -1);
    EXPECT_EQ(none.FindStringExact(0, "A"), -1);
    EXPECT_EQ(none.FindStringExactNoCase(0, "A"), -1);
    EXPECT_EQ(none.GetText(0), "");

    const CQueryArray empty;
    CVariantRowSet rows(&empty);
    EXPECT_EQ(rows.GetCount(), 0);
    EXPECT_EQ(rows.FindString(-1, ""), -1);
}

TEST(ListSearch, RowSetReadsFieldOneAsTextWithoutCopying)
{
    CQueryArray rows(2, 4);
    rows.Cell(0, 0) = std::string("R1");
    rows.Cell(1, 0) = std::string("ALPHA");
    rows.Cell(1, 1) = CQueryValue();  // NULL
    rows.Cell(1, 2) = 42LL;
    rows.Cell(1, 3) = std::string("DELTA");
    CVariantRowSet set(&rows);
    EXPECT_EQ(set.GetText(0), "ALPHA");
    EXPECT_EQ(set.GetText(1), "");
    EXPECT_EQ(set.GetText(2), "42");
    EXPECT_EQ(set.GetText(-1), "");
    EXPECT_EQ(set.GetText(4), "");
    EXPECT_TRUE(set.IsSorted());
    EXPECT_EQ(set.AddString("X"), -1);
    EXPECT_EQ(set.InsertString(0, "X"), -1);
    EXPECT_EQ(set.DeleteString(0), -1);
    EXPECT_EQ(set.GetCount(), 4);
    // The set reads the caller's array as it is now.
    rows.Cell(1, 3) = std::string("ECHO");
    EXPECT_EQ(set.GetText(3), "ECHO");

    // A query of one field has no name to show.
    CQueryArray codes(1, 2);
    codes.Cell(0, 0) = std::string("R1");
    set.SetArray(&codes);
    EXPECT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.GetText(0), "");
}

TEST(ListSearch, HalvingFindsTheFirstOfManyMatches)
{
    const CQueryArray rows = MakeNumberedRoads(100000);
    CVariantRowSet set(&rows);
    EXPECT_EQ(set.FindString(0, "road 0123"), 12300);
    EXPECT_EQ(set.FindString(12301, "ROAD 0123"), 12301);
    EXPECT_EQ(set.FindString(12400, "ROAD 0123"), 12300);
    EXPECT_EQ(set.FindStringBackward(12350, "ROAD 0123"), 12349);
    EXPECT_EQ(set.FindStringExact(0, "ROAD 099999"), 99999);
    EXPECT_EQ(set.FindStringExact(0, "ROAD 1"), -1);
}

}  // namespace

// The recipient rows without a screen: what the chosen files share, how a
// click moves a row, and what a row answers after OK.
#include "dialogs/RecipientStates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Files = std::vector<std::vector<std::string>>;
using Bytes = std::vector<unsigned char>;

struct CollectCase {
    const char* name;
    Files files;
    Bytes expected;  // for recipients A, B, C
};

TEST(RecipientStatesTest, CollectsWhatTheFilesShare)
{
    const std::vector<CollectCase> cases = {
        {"no file", {}, {0, 0, 0}},
        {"one file", {{"A"}}, {2, 0, 0}},
        {"one with, one without", {{"A"}, {}}, {1, 0, 0}},
        {"one without, one with", {{}, {"A"}}, {1, 0, 0}},
        {"all have it", {{"A", "B"}, {"B"}, {"b", "C"}}, {1, 2, 1}},
        {"case does not matter", {{"a"}, {"A"}}, {2, 0, 0}},
        {"unknown ids are ignored", {{"X"}, {"Y"}}, {0, 0, 0}},
        {"none, then some, then all", {{}, {}, {"C"}, {"C"}}, {0, 0, 1}},
    };
    for (const CollectCase& c : cases) {
        CRecipientStates states({"A", "B", "C"});
        for (const auto& file : c.files)
            states.AddFile(file);
        EXPECT_EQ(states.Collected(), c.expected) << c.name;
    }
}

struct CycleCase {
    unsigned char start;
    Bytes afterClicks;  // the state after each click
    Bytes answers;      // the answer after each click
};

TEST(RecipientStatesTest, ClicksCycleAndAnswer)
{
    const std::vector<CycleCase> cases = {
        // None: ticked, none again.
        {0, {2, 0, 2}, {1, 0, 1}},
        // Some: all, none, some (unchanged), all.
        {1, {2, 0, 1, 2}, {1, 2, 0, 1}},
        // All: none, all (unchanged), none.
        {2, {0, 2, 0}, {2, 0, 2}},
    };
    for (const CycleCase& c : cases) {
        CRecipientStates rows({"A"});
        rows.StartRows({c.start});
        EXPECT_EQ(rows.Answers(), Bytes{0}) << int(c.start);
        for (std::size_t i = 0; i < c.afterClicks.size(); ++i) {
            EXPECT_EQ(rows.Click(0), c.afterClicks[i]) << int(c.start) << " click " << i;
            EXPECT_EQ(rows.Answers(), Bytes{c.answers[i]}) << int(c.start) << " click " << i;
        }
    }
}

TEST(RecipientStatesTest, RowsStartFromTheCallersBytes)
{
    CRecipientStates rows({"A", "B", "C"});
    // A byte outside the three states starts as none; missing bytes too.
    rows.StartRows({2, 7});
    EXPECT_EQ(rows.State(0), RECIPIENT_STATE_ALL);
    EXPECT_EQ(rows.State(1), RECIPIENT_STATE_NONE);
    EXPECT_EQ(rows.State(2), RECIPIENT_STATE_NONE);
    EXPECT_EQ(rows.Answers(), (Bytes{0, 0, 0}));
}

TEST(RecipientStatesTest, FileRecipientTicksToggle)
{
    CFileRecipientTicks ticks(2);
    EXPECT_TRUE(ticks.IsTicked(0));
    EXPECT_FALSE(ticks.Click(1));
    EXPECT_TRUE(ticks.Click(1));
    EXPECT_FALSE(ticks.Click(0));
    EXPECT_FALSE(ticks.IsTicked(0));
    EXPECT_TRUE(ticks.IsTicked(1));
}

}  // namespace

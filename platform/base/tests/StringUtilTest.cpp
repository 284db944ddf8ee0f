/*
 * Pins the edge cases of the text helpers: parsing that wraps, suffixes longer than the text, and
 * mixed runs of delimiters.
 */
#include "StringUtil.h"

#include <gtest/gtest.h>

TEST(StringUtil, AtoIFollowsTheCRule)
{
    struct Case { const char* text; int value; };
    // 4294967297 is 2^32 + 1, so its low 32 bits give 1.
    const Case cases[] = {{"42", 42}, {"  -7x", -7}, {"x1", 0}, {"", 0}, {"+3", 3}, {"70000", 70000}, {"4294967297", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(AtoI(c.text), c.value) << c.text;
}

TEST(StringUtil, CaseAndTrimAndTokens)
{
    EXPECT_TRUE(EqualsNoCase("CheckList_ON", "checklist_on"));
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_TRUE(EndsWithNoCase("Plan.ZIP.kpz", ".KPZ"));
    // The suffix is longer than the text, so the length test must answer before substr is reached.
    EXPECT_FALSE(EndsWithNoCase("kpz", ".kpz"));
    EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
    EXPECT_EQ(Tokenize("05--mar 2004::13", " -:"), (std::vector<std::string>{"05", "mar", "2004", "13"}));
    EXPECT_EQ(ReplaceAll("O'Brien's", "'", "''"), "O''Brien''s");
    EXPECT_EQ(StrFormat("E%04d - %s", 8075, "x"), "E8075 - x");
}

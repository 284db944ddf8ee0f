/*
 * Checks how a command line is split into tokens at blanks and tabs, with double quotes holding a
 * token together. The parameterized suite compares the whole list of tokens for each text, and a
 * separate test covers indexes outside that list.
 */
#include "StringTokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TokenCase {
    const char* name;
    const char* text;
    std::vector<std::string> tokens;
};

class StringTokensCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(StringTokensCases, Splits)
{
    const TokenCase& c = GetParam();
    CStringTokens tokens(c.text);
    std::vector<std::string> got;
    for (int i = 0; i < tokens.GetSize(); ++i)
        got.emplace_back(tokens.GetAt(i));
    EXPECT_EQ(got, c.tokens);
}

// A quote closes a token only before a blank or at the end of the text, so in the case with a
// letter after it the quote stays and the token runs on to a"b c. Blanks at the end leave one
// empty token however many there are, while an empty or null text gives no token at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringTokensCases,
    ::testing::Values(
        TokenCase{"Empty", "", {}}, TokenCase{"Null", nullptr, {}},
        TokenCase{"VerbAndQuotedPath",
                  "NEW_PROJ \"/home/tan/My Projects/MasterProfile.XML\"",
                  {"NEW_PROJ", "/home/tan/My Projects/MasterProfile.XML"}},
        TokenCase{"PlainTokens", "EDIT_PROJ /tmp/p.xml", {"EDIT_PROJ", "/tmp/p.xml"}},
        TokenCase{"TrailingBlanksGiveAnEmptyToken", "VIEW_PROJ  ", {"VIEW_PROJ", ""}},
        TokenCase{"OnlyBlanks", "   ", {""}},
        TokenCase{"LeadingBlanksAndTabs", " \t NEW_PROJ\tx", {"NEW_PROJ", "x"}},
        TokenCase{"QuoteFollowedByLetterStays", "\"a\"b c\" d", {"a\"b c", "d"}},
        TokenCase{"UnclosedQuoteRunsToTheEnd", "VERB \"open path", {"VERB", "open path"}},
        TokenCase{"QuotedAtTheEnd", "\"only\"", {"only"}},
        TokenCase{"EmptyQuotes", "\"\" x", {"", "x"}},
        TokenCase{"ThirdTokenKept", "NEW_PROJ_REF \"a b\" PE/123/2026", {"NEW_PROJ_REF", "a b", "PE/123/2026"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringTokens, MissingTokenIsEmptyAndTheCallersTextIsKept)
{
    const char* text = "NEW_PROJ";
    CStringTokens tokens(text);
    EXPECT_EQ(tokens.GetSize(), 1);
    // With one token, 1 is the first index past the end. It and -1 give an empty string, not a
    // null pointer or an exception.
    EXPECT_STREQ(tokens.GetAt(1), "");
    EXPECT_STREQ(tokens.GetAt(-1), "");
    EXPECT_EQ(tokens.GetText(), text);
}

}  // namespace

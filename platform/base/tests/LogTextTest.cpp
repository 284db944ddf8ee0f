// Outside text as a log line shows it: one line, read in the order written,
// every byte still told apart.
#include "LogText.h"

#include <gtest/gtest.h>

TEST(LogText, NothingCanEndTheLineOrTurnIt)
{
    // The input is a std::string because one case holds a null byte, at which a C string would
    // end. Some literals are split, as in "a\xff" "b", since a \x escape takes in all hex digits
    // that follow and would swallow the b.
    const struct {
        const char* name;
        std::string text;
        std::string logged;
    } cases[] = {
        {"plain text and UTF-8", "/a/Caf\xc3\xa9 \xe4\xb8\xad.xml \xf0\x9f\x93\x84", "/a/Caf\xc3\xa9 \xe4\xb8\xad.xml \xf0\x9f\x93\x84"},
        {"line ends and a tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
        {"a made-up line of the sync log", "x\n    Insert/Update code file :libifs99.so\n",
         "x\\n    Insert/Update code file :libifs99.so\\n"},
        {"other control characters", std::string("\x01\x1b\x7f", 3) + std::string(1, '\0'), "\\x01\\x1b\\x7f\\x00"},
        {"a backslash, so that no escape can be faked", "a\\nb", "a\\\\nb"},
        {"next line (U+0085) and the other C1 controls", "a\xc2\x85" "b\xc2\x9f", "a\\u0085b\\u009f"},
        {"line and paragraph separators (U+2028, U+2029)", "a\xe2\x80\xa8" "b\xe2\x80\xa9" "c", "a\\u2028b\\u2029c"},
        {"right-to-left override (U+202E) and its pop (U+202C)", "x\xe2\x80\xae" "cod.exe\xe2\x80\xac",
         "x\\u202ecod.exe\\u202c"},
        {"embeddings and marks (U+202A, U+202B, U+202D, U+200E, U+200F, U+061C)",
         "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xad\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c",
         "\\u202a\\u202b\\u202d\\u200e\\u200f\\u061c"},
        {"isolates (U+2066 to U+2069)", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
        {"their neighbours stay (U+00A0, U+200D, U+2027, U+202F, U+2065, U+206A)",
         "\xc2\xa0\xe2\x80\x8d\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\xc2\xa0\xe2\x80\x8d\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        {"a byte that is not UTF-8", "a\xff" "b", "a\\xffb"},
        {"an over-long form of \"/\"", "\xc0\xaf", "\\xc0\\xaf"},
        {"an over-long form of U+2028", "\xf0\x82\x80\xa8", "\\xf0\\x82\\x80\\xa8"},
        {"a sequence cut at the end", "a\xe4\xb8", "a\\xe4\\xb8"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, where the texts alone would be hard to tell apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapeLogText(c.text), c.logged);
    }
}

/*
 * Checks that copying into a fixed buffer ends with a null inside the given capacity and never
 * leaves half a UTF-8 character.
 */
#include "FixedBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(FixedBuffer, CutsOnUtf8Boundary)
{
    struct Case { const char* src; std::size_t cap; const char* expected; };
    const Case cases[] = {
        {"abc", 4, "abc"},
        {"abcd", 4, "abc"},
        {"ab\xC3\xA9", 4, "ab"},          // é would be split: dropped whole
        {"a\xC3\xA9z", 4, "a\xC3\xA9"},  // é fits
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", 4, ""},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        char buf[16];
        // Filled with X so that a missing terminator shows as extra characters in the comparison.
        std::memset(buf, 'X', sizeof buf);
        const std::size_t n = CopyToFixed(buf, c.cap, c.src);
        EXPECT_STREQ(buf, c.expected) << c.src;
        EXPECT_EQ(n, std::strlen(c.expected));
    }
}

TEST(FixedBuffer, ArrayOverloadAndNullSafety)
{
    char field[6];
    CopyToFixed(field, "project");
    // Six bytes hold five characters and the terminator.
    EXPECT_EQ(FixedText(field), "proje");
    EXPECT_EQ(CopyToFixed(nullptr, 10, "x"), 0u);
    char one[1] = {'Z'};
    CopyToFixed(one, "abc");
    EXPECT_EQ(one[0], '\0');
}

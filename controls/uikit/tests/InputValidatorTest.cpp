#include "InputValidator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ValueCase {
    const char* value;
    bool expected;
};

class IsEmailCases : public ::testing::TestWithParam<ValueCase> {};

TEST_P(IsEmailCases, Judges)
{
    EXPECT_EQ(CInputValidator::IsEmail(GetParam().value), GetParam().expected) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Cases, IsEmailCases,
                         ::testing::Values(ValueCase{"", false}, ValueCase{"name@host", false},
                                           ValueCase{"first.last@host", false}, ValueCase{"@.", true},
                                           ValueCase{"a@b@c.d", true}, ValueCase{"name@host.", true},
                                           ValueCase{"tan@example.sg", true}, ValueCase{".@", false}));

class IsValidNricCases : public ::testing::TestWithParam<ValueCase> {};

TEST_P(IsValidNricCases, Judges)
{
    EXPECT_EQ(CInputValidator::IsValidNric(GetParam().value), GetParam().expected) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsValidNricCases,
    ::testing::Values(
        // Sum 106, remainder 7: 'D'.
        ValueCase{"1234567D", true}, ValueCase{"1234567d", false}, ValueCase{"1234567E", false},
        // Seven or nine bytes, whatever they hold.
        ValueCase{"234567D", false}, ValueCase{"01234567D", false}, ValueCase{"", false},
        // A letter at position 0 counts 0: sum 104, remainder 5, 'F'.
        ValueCase{"A234567F", true}, ValueCase{"A234567D", false},
        // A non-digit at positions 1 to 6 refuses before any sum.
        ValueCase{"12x4567D", false}, ValueCase{"123456 D", false},
        // Sum 11 (remainder 0) gives 'J', sum 12 (remainder 1) 'Z'.
        ValueCase{"0000014J", true}, ValueCase{"0000006Z", true}, ValueCase{"0000006J", false},
        // A weighted sum of 0 has no check letter: refused whatever the letter.
        ValueCase{"0000000J", false}, ValueCase{"0000000A", false}, ValueCase{"X000000J", false}));

TEST(IsValidNric, EveryRemainderHasItsLetter)
{
    // Position 0 alone: digit d gives the sum 2d; the letter table from 'J'
    // (remainder 0) down to 'A' (remainder 10).
    const char letters[11] = {'J', 'Z', 'I', 'H', 'G', 'F', 'E', 'D', 'C', 'B', 'A'};
    for (int d = 1; d <= 9; ++d) {
        const int r = (2 * d) % 11;
        std::string value = std::to_string(d) + "000000";
        value += letters[r];
        EXPECT_TRUE(CInputValidator::IsValidNric(value)) << value;
        value.back() = letters[(r + 1) % 11];
        EXPECT_FALSE(CInputValidator::IsValidNric(value)) << value;
    }
}

struct CharSetCase {
    const char* value;
    const char* allowed;
    bool expected;
};

class IsInCharSetCases : public ::testing::TestWithParam<CharSetCase> {};

TEST_P(IsInCharSetCases, Judges)
{
    EXPECT_EQ(CInputValidator::IsInCharSet(GetParam().value, GetParam().allowed), GetParam().expected)
        << GetParam().value << " in " << GetParam().allowed;
}

INSTANTIATE_TEST_SUITE_P(Cases, IsInCharSetCases,
                         ::testing::Values(CharSetCase{"", "", true}, CharSetCase{"", "0123456789", true},
                                           CharSetCase{"1", "", false}, CharSetCase{"12a4", "0123456789", false},
                                           CharSetCase{"4411", "14", true}, CharSetCase{"abc", "cbaabc", true},
                                           // UTF-8 bytes are not in an ASCII set.
                                           CharSetCase{"caf\xc3\xa9", "abcdefghijklmnopqrstuvwxyz", false}));

}  // namespace

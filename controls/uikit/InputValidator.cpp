/*
 * Stateless checks that walk the bytes of one string and answer from that string and the given set
 * alone.
 */
#include "InputValidator.h"

bool CInputValidator::IsEmail(const std::string& value)
{
    bool seenAt = false;
    for (const char c : value) {
        if (c == '@')
            seenAt = true;
        else if (c == '.' && seenAt)
            return true;
    }
    return false;
}

bool CInputValidator::IsValidNric(const std::string& value)
{
    if (value.size() != 8)
        return false;
    for (size_t i = 1; i <= 6; ++i) {
        if (value[i] < '0' || value[i] > '9')
            return false;
    }
    static constexpr int weights[7] = {2, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (size_t i = 0; i < 7; ++i) {
        const char c = value[i];
        const int digit = (c >= '0' && c <= '9') ? c - '0' : 0;
        sum += digit * weights[i];
    }
    if (sum == 0)
        return false;
    // For "0000001I" only the last digit counts: 1 * 2 = 2, 2 % 11 = 2, and letters[10 - 2] is
    // 'I'. A byte at position 0 that is not a digit adds 0.
    static constexpr char letters[11] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'Z', 'J'};
    return value[7] == letters[10 - sum % 11];
}

bool CInputValidator::IsInCharSet(const std::string& value, const std::string& allowed)
{
    for (const char c : value) {
        if (allowed.find(c) == std::string::npos)
            return false;
    }
    return true;
}

#pragma once
// Checks on single text values: an e-mail address's shape, the check letter of
// an identity number, and a value's characters against an allowed set. Values
// are UTF-8 and every test looks at single bytes, compared exactly; nothing is
// trimmed, changed or shown.

#include <string>

class CInputValidator {
public:
    virtual ~CInputValidator() = default;

    // An '@' somewhere and a '.' somewhere after it; nothing else is asked.
    static bool IsEmail(const std::string& value);
    // The identity number without its leading letter: 8 bytes, digits at
    // positions 1 to 6 and the check letter of the weighted sum at position 7
    // (upper case). A sum of 0 has no check letter and is refused.
    static bool IsValidNric(const std::string& value);
    // Every byte of the value occurs in the allowed characters; an empty value
    // passes with any set.
    static bool IsInCharSet(const std::string& value, const std::string& allowed);
};

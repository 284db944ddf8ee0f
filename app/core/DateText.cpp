#include "DateText.h"

#include "StringUtil.h"

#include <cctype>
#include <climits>
#include <string>
#include <vector>

namespace {

// A token read as scanf's "%d" reads it: white space, a sign, then the leading
// digits; 0 when it does not start with a number. A value beyond int is held at
// the limit (so it stays out of range instead of wrapping into a valid one).
int ReadNumber(const std::string& token)
{
    std::size_t i = 0;
    while (i < token.size() && std::isspace(static_cast<unsigned char>(token[i])))
        ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    long long value = 0;
    bool any = false;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        any = true;
        if (value <= INT_MAX)
            value = value * 10 + (token[i] - '0');
    }
    if (!any)
        return 0;
    if (negative)
        return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int MonthFromName(const std::string& token)
{
    for (int month = 1; month <= 12; ++month)
        if (EqualsNoCase(token, MonthAbbreviation(month)))
            return month;
    return 0;
}

CDateTime Parse(std::string_view text, std::string_view delimiters, bool monthByName)
{
    if (text.empty())
        return CDateTime::Invalid();
    const std::vector<std::string> tokens = Tokenize(ToLower(text), delimiters);
    int parts[6] = {0, 0, 0, 0, 0, 0}; // day, month, year, hour, minute, second
    for (std::size_t i = 0; i < tokens.size() && i < 6; ++i)
        parts[i] = (i == 1 && monthByName) ? MonthFromName(tokens[i]) : ReadNumber(tokens[i]);
    return CDateTime(parts[2], parts[1], parts[0], parts[3], parts[4], parts[5]);
}

} // namespace

CDateTime ParseMonthNameDateTime(std::string_view text)
{
    return Parse(text, " -:", true);
}

CDateTime ParseNumericDateTime(std::string_view text)
{
    return Parse(text, " /-:", false);
}

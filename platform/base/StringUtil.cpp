/*
 * Compares, trims, splits, parses and formats text byte by byte. Case is folded by fixed ASCII
 * ranges rather than the C locale, so the bytes of a multi-byte UTF-8 character pass through
 * unchanged. The functions keep no state and return new strings.
 */
#include "StringUtil.h"

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace {
inline unsigned char Lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Taken as unsigned bytes, so that those from 0x80 up sort after ASCII whether or not char
        // is signed.
        const unsigned char ca = Lower(static_cast<unsigned char>(a[i]));
        const unsigned char cb = Lower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // The common part is equal here, so the shorter text sorts first: "ab" before "ABC".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string ToUpper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

std::string ToLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
    return out;
}

std::string TrimLeft(std::string_view s)
{
    std::size_t b = 0;
    while (b < s.size() && IsBlank(s[b]))
        ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s)
{
    std::size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1]))
        --e;
    return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s)
{
    return TrimLeft(TrimRight(s));
}

int AtoI(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (IsBlank(s[i]) || s[i] == '\v' || s[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // Unsigned, because overflow then wraps modulo 2^32 instead of being undefined; the sign is
    // applied last, so 7 turns into 4294967289, which is -7 as an int.
    std::uint32_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = value * 10u + static_cast<std::uint32_t>(s[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

std::vector<std::string> Tokenize(std::string_view s, std::string_view delimiters)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && delimiters.find(s[i]) != std::string_view::npos)
            ++i;
        std::size_t start = i;
        while (i < s.size() && delimiters.find(s[i]) == std::string_view::npos)
            ++i;
        if (i > start)
            tokens.emplace_back(s.substr(start, i - start));
    }
    return tokens;
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to)
{
    if (from.empty())
        return s;
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Going on behind the inserted text keeps it from being searched again; replacing ' by ''
        // would otherwise never end.
        pos += to.size();
    }
    return s;
}

std::string StrFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its va_list, so it gets a copy and `args` stays fresh for the
    // writing pass.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<std::size_t>(n));
        // The extra byte is the string's own terminator, over which vsnprintf writes its null.
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    }
    va_end(args);
    return out;
}

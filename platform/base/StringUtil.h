#pragma once
// Text helpers shared by the suite's modules. Texts are UTF-8.

#include <string>
#include <string_view>
#include <vector>

// Compares without regard to case (ASCII letters; other bytes as they stand, as
// the stored data is compared). <0, 0, >0.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }
// True when `s` ends with `suffix`, compared as EqualsNoCase does.
inline bool EndsWithNoCase(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && EqualsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

std::string ToUpper(std::string_view s);
std::string ToLower(std::string_view s);

// Blanks (space, tab, CR, LF) removed at both ends / the left / the right.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// The C library's atoi rule: optional blanks and sign, then leading digits; 0 when none.
// Values beyond 32 bits wrap to the low 32 bits as the original did.
int AtoI(std::string_view s);

// Splits at any of the delimiter characters; runs of delimiters count as one and
// empty tokens are dropped.
std::vector<std::string> Tokenize(std::string_view s, std::string_view delimiters);

// Replaces every occurrence of `from` (not empty) by `to`.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);

// printf-style formatting into a std::string.
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

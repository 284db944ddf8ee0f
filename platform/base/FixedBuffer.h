#pragma once
// Copies into the fixed-size character fields and caller buffers that cross the
// suite's module boundaries.

#include <cstddef>
#include <string_view>

// Copies `src` into `dst` of `capacity` bytes and ends it with a NUL. At most
// capacity - 1 bytes are copied, cut back so that no UTF-8 sequence is split.
// Returns the number of bytes copied (without the NUL). Does nothing when
// `dst` is null or `capacity` is 0.
std::size_t CopyToFixed(char* dst, std::size_t capacity, std::string_view src);

template <std::size_t N>
std::size_t CopyToFixed(char (&dst)[N], std::string_view src)
{
    return CopyToFixed(dst, N, src);
}

// The length of `src` cut to at most `limit` bytes on a UTF-8 boundary.
std::size_t Utf8PrefixLength(std::string_view src, std::size_t limit);

// The text of a fixed field: up to its first NUL or its end.
template <std::size_t N>
std::string_view FixedText(const char (&field)[N])
{
    std::size_t n = 0;
    while (n < N && field[n] != '\0')
        ++n;
    return std::string_view(field, n);
}

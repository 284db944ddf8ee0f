#include "FixedBuffer.h"

#include <cstring>

std::size_t Utf8PrefixLength(std::string_view src, std::size_t limit)
{
    if (src.size() <= limit)
        return src.size();
    std::size_t n = limit;
    // Step back over continuation bytes to the start of the sequence at the cut.
    while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

std::size_t CopyToFixed(char* dst, std::size_t capacity, std::string_view src)
{
    if (dst == nullptr || capacity == 0)
        return 0;
    const std::size_t n = Utf8PrefixLength(src, capacity - 1);
    std::memmove(dst, src.data(), n);
    dst[n] = '\0';
    return n;
}

/*
 * Copies text while turning whatever could break or reorder a log line into visible escapes. Each
 * pass of the loop takes one byte or one whole checked UTF-8 sequence. Doubling the backslash
 * keeps an escape made here distinct from the same characters already in the text.
 */
#include "LogText.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHex(std::string& out, const char* prefix, unsigned value, int nDigits)
{
    out.append(prefix);
    // Starts at the highest digit, so leading zeros are kept: 0x85 in four digits is 0085.
    for (int shift = 4 * (nDigits - 1); shift >= 0; shift -= 4)
        out.push_back(kHex[(value >> shift) & 0xf]);
}

// Characters that are not control characters but still end a line for some
// readers, or reorder what follows them on screen.
bool IsSeparatorOrDirection(char32_t code)
{
    return code == 0x061c || code == 0x200e || code == 0x200f || code == 0x2028 || code == 0x2029 ||
           (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string EscapeLogText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '\\': out.append("\\\\"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default:
                if (c < 0x20 || c == 0x7f)
                    AppendHex(out, "\\x", c, 2);
                else
                    out.push_back(static_cast<char>(c));
            }
            ++i;
            continue;
        }
        // One UTF-8 sequence: its length, and the smallest code point that
        // may take that length (a longer form of a smaller one is no UTF-8).
        std::size_t nLength = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if ((c & 0xe0) == 0xc0) {
            nLength = 2;
            code = c & 0x1f;
            minimum = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            nLength = 3;
            code = c & 0x0f;
            minimum = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            nLength = 4;
            code = c & 0x07;
            minimum = 0x10000;
        }
        // A stray continuation byte leaves nLength at 0. The length test must come first, as it
        // keeps the loop below from reading past the end.
        bool bValid = nLength != 0 && i + nLength <= n;
        for (std::size_t k = 1; bValid && k < nLength; ++k) {
            bValid = (p[i + k] & 0xc0) == 0x80;
            code = (code << 6) | (p[i + k] & 0x3f);
        }
        // Refuses overlong forms, surrogates and values above the Unicode range: C0 AF decodes to
        // 0x2f, below the minimum of 0x80.
        bValid = bValid && code >= minimum && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        if (!bValid) {
            // Only the lead byte is consumed, so a good character after a broken sequence
            // survives: E2 41 gives \xe2A.
            AppendHex(out, "\\x", c, 2);
            ++i;
        } else if (code <= 0x9f || IsSeparatorOrDirection(code)) {
            // Code points that get here are at most U+2069, so four digits are enough.
            AppendHex(out, "\\u", static_cast<unsigned>(code), 4);
            i += nLength;
        } else {
            out.append(text.substr(i, nLength));
            i += nLength;
        }
    }
    return out;
}

#include "StringTokens.h"

#include <cctype>
#include <cstring>
#include <new>

namespace {

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

CStringTokens::CStringTokens(const char* text) : m_pszText(text)
{
    if (text == nullptr)
        return;
    const size_t length = std::strlen(text);
    m_copy.reset(new (std::nothrow) char[length + 1]);
    if (!m_copy)
        return;
    std::memcpy(m_copy.get(), text, length + 1);

    char* p = m_copy.get();
    while (*p != '\0') {
        while (IsBlank(*p))
            ++p;
        const bool quoted = *p == '"';
        if (quoted)
            ++p;
        // Also at the end of the text: trailing blanks give a last empty token.
        m_tokens.push_back(p);
        if (quoted) {
            // Up to a quote that ends the text or stands before a blank; any
            // other quote belongs to the token.
            char* q = p;
            while (*q != '\0' && !(*q == '"' && (q[1] == '\0' || IsBlank(q[1]))))
                ++q;
            if (*q == '\0') {
                p = q;
            } else {
                *q = '\0';
                p = q[1] != '\0' ? q + 2 : q + 1;
            }
        } else {
            char* q = p;
            while (*q != '\0' && !IsBlank(*q))
                ++q;
            if (*q != '\0') {
                *q = '\0';
                p = q + 1;
            } else {
                p = q;
            }
        }
    }
}

CStringTokens::~CStringTokens() = default;

const char* CStringTokens::GetAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetSize())
        return "";
    return m_tokens[static_cast<size_t>(nIndex)];
}

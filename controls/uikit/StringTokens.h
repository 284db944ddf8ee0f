#pragma once
// CStringTokens: a command-line text split into blank-separated tokens; a token
// that holds blanks stands in double quotes, which are not part of it.

#include <memory>
#include <vector>

class CStringTokens {
public:
    // Copies the text and splits the copy at once. A null text gives no token.
    explicit CStringTokens(const char* text);
    ~CStringTokens();
    CStringTokens(const CStringTokens&) = delete;
    CStringTokens& operator=(const CStringTokens&) = delete;

    int GetSize() const { return static_cast<int>(m_tokens.size()); }
    // The token at the index; "" when there is none (a missing token counts as
    // an empty text).
    const char* GetAt(int nIndex) const;
    // The text the tokens were made from (the caller's).
    const char* GetText() const { return m_pszText; }

private:
    const char* m_pszText;
    std::unique_ptr<char[]> m_copy;
    std::vector<const char*> m_tokens;
};

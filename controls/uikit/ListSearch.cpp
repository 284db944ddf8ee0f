/*
 * Finds items by prefix or by whole text in a list that gives its count, its texts and whether
 * they are sorted, and supplies one such list over the rows of a query array. The prefix searches
 * split the list at the start index and try the second part only when the first has no match; the
 * whole-text searches share FindWhole. Sorted ranges are halved, which relies on the source
 * keeping the order of the compare helpers here; others are walked item by item.
 */
#include "ListSearch.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes of a multi-byte UTF-8 character are above 127 and pass unchanged, so letters outside ASCII
// match only in the same case.
unsigned char Fold(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// The text against the item's first text.size() bytes, ASCII case folded; an
// item shorter than the text compares as if padded with NULs.
int ComparePrefix(const std::string& text, const std::string& item)
{
    for (size_t k = 0; k < text.size(); ++k) {
        const unsigned char a = Fold(text[k]);
        const unsigned char b = k < item.size() ? Fold(item[k]) : 0;
        if (a != b)
            return a < b ? -1 : 1;
    }
    // An empty text gets here at once and so matches every item; FindString then answers the
    // clamped start.
    return 0;
}

// Whole texts, ASCII case folded (the order of a sorted source).
int CompareFolded(const std::string& text, const std::string& item)
{
    const size_t n = std::min(text.size(), item.size());
    for (size_t k = 0; k < n; ++k) {
        const unsigned char a = Fold(text[k]);
        const unsigned char b = Fold(item[k]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    // With the shared bytes equal the shorter text comes first: "main" against "Main St" gives -1.
    return text.size() < item.size() ? -1 : (text.size() > item.size() ? 1 : 0);
}

// With 5 items, starts of -1 and 5 both become 0, while 4 stays.
int ClampStart(int nStart, int count)
{
    return (nStart < 0 || nStart >= count) ? 0 : nStart;
}

}  // namespace

CListSearch::~CListSearch() = default;

// Over a sorted source the items that begin with the text stand together, so
// the first and the last of them in [lo, hi) are found by halving.
int CListSearch::FirstPrefix(int lo, int hi, const std::string& text) const
{
    // Narrows to the first item not below the text. For "ma" over Ash, Main, Maple, Oak the bounds
    // go 0-4, 0-2, 0-1, 1-1; the check after the loop confirms that item 1 begins with it.
    int first = lo;
    int last = hi;
    while (first < last) {
        const int mid = first + (last - first) / 2;
        if (ComparePrefix(text, GetText(mid)) > 0)
            first = mid + 1;
        else
            last = mid;
    }
    return (first < hi && ComparePrefix(text, GetText(first)) == 0) ? first : -1;
}

int CListSearch::LastPrefix(int lo, int hi, const std::string& text) const
{
    // A match also raises the lower bound, so the loop ends one past the last match: over the same
    // four names "ma" ends at 3 and gives 2, Maple.
    int first = lo;
    int last = hi;
    while (first < last) {
        const int mid = first + (last - first) / 2;
        if (ComparePrefix(text, GetText(mid)) >= 0)
            first = mid + 1;
        else
            last = mid;
    }
    return (first > lo && ComparePrefix(text, GetText(first - 1)) == 0) ? first - 1 : -1;
}

int CListSearch::FindString(int nStart, const char* text) const
{
    const int count = GetCount();
    if (text == nullptr || count <= 0)
        return -1;
    const std::string wanted(text);
    const int s = ClampStart(nStart, count);
    if (IsSorted()) {
        const int i = FirstPrefix(s, count, wanted);
        return i >= 0 ? i : FirstPrefix(0, s, wanted);
    }
    for (int i = s; i < count; ++i) {
        if (ComparePrefix(wanted, GetText(i)) == 0)
            return i;
    }
    for (int i = 0; i < s; ++i) {
        if (ComparePrefix(wanted, GetText(i)) == 0)
            return i;
    }
    return -1;
}

// The start itself is not in the backward range but is the first item of the forward fallback. A
// start clamped to 0 has nothing before it, so the whole list is searched forward.
int CListSearch::FindStringBackward(int nStart, const char* text) const
{
    const int count = GetCount();
    if (text == nullptr || count <= 0)
        return -1;
    const std::string wanted(text);
    const int s = ClampStart(nStart, count);
    if (IsSorted()) {
        const int i = LastPrefix(0, s, wanted);
        return i >= 0 ? i : FirstPrefix(s, count, wanted);
    }
    for (int i = s - 1; i >= 0; --i) {
        if (ComparePrefix(wanted, GetText(i)) == 0)
            return i;
    }
    for (int i = s; i < count; ++i) {
        if (ComparePrefix(wanted, GetText(i)) == 0)
            return i;
    }
    return -1;
}

void CListSearch::FindWhole(int nStart, const std::string& text, int& nFolded, int& nExact) const
{
    nFolded = -1;
    nExact = -1;
    const int count = GetCount();
    const int s = ClampStart(nStart, count);
    if (IsSorted()) {
        // Halve to the first text equal but for case, then look through the
        // run of such texts: the order ignores case, so a byte-wise halving
        // could pass the exact one by.
        int first = s;
        int last = count;
        while (first < last) {
            const int mid = first + (last - first) / 2;
            if (CompareFolded(text, GetText(mid)) > 0)
                first = mid + 1;
            else
                last = mid;
        }
        for (int i = first; i < count && nExact < 0; ++i) {
            const std::string item = GetText(i);
            if (CompareFolded(text, item) != 0)
                break;
            if (nFolded < 0)
                nFolded = i;
            if (item == text)
                nExact = i;
        }
        return;
    }
    // A match that differs in case does not end the walk, since an exact one may follow: "main"
    // over MAIN, Main, main gives nFolded 0 and nExact 2.
    for (int i = s; i < count && nExact < 0; ++i) {
        const std::string item = GetText(i);
        if (nFolded < 0 && CompareFolded(text, item) == 0)
            nFolded = i;
        if (item == text)
            nExact = i;
    }
}

int CListSearch::FindStringExact(int nStart, const char* text) const
{
    if (text == nullptr || GetCount() <= 0)
        return -1;
    int folded = -1;
    int exact = -1;
    FindWhole(nStart, text, folded, exact);
    return exact;
}

int CListSearch::FindStringExactNoCase(int nStart, const char* text) const
{
    if (text == nullptr || GetCount() <= 0)
        return -1;
    int folded = -1;
    int exact = -1;
    FindWhole(nStart, text, folded, exact);
    return exact >= 0 ? exact : folded;
}

int CVariantRowSet::GetCount() const
{
    if (m_pArray == nullptr)
        return 0;
    return static_cast<int>(m_pArray->GetRowUpperBound() + 1);
}

std::string CVariantRowSet::GetText(int nIndex) const
{
    // The name is the second column, so an array with fewer than two columns reads as empty texts.
    if (m_pArray == nullptr || nIndex < 0 || nIndex >= GetCount() || m_pArray->GetColumnCount() < 2)
        return std::string();
    std::string text;
    if (!QueryValueToText(m_pArray->GetCell(1, nIndex), text))
        return std::string();
    return text;
}

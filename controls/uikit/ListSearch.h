#pragma once
// CListSearch: a list of texts that a drop-list combo shows without holding
// them, with the prefix and exact searches written once for every source; and
// CVariantRowSet, the source over the rows of a code-table query.
//
// Texts are UTF-8. A prefix search folds ASCII letters to one case and
// compares bytes as unsigned values, which is the order of the road names
// (SQLite's NOCASE), so a sorted source is searched by halving. An exact
// search compares whole texts byte by byte, with regard to case.

#include "AppDB.h"

#include <cstdint>
#include <string>

class CListSearch {
public:
    virtual ~CListSearch();

    virtual int GetCount() const = 0;
    virtual void* GetItemDataPtr(int nIndex) const = 0;
    virtual std::uintptr_t GetItemData(int nIndex) const = 0;
    // The item's text; "" for an index outside the list.
    virtual std::string GetText(int nIndex) const = 0;
    // Non-zero when the texts are in ascending order (as above).
    virtual int IsSorted() const = 0;
    // The new index, or -1.
    virtual int AddString(const char* text) = 0;
    // The remaining count, or -1.
    virtual int DeleteString(int nIndex) = 0;
    // The new index, or -1.
    virtual int InsertString(int nIndex, const char* text) = 0;

    // The first item from nStart on that begins with the text, wrapping round
    // to the items before nStart; -1 when none. A start outside the list
    // (-1 among them) starts at 0. A null text gives -1.
    virtual int FindString(int nStart, const char* text) const;
    // The last match before nStart, else the first match from nStart on.
    virtual int FindStringBackward(int nStart, const char* text) const;
    // The first item from nStart on whose whole text equals the text exactly;
    // no wrap-around.
    virtual int FindStringExact(int nStart, const char* text) const;
    // The first item from nStart on whose whole text equals the text without
    // regard to ASCII case, one equal also in case before the others; no
    // wrap-around. A stored name is found so, never by its beginning.
    int FindStringExactNoCase(int nStart, const char* text) const;

private:
    // The first item in [nStart, count) equal to the text but for case, and
    // the first equal also in case (-1 when none).
    void FindWhole(int nStart, const std::string& text, int& nFolded, int& nExact) const;
    int FirstPrefix(int lo, int hi, const std::string& text) const;
    int LastPrefix(int lo, int hi, const std::string& text) const;
};

// The rows of a query held in a CQueryArray (field as first subscript, row as
// second): the text of an item is field 1 of its row (the name of a code-and-
// name query). The array belongs to the user and must outlive every use; the
// set never copies it. Sorted from construction; it cannot be changed through
// the set.
class CVariantRowSet : public CListSearch {
public:
    CVariantRowSet() = default;
    explicit CVariantRowSet(const CQueryArray* pArray) : m_pArray(pArray) {}

    void SetArray(const CQueryArray* pArray) { m_pArray = pArray; }
    const CQueryArray* GetArray() const { return m_pArray; }

    int GetCount() const override;
    void* GetItemDataPtr(int) const override { return nullptr; }
    std::uintptr_t GetItemData(int) const override { return 0; }
    // A NULL field reads as "".
    std::string GetText(int nIndex) const override;
    int IsSorted() const override { return m_bSorted; }
    int AddString(const char*) override { return -1; }
    int DeleteString(int) override { return -1; }
    int InsertString(int, const char*) override { return -1; }

protected:
    const CQueryArray* m_pArray = nullptr;
    int m_bSorted = 1;
};

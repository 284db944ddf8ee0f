#pragma once
// CRecordTable: the rows of text behind a list control (the contacts dialog,
// the members page and the project pages), and CXmlExchange, the interface of
// the dialogs and pages that save their data under an XML element and load it
// back.

#include "XmlDocument.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CRecordTable {
public:
    // Every row gets nColumns cells. The sort column is -1 until the first sort.
    explicit CRecordTable(int nColumns = 0);
    CRecordTable(const CRecordTable& other);
    CRecordTable(CRecordTable&& other) noexcept;
    CRecordTable& operator=(const CRecordTable& other);
    CRecordTable& operator=(CRecordTable&& other) noexcept;
    ~CRecordTable();

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetColumnCount() const { return m_nColumns; }
    int GetSortColumn() const { return m_nSortColumn; }
    bool IsAscending() const { return m_bAscending; }

    // The cell's text. A row or column outside the table throws
    // std::out_of_range("Array out of bound").
    std::string GetAt(int nRow, int nColumn) const;
    void SetAt(int nRow, int nColumn, const std::string& text);

    // Appends a row of empty cells with tag 0 and no nested table; its index.
    int AddRow();
    // Frees every row; the column count and the sort state stay.
    void RemoveAll();

    // Sorts the rows by one column, byte-wise and case-sensitive ("B" before
    // "a"). The same column again flips the direction, another column sorts
    // ascending; rows with equal texts keep their order. 0 (nothing moved)
    // when the column does not exist, else 1.
    int Sort(int nColumn);

    // The owner's 32-bit value of a row (the list item's data); the table never
    // reads it. Same bounds as GetAt.
    std::uint32_t GetRowTag(int nRow) const;
    void SetRowTag(int nRow, std::uint32_t tag);

    // A row may own one nested table (a member's role table), which moves,
    // is copied and is freed with its row. Same bounds as GetAt.
    bool HasRowTable(int nRow) const;
    const CRecordTable* GetRowTable(int nRow) const;  // nullptr when none
    CRecordTable* GetRowTable(int nRow);
    CRecordTable& SetRowTable(int nRow, const CRecordTable& table);
    void ClearRowTable(int nRow);

private:
    struct CRow {
        std::vector<std::string> cells;
        std::uint32_t tag = 0;
        std::unique_ptr<CRecordTable> nested;

        CRow() = default;
        CRow(const CRow& other);
        CRow(CRow&&) noexcept = default;
        CRow& operator=(const CRow& other);
        CRow& operator=(CRow&&) noexcept = default;
        ~CRow();
    };

    CRow& RowAt(int nRow);
    const CRow& RowAt(int nRow) const;
    void CheckColumn(int nColumn) const;

    std::vector<CRow> m_rows;
    int m_nColumns = 0;
    int m_nSortColumn = -1;
    bool m_bAscending = true;
};

// A dialog or page that keeps XML data. Both operations leave the document and
// the node to the caller and answer an error text, empty on success.
class CXmlExchange {
public:
    virtual ~CXmlExchange() = default;
    // Appends the implementer's data as children of the parent node.
    virtual std::string SaveToXml(CXmlDocument* pDoc, CXmlNode parent) = 0;
    // Replaces the implementer's data with what it finds under the node.
    virtual std::string LoadFromXml(CXmlDocument* pDoc, CXmlNode node) = 0;
};

#pragma once
// CListCtrl: a report list (rows and columns of text) over QTreeWidget with
// the operations the pages use by row and column index. Each row carries a
// 32-bit value of its owner and may carry a nested CRecordTable (a member's
// role table). A column inserted with width 0 is hidden and cannot be widened.

#include "RecordTable.h"

#include <QTreeWidget>

#include <cstdint>

// Column text alignment.
enum { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

class CListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CListCtrl(QWidget* parent = nullptr);

    // Inserts a column; width 0 hides it, -1 leaves the default. Its index.
    int InsertColumn(int nCol, const QString& heading, int nFormat = LVCFMT_LEFT, int nWidth = -1);
    int GetColumnCount() const { return columnCount(); }
    int GetColumnWidth(int nCol) const;
    int GetColumnFormat(int nCol) const;

    int GetItemCount() const { return topLevelItemCount(); }
    // Inserts a row (at the end for an index past it) with the text in column
    // 0; its index. Rows carry their value and table only when made here.
    virtual int InsertItem(int nItem, const QString& text);
    // Replaces every row by the table's rows (texts, values and nested
    // tables), built before they join the list so that a long table loads in
    // one step.
    void SetRows(const CRecordTable& table);
    bool DeleteItem(int nItem);
    bool DeleteAllItems();
    bool SetItemText(int nItem, int nSubItem, const QString& text);
    QString GetItemText(int nItem, int nSubItem) const;
    bool SetItemData(int nItem, std::uint32_t data);
    std::uint32_t GetItemData(int nItem) const;
    // The row's nested table: a copy in or out; nullptr clears it.
    bool SetItemTable(int nItem, const CRecordTable* pTable);
    bool GetItemTable(int nItem, CRecordTable& table) const;
    bool HasItemTable(int nItem) const;

    // The first selected row after nAfter (-1: from the start), or -1.
    int GetNextSelectedItem(int nAfter = -1) const;
    bool IsItemSelected(int nItem) const;
    bool SetItemSelected(int nItem, bool bSelected);
    // The row that holds the selection mark (the current item), or -1.
    int GetSelectionMark() const;
    bool EnsureVisible(int nItem);
    // The rectangle of a cell in the list's viewport.
    QRect GetSubItemRect(int nItem, int nSubItem) const;
    // Repaints every row.
    void RedrawItems();

protected:
    QTreeWidgetItem* Item(int nItem) const;
    // What every new row gets before it joins the list (InsertItem, SetRows).
    virtual void PrepareItem(QTreeWidgetItem* item) const;
};

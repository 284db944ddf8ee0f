#pragma once
// CSortListCtrl: the report list of the contacts dialog and the registration
// program's record pages. It keeps one row, the current row, painted white on
// blue even while the list has no focus, paints the other rows black on light
// grey, and shows the system highlight only on the current row while the list
// has the focus. Its header, CSortHeaderCtrl, shows the owner's sort column and
// direction; sorting itself is the owner's business.

#include "ListCtrl.h"

#include <QHeaderView>

class QDataStream;

class CSortHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CSortHeaderCtrl(QWidget* parent = nullptr);

    // Shows the sort arrow of the column, up for ascending.
    void SetSortImage(int nColumn, bool bAscending);
    int GetSortColumn() const { return m_nSortColumn; }
    bool IsSortAscending() const { return m_bSortAscending; }

    // Storing writes the number of columns and each width as 32-bit values;
    // loading applies the widths only when the count equals the header's.
    void Serialize(QDataStream& archive, bool bStoring);

private:
    int m_nSortColumn = -1;
    bool m_bSortAscending = true;
};

class CSortListCtrl : public CListCtrl {
    Q_OBJECT
public:
    // Colours of the rows (0x00BBGGRR).
    static constexpr unsigned RowBackground = 0xEEEEEE;
    static constexpr unsigned RowText = 0x000000;
    static constexpr unsigned CurrentBackground = 0xFF0000;
    static constexpr unsigned CurrentText = 0xFFFFFF;

    explicit CSortListCtrl(QWidget* parent = nullptr);

    // The row the owner works on, -1 for none. When no row is selected the
    // current row is selected again at the next painting.
    int GetCurrentRow() const { return m_nCurrentRow; }
    void SetCurrentRow(int nRow);
    CSortHeaderCtrl& GetHeaderCtrl() { return *m_pHeader; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nCurrentRow = -1;
    CSortHeaderCtrl* m_pHeader;
};

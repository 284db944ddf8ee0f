#pragma once
// Helpers that move text between the cells of a list and a dialog's edits,
// check boxes and combo boxes, delete the selected row after a confirmation,
// and exchange a whole list with a record table. Each is given the dialog (or
// page) and the control id of a list (a CListCtrl among its direct children),
// and does nothing, answering 0, when there is no such list.

#include "DialogBase.h"
#include "RecordTable.h"

#include <QString>

class QWidget;

// Sets the cell; with bClear the text variable is emptied. 1.
int ListSetItemText(QWidget* pDlg, int nListId, QString& text, int nRow, int nCol, bool bClear);
// Reads the cell into the text. 1.
int ListGetItemText(QWidget* pDlg, int nListId, QString& text, int nRow, int nCol);
// The edit's text into the cell; with bClear the edit is emptied. 0 without the edit.
int EditToList(QWidget* pDlg, int nListId, int nEditId, int nRow, int nCol, bool bClear);
// The cell into the edit. 0 without the edit.
int ListToEdit(QWidget* pDlg, int nListId, int nEditId, int nRow, int nCol);
// "Y" into the cell when the box is checked, else "N"; with bClear the box is
// unchecked. 0 without the box.
int CheckToList(QWidget* pDlg, int nListId, int nCheckId, int nRow, int nCol, bool bClear);
// Checks the box exactly when the cell is "Y" (either case). 0 without the box.
int ListToCheck(QWidget* pDlg, int nListId, int nCheckId, int nRow, int nCol);
// The combo's text into the cell; with bClear its selection is cleared. 0
// without the combo.
int ComboToList(QWidget* pDlg, int nListId, int nComboId, int nRow, int nCol, bool bClear);
// Selects the combo item that begins with the cell's text (either case),
// searching from the second item and wrapping round. 1 when one was selected.
int ListToCombo(QWidget* pDlg, int nListId, int nComboId, int nRow, int nCol);
// Selects the item of exactly the cell's name (either case) in a drop-list
// combo; a name it lacks leaves no selection. 1 when found.
int ListToDropCombo(QWidget* pDlg, int nListId, int nComboId, int nRow, int nCol);
// The first selected row, or -1.
int ListGetSelectedRow(QWidget* pDlg, int nListId);
// Deletes the first selected row; with bConfirm only after Yes to string 113
// ("Message", Yes and No, question icon). The list gets the focus. 1 when a row
// was deleted.
int ListDeleteSelectedRow(QWidget* pDlg, int nListId, bool bConfirm);
// Saving: the table is emptied and gets one row per list row (its columns'
// cells, the row's value and nested table). Loading: the list is emptied and
// gets one row per table row. 1.
int ListExchangeTable(QWidget* pDlg, int nListId, CDataExchange* pDX, CRecordTable& table);

/*
 * Copies single cells between a list and the other controls of a dialog, and whole lists to and
 * from a record table. The functions look up the list by its id, then the control, and return 0
 * before changing anything when either is missing or of another class (ListGetSelectedRow gives
 * -1). For the copies into a cell, 1 tells that the controls were found; the list's own answer
 * about the row and column is not passed on. Where bClear is offered, the source is emptied as the
 * last step.
 */
#include "ListFunctions.h"

#include "DropListCombo.h"
#include "ListCtrl.h"
#include "Prompter.h"
#include "UikitModule.h"
#include "XLVSdk.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

CListCtrl* ListOf(QWidget* pDlg, int nListId)
{
    return qobject_cast<CListCtrl*>(GetDlgItem(pDlg, nListId));
}

// Takes either kind of edit, one-line or multi-line; text keeps its value when the control is
// neither or null.
bool ReadEdit(QWidget* control, QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        text = edit->text();
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        text = plain->toPlainText();
        return true;
    }
    return false;
}

bool WriteEdit(QWidget* control, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(text);
        return true;
    }
    return false;
}

}  // namespace

int ListSetItemText(QWidget* pDlg, int nListId, QString& text, int nRow, int nCol, bool bClear)
{
    CListCtrl* list = ListOf(pDlg, nListId);
    if (list == nullptr)
        return 0;
    list->SetItemText(nRow, nCol, text);
    if (bClear)
        text.clear();
    return 1;
}

int ListGetItemText(QWidget* pDlg, int nListId, QString& text, int nRow, int nCol)
{
    CListCtrl* list = ListOf(pDlg, nListId);
    if (list == nullptr)
        return 0;
    text = list->GetItemText(nRow, nCol);
    return 1;
}

int EditToList(QWidget* pDlg, int nListId, int nEditId, int nRow, int nCol, bool bClear)
{
    CListCtrl* list = ListOf(pDlg, nListId);
    if (list == nullptr)
        return 0;
    QWidget* edit = GetDlgItem(pDlg, nEditId);
    QString text;
    if (!ReadEdit(edit, text))
        return 0;
    list->SetItemText(nRow, nCol, text);
    if (bClear)
        WriteEdit(edit, QString());
    return 1;
}

int ListToEdit(QWidget* pDlg, int nListId, int nEditId, int nRow, int nCol)
{
    CListCtrl* list = ListOf(pDlg, nListId);
    if (list == nullptr)
        return 0;
    // A cell out of range reads as empty text and so empties the edit.
    return WriteEdit(GetDlgItem(pDlg, nEditId), list->GetItemText(nRow, nCol)) ? 1 : 0;
}

int CheckToList(QWidget* pDlg, int nListId, int nCheckId, int nRow, int nCol, bool bClear)
{
    CListCtrl* list = ListOf(pDlg, nListId);
    if (list == nullptr)
        return 0;
    auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(pDlg, nCheckId));
    if (box == nullptr)
        return 0;
    list->SetItemText(nRow, nCol, box->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    if (bClear)
        box->setChecked(false);
    return 1;
}

int ListToCheck(QWidget* pDlg, int nListId, int nCheckId, int nRow, int nCol)
{
    CListCtrl* list = ListOf(pDlg, nListId);
    if (list == nullptr)
        return 0;
    auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(pDlg, nCheckId));
    if (box == nullptr)
        return 0;
    // "Y" or "y" checks the box; other text, an empty cell included, unchecks it.
    box->setChecked(list->GetItemText(nRow, nCol).compare(QStringLiteral("Y"), Qt::CaseInsensitive) == 0);
    return 1;
}

int ComboToList(QWidget* pDlg, int nListId, int nComboId, int nRow, int nCol, bool bClear)
{
    CListCtrl* list = ListOf(pDlg, nListId);
    if (list == nullptr)
        return 0;
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(pDlg, nComboId));
    if (combo == nullptr)
        return 0;
    list->SetItemText(nRow, nCol, combo->currentText());
    if (bClear) {
        // A drop-list combo's selection is its one item: clearing empties it.
        if (auto* dropList = qobject_cast<CDropListCombo*>(combo))
            dropList->SetCurSel(-1);
        else
            combo->setCurrentIndex(-1);
    }
    return 1;
}

int ListToCombo(QWidget* pDlg, int nListId, int nComboId, int nRow, int nCol)
{
    CListCtrl* list = ListOf(pDlg, nListId);
    if (list == nullptr)
        return 0;
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(pDlg, nComboId));
    if (combo == nullptr)
        return 0;
    const QString text = list->GetItemText(nRow, nCol);
    const int count = combo->count();
    // Empty text is a prefix of every item and would otherwise select the first one tried.
    if (text.isEmpty() || count == 0)
        return 0;
    // The search starts at item 1 and comes to item 0 last: 4 items are tried as 1, 2, 3, 0. With
    // "Ann", "Bob", "Anna" the text "an" selects item 2, not 0.
    for (int k = 1; k <= count; ++k) {
        const int i = k % count;
        if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return 1;
        }
    }
    return 0;
}

int ListToDropCombo(QWidget* pDlg, int nListId, int nComboId, int nRow, int nCol)
{
    CListCtrl* list = ListOf(pDlg, nListId);
    if (list == nullptr)
        return 0;
    auto* combo = qobject_cast<CDropListCombo*>(GetDlgItem(pDlg, nComboId));
    if (combo == nullptr)
        return 0;
    // Kept in a local so that the pointer from c_str lasts through the call.
    const std::string text = list->GetItemText(nRow, nCol).toStdString();
    return combo->SelectStringExact(0, text.c_str()) >= 0 ? 1 : 0;
}

int ListGetSelectedRow(QWidget* pDlg, int nListId)
{
    CListCtrl* list = ListOf(pDlg, nListId);
    // -1 stands both for a missing list and for no selected row.
    return list != nullptr ? list->GetNextSelectedItem(-1) : -1;
}

int ListDeleteSelectedRow(QWidget* pDlg, int nListId, bool bConfirm)
{
    CListCtrl* list = ListOf(pDlg, nListId);
    if (list == nullptr)
        return 0;
    int deleted = 0;
    // Looked up before the question, so nothing is asked when no row is selected.
    const int row = list->GetNextSelectedItem(-1);
    if (row >= 0) {
        const bool yes = !bConfirm || ShowMessage(GetRCString(113), MB_YESNO | MB_ICONQUESTION, "Message") == IDYES;
        if (yes && list->DeleteItem(row))
            deleted = 1;
    }
    // The list gets the focus whatever the outcome, also when the question was answered with no.
    list->setFocus(Qt::OtherFocusReason);
    return deleted;
}

int ListExchangeTable(QWidget* pDlg, int nListId, CDataExchange* pDX, CRecordTable& table)
{
    CListCtrl* list = ListOf(pDlg, nListId);
    if (list == nullptr || pDX == nullptr)
        return 0;
    // True moves the list into the table, false the table into the list.
    if (pDX->m_bSaveAndValidate) {
        table.RemoveAll();
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const int r = table.AddRow();
            // The table's column count sets how many cells are read; where the list has fewer
            // columns, GetItemText gives empty text.
            for (int col = 0; col < table.GetColumnCount(); ++col)
                table.SetAt(r, col, list->GetItemText(row, col).toStdString());
            table.SetRowTag(r, list->GetItemData(row));
            // Made anew for each row, so one row's nested table cannot carry over to the next.
            CRecordTable nested;
            if (list->GetItemTable(row, nested))
                table.SetRowTable(r, nested);
        }
        return 1;
    }
    // Replaces all rows, so the selection is lost too.
    list->SetRows(table);
    return 1;
}

#pragma once
// CEditableListCtrl: a report list whose cells are edited where they stand. A
// click on a cell opens an edit (CInPlaceEdit, id 4660) or, in a column that
// the page's column-kind function marks, a combo of the page's choices
// (CInPlaceCombo, id 4661) over the cell. The edit stores its text when it
// loses the focus (Enter, a click elsewhere); Esc leaves the cell as it was.
// The combo stores the entry the user chooses (a click on it, or Enter in the
// open drop-down) and then ends the editing; closing its drop-down without a
// choice, or Esc, leaves the cell as it was. Delete in the list removes the
// marked row at once. The editors are the list's item-delegate editors.
//
// A choice may carry data: GetChoiceData() runs beside GetChoices() (entry i
// has the data of item i, when there is one). A stored choice puts its text
// into the cell's display text and its data into the cell's Qt::UserRole; a
// choice without data empties the cell's Qt::UserRole.

#include "ListCtrl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

class CEditableListCtrl;

class CInPlaceEdit : public QLineEdit {
    Q_OBJECT
public:
    CInPlaceEdit(CEditableListCtrl* pList, int nRow, int nColumn, const QString& initial, QWidget* parent);

    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nColumn; }

private:
    // Widens the edit to its text, up to the list's right edge.
    void OnTextChanged(const QString& text);

    CEditableListCtrl* m_pList;
    int m_nRow;
    int m_nColumn;
    QString m_strInitText;
};

class CInPlaceCombo : public QComboBox {
    Q_OBJECT
public:
    // Each choice with the data of the same index, when `data` has one.
    CInPlaceCombo(CEditableListCtrl* pList, int nRow, int nColumn, const QStringList& choices,
                  const QVariantList& data, QWidget* parent);

    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nColumn; }
    bool IsEscaped() const { return m_bESC; }
    // The entry the user chose, -1 while none is chosen.
    int GetChosen() const { return m_nChosen; }
    // Qt closes the drop-down before it sets the chosen entry (activated comes
    // after): the editing ends with the choice, or, when no choice follows
    // the close-up, once the close-up is over.
    void hidePopup() override;

signals:
    // The editing is over: the list stores the choice, if any, and the combo goes.
    void EditingDone();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnActivated(int nIndex);
    void Finish();

    CEditableListCtrl* m_pList;
    int m_nRow;
    int m_nColumn;
    bool m_bESC = false;
    int m_nChosen = -1;
    bool m_bDone = false;
};

class CEditableListCtrl : public CListCtrl {
    Q_OBJECT
public:
    // 1 for a column edited with the combo, anything else for the edit.
    using CColumnKindFunction = int (*)(int nColumn);

    explicit CEditableListCtrl(QWidget* parent = nullptr);

    void SetColumnKind(CColumnKindFunction function) { m_pColumnKind = function; }
    // The texts the combo offers and, beside them, their data (may be empty or
    // shorter); the page fills both.
    QStringList& GetChoices() { return m_choices; }
    QVariantList& GetChoiceData() { return m_choiceData; }

    int InsertItem(int nItem, const QString& text) override;

protected:
    // Every cell of a row can be edited in place.
    void PrepareItem(QTreeWidgetItem* item) const override;

public:

    // Open an editor over the cell; nullptr when the cell does not exist.
    QLineEdit* EditSubLabel(int nRow, int nColumn);
    QComboBox* ShowInPlaceCombo(int nRow, int nColumn);
    // The open editor, or nullptr.
    QWidget* GetEditor() const { return m_pEditor; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class CInPlaceDelegate;
    void OnItemClicked(QTreeWidgetItem* item, int column);
    QWidget* OpenEditor(int nRow, int nColumn, bool bCombo);

    CColumnKindFunction m_pColumnKind = nullptr;
    QStringList m_choices;
    QVariantList m_choiceData;
    QPointer<QWidget> m_pEditor;
    bool m_bComboNext = false;
};

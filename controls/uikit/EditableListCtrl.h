#pragma once
// CEditableListCtrl: a report list whose cells are edited where they stand. A
// click on a cell opens an edit (CInPlaceEdit, id 4660) or, in a column that
// the page's column-kind function marks, a combo of the page's choices
// (CInPlaceCombo, id 4661) over the cell. Losing the focus (Enter, a click
// elsewhere, choosing from the combo) stores the text; Esc leaves the cell as
// it was. Delete in the list removes the marked row at once. The editors are
// the list's item-delegate editors: the delegate stores on Enter and on the
// loss of the focus, and reverts on Esc.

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
    CInPlaceCombo(CEditableListCtrl* pList, int nRow, int nColumn, const QStringList& choices, QWidget* parent);

    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nColumn; }
    bool IsEscaped() const { return m_bESC; }
    // Closing the drop-down gives the focus back to the list, which ends the
    // editing.
    void hidePopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CEditableListCtrl* m_pList;
    int m_nRow;
    int m_nColumn;
    bool m_bESC = false;
};

class CEditableListCtrl : public CListCtrl {
    Q_OBJECT
public:
    // 1 for a column edited with the combo, anything else for the edit.
    using CColumnKindFunction = int (*)(int nColumn);

    explicit CEditableListCtrl(QWidget* parent = nullptr);

    void SetColumnKind(CColumnKindFunction function) { m_pColumnKind = function; }
    // The texts the combo offers; the page fills them.
    QStringList& GetChoices() { return m_choices; }
    // The data of each choice, parallel to GetChoices().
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

#pragma once
// The grid of the checklist dialog and its own cells: a table whose cells
// each name their class (plain, "..." button, drop-down), a delegate per
// class, and the read-only multi-line text that a cell may hold. Cells keep
// row numbers and node ids, never pointers.

#include <QStyledItemDelegate>
#include <QTableWidget>

class CChecklistAssignModel;
class CReadOnlyEdit;
class QComboBox;

// Roles of the grid's items.
enum : int {
    // The cell's class: GRID_CELL_PLAIN, GRID_CELL_BUTTON or GRID_CELL_COMBO.
    GridCellClassRole = Qt::UserRole + 1,
    // The row of the checklist item a cell of the last column stands for.
    GridItemRowRole = Qt::UserRole + 2,
};
enum : int { GRID_CELL_PLAIN = 0, GRID_CELL_BUTTON = 1, GRID_CELL_COMBO = 2 };

// A cell with a small push button "..." in its top-right corner, as wide as
// a vertical scroll bar and as high as its arrow; the text keeps clear of it.
class CGridCellButton : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The button's square in a cell's rectangle; empty when the cell is too
    // small to hold it.
    static QRect ButtonRect(const QRect& cell, const QWidget* pWidget);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The "..." cell of an item that takes several files: a double click, a click
// on the button or Space asks for its "Assign Files".
class CMyGridCellButton : public CGridCellButton {
    Q_OBJECT
public:
    using CGridCellButton::CGridCellButton;

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void AssignFiles(int nRow);
};

// The drop-down cell of an item that takes one file: its options come from
// the model when it opens; a choice goes to the model at once.
class CMyGridCellCombo : public QStyledItemDelegate {
    Q_OBJECT
public:
    CMyGridCellCombo(CChecklistAssignModel& model, QObject* pParent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // The drop-down open at the moment; nullptr when none.
    QComboBox* OpenEditor() const { return m_pOpen; }
    // Hands a pending choice of the open drop-down to the model and closes it.
    void EndEdit();

signals:
    void Chosen(int nRow);

private:
    CChecklistAssignModel& m_model;
    mutable QComboBox* m_pOpen = nullptr;
};

// A multi-line description cell: a read-only text over the cell in its
// colours, with a scroll bar only while the text is longer than the row.
struct CMyGridCellMEdit {
    static CReadOnlyEdit* Create(QTableWidget& grid, int nRow, int nColumn, const QString& text,
                                 const QColor& background, const QColor& foreground);
};

// The grid: each cell's class picks its delegate.
class CChecklistGrid : public QTableWidget {
    Q_OBJECT
public:
    CChecklistGrid(CChecklistAssignModel& model, QWidget* pParent);

    QAbstractItemDelegate* itemDelegateForIndex(const QModelIndex& index) const override;
    CMyGridCellButton* ButtonCells() const { return m_pButton; }
    CMyGridCellCombo* ComboCells() const { return m_pCombo; }

private:
    CMyGridCellButton* m_pButton;
    CMyGridCellCombo* m_pCombo;
};

/*
 * Gives the checklist grid its cells: a "..." button for items with several files, a drop-down for
 * those with one, and read-only text widgets. The grid picks the delegate from each cell's
 * GridCellClassRole, and the delegates take the item's row in the model from GridItemRowRole, not
 * from the index's own row. Button cells only emit AssignFiles, whereas the drop-down commits its
 * choice through setModelData into the model and then emits Chosen. m_pOpen remembers the open
 * drop-down so that EndEdit can finish it from outside.
 */
#include "ChecklistGridCells.h"

#include "ChecklistAssignModel.h"
#include "widgets/ReadOnlyEdit.h"
#include "workarea/ProjectDoc.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>

namespace {

int ScrollBarExtent(const QWidget* pWidget)
{
    // A style option may carry no widget, in which case the application's style gives the measure.
    const QStyle* pStyle = pWidget != nullptr ? pWidget->style() : QApplication::style();
    return pStyle->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, pWidget);
}

} // namespace

// ---- CGridCellButton ----------------------------------------------------------

QRect CGridCellButton::ButtonRect(const QRect& cell, const QWidget* pWidget)
{
    const int nExtent = ScrollBarExtent(pWidget);
    // A cell with no room beyond the button gets none: paint then draws it plainly, and no click
    // can fall inside the empty rectangle.
    if (cell.width() <= nExtent || cell.height() <= nExtent)
        return QRect();
    // QRect::right() is the last column inside the cell, hence the + 1. For a cell covering
    // columns 0 to 99 and an extent of 17, the button covers 83 to 99.
    return QRect(cell.right() - nExtent + 1, cell.top(), nExtent, nExtent);
}

void CGridCellButton::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect button = ButtonRect(option.rect, option.widget);
    if (button.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem rest(option);
    // Ends the text one column before the button, so that a long text is cut off or wrapped beside
    // it and not hidden below it.
    rest.rect.setRight(button.left() - 1);
    // The cell's own background reaches under the button's column too.
    const QVariant background = index.data(Qt::BackgroundRole);
    // Has to be painted before both the text and the button face, since it covers the whole cell.
    if (background.canConvert<QBrush>())
        painter->fillRect(option.rect, background.value<QBrush>());
    QStyledItemDelegate::paint(painter, rest, index);

    QStyleOptionButton face;
    face.rect = button;
    face.state = QStyle::State_Enabled | QStyle::State_Raised;
    face.palette = option.palette;
    const QStyle* pStyle = option.widget != nullptr ? option.widget->style() : QApplication::style();
    pStyle->drawControl(QStyle::CE_PushButtonBevel, &face, painter, option.widget);
    // The face is too small for the style's label margins: "..." sits on its top line.
    painter->save();
    // Set between save and restore because the view goes on to paint other cells with the same
    // painter.
    painter->setPen(option.palette.color(QPalette::ButtonText));
    painter->drawText(button.adjusted(1, 1, -1, -1), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("..."));
    painter->restore();
}

QSize CGridCellButton::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int nExtent = ScrollBarExtent(option.widget);
    // Adds the button's size in both directions, so a hint of 60 by 20 with an extent of 17
    // becomes 77 by 37.
    return QStyledItemDelegate::sizeHint(option, index) + QSize(nExtent, nExtent);
}

// ---- CMyGridCellButton --------------------------------------------------------

bool CMyGridCellButton::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    const int nRow = index.data(GridItemRowRole).toInt();
    switch (event->type()) {
    // A double click counts anywhere in the cell, a single click only on the button. Returning
    // true marks the event as handled, so it does not reach the base class.
    case QEvent::MouseButtonDblClick:
        emit AssignFiles(nRow);
        return true;
    case QEvent::MouseButtonRelease: {
        const auto* pMouse = static_cast<QMouseEvent*>(event);
        if (pMouse->button() == Qt::LeftButton &&
            ButtonRect(option.rect, option.widget).contains(pMouse->position().toPoint())) {
            emit AssignFiles(nRow);
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            emit AssignFiles(nRow);
            return true;
        }
        break;
    default:
        break;
    }
    return CGridCellButton::editorEvent(event, model, option, index);
}

// ---- CMyGridCellCombo ---------------------------------------------------------

CMyGridCellCombo::CMyGridCellCombo(CChecklistAssignModel& model, QObject* pParent)
    : QStyledItemDelegate(pParent), m_model(model)
{
}

QWidget* CMyGridCellCombo::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int nRow = index.data(GridItemRowRole).toInt();
    auto* pCombo = new QComboBox(parent);
    pCombo->setObjectName(QStringLiteral("CellCombo"));
    pCombo->setProperty("row", nRow);
    // The options are read afresh for each editor, because choices in other rows change which
    // files are free. The node id travels as item data, as the texts may be names or paths.
    for (const auto& option : m_model.GetFileOptions(nRow))
        pCombo->addItem(QString::fromStdString(option.strText), option.nNodeId);
    // A choice counts at once, as the drop-down closes.
    auto* pSelf = const_cast<CMyGridCellCombo*>(this);
    // activated follows a choice by the user and not setCurrentIndex, so the preselection in
    // setEditorData does not commit anything.
    connect(pCombo, &QComboBox::activated, pSelf, [pSelf, pCombo](int) {
        // The commit must come first, since closing leads to the end of the editor whose choice is
        // being read.
        emit pSelf->commitData(pCombo);
        emit pSelf->closeEditor(pCombo);
    });
    m_pOpen = pCombo;
    // Waits for the event loop, so that the view has placed the editor and set its data before the
    // list drops down. With the combo as context, the call is dropped if the combo is gone by
    // then.
    QTimer::singleShot(0, pCombo, [pCombo] {
        if (pCombo->count() > 0)
            pCombo->showPopup();
    });
    return pCombo;
}

void CMyGridCellCombo::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* pCombo = qobject_cast<QComboBox*>(editor);
    if (pCombo == nullptr)
        return;
    const CChecklistItem& item = m_model.GetItem(index.data(GridItemRowRole).toInt());
    // A combo box selects its first entry as entries are added. For an item without a file, -1 is
    // not found among the options and clears that selection; otherwise merely closing the editor
    // would assign the first file.
    const int nOwn = item.HasFiles() ? item.m_files.front()->m_nNodeId : -1;
    pCombo->setCurrentIndex(pCombo->findData(nOwn));
}

void CMyGridCellCombo::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* pCombo = qobject_cast<QComboBox*>(editor);
    // No option taken: nothing changes.
    if (pCombo == nullptr || pCombo->currentIndex() < 0)
        return;
    const int nRow = index.data(GridItemRowRole).toInt();
    m_model.ChooseFile(nRow, pCombo->currentData().toInt());
    // Sent after ChooseFile, so a receiver already reads the new assignment. It is also sent when
    // the same file was chosen again.
    emit const_cast<CMyGridCellCombo*>(this)->Chosen(nRow);
}

void CMyGridCellCombo::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Another editor may have opened before this one is destroyed, and its entry must then stay.
    if (editor == m_pOpen)
        m_pOpen = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void CMyGridCellCombo::EndEdit()
{
    // Works on a local copy because closing can lead to destroyEditor, which resets m_pOpen. If
    // nothing was selected, the commit leaves the model unchanged.
    if (QComboBox* pCombo = m_pOpen) {
        emit commitData(pCombo);
        emit closeEditor(pCombo);
    }
}

// ---- CMyGridCellMEdit ---------------------------------------------------------

CReadOnlyEdit* CMyGridCellMEdit::Create(QTableWidget& grid, int nRow, int nColumn, const QString& text,
                                        const QColor& background, const QColor& foreground)
{
    // Created without a parent: setIndexWidget below hands it to the grid, which also deletes a
    // widget set earlier for the same cell.
    auto* pEdit = new CReadOnlyEdit;
    pEdit->setObjectName(QStringLiteral("CellText"));
    pEdit->setFrameShape(QFrame::NoFrame);
    // The row is measured in lines: little room goes to the margin.
    pEdit->document()->setDocumentMargin(2);
    pEdit->setFont(grid.font());
    pEdit->SetBkColor(background);
    pEdit->SetTextColor(foreground);
    // The bar shows only while the text is longer than the row.
    pEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pEdit->setPlainText(text);
    grid.setIndexWidget(grid.model()->index(nRow, nColumn), pEdit);
    return pEdit;
}

// ---- CChecklistGrid -----------------------------------------------------------

CChecklistGrid::CChecklistGrid(CChecklistAssignModel& model, QWidget* pParent)
    : QTableWidget(pParent), m_pButton(new CMyGridCellButton(this)), m_pCombo(new CMyGridCellCombo(model, this))
{
    // The view hears only the delegates it was given; these it picks per cell.
    for (QAbstractItemDelegate* pDelegate : {static_cast<QAbstractItemDelegate*>(m_pButton),
                                             static_cast<QAbstractItemDelegate*>(m_pCombo)}) {
        // Without these connections the signals sent by the open drop-down would not reach the
        // view, and a choice would neither be stored nor close the editor.
        connect(pDelegate, &QAbstractItemDelegate::commitData, this, &CChecklistGrid::commitData);
        connect(pDelegate, &QAbstractItemDelegate::closeEditor, this, &CChecklistGrid::closeEditor);
    }
}

QAbstractItemDelegate* CChecklistGrid::itemDelegateForIndex(const QModelIndex& index) const
{
    // Cells of other classes fall through to the grid's usual delegate.
    switch (index.data(GridCellClassRole).toInt()) {
    case GRID_CELL_BUTTON:
        return m_pButton;
    case GRID_CELL_COMBO:
        return m_pCombo;
    default:
        return QTableWidget::itemDelegateForIndex(index);
    }
}

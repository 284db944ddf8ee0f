#include "SortListCtrl.h"

#include "UikitModule.h"

#include <QDataStream>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>

#include <cstdint>

namespace {

// Paints every row but the current one black on light grey, the current one
// white on blue, and leaves the system highlight to the current row while it
// is selected and the list has the focus. Selection is only left out of the
// painting, never changed.
class CSortListDelegate final : public QStyledItemDelegate {
public:
    explicit CSortListDelegate(CSortListCtrl* list) : QStyledItemDelegate(list), m_pList(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        const bool current = row == m_pList->GetCurrentRow();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        if (current && selected && m_pList->hasFocus()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        opt.state &= ~QStyle::State_Selected;
        const QColor background = ColorFromRef(current ? CSortListCtrl::CurrentBackground : CSortListCtrl::RowBackground);
        const QColor text = ColorFromRef(current ? CSortListCtrl::CurrentText : CSortListCtrl::RowText);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            opt.palette.setColor(group, QPalette::Text, text);
            opt.palette.setColor(group, QPalette::HighlightedText, text);
        }
        painter->fillRect(opt.rect, background);
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    CSortListCtrl* m_pList;
};

}  // namespace

CSortHeaderCtrl::CSortHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

void CSortHeaderCtrl::SetSortImage(int nColumn, bool bAscending)
{
    m_nSortColumn = nColumn;
    m_bSortAscending = bAscending;
    setSortIndicatorShown(true);
    setSortIndicator(nColumn, bAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    viewport()->update();
}

void CSortHeaderCtrl::Serialize(QDataStream& archive, bool bStoring)
{
    archive.setByteOrder(QDataStream::LittleEndian);
    if (bStoring) {
        const int n = count();
        archive << static_cast<std::int32_t>(n);
        for (int i = 0; i < n; ++i)
            archive << static_cast<std::int32_t>(isSectionHidden(i) ? 0 : sectionSize(i));
        return;
    }
    std::int32_t n = 0;
    archive >> n;
    if (archive.status() != QDataStream::Ok || n != count())
        return;
    for (int i = 0; i < n; ++i) {
        std::int32_t width = 0;
        archive >> width;
        if (archive.status() != QDataStream::Ok)
            return;
        if (width > 0 && !isSectionHidden(i))
            resizeSection(i, width);
    }
}

CSortListCtrl::CSortListCtrl(QWidget* parent) : CListCtrl(parent), m_pHeader(new CSortHeaderCtrl)
{
    setHeader(m_pHeader);
    m_pHeader->setStretchLastSection(false);
    // The tree view makes a new header follow its sorting (off): the owner
    // sorts, but a click on a heading must reach it.
    m_pHeader->setSectionsClickable(true);
    setItemDelegate(new CSortListDelegate(this));
    // The list's own background: the button face.
    QPalette pal = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, pal.color(group, QPalette::Button));
    setPalette(pal);
}

void CSortListCtrl::SetCurrentRow(int nRow)
{
    m_nCurrentRow = nRow;
    viewport()->update();
}

void CSortListCtrl::paintEvent(QPaintEvent* event)
{
    // With nothing selected the current row is selected again.
    if (m_nCurrentRow >= 0 && m_nCurrentRow < GetItemCount() && selectionModel() != nullptr &&
        !selectionModel()->hasSelection())
        SetItemSelected(m_nCurrentRow, true);
    CListCtrl::paintEvent(event);
}

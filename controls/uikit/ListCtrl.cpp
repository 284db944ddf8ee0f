/*
 * Keeps a flat table of text rows in a tree widget, addressed by row and column index. InsertItem
 * and SetRows build each row as a CListItem, let PrepareItem align its cells and only then add it
 * to the tree, which owns it from there. Methods that act on one row find it through Item, whose
 * nullptr for a bad index becomes false, 0 or an empty result; those for the value and the nested
 * table also go through AsListItem. Columns may come before or after rows, since InsertColumn
 * brings existing rows along.
 */
#include "ListCtrl.h"

#include <QHeaderView>

#include <algorithm>
#include <memory>

namespace {

// A row with its owner's value and its nested table.
class CListItem final : public QTreeWidgetItem {
public:
    CListItem() : QTreeWidgetItem(UserType) {}
    explicit CListItem(const QStringList& texts) : QTreeWidgetItem(texts, UserType) {}
    std::uint32_t m_nData = 0;
    std::unique_ptr<CRecordTable> m_pTable;
};

// Gives nullptr for a null item or one of another type. The static_cast holds only while no other
// item class in this list uses UserType.
CListItem* AsListItem(QTreeWidgetItem* item)
{
    return item != nullptr && item->type() == QTreeWidgetItem::UserType ? static_cast<CListItem*>(item) : nullptr;
}

Qt::Alignment AlignmentOf(int nFormat)
{
    // Only the low two bits choose the alignment; the value 3 falls to left.
    switch (nFormat & 3) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

CListCtrl::CListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows must stay where they were inserted, because callers address them by index.
    setSortingEnabled(false);
    setColumnCount(0);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

// The new column is appended at the right end and the contents are then moved to open a gap at
// nCol. An index out of range, such as -1, becomes the end.
int CListCtrl::InsertColumn(int nCol, const QString& heading, int nFormat, int nWidth)
{
    const int count = columnCount();
    if (nCol < 0 || nCol > count)
        nCol = count;
    QTreeWidgetItem* head = headerItem();
    // Shift the headings right of the new column.
    setColumnCount(count + 1);
    // Runs from the right so that no column is overwritten before it was copied: with 3 columns
    // and nCol 1, column 3 takes 2, then 2 takes 1.
    for (int c = count; c > nCol; --c) {
        head->setText(c, head->text(c - 1));
        head->setData(c, Qt::TextAlignmentRole, head->data(c - 1, Qt::TextAlignmentRole));
        head->setData(c, Qt::UserRole, head->data(c - 1, Qt::UserRole));
        header()->resizeSection(c, header()->sectionSize(c - 1));
        header()->setSectionHidden(c, header()->isSectionHidden(c - 1));
        for (int row = 0; row < topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = topLevelItem(row);
            item->setText(c, item->text(c - 1));
            item->setData(c, Qt::TextAlignmentRole, item->data(c - 1, Qt::TextAlignmentRole));
        }
    }
    head->setText(nCol, heading);
    head->setData(nCol, Qt::TextAlignmentRole, QVariant::fromValue(AlignmentOf(nFormat)));
    // The unmasked format is kept here for GetColumnFormat.
    head->setData(nCol, Qt::UserRole, nFormat);
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        // After the shift this cell still holds the text of the column that moved right.
        item->setText(nCol, QString());
        item->setTextAlignment(nCol, AlignmentOf(nFormat));
    }
    if (nWidth == 0) {
        header()->setSectionHidden(nCol, true);
    } else {
        // The section at nCol may still be hidden from the column that stood there before.
        header()->setSectionHidden(nCol, false);
        if (nWidth > 0)
            header()->resizeSection(nCol, nWidth);
    }
    return nCol;
}

int CListCtrl::GetColumnWidth(int nCol) const
{
    if (nCol < 0 || nCol >= columnCount() || header()->isSectionHidden(nCol))
        return 0;
    return header()->sectionSize(nCol);
}

int CListCtrl::GetColumnFormat(int nCol) const
{
    if (nCol < 0 || nCol >= columnCount())
        return LVCFMT_LEFT;
    return headerItem()->data(nCol, Qt::UserRole).toInt();
}

QTreeWidgetItem* CListCtrl::Item(int nItem) const
{
    if (nItem < 0 || nItem >= topLevelItemCount())
        return nullptr;
    return topLevelItem(nItem);
}

void CListCtrl::PrepareItem(QTreeWidgetItem* item) const
{
    // Left is the view's own alignment; only the others are kept per cell.
    for (int c = 0; c < columnCount(); ++c) {
        const int format = GetColumnFormat(c) & 3;
        if (format != LVCFMT_LEFT)
            item->setTextAlignment(c, AlignmentOf(format));
    }
}

int CListCtrl::InsertItem(int nItem, const QString& text)
{
    const int count = topLevelItemCount();
    if (nItem < 0 || nItem > count)
        nItem = count;
    auto* item = new CListItem;
    // Done before the item joins the tree, so a PrepareItem override must not expect a row index
    // yet.
    PrepareItem(item);
    item->setText(0, text);
    insertTopLevelItem(nItem, item);
    return nItem;
}

void CListCtrl::SetRows(const CRecordTable& table)
{
    clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(table.GetRowCount());
    // Table columns beyond the list's are dropped: with 4 list columns and 6 table columns, 0 to 3
    // are read. List columns beyond the table's stay empty.
    const int columns = std::min(columnCount(), table.GetColumnCount());
    QStringList texts;
    for (int r = 0; r < table.GetRowCount(); ++r) {
        texts.clear();
        for (int c = 0; c < columns; ++c)
            texts.append(QString::fromStdString(table.GetAt(r, c)));
        auto* item = new CListItem(texts);
        PrepareItem(item);
        item->m_nData = table.GetRowTag(r);
        // The row gets its own copy, so the table passed in may change or go afterwards.
        if (const CRecordTable* nested = table.GetRowTable(r))
            item->m_pTable = std::make_unique<CRecordTable>(*nested);
        items.append(item);
    }
    addTopLevelItems(items);
}

bool CListCtrl::DeleteItem(int nItem)
{
    QTreeWidgetItem* item = Item(nItem);
    if (item == nullptr)
        return false;
    // takeTopLevelItem gives up ownership, so the delete frees the row with its nested table. Rows
    // below move up by one.
    delete takeTopLevelItem(nItem);
    return true;
}

bool CListCtrl::DeleteAllItems()
{
    // Drops the rows but keeps the columns and their headings.
    clear();
    return true;
}

bool CListCtrl::SetItemText(int nItem, int nSubItem, const QString& text)
{
    QTreeWidgetItem* item = Item(nItem);
    if (item == nullptr || nSubItem < 0 || nSubItem >= columnCount())
        return false;
    item->setText(nSubItem, text);
    return true;
}

QString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    const QTreeWidgetItem* item = Item(nItem);
    if (item == nullptr || nSubItem < 0 || nSubItem >= columnCount())
        return QString();
    return item->text(nSubItem);
}

bool CListCtrl::SetItemData(int nItem, std::uint32_t data)
{
    CListItem* item = AsListItem(Item(nItem));
    if (item == nullptr)
        return false;
    item->m_nData = data;
    return true;
}

std::uint32_t CListCtrl::GetItemData(int nItem) const
{
    const CListItem* item = AsListItem(Item(nItem));
    return item != nullptr ? item->m_nData : 0;
}

bool CListCtrl::SetItemTable(int nItem, const CRecordTable* pTable)
{
    CListItem* item = AsListItem(Item(nItem));
    if (item == nullptr)
        return false;
    item->m_pTable = pTable != nullptr ? std::make_unique<CRecordTable>(*pTable) : nullptr;
    return true;
}

bool CListCtrl::GetItemTable(int nItem, CRecordTable& table) const
{
    const CListItem* item = AsListItem(Item(nItem));
    if (item == nullptr || !item->m_pTable)
        return false;
    // Written only on success; a row without a table leaves the caller's as it was.
    table = *item->m_pTable;
    return true;
}

bool CListCtrl::HasItemTable(int nItem) const
{
    const CListItem* item = AsListItem(Item(nItem));
    return item != nullptr && item->m_pTable != nullptr;
}

int CListCtrl::GetNextSelectedItem(int nAfter) const
{
    for (int row = nAfter + 1; row < topLevelItemCount(); ++row) {
        // An nAfter below -1 makes row start negative, hence the range test.
        if (row >= 0 && topLevelItem(row)->isSelected())
            return row;
    }
    return -1;
}

bool CListCtrl::IsItemSelected(int nItem) const
{
    const QTreeWidgetItem* item = Item(nItem);
    return item != nullptr && item->isSelected();
}

bool CListCtrl::SetItemSelected(int nItem, bool bSelected)
{
    QTreeWidgetItem* item = Item(nItem);
    if (item == nullptr)
        return false;
    item->setSelected(bSelected);
    return true;
}

int CListCtrl::GetSelectionMark() const
{
    const QTreeWidgetItem* item = currentItem();
    return item != nullptr ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

bool CListCtrl::EnsureVisible(int nItem)
{
    QTreeWidgetItem* item = Item(nItem);
    if (item == nullptr)
        return false;
    scrollToItem(item);
    return true;
}

QRect CListCtrl::GetSubItemRect(int nItem, int nSubItem) const
{
    QTreeWidgetItem* item = Item(nItem);
    if (item == nullptr || nSubItem < 0 || nSubItem >= columnCount())
        return QRect();
    // Valid only until the list scrolls or a column changes width.
    return visualRect(indexFromItem(item, nSubItem));
}

void CListCtrl::RedrawItems()
{
    viewport()->update();
}

#pragma once
// Where a tree item's check box is drawn, laid out as the item delegate lays
// out an item (box, picture, text): the trees tell a click on the box from a
// click on the label by it. Empty for an item without a box.

#include <QRect>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

inline QRect TreeCheckBoxRect(const QTreeWidget& tree, const QTreeWidgetItem* pItem)
{
    if (pItem == nullptr || !pItem->data(0, Qt::CheckStateRole).isValid())
        return QRect();
    QStyleOptionViewItem option;
    option.initFrom(&tree);
    option.rect = tree.visualItemRect(pItem);
    option.font = tree.font();
    option.text = pItem->text(0);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator;
    option.decorationSize = tree.iconSize();
    if (!pItem->icon(0).isNull())
        option.features |= QStyleOptionViewItem::HasDecoration;
    return tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &tree);
}

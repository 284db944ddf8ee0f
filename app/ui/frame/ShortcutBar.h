#pragma once
// The shortcut bar beside the area panes: one folder button ("Shortcuts") over
// a column of large icons with their texts under them. A click on an item
// tells the owner (the main frame) the notification code 1 and the item's
// index; the owner decides what the item's action does.

#include <QFrame>
#include <QIcon>
#include <vector>

class QPushButton;
class QToolButton;
class QVBoxLayout;

class CShortcutBar : public QFrame {
    Q_OBJECT
public:
    // The notification codes the bar sends.
    enum : int {
        NM_OB_ITEMCLICK = 1,
        NM_OB_ONLABELENDEDIT = 2,
        NM_OB_ONGROUPENDEDIT = 3,
        NM_OB_DRAGITEM = 4,
        NM_FOLDERCHANGE = 5,
    };
    static constexpr int kIconSize = 32;

    explicit CShortcutBar(QWidget* pParent = nullptr);

    // The image list: image i is drawn for an item of image i.
    void SetImageList(std::vector<QIcon> images) { m_images = std::move(images); }
    // The one folder and its data.
    void AddFolder(const QString& name, int nData);
    // Inserts an item at an index of the folder; the index it got.
    int InsertItem(int nIndex, const QString& text, int nImage, int nData);
    void RemoveAllItems();

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    QString GetItemText(int nIndex) const;
    int GetItemData(int nIndex) const;
    int GetItemImage(int nIndex) const;
    QToolButton* ItemButton(int nIndex) const;
    QPushButton* FolderButton() const { return m_pFolder; }

signals:
    // Code and item index, as the bar tells its owner.
    void Notify(int nCode, int nIndex);

private:
    struct CItem {
        QToolButton* pButton;
        QString text;
        int nImage;
        int nData;
    };
    std::vector<QIcon> m_images;
    std::vector<CItem> m_items;
    QPushButton* m_pFolder = nullptr;
    QWidget* m_pColumn = nullptr;
    QVBoxLayout* m_pColumnLayout = nullptr;
};

#include "ShortcutBar.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

CShortcutBar::CShortcutBar(QWidget* pParent) : QFrame(pParent)
{
    setObjectName("ShortcutBar");
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::ButtonText, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::white);
    // An item under the mouse or pressed is drawn as a button: in a grey
    // darker than the bar, so that its white label stays readable (the
    // system's light button colour would swallow it).
    pal.setColor(QPalette::Button, QColor(0x50, 0x50, 0x50));
    setPalette(pal);
    // The splitter gives the bar its width (80 pixels at first); long texts
    // do not widen it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    m_pColumn = new QWidget(this);
    m_pColumnLayout = new QVBoxLayout(m_pColumn);
    m_pColumnLayout->setContentsMargins(2, 8, 2, 8);
    m_pColumnLayout->setSpacing(10);
    m_pColumnLayout->addStretch(1);
    pLayout->addWidget(m_pColumn, 1);
}

void CShortcutBar::AddFolder(const QString& name, int nData)
{
    if (m_pFolder == nullptr) {
        m_pFolder = new QPushButton(this);
        m_pFolder->setObjectName("Folder");
        // The folder button keeps the system's button colours.
        // (Each colour set on its own: a palette set whole without them would
        // still take the bar's white text.)
        const QPalette system = QApplication::palette();
        QPalette button = m_pFolder->palette();
        for (QPalette::ColorRole role : {QPalette::Button, QPalette::ButtonText, QPalette::Window, QPalette::WindowText})
            button.setColor(role, system.color(role));
        m_pFolder->setPalette(button);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_pFolder);
        connect(m_pFolder, &QPushButton::clicked, this, [this] { emit Notify(NM_FOLDERCHANGE, 0); });
    }
    m_pFolder->setText(name);
    m_pFolder->setProperty("data", nData);
}

int CShortcutBar::InsertItem(int nIndex, const QString& text, int nImage, int nData)
{
    const int nAt = nIndex < 0 || nIndex > GetItemCount() ? GetItemCount() : nIndex;
    auto* pButton = new QToolButton(m_pColumn);
    pButton->setObjectName(QStringLiteral("Item%1").arg(nData));
    pButton->setText(text);
    pButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    pButton->setAutoRaise(true);
    pButton->setIconSize(QSize(kIconSize, kIconSize));
    if (nImage >= 0 && nImage < static_cast<int>(m_images.size()))
        pButton->setIcon(m_images[static_cast<std::size_t>(nImage)]);
    pButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_pColumnLayout->insertWidget(nAt, pButton);
    m_items.insert(m_items.begin() + nAt, CItem{pButton, text, nImage, nData});
    connect(pButton, &QToolButton::clicked, this, [this, pButton] {
        for (int i = 0; i < GetItemCount(); ++i)
            if (m_items[static_cast<std::size_t>(i)].pButton == pButton)
                emit Notify(NM_OB_ITEMCLICK, i);
    });
    return nAt;
}

void CShortcutBar::RemoveAllItems()
{
    for (CItem& item : m_items)
        delete item.pButton;
    m_items.clear();
}

QString CShortcutBar::GetItemText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetItemCount() ? m_items[static_cast<std::size_t>(nIndex)].text : QString();
}

int CShortcutBar::GetItemData(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetItemCount() ? m_items[static_cast<std::size_t>(nIndex)].nData : -1;
}

int CShortcutBar::GetItemImage(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetItemCount() ? m_items[static_cast<std::size_t>(nIndex)].nImage : -1;
}

QToolButton* CShortcutBar::ItemButton(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetItemCount() ? m_items[static_cast<std::size_t>(nIndex)].pButton : nullptr;
}

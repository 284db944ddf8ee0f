/*
 * Builds a dialog of tabbed pages and puts off each page's setup until that page is first shown.
 * AddPage fills the tabs and m_pages side by side, so an index means the same page in both. The
 * first show picks the start tab and then runs OnInitSheet, so pages must be added before it. OK
 * goes through the shown pages in the order they were added and then closes the sheet; Cancel
 * closes it without calling them.
 */
#include "PropertySheet.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

CPropertyPage::CPropertyPage(const char* pszId, const QString& title, QWidget* pParent)
    : QWidget(pParent), m_title(title)
{
    setObjectName(QString::fromLatin1(pszId));
}

void CPropertyPage::showEvent(QShowEvent* pEvent)
{
    if (!m_bShown) {
        // Set before the hook, so a show event during OnInitPage cannot run the setup twice.
        m_bShown = true;
        OnInitPage();
    }
    QWidget::showEvent(pEvent);
}

CPropertySheet::CPropertySheet(const QString& caption, QWidget* pParent, int nStartPage)
    : QDialog(pParent), m_nStartPage(nStartPage)
{
    setObjectName("PropertySheet");
    setWindowTitle(caption);
    auto* pLayout = new QVBoxLayout(this);
    m_pTabs = new QTabWidget(this);
    m_pTabs->setObjectName("12320");
    // About the width of the pages' dialog template.
    m_pTabs->setMinimumWidth(380);
    pLayout->addWidget(m_pTabs);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    m_pOK = new QPushButton(QStringLiteral("OK"), this);
    m_pOK->setObjectName("1");
    m_pOK->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName("2");
    m_pApply = new QPushButton(QStringLiteral("Apply"), this);
    m_pApply->setObjectName("12321");
    // Nothing is stored before OK.
    m_pApply->setEnabled(false);
    pButtons->addWidget(m_pOK);
    pButtons->addWidget(m_pCancel);
    pButtons->addWidget(m_pApply);
    pLayout->addLayout(pButtons);
    connect(m_pOK, &QPushButton::clicked, this, &CPropertySheet::OnOK);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    // A plain pointer: addTab() makes the tab widget the page's parent, and so its owner.
    m_pages.push_back(pPage);
    m_pTabs->addTab(pPage, pPage->Title());
}

QPushButton* CPropertySheet::Button(int nId) const
{
    switch (nId) {
    case 1:
        return m_pOK;
    case 2:
        return m_pCancel;
    case 12321:
        return m_pApply;
    default:
        return nullptr;
    }
}

void CPropertySheet::showEvent(QShowEvent* pEvent)
{
    if (!m_bInitialised) {
        m_bInitialised = true;
        // Index 0 is in front anyway; with 2 pages only 1 passes, and other values leave the first
        // tab.
        if (m_nStartPage > 0 && m_nStartPage < PageCount())
            m_pTabs->setCurrentIndex(m_nStartPage);
        OnInitSheet();
    }
    QDialog::showEvent(pEvent);
}

void CPropertySheet::OnOK()
{
    for (CPropertyPage* pPage : m_pages)
        if (pPage->WasShown())
            pPage->OnOK();
    accept();
}

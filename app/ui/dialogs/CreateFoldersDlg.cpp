/*
 * Shows a tree beside OK and Cancel and loads the folder definitions when the dialog is first
 * shown. Three objects build on each other in a fixed order: the node tree, the tick rules that
 * refer to it, and the tree widget that keeps a pointer to the rules. The ticks are stored in the
 * nodes, so what the user chose is read from the root and not from the widget.
 */
#include "CreateFoldersDlg.h"

#include "FolderCheckTree.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

CCreateFoldersDlg::CCreateFoldersDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName("280");
    setWindowTitle(QStringLiteral("Create Folders"));

    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName("1");
    pOk->setDefault(true);
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pCancel->setObjectName("2");
    m_pTree = new CFolderCheckTree(this);
    m_pTree->setObjectName("1287");

    auto* pButtons = new QVBoxLayout;
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    pButtons->addStretch(1);
    auto* pLayout = new QHBoxLayout(this);
    pLayout->addWidget(m_pTree, 1);
    pLayout->addLayout(pButtons);
    resize(420, 320);
    setTabOrder(m_pTree, pOk);
    setTabOrder(pOk, pCancel);

    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

CCreateFoldersDlg::~CCreateFoldersDlg() = default;

void CCreateFoldersDlg::showEvent(QShowEvent* pEvent)
{
    // The root doubles as the "already loaded" mark, so showing the dialog again keeps the user's
    // ticks.
    if (!m_pRoot)
        OnInitDialog();
    QDialog::showEvent(pEvent);
}

void CCreateFoldersDlg::OnInitDialog()
{
    m_pRoot = std::make_unique<CFolderDefNode>();
    m_pRoot->LoadChildren();
    m_pTicks = std::make_unique<CFolderDefTicks>(*m_pRoot);
    // An unknown start offers nothing to tick.
    m_pTicks->Start(m_nStartId);
    // Has to follow Start: the items ask the rules while they are inserted whether they get a
    // check box.
    m_pTree->Fill(*m_pRoot, *m_pTicks);
    // Only the first level is opened; the branches further down stay closed.
    for (int i = 0; i < m_pTree->topLevelItemCount(); ++i)
        m_pTree->topLevelItem(i)->setExpanded(true);
    m_pTree->setFocus();
}

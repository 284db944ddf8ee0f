/*
 * Shows one area of the document as a titled tree with the root and its direct children. The view
 * registers with the document, rebuilds the whole tree on every ViewUpdate signal, and makes its
 * area the active one when it or its tree gets focus or a mouse press.
 */
#include "PalodinView.h"

#include "FrameInterface.h"
#include "Node.h"
#include "PalodinDoc.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

CPalodinView::CPalodinView(CPalodinDoc& doc, int nArea, CNode* pRoot, const QString& title, QWidget* pParent)
    : QWidget(pParent), m_doc(doc), m_nArea(nArea), m_pRoot(pRoot)
{
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    m_pTitle = new QLabel(title, this);
    m_pTitle->setObjectName("ViewTitle");
    m_pTitle->setContentsMargins(6, 3, 6, 3);
    m_pTitle->setStyleSheet("QLabel { background: #1f4e79; color: white; font-weight: bold; }");
    pLayout->addWidget(m_pTitle);
    m_pTree = new QTreeWidget(this);
    m_pTree->setObjectName("AreaTree");
    m_pTree->header()->hide();
    // The tree takes the focus itself, so filtering the view's own events would not be enough.
    m_pTree->installEventFilter(this);
    pLayout->addWidget(m_pTree, 1);
    installEventFilter(this);

    doc.AddView(this);
    connect(&doc, &CPalodinDoc::ViewUpdate, this, &CPalodinView::OnUpdate);
    Rebuild();
}

CPalodinView::~CPalodinView()
{
    // Undoes AddView from the constructor; the document must therefore outlive the view.
    m_doc.RemoveView(this);
}

void CPalodinView::OnUpdate(int nHint, CNode*)
{
    m_nLastHint = nHint;
    Rebuild();
}

void CPalodinView::OnActivateView()
{
    m_doc.m_nActiveArea = m_nArea;
}

bool CPalodinView::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::FocusIn || pEvent->type() == QEvent::MouseButtonPress)
        OnActivateView();
    // The event is only observed here and still goes on to its usual handling.
    return QWidget::eventFilter(pWatched, pEvent);
}

void CPalodinView::Rebuild()
{
    m_pTree->clear();
    // A view without a root keeps an empty tree.
    if (m_pRoot == nullptr)
        return;
    auto* pRootItem = new QTreeWidgetItem(m_pTree, {QString::fromStdString(m_pRoot->m_strName)});
    pRootItem->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
    for (CNode* pChild = m_pRoot->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pItem = new QTreeWidgetItem(pRootItem, {QString::fromStdString(pChild->m_strName)});
        pItem->setIcon(0, style()->standardIcon(pChild->m_bDocument ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
    }
    pRootItem->setExpanded(true);
}

/*
 * Shows a simple pane with a title bar and a two-level tree: the area's root and its direct
 * children. The constructor builds the widgets and fills the tree; after that each document hint
 * goes through OnUpdate to Rebuild, which makes all items again from Root. An area without a root,
 * such as the properties pane, keeps an empty tree.
 */
#include "PlaceholderView.h"

#include "FrameInterface.h"
#include "Node.h"
#include "PalodinDoc.h"
#include "templates/TemplGroup.h"

#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString AreaTitle(int nArea)
{
    switch (nArea) {
    case AREA_WORK: return QStringLiteral("Work Area");
    case AREA_SUBMITTED: return QStringLiteral("Submitted Area");
    case AREA_TEMPLGROUP: return QStringLiteral("Template Group Area");
    default: return QStringLiteral("Properties");
    }
}

}  // namespace

CPlaceholderView::CPlaceholderView(CPalodinDoc& doc, int nArea, QWidget* pParent) : CPalodinView(doc, nArea, pParent)
{
    // The area number makes the name differ between panes, while the title and the tree below have
    // the same names in each.
    setObjectName(QStringLiteral("PlaceholderView%1").arg(nArea));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    m_pTitle = new QLabel(AreaTitle(nArea), this);
    m_pTitle->setObjectName("ViewTitle");
    m_pTitle->setContentsMargins(6, 3, 6, 3);
    m_pTitle->setStyleSheet("QLabel { background: #1f4e79; color: white; font-weight: bold; }");
    pLayout->addWidget(m_pTitle);
    m_pTree = new QTreeWidget(this);
    m_pTree->setObjectName("AreaTree");
    m_pTree->header()->hide();
    // Both are watched because keyboard focus goes to the tree, while mouse clicks arrive at its
    // viewport.
    WatchForActivation(m_pTree);
    WatchForActivation(m_pTree->viewport());
    pLayout->addWidget(m_pTree, 1);
    // Comes last because Rebuild uses m_pTree.
    Rebuild();
}

CNode* CPlaceholderView::Root() const
{
    switch (m_nArea) {
    case AREA_WORK: return m_doc.m_pWorkArea;
    case AREA_SUBMITTED: return m_doc.m_pSubmittedArea;
    case AREA_TEMPLGROUP: return m_doc.m_pTemplGroupRoot;
    default: return nullptr;
    }
}

void CPlaceholderView::OnUpdate(int nHint, CNode*)
{
    // The hint is only recorded; it does not limit what is rebuilt.
    m_nLastHint = nHint;
    Rebuild();
}

void CPlaceholderView::Rebuild()
{
    ++m_nRebuilds;
    // Clearing deletes the items, so selection and expansion are lost at each hint. It comes
    // before the root check, so an area whose root has gone ends up empty, and that run is counted
    // in m_nRebuilds too.
    m_pTree->clear();
    CNode* pRoot = Root();
    if (pRoot == nullptr)
        return;
    auto* pRootItem = new QTreeWidgetItem(m_pTree, {QString::fromStdString(pRoot->m_strName)});
    pRootItem->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
    // Grandchildren get no items; the walk follows only the sibling links of the first child.
    for (CNode* pChild = pRoot->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        auto* pItem = new QTreeWidgetItem(pRootItem, {QString::fromStdString(pChild->m_strName)});
        pItem->setIcon(0, style()->standardIcon(pChild->m_bDocument ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
    }
    pRootItem->setExpanded(true);
}

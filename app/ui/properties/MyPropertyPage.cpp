/*
 * Connects a page writer to a browser: a request for a node first has the writer put the node's
 * data on disk, then sends the browser to the path it returns.
 */
#include "MyPropertyPage.h"

#include "BrowserView.h"
#include "PalodinDoc.h"
#include "WaitDlg.h"

#include <QResizeEvent>

CMyPropertyPage::CMyPropertyPage(CPalodinDoc& doc, QWidget* pParent) : QWidget(pParent), m_pages(doc)
{
    setObjectName("106");
    resize(DialogUnitsToPixels(font(), 0, 0, 282, 266).size());
    m_pBrowser = new CBrowserView(this);
    m_pBrowser->setObjectName("1294");
    m_pBrowser->SetPageFolder(m_pages.XmlFolder());
    // Placed before InitGeometry, which takes the design state from the widgets as they stand.
    m_pBrowser->setGeometry(10, 10, width() - 20, height() - 20);
    m_pGeometry = new CGeometry(this, GeometryHost::Page);
    m_pGeometry->InitGeometry();
    m_pBrowser->Navigate(m_pages.IndexPage());
}

void CMyPropertyPage::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    // A page 15 pixels wide would give -5, so each size stops at 0.
    if (m_pBrowser != nullptr)
        m_pBrowser->setGeometry(10, 10, std::max(0, pEvent->size().width() - 20),
                                std::max(0, pEvent->size().height() - 20));
}

void CMyPropertyPage::ShowWorkNodeProperties(CNode* pNode)
{
    m_pBrowser->Navigate(m_pages.ShowWorkNodeProperties(pNode));
}

void CMyPropertyPage::ShowSubmittedNodeProperties(CNode* pNode)
{
    m_pBrowser->Navigate(m_pages.ShowSubmittedNodeProperties(pNode));
}

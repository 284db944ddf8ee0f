#pragma once
// The "Properties" page of the properties pane (page 106): a browser (1294)
// that shows the page of the node selected in the Work Area or the Submitted
// Area. CPropertyPages writes the node's XML file; the browser shows the HTML
// page, that is the XML file through its stylesheet.

#include "properties/Geometry.h"
#include "properties/PropertyPages.h"

#include <QWidget>

class CBrowserView;
class CNode;
class CPalodinDoc;

class CMyPropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit CMyPropertyPage(CPalodinDoc& doc, QWidget* pParent = nullptr);

    void ShowWorkNodeProperties(CNode* pNode);
    void ShowSubmittedNodeProperties(CNode* pNode);

    CBrowserView* Browser() const { return m_pBrowser; }
    CPropertyPages& Pages() { return m_pages; }

protected:
    // The browser is the page less 20 pixels each way.
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    CPropertyPages m_pages;
    CBrowserView* m_pBrowser = nullptr;
    CGeometry* m_pGeometry = nullptr;
};

#include "PropertyFormView.h"

#include "BrowserView.h"
#include "PalodinDoc.h"
#include "WaitDlg.h"
#include "frame/CommandTable.h"
#include "properties/FormTemplatePage.h"
#include "properties/Geometry.h"
#include "properties/MyPropertyPage.h"
#include "templates/TemplateTree.h"
#include "workarea/ProjectNode.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

bool IsTemplateHint(int nHint)
{
    return nHint == 0 || (nHint >= 1025 && nHint <= 1123) || (nHint >= 1424 && nHint <= 1523);
}

} // namespace

CMyPropertySheet::CMyPropertySheet(CPalodinDoc& doc, QWidget* pParent) : QTabWidget(pParent)
{
    // Made inside the sheet: a page made as a window of its own would keep
    // its design size as its smallest, and the pane could not lay it out
    // narrower.
    m_pProperties = new CMyPropertyPage(doc, this);
    m_pTemplates = new CFormTemplatePage(doc, this);
    addTab(m_pProperties, QStringLiteral("Properties"));
    addTab(m_pTemplates, QStringLiteral("Form Template"));
    setCurrentIndex(0);
    m_pGeometry = new CGeometry(this, GeometryHost::Sheet);
    m_pGeometry->InitGeometry();
    connect(this, &QTabWidget::currentChanged, this, [this](int nIndex) {
        if (nIndex == 1)
            m_pTemplates->OnSetActive();
    });
}

void CMyPropertySheet::OnDocumentUpdate(int nHint, CNode* pNode)
{
    if (nHint == HINT_SHOW_WORK_NODE) {
        m_nShownWorkNode = dynamic_cast<CProjectNode*>(pNode) != nullptr ? pNode->m_nNodeId : -1;
        m_pProperties->ShowWorkNodeProperties(pNode);
        return;
    }
    if (nHint == HINT_SHOW_SUBMIT_NODE) {
        m_nShownWorkNode = -1;
        m_pProperties->ShowSubmittedNodeProperties(pNode);
        return;
    }
    // The node shown changed: the page shows it as it is now.
    if (nHint == HINT_WORK_NODE_CHANGED && pNode != nullptr && pNode->m_nNodeId == m_nShownWorkNode &&
        dynamic_cast<CProjectNode*>(pNode) != nullptr) {
        m_pProperties->ShowWorkNodeProperties(pNode);
        return;
    }
    if (!IsTemplateHint(nHint))
        return;
    m_pTemplates->SetStale();
    if (currentIndex() == 1)
        m_pTemplates->OnDocumentUpdate(nHint, pNode);
}

CPropertyCommands::CPropertyCommands(CPalodinDoc& doc, CMyPropertySheet*& pSheet)
    : CAreaCommands(doc, AREA_PROPERTIES), m_pSheet(pSheet)
{
}

CFormTemplatePage* CPropertyCommands::FrontTemplatePage() const
{
    return m_pSheet != nullptr && m_pSheet->currentIndex() == 1 ? m_pSheet->TemplatePage() : nullptr;
}

void CPropertyCommands::OnCopy()
{
    if (CFormTemplatePage* pPage = FrontTemplatePage())
        pPage->Tree()->CommandTable().Run(ID_TEMPL_COPY);
}

void CPropertyCommands::OnDelete()
{
    if (CFormTemplatePage* pPage = FrontTemplatePage())
        pPage->Tree()->CommandTable().Run(ID_TEMPL_DELETE);
}

bool CPropertyCommands::CanCopy() const
{
    CFormTemplatePage* pPage = FrontTemplatePage();
    return pPage != nullptr && pPage->Tree()->Commands().CanCopy();
}

bool CPropertyCommands::CanDelete() const
{
    CFormTemplatePage* pPage = FrontTemplatePage();
    return pPage != nullptr && pPage->Tree()->Commands().CanDelete();
}

CPropertyFormView::CPropertyFormView(CPalodinDoc& doc, QWidget* pParent) : CPalodinView(doc, AREA_PROPERTIES, pParent)
{
    setObjectName("101");
    SetController(std::make_unique<CPropertyCommands>(doc, m_pSheet));
    // A form view scrolls when the pane is smaller than its design, and its
    // form grows with the pane otherwise.
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pScroll = new QScrollArea(this);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pScroll->setWidgetResizable(true);
    pLayout->addWidget(m_pScroll);
    m_pForm = new QWidget;
    m_pForm->setObjectName("101");
    // The sheet stands at the form's top-left corner and stretches with the
    // pane. The form's design is the sheet's smallest size (that of its
    // largest page's smallest size), so the pages lay themselves out to the
    // pane however narrow the splitter leaves it, and scroll only below that.
    m_pSheet = new CMyPropertySheet(doc, m_pForm);
    m_pSheet->setObjectName(QString::number(kSheetId));
    const QSize design = m_pSheet->minimumSizeHint();
    m_pSheet->setGeometry(QRect(QPoint(0, 0), design));
    m_pForm->resize(design);
    m_pForm->setMinimumSize(design);
    m_pGeometry = new CGeometry(m_pForm, GeometryHost::FormView);
    m_pGeometry->InitGeometry();
    m_pGeometry->SetGeometry(kSheetId, ParseGeometryCodes("CX+CY"), m_pForm);
    m_pScroll->setWidget(m_pForm);
    WatchForActivation(m_pSheet);
    WatchForActivation(m_pSheet->PropertiesPage()->Browser());
    // The template page makes its tree when it is first shown.
    CFormTemplatePage* pTemplates = m_pSheet->TemplatePage();
    auto watchTree = [this, pTemplates] {
        WatchForActivation(pTemplates->Tree());
        WatchForActivation(pTemplates->Tree()->viewport());
    };
    if (pTemplates->IsBuilt())
        watchTree();
    else
        connect(pTemplates, &CFormTemplatePage::Built, this, watchTree);
}

void CPropertyFormView::OnUpdate(int nHint, CNode* pNode)
{
    m_pSheet->OnDocumentUpdate(nHint, pNode);
}

CAreaTree* CPropertyFormView::GetTree() const
{
    return m_pSheet->currentIndex() == 1 ? m_pSheet->TemplatePage()->Tree() : nullptr;
}

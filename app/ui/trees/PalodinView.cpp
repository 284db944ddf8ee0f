#include "PalodinView.h"

#include "AreaCommands.h"
#include "Node.h"
#include "PalodinDoc.h"

#include <QEvent>

CPalodinView::CPalodinView(CPalodinDoc& doc, int nArea, QWidget* pParent)
    : QWidget(pParent), m_doc(doc), m_nArea(nArea), m_pController(std::make_unique<CAreaCommands>(doc, nArea))
{
    doc.AddView(this);
    connect(&doc, &CPalodinDoc::ViewUpdate, this, &CPalodinView::OnUpdate);
    WatchForActivation(this);
}

CPalodinView::~CPalodinView()
{
    m_doc.RemoveView(this);
}

void CPalodinView::SetController(std::unique_ptr<CAreaCommands> pController)
{
    m_pController = std::move(pController);
}

void CPalodinView::OnUpdate(int, CNode*) {}

void CPalodinView::OnActivateView(bool bActivate)
{
    if (bActivate)
        m_doc.m_nActiveArea = m_nArea;
}

void CPalodinView::WatchForActivation(QWidget* pWidget)
{
    if (pWidget != nullptr)
        pWidget->installEventFilter(this);
}

bool CPalodinView::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::FocusIn || pEvent->type() == QEvent::MouseButtonPress)
        emit Activated(this);
    return QWidget::eventFilter(pWatched, pEvent);
}

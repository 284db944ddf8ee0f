/*
 * Connects an area pane to its document, its command controller and the main window. Document
 * hints arrive in OnUpdate, and tree changes pass through TakeTreeSelection to the controller and,
 * if the shown node changes, on to the properties pane through UpdateAllViews. An event filter on
 * watched widgets turns focus and clicks into Activated. The constructor registers the view with
 * the document and the destructor removes it.
 */
#include "PalodinView.h"

#include "AreaCommands.h"
#include "AreaTree.h"
#include "Node.h"
#include "PalodinDoc.h"
#include "frame/CommandIds.h"
#include "widgets/PrintJob.h"

#include <QEvent>
#include <QPrinter>

CPalodinView::CPalodinView(CPalodinDoc& doc, int nArea, QWidget* pParent)
    : QWidget(pParent), m_doc(doc), m_nArea(nArea), m_pController(std::make_unique<CAreaCommands>(doc, nArea))
{
    doc.AddView(this);
    connect(&doc, &CPalodinDoc::ViewUpdate, this, &CPalodinView::OnUpdate);
    WatchForActivation(this);
    TakePrintCommand();
}

CPalodinView::~CPalodinView()
{
    m_doc.RemoveView(this);
}

void CPalodinView::SetController(std::unique_ptr<CAreaCommands> pController)
{
    m_pController = std::move(pController);
    // The print handler was registered with the old controller, so the new one needs it again.
    TakePrintCommand();
}

void CPalodinView::TakePrintCommand()
{
    if (m_pController && m_nArea != AREA_PROPERTIES)
        m_pController->On(ID_FILE_PRINT, [this] { OnFilePrint(); });
}

bool CPalodinView::OnFilePrint()
{
    if (!m_pPrinter) {
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_pPrinter->setDocName(window()->windowTitle());
    }
    // The views draw nothing on paper: the page is left empty.
    return PrintOnePage(*m_pPrinter, this, {}) == EPrintResult::Printed;
}

void CPalodinView::OnUpdate(int, CNode*) {}

namespace {

// The hint that shows a node of the area in the properties pane.
int ShowHintOf(int nArea)
{
    return nArea == AREA_SUBMITTED ? HINT_SHOW_SUBMIT_NODE : HINT_SHOW_WORK_NODE;
}

}  // namespace

void CPalodinView::TakeTreeSelection()
{
    CAreaTree* pTree = GetTree();
    CAreaCommands* pController = GetController();
    if (pTree == nullptr || pController == nullptr)
        return;
    // Read before SetSelection overwrites the old selection; afterwards there would be nothing to
    // compare with.
    const int nShown = pController->GetShownId();
    pController->SetSelection(pTree->FocusedId(), pTree->SelectedIds());
    if (pController->GetShownId() != nShown)
        ShowSelectionInPane(true);
    // Sent even if the shown node is the same, because commands also depend on the focus and on
    // the rest of the selection.
    emit CommandStateChanged();
}

// Tries this area's node first, then the other tree area's if bElsewhere is set, and last a null
// node, which clears the pane. Without bElsewhere a missing node leaves the pane as it is.
void CPalodinView::ShowSelectionInPane(bool bElsewhere)
{
    if (CNode* pNode = GetController()->ResolveShown()) {
        m_doc.UpdateAllViews(ShowHintOf(m_nArea), pNode);
        return;
    }
    if (!bElsewhere)
        return;
    if (CMainFrameInterface* pFrame = m_doc.GetMainFrame()) {
        // Any area other than the Work Area looks to the Work Area. The hint sent below has to be
        // that of the area owning the node, hence nOther.
        const int nOther = m_nArea == AREA_WORK ? AREA_SUBMITTED : AREA_WORK;
        if (auto* pOther = dynamic_cast<CAreaCommands*>(pFrame->GetAreaTree(nOther)))
            if (CNode* pNode = pOther->ResolveShown()) {
                m_doc.UpdateAllViews(ShowHintOf(nOther), pNode);
                return;
            }
    }
    m_doc.UpdateAllViews(ShowHintOf(m_nArea), nullptr);
}

void CPalodinView::OnActivateView(bool bActivate)
{
    // Losing activation changes nothing, so the document keeps this area until another view sets
    // its own.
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
    // A filter sees the clicks on a disabled widget too (the main window while
    // it waits for a program): those make no pane active.
    const bool bTakesInput = !pWatched->isWidgetType() || static_cast<QWidget*>(pWatched)->isEnabled();
    if (pEvent->type() == QEvent::FocusIn || (pEvent->type() == QEvent::MouseButtonPress && bTakesInput))
        emit Activated(this);
    // The event is only observed: the base filter returns false, so the watched widget still
    // receives it.
    return QWidget::eventFilter(pWatched, pEvent);
}

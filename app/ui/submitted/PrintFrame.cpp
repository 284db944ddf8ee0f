#include "PrintFrame.h"

#include "Prompter.h"
#include "ReceiptLayout.h"
#include "widgets/PrintJob.h"

#include <QAction>
#include <QCloseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>

CPrintFrame::CPrintFrame(QWidget* pOwner) : QMainWindow(pOwner, Qt::Window), m_pOwner(pOwner)
{
    setObjectName("PrintFrame");
    setWindowTitle(QString::fromLatin1(kTitle));
    // The main window stays blocked for as long as the preview is up.
    setWindowModality(Qt::ApplicationModal);
    m_clock = [] { return QDate::currentDate(); };
    m_startCheck = [this] { return m_printer.isValid() && m_pPreview->pageCount() == 1; };

    // The layout keeps its own 10 mm margins, so the device starts at the
    // paper's edge where the printer allows it.
    m_printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    m_printer.setDocName(QString::fromLatin1(kTitle));

    auto* pBar = new QToolBar(this);
    pBar->setObjectName("PreviewBar");
    pBar->setMovable(false);
    pBar->setFloatable(false);
    pBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::TopToolBarArea, pBar);
    const struct {
        int nId;
        const char* text;
        void (CPrintFrame::*handler)();
    } kButtons[] = {
        {ID_PREVIEW_PRINT, "&Print...", nullptr},
        {ID_PREVIEW_ZOOMIN, "Zoom &In", &CPrintFrame::OnZoomIn},
        {ID_PREVIEW_ZOOMOUT, "Zoom &Out", &CPrintFrame::OnZoomOut},
        {ID_PREVIEW_CLOSE, "&Close", &CPrintFrame::EndPreview},
    };
    for (const auto& b : kButtons) {
        QAction* pAction = pBar->addAction(QString::fromLatin1(b.text));
        pAction->setObjectName(QString::number(b.nId));
        if (b.handler != nullptr)
            connect(pAction, &QAction::triggered, this, b.handler);
        else
            connect(pAction, &QAction::triggered, this, [this] { OnFilePrint(); });
    }

    m_pPreview = new QPrintPreviewWidget(&m_printer, this);
    m_pPreview->setObjectName("PreviewView");
    m_pPreview->setViewMode(QPrintPreviewWidget::SinglePageView);
    connect(m_pPreview, &QPrintPreviewWidget::paintRequested, this, &CPrintFrame::Paint);
    setCentralWidget(m_pPreview);
    hide();
}

CPrintFrame::~CPrintFrame() = default;

QAction* CPrintFrame::Action(int nId) const
{
    return findChild<QAction*>(QString::number(nId));
}

void CPrintFrame::Paint(QPrinter* pPrinter)
{
    // One page, whatever the printer would take.
    QPainter painter;
    if (!painter.begin(pPrinter))
        return;
    CReceiptLayout(m_data, m_clock()).Draw(painter);
    painter.end();
}

bool CPrintFrame::StartPreview(const CReceiptData& data)
{
    m_data = data;
    m_bPreviewing = true;
    ShowMaximised();
    m_pPreview->updatePreview();
    if (!m_startCheck()) {
        ShowMessage(kCommandFailed, MB_OK | MB_ICONEXCLAMATION);
        EndPreview();
        return false;
    }
    m_pPreview->setCurrentPage(1);
    // The whole page first: the user zooms in from there.
    m_nZoom = ZOOM_OUT;
    ApplyZoom();
    m_pPreview->setFocus();
    raise();
    activateWindow();
    return true;
}

void CPrintFrame::ShowMaximised()
{
    // Where no window manager maximises a window, its normal size is already
    // the screen's working area; where one does, it maximises over it.
    QWidget* pNear = m_pOwner.isNull() ? static_cast<QWidget*>(this) : m_pOwner.data();
    if (QScreen* pScreen = pNear->screen())
        setGeometry(pScreen->availableGeometry());
    showMaximized();
}

void CPrintFrame::EndPreview()
{
    m_bPreviewing = false;
    hide();
    if (!m_pOwner.isNull()) {
        m_pOwner->setEnabled(true);
        m_pOwner->raise();
        m_pOwner->activateWindow();
    }
}

bool CPrintFrame::OnFilePrint()
{
    const EPrintResult result =
        PrintOnePage(m_printer, this, [this](QPainter& painter) { CReceiptLayout(m_data, m_clock()).Draw(painter); });
    // The dialog may have chosen another paper: the preview follows it.
    if (result != EPrintResult::Cancelled && m_bPreviewing) {
        m_pPreview->updatePreview();
        ApplyZoom();
    }
    return result == EPrintResult::Printed;
}

void CPrintFrame::OnZoomIn()
{
    if (m_nZoom < ZOOM_IN) {
        ++m_nZoom;
        ApplyZoom();
    }
}

void CPrintFrame::OnZoomOut()
{
    if (m_nZoom > ZOOM_OUT) {
        --m_nZoom;
        ApplyZoom();
    }
}

void CPrintFrame::ApplyZoom()
{
    switch (m_nZoom) {
    case ZOOM_OUT: m_pPreview->fitInView(); break;
    case ZOOM_MIDDLE: {
        m_pPreview->fitInView();
        const qreal fit = m_pPreview->zoomFactor();
        m_pPreview->setZoomFactor((fit + 1.0) / 2);
        break;
    }
    default: m_pPreview->setZoomFactor(1.0); break;
    }
    ShowPageTop();
    // A window just shown settles its size later, and the view keeps its
    // centre then: once more when it has.
    QTimer::singleShot(0, this, &CPrintFrame::ShowPageTop);
    UpdateActions();
}

void CPrintFrame::ShowPageTop()
{
    // The receipt is at the top of its page: show the top, centred across.
    if (auto* pView = m_pPreview->findChild<QGraphicsView*>()) {
        QScrollBar* pH = pView->horizontalScrollBar();
        pH->setValue((pH->minimum() + pH->maximum()) / 2);
        pView->verticalScrollBar()->setValue(pView->verticalScrollBar()->minimum());
    }
}

void CPrintFrame::UpdateActions()
{
    Action(ID_PREVIEW_ZOOMIN)->setEnabled(m_nZoom < ZOOM_IN);
    Action(ID_PREVIEW_ZOOMOUT)->setEnabled(m_nZoom > ZOOM_OUT);
}

void CPrintFrame::closeEvent(QCloseEvent* event)
{
    EndPreview();
    event->accept();
}

void CPrintFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        EndPreview();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

#include "MainFrame.h"

#include "AppConfig.h"
#include "BitmapStatusBar.h"
#include "BrowserView.h"
#include "ChildProgram.h"
#include "CodeFile.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "DocCommands.h"
#include "FlatSplitterWnd.h"
#include "FrameModel.h"
#include "Node.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "Pictures.h"
#include "Prompter.h"
#include "ShortcutBar.h"
#include "SplashWindow.h"
#include "WaitDlg.h"
#include "properties/ViewPropertySheet.h"
#include "submitted/PrintFrame.h"
#include "trees/AreaCommands.h"
#include "trees/AreaTree.h"
#include "trees/PalodinView.h"
#include "trees/ViewFactory.h"
#include "submitted/SubmitTreeCommands.h"
#include "submitted/SubmitTreeView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kShortcutImages = 8;
constexpr int kToolbarIcon = 20;

// A size kept in the ini file, or the share it gets when none was kept yet (a
// new installation's ini file holds no pane sizes).
int KeptOr(int nKept, int nDefault)
{
    return nKept > 0 ? nKept : nDefault;
}

}  // namespace

CMainFrame::CMainFrame(CPalodinApp& app, CPalodinDoc& doc) : m_app(app), m_doc(doc)
{
    setObjectName("MainFrame");
    setWindowTitle(QString::fromStdString(app.m_pConfig->m_strAppTitle));
    m_pCommands = new CCommandTable(this);
    m_pDocCommands = std::make_unique<CDocCommands>(doc);
    m_pAppCommands = std::make_unique<CAppCommands>(app, [this] { close(); });
    SetUpFrameCommands();
    m_pCommands->SetChain([this] { return RoutingChain(); });

    // The splash first: shown at once while the panes are made, and before any
    // of their work is pending, which its showing would run early.
    CSplashWindow::EnableSplash(true);
    CSplashWindow::ShowSplash(this);

    OnCreateClient();
    CreateMenus();

    m_pStatusBar = new CBitmapStatusBar(this);
    setStatusBar(m_pStatusBar);

    const std::string iconPath = app.m_pConfig->m_strAppPath + "/" + APP_BIN_FOLDER + "/Palodin.ico";
    // Read as what it is: a reader left to find the format itself would load
    // every image plugin to ask each.
    QIcon icon;
    if (QFileInfo(QString::fromStdString(iconPath)).isFile()) {
        QImageReader reader(QString::fromStdString(iconPath), "ico");
        const int nImages = std::max(reader.imageCount(), 1);
        for (int i = 0; i < nImages; ++i) {
            if (i > 0 && !reader.jumpToImage(i))
                break;
            const QImage image = reader.read();
            if (!image.isNull())
                icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    app.m_pConfig->m_hMainIcon = icon;
    if (!icon.availableSizes().isEmpty())
        setWindowIcon(icon);

    m_pWaitDlg = new CWaitDlg(centralWidget(), icon.availableSizes().isEmpty()
                                                   ? style()->standardIcon(QStyle::SP_MessageBoxInformation)
                                                   : icon);
    // The mark of the running program (a later start reaches it through the
    // single-instance socket).
    setProperty(CPalodinApp::GetAppName(), 1);

    // The periodic check: timer 0 a second after the window is shown, then
    // timer 1 every six seconds.
    m_pTimer0 = new QTimer(this);
    m_pTimer0->setObjectName("Timer0");
    m_pTimer0->setSingleShot(true);
    m_pTimer0->setInterval(kTimer0Ms);
    connect(m_pTimer0, &QTimer::timeout, this, [this] { OnTimer(0); });
    m_pTimer1 = new QTimer(this);
    m_pTimer1->setObjectName("Timer1");
    m_pTimer1->setInterval(kTimer1Ms);
    connect(m_pTimer1, &QTimer::timeout, this, [this] { OnTimer(1); });

    connect(&m_doc, &CPalodinDoc::ViewUpdate, this, [this](int nHint, CNode*) {
        // Commands follow every change the document tells.
        m_pCommands->UpdateStatesLater();
        // What the Submitted Area tells changes the indicator (once the change is done).
        if (nHint != 0 && (nHint < 1224 || nHint > 1323))
            return;
        if (m_bIndicatorQueued)
            return;
        m_bIndicatorQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_bIndicatorQueued = false;
            OnUpdateOutstandingIndicator();
        });
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* pNow) { OnFocusChanged(pNow); });
    // Paste follows what the clipboard holds.
    if (QClipboard* pClipboard = QGuiApplication::clipboard())
        connect(pClipboard, &QClipboard::dataChanged, m_pCommands, &CCommandTable::UpdateStatesLater);
    SetChildProgramObserver([this](bool bRunning) { OnChildProgram(bRunning); });
    RefreshCommands();
}

CMainFrame::~CMainFrame()
{
    // The children's destruction moves the focus once this object is only a
    // QWidget: the focus handler must not run then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    SetChildProgramObserver({});
    CloseHelpWindows();
}

// ---- commands ------------------------------------------------------------------

void CMainFrame::SetUpFrameCommands()
{
    m_frameCommands.On(
        ID_VIEW_TOOLBAR,
        [this] {
            const bool bShow = m_pMainToolBar != nullptr && !m_pMainToolBar->isVisible();
            if (m_pMainToolBar != nullptr)
                m_pMainToolBar->setVisible(bShow);
            // The project toolbar stays hidden while projects are off.
            if (m_pProjectToolBar != nullptr && m_pProjectToolBar->property("shown").toBool())
                m_pProjectToolBar->setVisible(bShow);
        },
        [this] { return m_pMainToolBar != nullptr; },
        [this] { return m_pMainToolBar != nullptr && !m_pMainToolBar->isHidden(); });
    m_frameCommands.On(
        ID_VIEW_STATUS_BAR, [this] { m_pStatusBar->setVisible(m_pStatusBar->isHidden()); }, {},
        [this] { return m_pStatusBar != nullptr && !m_pStatusBar->isHidden(); });
    m_frameCommands.On(ID_VIEW_LOCAL_TEMPLATE_ONLY, [this] { OnViewLocalTemplateOnly(); }, {},
                       [this] { return m_app.m_pConfig->m_bShowLocalFormOnly; });
    m_frameCommands.On(ID_VIEW_TEMPLATE_GROUP, [this] { OnViewTemplateGroup(); }, {},
                       [this] { return m_bTemplGroupView; });
    m_frameCommands.On(ID_NEXT_PANE, [this] { OnNextPane(1); });
    m_frameCommands.On(ID_PREV_PANE, [this] { OnNextPane(-1); });
}

void CMainFrame::RefreshCommands()
{
    // Before the window is shown nobody sees a command's state: the start asks
    // for a refresh at several steps, and the one before the window shows does
    // them all.
    if (isVisible())
        m_pCommands->UpdateStates();
    else
        m_pCommands->UpdateStatesLater();
}

CFrameSwitches CMainFrame::Switches()
{
    // The shortcut bar, the toolbars and the menus are made one after the
    // other from the same switches, each a query: read once for the three.
    if (!m_switches) {
        m_switches = CFrameSwitches::Read(*m_app.m_pConfig);
        QTimer::singleShot(0, this, [this] { m_switches.reset(); });
    }
    return *m_switches;
}

std::vector<CCommandHandler*> CMainFrame::RoutingChain()
{
    CCommandHandler* pView = m_pActiveView.isNull() ? nullptr : m_pActiveView->GetController();
    return {pView, m_pDocCommands.get(), &m_frameCommands, m_pAppCommands.get()};
}

// ---- panes ---------------------------------------------------------------------

CPalodinView* CMainFrame::MakeView(int nArea, QWidget* pParent)
{
    CPalodinView* pView = CreateAreaView(nArea, m_doc, pParent);
    connect(pView, &CPalodinView::Activated, this, &CMainFrame::SetActiveView);
    connect(pView, &CPalodinView::CommandStateChanged, m_pCommands, &CCommandTable::UpdateStatesLater);
    if (CAreaCommands* pController = pView->GetController())
        pController->SetStaleHandler([pView] {
            QTimer::singleShot(0, pView, [pView] { pView->OnUpdate(0, nullptr); });
        });
    if (auto* pSubmitView = qobject_cast<CSubmitTreeView*>(pView)) {
        // The Submitted Area's sheets and receipt window belong to the frame.
        CSubmitTreeCommands* pSubmit = pSubmitView->GetCommands();
        pSubmit->SetFileSheet([this](CSubmissionDoc* p, const QString& t) { return RunSubmDocPropertySheet(p, t, this); });
        pSubmit->SetSubmissionSheet([this](CSubmission* p, const QString& t) { return RunSubmPropertySheet(p, t, this); });
        pSubmit->SetReceiptPrinter([this](const CReceiptData& data) { ShowReceipt(data); });
    }
    return pView;
}

void CMainFrame::OnCreateClient()
{
    const CAppConfig& c = *m_app.m_pConfig;
    m_pOuter = new CFlatSplitterWnd(Qt::Horizontal, this);
    m_pOuter->setObjectName(QString::number(AFX_IDW_PANE_FIRST));
    m_pShortcutBar = new CShortcutBar(m_pOuter);
    // Drawn when an item first shows its image: the switches leave some unused.
    std::vector<QIcon> images;
    for (int i = 0; i < kShortcutImages; ++i)
        images.push_back(DeferredIcon([name = "shortcuts/" + std::to_string(i)] {
            return QIcon(RenderPicture(name, QSize(CShortcutBar::kIconSize, CShortcutBar::kIconSize)));
        }));
    m_pShortcutBar->SetImageList(std::move(images));
    connect(m_pShortcutBar, &CShortcutBar::Notify, this, &CMainFrame::OnOutBarNotify);
    m_pOuter->addWidget(m_pShortcutBar);

    m_pMiddle = new QSplitter(Qt::Horizontal, m_pOuter);
    m_pMiddle->setObjectName("MiddleSplitter");
    m_pOuter->addWidget(m_pMiddle);
    m_pInner = new QSplitter(Qt::Vertical, m_pMiddle);
    m_pInner->setObjectName("InnerSplitter");
    m_pMiddle->addWidget(m_pInner);
    m_pWorkView = MakeView(AREA_WORK, m_pInner);
    m_pInner->addWidget(m_pWorkView);
    m_pLowerView = MakeView(AREA_SUBMITTED, m_pInner);
    m_pInner->addWidget(m_pLowerView);
    m_pPropertyView = MakeView(AREA_PROPERTIES, m_pMiddle);
    m_pMiddle->addWidget(m_pPropertyView);

    m_pMiddle->setSizes({KeptOr(c.m_nWorkareaY, 360), KeptOr(c.m_nTemplateareaY, 280)});
    // The trees keep their width; the properties pane takes what they leave,
    // as the last column of a splitter does.
    m_pMiddle->setStretchFactor(0, 0);
    m_pMiddle->setStretchFactor(1, 1);
    m_pInner->setSizes({KeptOr(c.m_nWorkareaX, 280), KeptOr(c.m_nSubmitareaX, 280)});
    m_pOuter->setStretchFactor(0, 0);
    m_pOuter->setStretchFactor(1, 1);
    m_pOuter->SetColumnInfo(0, kShortcutBarWidth, 0);
    m_pOuter->SetColumnInfo(1, std::max(0, width() - kShortcutBarWidth), 0);
    setCentralWidget(m_pOuter);
    m_pOuter->RecalcLayout();
    SetActiveView(m_pWorkView);
    m_app.SaveSettings();
}

CPalodinView* CMainFrame::GetView(int nArea) const
{
    switch (nArea) {
    case AREA_WORK: return m_pWorkView;
    case AREA_SUBMITTED: return m_bTemplGroupView ? nullptr : m_pLowerView;
    case AREA_TEMPLGROUP: return m_bTemplGroupView ? m_pLowerView : nullptr;
    case AREA_PROPERTIES: return m_pPropertyView;
    default: return nullptr;
    }
}

void CMainFrame::SetActiveView(CPalodinView* pView)
{
    if (pView == nullptr || pView == m_pActiveView)
        return;
    CPalodinView* pOld = m_pActiveView;
    m_pActiveView = pView;
    if (pOld != nullptr)
        pOld->OnActivateView(false);
    pView->OnActivateView(true);
    m_pCommands->UpdateStatesLater();
}

void CMainFrame::OnFocusChanged(QWidget* pNow)
{
    for (QWidget* p = pNow; p != nullptr; p = p->parentWidget())
        if (auto* pView = qobject_cast<CPalodinView*>(p)) {
            if (pView == m_pWorkView || pView == m_pLowerView || pView == m_pPropertyView)
                SetActiveView(pView);
            return;
        }
}

void CMainFrame::OnNextPane(int nStep)
{
    CPalodinView* panes[] = {m_pWorkView, m_pLowerView, m_pPropertyView};
    int nAt = 0;
    for (int i = 0; i < 3; ++i)
        if (panes[i] == m_pActiveView)
            nAt = i;
    CPalodinView* pNext = panes[(nAt + nStep + 3) % 3];
    SetActiveView(pNext);
    if (CAreaTree* pTree = pNext->GetTree())
        pTree->setFocus();
    else
        pNext->setFocus();
}

CAreaTreeInterface* CMainFrame::GetAreaTree(int nArea)
{
    CPalodinView* pView = GetView(nArea);
    return pView != nullptr ? pView->GetController() : nullptr;
}

std::vector<CNode*> CMainFrame::ActiveSelection()
{
    if (m_pActiveView.isNull() || m_pActiveView->GetArea() != m_doc.m_nActiveArea)
        return {};
    CAreaCommands* pController = m_pActiveView->GetController();
    return pController != nullptr ? pController->ResolveSelection() : std::vector<CNode*>();
}

void CMainFrame::OnViewTemplateGroup()
{
    const int nArea = m_bTemplGroupView ? AREA_SUBMITTED : AREA_TEMPLGROUP;
    const QList<int> sizes = m_pInner->sizes();
    CPalodinView* pOld = m_pLowerView;
    // Made inside the window, so that the view uses the window's commands and
    // makes no table of its own whose keys would clash with them.
    CPalodinView* pNew = MakeView(nArea, this);
    m_pInner->replaceWidget(1, pNew);
    m_pInner->setSizes(sizes);
    m_pLowerView = pNew;
    if (m_pActiveView == pOld)
        m_pActiveView = nullptr;
    // The view that is swapped out goes with its tree; it comes back new.
    delete pOld;
    pNew->OnUpdate(0, nullptr);
    m_bTemplGroupView = !m_bTemplGroupView;
    SetActiveView(pNew);
}

void CMainFrame::OnViewLocalTemplateOnly()
{
    CAppConfig& c = *m_app.m_pConfig;
    c.m_bShowLocalFormOnly = !c.m_bShowLocalFormOnly;
    m_doc.UpdateAllViews(HINT_TEMPLATES_REBUILT, nullptr);
    m_app.SaveSettings();
}

// ---- menus, toolbars, shortcut bar ------------------------------------------------

void CMainFrame::CreateMenus()
{
    for (const CMenuModel& model : MainMenuModel()) {
        QMenu* pMenu = menuBar()->addMenu(QString::fromStdString(model.title));
        pMenu->setObjectName(QString::fromStdString(model.title).remove('&'));
        // Separators stand as the pruning leaves them.
        pMenu->setSeparatorsCollapsible(false);
        for (int nId : model.items) {
            if (nId == 0)
                pMenu->addSeparator();
            else
                pMenu->addAction(m_pCommands->Action(nId));
        }
        connect(pMenu, &QMenu::aboutToShow, m_pCommands, &CCommandTable::UpdateStates);
    }
}

void CMainFrame::PruneMenus()
{
    const CFrameSwitches switches = Switches();
    const QList<QAction*> menus = menuBar()->actions();
    const std::vector<CMenuModel>& models = MainMenuModel();
    for (std::size_t i = 0; i < models.size() && static_cast<int>(i) < menus.size(); ++i) {
        if (!models[i].bPruned)
            continue;
        QMenu* pMenu = menus[static_cast<int>(i)]->menu();
        pMenu->clear();
        for (int nId : PruneMenuItems(models[i].items, switches)) {
            if (nId == 0)
                pMenu->addSeparator();
            else
                pMenu->addAction(m_pCommands->Action(nId));
        }
        for (int nId : models[i].items)
            if (nId != 0)
                m_pCommands->SetPruned(nId, IsMenuItemPruned(nId, switches));
    }
    // The last of the three steps.
    m_switches.reset();
    RefreshCommands();
}

void CMainFrame::CreateToolBars()
{
    const CFrameSwitches switches = Switches();
    delete m_pProjectToolBar;
    delete m_pMainToolBar;
    auto make = [this](const char* pszName, const std::vector<int>& buttons) {
        auto* pBar = new QToolBar(this);
        pBar->setObjectName(pszName);
        pBar->setMovable(false);
        pBar->setFloatable(false);
        pBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        pBar->setIconSize(QSize(kToolbarIcon, kToolbarIcon));
        for (int nId : buttons) {
            if (nId == 0)
                pBar->addSeparator();
            else
                pBar->addAction(m_pCommands->Action(nId));
        }
        // Both in one row, the project toolbar first.
        addToolBar(Qt::TopToolBarArea, pBar);
        return pBar;
    };
    m_pProjectToolBar = make("281", ProjectToolbarButtons(switches));
    m_pMainToolBar = make("128", MainToolbarButtons());
    // Every button one size: the largest any of them needs.
    QSize size;
    std::vector<QWidget*> buttons;
    for (QToolBar* pBar : {m_pProjectToolBar, m_pMainToolBar})
        for (QAction* pAction : pBar->actions())
            if (!pAction->isSeparator())
                if (QWidget* pButton = pBar->widgetForAction(pAction)) {
                    size = size.expandedTo(pButton->sizeHint());
                    buttons.push_back(pButton);
                }
    for (QWidget* pButton : buttons)
        pButton->setFixedSize(size);
    m_pProjectToolBar->setProperty("shown", switches.bProject);
    m_pProjectToolBar->setVisible(switches.bProject);
    RefreshCommands();
}

void CMainFrame::FillShortcutBar()
{
    const CFrameSwitches switches = Switches();
    m_pShortcutBar->RemoveAllItems();
    m_pShortcutBar->AddFolder("Shortcuts", 0);
    int nIndex = 0;
    for (const CShortcutItem& item : ShortcutItems(switches))
        m_pShortcutBar->InsertItem(nIndex++, QString::fromStdString(item.text), item.nAction, item.nAction);
}

bool CMainFrame::OnOutBarNotify(int nCode, int nIndex)
{
    switch (nCode) {
    case CShortcutBar::NM_OB_ONLABELENDEDIT:
    case CShortcutBar::NM_OB_ONGROUPENDEDIT:
    case CShortcutBar::NM_OB_DRAGITEM:
        return true;
    case CShortcutBar::NM_OB_ITEMCLICK:
        break;
    default:
        return false;
    }
    const int nAction = m_pShortcutBar->GetItemData(nIndex);
    if (nAction < 0 || nAction >= kShortcutImages || !m_doc.IsOpen())
        return false;
    if (nAction == 0 || nAction == 1 || nAction == 5 || nAction == 6)
        if (m_doc.m_nActiveArea != AREA_WORK)
            SetActiveView(m_pWorkView);
    CAreaCommands* pWork = m_pWorkView->GetController();
    const bool bCanSubmit = (nAction == 5 || nAction == 6) && pWork != nullptr && pWork->CanSubmit();
    const CShortcutOutcome outcome = DecideShortcutAction(nAction, m_doc.m_nActiveArea, ActiveSelection(), bCanSubmit);
    if (outcome.nCommand != 0)
        m_pCommands->Post(outcome.nCommand);
    else if (!outcome.message.empty())
        ShowMessage(outcome.message, MB_OK);
    return false;
}

// ---- receipt ---------------------------------------------------------------------

void CMainFrame::ShowReceipt(const CReceiptData& data)
{
    if (m_pPrintFrame == nullptr)
        m_pPrintFrame = new CPrintFrame(this);
    m_pPrintFrame->StartPreview(data);
}

// ---- status bar ------------------------------------------------------------------

QString CMainFrame::GetOutstandingText() const
{
    return m_pStatusBar->OutstandingPane()->Text();
}

void CMainFrame::OnUpdateOutstandingIndicator()
{
    if (!m_doc.IsOpen())
        return;
    const bool bWas = m_doc.OnUpdateOutstanding();
    const bool bOutstanding = m_doc.CheckOutstandingSubmission();
    m_pStatusBar->OutstandingPane()->SetText(QString::fromLatin1(bOutstanding ? OUTSTANDING_TEXT : NO_OUTSTANDING_TEXT));
    m_pStatusBar->OutstandingPane()->setEnabled(true);
    // The commands of the outstanding submission follow at once, on the
    // toolbar as in the menu (a run that ends tells the Submitted Area).
    if (bOutstanding != bWas)
        m_pCommands->UpdateStates();
}

// ---- timers ----------------------------------------------------------------------

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_pTimer1->isActive())
        m_pTimer0->start();
}

bool CMainFrame::IsPeriodicCheckBlocked() const
{
    return m_bInCheck || GetModalDepth() > 0 || QApplication::activeModalWidget() != nullptr ||
           (m_pWaitDlg != nullptr && m_pWaitDlg->isVisible()) || GetChildProgramCount() > 0;
}

void CMainFrame::OnTimer(int nTimer)
{
    if (nTimer == 0 && !m_pTimer1->isActive())
        m_pTimer1->start();
    if (m_bClosed || !m_doc.IsOpen())
        return;
    // Never inside another check, nor behind a message, a dialog, the wait
    // popup or a program the window waits for: the next tick tries again.
    if (IsPeriodicCheckBlocked()) {
        ++m_nSkippedTicks;
        return;
    }
    m_bInCheck = true;
    ++m_nTicks;
    m_doc.CheckSyncReminder();
    m_bInCheck = false;
    // The check may have closed the window (a refused version).
    if (!m_bClosed && m_doc.IsOpen())
        OnUpdateOutstandingIndicator();
}

void CMainFrame::OnChildProgram(bool bRunning)
{
    m_bChildProgram = bRunning;
    // No input while the program runs; the window still repaints.
    setEnabled(!bRunning);
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if ((event->type() == QEvent::EnabledChange || event->type() == QEvent::ActivationChange) && isEnabled() &&
        isActiveWindow())
        OnTakeInput();
}

void CMainFrame::OnTakeInput()
{
    // Disabled, the window lost its focus widget, and nothing gives it back when
    // it takes input again: as a frame does, it hands the focus to its active
    // view, so that keys reach the tree the commands are routed through.
    if (focusWidget() == nullptr && !m_pActiveView.isNull()) {
        if (CAreaTree* pTree = m_pActiveView->GetTree())
            pTree->setFocus(Qt::ActiveWindowFocusReason);
        else
            m_pActiveView->setFocus(Qt::ActiveWindowFocusReason);
    }
    m_pCommands->UpdateStates();
}

// ---- wait popup, placement, help ---------------------------------------------------

void CMainFrame::ShowWaitMessage(const std::string& text)
{
    m_pWaitDlg->ShowMessage(QString::fromStdString(text));
}

void CMainFrame::HideWaitMessage()
{
    m_pWaitDlg->HideMessage();
}

void CMainFrame::ShowFrame(int nShowStatus, const QRect& rc)
{
    setWindowTitle(QString::fromStdString(m_app.m_pConfig->m_strAppTitle));
    // The views' first update: each builds its tree from the opened document.
    for (CPalodinView* pView : {m_pWorkView, m_pLowerView, m_pPropertyView})
        pView->OnUpdate(0, nullptr);
    OnUpdateOutstandingIndicator();
    m_pCommands->UpdateStates();
    QRect place = rc;
    bool bOnScreen = false;
    for (const QScreen* pScreen : QGuiApplication::screens())
        if (pScreen->availableGeometry().intersects(place))
            bOnScreen = true;
    // A rectangle kept from a screen that is gone comes back on the primary one.
    if (!bOnScreen && QGuiApplication::primaryScreen() != nullptr) {
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        place.setSize(place.size().boundedTo(avail.size()));
        place.moveTopLeft(avail.topLeft());
    }
    // The rectangle is the window's outer one, frame included, as it is kept
    // when the window closes. A maximised window is placed there too before
    // it is shown: the window system returns it there when it is
    // un-maximised (a window first shown maximised has no other normal
    // rectangle), and the fit to the frame waits for that.
    m_rcFrameToFit = place;
    move(place.topLeft());
    resize(place.size());
    FitFrame();
    if (nShowStatus == 1) {
        showMaximized();
    } else {
        show();
        FitFrame();
        repaint();
    }
    SavePictureWhenAsked();
}

void CMainFrame::FitFrame()
{
    if (!m_rcFrameToFit)
        return;
    // Maximised, the fit waits for the normal state it is meant for.
    if (isMaximized() || isMinimized() || isFullScreen())
        return;
    // The frame's margins are known once the window manager has framed the
    // window, which may be after it was shown: until then each move or resize
    // asks again. A window coming out of its maximised state may first be
    // told the margins of its maximised frame: the fit is made again until
    // the outer size is the one asked for (a few times at most, so that a
    // window manager that keeps another size is not fought).
    const QSize margins = frameGeometry().size() - size();
    if (margins.isNull())
        return;
    if (frameGeometry().size() == m_rcFrameToFit->size() || m_nFits >= kMaxFits) {
        m_rcFrameToFit.reset();
        m_nFits = 0;
        return;
    }
    ++m_nFits;
    resize((m_rcFrameToFit->size() - margins).expandedTo(QSize(1, 1)));
}

void CMainFrame::NoteFrameMargins()
{
    // Not before the fit is done: until then the margins may be those of the
    // maximised frame.
    if (m_rcFrameToFit || !isVisible() || isMaximized() || isMinimized() || isFullScreen())
        return;
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    if (outer.size() != inner.size())
        m_frameMargins = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                  outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

std::optional<QRect> CMainFrame::NormalFrameRect() const
{
    // What the window returns to when it is un-maximised, frame included with
    // the margins it had while normal; unknown while it was never shown
    // normal (the rectangle it was placed at stands).
    if (!m_frameMargins || m_rcFrameToFit)
        return std::nullopt;
    const QRect normal = normalGeometry();
    if (!normal.isValid())
        return std::nullopt;
    return normal.marginsAdded(*m_frameMargins);
}

bool CMainFrame::event(QEvent* pEvent)
{
    const bool bDone = QMainWindow::event(pEvent);
    if (pEvent->type() == QEvent::Move || pEvent->type() == QEvent::Resize) {
        FitFrame();
        NoteFrameMargins();
    }
    return bDone;
}

void CMainFrame::SavePictureWhenAsked()
{
    // VARNEL_SCREENSHOTS names a folder for a picture of the window once the
    // splash window has gone; VARNEL_QUIT_WHEN_SHOWN ends the program right after
    // the window was shown (the start-up benchmark).
    const QString folder = qEnvironmentVariable("VARNEL_SCREENSHOTS");
    const bool bQuit = !qEnvironmentVariable("VARNEL_QUIT_WHEN_SHOWN").isEmpty();
    if (!folder.isEmpty()) {
        QTimer::singleShot(CSplashWindow::kShowMs + 250, this, [this, folder, bQuit] {
            QDir().mkpath(folder);
            grab().save(QDir(folder).filePath("varnel-main.png"), "PNG");
            if (bQuit)
                close();
        });
    } else if (bQuit) {
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void CMainFrame::ActivateFrame()
{
    ++m_nActivations;
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void CMainFrame::ShowManual(const std::string& path)
{
    if (m_pHelp.isNull()) {
        m_pHelp = new CHelpWindow;
        m_pHelp->setAttribute(Qt::WA_DeleteOnClose);
        if (!windowIcon().isNull())
            m_pHelp->setWindowIcon(windowIcon());
    }
    m_pHelp->Browser()->Navigate(path);
    m_pHelp->show();
    m_pHelp->raise();
}

void CMainFrame::CloseHelpWindows()
{
    if (!m_pHelp.isNull())
        m_pHelp->close();
}

// ---- closing ---------------------------------------------------------------------

void CMainFrame::StorePaneSizes()
{
    CAppConfig& c = *m_app.m_pConfig;
    const QList<int> middle = m_pMiddle->sizes();
    const QList<int> inner = m_pInner->sizes();
    c.m_nTemplateareaX = m_pMiddle->height();
    c.m_nTemplateareaY = middle.value(1);
    c.m_nWorkareaX = inner.value(0);
    c.m_nWorkareaY = middle.value(0);
    c.m_nSubmitareaX = inner.value(1);
    c.m_nSubmitareaY = middle.value(0);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Not while a program the window waits for runs.
    if (m_bChildProgram) {
        event->ignore();
        return;
    }
    if (!m_bClosed) {
        m_bClosed = true;
        m_pTimer0->stop();
        m_pTimer1->stop();
        StorePaneSizes();
        CAppConfig& c = *m_app.m_pConfig;
        if (isMinimized()) {
            c.m_nShowStatus = 2;
        } else if (isMaximized()) {
            // The normal rectangle is kept with it: the next start returns there.
            c.m_nShowStatus = 1;
            if (const std::optional<QRect> normal = NormalFrameRect())
                c.m_rcMainFrame = CWindowRect{normal->left(), normal->top(), normal->left() + normal->width(),
                                              normal->top() + normal->height()};
        } else {
            c.m_nShowStatus = 0;
            const QRect frame = frameGeometry();
            c.m_rcMainFrame = CWindowRect{frame.left(), frame.top(), frame.left() + frame.width(),
                                          frame.top() + frame.height()};
        }
        m_app.SaveSettings();
        CloseHelpWindows();
        m_doc.OnCloseDocument();
    }
    event->accept();
}

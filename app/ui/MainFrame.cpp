/*
 * Builds the main window and connects it to the document and the application. Nested splitters
 * hold three area views, menu actions forward to the document or the application, and a status bar
 * pane tells whether a submission is outstanding. ShowFrame, the periodic timers and the
 * document's ViewUpdate signal all refresh that pane through OnUpdateOutstandingIndicator. Pane
 * sizes are read from the configuration during construction and written back, with the window
 * placement, on the first close event, which then closes the document.
 */
#include "MainFrame.h"

#include "AppConfig.h"
#include "BrowserView.h"
#include "CodeFile.h"
#include "Node.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "PalodinView.h"
#include "SplashWindow.h"
#include "WaitDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

namespace {

constexpr int kShortcutBarWidth = 80;
// The idle prompt of the status bar's message pane.
constexpr char kIdlePrompt[] = "Welcome to Varnel";
constexpr char kOutstandingText[] = "An outstanding submission exists.";
constexpr char kNoOutstandingText[] = "No outstanding submission";

// The object name is the decimal id, so 57634 becomes "57634". UpdateEditMenu finds its actions by
// that name.
QAction* AddCommand(QMenu* pMenu, int nId, const QString& text)
{
    QAction* pAction = pMenu->addAction(text);
    pAction->setObjectName(QString::number(nId));
    return pAction;
}

// A size kept in the ini file, or the share it gets when none was kept yet (a
// new installation's ini file holds no pane sizes).
int KeptOr(int nKept, int nDefault)
{
    // Zero and negative sizes count as not kept: KeptOr(0, 360) gives 360, KeptOr(200, 360) gives
    // 200. A pane stored with size 0 therefore comes back at its default.
    return nKept > 0 ? nKept : nDefault;
}

} // namespace

CMainFrame::CMainFrame(CPalodinApp& app, CPalodinDoc& doc) : m_app(app), m_doc(doc)
{
    setObjectName("MainFrame");
    setWindowTitle(QString::fromStdString(app.m_pConfig->m_strAppTitle));
    // Must run before the wait popup is made below, because it sets the central widget the popup
    // is given.
    OnCreateClient();
    CreateMenus();

    CSplashWindow::EnableSplash(true);
    CSplashWindow::ShowSplash(this);

    m_pMessagePane = new QLabel(QString::fromLatin1(kIdlePrompt), this);
    m_pMessagePane->setObjectName("0");
    statusBar()->addWidget(m_pMessagePane, 1);
    // Filled once the document is open.
    m_pOutstandingPane = new QLabel(this);
    m_pOutstandingPane->setObjectName(QString::number(ID_INDICATOR_OUTSTANDING));
    // Room for the longer of the two texts plus 8 pixels, so the pane need not widen when the text
    // changes.
    m_pOutstandingPane->setMinimumWidth(fontMetrics().horizontalAdvance(kOutstandingText) + 8);
    statusBar()->addPermanentWidget(m_pOutstandingPane);

    const std::string iconPath = app.m_pConfig->m_strAppPath + "/" + APP_BIN_FOLDER + "/Palodin.ico";
    QIcon icon;
    if (QFileInfo(QString::fromStdString(iconPath)).isFile())
        icon = QIcon(QString::fromStdString(iconPath));
    // Stored even when the file is missing; the icon is then null.
    app.m_pConfig->m_hMainIcon = icon;
    // An icon counts as usable only when it offers at least one size. Otherwise the wait popup
    // gets the style's information icon instead.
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

    // What the Submitted Area tells changes the indicator (once the change is done).
    connect(&m_doc, &CPalodinDoc::ViewUpdate, this, [this](int nHint, CNode*) {
        // Hint 0 and the hints 1224 to 1323, both ends included, lead to a refresh; 1223 and 1324
        // do not.
        if (nHint != 0 && (nHint < 1224 || nHint > 1323))
            return;
        // A burst of hints leads to one refresh. The zero timer fires when control is back in the
        // event loop, and the flag is cleared before the refresh, so a hint raised during it
        // queues another.
        if (m_bIndicatorQueued)
            return;
        m_bIndicatorQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_bIndicatorQueued = false;
            OnUpdateOutstandingIndicator();
        });
    });
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events can come repeatedly. Once timer 1 runs, a further one must not start the
    // sequence again.
    if (!m_pTimer1->isActive())
        m_pTimer0->start();
}

void CMainFrame::OnTimer(int nTimer)
{
    // Started before the checks below, so ticks go on while the document is not open yet and a
    // later tick picks it up.
    if (nTimer == 0 && !m_pTimer1->isActive())
        m_pTimer1->start();
    if (m_bClosed || !m_doc.IsOpen())
        return;
    ++m_nTicks;
    m_doc.CheckSyncReminder();
    // The check may have closed the window (a refused version).
    if (!m_bClosed && m_doc.IsOpen())
        OnUpdateOutstandingIndicator();
}

QString CMainFrame::GetOutstandingText() const
{
    return m_pOutstandingPane->text();
}

void CMainFrame::OnUpdateOutstandingIndicator()
{
    // Without an open document the pane keeps the text it had last.
    if (!m_doc.IsOpen())
        return;
    m_pOutstandingPane->setText(
        QString::fromLatin1(m_doc.CheckOutstandingSubmission() ? kOutstandingText : kNoOutstandingText));
}

CMainFrame::~CMainFrame()
{
    CloseHelpWindows();
}

// A widget created with a splitter as its parent becomes that splitter's next pane, so the order
// of creation is the order on screen: shortcut bar, then Work Area above Submitted Area, then
// Properties.
void CMainFrame::OnCreateClient()
{
    const CAppConfig& c = *m_app.m_pConfig;
    m_pOuter = new QSplitter(Qt::Horizontal, this);
    m_pOuter->setObjectName("59648");  // AFX_IDW_PANE_FIRST
    m_pShortcutBar = new QWidget(m_pOuter);
    m_pShortcutBar->setObjectName("ShortcutBar");
    m_pShortcutBar->setStyleSheet("QWidget#ShortcutBar { background: #5b7b9a; }");

    m_pMiddle = new QSplitter(Qt::Horizontal, m_pOuter);
    m_pInner = new QSplitter(Qt::Vertical, m_pMiddle);
    m_pWorkView = new CPalodinView(m_doc, AREA_WORK, m_doc.m_pWorkArea, "Work Area", m_pInner);
    m_pSubmitView = new CPalodinView(m_doc, AREA_SUBMITTED, m_doc.m_pSubmittedArea, "Submitted Area", m_pInner);
    m_pPropertyView = new CPalodinView(m_doc, AREA_PROPERTIES, nullptr, "Properties", m_pMiddle);

    // In these members Y is a width and X a height, hence Y for the horizontal splitter and X for
    // the vertical one. StorePaneSizes writes them back the same way.
    m_pMiddle->setSizes({KeptOr(c.m_nWorkareaY, 360), KeptOr(c.m_nTemplateareaY, 280)});
    m_pInner->setSizes({KeptOr(c.m_nWorkareaX, 280), KeptOr(c.m_nSubmitareaX, 280)});
    m_pOuter->setSizes({kShortcutBarWidth, std::max(0, width() - kShortcutBarWidth)});
    // Factor 0 lets the shortcut bar keep its width while the panes beside it take up a change of
    // the window's size.
    m_pOuter->setStretchFactor(0, 0);
    m_pOuter->setStretchFactor(1, 1);
    setCentralWidget(m_pOuter);
    // Gives the document an active area before any view has received focus or a click.
    m_pWorkView->OnActivateView();
    m_app.SaveSettings();
}

void CMainFrame::CreateMenus()
{
    QMenu* pFile = menuBar()->addMenu("&File");
    connect(AddCommand(pFile, ID_APP_EXIT, "E&xit"), &QAction::triggered, this, &QWidget::close);

    QMenu* pEdit = menuBar()->addMenu("&Edit");
    QAction* pCopy = AddCommand(pEdit, ID_EDIT_COPY, "&Copy\tCtrl+C");
    QAction* pCut = AddCommand(pEdit, ID_EDIT_CUT, "Cu&t\tCtrl+X");
    QAction* pDelete = AddCommand(pEdit, ID_EDIT_DELETE, "&Delete\t Delete");
    pEdit->addSeparator();
    QAction* pSelectAll = AddCommand(pEdit, ID_EDIT_SELECT_ALL, "Select All");
    connect(pCopy, &QAction::triggered, this, [this] { m_doc.OnEditCopy(); });
    connect(pCut, &QAction::triggered, this, [this] { m_doc.OnEditCut(); });
    connect(pDelete, &QAction::triggered, this, [this] { m_doc.OnEditDelete(); });
    connect(pSelectAll, &QAction::triggered, this, [this] { m_doc.OnEditSelectAll(); });
    // The states are worked out anew each time the menu opens; the direct call below sets them for
    // the start.
    connect(pEdit, &QMenu::aboutToShow, this, &CMainFrame::UpdateEditMenu);
    UpdateEditMenu();

    QMenu* pHelp = menuBar()->addMenu("&Help");
    connect(AddCommand(pHelp, ID_HELP_TOPICS, "Help Topics"), &QAction::triggered, this,
            [this] { m_app.OnHelpTopics(); });
    connect(AddCommand(pHelp, ID_SUPPORT, "Support"), &QAction::triggered, this, [this] { m_app.OnSupport(); });
    pHelp->addSeparator();
    connect(AddCommand(pHelp, ID_APP_ABOUT, "&About ..."), &QAction::triggered, this, [this] { m_app.OnAppAbout(); });
}

void CMainFrame::UpdateEditMenu()
{
    const bool bOpen = m_doc.IsOpen();
    auto enable = [this](int nId, bool bOn) {
        if (QAction* pAction = findChild<QAction*>(QString::number(nId)))
            pAction->setEnabled(bOn);
    };
    // The document is asked only while it is open; otherwise all four commands are disabled.
    enable(ID_EDIT_COPY, bOpen && m_doc.OnUpdateEditCopy());
    enable(ID_EDIT_CUT, bOpen && m_doc.OnUpdateEditCut());
    enable(ID_EDIT_DELETE, bOpen && m_doc.OnUpdateEditDelete());
    enable(ID_EDIT_SELECT_ALL, bOpen && m_doc.OnUpdateEditSelectAll());
}

CPalodinView* CMainFrame::GetView(int nArea) const
{
    switch (nArea) {
    case AREA_WORK: return m_pWorkView;
    case AREA_SUBMITTED: return m_pSubmitView;
    case AREA_PROPERTIES: return m_pPropertyView;
    // Callers must expect null for an area without a pane in this frame.
    default: return nullptr;
    }
}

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
    OnUpdateOutstandingIndicator();
    // Only status 1 maximizes, and rc is then ignored. Any other value, including the 2 that
    // closeEvent stores for a minimized window, shows a normal window at rc.
    if (nShowStatus == 1) {
        showMaximized();
    } else {
        move(rc.topLeft());
        resize(rc.size());
        show();
        repaint();
    }
    SavePictureWhenAsked();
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
            // With both variables set, closing waits until the picture is saved.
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
    // Clears only the minimized bit, so a window that was maximized before comes back maximized.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

CAreaTreeInterface* CMainFrame::GetAreaTree(int)
{
    // The area views bring their trees with them.
    return nullptr;
}

void CMainFrame::ShowManual(const std::string& path)
{
    // One help window is reused while it is open. It deletes itself on closing, which resets the
    // QPointer, and the next call makes a new one. It has no parent, so the frame has to close it
    // through CloseHelpWindows.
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

void CMainFrame::StorePaneSizes()
{
    CAppConfig& c = *m_app.m_pConfig;
    const QList<int> middle = m_pMiddle->sizes();
    const QList<int> inner = m_pInner->sizes();
    // With middle sizes 360 and 280 and inner sizes 300 and 260, the Work Area gets X 300 and Y
    // 360, the Submitted Area X 260 and Y 360. Both share one width because they are stacked in
    // the same splitter.
    c.m_nTemplateareaX = m_pMiddle->height();
    c.m_nTemplateareaY = middle.value(1);
    c.m_nWorkareaX = inner.value(0);
    c.m_nWorkareaY = middle.value(0);
    c.m_nSubmitareaX = inner.value(1);
    c.m_nSubmitareaY = middle.value(0);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!m_bClosed) {
        // Set before anything else, so a second close event arriving during the steps below is
        // just accepted and nothing is stored or closed twice.
        m_bClosed = true;
        m_pTimer0->stop();
        m_pTimer1->stop();
        StorePaneSizes();
        CAppConfig& c = *m_app.m_pConfig;
        // Tested first because a minimized window can also carry the maximized state. Both cases
        // leave the stored rectangle alone, so the last normal placement survives.
        if (isMinimized()) {
            c.m_nShowStatus = 2;
        } else if (isMaximized()) {
            c.m_nShowStatus = 1;
        } else {
            c.m_nShowStatus = 0;
            // Right and bottom are position plus size: x 100 and width 800 give 900.
            c.m_rcMainFrame = CWindowRect{x(), y(), x() + width(), y() + height()};
        }
        m_app.SaveSettings();
        CloseHelpWindows();
        m_doc.OnCloseDocument();
    }
    event->accept();
}

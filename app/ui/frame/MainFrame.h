#pragma once
// The main window: the shortcut bar beside the area panes in the flat outer
// splitter, the Work Area and lower area panes (Submitted Area or Template
// Group Area) in the inner splitter, the properties pane beside them, two
// toolbars in one row above, the status bar with the outstanding-submission
// pane, and the wait popup. The panes come from the views' factories. Every
// menu item, toolbar button, key and shortcut item is a command of the
// command table, routed through the active view's controller, the document,
// the frame and the application. The frame drives the document's periodic
// check, places the window as the ini file says and stores its placement and
// pane sizes when it closes.

#include "BrowserView.h"
#include "CommandHandler.h"
#include "FrameInterface.h"
#include "FrameModel.h"

#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <memory>
#include <optional>

class CAppCommands;
class CBitmapStatusBar;
class CCommandTable;
class CDocCommands;
class CFlatSplitterWnd;
class CHelpWindow;  // BrowserView.h
class CNode;
class CPalodinApp;
class CPalodinDoc;
class CPalodinView;
class CPrintFrame;
struct CReceiptData;
class CShortcutBar;
class CWaitDlg;
class QSplitter;
class QTimer;
class QToolBar;

class CMainFrame : public QMainWindow, public CMainFrameInterface {
    Q_OBJECT
public:
    // Creates the frame: panes (then the ini file is written), splash window,
    // status bar, wait popup, window icon and the single-instance mark.
    CMainFrame(CPalodinApp& app, CPalodinDoc& doc);
    ~CMainFrame() override;

    // ---- completed by the document once the system settings are known ----
    void FillShortcutBar() override;
    void CreateToolBars() override;
    void PruneMenus() override;

    void ShowWaitMessage(const std::string& text) override;
    void HideWaitMessage() override;
    // Maximised (1) or at the rectangle (the window's outer one, its frame
    // included); a rectangle on no screen of this display moves to the primary
    // screen.
    void ShowFrame(int nShowStatus, const QRect& rc) override;
    void ActivateFrame() override;
    // The controller of the area's view (for the properties pane, whatever its
    // view offers); nullptr when the area shows no view.
    CAreaTreeInterface* GetAreaTree(int nArea) override;
    void ShowManual(const std::string& path) override;
    void CloseHelpWindows() override;
    void CloseFrame() override { close(); }

    CPalodinDoc& GetDocument() const { return m_doc; }
    CCommandTable& Commands() const { return *m_pCommands; }

    // The panes.
    CPalodinView* GetView(int nArea) const;
    CPalodinView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CPalodinView* pView);
    bool IsTemplateGroupView() const { return m_bTemplGroupView; }
    CFlatSplitterWnd* GetOuterSplitter() const { return m_pOuter; }
    QSplitter* GetMiddleSplitter() const { return m_pMiddle; }
    QSplitter* GetInnerSplitter() const { return m_pInner; }

    // The bars.
    CShortcutBar* GetShortcutBar() const { return m_pShortcutBar; }
    CBitmapStatusBar* GetStatusBar() const { return m_pStatusBar; }
    QToolBar* GetMainToolBar() const { return m_pMainToolBar; }
    QToolBar* GetProjectToolBar() const { return m_pProjectToolBar; }

    CWaitDlg* GetWaitDlg() const { return m_pWaitDlg; }
    CHelpWindow* GetHelpWindow() const { return m_pHelp; }
    // How often a later start brought this window forward.
    int ActivationCount() const { return m_nActivations; }
    // The pane sizes as the configuration keeps them (X height, Y width).
    void StorePaneSizes();

    // A notification of the shortcut bar; the answer tells the bar whether to
    // keep a change (label edits and drags are kept, folder changes not).
    bool OnOutBarNotify(int nCode, int nIndex);

    // Pane 59142: whether the Submitted Area holds an outstanding submission.
    void OnUpdateOutstandingIndicator();
    QString GetOutstandingText() const;

    // Local Template Only (32876) and Template Group (32899).
    void OnViewLocalTemplateOnly();
    void OnViewTemplateGroup();

    // The receipt's preview in the print frame, made on first use; the main
    // window is blocked until the preview ends.
    void ShowReceipt(const CReceiptData& data);
    CPrintFrame* GetPrintFrame() const { return m_pPrintFrame; }

    // True while the periodic check must wait: a message or modal dialog, the
    // wait popup or a child program is up, or the check is running.
    bool IsPeriodicCheckBlocked() const;
    // How often the timers ran the document's periodic check.
    int TickCount() const { return m_nTicks; }
    // How often a tick found the check blocked.
    int SkippedTickCount() const { return m_nSkippedTicks; }

    // The timers of the periodic check (ms): timer 0 once the window is shown,
    // then timer 1 for as long as it lives.
    static constexpr int kTimer0Ms = 1000;
    static constexpr int kTimer1Ms = 6000;
    static constexpr int kShortcutBarWidth = 80;

protected:
    bool event(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnCreateClient();
    void CreateMenus();
    void SetUpFrameCommands();
    CPalodinView* MakeView(int nArea, QWidget* pParent);
    void SavePictureWhenAsked();
    // Sizes the window so that its outer rectangle is the one it was shown
    // at, once the frame's margins are known.
    void FitFrame();
    // The frame's margins while the window is normal, for the normal
    // rectangle of a maximised window.
    void NoteFrameMargins();
    std::optional<QRect> NormalFrameRect() const;
    void OnTimer(int nTimer);
    void OnNextPane(int nStep);
    void OnFocusChanged(QWidget* pNow);
    std::vector<CCommandHandler*> RoutingChain();
    // The command states now while the window is shown, else once before it shows.
    void RefreshCommands();
    // The window takes input again (enabled, or active after a window over it
    // went): the keyboard goes to the active view and the commands follow now.
    void OnTakeInput();
    // The switches the bars and menus follow, read once for a run of the steps
    // that make them.
    CFrameSwitches Switches();
    std::vector<CNode*> ActiveSelection();
    void OnChildProgram(bool bRunning);

    CPalodinApp& m_app;
    CPalodinDoc& m_doc;
    CCommandTable* m_pCommands = nullptr;
    std::unique_ptr<CDocCommands> m_pDocCommands;
    std::unique_ptr<CAppCommands> m_pAppCommands;
    CCommandMap m_frameCommands;

    CFlatSplitterWnd* m_pOuter = nullptr;
    QSplitter* m_pMiddle = nullptr;
    QSplitter* m_pInner = nullptr;
    CShortcutBar* m_pShortcutBar = nullptr;
    CPalodinView* m_pWorkView = nullptr;
    CPalodinView* m_pLowerView = nullptr;
    CPalodinView* m_pPropertyView = nullptr;
    QPointer<CPalodinView> m_pActiveView;
    bool m_bTemplGroupView = false;

    CBitmapStatusBar* m_pStatusBar = nullptr;
    QToolBar* m_pMainToolBar = nullptr;
    QToolBar* m_pProjectToolBar = nullptr;
    CWaitDlg* m_pWaitDlg = nullptr;
    QPointer<CHelpWindow> m_pHelp;
    CPrintFrame* m_pPrintFrame = nullptr;

    QTimer* m_pTimer0 = nullptr;
    QTimer* m_pTimer1 = nullptr;
    int m_nTicks = 0;
    int m_nSkippedTicks = 0;
    bool m_bInCheck = false;
    bool m_bIndicatorQueued = false;
    std::optional<CFrameSwitches> m_switches;
    int m_nActivations = 0;
    bool m_bClosed = false;
    bool m_bChildProgram = false;
    // The outer rectangle the window is shown at, until its size is fitted.
    std::optional<QRect> m_rcFrameToFit;
    int m_nFits = 0;
    static constexpr int kMaxFits = 3;
    std::optional<QMargins> m_frameMargins;
};

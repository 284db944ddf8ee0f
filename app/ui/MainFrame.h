#pragma once
// The main window: the shortcut bar, the Work Area and lower area panes and the
// properties pane in nested splitters, the status bar with the outstanding-
// submission pane, and the wait popup. The workspace issues fill the panes,
// bars and menus; the frame already keeps their sizes, places the window as
// the ini file says, and stores both again when it closes.

#include "BrowserView.h"
#include "FrameInterface.h"

#include <QMainWindow>
#include <QPointer>

class CPalodinApp;
class CPalodinDoc;
class CPalodinView;
class CWaitDlg;
class CHelpWindow;  // BrowserView.h
class QLabel;
class QSplitter;
class QTimer;

// Command ids of the frame's menu (their objectName).
enum : int {
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_TOPICS = 32909,
    ID_SUPPORT = 32915,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_DELETE = 32850,
    ID_EDIT_SELECT_ALL = 57642,
    ID_INDICATOR_OUTSTANDING = 59142,
};

class CMainFrame : public QMainWindow, public CMainFrameInterface {
    Q_OBJECT
public:
    // Creates the frame: panes (then the ini file is written), splash window,
    // status bar, wait popup, window icon and the single-instance mark.
    CMainFrame(CPalodinApp& app, CPalodinDoc& doc);
    ~CMainFrame() override;

    void FillShortcutBar() override {}
    void CreateToolBars() override {}
    void PruneMenus() override {}
    void ShowWaitMessage(const std::string& text) override;
    void HideWaitMessage() override;
    void ShowFrame(int nShowStatus, const QRect& rc) override;
    void ActivateFrame() override;
    CAreaTreeInterface* GetAreaTree(int nArea) override;
    void ShowManual(const std::string& path) override;
    void CloseHelpWindows() override;
    void CloseFrame() override { close(); }

    CPalodinDoc& GetDocument() const { return m_doc; }
    CPalodinView* GetView(int nArea) const;
    CWaitDlg* GetWaitDlg() const { return m_pWaitDlg; }
    CHelpWindow* GetHelpWindow() const { return m_pHelp; }
    // How often a later start brought this window forward.
    int ActivationCount() const { return m_nActivations; }
    // The pane sizes as the configuration keeps them (X height, Y width).
    void StorePaneSizes();

    // Pane 59142: whether the Submitted Area holds an outstanding submission.
    void OnUpdateOutstandingIndicator();
    QString GetOutstandingText() const;
    // How often the timers ran the document's periodic check.
    int TickCount() const { return m_nTicks; }

    // The timers of the periodic check (ms): timer 0 once the window is shown,
    // then timer 1 for as long as it lives.
    static constexpr int kTimer0Ms = 1000;
    static constexpr int kTimer1Ms = 6000;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void OnCreateClient();
    void CreateMenus();
    void UpdateEditMenu();
    void SavePictureWhenAsked();
    void OnTimer(int nTimer);

    CPalodinApp& m_app;
    CPalodinDoc& m_doc;
    QSplitter* m_pOuter = nullptr;
    QSplitter* m_pMiddle = nullptr;
    QSplitter* m_pInner = nullptr;
    QWidget* m_pShortcutBar = nullptr;
    CPalodinView* m_pWorkView = nullptr;
    CPalodinView* m_pSubmitView = nullptr;
    CPalodinView* m_pPropertyView = nullptr;
    QLabel* m_pMessagePane = nullptr;
    QLabel* m_pOutstandingPane = nullptr;
    CWaitDlg* m_pWaitDlg = nullptr;
    QPointer<CHelpWindow> m_pHelp;
    QTimer* m_pTimer0 = nullptr;
    QTimer* m_pTimer1 = nullptr;
    int m_nTicks = 0;
    bool m_bIndicatorQueued = false;
    int m_nActivations = 0;
    bool m_bClosed = false;
};

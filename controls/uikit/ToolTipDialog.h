#pragma once
// CToolTipDialog: the base of every dialog of the contacts control and the
// registration program. Each control's tooltip is the module's string whose id
// is the control id; sheets and pages reach the owning dialog's tooltips
// through its CToolTipProvider. In the registration program's view-only mode
// the same walk locks the controls.

#include "DialogBase.h"
#include "MouseMsgHook.h"

#include <QDialog>

class CToolTipProvider {
public:
    virtual ~CToolTipProvider() = default;
    // Gives the window's controls their tooltips (and, in view-only mode, locks
    // them).
    virtual void AddTools(QWidget* pWnd) = 0;
};

// The walk of AddTools over the direct children of the window whose id is 1 or
// more: in view-only mode (the module's policy) it logs each control's class
// and locks it (edits read-only; buttons, combo boxes and date edits disabled;
// labels, lists and the rest as they are; then 1056 enabled, 1059 and 1060
// disabled); then each control whose id has a string in the module's table
// gets it as its tooltip.
void AddToolTipsAndLock(QWidget* pWnd);

class CToolTipDialog : public QDialog, public CDialogCore, public CToolTipProvider, public CMouseMsgClient {
    Q_OBJECT
public:
    // The template id becomes the dialog's objectName.
    explicit CToolTipDialog(int nIDTemplate, QWidget* parent = nullptr);
    ~CToolTipDialog() override;

    // Base set-up, then the tooltips of the dialog's own controls and the
    // registration with the mouse hook.
    bool OnInitDialog() override;
    void AddTools(QWidget* pWnd) override;
    void RelayEvent(QObject* pReceiver, QEvent* pEvent) override;
    QWidget* GetHwnd() const override;

    // Runs the dialog modally through the process's dialog runner.
    int DoModal();

    // Whether the tooltips are live (from OnInitDialog to the end of the window).
    bool HasToolTips() const { return m_bToolTips; }

protected:
    void showEvent(QShowEvent* event) override;
    // The end of the window: the tooltips go and the hook forgets the dialog.
    virtual void OnDestroy();

private:
    bool m_bToolTips = false;
    bool m_bRegistered = false;
};

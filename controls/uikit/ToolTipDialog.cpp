/*
 * Gives a dialog's controls their tooltips and keeps the dialog registered with the mouse hook
 * while it lives. Showing the dialog calls EnsureInitialised before Qt's own handler. OnInitDialog
 * walks the direct children, locks them first when the module is in view-only mode, and takes each
 * tooltip from the string that has the control's id. OnDestroy takes the registration back.
 */
#include "ToolTipDialog.h"

#include "DialogRunner.h"
#include "ReadOnlyLook.h"
#include "UikitModule.h"
#include "XLVSdk.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

void LockForViewOnly(QWidget* control, int id)
{
    // The class decides first and the id second, so the id rules win: a push button with id 1056
    // is disabled by its class and then enabled again.
    const CViewOnlyPolicy& policy = GetViewOnlyPolicy();
    if (policy.logLine)
        policy.logLine(control->metaObject()->className());
    // A box that takes no typing says so by its look.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        SetReadOnlyLook(edit);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        SetReadOnlyLook(plain);
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        SetReadOnlyLook(rich);
    else if (qobject_cast<QAbstractButton*>(control) != nullptr || qobject_cast<QComboBox*>(control) != nullptr ||
             qobject_cast<QDateTimeEdit*>(control) != nullptr)
        control->setEnabled(false);
    // The Cancel button of the main dialog stays usable; the road list and the
    // role list are locked although lists are not.
    if (id == IDC_UIKIT_CANCEL)
        control->setEnabled(true);
    else if (id == 1059 || id == 1060)
        control->setEnabled(false);
}

// A tooltip shows "&&" as "&" and drops a single "&" (a mnemonic's mark), as
// the strings were written for.
QString ToolTipText(const std::string& text)
{
    QString result;
    const QString source = QString::fromStdString(text);
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i] == QLatin1Char('&')) {
            // The length is tested first, so a "&" that ends the text is dropped without reading
            // past it.
            if (i + 1 < source.size() && source[i + 1] == QLatin1Char('&'))
                result += QLatin1Char('&');
            else
                continue;
            // Steps over the second "&" of a pair, which would otherwise count as a mark of its
            // own: "A && &B" gives "A & B".
            ++i;
            continue;
        }
        result += source[i];
    }
    return result;
}

}  // namespace

void AddToolTipsAndLock(QWidget* pWnd)
{
    if (pWnd == nullptr)
        return;
    const bool viewOnly = IsViewOnlyMode();
    for (QObject* child : pWnd->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control == nullptr)
            continue;
        // A child whose objectName is not a number gives 0, so it is neither locked nor given a
        // tooltip.
        const int id = GetDlgCtrlID(control);
        if (id < 1)
            continue;
        if (viewOnly)
            LockForViewOnly(control, id);
        const std::string text = GetRCString(static_cast<unsigned>(id));
        if (!text.empty())
            control->setToolTip(ToolTipText(text));
    }
}

CToolTipDialog::CToolTipDialog(int nIDTemplate, QWidget* parent) : QDialog(parent), CDialogCore(this)
{
    SetDlgCtrlID(this, nIDTemplate);
}

CToolTipDialog::~CToolTipDialog()
{
    // In a destructor this call reaches this class's OnDestroy, not an override in a derived
    // dialog. The hook has to forget the dialog before its memory goes.
    OnDestroy();
}

bool CToolTipDialog::OnInitDialog()
{
    const bool result = CDialogCore::OnInitDialog();
    m_bToolTips = true;
    AddTools(this);
    // A failed registration does not change the result; the flag keeps OnDestroy from taking back
    // one that was never made, or the same one twice.
    m_bRegistered = CMouseMsgHook::RegisterClient(this) == HOOK_OK;
    return result;
}

void CToolTipDialog::AddTools(QWidget* pWnd)
{
    AddToolTipsAndLock(pWnd);
}

void CToolTipDialog::RelayEvent(QObject*, QEvent*)
{
    // Qt shows the tooltips itself.
}

QWidget* CToolTipDialog::GetHwnd() const
{
    return const_cast<CToolTipDialog*>(this);
}

int CToolTipDialog::DoModal()
{
    return RunDialog(*this);
}

void CToolTipDialog::showEvent(QShowEvent* event)
{
    EnsureInitialised();
    QDialog::showEvent(event);
}

void CToolTipDialog::OnDestroy()
{
    m_bToolTips = false;
    if (m_bRegistered) {
        CMouseMsgHook::UnregisterClient(this);
        m_bRegistered = false;
    }
}

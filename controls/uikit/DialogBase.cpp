/*
 * Moves values between a dialog's variables and its controls, and sets a window up once, owners
 * first. UpdateData makes a record with a direction and passes it to DoDataExchange, whose
 * overrides call the exchange functions control by control. Each of these prepares its control,
 * and a failed check uses that last prepared control for the focus before an exception carries
 * control back to UpdateData. A length check must therefore directly follow the exchange of the
 * same control.
 */
#include "DialogBase.h"

#include "Prompter.h"
#include "UikitModule.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

QWidget* CDataExchange::PrepareCtrl(int nID)
{
    // A missing id stores nullptr too, so a later Fail does not put the focus on an earlier
    // control.
    m_pLastControl = GetDlgItem(m_pDlgWnd, nID);
    return m_pLastControl;
}

void CDataExchange::Fail()
{
    if (m_pLastControl != nullptr) {
        m_pLastControl->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(m_pLastControl))
            edit->selectAll();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(m_pLastControl))
            text->selectAll();
    }
    // Skips the rest of DoDataExchange. Values saved before the failing control keep their new
    // contents.
    throw CDataExchangeFailure();
}

void DDX_Text(CDataExchange* pDX, int nID, QString& value)
{
    QWidget* control = pDX->PrepareCtrl(nID);
    if (control == nullptr)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // Loading leaves an equal text alone, because setText would move the cursor and drop the
        // undo history.
        if (pDX->m_bSaveAndValidate)
            value = edit->text();
        else if (edit->text() != value)
            edit->setText(value);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        if (pDX->m_bSaveAndValidate)
            value = plain->toPlainText();
        else if (plain->toPlainText() != value)
            plain->setPlainText(value);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        if (pDX->m_bSaveAndValidate)
            value = rich->toPlainText();
        else
            rich->setPlainText(value);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        if (pDX->m_bSaveAndValidate)
            value = label->text();
        else
            label->setText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // Loading does nothing for a combo that cannot be edited; DDX_CBString is the one that
        // selects an item.
        if (pDX->m_bSaveAndValidate)
            value = combo->currentText();
        else if (combo->isEditable())
            combo->setEditText(value);
    }
}

void DDV_MaxChars(CDataExchange* pDX, const QString& value, int nChars)
{
    // With a limit of 12, a text of 12 passes and one of 13 fails. The size counts UTF-16 units,
    // so a character outside the basic plane counts as two.
    if (pDX->m_bSaveAndValidate && value.size() > nChars) {
        ShowMessage(QStringLiteral("Please enter no more than %1 characters.").arg(nChars).toStdString(),
                    MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
    }
    // When loading, a line edit is limited beforehand; Qt also cuts a longer text already in it.
    if (!pDX->m_bSaveAndValidate) {
        if (auto* edit = qobject_cast<QLineEdit*>(pDX->m_pLastControl))
            edit->setMaxLength(nChars);
    }
}

void DDX_Check(CDataExchange* pDX, int nID, int& value)
{
    auto* button = qobject_cast<QAbstractButton*>(pDX->PrepareCtrl(nID));
    if (button == nullptr)
        return;
    // Any value but 0 loads as checked and is saved back as 1.
    if (pDX->m_bSaveAndValidate)
        value = button->isChecked() ? 1 : 0;
    else
        button->setChecked(value != 0);
}

void DDX_CBString(CDataExchange* pDX, int nID, QString& value)
{
    auto* combo = qobject_cast<QComboBox*>(pDX->PrepareCtrl(nID));
    if (combo == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = combo->currentText();
        return;
    }
    // Handled before the search, because every text begins with an empty string and the first item
    // would be selected.
    if (value.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(value, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    // Without a match, a combo that cannot be edited keeps its selection.
    if (combo->isEditable())
        combo->setEditText(value);
}

CDialogCore::CDialogCore(QWidget* pWnd) : m_pWnd(pWnd) {}

CDialogCore::~CDialogCore() = default;

bool CDialogCore::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialogCore::DoDataExchange(CDataExchange*) {}

bool CDialogCore::UpdateData(bool bSaveAndValidate)
{
    CDataExchange dx(m_pWnd, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CDataExchangeFailure&) {
        return false;
    }
    return true;
}

void CDialogCore::EnsureInitialised()
{
    if (m_bWindowCreated)
        return;
    if (!m_pWnd->isWindow()) {
        for (QWidget* w = m_pWnd->parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (auto* owner = dynamic_cast<CDialogCore*>(w)) {
                // The owner looks for its own owner in turn, so the walk can end at the nearest
                // one.
                owner->EnsureInitialised();
                break;
            }
            if (w->isWindow())
                break;
        }
    }
    if (m_bWindowCreated)  // the owner's set-up may have reached this one
        return;
    // Set before OnInitDialog, so that a call made from within it returns at once instead of
    // starting over.
    m_bWindowCreated = true;
    OnInitDialog();
    AfterInitDialog();
}

QRect CDialogCore::MapDialogRect(int x, int y, int cx, int cy) const
{
    // Dialog base units of the window's font, as the templates were measured.
    const QFontMetrics fm(m_pWnd->font());
    const int alphabet = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Average letter width, rounded: 312 pixels for the 52 letters give 12 per pair, and (12 + 1)
    // / 2 is 6.
    const int baseX = (alphabet / 26 + 1) / 2;
    const int baseY = fm.height();
    // Multiplied before dividing, to lose less to rounding. With bases 6 and 13, a size of 392 by
    // 164 units becomes 588 by 266 pixels.
    return QRect(x * baseX / 4, y * baseY / 8, cx * baseX / 4, cy * baseY / 8);
}

QWidget* CDialogCore::GetDlgItem(int nID) const
{
    return ::GetDlgItem(m_pWnd, nID);
}

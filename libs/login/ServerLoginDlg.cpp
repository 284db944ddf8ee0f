/*
 * Builds the login window at fixed positions, fills it when it is first shown and sends the login
 * when OK is clicked. The caller sets the public string members before showing the dialog;
 * UpdateData then carries them into the controls and, on OK, back again. Each change of the user
 * id passes through a slot that turns it into upper case and updates the member at once. An empty
 * id or a failed request leaves the dialog open with its entries, so the user can try again.
 */
#include "ServerLoginDlg.h"

#include "LoginRequest.h"
#include "Prompter.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>

CHyperLinkStatic::CHyperLinkStatic(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);  // the text is data, never markup
    setAutoFillBackground(false);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    SetLinkColor(QColor(0, 0, 255));
    SetUnderline(true);
    SetNotify(true);
}

void CHyperLinkStatic::SetLinkColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
}

// Without notification the label is transparent for the mouse, so clicks go to the widget beneath
// it.
void CHyperLinkStatic::SetNotify(bool notify)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !notify);
    setMouseTracking(notify);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void CHyperLinkStatic::SetUnderline(bool underline)
{
    QFont f = font();
    f.setUnderline(underline);
    setFont(f);
}

CServerLoginDlg::CServerLoginDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Server Login"));
    setModal(true);
    // The font must be set before the metrics are taken, because the base units and so all
    // positions derive from it.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    // Dialog base units of the dialog font, as the original layout was measured in.
    const QFontMetrics fm(font());
    // The 52 letters divided by 26 give twice the average width, and adding 1 before halving
    // rounds it. A width of 338 gives 13, then 14 / 2 = 7 for an average of 6.5.
    const int alphabet = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_nBaseUnitX = (alphabet / 26 + 1) / 2;
    m_nBaseUnitY = fm.height();

    auto place = [this](QWidget* w, int x, int y, int cx, int cy) { w->setGeometry(MapDialogRect(x, y, cx, cy)); };
    auto label = [this, &place](const QString& text, int x, int y, int cx, int cy) {
        auto* l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);
        place(l, x, y, cx, cy);
        return l;
    };

    // Created before the controls that lie inside its frame, since later siblings are stacked
    // above earlier ones.
    auto* group = new QGroupBox(this);
    place(group, 13, 7, 161, 44);
    label(QStringLiteral("Connect to"), 23, 16, 38, 9);

    m_pctlServer = new CHyperLinkStatic(this);
    m_pctlServer->setObjectName(QString::number(IDC_SERVER));
    place(m_pctlServer, 64, 16, 106, 9);

    QLabel* note = label(QStringLiteral("This operation will require the system to be connected to the internet."), 22,
                         27, 146, 18);
    note->setObjectName(QString::number(IDC_CONNECT_NOTE));
    note->setWordWrap(true);

    label(QStringLiteral("User ID"), 13, 61, 29, 10);
    m_pedUserID = new QLineEdit(this);
    m_pedUserID->setObjectName(QString::number(IDC_USERID));
    place(m_pedUserID, 54, 59, 120, 12);

    label(QStringLiteral("Password"), 13, 78, 32, 10);
    m_pedPassword = new QLineEdit(this);
    m_pedPassword->setObjectName(QString::number(IDC_PASSWORD));
    m_pedPassword->setEchoMode(QLineEdit::Password);
    place(m_pedPassword, 54, 78, 119, 12);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    place(ok, 50, 99, 42, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    // Without auto-default, Enter still triggers OK while Cancel has the focus.
    cancel->setAutoDefault(false);
    place(cancel, 102, 99, 42, 14);

    setTabOrder(m_pedUserID, m_pedPassword);
    setTabOrder(m_pedPassword, ok);
    setTabOrder(ok, cancel);
    // No layout manager moves the controls, so the window keeps one size.
    setFixedSize(MapDialogRect(0, 0, 187, 122).size());

    connect(m_pedUserID, &QLineEdit::textChanged, this, &CServerLoginDlg::OnChangeUserId);
    connect(ok, &QPushButton::clicked, this, &CServerLoginDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QRect CServerLoginDlg::MapDialogRect(int x, int y, int cx, int cy) const
{
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. Multiplying first keeps the fraction: with base units 6 and 13, (54, 59, 120, 12)
    // becomes (81, 95, 180, 19).
    return QRect(x * m_nBaseUnitX / 4, y * m_nBaseUnitY / 8, cx * m_nBaseUnitX / 4, cy * m_nBaseUnitY / 8);
}

void CServerLoginDlg::showEvent(QShowEvent* event)
{
    // Set up once, when the dialog first appears, from the members the caller set.
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

// Runs from the first showEvent, not from the constructor, so members set in between take effect.
// The focus goes to the password when the user id may not be edited.
bool CServerLoginDlg::OnInitDialog()
{
    UpdateData(false);
    m_pctlServer->SetNotify(false);
    m_pctlServer->setText(m_strServer);
    m_pctlServer->SetUnderline(false);
    m_pedUserID->setEnabled(m_bEditUserID);
    (m_bEditUserID ? m_pedUserID : m_pedPassword)->setFocus();
    return true;
}

void CServerLoginDlg::UpdateData(bool bSave)
{
    if (bSave) {
        m_strUserID = m_pedUserID->text();
        m_strPassword = m_pedPassword->text();
        m_strServer = m_pctlServer->text();
    } else {
        // This emits textChanged when the text differs, so OnChangeUserId runs here too: a preset
        // "abc" ends as "ABC" in both field and member.
        m_pedUserID->setText(m_strUserID);
        m_pedPassword->setText(m_strPassword);
        m_pctlServer->setText(m_strServer);
    }
}

void CServerLoginDlg::OnChangeUserId()
{
    const QString text = m_pedUserID->text();
    QString upper = text;
    // Letter by letter, so the length and with it the caret stay as they were.
    for (QChar& c : upper)
        c = c.toUpper();
    // Stored before the early return, so the member follows the field even when nothing had to be
    // converted.
    m_strUserID = upper;
    if (upper == text)
        return;
    // Caret and selection are read first because setText() resets both.
    const int cursor = m_pedUserID->cursorPosition();
    const int selStart = m_pedUserID->selectionStart();
    const int selLength = m_pedUserID->selectedText().size();
    // Tells which end the caret was at. For a selection of 3 from position 2 with the caret at 2,
    // setSelection(5, -3) below restores the same range and leaves the caret at 2.
    const bool cursorAtStart = selStart >= 0 && cursor == selStart;
    // Keeps setText() from calling this slot again through textChanged.
    const QSignalBlocker block(m_pedUserID);
    m_pedUserID->setText(upper);
    if (selStart >= 0 && selLength > 0) {
        // Keep the selection and the end the caret was at.
        if (cursorAtStart)
            m_pedUserID->setSelection(selStart + selLength, -selLength);
        else
            m_pedUserID->setSelection(selStart, selLength);
    } else {
        m_pedUserID->setCursorPosition(cursor);
    }
}

void CServerLoginDlg::OnOK()
{
    UpdateData(true);
    if (m_strUserID.isEmpty()) {
        ShowMessage("E8100 - You have entered an invalid User ID.", MB_OK);
        return;
    }
    if (SendLoginRequest(this, m_strUserID.toStdString(), m_strPassword.toStdString()))
        QDialog::accept();
}

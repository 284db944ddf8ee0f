/*
 * Asks for a Netrust login: a profile file with its password, or a smart-card token with its PIN.
 * The constructor lays the controls out in dialog units scaled to the font, and the mode buttons
 * switch the profile controls on and off. OK stores the mode and profile in members and closes the
 * dialog only when the input is complete. The password is not stored in a member: the caller
 * fetches it with TakePassword while the dialog still exists, also after a cancel, which empties
 * the edit.
 */
#include "SignerLoginDlg.h"

#include "DialogRunner.h"
#include "MessageTable.h"
#include "Prompter.h"

#include <openssl/crypto.h>

#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

std::string MessageText(int code)
{
    char text[kErrorTextSize];
    GetErrorMessage(code, text);
    return text;
}

} // namespace

CSignerLoginDlg::CSignerLoginDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // Object names are the numeric control ids as text, so a control can be found by its id; OK
    // and Cancel are "1" and "2".
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Netrust Login"));
    setModal(true);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    // Dialog base units of the dialog font.
    const QFontMetrics fm(font());
    const int alphabet = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Average letter width, rounded to the nearest pixel: the 52 letters are divided by 26, then
    // halved. 338 pixels give 13, then (13 + 1) / 2 = 7.
    m_nBaseUnitX = (alphabet / 26 + 1) / 2;
    m_nBaseUnitY = fm.height();
    auto place = [this](QWidget* w, int x, int y, int cx, int cy) { w->setGeometry(MapDialogRect(x, y, cx, cy)); };

    // Created first so that it lies behind the controls drawn inside it. Those are children of the
    // dialog, not of the box, so their positions count from the dialog's corner.
    auto* group = new QGroupBox(QStringLiteral("Log in with"), this);
    place(group, 7, 5, 216, 62);

    m_pProfileMode = new QRadioButton(QStringLiteral("Netrust profile file"), this);
    m_pProfileMode->setObjectName(QString::number(IDC_PROFILE_MODE));
    // Set before the signal is connected, so OnModeChanged does not run here; the controls must be
    // built in the state that fits profile mode.
    m_pProfileMode->setChecked(true);
    place(m_pProfileMode, 14, 16, 120, 10);

    m_pedProfile = new QLineEdit(this);
    m_pedProfile->setObjectName(QString::number(IDC_PROFILE));
    place(m_pedProfile, 24, 28, 146, 12);
    m_pBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    m_pBrowse->setObjectName(QString::number(IDC_BROWSE));
    // Without this, Browse would become the default button while it has the focus, and Enter would
    // press it instead of OK.
    m_pBrowse->setAutoDefault(false);
    place(m_pBrowse, 174, 27, 42, 14);

    m_pTokenMode = new QRadioButton(QStringLiteral("Smart-card token"), this);
    m_pTokenMode->setObjectName(QString::number(IDC_TOKEN_MODE));
    place(m_pTokenMode, 14, 47, 120, 10);

    m_pPasswordLabel = new QLabel(QStringLiteral("Password"), this);
    m_pPasswordLabel->setObjectName(QString::number(IDC_PASSWORD_LABEL));
    m_pPasswordLabel->setTextFormat(Qt::PlainText);
    place(m_pPasswordLabel, 9, 78, 40, 10);
    m_pedPassword = new QLineEdit(this);
    m_pedPassword->setObjectName(QString::number(IDC_PASSWORD));
    m_pedPassword->setEchoMode(QLineEdit::Password);
    place(m_pedPassword, 52, 76, 118, 12);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    place(ok, 62, 98, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setAutoDefault(false);
    place(cancel, 118, 98, 50, 14);

    setTabOrder(m_pProfileMode, m_pedProfile);
    setTabOrder(m_pedProfile, m_pBrowse);
    setTabOrder(m_pBrowse, m_pTokenMode);
    setTabOrder(m_pTokenMode, m_pedPassword);
    setTabOrder(m_pedPassword, ok);
    setTabOrder(ok, cancel);
    setFixedSize(MapDialogRect(0, 0, 230, 120).size());

    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // choosing either one toggles this one.
    connect(m_pProfileMode, &QRadioButton::toggled, this, &CSignerLoginDlg::OnModeChanged);
    connect(m_pBrowse, &QPushButton::clicked, this, &CSignerLoginDlg::OnBrowse);
    connect(ok, &QPushButton::clicked, this, &CSignerLoginDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_pedProfile->setFocus();
}

QRect CSignerLoginDlg::MapDialogRect(int x, int y, int cx, int cy) const
{
    // Horizontal units are quarters of the base width, vertical ones eighths of the base height.
    // Multiplying first keeps the precision: with a 6 by 13 base, x = 14 gives 84 / 4 = 21 and y =
    // 16 gives 208 / 8 = 26.
    return QRect(x * m_nBaseUnitX / 4, y * m_nBaseUnitY / 8, cx * m_nBaseUnitX / 4, cy * m_nBaseUnitY / 8);
}

void CSignerLoginDlg::OnModeChanged()
{
    // Only the enabled state and the label change; a path already typed is kept for a switch back
    // to profile mode.
    const bool profile = m_pProfileMode->isChecked();
    m_pedProfile->setEnabled(profile);
    m_pBrowse->setEnabled(profile);
    m_pPasswordLabel->setText(profile ? QStringLiteral("Password") : QStringLiteral("PIN"));
}

void CSignerLoginDlg::OnBrowse()
{
    QFileDialog dialog(this, QStringLiteral("Netrust Profile"), m_pedProfile->text(),
                       QStringLiteral("Netrust profiles (*.epf *.p12 *.pfx);;All files (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (RunDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_pedProfile->setText(dialog.selectedFiles().front());
}

void CSignerLoginDlg::OnOK()
{
    m_nMode = m_pTokenMode->isChecked() ? MODE_TOKEN : MODE_PROFILE;
    // Token mode leaves the profile empty even if a path was typed, so the login gets no profile
    // name.
    m_strProfile = m_nMode == MODE_PROFILE ? m_pedProfile->text().trimmed() : QString();
    // The dialog stays open for another try. Only a blank path is caught here; whether the file
    // exists and whether a password was typed are not checked.
    if (m_nMode == MODE_PROFILE && m_strProfile.isEmpty()) {
        ShowMessage(MessageText(1009), MB_OK | MB_ICONEXCLAMATION);
        m_pedProfile->setFocus();
        return;
    }
    QDialog::accept();
}

// Moves the password into the caller's buffer as UTF-8 with a closing zero: "abc" gives four
// bytes, an empty edit just the zero. It empties the edit, so a second call yields an empty
// password. The caller must wipe the buffer when done.
void CSignerLoginDlg::TakePassword(std::vector<char>& out)
{
    QByteArray utf8 = m_pedPassword->text().toUtf8();
    // Wiped before the clear below, which drops the elements but leaves their bytes in memory.
    if (!out.empty())
        OPENSSL_cleanse(out.data(), out.size());
    // One buffer of the final size: no copy is left behind by a reallocation.
    out.clear();
    out.reserve(static_cast<std::size_t>(utf8.size()) + 1);
    out.assign(utf8.constData(), utf8.constData() + utf8.size());
    out.push_back('\0');
    OPENSSL_cleanse(utf8.data(), static_cast<std::size_t>(utf8.size()));
    // The edit's own copy cannot be overwritten in place (its text may be
    // shared, even read-only): it is let go at once.
    m_pedPassword->clear();
}

#include "HtmlCtrl.h"

#include "Prompter.h"
#include "UikitModule.h"

#include <QByteArray>

namespace {

constexpr unsigned kAsteriskSound = 0x40;

}  // namespace

CHtmlCtrl::CHtmlCtrl(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &CHtmlCtrl::OnBeforeNavigate);
}

CHtmlCtrl::~CHtmlCtrl() = default;

bool CHtmlCtrl::CreateFromStatic(int nID, QWidget* pParent)
{
    QWidget* placeholder = GetDlgItem(pParent, nID);
    if (placeholder == nullptr)
        return false;
    const QRect rect = placeholder->geometry();
    delete placeholder;
    setParent(pParent);
    SetDlgCtrlID(this, nID);
    setGeometry(rect);
    show();
    return true;
}

QVariant CHtmlCtrl::loadResource(int, const QUrl&)
{
    // Not null: a null answer would let the document read a local file itself.
    return QVariant(QByteArray());
}

void CHtmlCtrl::OnBeforeNavigate(const QUrl& url)
{
    const QString address = url.toString();
    if (address.left(4).compare(QStringLiteral("app:"), Qt::CaseInsensitive) == 0)
        OnAppCmd(address.mid(4));
    // Nothing else is followed.
}

void CHtmlCtrl::OnAppCmd(const QString& command)
{
    if (command == QLatin1String("Minimise")) {
        // The host's main window; a host window that is not shown stays so.
        QWidget* main = m_pHost != nullptr ? m_pHost->window() : nullptr;
        if (main != nullptr && main->isVisible())
            main->showMinimized();
    } else if (command == QLatin1String("Beep")) {
        MessageBeep(kAsteriskSound);
    } else {
        ShowMessage(command.toStdString(), MB_OK | MB_ICONQUESTION, "Unexpected Command");
    }
}

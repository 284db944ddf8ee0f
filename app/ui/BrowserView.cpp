#include "BrowserView.h"

#include <QFileInfo>
#include <QUrl>
#include <QVBoxLayout>

CBrowserView::CBrowserView(QWidget* pParent) : QTextBrowser(pParent)
{
    setOpenExternalLinks(false);
    setOpenLinks(true);
}

void CBrowserView::Navigate(const std::string& path)
{
    m_strPage = path;
    const QString file = QString::fromStdString(path);
    if (!QFileInfo(file).isFile()) {
        setHtml(QStringLiteral("<p>The page cannot be found:</p><p>%1</p>").arg(file.toHtmlEscaped()));
        return;
    }
    setSource(QUrl::fromLocalFile(file));
}

CHelpWindow::CHelpWindow(QWidget* pParent) : QWidget(pParent, Qt::Window)
{
    setObjectName("HelpWindow");
    setWindowTitle(QStringLiteral("Varnel User Manual"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pBrowser = new CBrowserView(this);
    pLayout->addWidget(m_pBrowser);
    resize(720, 560);
}

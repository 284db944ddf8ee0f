/*
 * Fills a browser view with a submitted folder's checklist when the dialog is first shown. The
 * caller's two strings are read in OnInitDialog, which showEvent runs once, so they have to be set
 * before the dialog appears. The load passes a chain of checks in order: page present, checklist
 * file present, size within the limit, parse, transform. The first check that fails decides what
 * the browser shows instead, and the transformed HTML appears only when all of them succeed.
 */
#include "ChecklistInfoDlg.h"

#include "BrowserView.h"
#include "WaitDlg.h"
#include "XmlDocument.h"
#include "XmlTransform.h"
#include "ReadOnlyLook.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <filesystem>

namespace {

// A checklist file far larger than this is not one the system wrote.
constexpr std::uintmax_t kMaxChecklistBytes = 8U * 1024 * 1024;

}  // namespace

CChecklistInfoDlg::CChecklistInfoDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName("304");
    setWindowTitle(QStringLiteral("Checklist Information"));
    const QFont dialogFont = font();
    auto units = [&dialogFont](int x, int y, int w, int h) { return DialogUnitsToPixels(dialogFont, x, y, w, h); };
    setFixedSize(units(0, 0, 351, 307).size());

    auto* pLabel = new QLabel(QStringLiteral("Folder"), this);
    pLabel->setGeometry(units(7, 12, 24, 8));
    m_pFolder = new QLineEdit(this);
    m_pFolder->setObjectName("1306");
    SetReadOnlyLook(m_pFolder);
    m_pFolder->setGeometry(units(35, 10, 309, 12));

    m_pBrowser = new CBrowserView(this);
    m_pBrowser->setObjectName("1297");
    m_pBrowser->setGeometry(units(7, 32, 337, 246));

    auto* pClose = new QPushButton(QStringLiteral("Close"), this);
    pClose->setObjectName("1");
    pClose->setDefault(true);
    pClose->setGeometry(units(150, 286, 50, 14));
    connect(pClose, &QPushButton::clicked, this, &QDialog::accept);
}

void CChecklistInfoDlg::showEvent(QShowEvent* event)
{
    // A dialog that is hidden and shown again gets another show event; the flag keeps the folder
    // from being loaded a second time.
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CChecklistInfoDlg::OnInitDialog()
{
    m_pFolder->setText(m_strFolder);
    const std::filesystem::path folder(m_strXmlFolder);
    const std::filesystem::path page = folder / SUBMCHKLST_PAGE;
    std::error_code ec;
    // The overload with the error code does not throw: a path that cannot be examined gives false
    // and is handled like a missing page.
    if (!std::filesystem::is_regular_file(page, ec)) {
        // The browser says that the page is missing.
        m_pBrowser->Navigate(page.string());
        return;
    }
    const std::filesystem::path file = folder / SUBMCHKLST_FILE;
    if (!std::filesystem::is_regular_file(file, ec)) {
        m_pBrowser->setPlainText(QStringLiteral("The checklist information file %1 is missing.")
                                     .arg(QString::fromStdString(file.string())));
        return;
    }
    CXmlDocument doc;
    std::string strHtml;
    CXmlError error;
    // The size is tested before the parse, so an oversized file is never loaded. A file of exactly
    // 8388608 bytes still passes. A failed size query sets ec and ends here as well.
    if (std::filesystem::file_size(file, ec) > kMaxChecklistBytes || ec) {
        error.message = "the file is too large";
    } else if (!doc.LoadFile(file)) {
        // The parser keeps its error in the document, so it is copied out; the transform below
        // writes straight into the same variable.
        error = doc.LastError();
    } else if (TransformXml(doc, folder / SUBMCHKLST_STYLESHEET, {folder}, strHtml, {}, &error)) {
        m_pBrowser->setHtml(QString::fromStdString(strHtml));
        return;
    }
    // Reached by each of the three failures above. Plain text keeps the path and the error from
    // being read as markup, and the two-argument arg() replaces both places in one pass, so a "%2"
    // inside the path stays as it is.
    m_pBrowser->setPlainText(QStringLiteral("The checklist information file %1 cannot be shown: %2")
                                 .arg(QString::fromStdString(file.string()), QString::fromStdString(error.ToString())));
}

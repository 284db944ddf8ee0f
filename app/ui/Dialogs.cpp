/*
 * Builds small modal dialogs from Qt widgets and runs them for the workspace. The Run methods make
 * the dialog on the stack, hand over its input before RunDialog, and read results back while the
 * dialog still exists. Results leave through pointer arguments, while the return value is IDOK or
 * IDCANCEL. A page dialog loads its page only when it is shown, so its path has to be set first.
 */
#include "Dialogs.h"

#include "BrowserView.h"
#include "DialogRunner.h"
#include "Prompter.h"
#include "dialogs/SupportDlg.h"
#include "dialogs/SyncNotifyDlg.h"
#include "dialogs/SyncSummaryDlg.h"
#include "dialogs/TransferDlgs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CBrowserPageDlg::CBrowserPageDlg(QWidget* pParent, const char* pszDialogName, const QString& title,
                                 const char* pszBrowserName, const QSize& size)
    : QDialog(pParent)
{
    setObjectName(pszDialogName);
    setWindowTitle(title);
    auto* pLayout = new QVBoxLayout(this);
    m_pBrowser = new CBrowserView(this);
    m_pBrowser->setObjectName(pszBrowserName);
    // Stretch 1 against the button row's 0 gives the extra height to the page when the dialog
    // grows.
    pLayout->addWidget(m_pBrowser, 1);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    pButtons->button(QDialogButtonBox::Ok)->setObjectName("1");
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    pLayout->addWidget(pButtons);
    resize(size);
}

// Navigation waits for the show event because callers set m_strPagePath after construction;
// showing the dialog again loads the page again.
void CBrowserPageDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_pBrowser->Navigate(m_strPagePath);
}

CAppAboutDlg::CAppAboutDlg(QWidget* pParent)
    : CBrowserPageDlg(pParent, "100", QStringLiteral("About Varnel"), "1298", QSize(420, 300))
{
    // The base constructor has already made m_pBrowser, so it can be adjusted here.
    m_pBrowser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pBrowser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

CFileExistDlg::CFileExistDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName("236");
    setWindowTitle(QStringLiteral("File already exist"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pTop = new QHBoxLayout;
    auto* pIcon = new QLabel(this);
    pIcon->setObjectName("1250");
    // The size comes from the style, so the icon matches that style's message boxes.
    const int nIcon = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    pIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(nIcon, nIcon));
    pIcon->setAlignment(Qt::AlignTop);
    pTop->addWidget(pIcon);
    auto* pTexts = new QVBoxLayout;
    pTexts->addWidget(new QLabel(QStringLiteral("File already exist."), this));
    pTexts->addWidget(new QLabel(QStringLiteral("Do you want to overwrite it?"), this));
    pTop->addLayout(pTexts, 1);
    pLayout->addLayout(pTop);
    m_pKeep = new QCheckBox(QStringLiteral("Keep existing file attributes"), this);
    m_pKeep->setObjectName("1236");
    m_pKeep->setChecked(true);
    pLayout->addWidget(m_pKeep);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->button(QDialogButtonBox::Ok)->setObjectName("1");
    pButtons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

bool CFileExistDlg::KeepAttributes() const
{
    return m_pKeep->isChecked();
}

namespace {
// Anything but Accepted counts as cancelled, including a code that is neither Accepted nor
// Rejected.
int ToAnswer(int result)
{
    return result == QDialog::Accepted ? IDOK : IDCANCEL;
}
} // namespace

int CQtWorkspaceDialogs::RunAboutDlg(const std::string& pagePath)
{
    CAppAboutDlg dlg;
    dlg.m_strPagePath = pagePath;
    return ToAnswer(RunDialog(dlg));
}

int CQtWorkspaceDialogs::RunSupportDlg(const std::string& pagePath)
{
    CSupportDlg dlg;
    dlg.m_strPagePath = pagePath;
    return ToAnswer(RunDialog(dlg));
}

int CQtWorkspaceDialogs::RunSyncNotifyDlg(int* pChoice, int* pSpan)
{
    CSyncNotifyDlg dlg;
    // The answer is fixed here: the reject() below can change what GetChoice and GetSpan report,
    // but not the value returned.
    const int result = RunDialog(dlg);
    // Ended by none of its ways (a runner that gave up on it): as if closed.
    if (!dlg.HasEnded())
        dlg.reject();
    // Both values are written after a cancelled dialog too; a null pointer means the caller does
    // not want that value.
    if (pChoice != nullptr)
        *pChoice = dlg.GetChoice();
    if (pSpan != nullptr)
        *pSpan = dlg.GetSpan();
    return ToAnswer(result);
}

int CQtWorkspaceDialogs::RunSyncSummaryDlg(const std::string& strLog)
{
    CSyncSummaryDlg dlg;
    dlg.m_strLog = QString::fromStdString(strLog);
    return ToAnswer(RunDialog(dlg));
}

int CQtWorkspaceDialogs::RunFileExistDlg(bool* pKeepAttributes)
{
    CFileExistDlg dlg;
    const int result = RunDialog(dlg);
    // Written whatever the answer; after a cancel it holds the state the box was left in.
    if (pKeepAttributes != nullptr)
        *pKeepAttributes = dlg.KeepAttributes();
    return ToAnswer(result);
}

namespace {

// "Zip Files (*.Zip)|*.Zip||": pairs of a description and its patterns. File
// names on Linux keep their case, so each pattern also matches in lower and
// upper case.
QStringList NameFilters(const std::string& strFilter)
{
    // "Zip Files (*.Zip)|*.Zip||" splits into the description, "*.Zip" and two empty parts. The
    // first pair gives "Zip Files (*.Zip *.zip *.ZIP)"; the empty description of the second ends
    // the loop. A last part without a partner is ignored.
    const QStringList parts = QString::fromStdString(strFilter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        // Variants that are equal go in once: "*.*" is the same in either case and stays a single
        // pattern.
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts))
            for (const QString& variant : {pattern, pattern.toLower(), pattern.toUpper()})
                if (!patterns.contains(variant))
                    patterns << variant;
        QString description = parts[i];
        // Qt takes the patterns from the parentheses, so the description's own are cut off before
        // the new list is added. A description that starts with "(" is kept whole, as cutting it
        // would leave nothing.
        const int nOpen = description.indexOf('(');
        if (nOpen > 0)
            description = description.left(nOpen).trimmed();
        filters << description + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

}  // namespace

int CQtWorkspaceDialogs::RunOpenFileDlg(const std::string& strTitle, const std::string& strFilter,
                                        const std::string& strFolder, std::string* pPath)
{
    QFileDialog dlg(nullptr, QString::fromStdString(strTitle), QString::fromStdString(strFolder));
    dlg.setObjectName("FileOpen");
    // Set ahead of the modes and filters, since Qt wants this option in place before other
    // properties change.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters(NameFilters(strFilter));
    const int result = RunDialog(dlg);
    // *pPath keeps its old value unless a file was accepted; a null pPath drops the name but does
    // not change the answer.
    if (result == QDialog::Accepted && !dlg.selectedFiles().isEmpty() && pPath != nullptr)
        *pPath = dlg.selectedFiles().front().toStdString();
    return ToAnswer(result);
}

int CQtWorkspaceDialogs::RunExportDlg()
{
    CExportDlg dlg;
    return ToAnswer(RunDialog(dlg));
}

int CQtWorkspaceDialogs::RunImportDlg(const std::string& strImportFile)
{
    CImportDlg dlg(strImportFile);
    // Called here before RunDialog, so a failed start never opens the dialog, and the caller sees
    // the same answer as for a user's cancel.
    if (!dlg.OnInitDialog())
        return IDCANCEL;
    return ToAnswer(RunDialog(dlg));
}

/*
 * Puts windows on the export of a project to a ZIP file and on the import of one, and leaves the
 * work itself to m_export and m_import. In both dialogs DoDataExchange is the bridge: true copies
 * the user's ticks into the model, false redraws the controls from it. The controls are filled on
 * the first show rather than in the constructor, so a caller can set public members in between.
 * The import is also handed the dialog itself for its overwrite questions and a callback for its
 * log, so control comes back here during a run. The Run functions at the end turn the dialog
 * result into IDOK or IDCANCEL.
 */
#include "ProjectTransferDlgs.h"

#include "DialogRunner.h"
#include "Dialogs.h"
#include "Prompter.h"
#include "TransferDlgs.h"
#include "PalodinDoc.h"
#include "Utility.h"
#include "ReadOnlyLook.h"
#include "workarea/ProjectNode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The bytes are read as UTF-8, which is what fromStdString expects.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QCheckBox* MakeBox(QWidget* pParent, const char* pszId, const QString& text)
{
    auto* pBox = new QCheckBox(text, pParent);
    pBox->setObjectName(pszId);
    return pBox;
}

QLineEdit* MakeReadOnlyEdit(QWidget* pParent, const char* pszId)
{
    auto* pEdit = new QLineEdit(pParent);
    pEdit->setObjectName(pszId);
    SetReadOnlyLook(pEdit);
    return pEdit;
}

}  // namespace

// ---- Export Project -------------------------------------------------------------------------

CExportProjectDlg::CExportProjectDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName("271");
    setWindowTitle(QStringLiteral("Export Project"));
    auto* pLayout = new QGridLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("Project"), this), 0, 0);
    m_pProject = new QComboBox(this);
    m_pProject->setObjectName("1210");
    m_pProject->setEditable(false);
    pLayout->addWidget(m_pProject, 0, 1, 1, 2);

    auto* pGroup = new QGroupBox(QStringLiteral("Select Area"), this);
    auto* pGroupLayout = new QHBoxLayout(pGroup);
    m_pWorkArea = MakeBox(pGroup, "1236", QStringLiteral("Work Area "));
    m_pSubmittedArea = MakeBox(pGroup, "1266", QStringLiteral("Submitted Area"));
    pGroupLayout->addWidget(m_pWorkArea);
    pGroupLayout->addWidget(m_pSubmittedArea);
    pLayout->addWidget(pGroup, 1, 0, 1, 3);

    pLayout->addWidget(new QLabel(QStringLiteral("Export File"), this), 2, 0);
    m_pExportFile = MakeReadOnlyEdit(this, "1267");
    pLayout->addWidget(m_pExportFile, 2, 1);
    auto* pBrowse = new QPushButton(QStringLiteral("Browse"), this);
    pBrowse->setObjectName("1268");
    // Without this, Browse would become the default button while it has the focus, and Enter would
    // press it instead of Export.
    pBrowse->setAutoDefault(false);
    pLayout->addWidget(pBrowse, 2, 2);

    auto* pButtons = new QDialogButtonBox(this);
    auto* pOk = pButtons->addButton(QStringLiteral("Export"), QDialogButtonBox::AcceptRole);
    pOk->setObjectName("1");
    pOk->setDefault(true);
    auto* pCancel = pButtons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    pCancel->setObjectName("2");
    pLayout->addWidget(pButtons, 3, 0, 1, 3);
    pLayout->setColumnStretch(1, 1);

    connect(pBrowse, &QPushButton::clicked, this, &CExportProjectDlg::OnBrowse);
    // activated fires only when the user picks an entry, so the setCurrentIndex in OnInitDialog
    // does not run OnSelChangeProject.
    connect(m_pProject, &QComboBox::activated, this, &CExportProjectDlg::OnSelChangeProject);
    // The button is connected directly and the box's accepted signal is left unused, so a click on
    // Export closes the dialog only through OnOK.
    connect(pOk, &QPushButton::clicked, this, &CExportProjectDlg::OnOK);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 200);
}

// A dialog can be shown more than once; the flag keeps the filling to the first time. When the
// filling fails, the reject is queued with a zero timer, so it runs from the event loop after the
// show has finished and not in the middle of it.
void CExportProjectDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    if (!OnInitDialog())
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool CExportProjectDlg::OnInitDialog()
{
    if (!m_export.LoadProjects())
        return false;
    m_pProject->clear();
    // Rows are added in the order of m_entries, so a combo index is also an index into that list.
    // Sorting the combo would break both m_nSelected and Select.
    for (const CProjectExportEntry& entry : m_export.m_entries)
        m_pProject->addItem(Q(entry.strName), entry.nAreas);
    m_pProject->setCurrentIndex(m_export.m_nSelected);
    DoDataExchange(false);
    return true;
}

// The export file goes one way only, from the model to the field: OnBrowse writes the model first
// and then redraws. The project choice goes the other way only, since the redraw does not touch
// the combo.
void CExportProjectDlg::DoDataExchange(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_export.m_nSelected = m_pProject->currentIndex();
        m_export.m_bWorkArea = m_pWorkArea->isChecked();
        m_export.m_bSubmittedArea = m_pSubmittedArea->isChecked();
        return;
    }
    m_pWorkArea->setEnabled(m_export.m_bWorkEnabled);
    m_pWorkArea->setChecked(m_export.m_bWorkArea);
    m_pSubmittedArea->setEnabled(m_export.m_bSubmittedEnabled);
    m_pSubmittedArea->setChecked(m_export.m_bSubmittedArea);
    m_pExportFile->setText(Q(m_export.m_strExportFile));
}

// The boxes are redrawn from what the model holds after Select, so ticks that were not saved
// before the change are replaced by the model's.
void CExportProjectDlg::OnSelChangeProject(int nIndex)
{
    m_export.Select(nIndex);
    DoDataExchange(false);
}

void CExportProjectDlg::OnBrowse()
{
    // Saves the ticks first, because the redraw after a chosen file would otherwise put the old
    // ones back.
    DoDataExchange(true);
    const CPalodinDoc* pDoc = GetWorkDocument();
    const QString current = QDir::currentPath();
    // Without a document the start folder is empty, and Qt then opens the dialog in the current
    // directory.
    QFileDialog dlg(this, QStringLiteral("Export File"), pDoc != nullptr ? Q(pDoc->m_strTempFolder) : QString());
    dlg.setObjectName("FileSave");
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // The program asks its own overwrite question on Export.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: "job" comes back as "job.ZIP".
    dlg.setDefaultSuffix(QStringLiteral("ZIP"));
    dlg.setNameFilters({QStringLiteral("Zip Files (*.Zip *.zip *.ZIP)")});
    dlg.selectFile(Q(m_export.m_strExportFile));
    // Cancelling keeps the earlier export file; the ticks saved above stay saved too.
    if (RunDialog(dlg) == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
        QDir::setCurrent(current);
        m_export.m_strExportFile = dlg.selectedFiles().front().toStdString();
        DoDataExchange(false);
    }
}

// When OnExport returns false the dialog stays open with the choices intact, so the user can
// change them and try again.
void CExportProjectDlg::OnOK()
{
    DoDataExchange(true);
    if (m_export.OnExport())
        accept();
}

// ---- Import Project -------------------------------------------------------------------------

CImportProjectDlg::CImportProjectDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName("273");
    setWindowTitle(QStringLiteral("Import Project"));
    // The import keeps a plain pointer to this dialog and a callback that captures it. Both stay
    // valid because m_import is a member and so ends with the dialog.
    m_import.m_pQuestions = this;
    m_import.m_onLogChanged = [this] { ShowLog(); };

    auto* pLayout = new QGridLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("File:"), this), 0, 0);
    m_pFile = MakeReadOnlyEdit(this, "1280");
    pLayout->addWidget(m_pFile, 0, 1);
    pLayout->addWidget(new QLabel(QStringLiteral("Project "), this), 1, 0);
    m_pProject = MakeReadOnlyEdit(this, "1282");
    pLayout->addWidget(m_pProject, 1, 1);

    auto* pGroup = new QGroupBox(QStringLiteral("Select Area"), this);
    auto* pGroupLayout = new QHBoxLayout(pGroup);
    m_pWorkArea = MakeBox(pGroup, "1278", QStringLiteral("Work Area"));
    m_pSubmittedArea = MakeBox(pGroup, "1279", QStringLiteral("Submitted Area"));
    pGroupLayout->addWidget(m_pWorkArea);
    pGroupLayout->addWidget(m_pSubmittedArea);
    pLayout->addWidget(pGroup, 2, 0, 1, 2);

    m_pLog = new QPlainTextEdit(this);
    m_pLog->setObjectName("1281");
    SetReadOnlyLook(m_pLog);
    m_pLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pLayout->addWidget(m_pLog, 3, 0, 1, 2);
    pLayout->setRowStretch(3, 1);

    auto* pButtons = new QDialogButtonBox(this);
    m_pImport = pButtons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
    m_pImport->setObjectName("1");
    m_pImport->setDefault(true);
    m_pCancel = pButtons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_pCancel->setObjectName("2");
    pLayout->addWidget(pButtons, 4, 0, 1, 2);
    // Import starts the run without closing the dialog, so the log can still be read afterwards.
    connect(m_pImport, &QPushButton::clicked, this, &CImportProjectDlg::ImportProject);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 360);
}

CImportProjectDlg::~CImportProjectDlg()
{
    // The unpacked file is removed whatever the opening or the run did.
    m_import.m_doc.Clear();
    // The folder name is tested so that the delete is not called with an empty path when no folder
    // was set. The document is cleared before its folder is deleted.
    if (!m_import.m_strImportFolder.empty())
        DeleteDirectoryTree(m_import.m_strImportFolder);
}

void CImportProjectDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    if (!OnInitDialog())
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool CImportProjectDlg::OnInitDialog()
{
    // The first exchange shows the file name before Open runs. The project name and the allowed
    // areas are drawn by the second one, after Open has succeeded.
    DoDataExchange(false);
    if (!m_import.Open(m_strImportFile))
        return false;
    DoDataExchange(false);
    return true;
}

void CImportProjectDlg::DoDataExchange(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_import.m_bWorkArea = m_pWorkArea->isChecked();
        m_import.m_bSubmittedArea = m_pSubmittedArea->isChecked();
        return;
    }
    m_pFile->setText(Q(m_strImportFile));
    m_pProject->setText(Q(m_import.m_strProject));
    // A box can be changed only while its area is allowed and no run has taken place; after a run
    // it still shows what was chosen.
    m_pWorkArea->setEnabled(m_import.m_bWorkEnabled && !m_import.m_bRan);
    m_pWorkArea->setChecked(m_import.m_bWorkArea);
    m_pSubmittedArea->setEnabled(m_import.m_bSubmittedEnabled && !m_import.m_bRan);
    m_pSubmittedArea->setChecked(m_import.m_bSubmittedArea);
    ShowLog();
}

// m_nShownLog counts the bytes of m_strLog already shown, so the log may only grow at its end.
// With "A\r\nB\r\n" and a count of 0, six bytes are taken, "A\nB" is appended and the count
// becomes 6. A call with nothing new returns at once.
void CImportProjectDlg::ShowLog()
{
    // Only the new lines are added, so a long run does not copy its log over and over.
    const std::string& strLog = m_import.m_strLog;
    if (strLog.size() <= m_nShownLog)
        return;
    QString added = Q(strLog.substr(m_nShownLog)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_nShownLog = strLog.size();
    // appendPlainText starts a new line by itself, so a final line break left in place would show
    // as a blank line.
    if (added.endsWith('\n'))
        added.chop(1);
    m_pLog->appendPlainText(added);
    m_pLog->moveCursor(QTextCursor::End);
    m_pLog->verticalScrollBar()->setValue(m_pLog->verticalScrollBar()->maximum());
    // The lines show as the run goes.
    m_pLog->repaint();
}

// The answers are written only on OK; after IDCANCEL the caller's flags are unchanged and must not
// be read as answers. Both pointers must be valid, since they are written without a test.
int CImportProjectDlg::AskFolder(const std::string& strText, bool* pbApplyAll, bool* pbYes)
{
    COverwriteFolderDlg dlg(strText);
    if (RunDialog(dlg) != QDialog::Accepted)
        return IDCANCEL;
    *pbApplyAll = dlg.m_bApplyAll;
    *pbYes = dlg.m_bAnswer;
    return IDOK;
}

// Keeps the same contract as AskFolder, with the submission dialog.
int CImportProjectDlg::AskSubmission(const std::string& strText, bool* pbApplyAll, bool* pbYes)
{
    COverwriteSubmissionDlg dlg(strText);
    if (RunDialog(dlg) != QDialog::Accepted)
        return IDCANCEL;
    *pbApplyAll = dlg.m_bApplyAll;
    *pbYes = dlg.m_bAnswer;
    return IDOK;
}

// Hands back two separate answers, replace and overwrite, beside the apply-to-all flag. As with
// the other questions, nothing is written on cancel.
int CImportProjectDlg::AskFile(const std::string& strText, bool* pbApplyAll, bool* pbReplace, bool* pbOverwrite)
{
    COverwriteFileDlg dlg(strText);
    if (RunDialog(dlg) != QDialog::Accepted)
        return IDCANCEL;
    *pbApplyAll = dlg.m_bApplyAll;
    *pbReplace = dlg.m_bReplace;
    *pbOverwrite = dlg.m_bOverwrite;
    return IDOK;
}

// The ticks are saved before the run because m_import works from its own flags, not from the
// controls. Both buttons are disabled during the run, so neither can be clicked while a question
// dialog or a log update is being handled.
void CImportProjectDlg::ImportProject()
{
    if (m_import.m_bRan)
        return;
    DoDataExchange(true);
    m_pImport->setEnabled(false);
    m_pCancel->setEnabled(false);
    m_import.ImportProject();
    // m_bRan tells a run that was begun from one that was turned down beforehand; only the second
    // gives the Import button back.
    if (!m_import.m_bRan) {
        // Nothing was begun: the dialog stays as it was.
        m_pImport->setEnabled(true);
        m_pCancel->setEnabled(true);
        return;
    }
    // The button changes its text but stays connected to reject, so closing after a run also ends
    // the dialog as rejected. Import stays disabled, and the exchange below disables the boxes
    // because m_bRan is now set.
    m_pCancel->setText(QStringLiteral("Close"));
    m_pCancel->setEnabled(true);
    DoDataExchange(false);
}

// ---- the document's commands ------------------------------------------------------------------

int CQtWorkspaceDialogs::RunExportProjectDlg()
{
    // The dialog and its export model live only for this call.
    CExportProjectDlg dlg;
    return RunDialog(dlg) == QDialog::Accepted ? IDOK : IDCANCEL;
}

int CQtWorkspaceDialogs::RunImportProjectDlg(const std::string& strImportFile)
{
    CImportProjectDlg dlg;
    // The path has to be set before the dialog runs, because the first show opens it.
    dlg.m_strImportFile = strImportFile;
    return RunDialog(dlg) == QDialog::Accepted ? IDOK : IDCANCEL;
}

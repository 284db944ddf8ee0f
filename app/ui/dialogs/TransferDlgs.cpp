/*
 * Builds the windows that move folders and submissions out to a zip file and back in, and keeps
 * their widgets in step with the objects that do the work. In the two main dialogs a click changes
 * bChosen in a vector of m_export or m_import, and ShowStates then redraws the rows from it. An
 * import dialog is constructed, then filled by OnInitDialog, then shown; its run calls back into
 * the dialog for the log and the answers. The question dialogs copy their boxes into public fields
 * before they accept, and the Ask methods pass those fields on.
 */
#include "TransferDlgs.h"

#include "DialogRunner.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "Node.h"
#include "WaitDlg.h"
#include "workarea/ProjectNode.h"
#include "transfer/TransferFormat.h"
#include "ReadOnlyLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Takes cx and cy in dialog units of the dialog's own font, so a larger font gives a larger
// window. The callers use the result as a starting size only; their layouts still follow a resize.
QSize DialogSize(const QWidget& dlg, int cx, int cy)
{
    return DialogUnitsToPixels(dlg.font(), 0, 0, cx, cy).size();
}

// With wrapping on, the top-to-bottom flow starts a new column when the height of the list is used
// up, and Adjust arranges the columns again whenever the list is resized.
QListWidget* MakeList(QWidget* pParent, const char* pszId)
{
    auto* pList = new QListWidget(pParent);
    pList->setObjectName(pszId);
    pList->setViewMode(QListView::ListMode);
    pList->setFlow(QListView::TopToBottom);
    pList->setWrapping(true);
    pList->setResizeMode(QListView::Adjust);
    pList->setSelectionMode(QAbstractItemView::SingleSelection);
    pList->setIconSize(QSize(16, 16));
    return pList;
}

QPushButton* MakeButton(QWidget* pParent, const char* pszId, const char* pszText)
{
    auto* pButton = new QPushButton(QString::fromLatin1(pszText), pParent);
    pButton->setObjectName(pszId);
    // Push buttons in a QDialog are auto-default, so the one with the focus would take Enter for
    // itself. Turned off here, Enter stays with the button that the caller marks with
    // setDefault(true).
    pButton->setAutoDefault(false);
    return pButton;
}

// A group box holding a list over its "Select All" button.
QGroupBox* MakeAreaGroup(QWidget* pParent, const char* pszTitle, QListWidget* pList, QPushButton* pSelectAll)
{
    auto* pGroup = new QGroupBox(QString::fromLatin1(pszTitle), pParent);
    auto* pLayout = new QVBoxLayout(pGroup);
    // The list and the button were created with the dialog as parent; adding them to the group's
    // layout makes the group their parent, which then deletes them.
    pLayout->addWidget(pList, 1);
    auto* pRow = new QHBoxLayout;
    pRow->addStretch(1);
    pRow->addWidget(pSelectAll);
    pLayout->addLayout(pRow);
    return pGroup;
}

// Sets the picture and the stored number together, so that the state under UserRole (2 chosen, 1
// not) agrees with the box the user sees. Change a row's state through here only.
void SetItemState(QListWidgetItem* pItem, bool bChosen)
{
    pItem->setIcon(TransferStateIcon(bChosen));
    pItem->setData(Qt::UserRole, bChosen ? 2 : 1);
}

// Fills a list from the items' texts; the row is the index of the item.
template <class TItems, class TText>
void FillList(QListWidget* pList, const TItems& items, TText text)
{
    // clear() deletes the old rows. An item constructed with the list as parent is appended to it
    // and owned by it, so adding the items in vector order makes row i stand for items[i].
    pList->clear();
    for (const auto& item : items)
        SetItemState(new QListWidgetItem(QString::fromStdString(text(item)), pList), item.bChosen);
}

// Updates the existing rows in place, which keeps the scroll position and the current row that a
// refill would lose. It relies on the order FillList gave the rows, and stops at the shorter of
// the list and the vector.
template <class TItems>
void ShowListStates(QListWidget* pList, const TItems& items)
{
    for (int i = 0; i < pList->count() && i < static_cast<int>(items.size()); ++i)
        SetItemState(pList->item(i), items[static_cast<std::size_t>(i)].bChosen);
}

// Gives an empty string when there is no work document, and the file dialog then starts in the
// current directory.
std::string TempFolder()
{
    const CPalodinDoc* pDoc = GetWorkDocument();
    return pDoc != nullptr ? pDoc->m_strTempFolder : std::string();
}

}  // namespace

QIcon TransferStateIcon(bool bChosen)
{
    // A box, ticked when chosen.
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x50, 0x5a, 0x6e), 1));
    painter.setBrush(bChosen ? QColor(0xe6, 0xf2, 0xe6) : QColor(Qt::white));
    // The half coordinates put the 1 pixel pen on whole pixels: a line centred on 1.5 covers 1 to
    // 2, and the far edge at 14.5 covers 14 to 15. Whole coordinates would blur it over two
    // pixels.
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    if (bChosen) {
        painter.setPen(QPen(QColor(0x1e, 0x82, 0x32), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {{4.5, 8.5}, {7, 11}, {12, 5}};
        painter.drawPolyline(tick, 3);
    }
    // Painting has to end before the icon takes its copy of the pixmap.
    painter.end();
    return QIcon(pixmap);
}

// ---- Export ---------------------------------------------------------------------------------

CExportDlg::CExportDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName("287");
    setWindowTitle(QStringLiteral("Export "));
    auto* pLayout = new QVBoxLayout(this);
    m_pWorkList = MakeList(this, "1003");
    m_pSubmittedList = MakeList(this, "1004");
    auto* pSelectWork = MakeButton(this, "1000", "Select All");
    auto* pSelectSubmitted = MakeButton(this, "1001", "Select All");
    pLayout->addWidget(MakeAreaGroup(this, "Work Area", m_pWorkList, pSelectWork), 1);
    pLayout->addWidget(MakeAreaGroup(this, "Submitted Area", m_pSubmittedList, pSelectSubmitted), 1);
    pLayout->addWidget(new QLabel(QStringLiteral("Export to File"), this));
    auto* pFileRow = new QHBoxLayout;
    m_pFile = new QLineEdit(this);
    m_pFile->setObjectName("1267");
    SetReadOnlyLook(m_pFile);
    pFileRow->addWidget(m_pFile, 1);
    auto* pBrowse = MakeButton(this, "1268", "Browse");
    pFileRow->addWidget(pBrowse);
    pLayout->addLayout(pFileRow);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    auto* pExport = MakeButton(this, "1", "Export");
    pExport->setDefault(true);
    auto* pClose = MakeButton(this, "2", "Close");
    pButtons->addWidget(pExport);
    pButtons->addWidget(pClose);
    pLayout->addLayout(pButtons);
    resize(DialogSize(*this, 362, 281));

    // The signal carries the item, while the handlers work with indexes; row() converts, as the
    // rows follow the order of the vector.
    connect(m_pWorkList, &QListWidget::itemClicked, this, [this](QListWidgetItem* pItem) {
        OnClickWorkList(m_pWorkList->row(pItem));
    });
    connect(m_pSubmittedList, &QListWidget::itemClicked, this, [this](QListWidgetItem* pItem) {
        OnClickSubmittedList(m_pSubmittedList->row(pItem));
    });
    connect(pSelectWork, &QPushButton::clicked, this, &CExportDlg::OnSelectAllWork);
    connect(pSelectSubmitted, &QPushButton::clicked, this, &CExportDlg::OnSelectAllSubmitted);
    connect(pBrowse, &QPushButton::clicked, this, &CExportDlg::OnBrowse);
    connect(pExport, &QPushButton::clicked, this, &CExportDlg::OnOK);
    connect(pClose, &QPushButton::clicked, this, &QDialog::reject);

    // The items are loaded once, here, so the lists are complete before the dialog is shown. The
    // name is read through pNode, so each loaded item must point to a node.
    m_export.LoadItems();
    const auto name = [](const CExportItem& item) { return item.pNode->m_strName; };
    FillList(m_pWorkList, m_export.m_workItems, name);
    FillList(m_pSubmittedList, m_export.m_submittedItems, name);
}

// Called at the end of every handler that changes m_export, and the one place where the file field
// is written. A new handler must call it too, or the window keeps showing the old state.
void CExportDlg::ShowStates()
{
    ShowListStates(m_pWorkList, m_export.m_workItems);
    ShowListStates(m_pSubmittedList, m_export.m_submittedItems);
    m_pFile->setText(QString::fromStdString(m_export.m_strExportFile));
}

void CExportDlg::OnClickWorkList(int nRow)
{
    // row() gives -1 for an item that is not in the list, hence the lower bound; the upper one
    // keeps the index inside the vector. A row outside the range changes nothing.
    if (nRow >= 0 && nRow < static_cast<int>(m_export.m_workItems.size()))
        CFolderExport::Toggle(m_export.m_workItems[static_cast<std::size_t>(nRow)]);
    ShowStates();
}

void CExportDlg::OnClickSubmittedList(int nRow)
{
    if (nRow >= 0 && nRow < static_cast<int>(m_export.m_submittedItems.size()))
        CFolderExport::Toggle(m_export.m_submittedItems[static_cast<std::size_t>(nRow)]);
    ShowStates();
}

void CExportDlg::OnSelectAllWork()
{
    CFolderExport::SelectAll(m_export.m_workItems);
    ShowStates();
}

void CExportDlg::OnSelectAllSubmitted()
{
    CFolderExport::SelectAll(m_export.m_submittedItems);
    ShowStates();
}

void CExportDlg::OnBrowse()
{
    const QString current = QDir::currentPath();
    QFileDialog dlg(this, QStringLiteral("Export File"), QString::fromStdString(TempFolder()));
    dlg.setObjectName("FileSave");
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // Added only when the typed name has no suffix: "plans" becomes "plans.ZIP", while "plans.zip"
    // stays as it is.
    dlg.setDefaultSuffix(QStringLiteral("ZIP"));
    dlg.setNameFilter(QStringLiteral("Zip Files (*.Zip *.zip *.ZIP)"));
    dlg.selectFile(QString::fromLatin1(EXPORT_ZIP_DEFAULT_NAME));
    // The second test protects front() below from an empty selection. In either case the earlier
    // export file is kept.
    if (RunDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    QDir::setCurrent(current);
    m_export.m_strExportFile = dlg.selectedFiles().front().toStdString();
    ShowStates();
}

void CExportDlg::OnOK()
{
    // On false the dialog stays open with its choices and file name intact, so the user can
    // correct something and export again.
    if (m_export.OnExport())
        accept();
}

// ---- Import ---------------------------------------------------------------------------------

CImportDlg::CImportDlg(const std::string& strFile, QWidget* pParent) : QDialog(pParent)
{
    setObjectName("288");
    setWindowTitle(QStringLiteral("Import"));
    m_import.m_strFile = strFile;
    // The importer asks its questions through this dialog. Both this pointer and the one captured
    // below refer to the object that owns m_import, so they stay valid as long as the importer
    // lives.
    m_import.m_pQuestions = this;
    // ShowLog writes to m_pLog, which is created further down, so the importer must not report a
    // log change until the constructor has finished.
    m_import.m_onLogChanged = [this] { ShowLog(); };

    auto* pLayout = new QVBoxLayout(this);
    auto* pFileRow = new QHBoxLayout;
    pFileRow->addWidget(new QLabel(QStringLiteral("File"), this));
    m_pFile = new QLineEdit(QString::fromStdString(strFile), this);
    m_pFile->setObjectName("1280");
    SetReadOnlyLook(m_pFile);
    pFileRow->addWidget(m_pFile, 1);
    pLayout->addLayout(pFileRow);
    m_pWorkList = MakeList(this, "1003");
    m_pSubmittedList = MakeList(this, "1004");
    auto* pSelectWork = MakeButton(this, "1000", "Select All");
    auto* pSelectSubmitted = MakeButton(this, "1001", "Select All");
    pLayout->addWidget(MakeAreaGroup(this, "Work Area", m_pWorkList, pSelectWork), 1);
    pLayout->addWidget(MakeAreaGroup(this, "Submitted Area", m_pSubmittedList, pSelectSubmitted), 1);
    auto* pResult = new QGroupBox(QStringLiteral("Import Result"), this);
    auto* pResultLayout = new QVBoxLayout(pResult);
    m_pLog = new QPlainTextEdit(pResult);
    m_pLog->setObjectName("1281");
    SetReadOnlyLook(m_pLog);
    m_pLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pResultLayout->addWidget(m_pLog);
    pLayout->addWidget(pResult, 1);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    m_pImport = MakeButton(this, "1", "Import");
    m_pImport->setDefault(true);
    m_pClose = MakeButton(this, "2", "Close");
    pButtons->addWidget(m_pImport);
    pButtons->addWidget(m_pClose);
    pLayout->addLayout(pButtons);
    resize(DialogSize(*this, 360, 308));

    connect(m_pWorkList, &QListWidget::itemClicked, this, [this](QListWidgetItem* pItem) {
        OnClickWorkList(m_pWorkList->row(pItem));
    });
    connect(m_pSubmittedList, &QListWidget::itemClicked, this, [this](QListWidgetItem* pItem) {
        OnClickSubmittedList(m_pSubmittedList->row(pItem));
    });
    connect(pSelectWork, &QPushButton::clicked, this, &CImportDlg::OnSelectAllWork);
    connect(pSelectSubmitted, &QPushButton::clicked, this, &CImportDlg::OnSelectAllSubmitted);
    connect(m_pImport, &QPushButton::clicked, this, &CImportDlg::OnOK);
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::reject);
}

// To be called once after construction and before the dialog is shown. It is kept out of the
// constructor because opening the file can fail and a constructor has no result to return; on
// false the lists are still empty.
bool CImportDlg::OnInitDialog()
{
    if (!m_import.Open(m_import.m_strFile))
        return false;
    const auto text = [](const CImportItem& item) { return item.strText; };
    FillList(m_pWorkList, m_import.m_workItems, text);
    FillList(m_pSubmittedList, m_import.m_submittedItems, text);
    // OnOK puts this same state back after a run, so a file without items keeps the button
    // disabled.
    m_pImport->setEnabled(m_import.HasItems());
    return true;
}

void CImportDlg::ShowStates()
{
    ShowListStates(m_pWorkList, m_import.m_workItems);
    ShowListStates(m_pSubmittedList, m_import.m_submittedItems);
}

void CImportDlg::ShowLog()
{
    // Only the new lines are added: a run of many nodes appends thousands.
    const std::string& strLog = m_import.m_strLog;
    // insertPlainText writes at the cursor and replaces a selection. The user may have clicked
    // into the log since the last call, so the cursor goes to the end first.
    m_pLog->moveCursor(QTextCursor::End);
    // A log shorter than what was shown has been started afresh, so the whole text is replaced.
    // Otherwise only the tail is added: with 500 bytes shown and 620 in the log, the 120 from
    // offset 500 on. With equal lengths substr gives an empty string, and nothing is added. This
    // relies on the log otherwise growing only at its end.
    if (strLog.size() < m_nShownLog)
        m_pLog->setPlainText(QString::fromStdString(strLog));
    else
        m_pLog->insertPlainText(QString::fromStdString(strLog.substr(m_nShownLog)));
    // Counted in bytes of the std::string, not in characters of the edit, because the next call
    // uses it as an offset into that string.
    m_nShownLog = strLog.size();
    m_pLog->moveCursor(QTextCursor::End);
    m_pLog->ensureCursorVisible();
    // The run goes on in this thread and the log is its progress: painted now,
    // without running other events in the middle of the run.
    if (m_pLog->isVisible())
        m_pLog->viewport()->repaint();
}

void CImportDlg::OnClickWorkList(int nRow)
{
    if (nRow >= 0 && nRow < static_cast<int>(m_import.m_workItems.size())) {
        // A reference, so that the flip reaches the item in the vector and not a copy.
        CImportItem& item = m_import.m_workItems[static_cast<std::size_t>(nRow)];
        item.bChosen = !item.bChosen;
    }
    ShowStates();
}

void CImportDlg::OnClickSubmittedList(int nRow)
{
    if (nRow >= 0 && nRow < static_cast<int>(m_import.m_submittedItems.size())) {
        CImportItem& item = m_import.m_submittedItems[static_cast<std::size_t>(nRow)];
        item.bChosen = !item.bChosen;
    }
    ShowStates();
}

void CImportDlg::OnSelectAllWork()
{
    // Only ever sets the choice: a second click on the button does not clear the rows again.
    for (CImportItem& item : m_import.m_workItems)
        item.bChosen = true;
    ShowStates();
}

void CImportDlg::OnSelectAllSubmitted()
{
    for (CImportItem& item : m_import.m_submittedItems)
        item.bChosen = true;
    ShowStates();
}

void CImportDlg::OnOK()
{
    // Remembered rather than assumed true, because OnInitDialog may have left the button disabled.
    const bool bImportEnabled = m_pImport->isEnabled();
    // The questions are nested dialogs: no second run meanwhile.
    m_pImport->setEnabled(false);
    m_pClose->setEnabled(false);
    // Returns only when the run is over, with ShowLog and the Ask methods called on the way. The
    // dialog is not accepted afterwards, so the log stays there to be read until the user closes
    // it.
    m_import.Run();
    m_pImport->setEnabled(bImportEnabled);
    m_pClose->setEnabled(true);
}

// The outputs are written only with IDOK; after IDCANCEL they keep whatever the caller had in
// them, so the result must be checked first. "No" is an answer and not a cancel: it gives IDOK
// with *pbYes false.
int CImportDlg::AskFolder(const std::string& strText, bool* pbApplyAll, bool* pbYes)
{
    COverwriteFolderDlg dlg(strText);
    if (RunDialog(dlg) != QDialog::Accepted)
        return IDCANCEL;
    *pbApplyAll = dlg.m_bApplyAll;
    *pbYes = dlg.m_bAnswer;
    return IDOK;
}

// Follows the same contract as AskFolder, with the submission's own window.
int CImportDlg::AskSubmission(const std::string& strText, bool* pbApplyAll, bool* pbYes)
{
    COverwriteSubmissionDlg dlg(strText);
    if (RunDialog(dlg) != QDialog::Accepted)
        return IDCANCEL;
    *pbApplyAll = dlg.m_bApplyAll;
    *pbYes = dlg.m_bAnswer;
    return IDOK;
}

// Replacing the file and overwriting its attributes are independent answers, so all four
// combinations can come back. OK with neither box ticked is still IDOK, with both outputs false.
int CImportDlg::AskFile(const std::string& strText, bool* pbApplyAll, bool* pbReplace, bool* pbOverwrite)
{
    COverwriteFileDlg dlg(strText);
    if (RunDialog(dlg) != QDialog::Accepted)
        return IDCANCEL;
    *pbApplyAll = dlg.m_bApplyAll;
    *pbReplace = dlg.m_bReplace;
    *pbOverwrite = dlg.m_bOverwrite;
    return IDOK;
}

// ---- the questions --------------------------------------------------------------------------

namespace {

// The question beside its icon, as the three questions show it.
QHBoxLayout* MakeQuestionRow(QWidget* pDlg, const std::string& strText)
{
    // Made without a parent: the caller's addLayout takes ownership of the row, while the labels
    // belong to pDlg from the start.
    auto* pRow = new QHBoxLayout;
    auto* pIcon = new QLabel(pDlg);
    pIcon->setObjectName("1250");
    pIcon->setPixmap(pDlg->style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    // Keeps the icon beside the first line when the question wraps over several.
    pIcon->setAlignment(Qt::AlignTop);
    pRow->addWidget(pIcon);
    auto* pText = new QLabel(QString::fromStdString(strText), pDlg);
    pText->setObjectName("1297");
    pText->setWordWrap(true);
    // By default a label guesses whether its text is rich text; a name containing something like
    // "<b>" would then lose those characters and change the font.
    pText->setTextFormat(Qt::PlainText);
    pRow->addWidget(pText, 1);
    return pRow;
}

}  // namespace

COverwriteYesNoDlg::COverwriteYesNoDlg(const char* pszId, const QString& title, const QString& applyAllText,
                                       const std::string& strText, QWidget* pParent)
    : QDialog(pParent)
{
    setObjectName(pszId);
    setWindowTitle(title);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(MakeQuestionRow(this, strText));
    m_pApplyAll = new QCheckBox(applyAllText, this);
    m_pApplyAll->setObjectName("1236");
    pLayout->addWidget(m_pApplyAll);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    auto* pYes = new QPushButton(QStringLiteral("Yes"), this);
    pYes->setObjectName("6");
    pYes->setDefault(true);
    auto* pNo = new QPushButton(QStringLiteral("No"), this);
    pNo->setObjectName("7");
    pNo->setAutoDefault(false);
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pCancel->setObjectName("2");
    pCancel->setAutoDefault(false);
    pButtons->addWidget(pYes);
    pButtons->addWidget(pNo);
    pButtons->addWidget(pCancel);
    pLayout->addLayout(pButtons);
    connect(pYes, &QPushButton::clicked, this, [this] { OnYesNo(true); });
    connect(pNo, &QPushButton::clicked, this, [this] { OnYesNo(false); });
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The fields are set before accept(), since the Ask methods read them as soon as the dialog ends.
// Cancel goes straight to reject() and leaves both at false, even if the box was ticked.
void COverwriteYesNoDlg::OnYesNo(bool bYes)
{
    m_bAnswer = bYes;
    m_bApplyAll = m_pApplyAll->isChecked();
    accept();
}

COverwriteFolderDlg::COverwriteFolderDlg(const std::string& strText, QWidget* pParent)
    : COverwriteYesNoDlg("289", QStringLiteral("Overwrite Folder"), QStringLiteral("Apply to all folders"), strText,
                         pParent)
{
    // Done here and not in the shared base, as each question has a size of its own; by now the
    // base constructor has built the contents.
    resize(DialogSize(*this, 247, 81));
}

COverwriteSubmissionDlg::COverwriteSubmissionDlg(const std::string& strText, QWidget* pParent)
    : COverwriteYesNoDlg("291", QStringLiteral("Overwrite Submission"), QStringLiteral("Apply to all Submissions"),
                         strText, pParent)
{
    resize(DialogSize(*this, 248, 82));
}

COverwriteFileDlg::COverwriteFileDlg(const std::string& strText, QWidget* pParent) : QDialog(pParent)
{
    setObjectName("290");
    setWindowTitle(QStringLiteral("Overwrite File"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(MakeQuestionRow(this, strText));
    // Each row holds the address of a member pointer, through which the loop stores the box it
    // creates. The order of the rows is the order on screen, and a box left out here would leave
    // its member unset for the OK handler.
    const struct {
        QCheckBox** ppBox;
        const char* pszId;
        const char* pszText;
    } boxes[] = {{&m_pReplace, "1298", "Replace Physical File"},
                 {&m_pOverwrite, "1238", "Overwrite File Attributes"},
                 {&m_pApplyAll, "1236", "Apply to all files"}};
    for (const auto& box : boxes) {
        *box.ppBox = new QCheckBox(QString::fromLatin1(box.pszText), this);
        (*box.ppBox)->setObjectName(box.pszId);
        pLayout->addWidget(*box.ppBox);
    }
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName("1");
    pOk->setDefault(true);
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pCancel->setObjectName("2");
    pCancel->setAutoDefault(false);
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    pLayout->addLayout(pButtons);
    // Copies all three boxes before accept(), for AskFile to read once the dialog has ended. After
    // Cancel the fields keep their initial false.
    connect(pOk, &QPushButton::clicked, this, [this] {
        m_bReplace = m_pReplace->isChecked();
        m_bOverwrite = m_pOverwrite->isChecked();
        m_bApplyAll = m_pApplyAll->isChecked();
        accept();
    });
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(DialogSize(*this, 246, 103));
}

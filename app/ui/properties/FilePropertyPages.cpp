/*
 * Connects four property pages to the nodes they show. A constructor only makes controls, named by
 * number; OnInitPage later copies the node's values into them, and a null node leaves them empty.
 * Two pages write back in OnOK by reading their controls, so OnInitPage has to have run before it:
 * the General page of a work file puts its remarks into the node, and the Dependency page hands
 * the ids of its left list to CDependencyGroupEdit. The two pages for submitted items keep no
 * control pointers and look controls up by name, so the numbers in constructor and OnInitPage must
 * agree.
 */
#include "FilePropertyPages.h"

#include "AppConfig.h"
#include "DialogRunner.h"
#include "frame/Pictures.h"
#include "dialogs/RecipientDlgs.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionDoc.h"
#include "ReadOnlyLook.h"
#include "workarea/ProjectDoc.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kListWidth = 250;

// Node strings are read as UTF-8, which is also what toStdString writes in OnOK, so remarks
// survive the round trip.
QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The number becomes the object name, by which the submitted pages find the line again. The parent
// owns the control.
QLineEdit* ReadOnlyLine(QWidget* pParent, const char* pszId)
{
    auto* pEdit = new QLineEdit(pParent);
    pEdit->setObjectName(QString::fromLatin1(pszId));
    SetReadOnlyLook(pEdit);
    return pEdit;
}

QPlainTextEdit* MultiLine(QWidget* pParent, const char* pszId, bool bReadOnly)
{
    auto* pEdit = new QPlainTextEdit(pParent);
    pEdit->setObjectName(QString::fromLatin1(pszId));
    if (bReadOnly)
        SetReadOnlyLook(pEdit);
    // Room for three lines of text plus 12 pixels: a line spacing of 16 gives 16 * 3 + 12 = 60.
    // The height is fixed, so longer text scrolls.
    pEdit->setFixedHeight(pEdit->fontMetrics().lineSpacing() * 3 + 12);
    return pEdit;
}

// A label gets a number only when OnInitPage has to find it again to hide it; the others stay
// unnamed.
QLabel* Label(QWidget* pParent, const QString& text, const char* pszId = nullptr)
{
    auto* pLabel = new QLabel(text, pParent);
    // Without this, Qt would guess from the text whether to show it as rich text.
    pLabel->setTextFormat(Qt::PlainText);
    if (pszId != nullptr)
        pLabel->setObjectName(QString::fromLatin1(pszId));
    return pLabel;
}

// A row of a grid: the label, then the control.
void AddRow(QGridLayout* pGrid, QLabel* pLabel, QWidget* pControl)
{
    // Read once, before either widget is added: adding the label makes the grid one row longer,
    // and a second read would put the control a row below its label.
    const int nRow = pGrid->rowCount();
    pGrid->addWidget(pLabel, nRow, 0, Qt::AlignTop);
    pGrid->addWidget(pControl, nRow, 1);
}

QTreeWidget* FileList(QWidget* pParent, const char* pszId, const QString& heading)
{
    auto* pList = new QTreeWidget(pParent);
    pList->setObjectName(QString::fromLatin1(pszId));
    pList->setRootIsDecorated(false);
    // Several rows can be selected, and Move then takes them in one go.
    pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pList->setHeaderLabels({heading});
    pList->header()->resizeSection(0, kListWidth);
    // The column fits without scrolling sideways.
    pList->setMinimumWidth(kListWidth + 2 * pList->frameWidth() + pList->verticalScrollBar()->sizeHint().width());
    return pList;
}

void AddFileRow(QTreeWidget* pList, const CDependRow& row)
{
    auto* pItem = new QTreeWidgetItem(pList, {Text(row.strText)});
    // The node id travels with the item, so it is still there after Move has put the row into the
    // other list; RowIds reads it back from the same role.
    pItem->setData(0, Qt::UserRole, row.nNodeId);
}

}  // namespace

// ---- the work file's General page ---------------------------------------------------------------

CProjDocPropGeneralPage::CProjDocPropGeneralPage(CProjectDoc* pFile, QWidget* pParent)
    : CPropertyPage("161", QStringLiteral("General"), pParent), m_pFile(pFile)
{
    auto* pGrid = new QGridLayout(this);
    m_pLocation = MultiLine(this, "1085", true);
    AddRow(pGrid, Label(this, QStringLiteral("Location")), m_pLocation);
    m_pFileName = ReadOnlyLine(this, "1082");
    AddRow(pGrid, Label(this, QStringLiteral("File Name")), m_pFileName);
    m_pComments = MultiLine(this, "1086", false);
    AddRow(pGrid, Label(this, QStringLiteral("Comments")), m_pComments);
    // Kept as a member because OnInitPage shows or hides it together with its field.
    m_pRecipientLabel = Label(this, QStringLiteral("Recipient"), "1288");
    m_pRecipient = ReadOnlyLine(this, "1189");
    AddRow(pGrid, m_pRecipientLabel, m_pRecipient);
    auto* pTemplate = new QGroupBox(QStringLiteral("Template"), this);
    auto* pTemplateGrid = new QGridLayout(pTemplate);
    m_pTemplate = ReadOnlyLine(pTemplate, "1188");
    pTemplateGrid->addWidget(Label(pTemplate, QStringLiteral("File Name")), 0, 0);
    pTemplateGrid->addWidget(m_pTemplate, 0, 1);
    m_pPicture = new QLabel(pTemplate);
    m_pPicture->setObjectName("1198");
    m_pPicture->setPixmap(RenderPicture("bitmaps/210", QSize(32, 32)));
    m_pPicture->setToolTip(QStringLiteral("The template has a newer revision"));
    pTemplateGrid->addWidget(m_pPicture, 0, 2);
    pGrid->addWidget(pTemplate, pGrid->rowCount(), 0, 1, 2);
    // The stretch goes to a row after the last used one, which takes the spare height and keeps
    // the controls together at the top.
    pGrid->setRowStretch(pGrid->rowCount(), 1);
}

void CProjDocPropGeneralPage::OnInitPage()
{
    if (m_pFile == nullptr)
        return;
    // With recipients switched off, label and field are hidden and the names are not asked for.
    const bool bRecipients = GetWorkConfig().IsRecipientOn();
    m_pRecipientLabel->setVisible(bRecipients);
    m_pRecipient->setVisible(bRecipients);
    m_pFileName->setText(Text(m_pFile->m_strName));
    m_pComments->setPlainText(Text(m_pFile->m_strRemarks));
    m_pLocation->setPlainText(Text(m_pFile->GetPath(true)));
    if (bRecipients)
        m_pRecipient->setText(Text(m_pFile->GetRecipientNames()));
    m_pTemplate->setText(Text(m_pFile->GetOrgFileName()));
    // The picture is a warning: it appears when IsUpToDate is false.
    m_pPicture->setVisible(!m_pFile->IsUpToDate());
    // The remarks of a file on its way to the service stay as they are.
    if (m_pFile->GetCurrentSub() != 0)
        SetReadOnlyLook(m_pComments);
}

void CProjDocPropGeneralPage::OnOK()
{
    // The read-only state that OnInitPage may have set is the gate here, so the remarks of a file
    // with a current submission are not written back. Just the node's string is set.
    if (m_pFile != nullptr && !m_pComments->isReadOnly())
        m_pFile->m_strRemarks = m_pComments->toPlainText().toStdString();
}

// ---- the work file's Dependency page ------------------------------------------------------------

CFileDependPropPage::CFileDependPropPage(CProjectDoc* pFile, QWidget* pParent)
    : CPropertyPage("179", QStringLiteral("Dependency"), pParent), m_pFile(pFile), m_edit(pFile)
{
    auto* pLayout = new QVBoxLayout(this);
    auto* pGrid = new QGridLayout;
    m_pFileName = ReadOnlyLine(this, "1152");
    AddRow(pGrid, Label(this, QStringLiteral("File Name")), m_pFileName);
    m_pFolder = ReadOnlyLine(this, "1166");
    AddRow(pGrid, Label(this, QStringLiteral("Folder")), m_pFolder);
    pLayout->addLayout(pGrid);
    auto* pFiles = new QGroupBox(QStringLiteral("Files"), this);
    auto* pRow = new QHBoxLayout(pFiles);
    m_pLeft = FileList(pFiles, "1168", QStringLiteral("Linked"));
    m_pRight = FileList(pFiles, "1167", QStringLiteral("Avaliable"));
    auto* pButtons = new QVBoxLayout;
    m_pAdd = new QPushButton(QStringLiteral("Add <<"), pFiles);
    m_pAdd->setObjectName("1153");
    m_pRemove = new QPushButton(QStringLiteral("Remove >>"), pFiles);
    m_pRemove->setObjectName("1147");
    pButtons->addStretch(1);
    pButtons->addWidget(m_pAdd);
    pButtons->addWidget(m_pRemove);
    pButtons->addStretch(1);
    pRow->addWidget(m_pLeft);
    pRow->addLayout(pButtons);
    pRow->addWidget(m_pRight);
    pLayout->addWidget(pFiles, 1);
    // Both buttons share Move with the lists swapped: Add goes from right to left, Remove from
    // left to right.
    connect(m_pAdd, &QPushButton::clicked, this, [this] { Move(m_pRight, m_pLeft); });
    connect(m_pRemove, &QPushButton::clicked, this, [this] { Move(m_pLeft, m_pRight); });
}

void CFileDependPropPage::OnInitPage()
{
    if (m_pFile == nullptr)
        return;
    m_pFileName->setText(Text(m_pFile->m_strFileName));
    // Must come before the folder, the two lists and IsOutstanding are read, since Fill is what
    // sets them.
    m_edit.Fill();
    m_pFolder->setText(Text(m_edit.m_strFolder));
    for (const CDependRow& row : m_edit.m_left)
        AddFileRow(m_pLeft, row);
    for (const CDependRow& row : m_edit.m_right)
        AddFileRow(m_pRight, row);
    // With both buttons off, the lists of an outstanding file stay as Fill gave them.
    m_pAdd->setEnabled(!m_edit.IsOutstanding());
    m_pRemove->setEnabled(!m_edit.IsOutstanding());
}

// Reads the widget and not the vectors of m_edit, because Move changes just the widget's rows.
std::vector<int> CFileDependPropPage::RowIds(const QTreeWidget* pList)
{
    std::vector<int> ids;
    for (int i = 0; i < pList->topLevelItemCount(); ++i)
        ids.push_back(pList->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return ids;
}

// Moves items between the widgets; m_left and m_right of m_edit keep what Fill put there. The
// index advances only past a row that stays, because taking a row shifts the next one into its
// place. With rows A, B, C and the last two selected, A is passed, B is taken at index 1, then C
// at index 1 as well, and the other list ends with B, C.
void CFileDependPropPage::Move(QTreeWidget* pFrom, QTreeWidget* pTo)
{
    // In list order: selected rows go to the end of the other list.
    for (int i = 0; i < pFrom->topLevelItemCount();) {
        QTreeWidgetItem* pItem = pFrom->topLevelItem(i);
        if (!pItem->isSelected()) {
            ++i;
            continue;
        }
        // The list gives up ownership of the item here and the other list takes it over below, so
        // the item must not be dropped in between.
        pFrom->takeTopLevelItem(i);
        pItem->setSelected(false);
        pTo->addTopLevelItem(pItem);
    }
}

void CFileDependPropPage::OnOK()
{
    // The rows as they stand now are the wanted group. The question runs inside Store, and the
    // dialog gets the address of Store's own list, not a copy. The result is kept for Stored(), as
    // OnOK returns nothing.
    m_bStored = m_edit.Store(RowIds(m_pLeft), [this](::CRecipientList& list) {
        CSetFileRecipientDlg dlg(this);
        dlg.m_pRecipients = &list;
        // However it closes, the list it leaves is the group's.
        RunDialog(dlg);
    });
}

// ---- the submitted file's page ------------------------------------------------------------------

CSubmDocPropGeneralPage::CSubmDocPropGeneralPage(CSubmissionDoc* pFile, QWidget* pParent)
    : CPropertyPage("175", QStringLiteral("General"), pParent), m_pFile(pFile)
{
    // No pointers are kept: the numbers given here are what OnInitPage searches for.
    auto* pGrid = new QGridLayout(this);
    AddRow(pGrid, Label(this, QStringLiteral("File Name")), ReadOnlyLine(this, "1082"));
    AddRow(pGrid, Label(this, QStringLiteral("Comments")), MultiLine(this, "1086", true));
    AddRow(pGrid, Label(this, QStringLiteral("Location")), MultiLine(this, "1085", true));
    AddRow(pGrid, Label(this, QStringLiteral("Recipient"), "1288"), ReadOnlyLine(this, "1189"));
    AddRow(pGrid, Label(this, QStringLiteral("Template")), ReadOnlyLine(this, "1195"));
    pGrid->setRowStretch(pGrid->rowCount(), 1);
}

void CSubmDocPropGeneralPage::OnInitPage()
{
    if (m_pFile == nullptr)
        return;
    const bool bRecipients = GetWorkConfig().IsRecipientOn();
    // The results of findChild are used unchecked, so number and control type must match what the
    // constructor made; a row removed there needs its lookups removed here.
    findChild<QLabel*>("1288")->setVisible(bRecipients);
    findChild<QLineEdit*>("1189")->setVisible(bRecipients);
    findChild<QLineEdit*>("1082")->setText(Text(m_pFile->m_strName));
    findChild<QPlainTextEdit*>("1086")->setPlainText(Text(m_pFile->m_strRemarks));
    findChild<QPlainTextEdit*>("1085")->setPlainText(Text(m_pFile->GetPath(true)));
    if (bRecipients)
        findChild<QLineEdit*>("1189")->setText(Text(m_pFile->GetRecipientNames()));
    findChild<QLineEdit*>("1195")->setText(Text(m_pFile->GetOrgFileName()));
}

// ---- the submission's page ----------------------------------------------------------------------

CSubmPropGeneralPage::CSubmPropGeneralPage(CSubmission* pSubmission, QWidget* pParent)
    : CPropertyPage("162", QStringLiteral("General"), pParent), m_pSubmission(pSubmission)
{
    auto* pGrid = new QGridLayout(this);
    AddRow(pGrid, Label(this, QStringLiteral("Submission Number")), ReadOnlyLine(this, "1087"));
    // The three labels with a number are those that OnInitPage may hide along with their fields.
    AddRow(pGrid, Label(this, QStringLiteral("Project Reference"), "1289"), ReadOnlyLine(this, "1088"));
    AddRow(pGrid, Label(this, QStringLiteral("Submission Type")), ReadOnlyLine(this, "1275"));
    AddRow(pGrid, Label(this, QStringLiteral("Submission Date")), ReadOnlyLine(this, "1276"));
    AddRow(pGrid, Label(this, QStringLiteral("Submission User Id")), ReadOnlyLine(this, "1058"));
    AddRow(pGrid, Label(this, QStringLiteral("Last Submission"), "1268"), ReadOnlyLine(this, "1091"));
    AddRow(pGrid, Label(this, QStringLiteral("Reply To"), "1267"), ReadOnlyLine(this, "1269"));
    pGrid->setRowStretch(pGrid->rowCount(), 1);
}

void CSubmPropGeneralPage::OnInitPage()
{
    if (m_pSubmission == nullptr)
        return;
    // Both lookups give null for a number the constructor did not use, or one that belongs to
    // another type of control.
    auto line = [this](const char* pszId) { return findChild<QLineEdit*>(QString::fromLatin1(pszId)); };
    auto label = [this](const char* pszId) { return findChild<QLabel*>(QString::fromLatin1(pszId)); };
    line("1087")->setText(Text(m_pSubmission->m_strName));
    const bool bProjects = GetWorkConfig().IsProjectOn();
    label("1289")->setVisible(bProjects);
    line("1088")->setVisible(bProjects);
    // A submission without a parent keeps the field visible but empty.
    if (bProjects && m_pSubmission->m_pParent != nullptr)
        line("1088")->setText(Text(m_pSubmission->m_pParent->m_strName));
    line("1275")->setText(Text(m_pSubmission->GetTypeText()));
    line("1276")->setText(Text(m_pSubmission->m_dtSubDate.Format("%d-%m-%Y %H:%M:%S")));
    line("1058")->setText(Text(m_pSubmission->GetLastSubUser()));
    const int nType = m_pSubmission->m_nSubType;
    // A submission has neither; a resubmission shows what it resubmits but
    // replies to nothing; another type keeps both shown and empty.
    const bool bLastSub = nType != SUBMISSION_TYPE_SUBMISSION;
    const bool bReplyTo = nType != SUBMISSION_TYPE_SUBMISSION && nType != SUBMISSION_TYPE_RESUBMISSION;
    label("1268")->setVisible(bLastSub);
    line("1091")->setVisible(bLastSub);
    label("1267")->setVisible(bReplyTo);
    line("1269")->setVisible(bReplyTo);
    // The texts follow a narrower rule than the visibility: a correspondence fills both fields, a
    // resubmission just this one.
    if (nType == SUBMISSION_TYPE_CORRESPONDENCE || nType == SUBMISSION_TYPE_RESUBMISSION)
        line("1091")->setText(Text(m_pSubmission->GetLastSubRef()));
    if (nType == SUBMISSION_TYPE_CORRESPONDENCE)
        line("1269")->setText(Text(m_pSubmission->GetCorrReplyNo()));
}

/*
 * Lets the user choose recipients for work files, thin out the recipients of a file group, and
 * enter the numbers for a correspondence. Callers fill public members after construction and
 * before the run; the first show turns them into rows, and OK writes the answers back to members.
 * In both recipient dialogs a mouse click and the space key meet in OnClickRow, which asks a rules
 * object for the new state and then draws it, so the check marks are only a picture of that
 * object. The correspondence dialog takes its offers from the document's submitted tree but
 * accepts typed numbers as well. Cancelling leaves the caller's data as it was.
 */
#include "RecipientDlgs.h"

#include "AppConfig.h"
#include "DialogRunner.h"
#include "Dialogs.h"
#include "Node.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "submitted/Submission.h"
#include "workarea/Project.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectNode.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace {

// Typed text becomes capitals as it is typed, at most 25 characters.
class CUpperValidator final : public QValidator {
public:
    explicit CUpperValidator(QObject* pParent) : QValidator(pParent) {}
    State validate(QString& input, int&) const override
    {
        // input is a reference, so the line edit takes over the capitals written here.
        input = input.toUpper();
        // The length is tested after the change to capitals because that can lengthen the text: 24
        // letters and a "ß" are 25 characters, but become 26 with "SS". Invalid makes the line
        // edit refuse the change.
        return input.size() <= CORRESPONDENCE_MAX_CHARS ? Acceptable : Invalid;
    }
};

QListWidget* MakeRecipientList(QDialog* pDialog)
{
    auto* pList = new QListWidget(pDialog);
    pList->setObjectName("1149");
    pList->setViewMode(QListView::ListMode);
    pList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The dialog sees the list's events first, which is how its eventFilter catches the space key.
    pList->installEventFilter(pDialog);
    return pList;
}

// Appends the row, so rows stand in the order of the calls, and the dialogs use the row number as
// an index into their own data. The list owns the item.
QListWidgetItem* AddRecipientRow(QListWidget* pList, const std::string& strId, Qt::CheckState state)
{
    auto* pItem = new QListWidgetItem(QString::fromStdString(CRecipient(strId).GetName()), pList);
    pItem->setData(Qt::UserRole, QString::fromStdString(strId));
    // The check box shows the rules' state; Qt must not change it by itself.
    pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Setting a state is enough to make the check box appear, even though the flags above do not
    // let the user toggle it.
    pItem->setCheckState(state);
    return pItem;
}

// Space on the current row acts as a click on it.
bool IsSpaceOnRow(QListWidget* pList, QObject* pWatched, QEvent* pEvent)
{
    if (pWatched != pList || pEvent->type() != QEvent::KeyPress)
        return false;
    // currentRow is -1 while no row is current, and the key then goes on to the list as usual.
    return static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Space && pList->currentRow() >= 0;
}

}  // namespace

// ---- Set Recipients -------------------------------------------------------------------------------

CSetRecipientsDlg::CSetRecipientsDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName("151");
    setWindowTitle(QStringLiteral("Set Recipients"));
    CRecipientList recipients;
    CPalodinDoc::GetAllRecipients(recipients);
    // The ids are copied out before FreeRecipientList, so nothing here depends on the recipient
    // objects afterwards.
    for (const CRecipient* pRecipient : recipients)
        m_ids.push_back(pRecipient->m_strRecipientId);
    FreeRecipientList(recipients);
    // Sized to match m_ids: byte i belongs to recipient i. A caller that puts in its own states
    // must keep that size and order.
    m_bytes.assign(m_ids.size(), 0);

    auto* pLayout = new QVBoxLayout(this);
    m_pList = MakeRecipientList(this);
    pLayout->addWidget(m_pList);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->button(QDialogButtonBox::Ok)->setObjectName("1");
    pButtons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CSetRecipientsDlg::OnOK);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pList, &QListWidget::itemClicked, this, [this](QListWidgetItem* pItem) { OnClickRow(m_pList->row(pItem)); });
    resize(260, 240);
}

CSetRecipientsDlg::~CSetRecipientsDlg() = default;

// The rows are built on the first show only, since the caller fills m_bytes after the constructor.
// Doing it again would add every row a second time.
void CSetRecipientsDlg::showEvent(QShowEvent* pEvent)
{
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(pEvent);
}

void CSetRecipientsDlg::OnInitDialog()
{
    m_pStates = std::make_unique<CRecipientStates>(m_ids);
    m_pStates->StartRows(m_bytes);
    // The cast relies on the state numbers matching Qt's: 0 is unchecked, 1 partially checked and
    // 2 checked. A recipient that only some of the files have therefore starts with the partial
    // mark.
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        AddRecipientRow(m_pList, m_ids[i], static_cast<Qt::CheckState>(m_pStates->State(i)));
}

// Returning true keeps the key from the list, so one press of space counts as one click and is not
// also handled by the list.
bool CSetRecipientsDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (IsSpaceOnRow(m_pList, pWatched, pEvent)) {
        OnClickRow(m_pList->currentRow());
        return true;
    }
    return QDialog::eventFilter(pWatched, pEvent);
}

// Does nothing before the first show, when there are no states yet, or for a row out of range. The
// next state is decided by Click; this method only draws what it returns.
void CSetRecipientsDlg::OnClickRow(int nRow)
{
    if (!m_pStates || nRow < 0 || static_cast<std::size_t>(nRow) >= m_pStates->Size())
        return;
    const unsigned char nState = m_pStates->Click(static_cast<std::size_t>(nRow));
    m_pList->item(nRow)->setCheckState(static_cast<Qt::CheckState>(nState));
}

// The same bytes change their meaning here: 2 goes in as "all files have it" and comes out as
// "remove". After a cancel they are still the caller's states, so the result must be checked
// before they are read as answers.
void CSetRecipientsDlg::OnOK()
{
    if (m_pStates)
        m_bytes = m_pStates->Answers();
    accept();
}

// ---- Set File Recipient ----------------------------------------------------------------------------

CSetFileRecipientDlg::CSetFileRecipientDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName("229");
    setWindowTitle(QStringLiteral("Set File Recipient"));
    auto* pLayout = new QVBoxLayout(this);
    m_pList = MakeRecipientList(this);
    pLayout->addWidget(m_pList);
    auto* pText = new QLabel(QString::fromLatin1(FILE_RECIPIENT_TEXT), this);
    // Plain text keeps the line break in the message and stops Qt from guessing at rich text.
    pText->setTextFormat(Qt::PlainText);
    pLayout->addWidget(pText);
    // There is only an OK button, but Escape still rejects the dialog, and the caller's list then
    // stays untouched.
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    pButtons->button(QDialogButtonBox::Ok)->setObjectName("1");
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CSetFileRecipientDlg::OnOK);
    connect(m_pList, &QListWidget::itemClicked, this, [this](QListWidgetItem* pItem) { OnClickRow(m_pList->row(pItem)); });
    resize(300, 240);
}

void CSetFileRecipientDlg::showEvent(QShowEvent* pEvent)
{
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(pEvent);
}

void CSetFileRecipientDlg::OnInitDialog()
{
    // A missing list counts as zero rows, so the dialog still opens, empty, and OK changes
    // nothing.
    const std::size_t nRows = m_pRecipients != nullptr ? m_pRecipients->size() : 0;
    m_pTicks = std::make_unique<CFileRecipientTicks>(nRows);
    if (m_pRecipients == nullptr)
        return;
    // A null entry still gets a row, with an empty id, so that row numbers keep matching positions
    // in the list. Each row starts ticked.
    for (const CRecipient* pRecipient : *m_pRecipients)
        AddRecipientRow(m_pList, pRecipient != nullptr ? pRecipient->m_strRecipientId : std::string(), Qt::Checked);
}

bool CSetFileRecipientDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (IsSpaceOnRow(m_pList, pWatched, pEvent)) {
        OnClickRow(m_pList->currentRow());
        return true;
    }
    return QDialog::eventFilter(pWatched, pEvent);
}

// Here a row is simply ticked or not; the partial mark of Set Recipients does not occur.
void CSetFileRecipientDlg::OnClickRow(int nRow)
{
    if (!m_pTicks || nRow < 0 || static_cast<std::size_t>(nRow) >= m_pTicks->Size())
        return;
    const bool bTicked = m_pTicks->Click(static_cast<std::size_t>(nRow));
    m_pList->item(nRow)->setCheckState(bTicked ? Qt::Checked : Qt::Unchecked);
}

// Deletes the unticked recipients and takes them out of the caller's list, so pointers to them are
// invalid after OK. The list must not change while the dialog is open, because rows are matched to
// it by position.
void CSetFileRecipientDlg::OnOK()
{
    if (m_pRecipients != nullptr && m_pTicks) {
        std::size_t nRow = 0;
        // nRow counts the original rows and moves on after an erase too. With A, B, C and row 1
        // unticked, B is erased, the iterator already stands on C, and nRow becomes 2, which is
        // C's row.
        for (auto it = m_pRecipients->begin(); it != m_pRecipients->end(); ++nRow) {
            if (nRow < m_pTicks->Size() && !m_pTicks->IsTicked(nRow)) {
                delete *it;
                it = m_pRecipients->erase(it);
            } else {
                ++it;
            }
        }
    }
    accept();
}

// ---- Set Correspondence ----------------------------------------------------------------------------

CSetCorrespondenceDlg::CSetCorrespondenceDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName("297");
    setWindowTitle(QStringLiteral("Set Correspondence"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("Base on Reference *"), this));
    m_pCombo = new QComboBox(this);
    m_pCombo->setObjectName("1181");
    // This must come before the lineEdit() calls below, since a combo box has a line edit only
    // while it is editable.
    m_pCombo->setEditable(true);
    // Typed text stays out of the drop-down list when Enter is pressed.
    m_pCombo->setInsertPolicy(QComboBox::NoInsert);
    m_pCombo->lineEdit()->setMaxLength(CORRESPONDENCE_MAX_CHARS);
    m_pCombo->lineEdit()->setValidator(new CUpperValidator(m_pCombo));
    pLayout->addWidget(m_pCombo);
    pLayout->addWidget(new QLabel(QStringLiteral("(e.g. ZU20050101-00001)"), this));
    pLayout->addWidget(new QLabel(QStringLiteral("Reply To"), this));
    m_pReplyTo = new QLineEdit(this);
    m_pReplyTo->setObjectName("1259");
    m_pReplyTo->setMaxLength(CORRESPONDENCE_MAX_CHARS);
    m_pReplyTo->setValidator(new CUpperValidator(m_pReplyTo));
    pLayout->addWidget(m_pReplyTo);
    pLayout->addWidget(new QLabel(QStringLiteral("(e.g. CA20050101-00002)"), this));
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->button(QDialogButtonBox::Ok)->setObjectName("1");
    pButtons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CSetCorrespondenceDlg::OnOK);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(280, 200);
}

// Filling waits for the first show because m_nodes is set after construction.
void CSetCorrespondenceDlg::showEvent(QShowEvent* pEvent)
{
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(pEvent);
}

// Gives an empty list, not an error, when the document, its submitted area or the first node is
// missing. Nodes after the first have no influence on the result.
std::vector<std::string> CSetCorrespondenceDlg::OfferedNumbers(const std::vector<CProjectNode*>& nodes)
{
    std::vector<std::string> numbers;
    CPalodinDoc* pDoc = GetWorkDocument();
    if (pDoc == nullptr || pDoc->m_pSubmittedArea == nullptr || nodes.empty() || nodes.front() == nullptr)
        return numbers;
    CNode* pParent = pDoc->m_pSubmittedArea;
    // With projects on, the search moves down to the child named after the first node's project. A
    // node without a project, or a project with nothing submitted, ends in a null parent and so
    // offers nothing.
    if (GetWorkConfig().IsProjectOn()) {
        CProject* pProject = nodes.front()->GetProject();
        pParent = pProject != nullptr ? pParent->FindChild(pProject->m_strName) : nullptr;
    }
    if (pParent == nullptr)
        return numbers;
    // Only direct children are looked at. The cast skips nodes that are not submissions, and the
    // subtype test then leaves out the other kinds of submission.
    for (CNode* pChild = pParent->m_pFirstChild; pChild != nullptr; pChild = pChild->m_pNextSibling) {
        const auto* pSubmission = dynamic_cast<const CSubmission*>(pChild);
        if (pSubmission != nullptr && pSubmission->m_nSubType == SUBMISSION_TYPE_SUBMISSION)
            numbers.push_back(pChild->m_strName);
    }
    return numbers;
}

void CSetCorrespondenceDlg::OnInitDialog()
{
    QStringList numbers;
    for (const std::string& strNumber : OfferedNumbers(m_nodes))
        numbers << QString::fromStdString(strNumber);
    numbers.sort(Qt::CaseInsensitive);
    m_pCombo->addItems(numbers);
    // Adding items to an empty combo box selects the first one. Clearing index and text makes the
    // user choose, as OK would otherwise accept that first number unnoticed.
    m_pCombo->setCurrentIndex(-1);
    m_pCombo->setEditText(QString());
}

// A number that is empty or only spaces brings the message and leaves the dialog open. The number
// need not be one of those offered, and the reply-to field may stay empty.
void CSetCorrespondenceDlg::OnOK()
{
    const std::string strNumber = m_pCombo->currentText().toStdString();
    if (Trim(strNumber).empty()) {
        ShowMessage(RECIPIENT_E8131_TEXT, MB_OK);
        return;
    }
    m_strSubmissionNo = strNumber;
    m_strReplyTo = m_pReplyTo->text().toStdString();
    accept();
}

// ---- the core's entry ----------------------------------------------------------------------------

int CQtWorkspaceDialogs::RunSetCorrespondenceDlg(const std::vector<CProjectFolder*>& folders, std::string* pBaseRef,
                                                 std::string* pReplyToNo)
{
    CSetCorrespondenceDlg dlg;
    // The folders are stored as their base class, which is what m_nodes holds; the dialog does not
    // own them.
    dlg.m_nodes.assign(folders.begin(), folders.end());
    if (RunDialog(dlg) != QDialog::Accepted)
        return IDCANCEL;
    // Either output may be null when the caller does not want it. On cancel neither is written.
    if (pBaseRef != nullptr)
        *pBaseRef = dlg.m_strSubmissionNo;
    if (pReplyToNo != nullptr)
        *pReplyToNo = dlg.m_strReplyTo;
    return IDOK;
}

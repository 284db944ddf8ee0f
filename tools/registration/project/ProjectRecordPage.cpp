/*
 * Runs the cycle of loading a record from a list into entry fields, checking it and storing it
 * back, while derived pages supply the fields, columns and checks. A row click and Save as New
 * both end in OnUpdate, which loads or stores depending on the caption of the Update button. The
 * list's current row links the fields to a record, and CheckFields is the one place that guards
 * and empties them. m_bExchange marks the moment from which the list, not the table, is read. A
 * derived page has to call CreateRecordControls before OnInitDialog runs.
 */
#include "ProjectRecordPage.h"

#include "HoverIconButton.h"
#include "ListFunctions.h"
#include "ProjectPageSupport.h"
#include "Prompter.h"
#include "SortListCtrl.h"
#include "UikitModule.h"
#include "XLVSdk.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

namespace {

// These captions are also the state of the button: OnUpdate compares the text with kModify to
// choose between loading and storing, so the two must stay different.
const QString kUpdate = QStringLiteral("Update");
const QString kModify = QStringLiteral("Modify");

// The blue of the Update button's caption, in its three text colours.
constexpr COLORREF kBlue = RGB(0, 0, 255);

}  // namespace

// The table is kept by reference, so it has to outlive the page.
CProjectRecordPage::CProjectRecordPage(CToolTipProvider* pProvider, int nIDTemplate, CRecordTable& table,
                                       int nListId)
    : CToolTipPropertyPage(pProvider, nIDTemplate), m_recordTable(table), m_nListId(nListId)
{
    projectpage::EnsureProjectIcons();
}

CProjectRecordPage::~CProjectRecordPage() = default;

void CProjectRecordPage::CreateRecordControls(const QRect& list, int buttonsTop)
{
    auto button = [this, buttonsTop](int id, const QString& text, int x, int width) {
        auto* b = new CHoverIconButton(text, this);
        SetDlgCtrlID(b, id);
        b->setGeometry(MapDialogRect(x, buttonsTop, width, 14));
        b->setAutoDefault(false);
        return b;
    };
    // Each x is the previous one plus its width and a gap of 4 units: 0, 54, 108 and 162 from the
    // left edge of the list.
    m_pReset = button(IDC_RESET, QStringLiteral("Reset"), list.x(), 50);
    m_pDelete = button(IDC_DELETE, QStringLiteral("Delete"), list.x() + 54, 50);
    m_pUpdate = button(IDC_UPDATE, kUpdate, list.x() + 108, 50);
    m_pSaveAsNew = button(IDC_SAVE_AS_NEW, QStringLiteral("Save as New"), list.x() + 162, 62);

    m_pList = new CSortListCtrl(this);
    SetDlgCtrlID(m_pList, m_nListId);
    m_pList->setGeometry(MapDialogRect(list));

    connect(m_pReset, &QAbstractButton::clicked, this, &CProjectRecordPage::OnReset);
    connect(m_pDelete, &QAbstractButton::clicked, this, &CProjectRecordPage::OnDelete);
    connect(m_pUpdate, &QAbstractButton::clicked, this, &CProjectRecordPage::OnUpdate);
    connect(m_pSaveAsNew, &QAbstractButton::clicked, this, &CProjectRecordPage::OnSaveAsNew);
    connect(m_pList, &QTreeWidget::itemClicked, this, &CProjectRecordPage::OnItemClicked);
    connect(m_pList, &QTreeWidget::itemActivated, this, &CProjectRecordPage::OnItemClicked);
}

bool CProjectRecordPage::OnInitDialog()
{
    const bool result = CToolTipPropertyPage::OnInitDialog();
    int column = 0;
    for (const CColumn& c : Columns())
        m_pList->InsertColumn(column++, QString::fromLatin1(c.heading), LVCFMT_LEFT, c.width);
    const std::pair<CHoverIconButton*, int> icons[] = {
        {m_pReset, 176}, {m_pDelete, 173}, {m_pUpdate, 181}, {m_pSaveAsNew, 172}};
    for (const auto& [button, icon] : icons) {
        button->SetIcon(icon, 0);
        button->SetFlat(true, true);
    }
    InitFields();
    // The fields start empty; the focus stays where the dialog puts it.
    ClearFieldControls();
    m_pList->SetCurrentRow(-1);
    if (!IsViewOnlyMode())
        SetUpdateButton(kUpdate, false);
    // Set only now that the list has its columns. Until then DoDataExchange does nothing, so an
    // earlier exchange cannot overwrite the table from an empty list; the UpdateData that follows
    // fills the list from the table.
    m_bExchange = true;
    UpdateData(false);
    return result;
}

void CProjectRecordPage::DoDataExchange(CDataExchange* pDX)
{
    if (m_bExchange)
        ListExchangeTable(this, m_nListId, pDX, m_recordTable);
}

bool CProjectRecordPage::OnSetActive()
{
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), true);
    return CToolTipPropertyPage::OnSetActive();
}

bool CProjectRecordPage::OnKillActive()
{
    // The base class may refuse to leave the page; the highlight is taken away only once it has
    // agreed.
    if (!CToolTipPropertyPage::OnKillActive())
        return false;
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), false);
    return true;
}

int CProjectRecordPage::GetEditedRow() const
{
    return m_bExchange ? m_pList->GetCurrentRow() : -1;
}

std::vector<CRecordRow> CProjectRecordPage::Rows() const
{
    std::vector<CRecordRow> rows;
    // Before the exchange is on, the list has no rows to offer, so count and cells both come from
    // the table; Row makes the same choice.
    const int count = m_bExchange ? m_pList->GetItemCount() : m_recordTable.GetRowCount();
    for (int row = 0; row < count; ++row)
        rows.push_back(Row(row));
    return rows;
}

CRecordRow CProjectRecordPage::Row(int nRow) const
{
    if (!m_bExchange)
        return TableRow(nRow);
    CRecordRow cells;
    for (int column = 0; column < m_recordTable.GetColumnCount(); ++column)
        cells.push_back(m_pList->GetItemText(nRow, column).toStdString());
    return cells;
}

CRecordRow CProjectRecordPage::TableRow(int nRow) const
{
    CRecordRow cells;
    for (int column = 0; column < m_recordTable.GetColumnCount(); ++column)
        cells.push_back(m_recordTable.GetAt(nRow, column));
    return cells;
}

void CProjectRecordPage::SetLimitedText(QWidget* pEdit, const QString& text, int nLimit)
{
    if (auto* edit = qobject_cast<QLineEdit*>(pEdit)) {
        // The limit is raised before the text is set, because QLineEdit cuts a text longer than
        // its maximum: with a limit of 10 and 14 stored characters it becomes 14.
        edit->setMaxLength(std::max<int>(nLimit, static_cast<int>(text.size())));
        edit->setText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(pEdit)) {
        plain->setPlainText(text);
    }
}

void CProjectRecordPage::SetUpdateButton(const QString& caption, bool bEnabled)
{
    m_pUpdate->setText(caption);
    for (int index : {CHoverIconButton::BTNST_COLOR_FG_IN, CHoverIconButton::BTNST_COLOR_FG_OUT,
                      CHoverIconButton::BTNST_COLOR_FG_FOCUS})
        m_pUpdate->SetColor(index, kBlue);
    m_pUpdate->setEnabled(bEnabled);
}

void CProjectRecordPage::SyncTable()
{
    UpdateData(true);
}

bool CProjectRecordPage::CheckFields(bool bCheck, bool bClear)
{
    if (!IsWindowCreated() || !m_bExchange)
        return true;
    const int edited = m_pList->GetCurrentRow();
    bool changed = false;
    // Without bCheck, changed stays false, so CheckFields(false, true) empties the fields without
    // a question. With it, an edited row is compared cell by cell in column order, which is why
    // ReadFields must give the same columns as the list.
    if (bCheck) {
        if (edited >= 0 && edited < m_pList->GetItemCount())
            changed = ReadFields() != Row(edited);
        else
            changed = FieldsHoldInput();
    }
    if (!bClear)
        return !changed;
    if (changed && ShowMessage(GetRCString(128), MB_YESNO | MB_ICONQUESTION, GetRCString(129)) != IDYES) {
        // The click that led here may have selected another row, so the selection goes back to the
        // row whose values are still in the fields.
        m_pList->setFocus(Qt::OtherFocusReason);
        if (edited >= 0)
            m_pList->SetItemSelected(edited, true);
        m_pList->RedrawItems();
        return false;
    }
    ClearFieldControls();
    if (edited >= 0 && edited < m_pList->GetItemCount())
        m_pList->SetItemSelected(edited, false);
    // Without a current row the next Update stores a new record instead of overwriting the old
    // one.
    m_pList->SetCurrentRow(-1);
    if (!IsViewOnlyMode())
        SetUpdateButton(kUpdate, false);
    m_pList->setFocus(Qt::OtherFocusReason);
    m_pList->RedrawItems();
    return true;
}

void CProjectRecordPage::OnReset()
{
    CheckFields(true, true);
}

void CProjectRecordPage::OnDelete()
{
    // The selected row, which is deleted, need not be the edited one, so both are looked up before
    // the rows move.
    const int row = ListGetSelectedRow(this, m_nListId);
    if (row < 0)
        return;
    const int edited = m_pList->GetCurrentRow();
    if (ListDeleteSelectedRow(this, m_nListId, true) == 0)
        return;
    if (row == edited) {
        m_pList->SetCurrentRow(-1);
        // The record in the fields no longer exists, so they are emptied without asking.
        CheckFields(false, true);
    } else if (row < edited) {
        // Rows below the deleted one move up: with row 4 edited and row 2 deleted, the edited
        // record is now row 3.
        m_pList->SetCurrentRow(edited - 1);
    }
    SyncTable();
}

void CProjectRecordPage::OnUpdate()
{
    const int selected = ListGetSelectedRow(this, m_nListId);
    if (selected >= 0 && m_pUpdate->text() == kModify) {
        if (!CheckFields(true, true)) {
            // The user kept the input, so the caption returns to Update and the next press stores
            // the fields instead of loading a row.
            SetUpdateButton(kUpdate, m_pUpdate->isEnabled());
            return;
        }
        WriteFields(Row(selected));
        // CheckFields has just reset the current row, so it is set again after the fields are
        // loaded; from here on the fields belong to this row.
        m_pList->SetCurrentRow(selected);
        if (!IsViewOnlyMode())
            SetUpdateButton(kUpdate, true);
        m_pList->SetItemSelected(selected, true);
        m_pList->RedrawItems();
        return;
    }

    const CRecordRow fields = ReadFields();
    int target = m_pList->GetCurrentRow();
    // target lets the check leave out the edited row; at -1 no row is left out.
    const CRecordCheckResult result = CheckRecord(fields, Rows(), target);
    if (!result.Passed()) {
        if (QWidget* control = GetDlgItem(result.nFocus))
            control->setFocus(Qt::OtherFocusReason);
        ShowMessage(result.strText, MB_OK | MB_ICONSTOP, GetRCString(122));
        return;
    }
    if (target < 0 || target >= m_pList->GetItemCount())
        target = m_pList->InsertItem(m_pList->GetItemCount(), QString());
    for (std::size_t column = 0; column < fields.size(); ++column)
        m_pList->SetItemText(target, static_cast<int>(column), QString::fromStdString(fields[column]));
    // The input is in the list by now, so the fields are emptied without a question before the
    // table is brought up to date.
    CheckFields(false, true);
    SyncTable();
}

void CProjectRecordPage::OnSaveAsNew()
{
    // Dropping the current row makes OnUpdate append, and the Update caption keeps it out of its
    // loading branch. The record the fields came from then counts as another row in the duplicate
    // check.
    m_pList->SetCurrentRow(-1);
    m_pList->clearSelection();
    SetUpdateButton(kUpdate, false);
    OnUpdate();
}

void CProjectRecordPage::OnRowActivated(int nRow)
{
    // A double click can raise both itemClicked and itemActivated; the second call finds the row
    // already current and stops, so typed changes are not put in question again.
    if (nRow < 0 || nRow == m_pList->GetCurrentRow())
        return;
    // The row activated is the row the handler loads.
    m_pList->SetItemSelected(nRow, true);
    SetUpdateButton(kModify, m_pUpdate->isEnabled());
    OnUpdate();
    m_pList->RedrawItems();
}

void CProjectRecordPage::OnItemClicked(QTreeWidgetItem* item, int)
{
    OnRowActivated(m_pList->indexOfTopLevelItem(item));
}

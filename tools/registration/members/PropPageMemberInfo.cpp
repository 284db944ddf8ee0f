/*
 * Runs the list of project members and the editing of one member in three nested pages, and
 * carries the members to and from XML. LoadFromXml fills m_table, UpdateData(false) copies it to
 * the list, and UpdateData(true) brings the table level after a change. A click copies a row into
 * the pages; Update or Save as New checks the pages and writes them to the list; SaveToXml writes
 * out the table. The list's current row is the shared state: it names the member being edited, -1
 * for none. ResetDetails empties the pages and, when told to, asks first about an unsaved edit.
 */
#include "PropPageMemberInfo.h"

#include "AppDB.h"
#include "BrevantApp.h"
#include "HoverIconButton.h"
#include "ListFunctions.h"
#include "MemberChecks.h"
#include "MemberSheet.h"
#include "Prompter.h"
#include "SortListCtrl.h"
#include "StringUtil.h"
#include "UikitModule.h"
#include "VarnelContactsCtrl.h"
#include "XLVSdk.h"
#include "XmlDoc.h"

#include <QCheckBox>
#include <QLabel>

#include <array>

namespace {

struct CColumn {
    const char* heading;
    // Zero marks a column that is not shown but still carries data: RowFields reads a whole member
    // back from the list's cells.
    int width;
};

// The position of an entry is its column number, so the order must agree with the COL_ values
// below. An entry too few would still compile and leave an empty heading at the end.
const std::array<CColumn, kMemberColumns> kColumnTable = {{
    {"Name", 180},
    {"IC Flag", 0},
    {"IC/Passport no.", 60},
    {"Country", 0},
    {"Project Co-ordinator Flag", 0},
    {"Firm Name", 90},
    {"Designation", 90},
    {"Role", 60},
    {"Address Type Flag", 0},
    {"Building Name", 0},
    {"Block no", 0},
    {"Level no", 0},
    {"Unit no", 0},
    {"Road name", 0},
    {"Postal Code", 0},
    {"Unformatted Address1", 0},
    {"Unformatted Address2", 0},
    {"Unformatted Address3", 0},
    {"Unformatted Address4", 0},
    {"Telephone no", 0},
    {"Telephone Ext", 0},
    {"Mobile no", 0},
    {"Pager no", 0},
    {"Fax no", 0},
    {"Email address", 90},
    {"Alternate Email address", 0},
    {"Road code", 0},
}};

// The four free address lines take columns 15 to 18; 16 to 18 have no name of their own and are
// reached as COL_LINE1 + 1 to + 3.
enum {
    COL_NAME = 0, COL_FLAG = 1, COL_IDENTITY = 2, COL_COUNTRY = 3, COL_COORDINATOR = 4, COL_FIRM = 5,
    COL_DESIGNATION = 6, COL_ROLE = 7, COL_FORMATTED = 8, COL_BUILDING = 9, COL_BLOCK = 10, COL_LEVEL = 11,
    COL_UNIT = 12, COL_ROAD = 13, COL_POSTAL = 14, COL_LINE1 = 15, COL_TEL = 19, COL_EXT = 20, COL_MOBILE = 21,
    COL_PAGER = 22, COL_FAX = 23, COL_EMAIL = 24, COL_EMAIL2 = 25, COL_ROAD_CODE = kMemberRoadCodeColumn
};

// The children of a member element, in the order they are written. The
// address type, the road and the roles are written from their own rules; the
// others from the cell of the same index.
struct CLeaf {
    const char* element;
    int column;
};
// Negative, so they cannot be mistaken for a column; LoadFromXml skips both with a single test for
// less than zero.
enum { LEAF_ROLES = -1, LEAF_ROAD_CODE = -2 };
// Saving and loading both walk this table, so a plain new leaf needs one entry here. The road's
// description is written but not read back: loading derives it from the road code.
const CLeaf kLeaves[] = {
    {"member_name", COL_NAME},
    {"ic_flag", COL_FLAG},
    {"ic_passport_no", COL_IDENTITY},
    {"country", COL_COUNTRY},
    {"project_coordinator_flag", COL_COORDINATOR},
    {"firm_name", COL_FIRM},
    {"designation", COL_DESIGNATION},
    {"member_role_group", LEAF_ROLES},
    {"address_type_flag", COL_FORMATTED},
    {"building_name", COL_BUILDING},
    {"house_block_no", COL_BLOCK},
    {"level_no", COL_LEVEL},
    {"unit_no", COL_UNIT},
    {"road_code_desc", COL_ROAD},
    {"road_code", LEAF_ROAD_CODE},
    {"postal_code", COL_POSTAL},
    {"address1", COL_LINE1},
    {"address2", COL_LINE1 + 1},
    {"address3", COL_LINE1 + 2},
    {"address4", COL_LINE1 + 3},
    {"tel_no", COL_TEL},
    {"tel_ext_no", COL_EXT},
    {"mobile_no", COL_MOBILE},
    {"pager_no", COL_PAGER},
    {"fax_no", COL_FAX},
    {"email_address1", COL_EMAIL},
    {"email_address2", COL_EMAIL2},
};

// Except for the placeholder, these ids are also string ids of the tooltips, so renumbering a
// control parts it from its text.
enum {
    IDC_LIST = 1061, IDC_PLACEHOLDER = 1043, IDC_RESET = 1010, IDC_DELETE = 1011, IDC_UPDATE = 1012,
    IDC_SAVE_AS_NEW = 1067, IDC_CONTACTS = 1066
};

// The caption of the Update button is state, not just text: OnUpdate compares it to tell loading a
// row (Modify) from saving the pages (Update).
const char* const kUpdate = "Update";
const char* const kModify = "Modify";

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The pages know three identity types; anything else is shown, kept and
// compared as other identification.
std::string NormalIdentityType(const std::string& flag)
{
    return flag == "Y" || flag == "N" ? flag : "O";
}

// Compares cell by cell. The sizes are compared first, so the loops read only cells that both
// tables have.
bool SameTable(const CRecordTable& a, const CRecordTable& b)
{
    if (a.GetColumnCount() != b.GetColumnCount() || a.GetRowCount() != b.GetRowCount())
        return false;
    for (int row = 0; row < a.GetRowCount(); ++row) {
        for (int col = 0; col < a.GetColumnCount(); ++col) {
            if (a.GetAt(row, col) != b.GetAt(row, col))
                return false;
        }
    }
    return true;
}

// The first child element of that name; null when there is none.
CXmlNode Child(CXmlNode parent, const char* name)
{
    // A null parent passes through as a null node, so a lookup below an absent element needs no
    // test by the caller.
    return parent ? parent.FirstChildElement(name) : CXmlNode();
}

std::string ChildText(CXmlNode parent, const char* name)
{
    return GetNodeText(Child(parent, name));
}

}  // namespace

CPropPageMemberInfo::CPropPageMemberInfo(CToolTipProvider* pProvider)
    : CToolTipPropertyPage(pProvider, 130),
      m_general(EMemberVariant::Registration, pProvider, this),
      m_memberAddress(EMemberVariant::Registration, pProvider),
      m_contact(EMemberVariant::Registration, pProvider)
{
    setWindowTitle(QStringLiteral("Member Information *"));
    memberpage::SetTemplateFont(this);
    // The rectangles are in dialog units and are mapped to pixels here. The id is what lets
    // GetDlgItem and the list functions find the control later.
    auto place = [this](QWidget* control, int id, const QRect& du) {
        SetDlgCtrlID(control, id);
        control->setGeometry(MapDialogRect(du));
    };
    m_pList = new CSortListCtrl(this);
    place(m_pList, IDC_LIST, QRect(7, 7, 392, 66));
    auto* placeholder = new QLabel(QStringLiteral("Static"), this);
    place(placeholder, IDC_PLACEHOLDER, QRect(14, 84, 385, 157));
    auto button = [&](int id, const char* text, int x, int width) {
        auto* b = new CHoverIconButton(QString::fromLatin1(text), this);
        place(b, id, QRect(x, 250, width, 14));
        // Without this, Enter in a dialog could press one of these buttons, while on the list it
        // is meant to activate the row.
        b->setAutoDefault(false);
        return b;
    };
    m_pUpdate = button(IDC_UPDATE, kUpdate, 7, 46);
    m_pSaveAsNew = button(IDC_SAVE_AS_NEW, "Save as New", 57, 62);
    m_pDelete = button(IDC_DELETE, "Delete", 123, 46);
    m_pReset = button(IDC_RESET, "Reset", 173, 46);
    m_pContacts = new CVarnelContactsCtrl(this);
    place(m_pContacts, IDC_CONTACTS, QRect(322, 249, 77, 16));
    resize(MapDialogRect(0, 0, 406, 271).size());

    connect(m_pReset, &QAbstractButton::clicked, this, &CPropPageMemberInfo::OnReset);
    connect(m_pDelete, &QAbstractButton::clicked, this, &CPropPageMemberInfo::OnDelete);
    connect(m_pUpdate, &QAbstractButton::clicked, this, &CPropPageMemberInfo::OnUpdate);
    connect(m_pSaveAsNew, &QAbstractButton::clicked, this, &CPropPageMemberInfo::OnSaveAsNew);
    // One click activates a row, and so does Enter on it.
    connect(m_pList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { OnItemActivated(item); });
    // One gesture may raise both signals. The second call does no harm: the row is by then the
    // current one, or, after a refused change, no longer the selected one.
    connect(m_pList, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) { OnItemActivated(item); });
    connect(m_pContacts, &CVarnelContactsCtrl::OnContactSelected, this, &CPropPageMemberInfo::OnContactSelected);
}

CPropPageMemberInfo::~CPropPageMemberInfo()
{
    // The sheet lets its pages go before they end with this page.
    delete m_pSheet;
    m_pSheet = nullptr;
}

bool CPropPageMemberInfo::OnInitDialog()
{
    const bool result = CToolTipPropertyPage::OnInitDialog();
    // A road source that was set before the page was initialised is kept.
    if (m_memberAddress.GetRoadSource() == nullptr)
        m_memberAddress.SetRoadSource(BrevantRoadRows());

    // The sheet exists only from here on, so code that can run earlier has to test m_pSheet for
    // null.
    m_pSheet = new CToolTipPropertySheet(m_pToolTipProvider, this);
    m_pSheet->AddPage(&m_general);
    m_pSheet->AddPage(&m_memberAddress);
    m_pSheet->AddPage(&m_contact);
    m_pSheet->SetActivePage(&m_general);
    PlaceMemberSheet(*m_pSheet, GetDlgItem(IDC_PLACEHOLDER));
    // In the tab order the sheet stands where its placeholder stood.
    QWidget::setTabOrder(m_pList, m_pSheet);
    m_pSheet->show();
    // The General page is set up now, so that its co-ordinator box follows
    // the members from the start.
    m_pSheet->EnsureInitialised();

    for (std::size_t c = 0; c < kColumnTable.size(); ++c) {
        m_pList->InsertColumn(static_cast<int>(c), QString::fromLatin1(kColumnTable[c].heading), LVCFMT_LEFT,
                              kColumnTable[c].width);
        // With the widths above, bits 0, 2, 5, 6, 7 and 24 are set, which makes 16777445. The mask
        // has one bit per column, so the table must not outgrow the bits of an unsigned.
        if (kColumnTable[c].width != 0)
            m_nVisibleColumns |= 1u << c;
    }
    const std::pair<CHoverIconButton*, int> icons[] = {
        {m_pUpdate, 181}, {m_pSaveAsNew, 172}, {m_pDelete, 173}, {m_pReset, 176}};
    for (const auto& [b, id] : icons) {
        b->SetIcon(id, 0);
        b->SetFlat(true, true);
    }
    ResetDetails(false, true);
    // The order matters. The columns must exist before this flag turns the searches from the table
    // to the list, and DoDataExchange does nothing until it is set, so the exchange that first
    // fills the list has to follow it.
    m_bInitialised = true;
    UpdateData(false);
    m_pContacts->SetExpandOnSelection(false);
    // The address book's button is a button like the others to the user; the
    // tooltip walk's lock leaves a control of its own class as it is.
    if (IsViewOnlyMode())
        m_pContacts->setEnabled(false);
    return result;
}

void CPropPageMemberInfo::DoDataExchange(CDataExchange* pDX)
{
    if (!m_bInitialised)
        return;
    // The mark is on screen only: it never reaches the table or the file.
    FindCoordinator(true);
    ListExchangeTable(this, IDC_LIST, pDX, m_table);
    FindCoordinator(false);
    // Loading sets no role text in the table, so the column is built here from the role tables,
    // whichever way the exchange went.
    RefreshRoleColumn(-1);
}

bool CPropPageMemberInfo::OnSetActive()
{
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), true);
    return CToolTipPropertyPage::OnSetActive();
}

bool CPropPageMemberInfo::OnKillActive()
{
    // When the base class refuses to let the page go, the highlight stays, as the page remains the
    // active one.
    if (!CToolTipPropertyPage::OnKillActive())
        return false;
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), false);
    return true;
}

void CPropPageMemberInfo::ShowMemberPage(int nPage, int nControl)
{
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->SetActivePage(this);
    // The nested sheet is made during initialisation; without this call a page not yet visited
    // would have none to show.
    EnsureInitialised();
    QWidget* control = m_pSheet != nullptr && nPage >= 0 ? ShowMemberControl(*m_pSheet, nPage, nControl) : nullptr;
    if (control == nullptr)
        control = GetDlgItem(nControl);
    if (control != nullptr)
        control->setFocus(Qt::OtherFocusReason);
}

// ---- the sheet and the list

CMemberFields CPropPageMemberInfo::RowFields(int nRow) const
{
    std::vector<std::string> cells = GetMemberListRow(*m_pList, EMemberVariant::Registration, nRow);
    // The co-ordinator's mark is part of the list's name cell and must not reach the edit fields.
    cells[COL_NAME] = PlainMemberName(cells[COL_NAME]);
    CMemberFields f = MemberRowFields(EMemberVariant::Registration, cells);
    // The role cell holds just a joined text; the role records come from the table attached to the
    // row.
    m_pList->GetItemTable(nRow, f.roles);
    return f;
}

void CPropPageMemberInfo::WriteRow(int nRow, const CMemberFields& fields)
{
    SetMemberListRow(*m_pList, EMemberVariant::Registration, nRow, fields);
    m_pList->SetItemTable(nRow, &fields.roles);
    // Comes last because the role text is built from the table attached just above.
    RefreshRoleColumn(nRow);
}

// Rebuilds the role text of one row, or of all rows when nRow is negative. A row past the end does
// nothing: with 3 rows and nRow 5, first is 5 and last is 2, so the loop does not run.
void CPropPageMemberInfo::RefreshRoleColumn(int nRow)
{
    const int first = nRow < 0 ? 0 : nRow;
    const int last = nRow < 0 ? m_pList->GetItemCount() - 1 : std::min(nRow, m_pList->GetItemCount() - 1);
    for (int row = first; row <= last; ++row) {
        CRecordTable roles;
        if (!m_pList->GetItemTable(row, roles))
            continue;
        std::string text;
        for (int r = 0; r < roles.GetRowCount(); ++r)
            text += roles.GetAt(r, 0) + ", ";
        // Cuts the separators off both ends. Two roles A and B give "A, B, " and so "A, B"; an
        // empty description before RS gives ", RS, ", where start is 2 and end is 3, and so "RS".
        // A text of nothing but separators becomes empty.
        const std::size_t start = text.find_first_not_of(" ,");
        const std::size_t end = text.find_last_not_of(" ,");
        text = start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
        m_pList->SetItemText(row, COL_ROLE, Q(text));
    }
}

// Tells whether the pages differ from the current row or, with no current row, whether they hold
// anything at all. It compares what the pages have stored, so SaveMemberPages must have run first
// to take in what stands in the controls.
bool CPropPageMemberInfo::PagesPending(int nCurrent) const
{
    const CMemberFields pages = GetMemberFields(m_general, m_memberAddress, m_contact);
    if (nCurrent >= 0 && nCurrent < m_pList->GetItemCount()) {
        std::vector<std::string> row = GetMemberListRow(*m_pList, EMemberVariant::Registration, nCurrent);
        row[COL_NAME] = PlainMemberName(row[COL_NAME]);
        std::vector<std::string> now = MemberRowCells(EMemberVariant::Registration, pages);
        // The joined role text is made equal on purpose, so that it cannot count as a difference;
        // the role tables themselves are compared below.
        now[COL_ROLE] = row[COL_ROLE];
        if (row != now)
            return true;
        CRecordTable roles(ROLE_COLUMNS);
        m_pList->GetItemTable(nCurrent, roles);
        return !SameTable(roles, pages.roles);
    }
    return !IsBlankMember(pages);
}

bool CPropPageMemberInfo::ResetDetails(bool bAsk, bool bClear)
{
    // Before the page has a window there are no pages to empty and no edit to lose, so this counts
    // as success.
    if (!IsWindowCreated())
        return true;
    const int current = m_pList->GetCurrentRow();
    bool pending = false;
    // Input that the pages cannot store counts as pending too. PagesPending runs only after a
    // successful save, because otherwise it would judge older values.
    if (bAsk)
        pending = !SaveMemberPages(m_general, m_memberAddress, m_contact) || PagesPending(current);
    // Without bClear this is a mere query: no message is shown, and the pages, the list and the
    // button stay as they are.
    if (!bClear)
        return !pending;
    // Any answer but Yes keeps the edit. The false result tells the caller to give up loading
    // another row or a contact.
    if (pending && ShowMessage(GetRCString(128), MB_YESNO | MB_ICONQUESTION, GetRCString(129)) != IDYES) {
        m_pList->setFocus(Qt::OtherFocusReason);
        // The row clicked meanwhile gives its selection back.
        m_pList->clearSelection();
        if (current >= 0)
            m_pList->SetItemSelected(current, true);
        m_pList->RedrawItems();
        return false;
    }
    ClearMemberPages(m_general, m_memberAddress, m_contact);
    // Uses the row remembered at the start, since the next step makes the list forget it.
    if (current >= 0)
        m_pList->SetItemSelected(current, false);
    m_pList->SetCurrentRow(-1);
    // In view-only mode the button's caption and state are left alone.
    if (!IsViewOnlyMode())
        SetMemberUpdateButton(*m_pUpdate, QString::fromLatin1(kUpdate), false);
    m_pList->setFocus(Qt::OtherFocusReason);
    m_pList->RedrawItems();
    return true;
}

// ---- the co-ordinator

int CPropPageMemberInfo::FindCoordinatorRow() const
{
    // After a row is written the list is ahead of the table until UpdateData(true) runs. OnUpdate
    // looks for the co-ordinator within that gap, so the list has to answer here.
    if (UsesList()) {
        for (int row = 0; row < m_pList->GetItemCount(); ++row) {
            if (m_pList->GetItemText(row, COL_COORDINATOR) == QLatin1String("Y"))
                return row;
        }
        return -1;
    }
    for (int row = 0; row < m_table.GetRowCount(); ++row) {
        if (m_table.GetAt(row, COL_COORDINATOR) == "Y")
            return row;
    }
    return -1;
}

std::string CPropPageMemberInfo::CoordinatorName() const
{
    const int row = FindCoordinatorRow();
    if (row < 0)
        return std::string();
    // Until the list is filled the table answers; it never carries the mark.
    if (!UsesList())
        return m_table.GetAt(row, COL_NAME);
    return PlainMemberName(m_pList->GetItemText(row, COL_NAME).toStdString());
}

// Sets or removes the mark in the list and returns the plain name either way; bPlain decides only
// what the cell shows. The cell is rebuilt from the plain name, so marking twice does not give two
// marks.
std::string CPropPageMemberInfo::FindCoordinator(bool bPlain)
{
    const std::string name = CoordinatorName();
    const int row = FindCoordinatorRow();
    if (row >= 0 && UsesList())
        m_pList->SetItemText(row, COL_NAME, Q(bPlain ? name : "* " + name));
    return name;
}

int CPropPageMemberInfo::ApplyCoordinatorPrefix(int nRow)
{
    // Any row number other than -1 is answered with 0 and changes nothing.
    if (nRow != -1)
        return 0;
    const int row = FindCoordinatorRow();
    if (row < 0)
        return 0;
    CRecordTable roles(ROLE_COLUMNS);
    if (UsesList()) {
        if (!m_pList->GetItemTable(row, roles))
            return 0;
    } else if (const CRecordTable* table = m_table.GetRowTable(row)) {
        roles = *table;
    } else {
        return 0;
    }
    CAppDB& db = CAppDB::GetAppDB();
    std::string chosenRole;
    std::string chosenNumber;
    std::string chosenCoordinator;
    bool chosen = false;
    for (int r = 0; r < roles.GetRowCount(); ++r) {
        const std::string role = RoleCodeOf(roles, r);
        const std::string coordinator = db.GetProjectCoordinatorCode(role);
        // A role without a co-ordinator code cannot supply the prefix and is passed over.
        if (coordinator.empty())
            continue;
        const bool arch = role.starts_with("ARCH");
        // An ARCH role wins outright and ends the search; failing that the first PE role wins,
        // then the first role with a co-ordinator code. With RS1, PE1 and PE2, RS1 is taken
        // because nothing is chosen yet, PE1 replaces it, and PE2 does not replace PE1. A later
        // ARCH1 would still replace PE1.
        if (arch || (role.starts_with("PE") && !chosenRole.starts_with("PE")) || !chosen) {
            chosenRole = role;
            chosenNumber = roles.GetAt(r, ROLE_NUMBER);
            chosenCoordinator = coordinator;
            chosen = true;
        }
        if (arch)
            break;
    }
    // A co-ordinator none of whose roles can co-ordinate gives no prefix; the
    // professional number the user typed stays.
    if (!chosen)
        return 0;
    const std::string text = db.GetProjectPrefixDescription(chosenCoordinator) + chosenNumber;
    // The setter may be unconnected, and calling an empty std::function throws. The result is 1
    // even then.
    if (m_onProfessionalNumber)
        m_onProfessionalNumber(Q(text));
    return 1;
}

// ---- commands

void CPropPageMemberInfo::OnReset()
{
    ResetDetails(true, true);
}

void CPropPageMemberInfo::OnDelete()
{
    const int row = ListGetSelectedRow(this, IDC_LIST);
    if (row < 0)
        return;
    // Read before the deletion, which moves the rows below it up.
    const int current = m_pList->GetCurrentRow();
    // Zero means that no row was deleted, so the pages and the table stay untouched.
    if (ListDeleteSelectedRow(this, IDC_LIST, true) == 0)
        return;
    if (row == current) {
        m_pList->SetCurrentRow(-1);
        // The member shown in the pages is gone, so they are emptied without a question.
        ResetDetails(false, true);
    } else if (row < current) {
        // The edited member has moved up by one: with row 4 being edited and row 1 deleted, it is
        // now row 3, and the next Update must write there. With no current row (-1) this branch is
        // not reached.
        m_pList->SetCurrentRow(current - 1);
    }
    UpdateData(true);
}

void CPropPageMemberInfo::OnItemActivated(QTreeWidgetItem* item)
{
    const int row = m_pList->indexOfTopLevelItem(item);
    // An activation can arrive for a row that is no longer selected, as when a refused change has
    // just given the selection back; it is dropped, so the question is not asked twice.
    if (row < 0 || row != ListGetSelectedRow(this, IDC_LIST))
        return;
    if (row != m_pList->GetCurrentRow()) {
        // The caption sends OnUpdate into its loading branch. Clicking the row already being
        // edited skips this, which keeps the typed changes.
        SetMemberUpdateButton(*m_pUpdate, QString::fromLatin1(kModify), m_pUpdate->isEnabled());
        OnUpdate();
    }
    m_pList->RedrawItems();
}

// Does one of two jobs by caption and selection. With Modify and a selected row it loads that row
// into the pages; otherwise it saves the pages to the current row, or to a new row when there is
// none.
void CPropPageMemberInfo::OnUpdate()
{
    const QString caption = m_pUpdate->text();
    const int selected = ListGetSelectedRow(this, IDC_LIST);
    const bool viewOnly = IsViewOnlyMode();
    if (selected >= 0 && caption == QLatin1String(kModify)) {
        if (!ResetDetails(true, true)) {
            // The user kept the pending edit, so the button goes back to saving it.
            SetMemberUpdateButton(*m_pUpdate, QString::fromLatin1(kUpdate), m_pUpdate->isEnabled());
            return;
        }
        FindCoordinator(true);
        CMemberFields fields = RowFields(selected);
        // The pages are given one of the three known types, whatever the list's cell holds.
        fields.identityType = NormalIdentityType(fields.identityType);
        SetMemberFields(m_general, m_memberAddress, m_contact, fields);
        LoadMemberPages(m_general, m_memberAddress, m_contact);
        // From here on this is the row that Update overwrites. It is set after ResetDetails, which
        // had put it to -1.
        m_pList->SetCurrentRow(selected);
        if (!viewOnly)
            SetMemberUpdateButton(*m_pUpdate, QString::fromLatin1(kUpdate), true);
        FindCoordinator(false);
        m_pList->SetItemSelected(selected, true);
        m_pList->RedrawItems();
        return;
    }

    if (!SaveMemberPages(m_general, m_memberAddress, m_contact))
        return;
    CMemberFields fields = GetMemberFields(m_general, m_memberAddress, m_contact);
    const int current = m_pList->GetCurrentRow();
    // Identity and country of every row go to the checks along with the current row, which is -1
    // for a new member.
    std::vector<CMemberListEntry> list;
    for (int row = 0; row < m_pList->GetItemCount(); ++row)
        list.push_back({m_pList->GetItemText(row, COL_IDENTITY).toStdString(),
                        m_pList->GetItemText(row, COL_COUNTRY).toStdString()});
    const CMemberCheckResult result = CMemberChecks(EMemberVariant::Registration).Check(fields, list, current);
    if (!result.Passed()) {
        // The failing control's page is brought up before the message, so the user sees the field
        // that the message is about.
        if (QWidget* control = ShowMemberControl(*m_pSheet, result.nPage, result.nControl))
            control->setFocus(Qt::OtherFocusReason);
        ShowMessage(result.Message(), MB_OK | MB_ICONSTOP, GetRCString(122));
        return;
    }
    int target = current;
    if (target < 0) {
        // A new member goes to the end: in a list of 5 rows it becomes row 5, counted from 0.
        target = m_pList->InsertItem(m_pList->GetItemCount(), QString());
        const CRecordTable empty(ROLE_COLUMNS);
        m_pList->SetItemTable(target, &empty);
    }
    WriteRow(target, fields);
    m_pList->SetCurrentRow(-1);
    // WriteRow stored the name without the mark, and the edit may have changed who co-ordinates.
    // So the mark and the professional number are renewed from the list.
    FindCoordinator(false);
    ApplyCoordinatorPrefix(-1);
    ResetDetails(false, true);
    // The table holds the list's rows.
    UpdateData(true);
}

void CPropPageMemberInfo::OnSaveAsNew()
{
    // Matters only when an existing row is being copied and some member already co-ordinates.
    // FindCoordinator also sets the mark again, as a side effect.
    if (m_pList->GetCurrentRow() >= 0 && !FindCoordinator(false).empty()) {
        // A copy of a member never becomes a second co-ordinator.
        m_general.m_bCoordinator = 0;
        if (auto* box = qobject_cast<QCheckBox*>(m_general.GetDlgItem(m_general.Ids().coordinator))) {
            // The box is cleared as well as the field, because OnUpdate has the pages save their
            // controls again before it reads the fields.
            box->setChecked(false);
            box->setEnabled(false);
        }
    }
    // With no current row OnUpdate adds a row instead of overwriting one. If row 2 of 5 was being
    // edited, the edited values go to a new row 5 and row 2 keeps what was stored before.
    m_pList->SetCurrentRow(-1);
    m_pList->clearSelection();
    // The Update caption keeps OnUpdate out of its loading branch, which would replace the values
    // about to be saved.
    SetMemberUpdateButton(*m_pUpdate, QString::fromLatin1(kUpdate), false);
    m_pList->RedrawItems();
    OnUpdate();
}

void CPropPageMemberInfo::OnContactSelected()
{
    CXmlDocument* doc = m_pContacts->GetSelectedContactDoc();
    if (doc == nullptr)
        return;
    m_pContacts->CollapseContacts();
    // The page takes the keyboard, from the address book's window too.
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    // In view-only mode nothing is copied; the contact's document is still released and the
    // contacts are closed below.
    if (!IsViewOnlyMode()) {
        if (!ResetDetails(true, true)) {
            // The pending edit stays; the contacts dialog stays open, collapsed.
            SaveXMLAndReleaseDoc(doc, "", 1);
            return;
        }
        auto text = [doc](const char* element) {
            const std::string path = std::string("/zuroot/members/member/") + element;
            return GetNodeTextXPath(doc, doc->DocumentNode(), path.c_str(), "");
        };
        // The co-ordinator flag, the roles and the address form are not copied.
        CMemberFields f = GetMemberFields(m_general, m_memberAddress, m_contact);
        // The pages have just been emptied, so whatever is not set from here on stays blank.
        f.name = text("member_name");
        f.country = text("country");
        f.designation = text("designation");
        f.firm = text("firm_name");
        f.identityType = NormalIdentityType(text("ic_flag"));
        f.SetIdentityText(text("ic_passport_no"));
        f.road = text("road_name");
        // The road is taken by its name: the pages choose its entry.
        f.roadCode.clear();
        f.building = text("building_name");
        f.block = text("house_block_no");
        f.level = text("level_no");
        f.unit = text("unit_no");
        f.postal = text("postal_code");
        for (int i = 0; i < 4; ++i)
            f.lines[i] = text(("address" + std::to_string(i + 1)).c_str());
        f.email = text("email_address1");
        f.email2 = text("email_address2");
        f.ext = text("tel_ext_no");
        f.fax = text("fax_no");
        f.mobile = text("mobile_no");
        f.pager = text("pager_no");
        f.tel = text("tel_no");
        SetMemberFields(m_general, m_memberAddress, m_contact, f);
        // The contact is now in the pages only. It reaches the list through Update or Save as New
        // and until then counts as a pending edit.
        LoadMemberPages(m_general, m_memberAddress, m_contact);
    }
    // Must follow the last use of the text function above, which reads from this document. The
    // refused path releases it on its own.
    SaveXMLAndReleaseDoc(doc, "", 1);
    m_pContacts->CloseContacts();
}

// ---- the member_group element

std::string CPropPageMemberInfo::SaveToXml(CXmlDocument* pDoc, CXmlNode memberGroup)
{
    // Cleared before and after the run, so that no lookup result is carried from one save or load
    // to the next.
    m_lookups.Clear();
    // The table is the source, not the list, so members can be saved even if the page was never
    // shown.
    for (int row = 0; row < m_table.GetRowCount(); ++row) {
        const CXmlNode member = AddXMLLeafNode(pDoc, memberGroup, "member", "");
        if (!member)
            continue;
        for (const CLeaf& leaf : kLeaves) {
            if (leaf.column == LEAF_ROLES) {
                const CXmlNode group = AddXMLLeafNode(pDoc, member, leaf.element, "");
                const CRecordTable* roles = m_table.GetRowTable(row);
                // A member without roles still gets its member_role_group element, left empty.
                for (int r = 0; group && roles != nullptr && r < roles->GetRowCount(); ++r) {
                    const CXmlNode role = AddXMLLeafNode(pDoc, group, "member_role", "");
                    if (!role)
                        continue;
                    const std::string description = roles->GetAt(r, ROLE_DESCRIPTION);
                    // The role's own code; a row that came without one is looked up.
                    std::string code = roles->GetColumnCount() > ROLE_CODE ? roles->GetAt(r, ROLE_CODE) : "";
                    // A role table too narrow to have a code column ends up here as well, with an
                    // empty code.
                    if (code.empty())
                        code = m_lookups.RoleCode(description);
                    AddXMLLeafNode(pDoc, role, "member_role_code_desc", description.c_str());
                    AddXMLLeafNode(pDoc, role, "member_role_code", code.c_str());
                    AddXMLLeafNode(pDoc, role, "professional_no", roles->GetAt(r, ROLE_NUMBER).c_str());
                }
                continue;
            }
            // The address form is the one cell translated on the way out: Y in the table is
            // written as F, anything else as N. LoadFromXml turns F back into Y.
            std::string text;
            if (leaf.column == LEAF_ROAD_CODE) {
                // The road's own code; a road that came without one is looked up.
                text = m_table.GetAt(row, COL_ROAD_CODE);
                if (text.empty())
                    text = m_lookups.RoadCode(m_table.GetAt(row, COL_ROAD));
            }
            else if (leaf.column == COL_FORMATTED)
                text = m_table.GetAt(row, COL_FORMATTED) == "Y" ? "F" : "N";
            else
                text = m_table.GetAt(row, leaf.column);
            AddXMLLeafNode(pDoc, member, leaf.element, text.c_str());
        }
    }
    m_lookups.Clear();
    return std::string();
}

std::string CPropPageMemberInfo::LoadFromXml(CXmlDocument*, CXmlNode memberGroup)
{
    // An absent element leaves the members as they are; an element without members empties the
    // table.
    if (!memberGroup)
        return std::string();
    m_table.RemoveAll();
    m_lookups.Clear();
    for (CXmlNode member = memberGroup.FirstChildElement("member"); member;
         member = member.NextSiblingElement("member")) {
        const int row = m_table.AddRow();
        // The reference stays bound to this row's own role table. It is used only until the next
        // member, and no row is added to m_table in between.
        CRecordTable& roles = m_table.SetRowTable(row, CRecordTable(ROLE_COLUMNS));
        for (const CLeaf& leaf : kLeaves) {
            if (leaf.column < 0 || leaf.column == COL_ROAD)
                continue;
            // The flags are brought to known values below: a co-ordinator flag other than Y
            // becomes N, and an identity flag other than Y or N becomes O.
            std::string text = ChildText(member, leaf.element);
            if (leaf.column == COL_FORMATTED)
                text = text == "F" ? "Y" : "N";
            else if (leaf.column == COL_FLAG)
                text = NormalIdentityType(text);
            else if (leaf.column == COL_COORDINATOR)
                text = text == "Y" ? "Y" : "N";
            m_table.SetAt(row, leaf.column, text);
        }
        // The road and the roles are shown with what the code tables give
        // today; their codes are kept as they came.
        const std::string roadCode = ChildText(member, "road_code");
        m_table.SetAt(row, COL_ROAD, m_lookups.RoadName(roadCode));
        // Kept even when the lookup finds no road for it, so that the next save writes the same
        // code back.
        m_table.SetAt(row, COL_ROAD_CODE, roadCode);
        const CXmlNode group = Child(member, "member_role_group");
        for (CXmlNode role = group ? group.FirstChildElement("member_role") : CXmlNode(); role;
             role = role.NextSiblingElement("member_role")) {
            const int r = roles.AddRow();
            const std::string code = ChildText(role, "member_role_code");
            roles.SetAt(r, ROLE_DESCRIPTION, m_lookups.RoleDescription(code));
            roles.SetAt(r, ROLE_NUMBER, ChildText(role, "professional_no"));
            roles.SetAt(r, ROLE_CODE, code);
        }
    }
    m_lookups.Clear();
    // Before initialisation filling the table is enough, since OnInitDialog copies it to the list.
    if (m_bInitialised) {
        // Loaded while shown: the sheet starts afresh over the new list.
        m_pList->SetCurrentRow(-1);
        UpdateData(false);
        // A pending edit is dropped without a question, because it belonged to the members just
        // replaced.
        ResetDetails(false, true);
    }
    return std::string();
}

/*
 * Runs the contacts dialog: a list of members above a sheet of pages that edit one of them, stored
 * in an XML book. Each row exists three times, in the list, in m_table and in the XML document,
 * and the handlers keep them in step: UpdateData(true) copies the list to the table,
 * UpdateData(false) the table to the list, and RebuildMembers the table to the document. The
 * list's current row is the record loaded in the pages, -1 for none, and can differ from the
 * selected row. LeaveRecord guards that record before it is replaced, and m_bDirty marks rows not
 * yet in the file.
 */
#include "PropPageMemberInfo.h"

#include "AppDB.h"
#include "ContactsModule.h"
#include "DialogRunner.h"
#include "HoverIconButton.h"
#include "InfoTipWnd.h"
#include "ListFunctions.h"
#include "MemberChecks.h"
#include "MemberSheet.h"
#include "Prompter.h"
#include "SortListCtrl.h"
#include "StringUtil.h"
#include "ToolTipPropertySheet.h"
#include "UikitModule.h"
#include "VarnelContactsCtrl.h"
#include "XLVSdk.h"
#include "XmlDoc.h"
#include "XmlTransform.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>

namespace fs = std::filesystem;

namespace contacts {

namespace {

// One column of the list and the XML element that holds its value in a member.
struct CColumn {
    const char* heading;
    int width;
    const char* element;
};

// The order is shared by the list, m_table and the cells read from XML, and the COL_ constants
// below are positions in it, so an insertion must move them too. Columns of width 0 hold data that
// the list does not show.
const std::array<CColumn, kColumns> kColumnTable = {{
    {"Name", 200, "member_name"},
    {"IC Flag", 0, "ic_flag"},
    {"IC/Passport no.", 90, "ic_passport_no"},
    {"Country", 0, "country"},
    {"Firm Name", 90, "firm_name"},
    {"Designation", 90, "designation"},
    {"Address Type Flag", 0, "address_type_flag"},
    {"Building Name", 0, "building_name"},
    {"Block no", 0, "house_block_no"},
    {"Level no", 0, "level_no"},
    {"Unit no", 0, "unit_no"},
    {"Road name", 0, "road_code"},
    {"Postal Code", 0, "postal_code"},
    {"Unformatted Address1", 0, "address1"},
    {"Unformatted Address2", 0, "address2"},
    {"Unformatted Address3", 0, "address3"},
    {"Unformatted Address4", 0, "address4"},
    {"Telephone no", 0, "tel_no"},
    {"Telephone Ext", 0, "tel_ext_no"},
    {"Mobile no", 0, "mobile_no"},
    {"Pager no", 0, "pager_no"},
    {"Fax no", 0, "fax_no"},
    {"Email address", 90, "email_address1"},
    {"Alternate Email address", 0, "email_address2"},
}};
enum { COL_NAME = 0, COL_FLAG = 1, COL_IDENTITY = 2, COL_FORMATTED = 6, COL_ROAD = 11 };

// An import larger than this is refused before it is read.
constexpr std::uintmax_t kMaxImportBytes = 16u * 1024u * 1024u;

// The string table carries tooltips under the same numbers, for example 1012 for Update, so
// renumbering a control cuts it off from its text.
enum {
    IDC_LIST = 1059, IDC_PLACEHOLDER = 1037, IDC_COLLAPSE = 203, IDC_IMPORT = 1013, IDC_EXPORT = 1014,
    IDC_DELETE = 1011, IDC_UPDATE = 1012, IDC_SAVE_AS_NEW = 1067, IDC_RESET = 1010, IDC_COPY = 1015,
    IDC_OK = 1055, IDC_CANCEL = 1056
};

// The caption of the update button is also its state: OnUpdate compares it with kModify to decide
// between loading a row and storing the pages.
const char* const kUpdate = "Update";
const char* const kModify = "Modify";

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Replaces the first %s only and inserts the value as it is, so a percent sign in a file name does
// no harm. A format without %s comes back unchanged.
std::string FormatOne(std::string format, const std::string& value)
{
    const std::size_t at = format.find("%s");
    if (at != std::string::npos)
        format.replace(at, 2, value);
    return format;
}

// The leaves of a member element as cells: each column from the first child
// element of its name; a missing one is empty. The road stays a code and the
// address type as the file has it.
std::vector<std::string> ReadLeaves(CXmlNode member)
{
    std::vector<std::string> cells(kColumns);
    // Kept apart from the cells, because an empty first element must still win over a later one of
    // the same name.
    std::array<bool, kColumns> seen{};
    for (CXmlNode child = member.FirstChildElement(); child; child = child.NextSiblingElement()) {
        const std::string name = child.GetName();
        for (std::size_t c = 0; c < kColumns; ++c) {
            if (!seen[c] && name == kColumnTable[c].element) {
                seen[c] = true;
                cells[c] = child.GetText();
                break;
            }
        }
    }
    return cells;
}

// The address type of a file ("F" formatted) as the list keeps it.
void ListFlagFromFile(std::vector<std::string>& cells)
{
    // Anything but "F", a missing element included, becomes N. WriteMember turns Y back into F.
    const bool formatted = cells[COL_FORMATTED] == "F";
    cells[COL_FORMATTED].assign(1, formatted ? 'Y' : 'N');
}

// Reads a file chosen for import: a regular, readable file of at most 16 MB.
bool ReadImportFile(const fs::path& path, std::string& bytes)
{
    struct stat st {};
    // The size is tested before any memory is taken for it, and only regular files pass, since
    // opening a pipe could wait for ever.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), R_OK) != 0 ||
        static_cast<std::uintmax_t>(st.st_size) > kMaxImportBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(static_cast<std::size_t>(st.st_size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after stat gives fewer bytes, and the buffer is cut to what was read. One
    // that grew leaves a byte for peek, which makes the result false.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // A file that grew meanwhile is not read beyond the limit.
    return !in.bad() && in.peek() == std::char_traits<char>::eof();
}

// Must run before the root element is made, so that the instructions stand ahead of it. The book
// passes "text/html" and the single record for the preview "text/xsl".
void AddProcessingInstructions(CXmlDocument* doc, const char* stylesheetType)
{
    AddProcessingInstruction(doc, "xml", "version=\"1.0\" ");
    AddProcessingInstruction(doc, "xml-stylesheet",
                             (std::string("type=\"") + stylesheetType + "\" href=\"Contacts.xsl\"").c_str());
    AddProcessingInstruction(doc, "filetype", "type=\"Contacts\"");
}

}  // namespace

// Only builds the controls and connects them. Pages, columns and icons follow in OnInitDialog, so
// a book can be loaded into m_table before the dialog is shown.
CPropPageMemberInfo::CPropPageMemberInfo(CVarnelContactsCtrl* pOwner)
    : CToolTipDialog(130),
      m_general(EMemberVariant::Contacts, this),
      m_address(EMemberVariant::Contacts, this),
      m_contact(EMemberVariant::Contacts, this),
      m_preview(this),
      m_pOwner(pOwner)
{
    const CContactsScope scope;
    setWindowTitle(QStringLiteral("Varnel CONTACTS"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Opaque also as a child of the host's window, over what lies below.
    setAutoFillBackground(true);

    auto place = [this](QWidget* control, int id, const QRect& du) {
        SetDlgCtrlID(control, id);
        control->setGeometry(MapDialogRect(du));
    };
    m_pList = new CSortListCtrl(this);
    place(m_pList, IDC_LIST, QRect(7, 7, 391, 72));
    // Marks the rectangle for the property sheet, which OnInitDialog places over it.
    auto* placeholder = new QLabel(QStringLiteral("Static"), this);
    place(placeholder, IDC_PLACEHOLDER, QRect(7, 83, 391, 157));
    auto button = [&](int id, const char* text, int x, int width) {
        auto* b = new CHoverIconButton(QString::fromLatin1(text), this);
        place(b, id, QRect(x, 250, width, 14));
        // No button may become the default one, because keyPressEvent decides what Enter does.
        b->setAutoDefault(false);
        return b;
    };
    m_pCollapse = button(IDC_COLLAPSE, "Collapse", 7, 42);
    m_pImport = button(IDC_IMPORT, "Import", 49, 42);
    m_pExport = button(IDC_EXPORT, "Export", 91, 42);
    m_pDelete = button(IDC_DELETE, "Delete", 133, 42);
    m_pUpdate = button(IDC_UPDATE, kUpdate, 175, 42);
    m_pSaveAsNew = button(IDC_SAVE_AS_NEW, "Save as New", 217, 59);
    m_pReset = button(IDC_RESET, "Reset", 277, 42);
    m_pCopy = button(IDC_COPY, "Copy", 319, 42);
    m_pOK = new QPushButton(QStringLiteral("OK"), this);
    place(m_pOK, IDC_OK, QRect(330, 250, 33, 14));
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    place(m_pCancel, IDC_CANCEL, QRect(365, 250, 33, 14));
    for (QPushButton* b : {m_pOK, m_pCancel})
        b->setAutoDefault(false);
    m_pSheet = new CToolTipPropertySheet(this, this);
    m_pSheet->hide();
    m_preview.GetHtmlCtrl().SetHost(pOwner);
    // 271 units is the expanded height, and ToggleCollapse uses the same number when it expands
    // the dialog again.
    setFixedSize(MapDialogRect(0, 0, 405, 271).size());

    connect(m_pReset, &QAbstractButton::clicked, this, &CPropPageMemberInfo::OnReset);
    connect(m_pDelete, &QAbstractButton::clicked, this, &CPropPageMemberInfo::OnDelete);
    connect(m_pUpdate, &QAbstractButton::clicked, this, &CPropPageMemberInfo::OnUpdate);
    connect(m_pSaveAsNew, &QAbstractButton::clicked, this, &CPropPageMemberInfo::OnSaveAsNew);
    connect(m_pImport, &QAbstractButton::clicked, this, &CPropPageMemberInfo::OnImport);
    connect(m_pExport, &QAbstractButton::clicked, this, &CPropPageMemberInfo::OnExport);
    connect(m_pCopy, &QAbstractButton::clicked, this, &CPropPageMemberInfo::OnCopy);
    connect(m_pOK, &QAbstractButton::clicked, this, &CPropPageMemberInfo::OnOK);
    connect(m_pCancel, &QAbstractButton::clicked, this, &CPropPageMemberInfo::OnCancel);
    connect(m_pCollapse, &QAbstractButton::clicked, this, &CPropPageMemberInfo::OnCollapseButton);
    connect(m_pList, &QTreeWidget::itemClicked, this, &CPropPageMemberInfo::OnItemClicked);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CPropPageMemberInfo::OnItemDoubleClicked);
    connect(&m_pList->GetHeaderCtrl(), &QHeaderView::sectionClicked, this, &CPropPageMemberInfo::OnHeaderClicked);

    // Only the stylesheet of the installation: never one of the current folder
    // or one that a contacts file names.
    const fs::path stylesheet = InstallFolder() / GetRCString(103);
    std::error_code ec;
    // Without this file m_stylesheet stays unset, and clicking a row then loads the record without
    // a preview.
    if (!InstallFolder().empty() && fs::is_regular_file(stylesheet, ec))
        m_stylesheet = stylesheet;
}

CPropPageMemberInfo::~CPropPageMemberInfo()
{
    // The sheet lets its pages go before they end with the dialog.
    delete m_pSheet;
    // The sheet is also a child widget, so without the delete above Qt would destroy it only after
    // the page members were gone.
    m_pSheet = nullptr;
    ReleaseDocument();
}

// Gives the document up without writing it. m_members points into that document, so it is reset
// together with it.
void CPropPageMemberInfo::ReleaseDocument()
{
    if (m_pDoc != nullptr)
        SaveXMLAndReleaseDoc(m_pDoc, "", 1);
    m_pDoc = nullptr;
    m_members = CXmlNode();
}

void CPropPageMemberInfo::AddTools(QWidget* pWnd)
{
    const CContactsScope scope;
    CToolTipDialog::AddTools(pWnd);
}

bool CPropPageMemberInfo::OnInitDialog()
{
    const CContactsScope scope;
    const bool result = CToolTipDialog::OnInitDialog();
    if (m_pOwner != nullptr && m_pOwner->GetPLQCHILD() && parentWidget() != nullptr) {
        // A child of the host's window: at its corner, its width, 20 pixels taller.
        QWidget* parent = parentWidget();
        // The constructor fixed the size; both limits have to be lifted before the geometry of the
        // host's window can apply.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setGeometry(0, 0, parent->width(), parent->height() + 20);
    }
    const QIcon icon = LoadIconResource(1);
    if (!icon.isNull())
        setWindowIcon(icon);
    CreateInfoTip(this);

    m_pSheet->AddPage(&m_general);
    m_pSheet->AddPage(&m_address);
    m_pSheet->AddPage(&m_contact);
    m_pSheet->AddPage(&m_preview);
    m_pSheet->SetActivePage(&m_preview);
    m_preview.SetOwner(this);
    PlaceMemberSheet(*m_pSheet, GetDlgItem(IDC_PLACEHOLDER));
    m_pSheet->show();

    // Columns of zero width are inserted as well, so that a column number means the same in the
    // list and in m_table.
    for (std::size_t c = 0; c < kColumns; ++c)
        m_pList->InsertColumn(static_cast<int>(c), QString::fromLatin1(kColumnTable[c].heading), LVCFMT_LEFT,
                              kColumnTable[c].width);
    const std::pair<CHoverIconButton*, int> icons[] = {{m_pCollapse, 212}, {m_pReset, 205},  {m_pDelete, 204},
                                                       {m_pUpdate, 206},   {m_pSaveAsNew, 222}, {m_pImport, 203},
                                                       {m_pExport, 207},   {m_pCopy, 224}};
    for (const auto& [b, id] : icons) {
        b->SetIcon(id, 0);
        b->SetFlat(true, true);
    }
    // Brings the pages, the preview and the update button to the state without a record; nothing
    // can have been edited yet, so no check is made.
    LeaveRecord(false, true);
    // Set only now that the columns exist. The call after it fills the list with the rows that
    // were loaded before the dialog opened.
    m_bInitialized = true;
    UpdateData(false);
    // Copy belongs to the collapsed view, and ToggleCollapse shows it there.
    m_pCopy->hide();
    return result;
}

void CPropPageMemberInfo::DoDataExchange(CDataExchange* pDX)
{
    // Before the list is set up no exchange takes place; otherwise UpdateData(true) would replace
    // rows already loaded into m_table with those of an empty list.
    if (m_bInitialized)
        ListExchangeTable(this, IDC_LIST, pDX, m_table);
}

void CPropPageMemberInfo::keyPressEvent(QKeyEvent* event)
{
    // Enter closes the dialog the standard way (it has no default button);
    // on a push button it presses that button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // The event is used up here, so the button is pressed once and the dialog does not close
        // as well.
        if (auto* focused = qobject_cast<QAbstractButton*>(focusWidget()); focused != nullptr && focused->isEnabled()) {
            focused->click();
            return;
        }
        accept();
        return;
    }
    CToolTipDialog::keyPressEvent(event);
}

// ---- the record and the pages

bool CPropPageMemberInfo::PagesChanged(int nCurrent) const
{
    const CMemberFields pages = GetMemberFields(m_general, m_address, m_contact);
    // With a loaded record the pages are compared with its row, cell by cell. Without one, any
    // filled field counts as a change.
    if (nCurrent >= 0) {
        std::vector<std::string> row = GetMemberListRow(*m_pList, EMemberVariant::Contacts, nCurrent);
        // The name is reduced to its plain form before the comparison, so that a difference in how
        // the list keeps it does not pass for an edit.
        row[COL_NAME] = PlainMemberName(row[COL_NAME]);
        return row != MemberRowCells(EMemberVariant::Contacts, pages);
    }
    return !IsBlankMember(pages);
}

// The result is true when the record can be left. (true, true) asks about edits and then clears
// the pages, (false, true) clears without asking, and (true, false) only reports whether there are
// edits.
bool CPropPageMemberInfo::LeaveRecord(bool bCheck, bool bReset)
{
    const CContactsScope scope;
    const int current = m_pList->GetCurrentRow();
    bool changed = false;
    // Input that the pages refuse to save counts as a change as well, so the user is asked before
    // it is lost.
    if (bCheck)
        changed = !SaveMemberPages(m_general, m_address, m_contact) || PagesChanged(current);
    if (!bReset)
        return !changed;
    if (changed &&
        ShowMessage(GetRCString(128), MB_YESNO | MB_ICONQUESTION, GetRCString(129)) != IDYES) {
        // The user keeps the edits. A click may have moved the selection to another row, so it
        // goes back to the loaded record.
        m_pList->setFocus(Qt::OtherFocusReason);
        if (current >= 0)
            m_pList->SetItemSelected(current, true);
        m_pList->RedrawItems();
        return false;
    }
    ClearMemberPages(m_general, m_address, m_contact);
    m_strPreview = Q(GetRCString(104));
    m_preview.Refresh();
    if (current >= 0)
        m_pList->SetItemSelected(current, false);
    // From here on no record is loaded: the next store appends a row, and sorting is allowed
    // again.
    m_pList->SetCurrentRow(-1);
    SetMemberUpdateButton(*m_pUpdate, QString::fromLatin1(kUpdate), false);
    m_pList->setFocus(Qt::OtherFocusReason);
    m_pList->RedrawItems();
    return true;
}

// ---- commands

void CPropPageMemberInfo::OnReset()
{
    const CContactsScope scope;
    LeaveRecord(true, true);
}

// The selected row is deleted, which need not be the loaded one. Both positions are read
// beforehand because the deletion shifts the rows.
void CPropPageMemberInfo::OnDelete()
{
    const CContactsScope scope;
    const int row = ListGetSelectedRow(this, IDC_LIST);
    const int current = m_pList->GetCurrentRow();
    if (ListDeleteSelectedRow(this, IDC_LIST, true) == 0)
        return;
    if (row == current) {
        // Reset before LeaveRecord, which would otherwise clear the selection of whichever row has
        // moved into this position. The pages are cleared without a question, since their record
        // is gone.
        m_pList->SetCurrentRow(-1);
        LeaveRecord(false, true);
    } else if (row < current) {
        // With row 5 loaded, deleting row 2 moves the record to 4, while deleting row 7 leaves it
        // at 5.
        m_pList->SetCurrentRow(current - 1);
    }
    // Table and list hold the same rows before any later sort.
    UpdateData(true);
    m_bDirty = true;
}

// Does two jobs. With the caption "Modify" and a selected row it loads that row into the pages;
// otherwise it checks the pages and stores them, in the loaded row or as a new one.
void CPropPageMemberInfo::OnUpdate()
{
    const CContactsScope scope;
    const QString caption = m_pUpdate->text();
    const int selected = ListGetSelectedRow(this, IDC_LIST);
    if (selected >= 0 && caption == QLatin1String(kModify)) {
        if (!LeaveRecord(true, true)) {
            // The old record stays loaded, so the button must again mean storing it.
            SetMemberUpdateButton(*m_pUpdate, QString::fromLatin1(kUpdate), m_pUpdate->isEnabled());
            return;
        }
        // LeaveRecord has cleared the pages by now. The fields are filled from the list row first
        // and shown by LoadMemberPages after that.
        SetMemberFields(m_general, m_address, m_contact,
                        MemberRowFields(EMemberVariant::Contacts,
                                        GetMemberListRow(*m_pList, EMemberVariant::Contacts, selected)));
        LoadMemberPages(m_general, m_address, m_contact);
        m_pList->SetCurrentRow(selected);
        SetMemberUpdateButton(*m_pUpdate, QString::fromLatin1(kUpdate), true);
        m_pList->SetItemSelected(selected, true);
        m_pList->RedrawItems();
        return;
    }

    if (!SaveMemberPages(m_general, m_address, m_contact))
        return;
    CMemberFields fields = GetMemberFields(m_general, m_address, m_contact);
    const CMemberCheckResult result = CMemberChecks(EMemberVariant::Contacts).Check(fields);
    if (!result.Passed()) {
        // Brings up the page with the first control at fault before the message appears, so the
        // user sees the field it is about.
        if (QWidget* control = ShowMemberControl(*m_pSheet, result.nPage, result.nControl))
            control->setFocus(Qt::OtherFocusReason);
        ShowMessage(result.Message(), MB_OK | MB_ICONERROR, GetRCString(122));
        return;
    }
    // Without a loaded record a row is appended: with three rows the new one gets index 3. The
    // check has passed by then, so a rejected entry leaves no empty row behind.
    int target = m_pList->GetCurrentRow();
    if (target < 0)
        target = m_pList->InsertItem(m_pList->GetItemCount(), QString());
    SetMemberListRow(*m_pList, EMemberVariant::Contacts, target, fields);
    // The pages are cleared without a question because their content has just been stored. The
    // table is then brought up to the list, and the file follows at the next save.
    LeaveRecord(false, true);
    UpdateData(true);
    m_bDirty = true;
}

// Detaches the pages from their record but keeps their content, so that OnUpdate takes its storing
// branch and appends. The original row is left as it was.
void CPropPageMemberInfo::OnSaveAsNew()
{
    const CContactsScope scope;
    m_pList->SetCurrentRow(-1);
    m_pList->clearSelection();
    SetMemberUpdateButton(*m_pUpdate, QString::fromLatin1(kUpdate), false);
    m_pList->RedrawItems();
    OnUpdate();
}

void CPropPageMemberInfo::OnItemClicked(QTreeWidgetItem* item, int)
{
    const CContactsScope scope;
    const int row = m_pList->indexOfTopLevelItem(item);
    // A click on the record already loaded does nothing, so edits in the pages are not reloaded
    // over.
    if (row < 0 || row == m_pList->GetCurrentRow())
        return;
    // The caption makes OnUpdate load the selected row. If the user then chooses to keep the
    // edits, the current row is still the old one, and the preview below shows that record.
    SetMemberUpdateButton(*m_pUpdate, QString::fromLatin1(kModify), m_pUpdate->isEnabled());
    OnUpdate();
    m_pList->RedrawItems();
    if (m_stylesheet)
        ShowPreviewOfCurrent();
}

void CPropPageMemberInfo::OnItemDoubleClicked(QTreeWidgetItem*, int)
{
    const CContactsScope scope;
    if (m_pOwner != nullptr)
        m_pOwner->FireContactSelected();
}

// Sorting moves the rows, and the current row is only an index. While a record is loaded a sort
// would make that index point at another member, so it is refused.
void CPropPageMemberInfo::OnHeaderClicked(int column)
{
    const CContactsScope scope;
    CSortHeaderCtrl& header = m_pList->GetHeaderCtrl();
    if (!m_bInitialized || m_pList->GetCurrentRow() >= 0) {
        // Not while a record is loaded: the arrow stays as it was.
        if (m_table.GetSortColumn() >= 0)
            header.SetSortImage(m_table.GetSortColumn(), m_table.IsAscending());
        else
            header.setSortIndicatorShown(false);
        return;
    }
    // The table holds the list's rows: every change of the list is exchanged.
    m_table.Sort(column);
    UpdateData(false);
    header.SetSortImage(column, m_table.IsAscending());
}

// Turns the current record into a document of its own and runs the stylesheet over it. When the
// transformation fails the earlier preview stays. The temporary document is given up in both
// cases.
void CPropPageMemberInfo::ShowPreviewOfCurrent()
{
    CXmlDocument* doc = GetSelectedContactDoc();
    if (doc == nullptr)
        return;
    std::string html;
    CXmlError error;
    if (TransformXml(*doc, *m_stylesheet, {InstallFolder()}, html, {}, &error)) {
        m_strPreview = QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size()));
        m_preview.Refresh();
    }
    SaveXMLAndReleaseDoc(doc, "", 1);
}

void CPropPageMemberInfo::OnCopy()
{
    const CContactsScope scope;
    if (m_pOwner != nullptr)
        m_pOwner->FireContactSelected();
}

void CPropPageMemberInfo::OnOK()
{
    const CContactsScope scope;
    // The dialog stays open when the save fails or when the user declines to discard edits.
    if (!SaveContactsFile(m_contactsPath))
        return;
    if (m_pOwner != nullptr)
        m_pOwner->FireContactsClosed();
    accept();
}

void CPropPageMemberInfo::OnCancel()
{
    const CContactsScope scope;
    // Stored rows not saved yet count as edits too: they go with the answer.
    const bool pending = !LeaveRecord(true, false) || m_bDirty;
    if (pending && ShowMessage(GetRCString(123), MB_YESNO) != IDYES)
        return;
    LeaveRecord(false, true);
    // The book as saved; a book that could not be read gives nothing new.
    if (m_bDirty || !m_bBadFile)
        LoadContactsFile(m_contactsPath);
    if (m_pOwner != nullptr)
        m_pOwner->FireContactsClosed();
    reject();
}

void CPropPageMemberInfo::OnCollapseButton()
{
    const CContactsScope scope;
    ToggleCollapse();
}

// ---- collapse and expand

bool CPropPageMemberInfo::IsCollapsed() const
{
    // The caption is the only record of the state, so ToggleCollapse must set it in both branches,
    // and changing the text there means changing it here.
    return m_pCollapse->text().compare(QStringLiteral("Expand"), Qt::CaseInsensitive) == 0;
}

void CPropPageMemberInfo::Collapse(bool bCollapse)
{
    const CContactsScope scope;
    // Toggles only on a difference, so repeated calls with the same value do not move the buttons
    // twice.
    if (bCollapse != IsCollapsed())
        ToggleCollapse();
}

void CPropPageMemberInfo::ToggleCollapse()
{
    // The button row moves to just below the list and back; the heights
    // follow from the layout.
    const int buttonsTop = MapDialogRect(0, 250, 0, 0).y();
    // The distance from the button row to two units below the list. In dialog units the list ends
    // at 7 + 72 = 79 and the buttons start at 250, so the row moves up by 250 - 79 - 2 = 169, to
    // 81. The 1 is added because the bottom of a QRect is its last pixel.
    const int shift = buttonsTop - (m_pList->geometry().bottom() + 1) - MapDialogRect(0, 0, 0, 2).height();
    const int margin = MapDialogRect(0, 0, 0, 7).height();
    // As a child of the host's window the dialog leaves its own size alone and resizes that window
    // instead.
    const bool child = m_pOwner != nullptr && m_pOwner->GetPLQCHILD() && parentWidget() != nullptr && !isWindow();
    QWidget* target = child ? parentWidget() : this;
    // Copy moves along even while hidden, so it is in its place when it is shown.
    QWidget* const moving[] = {m_pCollapse, m_pCancel, m_pCopy};
    QWidget* const hiding[] = {m_pSheet, m_pReset, m_pDelete, m_pUpdate, m_pOK, m_pImport, m_pExport, m_pSaveAsNew};
    int height = 0;
    if (!IsCollapsed()) {
        m_pCollapse->setText(QStringLiteral("Expand"));
        m_pCollapse->SetIcon(210, 0);
        for (QWidget* w : moving)
            w->move(w->x(), w->y() - shift);
        if (!child)
            m_pCopy->show();
        for (QWidget* w : hiding)
            w->hide();
        // In units: 81 for the row, 14 for the button and 7 for the margin give 102, against 271
        // expanded.
        height = m_pCollapse->geometry().bottom() + 1 + margin;
    } else {
        m_pCollapse->setText(QStringLiteral("Collapse"));
        m_pCollapse->SetIcon(212, 0);
        for (QWidget* w : moving)
            w->move(w->x(), w->y() + shift);
        m_pCopy->hide();
        for (QWidget* w : hiding)
            w->show();
        height = MapDialogRect(0, 0, 0, 271).height();
    }
    if (target == this)
        setFixedSize(width(), height);
    else
        target->resize(target->width(), height);
}

// ---- the contacts document

void CPropPageMemberInfo::WriteMember(CXmlDocument* pDoc, CXmlNode parent, int nRow, bool bRoadName)
{
    // Writes one row of m_table as a member element, a leaf for each column. Edits still in the
    // list or the pages are not seen here, so the table must be up to date first.
    const CXmlNode member = AddXMLLeafNode(pDoc, parent, "member", "");
    for (std::size_t c = 0; c < kColumns; ++c) {
        std::string text = m_table.GetAt(nRow, static_cast<int>(c));
        // The reverse of ListFlagFromFile: Y in the table is F in the file, anything else N.
        if (c == COL_FORMATTED)
            text.assign(1, text == "Y" ? 'F' : 'N');
        else if (c == COL_ROAD)
            text = m_lookups.RoadCode(text);
        AddXMLLeafNode(pDoc, member, kColumnTable[c].element, text.c_str());
        // The file keeps only the code of a road. The document made for a single record carries
        // the name beside it.
        if (c == COL_ROAD && bRoadName)
            AddXMLLeafNode(pDoc, member, "road_name", m_table.GetAt(nRow, COL_ROAD).c_str());
    }
}

// The lookups are cleared before and after, so that road codes found in one pass are not carried
// into the next. The returned text is empty in each case.
std::string CPropPageMemberInfo::SaveToXml(CXmlDocument* pDoc, CXmlNode parent)
{
    m_lookups.Clear();
    for (int row = 0; row < m_table.GetRowCount(); ++row)
        WriteMember(pDoc, parent, row, false);
    m_lookups.Clear();
    return std::string();
}

// Takes the document and its members element as the current ones and refills m_table from them.
// Without an element the table stays as it was. The list is not touched; the caller follows with
// UpdateData(false).
std::string CPropPageMemberInfo::LoadFromXml(CXmlDocument* pDoc, CXmlNode node)
{
    m_pDoc = pDoc;
    m_members = node;
    if (!node)
        return std::string();
    m_table.RemoveAll();
    m_lookups.Clear();
    for (CXmlNode member = node.FirstChildElement("member"); member; member = member.NextSiblingElement("member")) {
        std::vector<std::string> cells = ReadLeaves(member);
        ListFlagFromFile(cells);
        // The table holds the name of the road, and WriteMember looks the code up again when it
        // writes.
        cells[COL_ROAD] = m_lookups.RoadName(cells[COL_ROAD]);
        const int row = m_table.AddRow();
        for (std::size_t c = 0; c < kColumns; ++c)
            m_table.SetAt(row, static_cast<int>(c), cells[c]);
    }
    m_lookups.Clear();
    return std::string();
}

// Replaces the whole members element by one written from m_table, so deleted rows vanish and the
// order is that of the table. The rest of the document is kept. The parent has to be read before
// the element is deleted.
void CPropPageMemberInfo::RebuildMembers()
{
    if (m_pDoc == nullptr || !m_members)
        return;
    const CXmlNode parent = m_members.Parent();
    m_members.Delete();
    m_members = AddXMLLeafNode(m_pDoc, parent, "members", "");
    SaveToXml(m_pDoc, m_members);
}

// Makes path the book and loads it. A missing or unusable file gives an empty new document, so the
// dialog has something to work on in either case; the file itself is not changed here.
void CPropPageMemberInfo::LoadContactsFile(const fs::path& path)
{
    const CContactsScope scope;
    m_contactsPath = path;
    ReleaseDocument();
    m_bBadFile = false;
    std::error_code ec;
    // symlink_status makes a link that leads nowhere count as existing. It then fails the test for
    // a regular file and is treated as an unusable book.
    const bool exists = !path.empty() && fs::exists(fs::symlink_status(path, ec));
    if (exists && fs::is_regular_file(path, ec) && ::access(path.c_str(), R_OK) == 0) {
        m_pDoc = LoadXMLDoc(path.c_str());
        if (m_pDoc != nullptr && GetNodeName(m_pDoc->Root()) != "zuroot")
            ReleaseDocument();  // a second root cannot be made in it
    }
    // What is there but cannot be used is moved aside at the first save.
    m_bBadFile = exists && m_pDoc == nullptr;
    if (m_pDoc == nullptr) {
        m_pDoc = CreateXMLDoc();
        if (m_pDoc != nullptr)
            AddProcessingInstructions(m_pDoc, "text/html");
    }
    CXmlNode members;
    if (m_pDoc != nullptr) {
        // The argument 1 has missing elements created, so a new document gets its root and members
        // here as well.
        const CXmlNode root = GetNode(m_pDoc, m_pDoc->DocumentNode(), "zuroot", 1, "");
        members = GetNode(m_pDoc, root, "members", 1, "");
    }
    LoadFromXml(m_pDoc, members);
    if (m_bInitialized)
        UpdateData(false);
    m_bDirty = false;
}

bool CPropPageMemberInfo::MoveBadFileAside()
{
    std::error_code ec;
    // The file may have gone since it was loaded; then there is nothing to move and the save can
    // go on.
    if (!fs::exists(fs::symlink_status(m_contactsPath, ec))) {
        m_bBadFile = false;
        return true;
    }
    const fs::path aside = FirstFreeBadName(m_contactsPath);
    // The new name differs only in its ending, so the file stays in its folder and keeps its
    // content for the user.
    fs::rename(m_contactsPath, aside, ec);
    if (ec)
        return false;
    m_bBadFile = false;
    ShowMessage(FormatOne(GetRCString(150), aside.string()), MB_OK | MB_ICONEXCLAMATION);
    return true;
}

// Saves the book or an export, depending on the path. The list goes to the table, the pages are
// left, the document is rebuilt from the table and then written; a record whose edits the user
// wants to keep stops it before anything is written.
bool CPropPageMemberInfo::SaveContactsFile(const fs::path& path)
{
    const CContactsScope scope;
    UpdateData(true);
    if (!LeaveRecord(true, true))
        return false;
    // An export to another path leaves m_bDirty set, since the book itself is still behind the
    // list.
    const bool book = path == m_contactsPath;
    auto failed = [&path] {
        ShowMessage("Error encountered while saving to file: \n" + path.string() + "\nPlease try again.", MB_OK);
        return false;
    };
    // Comes before the write below, which would otherwise overwrite the unreadable file that is to
    // be kept.
    if (book && (!EnsurePrivateFolder(path.parent_path()) || (m_bBadFile && !MoveBadFileAside())))
        return failed();
    RebuildMembers();
    // With 0 as the last argument the document stays in memory for later saves; ReleaseDocument
    // passes 1 to give it up.
    if (SaveXMLAndReleaseDoc(m_pDoc, path.c_str(), 0) != 0)
        return failed();
    if (book)
        m_bDirty = false;
    return true;
}

// Builds a new document that holds just the loaded record, as stored in m_table and without
// unsaved edits in the pages. The caller has to release it. Null means that no record is loaded or
// no document could be made.
CXmlDocument* CPropPageMemberInfo::GetSelectedContactDoc()
{
    const CContactsScope scope;
    const int current = m_pList->GetCurrentRow();
    if (current < 0 || current >= m_table.GetRowCount())
        return nullptr;
    CXmlDocument* doc = CreateXMLDoc();
    if (doc == nullptr)
        return nullptr;
    AddProcessingInstructions(doc, "text/xsl");
    const CXmlNode root = GetNode(doc, doc->DocumentNode(), "zuroot", 1, "");
    const CXmlNode members = GetNode(doc, root, "members", 1, "");
    WriteMember(doc, members, current, true);
    m_lookups.Clear();
    return doc;
}

// ---- import and export

void CPropPageMemberInfo::OnImport()
{
    const CContactsScope scope;
    SaveContactsFile(m_contactsPath);

    QFileDialog dialog(this, QStringLiteral("Open"));
    dialog.setObjectName(QStringLiteral("ContactsImport"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setNameFilters({QStringLiteral("XML (*.xml)"), QStringLiteral("All Files (*.*)")});
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const fs::path path = dialog.selectedFiles().constFirst().toStdString();
    if (path.filename().empty())
        return;

    std::string bytes;
    if (!ReadImportFile(path, bytes)) {
        ShowMessage(GetRCString(105), MB_OK | MB_ICONERROR);
        return;
    }
    // Other people's files: no document type (and so no entity) is taken.
    CXmlDocument imported;
    // The bytes already read are parsed, not the file again, so the size limit holds for what is
    // parsed.
    if (!imported.LoadMemory(bytes, CXmlDocument::kDropBlanks, path.string()) ||
        imported.Get()->intSubset != nullptr || imported.Get()->extSubset != nullptr) {
        ShowMessage(path.string() + "  ----  file not found / parse error.", MB_OK);
        return;
    }
    if (GetNodeName(imported.Root()) != "zuroot") {
        ShowMessage(GetRCString(151), MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    // Rows stored but not saved yet stay: the document is brought up to the
    // list first.
    UpdateData(true);
    RebuildMembers();
    const std::vector<CXmlNode> members = imported.SelectNodes("/zuroot/members/member");
    const CMemberChecks checks(EMemberVariant::Contacts);
    std::string skipped;
    int number = 0;
    m_lookups.Clear();
    for (const CXmlNode& member : members) {
        // Counts the skipped records too, so the number in the message is the position in the
        // file, starting at 1.
        ++number;
        std::vector<std::string> cells = ReadLeaves(member);
        // The leaves that no edit shows are looked at here; the member checks
        // take the fields.
        std::vector<std::string> reasons;
        for (const std::size_t c : {std::size_t{COL_FLAG}, std::size_t{COL_IDENTITY}, std::size_t{COL_FORMATTED},
                                    std::size_t{COL_ROAD}}) {
            // Must look at the raw cells: the two conversions below replace the address type and
            // the road code, and control characters in them would no longer show.
            if (HasControlChars(cells[c]))
                reasons.push_back(std::string(kColumnTable[c].element) + ": Invalid Input");
        }
        ListFlagFromFile(cells);
        cells[COL_ROAD] = m_lookups.RoadName(cells[COL_ROAD]);
        CMemberFields fields = MemberRowFields(EMemberVariant::Contacts, cells);
        const CMemberCheckResult result = checks.Check(fields);
        // The results of the member checks go in front of the ones found here. A third record with
        // two reasons a and b reads "Record number: 3. a; b".
        reasons.insert(reasons.begin(), result.lines.begin(), result.lines.end());
        if (!reasons.empty()) {
            std::string line = "Record number: " + std::to_string(number) + ". ";
            for (std::size_t i = 0; i < reasons.size(); ++i) {
                if (i > 0)
                    line += "; ";
                line += reasons[i];
            }
            skipped += "\n" + line;
            // A rejected record is only reported; the others are still imported.
            continue;
        }
        const int row = m_table.AddRow();
        // The cells are built again from the checked fields, so the table gets the form that the
        // pages would store.
        const std::vector<std::string> clean = MemberRowCells(EMemberVariant::Contacts, fields);
        for (std::size_t c = 0; c < kColumns; ++c)
            m_table.SetAt(row, static_cast<int>(c), clean[c]);
        // WriteMember reads from m_table, so the row has to be filled before this call.
        WriteMember(m_pDoc, m_members, row, false);
    }
    m_lookups.Clear();
    // Fills the table afresh from the document, so both agree before the list is shown.
    LoadFromXml(m_pDoc, m_members);
    UpdateData(false);
    // Set before the save: if that fails, Cancel still asks about the imported rows.
    m_bDirty = true;
    SaveContactsFile(m_contactsPath);
    if (!skipped.empty())
        ShowMessage(GetRCString(152) + skipped, MB_OK | MB_ICONEXCLAMATION);
}

// Writes all rows to a chosen file through the same path as the book. Choosing the book's own path
// makes it an ordinary save of the book.
void CPropPageMemberInfo::OnExport()
{
    const CContactsScope scope;
    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setObjectName(QStringLiteral("ContactsExport"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setNameFilters({QStringLiteral("XML (*.xml)"), QStringLiteral("All Files (*.*)")});
    // The question about an existing file is the program's own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const fs::path path = dialog.selectedFiles().constFirst().toStdString();
    if (path.filename().empty())
        return;
    std::error_code ec;
    if (fs::exists(path, ec) &&
        ShowMessage(FormatOne(GetRCString(153), path.string()), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    SaveContactsFile(path);
}

}  // namespace contacts

/*
 * Turns a member into the text cells of a list row and back, and drives the sheet's three pages as
 * one. Rows are built and read in the registration program's 27-column order; the contacts
 * control's 24 columns come from taking three cells out, or putting them back, so one set of
 * indexes serves both lists. Saving and loading go through the pages in sheet order and pass over
 * a page that has no window yet. The lookups of one load or save share a single map, so a repeated
 * road or role costs no second query.
 */
#include "MemberSheet.h"

#include "AppDB.h"
#include "HoverIconButton.h"
#include "ListCtrl.h"
#include "PropPageMemberAddress.h"
#include "PropPageMemberContact.h"
#include "PropPageMemberGeneral.h"
#include "StringUtil.h"
#include "ToolTipPropertySheet.h"
#include "UikitModule.h"

#include <array>

namespace {

// The registration program's columns that the contacts control's list lacks.
constexpr int kCoordinatorColumn = 4;
constexpr int kRolesColumn = 7;
constexpr int kRegistrationColumns = MemberColumnCount(EMemberVariant::Registration);

// The pages in the sheet's order.
std::array<CToolTipPropertyPage*, 3> PagesOf(CPropPageMemberGeneral& general, CPropPageMemberAddress& address,
                                             CPropPageMemberContact& contact)
{
    return {&general, &address, &contact};
}

using CAsk = std::string (CAppDB::*)(std::string);

// An empty key is answered at once, with no query and nothing stored. Otherwise the map's key is
// the kind followed by the text, so a road name and a road code with the same spelling stay apart
// ("road>" and "road<"). Whatever the database answers is kept, an empty text included, and is not
// asked again until Clear.
std::string Lookup(std::map<std::string, std::string>& found, const char* kind, const std::string& key, CAsk ask)
{
    if (key.empty())
        return std::string();
    const std::string index = kind + key;
    auto it = found.find(index);
    if (it == found.end())
        it = found.emplace(index, (CAppDB::GetAppDB().*ask)(key)).first;
    return it->second;
}

}  // namespace

std::vector<std::string> MemberRowCells(EMemberVariant variant, const CMemberFields& f)
{
    std::vector<std::string> cells = {
        f.name,     f.identityType, f.IdentityText(), f.country,  f.coordinator ? "Y" : "N",
        f.firm,     f.designation,  std::string(),    f.formatted ? "Y" : "N",
        f.building, f.block,        f.level,          f.unit,     f.road,
        f.postal,   f.lines[0],     f.lines[1],       f.lines[2], f.lines[3],
        f.tel,      f.ext,          f.mobile,         f.pager,    f.fax,
        f.email,    f.email2,       f.roadCode};
    // Taken out from the right, because an erase moves the later cells down by one: in the order
    // 26, 7, 4 the remaining indexes still fit. 27 cells become 24, and the building moves from
    // column 9 to column 7.
    if (variant == EMemberVariant::Contacts) {
        cells.erase(cells.begin() + kMemberRoadCodeColumn);
        cells.erase(cells.begin() + kRolesColumn);
        cells.erase(cells.begin() + kCoordinatorColumn);
    }
    return cells;
}

CMemberFields MemberRowFields(EMemberVariant variant, std::vector<std::string> cells)
{
    // Put back from the left, the reverse of MemberRowCells: 24 cells become 25 with the flag at
    // 4, then 26 with the empty roles at 7. A contacts row needs at least six cells, or the second
    // insert would lie past the end.
    if (variant == EMemberVariant::Contacts) {
        cells.insert(cells.begin() + kCoordinatorColumn, "N");
        cells.insert(cells.begin() + kRolesColumn, std::string());
    }
    // Gives a contacts row its empty road code as cell 26, and fills up a short row so that the
    // fixed indexes below stay in range.
    cells.resize(kRegistrationColumns);
    CMemberFields f;
    f.name = cells[0];
    f.identityType = cells[1];
    // The prefix is to come from the identity text alone, so any starting value goes first.
    // identityType is set before this because it decides which field takes the text.
    f.prefix.clear();
    f.SetIdentityText(cells[2]);
    f.country = cells[3];
    f.coordinator = cells[kCoordinatorColumn] == "Y";
    f.firm = cells[5];
    f.designation = cells[6];
    f.formatted = cells[8] == "Y";
    f.building = cells[9];
    f.block = cells[10];
    f.level = cells[11];
    f.unit = cells[12];
    f.road = cells[13];
    f.postal = cells[14];
    for (std::size_t i = 0; i < 4; ++i)
        f.lines[i] = cells[15 + i];
    f.tel = cells[19];
    f.ext = cells[20];
    f.mobile = cells[21];
    f.pager = cells[22];
    f.fax = cells[23];
    f.email = cells[24];
    f.email2 = cells[25];
    f.roadCode = cells[kMemberRoadCodeColumn];
    return f;
}

std::vector<std::string> GetMemberListRow(const CListCtrl& list, EMemberVariant variant, int nRow)
{
    std::vector<std::string> cells(static_cast<std::size_t>(MemberColumnCount(variant)));
    for (std::size_t c = 0; c < cells.size(); ++c)
        cells[c] = list.GetItemText(nRow, static_cast<int>(c)).toStdString();
    return cells;
}

void SetMemberListRow(CListCtrl& list, EMemberVariant variant, int nRow, const CMemberFields& fields)
{
    const std::vector<std::string> cells = MemberRowCells(variant, fields);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        // Column 7 holds the roles in the registration list alone; in the contacts list it is the
        // building, which must be written.
        if (variant == EMemberVariant::Registration && c == kRolesColumn)
            continue;
        list.SetItemText(nRow, static_cast<int>(c), QString::fromStdString(cells[c]));
    }
}

// "* ABC" gives "ABC". A cell of nothing but marks gives an empty name, since substr accepts a
// start equal to the size.
std::string PlainMemberName(const std::string& cell)
{
    std::size_t start = 0;
    while (start < cell.size() && (cell[start] == '*' || cell[start] == ' '))
        ++start;
    return cell.substr(start);
}

bool SaveMemberPages(CPropPageMemberGeneral& general, CPropPageMemberAddress& address, CPropPageMemberContact& contact)
{
    // Stops at the first refusal, when the pages before it have already moved their controls into
    // their fields. A page without a window is skipped, as it has no controls that could differ
    // from its fields.
    for (CToolTipPropertyPage* page : PagesOf(general, address, contact)) {
        // A field its page refuses (too long) keeps the focus and stops here.
        if (page->IsWindowCreated() && !page->UpdateData(true))
            return false;
    }
    return true;
}

void LoadMemberPages(CPropPageMemberGeneral& general, CPropPageMemberAddress& address, CPropPageMemberContact& contact)
{
    for (CToolTipPropertyPage* page : PagesOf(general, address, contact)) {
        if (page->IsWindowCreated())
            page->UpdateData(false);
    }
}

void ClearMemberPages(CPropPageMemberGeneral& general, CPropPageMemberAddress& address,
                      CPropPageMemberContact& contact)
{
    address.ClearFields();
    contact.ClearFields();
    general.ClearFields();
}

bool IsBlankMember(const CMemberFields& f)
{
    if (f.coordinator || f.roles.GetRowCount() > 0 || f.prefix != "S")
        return false;
    if (!f.country.empty() && !EqualsNoCase(f.country, "Singapore"))
        return false;
    // The country was judged above, where Singapore in any letter case passes. The address type
    // and the road's code have no EMemberField entry and so do not count.
    for (int i = 0; i < static_cast<int>(EMemberField::Count); ++i) {
        const auto field = static_cast<EMemberField>(i);
        if (field != EMemberField::Country && !f.Field(field).empty())
            return false;
    }
    return true;
}

void PlaceMemberSheet(CToolTipPropertySheet& sheet, QWidget* placeholder)
{
    // Read before the placeholder is deleted below. The sheet starts 7 pixels further left and up
    // and is 7 larger, so its right and bottom edges stay put: x 20 with width 400 becomes x 13
    // with width 407, both ending at 420.
    const QRect area = placeholder->geometry();
    sheet.setGeometry(area.x() - 7, area.y() - 7, area.width() + 7, area.height() + 7);
    sheet.setFocusPolicy(Qt::TabFocus);
    delete placeholder;
}

QWidget* ShowMemberControl(CToolTipPropertySheet& sheet, int nPage, int nControl)
{
    if (!sheet.SetActivePage(nPage))
        return nullptr;
    CToolTipPropertyPage* page = sheet.GetPage(nPage);
    return page != nullptr ? page->GetDlgItem(nControl) : nullptr;
}

void SetMemberUpdateButton(CHoverIconButton& button, const QString& caption, bool bEnabled)
{
    button.setText(caption);
    for (int index : {CHoverIconButton::BTNST_COLOR_FG_IN, CHoverIconButton::BTNST_COLOR_FG_OUT,
                      CHoverIconButton::BTNST_COLOR_FG_FOCUS})
        button.SetColor(index, RGB(0, 0, 255));
    button.setEnabled(bEnabled);
}

// In the kinds, ">" leads from the text to the code and "<" from the code to the text. A new
// lookup needs a kind of its own, or it would read another one's answers.
std::string CMemberLookups::RoadCode(const std::string& name)
{
    return Lookup(m_found, "road>", name, &CAppDB::GetRoadCode);
}

std::string CMemberLookups::RoadName(const std::string& code)
{
    return Lookup(m_found, "road<", code, &CAppDB::GetRoadDescription);
}

std::string CMemberLookups::RoleCode(const std::string& description)
{
    return Lookup(m_found, "role>", description, &CAppDB::GetRoleCode);
}

std::string CMemberLookups::RoleDescription(const std::string& code)
{
    return Lookup(m_found, "role<", code, &CAppDB::GetRoleDescription);
}

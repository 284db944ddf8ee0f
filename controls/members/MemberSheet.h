#pragma once
// What the two hosts of the member sheet (the registration program's members
// page and the contacts dialog) do alike around it: a member as a row of their
// member list, the three pages moved as one, the Update button, the page of a
// failed check, and the code lookups of one load or save.

#include "MemberFields.h"
#include "MemberVariant.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

class CHoverIconButton;
class CListCtrl;
class CPropPageMemberAddress;
class CPropPageMemberContact;
class CPropPageMemberGeneral;
class CToolTipPropertySheet;
class QWidget;

// ---- the member list

// The columns of the registration program's member list: name, identity type,
// identity (as CMemberFields::IdentityText), country, co-ordinator flag
// ("Y"/"N"), firm, designation, roles (shown, derived from the row's role
// table), address type ("Y" formatted), building, block, level, unit, road,
// postal code, the four lines, telephone, extension, mobile, pager, fax, the
// two e-mail addresses and the road's code (hidden, CMemberFields::roadCode).
// The contacts control's list is the same without the co-ordinator flag, the
// roles and the road's code.
constexpr int MemberColumnCount(EMemberVariant variant)
{
    return variant == EMemberVariant::Contacts ? 24 : 27;
}
// The registration program's column of the road's code.
inline constexpr int kMemberRoadCodeColumn = 26;
// A member as the cells of a list row; the roles cell is empty.
std::vector<std::string> MemberRowCells(EMemberVariant variant, const CMemberFields& fields);
// The reverse. The identity goes to the field of the row's identity type and
// the prefix is what the identity text begins with; the roles are not in the
// cells (the row's role table holds them).
CMemberFields MemberRowFields(EMemberVariant variant, std::vector<std::string> cells);
// The cells of a row of the list.
std::vector<std::string> GetMemberListRow(const CListCtrl& list, EMemberVariant variant, int nRow);
// The member into a row of the list; the registration program's roles cell is
// left to the host, which derives it from the role table.
void SetMemberListRow(CListCtrl& list, EMemberVariant variant, int nRow, const CMemberFields& fields);
// The name cell without the co-ordinator mark ("* ") or any other leading
// asterisks and blanks.
std::string PlainMemberName(const std::string& cell);

// ---- the three pages

// The controls of the pages that have a window into their fields; false when a
// page refused a field (too long), which keeps the focus.
bool SaveMemberPages(CPropPageMemberGeneral& general, CPropPageMemberAddress& address,
                     CPropPageMemberContact& contact);
// The fields into the controls of the pages that have a window.
void LoadMemberPages(CPropPageMemberGeneral& general, CPropPageMemberAddress& address,
                     CPropPageMemberContact& contact);
// Empties the pages for a new member.
void ClearMemberPages(CPropPageMemberGeneral& general, CPropPageMemberAddress& address,
                      CPropPageMemberContact& contact);
// True when the fields are those of emptied pages: no text, Singapore or no
// country, the prefix "S", no co-ordinator flag and no role.
bool IsBlankMember(const CMemberFields& fields);

// ---- the sheet and its buttons

// The sheet takes the place of the template's placeholder, which goes; Tab
// moves into the sheet's controls.
void PlaceMemberSheet(CToolTipPropertySheet& sheet, QWidget* placeholder);
// Makes page nPage of the sheet active and answers its control nControl;
// nullptr when the page cannot be shown or has no such control.
QWidget* ShowMemberControl(CToolTipPropertySheet& sheet, int nPage, int nControl);
// The Update button's caption ("Update", or "Modify" while a row is picked) in
// blue, and whether it can be pressed.
void SetMemberUpdateButton(CHoverIconButton& button, const QString& caption, bool bEnabled);

// ---- code lookups

// The code-table lookups of one load or save of a member list: each road and
// role asked of the database once. Cleared when the load or save ends.
class CMemberLookups {
public:
    std::string RoadCode(const std::string& name);
    std::string RoadName(const std::string& code);
    std::string RoleCode(const std::string& description);
    std::string RoleDescription(const std::string& code);
    void Clear() { m_found.clear(); }

private:
    std::map<std::string, std::string> m_found;
};

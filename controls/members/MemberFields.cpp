/*
 * Holds one member as plain UTF-8 text and moves it between the three pages and the code that
 * checks or stores it. GetMemberFields fills the structure from the pages and SetMemberFields
 * writes it back, so the two must list the same fields. Field gives access by enum value, which
 * lets the checks loop over the texts. The identity functions join and split the parts according
 * to identityType, so the type has to be right before either is called.
 */
#include "MemberFields.h"

#include "PropPageMemberAddress.h"
#include "PropPageMemberContact.h"
#include "PropPageMemberGeneral.h"

#include <stdexcept>

// The row's own code wins over the description, because a lookup by description could pick a
// different role.
std::string RoleCodeOf(const CRecordTable& roles, int nRow, CMemberCodes& codes)
{
    // The column count is tested first because a table may have been built without the code
    // column.
    if (roles.GetColumnCount() > ROLE_CODE) {
        const std::string code = roles.GetAt(nRow, ROLE_CODE);
        if (!code.empty())
            return code;
    }
    // A row with neither code nor description stands for no role and gives an empty code.
    const std::string description = roles.GetAt(nRow, ROLE_DESCRIPTION);
    return description.empty() ? std::string() : codes.GetRoleCode(description);
}

// Returns the member itself, so assigning to the result changes the structure.
std::string& CMemberFields::Field(EMemberField field)
{
    switch (field) {
    case EMemberField::Name: return name;
    case EMemberField::Nric: return nric;
    case EMemberField::Passport: return passport;
    case EMemberField::OtherId: return otherId;
    case EMemberField::Firm: return firm;
    case EMemberField::Designation: return designation;
    case EMemberField::Country: return country;
    case EMemberField::Building: return building;
    case EMemberField::Block: return block;
    case EMemberField::Level: return level;
    case EMemberField::Unit: return unit;
    case EMemberField::Road: return road;
    case EMemberField::Postal: return postal;
    case EMemberField::Line1: return lines[0];
    case EMemberField::Line2: return lines[1];
    case EMemberField::Line3: return lines[2];
    case EMemberField::Line4: return lines[3];
    case EMemberField::Tel: return tel;
    case EMemberField::Ext: return ext;
    case EMemberField::Mobile: return mobile;
    case EMemberField::Pager: return pager;
    case EMemberField::Fax: return fax;
    case EMemberField::Email: return email;
    case EMemberField::Email2: return email2;
    case EMemberField::Count: break;
    }
    // Reached for Count and for values outside the enum, which name no field.
    throw std::out_of_range("member field");
}

// The cast selects the other overload; without it this function would call itself forever. That
// overload changes nothing, and the result goes out as const.
const std::string& CMemberFields::Field(EMemberField field) const
{
    return const_cast<CMemberFields*>(this)->Field(field);
}

// Prefix "S" and number "0000001" give "S0000001". With an empty number the result is still "S",
// so test nric itself to find a missing number. A type other than "Y" or "N" is treated as other
// identification.
std::string CMemberFields::IdentityText() const
{
    if (identityType == "Y")
        return prefix + nric;
    if (identityType == "N")
        return passport;
    return otherId;
}

// Set identityType first: it decides which field receives the text, and the fields of the other
// kinds keep their old values.
void CMemberFields::SetIdentityText(const std::string& text)
{
    if (identityType == "Y") {
        // "S0000001" splits into "S" and "0000001". An empty text clears the prefix as well,
        // replacing the default "S".
        prefix = text.substr(0, text.empty() ? 0 : 1);
        // The empty case is handled apart because substr(1) throws on an empty string. A single
        // character is fine and leaves the number empty.
        nric = text.empty() ? std::string() : text.substr(1);
    } else if (identityType == "N") {
        passport = text;
    } else {
        otherId = text;
    }
}

namespace {

// Converts to UTF-8, the encoding MemberTextLength and HasControlChars expect.
std::string S(const QString& text)
{
    return text.toStdString();
}

// The reverse of S, reading the bytes as UTF-8.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

// A field left out here would keep the default of CMemberFields, for instance "Y" as the identity
// type, and SetMemberFields would then write that default over the page's value.
CMemberFields GetMemberFields(const CPropPageMemberGeneral& general, const CPropPageMemberAddress& address,
                              const CPropPageMemberContact& contact)
{
    CMemberFields f;
    f.name = S(general.m_strName);
    f.identityType = S(general.m_strIdentityType);
    f.prefix = S(general.m_strPrefix);
    f.nric = S(general.m_strNric);
    f.passport = S(general.m_strPassport);
    f.otherId = S(general.m_strOtherId);
    f.country = S(general.m_strCountry);
    f.firm = S(general.m_strFirmName);
    f.designation = S(general.m_strDesignation);
    // The pages keep their flags as numbers; any value but 0 counts as set, and SetMemberFields
    // writes back 1 or 0.
    f.coordinator = general.m_bCoordinator != 0;
    f.roles = general.m_roles;
    f.formatted = address.m_bFormatted != 0;
    f.road = S(address.m_strRoad);
    // The code travels beside the name because a road whose name is empty is still identified by
    // it.
    f.roadCode = S(address.m_strRoadCode);
    f.building = S(address.m_strBuilding);
    f.block = S(address.m_strBlock);
    f.level = S(address.m_strLevel);
    f.unit = S(address.m_strUnit);
    f.postal = S(address.m_strPostal);
    for (int i = 0; i < 4; ++i)
        f.lines[i] = S(address.m_strLines[i]);
    f.tel = S(contact.m_strTel);
    f.ext = S(contact.m_strExt);
    f.mobile = S(contact.m_strMobile);
    f.pager = S(contact.m_strPager);
    f.fax = S(contact.m_strFax);
    f.email = S(contact.m_strEmail);
    f.email2 = S(contact.m_strEmail2);
    return f;
}

// Overwrites every field that GetMemberFields reads, empty ones included, so fill the structure
// from the pages first when just a few values are to change.
void SetMemberFields(CPropPageMemberGeneral& general, CPropPageMemberAddress& address,
                     CPropPageMemberContact& contact, const CMemberFields& f)
{
    general.m_strName = Q(f.name);
    general.m_strIdentityType = Q(f.identityType);
    general.m_strPrefix = Q(f.prefix);
    general.m_strNric = Q(f.nric);
    general.m_strPassport = Q(f.passport);
    general.m_strOtherId = Q(f.otherId);
    general.m_strCountry = Q(f.country);
    general.m_strFirmName = Q(f.firm);
    general.m_strDesignation = Q(f.designation);
    general.m_bCoordinator = f.coordinator ? 1 : 0;
    general.m_roles = f.roles;
    address.m_bFormatted = f.formatted ? 1 : 0;
    address.m_strRoad = Q(f.road);
    address.m_strRoadCode = Q(f.roadCode);
    address.m_strBuilding = Q(f.building);
    address.m_strBlock = Q(f.block);
    address.m_strLevel = Q(f.level);
    address.m_strUnit = Q(f.unit);
    address.m_strPostal = Q(f.postal);
    for (int i = 0; i < 4; ++i)
        address.m_strLines[i] = Q(f.lines[i]);
    contact.m_strTel = Q(f.tel);
    contact.m_strExt = Q(f.ext);
    contact.m_strMobile = Q(f.mobile);
    contact.m_strPager = Q(f.pager);
    contact.m_strFax = Q(f.fax);
    contact.m_strEmail = Q(f.email);
    contact.m_strEmail2 = Q(f.email2);
}

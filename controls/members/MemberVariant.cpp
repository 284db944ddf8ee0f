/*
 * Holds the facts that differ between the two hosts of the member pages: string module, field
 * rules and control ids, each picked by an EMemberVariant. The rule tables are indexed by the
 * position of the field in EMemberField, and the id structures are filled by position, so order
 * carries meaning in both. A control id appears in a rule table and again in the id structure of
 * the same host, and the two must agree. CMemberCodes passes code lookups to the database behind
 * virtual methods that a caller's own class can replace.
 */
#include "MemberVariant.h"

#include "AppDB.h"
#include "XLVSdk.h"

#include <array>
#include <cstddef>

namespace MemberChars {
// The lower-case letters are spelled as the registration program always had
// them; every letter is there.
#define MEMBER_LETTERS_DIGITS "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqurstuvwxyz0123456789"
// The macro is a literal, not a pointer, so the compiler can join it with the extra characters
// written after it. It is undefined again below to keep it out of the rest of the file.
const char* const LettersDigits = MEMBER_LETTERS_DIGITS;
const char* const Name = MEMBER_LETTERS_DIGITS "- .";
const char* const Passport = MEMBER_LETTERS_DIGITS "-";
const char* const AddressPart = MEMBER_LETTERS_DIGITS "- ,.";
const char* const Digits = "0123456789";
const char* const Email = MEMBER_LETTERS_DIGITS "@._-";
const char* const AltEmail = MEMBER_LETTERS_DIGITS "@._-;,";
// The 95 characters from blank to "~" in ASCII order; the quote and the backslash are escaped, and
// the two literals are joined into one.
const char* const Printable = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                              "abcdefghijklmnopqrstuvwxyz{|}~";
#undef MEMBER_LETTERS_DIGITS
}  // namespace MemberChars

const char* MemberStringModule(EMemberVariant variant)
{
    return variant == EMemberVariant::Contacts ? "VarnelContacts" : "";
}

// The scope object needs its name: an unnamed one would end at its own semicolon, before the
// string is read. As it stands, the result is made first and the module in force before comes back
// afterwards.
std::string MemberString(EMemberVariant variant, unsigned id)
{
    const CStringModuleScope scope(MemberStringModule(variant));
    return GetRCString(id);
}

std::string CMemberCodes::GetRoleCode(const std::string& description)
{
    return CAppDB::GetAppDB().GetRoleCode(description);
}

std::string CMemberCodes::GetProjectCoordinatorCode(const std::string& code)
{
    return CAppDB::GetAppDB().GetProjectCoordinatorCode(code);
}

std::string CMemberCodes::GetProjectPrefixDescription(const std::string& code)
{
    return CAppDB::GetAppDB().GetProjectPrefixDescription(code);
}

// Built on the first call and shared by its callers until the program ends. It has no fields, so
// they cannot disturb one another.
CMemberCodes& CMemberCodes::Default()
{
    static CMemberCodes codes;
    return codes;
}

namespace {

using namespace MemberChars;
using F = EMemberField;
// Count stands last in EMemberField, so it equals the number of fields, now 24, and sizes both
// rule tables. A row too many does not compile, but a row too few does and leaves the last rule
// with a null label.
constexpr std::size_t kFields = static_cast<std::size_t>(EMemberField::Count);
using CRules = std::array<CMemberFieldRule, kFields>;

// Rows must follow the order of EMemberField, because MemberFieldRule goes by position and does
// not compare the row's field. Postal, for example, is value 12 and must be the thirteenth row. In
// the last column Name is the character set from MemberChars, while F::Name is the field.
const CRules& RegistrationRules()
{
    static const CRules rules = {{
        {F::Name, MEMBER_PAGE_GENERAL, 1032, "Name", 66, Name},
        {F::Nric, MEMBER_PAGE_GENERAL, 1036, "NRIC No.", 50, LettersDigits},
        {F::Passport, MEMBER_PAGE_GENERAL, 1037, "Passport No.", 50, Passport},
        {F::OtherId, MEMBER_PAGE_GENERAL, 1038, "Others", 50, Printable},
        {F::Firm, MEMBER_PAGE_GENERAL, 1039, "Firm Name", 66, Printable},
        {F::Designation, MEMBER_PAGE_GENERAL, 1040, "Designation", 66, Printable},
        {F::Country, MEMBER_PAGE_GENERAL, 1041, "Country", -1, nullptr},
        {F::Building, MEMBER_PAGE_ADDRESS, 1014, "Building Name", 100, Printable},
        {F::Block, MEMBER_PAGE_ADDRESS, 1052, "House/Block No.", 10, AddressPart},
        {F::Level, MEMBER_PAGE_ADDRESS, 1017, "Level No.", 3, AddressPart},
        {F::Unit, MEMBER_PAGE_ADDRESS, 1022, "Unit No.", 10, AddressPart},
        {F::Road, MEMBER_PAGE_ADDRESS, 1024, "Road Name", -1, nullptr},
        {F::Postal, MEMBER_PAGE_ADDRESS, 1023, "Postal Code", 6, Digits},
        {F::Line1, MEMBER_PAGE_ADDRESS, 1019, "Line 1", 50, Printable},
        {F::Line2, MEMBER_PAGE_ADDRESS, 1021, "Line 2", 50, Printable},
        {F::Line3, MEMBER_PAGE_ADDRESS, 1028, "Line 3", 50, Printable},
        {F::Line4, MEMBER_PAGE_ADDRESS, 1029, "Line 4", 50, Printable},
        {F::Tel, MEMBER_PAGE_CONTACT, 1047, "Telephone No.", 12, Digits},
        {F::Ext, MEMBER_PAGE_CONTACT, 1051, "Extension", 4, Digits},
        {F::Mobile, MEMBER_PAGE_CONTACT, 1048, "Mobile Phone", 12, Digits},
        {F::Pager, MEMBER_PAGE_CONTACT, 1049, "Pager No.", 12, Digits},
        {F::Fax, MEMBER_PAGE_CONTACT, 1050, "Fax No.", 12, Digits},
        {F::Email, MEMBER_PAGE_CONTACT, 1025, "Email Address", 50, Email},
        {F::Email2, MEMBER_PAGE_CONTACT, 1027, "Alternate Email Address", 50, AltEmail},
    }};
    return rules;
}

// The contacts control's copy: fewer fields carry a set.
const CRules& ContactsRules()
{
    // The same id can mean another control here: 1032 is the name in the registration program but
    // "Others" in this host, and 1022 is the unit there and the road here. An id is therefore of
    // use only together with its variant. A null set lets every character through, as for the firm
    // and the four lines.
    static const CRules rules = {{
        {F::Name, MEMBER_PAGE_GENERAL, 1026, "Name", 66, Name},
        {F::Nric, MEMBER_PAGE_GENERAL, 1030, "NRIC No.", 50, LettersDigits},
        {F::Passport, MEMBER_PAGE_GENERAL, 1031, "Passport No.", 50, Passport},
        {F::OtherId, MEMBER_PAGE_GENERAL, 1032, "Others", 50, nullptr},
        {F::Firm, MEMBER_PAGE_GENERAL, 1033, "Firm Name", 66, nullptr},
        {F::Designation, MEMBER_PAGE_GENERAL, 1034, "Designation", 66, nullptr},
        {F::Country, MEMBER_PAGE_GENERAL, 1035, "Country", -1, nullptr},
        {F::Building, MEMBER_PAGE_ADDRESS, 1015, "Building Name", 100, nullptr},
        {F::Block, MEMBER_PAGE_ADDRESS, 1046, "House/Block No.", 10, AddressPart},
        {F::Level, MEMBER_PAGE_ADDRESS, 1016, "Level No.", 3, AddressPart},
        {F::Unit, MEMBER_PAGE_ADDRESS, 1019, "Unit No.", 10, AddressPart},
        {F::Road, MEMBER_PAGE_ADDRESS, 1022, "Road Name", -1, nullptr},
        {F::Postal, MEMBER_PAGE_ADDRESS, 1020, "Postal Code", 6, Digits},
        {F::Line1, MEMBER_PAGE_ADDRESS, 1017, "Line 1", 50, nullptr},
        {F::Line2, MEMBER_PAGE_ADDRESS, 1018, "Line 2", 50, nullptr},
        {F::Line3, MEMBER_PAGE_ADDRESS, 1024, "Line 3", 50, nullptr},
        {F::Line4, MEMBER_PAGE_ADDRESS, 1025, "Line 4", 50, nullptr},
        {F::Tel, MEMBER_PAGE_CONTACT, 1041, "Telephone No.", 12, Digits},
        {F::Ext, MEMBER_PAGE_CONTACT, 1045, "Extension", 4, Digits},
        {F::Mobile, MEMBER_PAGE_CONTACT, 1042, "Mobile Phone", 12, Digits},
        {F::Pager, MEMBER_PAGE_CONTACT, 1043, "Pager No.", 12, Digits},
        {F::Fax, MEMBER_PAGE_CONTACT, 1044, "Fax No.", 12, Digits},
        {F::Email, MEMBER_PAGE_CONTACT, 1021, "Email Address", 50, Email},
        {F::Email2, MEMBER_PAGE_CONTACT, 1023, "Alternate Email Address", 50, AltEmail},
    }};
    return rules;
}

}  // namespace

// The field must be a real one: Count would index one past the end, and the array does not check.
// The reference stays valid, as the tables are static.
const CMemberFieldRule& MemberFieldRule(EMemberVariant variant, EMemberField field)
{
    const CRules& rules = variant == EMemberVariant::Contacts ? ContactsRules() : RegistrationRules();
    return rules[static_cast<std::size_t>(field)];
}

const CMemberGeneralIds& MemberGeneralIds(EMemberVariant variant)
{
    // Filled in the order of CMemberGeneralIds, where a radio button stands before its edit: 1033
    // is the NRIC button and 1036 its field. A member inserted in the structure shifts the values
    // after it, with no error from the compiler.
    static const CMemberGeneralIds registration = {1032, 1033, 1036, 1034, 1037, 1035, 1038, 1039,
                                                   1040, 1041, 1053, 1042, 1060, 1044, 1069, 1011};
    // The five zeros at the end are the co-ordinator and role controls, which this host does not
    // have; test for 0 before looking one up.
    static const CMemberGeneralIds contacts = {1026, 1027, 1030, 1028, 1031, 1029, 1032, 1033,
                                               1034, 1035, 1047, 0,    0,    0,    0,    0};
    return variant == EMemberVariant::Contacts ? contacts : registration;
}

const CMemberAddressIds& MemberAddressIds(EMemberVariant variant)
{
    // The inner braces are the four lines from top to bottom. They match the rules of Line1 to
    // Line4, and the address page uses them by index.
    static const CMemberAddressIds registration = {1046, 1063, 1062, 1014, 1052, 1017, 1022, 1024, 1023,
                                                   {1019, 1021, 1028, 1029}};
    static const CMemberAddressIds contacts = {1040, 1061, 1060, 1015, 1046, 1016, 1019, 1022, 1020,
                                               {1017, 1018, 1024, 1025}};
    return variant == EMemberVariant::Contacts ? contacts : registration;
}

const CMemberContactIds& MemberContactIds(EMemberVariant variant)
{
    // The alternate address comes before the main one here, the reverse of the rule tables: 1027
    // is Email2 and 1025 is Email.
    static const CMemberContactIds registration = {1027, 1025, 1051, 1050, 1048, 1049, 1047};
    static const CMemberContactIds contacts = {1023, 1021, 1045, 1044, 1042, 1043, 1041};
    return variant == EMemberVariant::Contacts ? contacts : registration;
}

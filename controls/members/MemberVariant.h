#pragma once
// What the member pages and the member checks share: the host they are built
// into (the registration program or the contacts control), the host's answers
// the pages ask for, the code-table lookups, and the fields' character sets,
// limits and control ids in each host.

#include <string>

enum class EMemberVariant { Registration, Contacts };

// The string table of the host: the program's ("") or the contacts control's.
const char* MemberStringModule(EMemberVariant variant);
// A string of the host's table, read under that module whatever is current.
std::string MemberString(EMemberVariant variant, unsigned id);

// The page that holds the member sheet (the registration program's members page).
class CMemberHost {
public:
    virtual ~CMemberHost() = default;
    // The name of the member who is the project co-ordinator, "" when none.
    // With bPlain the list shows the name without its mark, else with "* ".
    virtual std::string FindCoordinator(bool bPlain) = 0;
};

// The code lookups of the pages and checks. The default asks the code-table
// object; tests give their own.
class CMemberCodes {
public:
    virtual ~CMemberCodes() = default;
    virtual std::string GetRoleCode(const std::string& description);
    virtual std::string GetProjectCoordinatorCode(const std::string& code);
    virtual std::string GetProjectPrefixDescription(const std::string& code);

    static CMemberCodes& Default();
};

// Allowed characters of the member fields.
namespace MemberChars {
extern const char* const LettersDigits;  // letters and digits
extern const char* const Name;           // letters, digits, "-", blank, "."
extern const char* const Passport;       // letters, digits, "-"
extern const char* const AddressPart;    // letters, digits, "-", blank, ",", "."
extern const char* const Digits;
extern const char* const Email;          // letters, digits, "@", ".", "_", "-"
extern const char* const AltEmail;       // the same with ";" and ","
extern const char* const Printable;      // ASCII 32 to 126
}  // namespace MemberChars

// The member's text fields, in the order of the three pages.
enum class EMemberField {
    Name, Nric, Passport, OtherId, Firm, Designation, Country,
    Building, Block, Level, Unit, Road, Postal, Line1, Line2, Line3, Line4,
    Tel, Ext, Mobile, Pager, Fax, Email, Email2,
    Count
};

// Pages of the member sheet.
enum { MEMBER_PAGE_GENERAL = 0, MEMBER_PAGE_ADDRESS = 1, MEMBER_PAGE_CONTACT = 2 };

// One field in one host: its page, control, label, limit and allowed
// characters (nullptr: every character).
struct CMemberFieldRule {
    EMemberField field;
    int nPage;
    int nControl;
    const char* label;
    int nLimit;
    const char* allowed;
};
const CMemberFieldRule& MemberFieldRule(EMemberVariant variant, EMemberField field);

// Control ids of the pages in each host.
struct CMemberGeneralIds {
    int name, nricRadio, nric, passportRadio, passport, othersRadio, otherId, firm, designation, country, prefix;
    int coordinator, roles, roleCombo, add, remove;  // 0 in the contacts control
};
struct CMemberAddressIds {
    int formatted, groupFormatted, groupUnformatted, building, block, level, unit, road, postal;
    int lines[4];
};
struct CMemberContactIds {
    int email2, email, ext, fax, mobile, pager, tel;
};
const CMemberGeneralIds& MemberGeneralIds(EMemberVariant variant);
const CMemberAddressIds& MemberAddressIds(EMemberVariant variant);
const CMemberContactIds& MemberContactIds(EMemberVariant variant);

/*
 * Gathers every objection to a member into one result, so the user sees all of them in one message
 * and the focus goes to the first. Check picks one of two routes by variant; each tests its own
 * conditions first and then hands over to CheckStoredFields, which puts the field texts through
 * CheckFieldRules. That order matters, because CheckStoredFields skips controls that already have
 * a line in the result. The registration route may also rewrite the caller's fields, and it
 * compares the member with the host's list once everything else has passed. Message texts, control
 * ids and limits are looked up by variant.
 */
#include "MemberChecks.h"

#include "InputValidator.h"
#include "StringUtil.h"

#include <algorithm>

namespace {

constexpr const char* kInvalidInput = "Invalid Input";

// Callers test for an empty text first, so an optional field left blank is not judged here.
bool AllDigits(const std::string& text)
{
    return CInputValidator::IsInCharSet(text, MemberChars::Digits);
}

}  // namespace

// Keeps lines and controls parallel, one entry each per call. The page doubles as the "nothing
// reported yet" flag, so it must not be negative. The order of the calls decides the focus: a bad
// telephone number reported before a missing role opens the contact page, although both appear in
// the message.
void CMemberCheckResult::Add(const std::string& text, int page, int control)
{
    lines.push_back(text);
    controls.push_back(control);
    if (nPage < 0) {
        nPage = page;
        nControl = control;
    }
}

bool CMemberCheckResult::Reported(int control) const
{
    return std::find(controls.begin(), controls.end(), control) != controls.end();
}

std::string CMemberCheckResult::Message() const
{
    std::string message;
    for (const std::string& line : lines)
        message += line + "\n";
    return message;
}

// Counts the bytes that start a character and skips continuation bytes (binary 10xxxxxx). "é" is
// stored as C3 A9: C3 counts, A9 does not, so the length is 1 where size() gives 2.
int MemberTextLength(const std::string& text)
{
    int n = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    }
    return n;
}

// Tab and line breaks count as control characters too, being below 0x20. The C1 range takes two
// bytes in UTF-8, C2 80 to C2 9F, hence the look at the next byte: C2 85 is refused, while C2 A0,
// the no-break space, passes.
bool HasControlChars(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
        // U+0080 to U+009F
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

// The code tables are held by reference, so they must outlive this object.
CMemberChecks::CMemberChecks(EMemberVariant variant, CMemberCodes& codes) : m_variant(variant), m_codes(codes) {}

std::string CMemberChecks::Text(unsigned id) const
{
    return MemberString(m_variant, id);
}

// Goes through RoleCodeOf, so a row's kept code counts before the lookup of its description. An
// empty table gives 0.
int CMemberChecks::HasCoordinatorRole(const CRecordTable& roles) const
{
    for (int row = 0; row < roles.GetRowCount(); ++row) {
        const std::string code = RoleCodeOf(roles, row, m_codes);
        if (!m_codes.GetProjectCoordinatorCode(code).empty())
            return 1;
    }
    return 0;
}

CMemberCheckResult CMemberChecks::Check(CMemberFields& fields, const std::vector<CMemberListEntry>& list,
                                        int nCurrentRow) const
{
    CMemberCheckResult result;
    if (m_variant == EMemberVariant::Registration)
        CheckRegistration(fields, list, nCurrentRow, result);
    else
        CheckContacts(fields, result);
    return result;
}

// The order of the tests is the order of the lines in the message, and the first failure takes the
// focus, so moving a test can change where the user lands.
void CMemberChecks::CheckRegistration(CMemberFields& f, const std::vector<CMemberListEntry>& list, int nCurrentRow,
                                      CMemberCheckResult& result) const
{
    const CMemberGeneralIds& g = MemberGeneralIds(m_variant);
    const CMemberAddressIds& a = MemberAddressIds(m_variant);
    const CMemberContactIds& c = MemberContactIds(m_variant);
    CMemberCheckResult& out = result;
    auto general = [&](unsigned id, int control) { out.Add(Text(id), MEMBER_PAGE_GENERAL, control); };
    auto address = [&](unsigned id, int control) { out.Add(Text(id), MEMBER_PAGE_ADDRESS, control); };
    auto contact = [&](unsigned id, int control) { out.Add(Text(id), MEMBER_PAGE_CONTACT, control); };

    // Trimming before the test makes a name of blanks count as missing.
    f.name = Trim(f.name);
    if (f.name.empty())
        general(130, g.name);
    if (f.identityType == "Y" && f.nric.empty())
        general(131, g.nric);
    if (f.identityType == "N" && f.passport.empty())
        general(131, g.passport);
    // The country is demanded with a passport and with no other kind of identity.
    if (f.identityType == "N" && f.country.empty())
        general(156, g.country);
    if (f.identityType == "O") {
        f.otherId = Trim(f.otherId);
        if (f.otherId.empty())
            general(131, g.otherId);
    }
    // An empty number was reported above as missing, so it is kept out here and yields one line
    // instead of two.
    if (f.identityType == "Y" && !f.nric.empty() && !CInputValidator::IsValidNric(f.nric))
        general(132, g.nric);
    // A road the table lacks shows no name; its kept code is the road.
    if (f.formatted && f.road.empty() && f.roadCode.empty())
        address(133, a.road);
    if (f.formatted && f.postal.empty())
        address(134, a.postal);
    // "12345" fails on length and "12a456" on the letter. "1234567" gets past this test and is
    // left to CheckFieldRules, which wants exactly six characters.
    if (f.formatted && !f.postal.empty() && (!AllDigits(f.postal) || MemberTextLength(f.postal) < 6))
        address(135, a.postal);
    // A free-form address needs its first line; the other three may stay empty.
    if (!f.formatted) {
        f.lines[0] = Trim(f.lines[0]);
        if (f.lines[0].empty())
            address(136, a.lines[0]);
    }
    // The five numbers are optional at this point, so empty ones pass. A co-ordinator's need for a
    // telephone or mobile number is tested further down.
    if (!f.tel.empty() && !AllDigits(f.tel))
        contact(159, c.tel);
    if (!f.ext.empty() && !AllDigits(f.ext))
        contact(160, c.ext);
    if (!f.fax.empty() && !AllDigits(f.fax))
        contact(161, c.fax);
    if (!f.mobile.empty() && !AllDigits(f.mobile))
        contact(162, c.mobile);
    if (!f.pager.empty() && !AllDigits(f.pager))
        contact(163, c.pager);
    // Here the e-mail must be present and use permitted characters. Its form is tested later by
    // CheckFieldRules, unless this line has already been reported.
    if (f.email.empty() || !CInputValidator::IsInCharSet(f.email, MemberChars::Email))
        contact(125, c.email);
    if (!f.email2.empty() && !CInputValidator::IsInCharSet(f.email2, MemberChars::Email))
        contact(137, c.email2);

    if (f.roles.GetRowCount() == 0) {
        // The role combo of the page is hidden: the role list takes the focus.
        general(158, g.roles);
    }
    // The first row without a role or a required number ends the loop, so later rows wait until
    // that one is corrected. Row numbers in the messages start at 1.
    for (int i = 0; i < f.roles.GetRowCount(); ++i) {
        const std::string description = f.roles.GetAt(i, 0);
        const std::string number = f.roles.GetAt(i, 1);
        // A role the tables lack shows no description; its kept code is the role.
        if (description.empty() && (f.roles.GetColumnCount() <= ROLE_CODE || f.roles.GetAt(i, ROLE_CODE).empty())) {
            out.Add("Record number: " + std::to_string(i + 1) + ". " + Text(126), MEMBER_PAGE_GENERAL, g.roles);
            break;
        }
        // A professional number is required when the role's code has a prefix description; other
        // roles may leave it empty.
        if (number.empty() && !m_codes.GetProjectPrefixDescription(RoleCodeOf(f.roles, i, m_codes)).empty()) {
            out.Add("Record number: " + std::to_string(i + 1) + " " + Text(127), MEMBER_PAGE_GENERAL, g.roles);
            break;
        }
        // Each row is compared with the rows after it, so a pair is met once. The break leaves
        // just this inner loop: three identical rows give "Roles 1 & 2" and then "Roles 2 & 3".
        for (int j = i + 1; j < f.roles.GetRowCount(); ++j) {
            if (EqualsNoCase(f.roles.GetAt(j, 0), description) && EqualsNoCase(f.roles.GetAt(j, 1), number)) {
                out.Add("Roles " + std::to_string(i + 1) + " & " + std::to_string(j + 1) + ". " + Text(154),
                        MEMBER_PAGE_GENERAL, g.roles);
                break;
            }
        }
    }
    // The telephone test is reached when a co-ordinator role exists; without one, the missing role
    // is the sole complaint. Either number is enough.
    if (f.coordinator && HasCoordinatorRole(f.roles) == 0)
        general(177, g.coordinator);
    else if (f.coordinator && f.mobile.empty() && f.tel.empty())
        contact(138, c.tel);

    // Has to follow the tests above, whose reported controls it leaves out.
    CheckStoredFields(f, result);

    // Uniqueness is tested for an otherwise valid member, so for the three known identity types
    // the identity compared below is not empty.
    if (!result.Passed())
        return;
    const std::string identity = f.IdentityText();
    for (int row = 0; row < static_cast<int>(list.size()); ++row) {
        // The edited row would match itself. With -1 no row is skipped, so a new member is
        // compared with the whole list.
        if (row == nCurrentRow)
            continue;
        const CMemberListEntry& other = list[static_cast<std::size_t>(row)];
        // Identity and country must both match, ignoring case: the same passport number under two
        // countries is accepted.
        if (EqualsNoCase(other.identity, identity) && EqualsNoCase(other.country, f.country)) {
            out.Add("Record number: " + std::to_string(row + 1) + "\n" + Text(155), MEMBER_PAGE_GENERAL, g.nric);
            break;
        }
    }
}

// The name is the one required field here; the others are tested when filled in. The fields are
// const, so nothing is trimmed.
void CMemberChecks::CheckContacts(const CMemberFields& f, CMemberCheckResult& result) const
{
    const CMemberGeneralIds& g = MemberGeneralIds(m_variant);
    const CMemberAddressIds& a = MemberAddressIds(m_variant);
    const CMemberContactIds& c = MemberContactIds(m_variant);
    CMemberCheckResult& out = result;
    if (f.name.empty())
        out.Add(Text(130), MEMBER_PAGE_GENERAL, g.name);
    if (f.identityType == "Y" && !f.nric.empty() && !CInputValidator::IsValidNric(f.nric))
        out.Add(Text(132), MEMBER_PAGE_GENERAL, g.nric);
    // Six digits exactly: "shorter than six" alone would let letters through.
    if (f.formatted && !f.postal.empty() && (MemberTextLength(f.postal) != 6 || !AllDigits(f.postal)))
        out.Add(Text(135), MEMBER_PAGE_ADDRESS, a.postal);
    if (!f.email.empty() && !CInputValidator::IsEmail(f.email))
        out.Add(Text(125), MEMBER_PAGE_CONTACT, c.email);
    if (!f.email2.empty() && !CInputValidator::IsEmail(f.email2))
        out.Add(Text(137), MEMBER_PAGE_CONTACT, c.email2);
    CheckStoredFields(f, result);
}

// Returns the first failure in the order control characters, character set, length, form. A null
// set allows every character and a negative limit means no limit; with a limit of 10, ten
// characters pass and eleven do not. Whether a field is required is not decided here.
std::string CMemberChecks::CheckFieldRules(EMemberField field, const std::string& text, bool formatted) const
{
    const CMemberFieldRule& rule = MemberFieldRule(m_variant, field);
    if (HasControlChars(text))
        return kInvalidInput;
    if (rule.allowed != nullptr && !CInputValidator::IsInCharSet(text, rule.allowed))
        return kInvalidInput;
    if (rule.nLimit >= 0 && MemberTextLength(text) > rule.nLimit)
        return "Please enter no more than " + std::to_string(rule.nLimit) + " characters.";
    // The edits' own checks on leaving: the registration program's e-mail
    // fields ask for an e-mail address, both hosts' postal code for six digits
    // (the form's field, so only for a formatted address).
    if (text.empty())
        return std::string();
    // The contacts variant has no e-mail test here because CheckContacts makes it.
    if (m_variant == EMemberVariant::Registration && (field == EMemberField::Email || field == EMemberField::Email2) &&
        !CInputValidator::IsEmail(text))
        return Text(125);
    if (field == EMemberField::Postal && formatted && MemberTextLength(text) != 6)
        return Text(135);
    return std::string();
}

void CMemberChecks::CheckStoredFields(const CMemberFields& f, CMemberCheckResult& result) const
{
    // Relies on the enum values running from 0 to Count without gaps. A new value also needs a
    // case in CMemberFields::Field, which throws otherwise.
    for (int field = 0; field < static_cast<int>(EMemberField::Count); ++field) {
        const auto which = static_cast<EMemberField>(field);
        // Only the identity of the chosen kind is stored.
        if ((which == EMemberField::Nric && f.identityType != "Y") ||
            (which == EMemberField::Passport && f.identityType != "N") ||
            (which == EMemberField::OtherId && (f.identityType == "Y" || f.identityType == "N")))
            continue;
        const CMemberFieldRule& rule = MemberFieldRule(m_variant, which);
        // A field that a check above reported is not reported twice.
        if (result.Reported(rule.nControl))
            continue;
        const std::string message = CheckFieldRules(which, f.Field(which), f.formatted);
        if (!message.empty())
            result.Add(std::string(rule.label) + ": " + message, rule.nPage, rule.nControl);
    }
}

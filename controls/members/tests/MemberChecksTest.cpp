// The member checks of both hosts, without a screen: each row changes a valid
// member and names the lines, the page and the control expected.
#include "MemberChecks.h"
#include "MembersTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The starting point of the registration cases. It must pass every check by itself, since each
// case changes some fields and expects only the lines that follow from them.
CMemberFields ValidRegistrationMember()
{
    CMemberFields f;
    f.name = "TAN AH KOW";
    f.identityType = "Y";
    f.prefix = "S";
    // The last letter is a check letter. The digits 1 to 7 times the weights 2, 7, 6, 5, 4, 3, 2
    // add up to 106, which leaves 7 when divided by 11 and gives D. In the case "A234567F" below
    // the first letter counts 0, so the sum is 104, the remainder 5 and the letter F.
    f.nric = "1234567D";
    f.country = "Singapore";
    f.formatted = true;
    f.road = "ORCHARD ROAD";
    f.postal = "238801";
    f.email = "tan@example.sg";
    // The row gets a description and a number but no code, so the role has to be found by its
    // description. Cases about kept codes set ROLE_CODE themselves.
    const int row = f.roles.AddRow();
    f.roles.SetAt(row, 0, "ARCHITECT");
    f.roles.SetAt(row, 1, "A1234");
    return f;
}

// The contacts checks need far less: no country, address, e-mail or role. The identity type is not
// set either, so these cases also rely on its default being the NRIC.
CMemberFields ValidContact()
{
    CMemberFields f;
    f.name = "LIM SIEW LING";
    f.nric = "1234567D";
    return f;
}

void SetRoles(CMemberFields& f, const std::vector<std::pair<std::string, std::string>>& roles)
{
    // The rows of the base member go first, so the list given is the whole list and its first
    // entry is record 1 in the messages.
    f.roles.RemoveAll();
    for (const auto& [role, number] : roles) {
        const int row = f.roles.AddRow();
        f.roles.SetAt(row, 0, role);
        f.roles.SetAt(row, 1, number);
    }
}

// One row of a test table: a change to a valid member and the result expected. An empty list of
// lines means the member passes; the page and control are then not used, and the tables write -1
// and 0 for them.
struct CCheckCase {
    const char* what;
    std::function<void(CMemberFields&)> change;
    std::vector<std::string> lines;
    int page;
    int control;
};

// Runs each case on its own copy of the base member. The list holds the members already stored and
// current is the index of the one being edited, or -1 for a new one; both matter only to the
// uniqueness check.
void RunCases(EMemberVariant variant, const CMemberFields& base, const std::vector<CCheckCase>& cases,
              const std::vector<CMemberListEntry>& list = {}, int current = -1)
{
    // The expected lines are full message texts, so the strings are registered before any check
    // runs.
    RegisterMemberStrings();
    CFakeMemberCodes codes;
    const CMemberChecks checks(variant, codes);
    for (const CCheckCase& c : cases) {
        // Names the case in a failure message; without it, a failed comparison in this loop would
        // not tell which row it came from.
        SCOPED_TRACE(c.what);
        // A fresh copy is needed because Check trims some fields of the member it is given; a
        // change would otherwise reach the next case.
        CMemberFields f = base;
        c.change(f);
        const CMemberCheckResult result = checks.Check(f, list, current);
        EXPECT_EQ(result.lines, c.lines);
        // A member that passes must report page -1 and control 0, whatever the case row says.
        EXPECT_EQ(result.nPage, c.lines.empty() ? -1 : c.page);
        EXPECT_EQ(result.nControl, c.lines.empty() ? 0 : c.control);
    }
}

// One character more than the 66 that the name, firm and designation fields allow.
const std::string kLong67(67, 'A');

// The number at the start of a case's name is the place of its check in the order. Page and
// control belong to the first line reported, so moving a check can change them when several fail.
TEST(MemberChecks, RegistrationChecksInTheirOrder)
{
    enum { G = MEMBER_PAGE_GENERAL, A = MEMBER_PAGE_ADDRESS, C = MEMBER_PAGE_CONTACT };
    const std::vector<CCheckCase> cases = {
        {"valid", [](CMemberFields&) {}, {}, -1, 0},
        {"1 blank name", [](CMemberFields& f) { f.name = "   "; }, {"Member name is mandatory"}, G, 1032},
        {"2 NRIC empty", [](CMemberFields& f) { f.nric.clear(); }, {"Member's ID info is required"}, G, 1036},
        {"3 passport empty",
         [](CMemberFields& f) {
             // The base's NRIC number is still there, but type "N" makes the passport number the
             // one that counts, so the member has no identity.
             f.identityType = "N";
             // A country is given so that the missing number is the only fault.
             f.country = "Malaysia";
         },
         {"Member's ID info is required"}, G, 1037},
        {"4 passport holder without country",
         [](CMemberFields& f) {
             f.identityType = "N";
             f.passport = "E1234567";
             // The number is present this time, which leaves the country as the only thing
             // missing.
             f.country.clear();
         },
         {"Country is mandatory"}, G, 1041},
        {"5 other identification blank",
         [](CMemberFields& f) {
             f.identityType = "O";
             // Blanks alone count as empty, just as in the name of case 1.
             f.otherId = "  ";
         },
         {"Member's ID info is required"}, G, 1038},
        {"6 wrong check letter", [](CMemberFields& f) { f.nric = "1234567A"; }, {"Invalid NRIC number"}, G, 1036},
        {"6 lower-case check letter", [](CMemberFields& f) { f.nric = "1234567d"; }, {"Invalid NRIC number"}, G, 1036},
        {"6 a letter first counts 0", [](CMemberFields& f) { f.nric = "A234567F"; }, {}, -1, 0},
        {"6 seven characters", [](CMemberFields& f) { f.nric = "234567D"; }, {"Invalid NRIC number"}, G, 1036},
        {"7 no road", [](CMemberFields& f) { f.road.clear(); }, {"Road name is mandatory for formatted address"}, A,
         1024},
        {"7 a road the table lacks: its kept code is the road",
         [](CMemberFields& f) {
             f.road.clear();
             // The name is empty but the code is kept, so a road that cannot be shown by name does
             // not make the address invalid.
             f.roadCode = "R77";
         },
         {}, -1, 0},
        {"8 no postal code", [](CMemberFields& f) { f.postal.clear(); },
         {"Postal code is mandatory for formatted address"}, A, 1023},
        {"9 five digits", [](CMemberFields& f) { f.postal = "12345"; }, {"Invalid postal code"}, A, 1023},
        {"9 a letter", [](CMemberFields& f) { f.postal = "12345A"; }, {"Invalid postal code"}, A, 1023},
        {"10 unformatted without line 1",
         [](CMemberFields& f) {
             f.formatted = false;
             f.lines[0] = " ";
         },
         {"Line 1 is mandatory for unformatted address"}, A, 1019},
        {"10 unformatted needs no road or postal code",
         [](CMemberFields& f) {
             f.formatted = false;
             // Both fields are mandatory for a formatted address, so clearing them shows that
             // those checks are skipped for an unformatted one.
             f.road.clear();
             f.postal.clear();
             f.lines[0] = "1 MAIN STREET";
         },
         {}, -1, 0},
        {"11 telephone", [](CMemberFields& f) { f.tel = "6123 4567"; }, {"Invalid telephone number"}, C, 1047},
        {"12 extension", [](CMemberFields& f) { f.ext = "1x"; }, {"Invalid telephone extension number"}, C, 1051},
        {"13 fax", [](CMemberFields& f) { f.fax = "+65"; }, {"Invalid fax number"}, C, 1050},
        {"14 mobile", [](CMemberFields& f) { f.mobile = "9-123"; }, {"Invalid mobile phone number"}, C, 1048},
        {"15 pager", [](CMemberFields& f) { f.pager = "p1"; }, {"Invalid page number"}, C, 1049},
        {"16 no e-mail", [](CMemberFields& f) { f.email.clear(); }, {"Invalid email address"}, C, 1025},
        {"16 a blank in the e-mail", [](CMemberFields& f) { f.email = "tan ah@x.sg"; }, {"Invalid email address"}, C,
         1025},
        {"17 a semicolon in the alternate e-mail", [](CMemberFields& f) { f.email2 = "a@b.sg;c@d.sg"; },
         {"Invalid alternate email address"}, C, 1027},
        {"18 no role", [](CMemberFields& f) { SetRoles(f, {}); }, {"Member project role is mandatory"}, G, 1060},
        {"19 empty role in row 2 ends the role checks",
         [](CMemberFields& f) {
             // Row 2 has a number but no role. Rows 3 and 4 are equal and would be reported as
             // duplicates, but the role checks stop at row 2, so just one line is expected.
             SetRoles(f, {{"ARCHITECT", "A1"}, {"", "X"}, {"DEVELOPER", ""}, {"DEVELOPER", ""}});
         },
         {"Record number: 2. Member's project role is required"}, G, 1060},
        {"19 a role the tables lack: its kept code is the role",
         [](CMemberFields& f) {
             // The row is added after the base's valid role and holds a code without a
             // description.
             const int row = f.roles.AddRow();
             f.roles.SetAt(row, ROLE_CODE, "QS77");
         },
         {}, -1, 0},
        {"19 professional number of a prefixed role",
         [](CMemberFields& f) { SetRoles(f, {{"PROFESSIONAL ENGINEER", ""}}); },
         {"Record number: 1 Professional number is mandatory for this role"}, G, 1060},
        {"19 a role without prefix needs no number",
         [](CMemberFields& f) { SetRoles(f, {{"ARCHITECT", "A1"}, {"DEVELOPER", ""}}); }, {}, -1, 0},
        {"19 three equal rows",
         [](CMemberFields& f) { SetRoles(f, {{"ARCHITECT", "A1"}, {"architect", "a1"}, {"ARCHITECT", "A1"}}); },
         {"Roles 1 & 2. Duplicate record detected. Please verify data",
          "Roles 2 & 3. Duplicate record detected. Please verify data"},
         G, 1060},
        {"20 co-ordinator without a co-ordinator role",
         [](CMemberFields& f) {
             f.coordinator = true;
             // A telephone number is given so that check 21 adds no second line. The base's
             // architect role is replaced because it does allow a co-ordinator, as case 21 shows.
             f.tel = "61234567";
             SetRoles(f, {{"DEVELOPER", ""}});
         },
         {"The member cannot be the Project Co-ordinator. Check the member roles."}, G, 1042},
        {"21 co-ordinator without telephone or mobile", [](CMemberFields& f) { f.coordinator = true; },
         {"Telephone or mobile number is required for project coordinator"}, C, 1047},
        {"21 a mobile number is enough",
         [](CMemberFields& f) {
             f.coordinator = true;
             // The base has neither telephone nor mobile number, so this one alone satisfies the
             // check.
             f.mobile = "91234567";
         },
         {}, -1, 0},
        {"formatted, no road, five digits, no e-mail",
         [](CMemberFields& f) {
             // Three faults on two pages give three lines in the order of the checks. The focus
             // goes to the first of them, the road on the address page.
             f.road.clear();
             f.postal = "12345";
             f.email.clear();
         },
         {"Road name is mandatory for formatted address", "Invalid postal code", "Invalid email address"}, A, 1024},
    };
    // No member list is passed, so the uniqueness check has nothing to compare with.
    RunCases(EMemberVariant::Registration, ValidRegistrationMember(), cases);
}

// Check changes the member it is given: leading and trailing white space, a tab included, is
// removed from these three fields and the trimmed text stays in them for storing. Blanks inside
// the text are kept.
TEST(MemberChecks, RegistrationTrimsNameOtherIdentificationAndLineOne)
{
    RegisterMemberStrings();
    CFakeMemberCodes codes;
    CMemberFields f = ValidRegistrationMember();
    f.name = "  TAN AH KOW ";
    f.identityType = "O";
    f.otherId = "\tWP 123 ";
    f.formatted = false;
    f.lines[0] = " 1 MAIN STREET  ";
    // Check has to run before the comparisons below, since they read what it wrote back into f.
    EXPECT_TRUE(CMemberChecks(EMemberVariant::Registration, codes).Check(f).Passed());
    EXPECT_EQ(f.name, "TAN AH KOW");
    EXPECT_EQ(f.otherId, "WP 123");
    EXPECT_EQ(f.lines[0], "1 MAIN STREET");
}

TEST(MemberChecks, RegistrationIdentityAndCountryMustBeUnique)
{
    // Each entry is an identity text with its country. The second one has index 1 and is therefore
    // record 2 in the message.
    const std::vector<CMemberListEntry> list = {{"S7654321A", "Singapore"}, {"E1234567", "MALAYSIA"}};
    // Makes the change for one case: it turns the member into a passport holder with the given
    // number and country. The inner function copies the two pointers, because it runs after this
    // call has returned; they point to string literals, which last for the whole program.
    auto passport = [](const char* number, const char* country) {
        return [number, country](CMemberFields& f) {
            f.identityType = "N";
            f.passport = number;
            f.country = country;
        };
    };
    const std::vector<CCheckCase> cases = {
        {"same number, country in other case", passport("e1234567", "Malaysia"),
         {"Record number: 2\nNRIC No./ Passport No. and Country must be unique to each member"},
         MEMBER_PAGE_GENERAL, 1036},
        {"same number, other country", passport("E1234567", "Brunei"), {}, -1, 0},
        {"only when everything else passed",
         [&](CMemberFields& f) {
             // The outer call builds the change and the second pair of brackets applies it to f at
             // once, so the member is a duplicate before its e-mail is cleared.
             passport("E1234567", "Malaysia")(f);
             // The duplicate is not reported next to this fault: uniqueness is looked at only once
             // the other checks have passed.
             f.email.clear();
         },
         {"Invalid email address"}, MEMBER_PAGE_CONTACT, 1025},
    };
    // The number and the country are compared without regard to case, and both must match. The
    // message names the stored record, while the control is 1036 even for a passport.
    RunCases(EMemberVariant::Registration, ValidRegistrationMember(), cases, list);
    // The row being edited is not another member.
    RunCases(EMemberVariant::Registration, ValidRegistrationMember(),
             {{"its own row", passport("E1234567", "Malaysia"), {}, -1, 0}}, list, 1);
}

// The contacts variant asks for less and has its own control ids: the name is 1026 here and 1032
// in registration, so expected ids cannot be copied between the two tables.
TEST(MemberChecks, ContactsUpdateChecks)
{
    enum { G = MEMBER_PAGE_GENERAL, A = MEMBER_PAGE_ADDRESS, C = MEMBER_PAGE_CONTACT };
    const std::vector<CCheckCase> cases = {
        {"valid, nothing else asked", [](CMemberFields&) {}, {}, -1, 0},
        {"name empty", [](CMemberFields& f) { f.name.clear(); }, {"Member name is mandatory"}, G, 1026},
        {"NRIC check letter", [](CMemberFields& f) { f.nric = "1234567A"; }, {"Invalid NRIC number"}, G, 1030},
        {"a passport is not checked", [](CMemberFields& f) {
             f.identityType = "N";
             f.passport = "X1";
             // This would fail as an NRIC number, so passing shows that the number is left alone
             // for another identity type.
             f.nric = "junk";
         },
         {}, -1, 0},
        {"postal code 123", [](CMemberFields& f) { f.postal = "123"; }, {"Invalid postal code"}, A, 1020},
        {"six characters with a letter", [](CMemberFields& f) { f.postal = "12345A"; }, {"Invalid postal code"}, A,
         1020},
        {"empty postal code", [](CMemberFields& f) { f.postal.clear(); }, {}, -1, 0},
        {"unformatted keeps a short postal code",
         [](CMemberFields& f) {
             // The same postal code fails in a case above, where the address keeps its default of
             // being formatted.
             f.formatted = false;
             f.postal = "123";
         },
         {}, -1, 0},
        {"e-mail without a dot after @", [](CMemberFields& f) { f.email = "lim.s@example"; },
         {"Invalid email address"}, C, 1021},
        {"alternate e-mail", [](CMemberFields& f) { f.email2 = "lim"; }, {"Invalid alternate email address"}, C, 1023},
        {"two at once: General and the name first",
         [](CMemberFields& f) {
             // The faults lie on the general and the contact page. Both lines are returned, and
             // the page and control are those of the name.
             f.name.clear();
             f.email = "bad";
         },
         {"Member name is mandatory", "Invalid email address"}, G, 1026},
    };
    RunCases(EMemberVariant::Contacts, ValidContact(), cases);
}

// What escaped the edit's filter (pasted text, text loaded from a file) is
// checked against the edit's own rules when the member is stored.
TEST(MemberChecks, StoredFieldsAreCheckedAgainstTheirEdits)
{
    // These lines have another form than the ones above: the label of the field, a colon and then
    // the message of its edit's rule.
    enum { G = MEMBER_PAGE_GENERAL, A = MEMBER_PAGE_ADDRESS, C = MEMBER_PAGE_CONTACT };
    const std::vector<CCheckCase> contacts = {
        {"pasted semicolon in the name", [](CMemberFields& f) { f.name = "LIM; TAN"; }, {"Name: Invalid Input"}, G,
         1026},
        {"control character in the name", [](CMemberFields& f) { f.name = "LIM\x01"; }, {"Name: Invalid Input"}, G,
         1026},
        {"line break in a firm name that takes any character", [](CMemberFields& f) { f.firm = "A\nB"; },
         {"Firm Name: Invalid Input"}, G, 1033},
        {"C1 control character", [](CMemberFields& f) { f.designation = "X\xC2\x85Y"; },
         {"Designation: Invalid Input"}, G, 1034},
        {"other letters where any character is allowed", [](CMemberFields& f) { f.firm = "SOCI\xC3\x89T\xC3\x89"; },
         {}, -1, 0},
        {"over-long firm", [](CMemberFields& f) { f.firm = kLong67; },
         {"Firm Name: Please enter no more than 66 characters."}, G, 1033},
        {"66 two-byte characters fit", [](CMemberFields& f) {
             // The text is 66 characters but 132 bytes of UTF-8, so it fits only if the limit
             // counts characters and not bytes.
             f.firm.clear();
             for (int i = 0; i < 66; ++i)
                 f.firm += "\xC3\x89";
         },
         {}, -1, 0},
        {"over-long address line", [](CMemberFields& f) { f.lines[1] = std::string(51, 'L'); },
         {"Line 2: Please enter no more than 50 characters."}, A, 1018},
        {"letter in a number", [](CMemberFields& f) { f.tel = "6123O567"; }, {"Telephone No.: Invalid Input"}, C,
         1041},
        {"thirteen digits", [](CMemberFields& f) { f.fax = "1234567890123"; },
         {"Fax No.: Please enter no more than 12 characters."}, C, 1044},
        {"pasted blank in a block number is allowed", [](CMemberFields& f) { f.block = "12 A"; }, {}, -1, 0},
        {"pasted slash in a block number", [](CMemberFields& f) { f.block = "12/A"; },
         {"House/Block No.: Invalid Input"}, A, 1046},
        {"e-mail characters after the address check", [](CMemberFields& f) { f.email = "lim siew@x.sg"; },
         {"Email Address: Invalid Input"}, C, 1021},
        {"one line per field", [](CMemberFields& f) { f.email = "lim siew"; }, {"Invalid email address"}, C, 1021},
        {"an identity of another kind is not stored", [](CMemberFields& f) { f.passport = "??"; }, {}, -1, 0},
        {"Part's lines first",
         [](CMemberFields& f) {
             // The name's edit rule and the postal code check both fail. Lines from the checks
             // come before lines from the edit rules, so the postal code is first and decides the
             // page, although the name stands on an earlier page.
             f.name = "LIM;";
             f.postal = "1";
         },
         {"Invalid postal code", "Name: Invalid Input"}, A, 1020},
    };
    RunCases(EMemberVariant::Contacts, ValidContact(), contacts);

    // The same rules with the registration ids. The e-mail without a dot gets past check 16 and is
    // stopped by its edit's rule, and the postal code of seven digits gets the length message
    // alone, without "Invalid postal code" beside it.
    const std::vector<CCheckCase> registration = {
        {"pasted character in the name", [](CMemberFields& f) { f.name = "TAN/AH KOW"; }, {"Name: Invalid Input"}, G,
         1032},
        {"over-long designation loaded from a profile", [](CMemberFields& f) { f.designation = kLong67; },
         {"Designation: Please enter no more than 66 characters."}, G, 1040},
        {"tab in the building name", [](CMemberFields& f) { f.building = "A\tB"; },
         {"Building Name: Invalid Input"}, A, 1014},
        {"an e-mail address's shape, as its edit asks", [](CMemberFields& f) { f.email = "tan@examplesg"; },
         {"Email Address: Invalid email address"}, C, 1025},
        {"seven-digit postal code is reported once", [](CMemberFields& f) { f.postal = "1234567"; },
         {"Postal Code: Please enter no more than 6 characters."}, A, 1023},
    };
    RunCases(EMemberVariant::Registration, ValidRegistrationMember(), registration);
}

// Covers the question behind the co-ordinator checks, which answers 0 or 1, and the two text
// helpers behind the length and control character rules.
TEST(MemberChecks, CoordinatorRoleAndCounting)
{
    CFakeMemberCodes codes;
    const CMemberChecks checks(EMemberVariant::Registration, codes);
    CMemberFields f;
    // No roles at all is an ordinary answer of 0, not an error.
    EXPECT_EQ(checks.HasCoordinatorRole(f.roles), 0);
    // A description the codes do not know counts as no co-ordinator role.
    SetRoles(f, {{"DEVELOPER", ""}, {"UNKNOWN", ""}});
    EXPECT_EQ(checks.HasCoordinatorRole(f.roles), 0);
    // One co-ordinator role is enough, and it need not be in the first row.
    SetRoles(f, {{"DEVELOPER", ""}, {"PROFESSIONAL ENGINEER", "E1"}});
    EXPECT_EQ(checks.HasCoordinatorRole(f.roles), 1);
    // A row's own code decides, not a lookup of its description (another role
    // may carry the same description in another case).
    SetRoles(f, {{"ARCHITECT", "A1"}});
    // The description alone would give 1, so the 0 shows that a code, once present, is the only
    // thing looked at.
    f.roles.SetAt(0, ROLE_CODE, "ARCX");
    EXPECT_EQ(checks.HasCoordinatorRole(f.roles), 0);
    f.roles.SetAt(0, ROLE_CODE, "PE");
    EXPECT_EQ(checks.HasCoordinatorRole(f.roles), 1);

    EXPECT_EQ(MemberTextLength(""), 0);
    // The text has one character each of one, two and three bytes: six bytes, but a length of 3.
    EXPECT_EQ(MemberTextLength("A\xC3\x89\xE2\x82\xAC"), 3);
    EXPECT_TRUE(HasControlChars("a\x7F"));
    // U+00A0 comes right after the C1 control range, which ends at U+009F, so it marks the upper
    // edge of what is refused.
    EXPECT_FALSE(HasControlChars("\xC2\xA0 non-breaking"));
}

// The identity is one text for the outside but is stored by type: an NRIC number is split into
// prefix and number, while the other two types keep the text whole.
TEST(MemberChecks, IdentityText)
{
    CMemberFields f;
    f.nric = "1234567D";
    // The prefix was not set, so the S in front comes from its default.
    EXPECT_EQ(f.IdentityText(), "S1234567D");
    // The first letter becomes the prefix and the rest the number, replacing both old values.
    f.SetIdentityText("T7654321B");
    EXPECT_EQ(f.prefix, "T");
    EXPECT_EQ(f.nric, "7654321B");
    f.identityType = "N";
    f.SetIdentityText("E123");
    EXPECT_EQ(f.IdentityText(), "E123");
    f.identityType = "O";
    f.SetIdentityText("WP 1");
    EXPECT_EQ(f.IdentityText(), "WP 1");
    // Writing a passport number and another identification has not touched the NRIC number, so
    // each type keeps its own field.
    EXPECT_EQ(f.nric, "7654321B");
}

}  // namespace

// A member as a row of each host's member list and back, and what counts as
// an empty sheet, without a screen.
#include "MemberSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every field with a value of its own, so that a field read from another
// column shows.
CMemberFields DistinctMember(const std::string& identityType)
{
    // Cells can be checked against a field's number because field i holds "value i": field 1 comes
    // out as "Tvalue 1" once the prefix is joined to it, field 23 as "value 23".
    CMemberFields f;
    for (int i = 0; i < static_cast<int>(EMemberField::Count); ++i)
        f.Field(static_cast<EMemberField>(i)) = "value " + std::to_string(i);
    f.identityType = identityType;
    f.prefix = "T";
    f.coordinator = true;
    f.formatted = false;
    f.roadCode = "road code";
    return f;
}

// Compares a member read back from a row with the one written, allowing for what the row of that
// host does not carry.
void ExpectSameFields(const CMemberFields& got, const CMemberFields& want, EMemberVariant variant)
{
    EXPECT_EQ(got.identityType, want.identityType);
    // Stands in for the three identity fields that the loop below passes over.
    EXPECT_EQ(got.IdentityText(), want.IdentityText());
    EXPECT_EQ(got.formatted, want.formatted);
    // For the contacts host the flag must come back false and the road code empty, even though
    // DistinctMember sets both.
    EXPECT_EQ(got.coordinator, variant == EMemberVariant::Registration && want.coordinator);
    EXPECT_EQ(got.roadCode, variant == EMemberVariant::Registration ? want.roadCode : "");
    for (int i = 0; i < static_cast<int>(EMemberField::Count); ++i) {
        const auto field = static_cast<EMemberField>(i);
        // Only the identity of the member's type is in the row.
        if (field == EMemberField::Nric || field == EMemberField::Passport || field == EMemberField::OtherId)
            continue;
        EXPECT_EQ(got.Field(field), want.Field(field)) << "field " << i;
    }
}

TEST(MemberRow, FieldsComeBackFromTheRowInEachHost)
{
    // Two hosts and three identity types give six round trips.
    for (const EMemberVariant variant : {EMemberVariant::Registration, EMemberVariant::Contacts}) {
        for (const char* type : {"Y", "N", "O"}) {
            SCOPED_TRACE(std::string(variant == EMemberVariant::Contacts ? "contacts " : "registration ") + type);
            const CMemberFields member = DistinctMember(type);
            const std::vector<std::string> cells = MemberRowCells(variant, member);
            // ASSERT, not EXPECT: a row of the wrong length ends the test before MemberRowFields
            // reads it.
            ASSERT_EQ(cells.size(), static_cast<std::size_t>(MemberColumnCount(variant)));
            ExpectSameFields(MemberRowFields(variant, cells), member, variant);
        }
    }
}

TEST(MemberRow, ContactsRowIsTheRegistrationRowWithoutCoordinatorRolesAndRoadCode)
{
    const CMemberFields member = DistinctMember("Y");
    std::vector<std::string> registration = MemberRowCells(EMemberVariant::Registration, member);
    EXPECT_EQ(registration[0], "value 0");
    EXPECT_EQ(registration[2], "Tvalue 1");
    EXPECT_EQ(registration[4], "Y");
    EXPECT_EQ(registration[7], "");
    EXPECT_EQ(registration[8], "N");
    EXPECT_EQ(registration[25], "value 23");
    EXPECT_EQ(registration[26], "road code");
    // Erased from the highest index down, so that the lower positions still hold. Taking cell 4
    // first would move cell 7 to 6 and cell 26 to 25.
    registration.erase(registration.begin() + 26);
    registration.erase(registration.begin() + 7);
    registration.erase(registration.begin() + 4);
    EXPECT_EQ(MemberRowCells(EMemberVariant::Contacts, member), registration);
}

// The leading run of asterisks and spaces goes, while an asterisk further inside stays. A name of
// nothing but the mark becomes empty.
TEST(MemberRow, PlainNameDropsTheCoordinatorMark)
{
    EXPECT_EQ(PlainMemberName("* TAN AH KOW"), "TAN AH KOW");
    EXPECT_EQ(PlainMemberName("**  TAN * KOW"), "TAN * KOW");
    EXPECT_EQ(PlainMemberName("TAN"), "TAN");
    EXPECT_EQ(PlainMemberName("* "), "");
}

TEST(MemberSheet, BlankMemberIsWhatEmptiedPagesHold)
{
    struct CCase {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*change)(CMemberFields&);
        bool blank;
    };
    // The first case changes nothing and so fixes a default-made member as blank; each later case
    // makes a single change to it.
    const CCase cases[] = {
        {"emptied", [](CMemberFields&) {}, true},
        {"Singapore in any case", [](CMemberFields& f) { f.country = "SINGAPORE"; }, true},
        {"another country", [](CMemberFields& f) { f.country = "Malaysia"; }, false},
        {"another prefix", [](CMemberFields& f) { f.prefix = "T"; }, false},
        {"co-ordinator", [](CMemberFields& f) { f.coordinator = true; }, false},
        {"a role", [](CMemberFields& f) { f.roles.AddRow(); }, false},
        {"a name", [](CMemberFields& f) { f.name = "A"; }, false},
        {"the last e-mail", [](CMemberFields& f) { f.email2 = "a@b.c"; }, false},
        {"an unformatted line", [](CMemberFields& f) { f.lines[3] = "x"; }, false},
    };
    for (const CCase& c : cases) {
        // Made anew for each case, so that changes do not add up.
        CMemberFields f;
        c.change(f);
        EXPECT_EQ(IsBlankMember(f), c.blank) << c.what;
    }
}

}  // namespace

// The profile queries on the fixture: every record with its descriptions, the
// count rule, cut fields, failures, and values that hold quotes.

#include "ProfileTestSupport.h"
#include "XLVSdkProfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using ProfileQueryTest = CProfileTest;

// The text of a field, up to its NUL or its width.
std::string F(const char* field, std::size_t width)
{
    // strnlen stops at the width, so a field without a NUL is read no further than its own array.
    // It then comes back at full width and fails the comparison.
    return std::string(field, strnlen(field, width));
}
// The width comes from sizeof, so the argument must be the array member itself. A pointer would
// give the size of the pointer and cut the text there.
#define FIELD(f) F((f), sizeof(f))

const char* const kTan = "S1234567D";
const char* const kLee = "E7654321";
// Holds both an apostrophe and a double quote. An XPath 1.0 string literal has no escapes and so
// can't hold both kinds, which makes this value a test of how a lookup passes its text on.
const char* const kQuoted = "X'9\"1";

} // namespace

// Compares the whole record in one pass. The first and third arguments are given a text here and
// nullptr in the other tests, and the call must succeed either way.
TEST_F(ProfileQueryTest, ProjectRecordFromTheFixture)
{
    const std::string profile = CopyOfFixture();
    ProjectDataRecord r;
    // Marks the record before the call, so a field the query skips doesn't pass as an empty one.
    // This matters for roads[2] and roads[3], where the fixture has no road and the query must
    // still write empty texts.
    Poison(r);
    ASSERT_EQ(ZU_GetProjectData("ignored", profile.c_str(), "ignored", &r), 0);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {FIELD(r.project_type_code), "0"},
        {FIELD(r.reference_no), "A1234-00007-2026"},
        {FIELD(r.title), "Extension of Warehouse at Main Road"},
        {FIELD(r.category_code), "CAT01"},
        {FIELD(r.category_code_desc), "Industrial"},
        {FIELD(r.classification_code), "CLS02"},
        {FIELD(r.classification_code_desc), "Addition and Alteration"},
        {FIELD(r.land_ownership_code), "LO1"},
        {FIELD(r.land_ownership_code_desc), "Private"},
        {FIELD(r.commence_date), "01/03/2026 09:00:00"},
        {FIELD(r.complete_date), "30/11/2027 18:30:00"},
        {FIELD(r.roads[0].road_code), "R001"},
        {FIELD(r.roads[0].road_code_desc), "Main Road"},
        {FIELD(r.roads[1].road_code), "R002"},
        {FIELD(r.roads[1].road_code_desc), "North Road"},
        {FIELD(r.roads[2].road_code), ""},
        {FIELD(r.roads[2].road_code_desc), ""},
        {FIELD(r.roads[3].road_code), ""},
        {FIELD(r.roads[3].road_code_desc), ""},
        {FIELD(r.location_descr), "Main Road, North Road"},
        {FIELD(r.site_descr), "Vacant land"},
    };
    // The index in the message counts the rows above from 0, so "field 11" is the code of the
    // first road.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i].first, expected[i].second) << "field " << i;
    // Every field is terminated within its width, also the empty ones.
    EXPECT_EQ(r.roads[3].road_code_desc[0], '\0');
    // A successful read must not put up a message.
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(ProfileQueryTest, UnknownAndInactiveCodesGiveEmptyDescriptions)
{
    // Four codes are changed, each of which must lose its description for a different reason.
    // land_ownership_code is left alone and must still resolve to "Private", which shows that one
    // failed lookup doesn't spoil the others.
    const std::string profile = ChangedFixture("codes.xml", [](CXmlDocument& doc) {
        SetText(doc, "/zuroot/project/profile/category_code", "NOPE");
        // CAT01 does have a description, "Industrial", but as a category. An empty result
        // therefore shows that the lookup goes by type as well as by code.
        SetText(doc, "/zuroot/project/profile/classification_code", "CAT01");  // a code of another type
        SetText(doc, "/zuroot/project/profile/road_group/road[1]", "R003");    // inactive
        // Pasted between quotes into a query, this text would turn the condition into one that is
        // true for any row, and some description would come back. The empty description checked
        // below rules that out.
        SetText(doc, "/zuroot/project/profile/road_group/road[2]", "R' or '1'='1");
    });
    ProjectDataRecord r;
    Poison(r);
    ASSERT_EQ(ZU_GetProjectData(nullptr, profile.c_str(), nullptr, &r), 0);
    EXPECT_EQ(FIELD(r.category_code), "NOPE");
    EXPECT_EQ(FIELD(r.category_code_desc), "");
    EXPECT_EQ(FIELD(r.classification_code_desc), "");
    EXPECT_EQ(FIELD(r.land_ownership_code_desc), "Private");
    EXPECT_EQ(FIELD(r.roads[0].road_code_desc), "");
    // The value has twelve characters and the first ten remain, so the code itself is returned
    // even though no description was found.
    EXPECT_EQ(FIELD(r.roads[1].road_code), "R' or '1'=");  // cut to its width
    EXPECT_EQ(FIELD(r.roads[1].road_code_desc), "");
}

TEST_F(ProfileQueryTest, MembersInDocumentOrderWithEveryField)
{
    const std::string profile = CopyOfFixture();
    MemberRecord list[4];
    for (MemberRecord& m : list)
        Poison(m);
    // On input the count is the capacity of the list, on return the number of matches. With room
    // for four and three members found, the last record must stay as Poison left it.
    int count = 4;
    ASSERT_EQ(ZU_GetProjectMemberList(nullptr, profile.c_str(), list, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_TRUE(IsPoisoned(list[3]));

    const MemberRecord& tan = list[0];
    // Pairs of actual and expected text, two to a row, so "field 4" in a failure is the first pair
    // of the third row. Fields without a value in the fixture are expected as empty texts, not as
    // leftovers of the poisoning.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {FIELD(tan.member_name), "Tan Ah Kow"},     {FIELD(tan.ic_passport_no), kTan},
        {FIELD(tan.ic_flag), "Y"},                  {FIELD(tan.country), "SINGAPORE"},
        {FIELD(tan.project_coordinator_flag), "N"}, {FIELD(tan.designation), "Architect"},
        {FIELD(tan.firm_name), "Tan Architects"},   {FIELD(tan.pager_no), ""},
        {FIELD(tan.mobile_no), "91234567"},         {FIELD(tan.tel_no), "61234567"},
        {FIELD(tan.tel_ext_no), "12"},              {FIELD(tan.fax_no), "61234568"},
        {FIELD(tan.email_address1), "tan@example.com"}, {FIELD(tan.email_address2), ""},
        {FIELD(tan.address1), ""},                  {FIELD(tan.address_type_flag), "F"},
        {FIELD(tan.house_block_no), "10"},          {FIELD(tan.building_name), "Tower One"},
        {FIELD(tan.level_no), "3"},                 {FIELD(tan.unit_no), "5"},
        {FIELD(tan.road_code), "R001"},             {FIELD(tan.road_code_desc), "Main Road"},
        {FIELD(tan.postal_code), "123456"},         {FIELD(tan.address2), ""},
        {FIELD(tan.address3), ""},                  {FIELD(tan.address4), ""},
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i].first, expected[i].second) << "field " << i;

    EXPECT_EQ(FIELD(list[1].member_name), "Lee Mei Ling");
    EXPECT_EQ(FIELD(list[1].road_code_desc), "North Road");
    EXPECT_EQ(FIELD(list[1].mobile_no), "0123456789");
    // Both kinds of quotes must come through unchanged in a returned value, just as they must in a
    // search value.
    EXPECT_EQ(FIELD(list[2].member_name), "O'Neil \"Jack\" Lim");
    EXPECT_EQ(FIELD(list[2].ic_passport_no), kQuoted);
    EXPECT_EQ(FIELD(list[2].address3), "Street 9");
}

// The returned count is the number of matches even when the list was too short, so a caller can
// ask with capacity 0, make room and ask again. Records past the capacity must not be touched.
TEST_F(ProfileQueryTest, ListsFillAtMostTheCapacityAndCountEveryMatch)
{
    const std::string profile = CopyOfFixture();
    struct Case {
        const char* name;
        // Takes the capacity twice: through count, which the query overwrites with its result, and
        // as a plain value that is still there for the checks after the call.
        std::function<int(int* count, int capacity, bool* lastUntouched)> query;
        int matches;
    };
    // Runs a list query on records of one type and reports whether the record
    // after the capacity stayed as it was.
    auto run = [](auto query, auto sample) {
        // The query is captured by value because the returned function is called after run has
        // ended. The sample needs no capture, since only its type is used.
        return [query](int* count, int capacity, bool* lastUntouched) {
            // One record more than the query is told about. It serves as the guard behind the
            // capacity, and with capacity 0 it keeps list.back() valid.
            std::vector<decltype(sample)> list(static_cast<std::size_t>(capacity) + 1);
            for (auto& r : list)
                Poison(r);
            const int result = query(list.data(), count);
            *lastUntouched = IsPoisoned(list.back());
            // Both limits are needed because the count may be above or below the capacity. With 3
            // matches, capacity 1 checks record 0 only, and capacity 5 checks records 0 to 2.
            for (int i = 0; i < capacity && i < *count; ++i)
                EXPECT_FALSE(IsPoisoned(list[static_cast<std::size_t>(i)])) << i;
            return result;
        };
    };
    // The query lambdas capture this string by value, so the path each one passes on belongs to
    // its own copy.
    const std::string p = profile;
    const std::vector<Case> cases = {
        {"members",
         run([p](MemberRecord* l, int* c) { return ZU_GetProjectMemberList(nullptr, p.c_str(), l, c); }, MemberRecord{}),
         3},
        {"members with a role",
         run([p](MemberRecord* l, int* c) { return ZU_UDGetMemberWithRole(p.c_str(), "QP", l, c); }, MemberRecord{}),
         2},
        {"roles", run([p](MemberRoleRecord* l, int* c) { return ZU_UDGetMemberRole(p.c_str(), kLee, "MALAYSIA", l, c); },
                      MemberRoleRecord{}),
         3},
        {"addresses",
         run([p](ProjectAddressRecord* l, int* c) { return ZU_GetProjectAddress(p.c_str(), l, c); },
             ProjectAddressRecord{}),
         2},
        {"lots", run([p](LotMkTsRecord* l, int* c) { return ZU_GetProjectLotMkTs(p.c_str(), l, c); }, LotMkTsRecord{}),
         2},
    };
    for (const Case& c : cases) {
        // No room, room for one, an exact fit and room to spare: for the three members that is 0,
        // 1, 3 and 5.
        for (int capacity : {0, 1, c.matches, c.matches + 2}) {
            SCOPED_TRACE(std::string(c.name) + " capacity " + std::to_string(capacity));
            // Set anew for each run, because the query before has replaced the capacity with its
            // number of matches.
            int count = capacity;
            bool lastUntouched = false;
            ASSERT_EQ(c.query(&count, capacity, &lastUntouched), 0);
            EXPECT_EQ(count, c.matches);
            EXPECT_TRUE(lastUntouched);
        }
    }
}

TEST_F(ProfileQueryTest, MembersWithARole)
{
    const std::string profile = CopyOfFixture();
    struct Case {
        std::string role;
        std::vector<std::string> names;
    };
    // The names are in document order, Tan before Lee. Lee holds QP only as a third role and is
    // still found, and listed once. The description "Qualified Person" is no substitute for the
    // code, and the two texts with quotes must be compared as plain text instead of widening the
    // search.
    const std::vector<Case> cases = {
        {"QP", {"Tan Ah Kow", "Lee Mei Ling"}},
        {"OWNER", {"Lee Mei Ling"}},
        {"DEV", {"Tan Ah Kow"}},
        {"qp", {}},  // exact text equality
        {"", {}},
        {"Qualified Person", {}},
        {"' or '1'='1", {}},
        {"QP\"] | //member[\"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        MemberRecord list[3];
        int count = 3;
        ASSERT_EQ(ZU_UDGetMemberWithRole(profile.c_str(), c.role.c_str(), list, &count), 0);
        // Must hold before the loop, which indexes the list by the expected names. For a role
        // nobody has, the call still returns 0 and only the count tells that there was no match.
        ASSERT_EQ(count, static_cast<int>(c.names.size()));
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(FIELD(list[i].member_name), c.names[i]);
    }
}

TEST_F(ProfileQueryTest, OneMemberByIdentityAndCountry)
{
    const std::string profile = CopyOfFixture();
    struct Case {
        std::string ic;
        std::string country;
        const char* name;  // nullptr: the record is left as it was
    };
    // Identity and country must both match exactly: a different case of the country or only the
    // beginning of an identity ("X'9" of kQuoted) finds nobody, and neither do two empty texts.
    const std::vector<Case> cases = {
        {kTan, "SINGAPORE", "Tan Ah Kow"},
        {kLee, "MALAYSIA", "Lee Mei Ling"},
        {kQuoted, "SINGAPORE", "O'Neil \"Jack\" Lim"},
        {kLee, "SINGAPORE", nullptr},  // in the profile, under another country
        {kTan, "singapore", nullptr},
        {"X'9", "SINGAPORE", nullptr},
        {"' or '1'='1", "' or '1'='1", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ic + "/" + c.country);
        MemberRecord r;
        Poison(r);
        // The result is 0 whether or not the member exists. A caller can tell the two apart only
        // by whether the record was changed, so it must put a known content there first.
        ASSERT_EQ(ZU_GetProjectMember(nullptr, profile.c_str(), c.ic.c_str(), c.country.c_str(), &r), 0);
        if (c.name)
            EXPECT_EQ(FIELD(r.member_name), c.name);
        else
            EXPECT_TRUE(IsPoisoned(r));
    }
}

TEST_F(ProfileQueryTest, CoordinatorIsTheFirstFlaggedMember)
{
    MemberRecord r;
    Poison(r);
    // Lee is the second member of the fixture, and Tan before her has the flag "N". The choice is
    // thus made by the flag and not by position. The path text lasts until the end of this
    // statement, long enough for the call.
    ASSERT_EQ(ZU_GetProjectCoordinator(nullptr, CopyOfFixture().c_str(), &r), 0);
    EXPECT_EQ(FIELD(r.member_name), "Lee Mei Ling");
    EXPECT_EQ(FIELD(r.project_coordinator_flag), "Y");

    // The path names no particular member, so that the one flagged "Y" is changed too. If it
    // stayed, she would still be found.
    const std::string none = ChangedFixture("no-coordinator.xml", [](CXmlDocument& doc) {
        SetText(doc, "//member/project_coordinator_flag", "N");
    });
    // The record still holds Lee from the first query and must be marked again, or the check for
    // an untouched record would fail.
    Poison(r);
    ASSERT_EQ(ZU_GetProjectCoordinator(nullptr, none.c_str(), &r), 0);
    EXPECT_TRUE(IsPoisoned(r));
}

TEST_F(ProfileQueryTest, RolesOfOneMember)
{
    const std::string profile = CopyOfFixture();
    MemberRoleRecord roles[4];
    int count = 4;
    ASSERT_EQ(ZU_UDGetMemberRole(profile.c_str(), kLee, "MALAYSIA", roles, &count), 0);
    ASSERT_EQ(count, 3);
    // Each row is code, description and professional number. ZZ has no description but keeps its
    // number, so a failed lookup must not drop the role or its other fields.
    const std::vector<std::vector<std::string>> expected = {
        {"OWNER", "Owner", ""}, {"ZZ", "", "X-9"}, {"QP", "Qualified Person", "PE-2002"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(FIELD(roles[i].member_role_code), expected[i][0]);
        EXPECT_EQ(FIELD(roles[i].member_role_code_desc), expected[i][1]);
        EXPECT_EQ(FIELD(roles[i].professional_no), expected[i][2]);
    }

    // A member without roles: none, and a count of 0.
    count = 4;
    ASSERT_EQ(ZU_UDGetMemberRole(profile.c_str(), kQuoted, "SINGAPORE", roles, &count), 0);
    EXPECT_EQ(count, 0);

    // A member who is not there: list and count as the caller left them.
    MemberRoleRecord untouched;
    Poison(untouched);
    // A value other than 0 is needed here. It separates "no such member", which leaves the count
    // alone, from "member without roles", which sets it to 0 as above.
    count = 1;
    ASSERT_EQ(ZU_UDGetMemberRole(profile.c_str(), kLee, "SINGAPORE", &untouched, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(IsPoisoned(untouched));
}

TEST_F(ProfileQueryTest, AddressesAndLotsWithDescriptions)
{
    const std::string profile = CopyOfFixture();
    ProjectAddressRecord addresses[2];
    int count = 2;
    ASSERT_EQ(ZU_GetProjectAddress(profile.c_str(), addresses, &count), 0);
    ASSERT_EQ(count, 2);
    // The columns follow the order in which the fields are gathered in the loop below. The second
    // address has neither building name nor level, and these must come back as empty texts without
    // shifting the others.
    const std::vector<std::vector<std::string>> expectedAddresses = {
        {"Tower One", "10", "3", "5", "R001", "Main Road", "123456"},
        {"", "22", "", "7", "R002", "North Road", "654321"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const ProjectAddressRecord& a = addresses[i];
        // The extra parentheses around the vector are required: the preprocessor doesn't group by
        // braces and would take the commas inside as separators of macro arguments.
        EXPECT_EQ((std::vector<std::string>{FIELD(a.building_name), FIELD(a.house_block_no), FIELD(a.level_no),
                                            FIELD(a.unit_no), FIELD(a.road_code), FIELD(a.road_code_desc),
                                            FIELD(a.postal_code)}),
                  expectedAddresses[i]);
    }

    LotMkTsRecord lots[2];
    count = 2;
    ASSERT_EQ(ZU_GetProjectLotMkTs(profile.c_str(), lots, &count), 0);
    ASSERT_EQ(count, 2);
    // An inactive code behaves like an unknown one: MK99 itself is returned, only its description
    // is empty.
    const std::vector<std::vector<std::string>> expectedLots = {{"P-1", "1234A", "MK01", "Mukim 01", "N"},
                                                                {"", "77", "MK99", "", "Y"}};  // MK99 inactive
    for (std::size_t i = 0; i < 2; ++i) {
        const LotMkTsRecord& l = lots[i];
        EXPECT_EQ((std::vector<std::string>{FIELD(l.plot_no), FIELD(l.lot_no), FIELD(l.mk_ts_code),
                                            FIELD(l.mk_ts_code_desc), FIELD(l.part_lot_flag)}),
                  expectedLots[i]);
    }
}

TEST_F(ProfileQueryTest, ProfileWithoutMembersLotsAddressesAndRoads)
{
    // Takes out the repeated groups but leaves the profile element, so the queries meet a readable
    // file with nothing to list. That is a success with count 0, unlike an unreadable file, which
    // gives -1 and leaves the count alone.
    const std::string profile = ChangedFixture("bare.xml", [](CXmlDocument& doc) {
        RemoveAll(doc, "//member");
        RemoveAll(doc, "//lotmkts");
        RemoveAll(doc, "//address_group");
        RemoveAll(doc, "//road_group");
    });
    // Starts at 5, and is put back to 5 before each list query, so that the 0 afterwards must have
    // been written by that query.
    int count = 5;
    MemberRecord members[1];
    EXPECT_EQ(ZU_GetProjectMemberList(nullptr, profile.c_str(), members, &count), 0);
    EXPECT_EQ(count, 0);
    count = 5;
    LotMkTsRecord lots[1];
    EXPECT_EQ(ZU_GetProjectLotMkTs(profile.c_str(), lots, &count), 0);
    EXPECT_EQ(count, 0);
    count = 5;
    ProjectAddressRecord addresses[1];
    EXPECT_EQ(ZU_GetProjectAddress(profile.c_str(), addresses, &count), 0);
    EXPECT_EQ(count, 0);
    MemberRecord coordinator;
    Poison(coordinator);
    EXPECT_EQ(ZU_GetProjectCoordinator(nullptr, profile.c_str(), &coordinator), 0);
    EXPECT_TRUE(IsPoisoned(coordinator));

    ProjectDataRecord r;
    Poison(r);
    ASSERT_EQ(ZU_GetProjectData(nullptr, profile.c_str(), nullptr, &r), 0);
    // With the whole road group gone the four entries must still be cleared. The poisoning above
    // would show through in an entry that was skipped.
    for (const ProjectRoadEntry& road : r.roads) {
        EXPECT_EQ(FIELD(road.road_code), "");
        EXPECT_EQ(FIELD(road.road_code_desc), "");
    }
    EXPECT_EQ(FIELD(r.title), "Extension of Warehouse at Main Road");
}

TEST_F(ProfileQueryTest, LongTextsAreCutOnACharacterBoundary)
{
    // Longer than the field: 1000 of the 1500 characters are kept, and the terminator follows at
    // index 1000.
    const std::string title(1500, 't');
    // 65 letters and a three-byte character make 68 bytes. The whole character must be dropped
    // when it doesn't fit, which leaves 65 bytes. A cut at the plain byte limit could leave
    // invalid UTF-8 at the end.
    const std::string name = std::string(65, 'n') + "\xe2\x82\xac";  // the euro sign ends at byte 68
    const std::string profile = ChangedFixture("long.xml", [&](CXmlDocument& doc) {
        SetText(doc, "/zuroot/project/profile/title", title);
        // The same with a two-byte letter: 254 + 2 = 256 bytes, of which the 254 before the letter
        // remain.
        SetText(doc, "/zuroot/project/profile/site_descr", std::string(254, 's') + "\xc3\xa9");
        SetText(doc, "//member[1]/member_name", name);
    });
    ProjectDataRecord r;
    Poison(r);
    ASSERT_EQ(ZU_GetProjectData(nullptr, profile.c_str(), nullptr, &r), 0);
    EXPECT_EQ(FIELD(r.title), title.substr(0, 1000));
    EXPECT_EQ(r.title[1000], '\0');
    EXPECT_EQ(FIELD(r.site_descr), std::string(254, 's'));  // no half of the two-byte letter
    EXPECT_EQ(FIELD(r.category_code), "CAT01");            // the next field is whole

    MemberRecord m;
    Poison(m);
    // Looks up Tan, the first member, whose name was lengthened above. The search goes by identity
    // and country, so the long name has no part in it.
    ASSERT_EQ(ZU_GetProjectMember(nullptr, profile.c_str(), kTan, "SINGAPORE", &m), 0);
    EXPECT_EQ(FIELD(m.member_name), std::string(65, 'n'));
    EXPECT_EQ(FIELD(m.ic_passport_no), kTan);
}

TEST_F(ProfileQueryTest, UnreadableProfilesFailEveryQuery)
{
    // A well-formed copy that may only be read. The queries must refuse it too, although they
    // write nothing, so callers need a writable profile even for reading.
    const std::string readOnly = CopyOfFixture("readonly.xml");
    fs::permissions(readOnly, fs::perms::owner_read);
    WriteFile(m_tmp / "broken.xml", "<zuroot><project></zuroot>");
    fs::create_directory(m_tmp / "folder.xml");
    // Five ways to fail: an empty path, a file that doesn't exist, one without write permission,
    // one that isn't well-formed and a folder.
    const std::vector<std::string> paths = {"", (m_tmp / "missing.xml").string(), readOnly,
                                            (m_tmp / "broken.xml").string(), (m_tmp / "folder.xml").string()};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const char* p = path.c_str();
        ProjectDataRecord project;
        Poison(project);
        EXPECT_EQ(ZU_GetProjectData(nullptr, p, nullptr, &project), -1);
        EXPECT_TRUE(IsPoisoned(project));
        MemberRecord member;
        Poison(member);
        EXPECT_EQ(ZU_GetProjectMember(nullptr, p, kTan, "SINGAPORE", &member), -1);
        // Uses the same record as the query before. The check that follows covers both calls, as
        // neither may write to it on failure.
        EXPECT_EQ(ZU_GetProjectCoordinator(nullptr, p, &member), -1);
        EXPECT_TRUE(IsPoisoned(member));

        // One count goes through all five list queries and is checked once at the end. A query
        // that set it on failure, even to 0, would be noticed there.
        int count = 7;
        MemberRecord members[1];
        EXPECT_EQ(ZU_GetProjectMemberList(nullptr, p, members, &count), -1);
        EXPECT_EQ(ZU_UDGetMemberWithRole(p, "QP", members, &count), -1);
        MemberRoleRecord roles[1];
        EXPECT_EQ(ZU_UDGetMemberRole(p, kTan, "SINGAPORE", roles, &count), -1);
        ProjectAddressRecord addresses[1];
        EXPECT_EQ(ZU_GetProjectAddress(p, addresses, &count), -1);
        LotMkTsRecord lots[1];
        EXPECT_EQ(ZU_GetProjectLotMkTs(p, lots, &count), -1);
        EXPECT_EQ(count, 7);
        EXPECT_EQ(ZU_SetLocationDescription(nullptr, p, "x"), -1);
    }
    // The last call in the loop tried to write a location to this file as well, so its content is
    // compared with the fixture.
    EXPECT_EQ(ReadFile(readOnly), ReadFile(ProfileFixturePath()));
    // Only the file that exists and is not well-formed reaches the parser,
    // which names it.
    for (const std::string& text : m_prompter.Texts())
        EXPECT_EQ(text, (m_tmp / "broken.xml").string() + "  ----  file not found / parse error.");
    // One message for each of the nine calls made in the loop on broken.xml, and none for the
    // other four paths. Adding or removing a query in the loop changes this number.
    EXPECT_EQ(m_prompter.Texts().size(), 9u);
}

TEST_F(ProfileQueryTest, LocationDescriptionIsWrittenAndSaved)
{
    const std::string profile = CopyOfFixture();
    // Contains quotes, an ampersand and angle brackets. They must come back unchanged from the
    // query, while in the file only the ampersand and the brackets are escaped, since quotes may
    // stand as they are in element text.
    const std::string text = "10 Main Road, \"Tower\" & <One>";
    ASSERT_EQ(ZU_SetLocationDescription("ignored", profile.c_str(), text.c_str()), 0);
    ProjectDataRecord r;
    ASSERT_EQ(ZU_GetProjectData(nullptr, profile.c_str(), nullptr, &r), 0);
    EXPECT_EQ(FIELD(r.location_descr), text);
    EXPECT_EQ(FIELD(r.site_descr), "Vacant land");
    std::string lint;
    EXPECT_EQ(RunCommand({"xmllint", "--noout", profile}, &lint), 0) << lint;
    // Only the location changed; the layout of the file is kept.
    std::string expected = ReadFile(ProfileFixturePath());
    // Must match the fixture to the letter. If it isn't found, find gives npos and replace throws
    // std::out_of_range, which fails the test.
    const std::string old = "<location_descr>Main Road, North Road</location_descr>";
    expected.replace(expected.find(old), old.size(),
                     "<location_descr>10 Main Road, \"Tower\" &amp; &lt;One&gt;</location_descr>");
    EXPECT_EQ(ReadFile(profile), expected);
}

TEST_F(ProfileQueryTest, MissingLocationElementIsCreated)
{
    const std::string profile = ChangedFixture("no-location.xml", [](CXmlDocument& doc) {
        RemoveAll(doc, "/zuroot/project/profile/location_descr");
    });
    ASSERT_EQ(ZU_SetLocationDescription(nullptr, profile.c_str(), "Somewhere"), 0);
    ProjectDataRecord r;
    ASSERT_EQ(ZU_GetProjectData(nullptr, profile.c_str(), nullptr, &r), 0);
    EXPECT_EQ(FIELD(r.location_descr), "Somewhere");
    // The new element must be the last one in the profile, on a line of its own and indented like
    // its siblings: twelve spaces, one step deeper than the closing tag with its eight.
    EXPECT_NE(ReadFile(profile).find("            <location_descr>Somewhere</location_descr>\n        </profile>"),
              std::string::npos)
        << ReadFile(profile);

    // A profile without a project element has nowhere to keep it.
    const std::string empty = ChangedFixture("no-project.xml", [](CXmlDocument& doc) {
        RemoveAll(doc, "/zuroot/project");
    });
    // Only the missing element itself is created, not the project around it. The call fails and
    // the text must not reach the file.
    EXPECT_EQ(ZU_SetLocationDescription(nullptr, empty.c_str(), "Somewhere"), -1);
    EXPECT_EQ(ReadFile(empty).find("Somewhere"), std::string::npos);
}

// Code lookups in both directions, the combo loaders and the two code exports.
#include "AppDBTestSupport.h"

#include <QComboBox>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using Lookup = std::function<std::string(CAppDB&, const std::string&)>;

// Gives the texts in combo order, so comparing with an expected list checks order and number as
// well as content.
QStringList Items(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

}  // namespace

// Each case runs one lookup on the seeded rows. An inactive, unknown or wrongly typed value must
// give an empty text and no message, so callers can tell a miss only by the empty result.
TEST_F(CAppDBTest, LookupsFindActiveRowsOnly)
{
    struct Case {
        const char* name;
        Lookup lookup;
        const char* value;
        const char* expected;
    };
// Turns a member's name into a Lookup, so that searches by code and by text fit into one table.
#define LOOKUP(member) [](CAppDB& db, const std::string& v) { return db.member(v); }
    // Values with quotes must be compared as plain text. "O'Connor Lane" has to find R03, while
    // "R01' OR '1'='1" would match every road if it became part of the SQL, and must find nothing.
    // GetProjectCoordinatorCode accepts QP1 and LP1, which belong to two different types, but not
    // the member role QP.
    const Case cases[] = {
        {"road by code", LOOKUP(GetRoadDescription), "R01", "Orchard Road"},
        {"road by code without regard to case", LOOKUP(GetRoadDescription), "r01", "Orchard Road"},
        {"road code by name", LOOKUP(GetRoadCode), "Orchard Road", "R01"},
        {"road name with a quote", LOOKUP(GetRoadCode), "O'Connor Lane", "R03"},
        {"road code with a quote", LOOKUP(GetRoadDescription), "R01' OR '1'='1", ""},
        {"inactive road", LOOKUP(GetRoadDescription), "R04", ""},
        {"inactive road by name", LOOKUP(GetRoadCode), "Closed Street", ""},
        {"unknown road", LOOKUP(GetRoadDescription), "R99", ""},
        {"mukim", LOOKUP(GetMukimTSDescription), "MK01", "Mukim 01"},
        {"mukim code", LOOKUP(GetMukimTSCode), "Town Subdivision 30", "TS30"},
        {"inactive mukim", LOOKUP(GetMukimTSDescription), "MK99", ""},
        {"inactive mukim by description", LOOKUP(GetMukimTSCode), "Old Mukim", ""},
        {"category", LOOKUP(GetCategoryDescription), "NB", "New Building"},
        {"category code", LOOKUP(GetCategoryCode), "Addition and Alteration", "AA"},
        {"same code under another type", LOOKUP(GetCategoryDescription), "MK01", "Same code, other type"},
        {"code of another type only", LOOKUP(GetCategoryDescription), "TS30", ""},
        {"classification", LOOKUP(GetClassificationDescription), "C1", "Residential"},
        {"classification code", LOOKUP(GetClassificationCode), "Residential", "C1"},
        {"land ownership", LOOKUP(GetLandOwnershipDescription), "PVT", "Private"},
        {"land ownership code", LOOKUP(GetLandOwnershipCode), "Private", "PVT"},
        {"role", LOOKUP(GetRoleDescription), "QP", "Qualified Person"},
        {"role code with a quote", LOOKUP(GetRoleCode), "Architect's Rep", "ARCH"},
        {"inactive role", LOOKUP(GetRoleDescription), "OLD", ""},
        {"project prefix", LOOKUP(GetProjectPrefixDescription), "A", "Architectural"},
        {"qualified person", LOOKUP(GetProjectCoordinatorCode), "QP1", "QP1"},
        {"licensed person", LOOKUP(GetProjectCoordinatorCode), "LP1", "LP1"},
        {"inactive qualified person", LOOKUP(GetProjectCoordinatorCode), "QPX", ""},
        {"member role only", LOOKUP(GetProjectCoordinatorCode), "QP", ""},
        {"empty code", LOOKUP(GetMukimTSDescription), "", ""},
    };
#undef LOOKUP
    CAppDB& db = CAppDB::GetAppDB();
    ASSERT_EQ(db.IsAppDBInitializationOk(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.lookup(db, c.value), c.expected);
    }
    // The same lookups with the type passed in by the caller. "new building" finds "New Building",
    // so descriptions are matched without regard to case too.
    EXPECT_EQ(db.GetCodeDescription("MEMBER_ROLE_CODE", "ARCH"), "Architect's Rep");
    EXPECT_EQ(db.GetDescriptionCode("CATEGORY_CODE", "new building"), "NB");
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(CAppDBTest, LookupsOfAClosedObjectAreEmpty)
{
    CAppDB& db = CAppDB::GetAppDB();
    // The reference is taken before Reset and used afterwards on purpose: another call of
    // CAppDB::GetAppDB() would open the object again, and the lookups would then find their rows.
    db.Reset();
    EXPECT_EQ(db.GetRoadDescription("R01"), "");
    EXPECT_EQ(db.GetCodeDescription("MK_TS_CODE", "MK01"), "");
    QComboBox combo;
    // On a closed object a loader reports failure rather than a count of 0, and leaves the combo
    // alone.
    EXPECT_EQ(db.LoadCountries(&combo), APPDB_LOAD_FAILED);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(CAppDBTest, CombosAreFilledInTheOrderOfTheirTexts)
{
    struct Case {
        const char* name;
        // The loaders share one signature, so a pointer to member lets a single loop run them.
        std::uint32_t (CAppDB::*load)(QComboBox*);
        QStringList expected;
    };
    // The expected order ignores case: "malaysia" stands between "Brunei" and "Singapore", though
    // by bytes a lower-case m sorts after S. Inactive rows such as "Atlantis" and "Closed Street"
    // must be missing.
    const Case cases[] = {
        {"countries", &CAppDB::LoadCountries, {"Brunei", "malaysia", "Singapore"}},
        {"roads", &CAppDB::LoadRoadNames,
         {"Ang Mo Kio Avenue 3", "bukit timah road", "O'Connor Lane", "Orchard Road"}},
        {"mukim", &CAppDB::LoadMukimTS, {"Mukim 01", "Town Subdivision 30"}},
        {"category", &CAppDB::LoadCategory, {"Addition and Alteration", "New Building", "Same code, other type"}},
        {"classification", &CAppDB::LoadClassification, {"Residential"}},
        {"land ownership", &CAppDB::LoadLandOwnership, {"Private"}},
        {"role", &CAppDB::LoadRole, {"Architect's Rep", "Qualified Person"}},
    };
    CAppDB& db = CAppDB::GetAppDB();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox combo;
        // An item already present shows that loaders append and do not clear. It is not counted in
        // the result: the countries give 3 while the combo then holds 4 items.
        combo.addItem("kept");
        EXPECT_EQ((db.*c.load)(&combo), static_cast<std::uint32_t>(c.expected.size()));
        EXPECT_EQ(Items(combo), QStringList{"kept"} + c.expected);
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(CAppDBTest, CodeComboItemsCarryTheirCodes)
{
    // Two descriptions that differ only in case: a lookup by description
    // answers one code for both, the items keep their own.
    ExecuteOn(m_app->Database(),
              "INSERT INTO UD_CODE (CODE_TYPE, CODE_NAME, CODE_DESCRIPTION, STATUS_CODE) VALUES (?, ?, ?, 'A')",
              {{"CATEGORY_CODE", "CAT1", "INDUSTRIAL"}});
    // Added as a second row beside CAT1, with the same description in lower case.
    ExecuteOn(m_app->Database(),
              "INSERT INTO UD_CODE (CODE_TYPE, CODE_NAME, CODE_DESCRIPTION, STATUS_CODE) VALUES (?, ?, ?, 'A')",
              {{"CATEGORY_CODE", "CAT2", "industrial"}});
    CAppDB& db = CAppDB::GetAppDB();
    QComboBox categories;
    ASSERT_NE(db.LoadCategory(&categories), APPDB_LOAD_FAILED);
    for (const auto& [text, code] : {std::pair{"INDUSTRIAL", "CAT1"}, std::pair{"industrial", "CAT2"},
                                     std::pair{"New Building", "NB"}}) {
        // The match has to respect case. A search that ignored it would stop at the same item for
        // both spellings, and one of the two codes would seem wrong.
        const int index = categories.findText(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_GE(index, 0) << text;
        // The code travels as the item's user data, so a caller can read it from the chosen item
        // without looking the description up again.
        EXPECT_EQ(categories.itemData(index).toString(), QString::fromLatin1(code)) << text;
    }
    QComboBox roads;
    ASSERT_NE(db.LoadRoadNames(&roads), APPDB_LOAD_FAILED);
    EXPECT_EQ(roads.itemData(roads.findText(QStringLiteral("Orchard Road"))).toString(), QStringLiteral("R01"));
    // A list of texts alone carries nothing.
    QComboBox countries;
    ASSERT_NE(db.LoadCountries(&countries), APPDB_LOAD_FAILED);
    // An index out of range would also give an invalid value, so the check above that loading
    // succeeded is what makes this one meaningful.
    EXPECT_FALSE(countries.itemData(0).isValid());
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(CAppDBTest, EmptyTablesLeaveTheComboAsItWas)
{
    ExecuteOn(m_app->Database(), "DELETE FROM ZU_COUNTRY");
    // The role rows stay in the table but turn inactive. For the loader that is the same as an
    // empty table: it returns APPDB_LOAD_FAILED, not 0.
    ExecuteOn(m_app->Database(), "UPDATE UD_CODE SET STATUS_CODE = 'I' WHERE CODE_TYPE = 'MEMBER_ROLE_CODE'");
    CAppDB& db = CAppDB::GetAppDB();
    QComboBox combo;
    combo.addItem("kept");
    EXPECT_EQ(db.LoadCountries(&combo), APPDB_LOAD_FAILED);
    EXPECT_EQ(db.LoadRole(&combo), APPDB_LOAD_FAILED);
    // A null combo is refused even though there are roads to load.
    EXPECT_EQ(db.LoadRoadNames(nullptr), APPDB_LOAD_FAILED);
    EXPECT_EQ(Items(combo), QStringList{"kept"});
    EXPECT_TRUE(m_prompter.Messages().empty());
}

// Feeds hand-made arrays straight to the two loaders, without a query, to reach states the seeded
// tables do not produce. A loader stops at the first bad row, shows one message and returns
// APPDB_LOAD_FAILED, but items added before that row stay in the combo.
TEST_F(CAppDBTest, LoaderFailuresAreReportedAndKeepWhatWasAdded)
{
    struct Case {
        const char* name;
        int loader;  // 1 or 2
        CQueryArray array;
        QStringList added;
        const char* message;
    };
    // The size is given as columns, then rows, and cells are addressed the same way. Row 2 is
    // never assigned, so its cells hold no value: "First" and "Second" are added, then the third
    // row fails.
    CQueryArray withNull(2, 3);
    withNull.Cell(0, 0) = std::string("C1");
    withNull.Cell(0, 1) = std::string("C2");
    withNull.Cell(1, 0) = std::string("First");
    withNull.Cell(1, 1) = std::string("Second");
    CQueryArray oneColumn(1, 2);
    oneColumn.Cell(0, 0) = std::string("code");
    // The second loader takes the text from column 1 and the code from column 0. Row 1 has a text
    // but no code and is refused, so only "Jalan Satu" is added. The first loader reads column 0
    // alone: it adds "R1" and fails at row 1.
    CQueryArray noCode(2, 2);
    noCode.Cell(0, 0) = std::string("R1");
    noCode.Cell(1, 0) = std::string("Jalan Satu");
    noCode.Cell(1, 1) = std::string("Jalan Dua");  // its code (column 0) is empty
    // A number is turned into text. An empty string is a value, unlike an unassigned cell, and
    // becomes an item of its own.
    CQueryArray numbers(1, 2);
    numbers.Cell(0, 0) = 42LL;
    numbers.Cell(0, 1) = std::string("");
    const Case cases[] = {
        {"nothing to read, first loader", 1, CQueryArray(), {}, "CAppDB::GetFieldValue - Error while retrieving no. of countries."},
        {"nothing to read, second loader", 2, CQueryArray(), {}, "CAppDB::GetFieldValue - Error while retrieving no. of roads."},
        {"empty value", 2, withNull, {"First", "Second"}, "CAppDB::GetFieldValue- DB recordset error!"},
        {"no second column", 2, oneColumn, {}, "CAppDB::GetFieldValue - Error while retrieving road name."},
        {"a row without its code", 2, noCode, {"Jalan Satu"}, "CAppDB::GetFieldValue- DB recordset error!"},
        {"the first loader reads only column 0", 1, noCode, {"R1"}, "CAppDB::GetFieldValue- DB recordset error!"},
        {"numbers and empty texts", 1, numbers, {"42", ""}, nullptr},
    };
    CAppDB& db = CAppDB::GetAppDB();
    // Copied by value because the table is const while the loaders are handed a pointer to a
    // modifiable array.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // Messages pile up in the prompter, so without this a case would also see those of the
        // cases before it.
        m_prompter.Clear();
        QComboBox combo;
        const std::uint32_t result =
            c.loader == 1 ? db.LoadToCombo1(&combo, &c.array) : db.LoadToCombo2(&combo, &c.array);
        EXPECT_EQ(Items(combo), c.added);
        if (c.message != nullptr) {
            // The failure value replaces the count even when items were added, so a caller cannot
            // learn from the result how many there are.
            EXPECT_EQ(result, APPDB_LOAD_FAILED);
            EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{c.message});
        } else {
            EXPECT_EQ(result, static_cast<std::uint32_t>(c.added.size()));
            EXPECT_TRUE(m_prompter.Messages().empty());
        }
    }
}

TEST_F(CAppDBTest, UDGetCodeFillsTheFixedBuffer)
{
    // Longer than the export hands out: of these 250 characters the caller gets the first 200,
    // followed by the terminator.
    const std::string longText(250, 'd');
    ExecuteOn(m_app->Database(),
              "INSERT INTO UD_CODE (CODE_TYPE, CODE_NAME, CODE_DESCRIPTION, STATUS_CODE) VALUES (?, ?, ?, 'A')",
              {{"CATEGORY_CODE", "LONG", longText}});
    struct Case {
        const char* type;
        const char* code;
        std::string expected;
    };
    const Case cases[] = {
        {"MK_TS_CODE", "MK01", "Mukim 01"},
        {"MEMBER_ROLE_CODE", "ARCH", "Architect's Rep"},
        {"CATEGORY_CODE", "LONG", longText.substr(0, 200)},
        {"MK_TS_CODE", "MK99", ""},
        {"NO_SUCH_TYPE", "MK01", ""},
        {"MK_TS_CODE", "x' OR 'a'='a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.code);
        // Four bytes more than the export may use, all set to '#', so that a write past the
        // documented size shows up.
        char buffer[XLVSDK_CODE_DESCRIPTION_SIZE + 4];
        std::memset(buffer, '#', sizeof buffer);
        // The result is 0 for an unknown code or type as well. An empty buffer is the only sign
        // that nothing was found.
        EXPECT_EQ(ZU_UDGetCode(c.type, c.code, buffer), 0);
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(buffer[XLVSDK_CODE_DESCRIPTION_SIZE], '#');  // nothing past the buffer
    }
}

// The count goes in as the number of slots the caller offers and comes back as the number filled.
// For G1 with its three codes, 5 becomes 3 and 2 stays 2. An unknown group gives -1 and leaves the
// count unchanged.
TEST_F(CAppDBTest, UDGetFormRoleGroupKeepsToTheCount)
{
    // The group's codes as the roleSlots hold them (a code of more than 10 is cut).
    const std::vector<std::string> g1 = {"ARCH", "ENGINEER_L", "QP"};
    struct Case {
        const char* group;
        int count;
        int result;
        int countAfter;
        std::vector<std::string> codes;  // the group's codes; a smaller count takes some of them
    };
    const Case cases[] = {
        {"G1", 5, 0, 3, g1},
        {"G1", 2, 0, 2, g1},
        {"G1", 0, 0, 0, {}},
        {"g2", 4, 0, 1, {"QP"}},
        {"G9", 4, -1, 4, {}},
        {"G1' OR '1'='1", 4, -1, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " count " + std::to_string(c.count));
        // One slot more than the largest count asked for, so the slot after the last filled one
        // exists in every case.
        char roleSlots[6][XLVSDK_ROLE_CODE_SLOT];
        std::memset(roleSlots, '#', sizeof roleSlots);
        int count = c.count;
        EXPECT_EQ(ZU_UDGetFormRoleGroup(c.group, &roleSlots[0][0], &count), c.result);
        EXPECT_EQ(count, c.countAfter);
        // After a failure count still holds the number asked for, not the number copied, so it
        // must not be used to read slots.
        const int copied = c.result == 0 ? count : 0;
        std::vector<std::string> codes;
        for (int i = 0; i < copied; ++i)
            codes.emplace_back(roleSlots[i]);
        // The order of the codes is left open, so they are sorted first. Both checks below need
        // that: unique finds only neighbouring duplicates, and includes expects two sorted ranges.
        std::sort(codes.begin(), codes.end());
        EXPECT_TRUE(std::unique(codes.begin(), codes.end()) == codes.end());
        // A subset is enough because a count of 2 may deliver any two of the three codes. With a
        // count of 5, three different codes out of three mean the whole group.
        EXPECT_TRUE(std::includes(c.codes.begin(), c.codes.end(), codes.begin(), codes.end()));
        // Slots beyond the count are not touched.
        EXPECT_EQ(roleSlots[copied][0], '#');
    }
}

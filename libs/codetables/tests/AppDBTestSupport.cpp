/*
 * Prepares and clears the ground for each test of the database object. SetUp makes the Qt
 * application, then a new application folder, then fills that folder's database through ExecuteOn,
 * so a test finds its rows before it first touches CAppDB. TearDown closes the object before
 * letting the folder go. The order matters because the object keeps a connection open on a file
 * inside that folder.
 */
#include "AppDBTestSupport.h"

#include "CodeRows.h"
#include "Database.h"
#include "TestEnvironment.h"

#include <QApplication>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace {

const CLvsdkSegment g_segment("xlvtest");

}  // namespace

void EnsureQtApplication()
{
    if (QApplication::instance() == nullptr) {
        // QApplication keeps references to argc and argv, so they are static and outlive this
        // call.
        static int argc = 1;
        static char name[] = "test_codetables";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives as long as the process
    }
}

void ExecuteOn(const std::filesystem::path& database, const std::string& sql,
               const std::vector<std::vector<std::string>>& rows)
{
    InsertRows(database, sql, rows);
}

void CAppDBTest::SetUp()
{
    EnsureQtApplication();
    m_app = std::make_unique<CFreshAppFolder>(true);
    SeedCodeRows();
}

void CAppDBTest::TearDown()
{
    // Closing first keeps the connection from outliving the folder its database lies in.
    ZU_CloseDB();
    m_app.reset();
}

void CAppDBTest::SeedCodeRows()
{
    const std::filesystem::path db = m_app->Database();
    // R04 is inactive and must not be found. The lower-case "bukit timah road" shows whether
    // sorting ignores case: by bytes it would come last.
    ExecuteOn(db, "INSERT INTO UD_ROAD (ROAD_CODE, ROAD_NAME, STATUS_CODE) VALUES (?, ?, ?)",
              {{"R01", "Orchard Road", "A"},
               {"R02", "Ang Mo Kio Avenue 3", "A"},
               {"R03", "O'Connor Lane", "A"},
               {"R04", "Closed Street", "I"},
               {"R05", "bukit timah road", "A"}});
    // MK01 stands under two types, so a lookup that forgot the type could answer the wrong text.
    ExecuteOn(db, "INSERT INTO UD_CODE (CODE_TYPE, CODE_NAME, CODE_DESCRIPTION, STATUS_CODE) VALUES (?, ?, ?, ?)",
              {{"MK_TS_CODE", "MK01", "Mukim 01", "A"},
               {"MK_TS_CODE", "TS30", "Town Subdivision 30", "A"},
               {"MK_TS_CODE", "MK99", "Old Mukim", "I"},
               {"CATEGORY_CODE", "NB", "New Building", "A"},
               {"CATEGORY_CODE", "AA", "Addition and Alteration", "A"},
               {"CLASSIFIED_CODE", "C1", "Residential", "A"},
               {"LAND_OWNERSHIP_CODE", "PVT", "Private", "A"},
               {"MEMBER_ROLE_CODE", "QP", "Qualified Person", "A"},
               {"MEMBER_ROLE_CODE", "ARCH", "Architect's Rep", "A"},
               {"MEMBER_ROLE_CODE", "OLD", "Retired Role", "I"},
               {"PROJECT_PREFIX_CODE", "A", "Architectural", "A"},
               {"QUALIFIED_PERSON_CODE", "QP1", "Qualified Person 1", "A"},
               {"LICENSED_PERSON_CODE", "LP1", "Licensed Person 1", "A"},
               {"QUALIFIED_PERSON_CODE", "QPX", "Former Person", "I"},
               {"CATEGORY_CODE", "MK01", "Same code, other type", "A"}});
    ExecuteOn(db, "INSERT INTO ZU_COUNTRY (DESCRIPTION, STATUS) VALUES (?, ?)",
              {{"Singapore", "A"}, {"malaysia", "A"}, {"Atlantis", "I"}, {"Brunei", "A"}});
    // ENGINEER_LONG_CODE has 18 characters, more than the 10 that ZU_UDGetFormRoleGroup hands out.
    ExecuteOn(db, "INSERT INTO UD_Form_Role_Group (Group_Code, Role_Code) VALUES (?, ?)",
              {{"G1", "QP"}, {"G1", "ARCH"}, {"G1", "ENGINEER_LONG_CODE"}, {"G2", "QP"}});
}


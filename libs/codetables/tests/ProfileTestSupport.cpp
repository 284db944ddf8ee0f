/*
 * Fills a fresh application folder's database with road and code rows, and gives tests copies of
 * the XML fixture to load or alter. SetUp has to create the folder before it can open the database
 * inside it. The copies go to the temporary folder, so the fixture in the source tree is only
 * read. RemoveAll and SetText edit a loaded document in place and fit into the callback of
 * ChangedFixture.
 */
#include "ProfileTestSupport.h"

#include "AppDB.h"
#include "Database.h"
#include "Golden.h"

#include <vector>

namespace fs = std::filesystem;

std::filesystem::path ProfileFixturePath()
{
    return SourcePath("libs/codetables/tests/fixtures/MasterProfile.XML");
}

void CProfileTest::SetUp()
{
    m_app = std::make_unique<CFreshAppFolder>(true);
    CDatabase db;
    db.Open(m_app->Database());
    const std::vector<CDbParams> roads = {
        {"R001", "Main Road", "A"}, {"R002", "North Road", "A"}, {"R003", "Closed Road", "I"}};
    for (const CDbParams& row : roads)
        db.Execute("INSERT INTO UD_ROAD (ROAD_CODE, ROAD_NAME, STATUS_CODE) VALUES (?, ?, ?)", row);
    const std::vector<CDbParams> codes = {
        {"CATEGORY_CODE", "CAT01", "Industrial", "A"},
        {"CLASSIFIED_CODE", "CLS02", "Addition and Alteration", "A"},
        {"LAND_OWNERSHIP_CODE", "LO1", "Private", "A"},
        {"MK_TS_CODE", "MK01", "Mukim 01", "A"},
        {"MK_TS_CODE", "MK99", "Old Mukim", "I"},
        {"MEMBER_ROLE_CODE", "QP", "Qualified Person", "A"},
        {"MEMBER_ROLE_CODE", "DEV", "Developer", "A"},
        {"MEMBER_ROLE_CODE", "OWNER", "Owner", "A"},
        // A code of another type is no description of a role.
        {"CATEGORY_CODE", "ZZ", "Not a role", "A"},
    };
    for (const CDbParams& row : codes)
        db.Execute("INSERT INTO UD_CODE (CODE_TYPE, CODE_NAME, CODE_DESCRIPTION, STATUS_CODE) VALUES (?, ?, ?, ?)",
                   row);
}

void CProfileTest::TearDown()
{
    // The next test opens its own folder's database.
    ZU_CloseDB();
    m_app.reset();
}

std::string CProfileTest::CopyOfFixture(const std::string& name)
{
    const fs::path target = m_tmp / name;
    fs::copy_file(ProfileFixturePath(), target, fs::copy_options::overwrite_existing);
    // copy_file also copies the permissions, so a read-only source would give a copy that cannot
    // be written.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    return target.string();
}

std::string CProfileTest::ChangedFixture(const std::string& name, const std::function<void(CXmlDocument&)>& change)
{
    CXmlDocument doc;
    // Not an ASSERT: those return without a value, which a function returning a string cannot do.
    EXPECT_TRUE(doc.LoadFile(ProfileFixturePath(), CXmlDocument::kKeepBlanks));
    change(doc);
    const fs::path target = m_tmp / name;
    EXPECT_TRUE(doc.SaveFile(target));
    return target.string();
}

void RemoveAll(CXmlDocument& doc, const std::string& xpath)
{
    for (CXmlNode node : doc.SelectNodes(xpath))
        node.Delete();
}

void SetText(CXmlDocument& doc, const std::string& xpath, const std::string& text)
{
    const std::vector<CXmlNode> nodes = doc.SelectNodes(xpath);
    // Stops an XPath that selects nothing from passing as a change; RemoveAll accepts that
    // silently.
    ASSERT_FALSE(nodes.empty()) << xpath;
    for (CXmlNode node : nodes)
        node.SetText(text);
}

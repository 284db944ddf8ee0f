// The document's emptying of tables for the synchronisation, and its reload of
// the area trees.
#include "AppConfig.h"
#include "DbTestFixture.h"
#include "PalodinDoc.h"
#include "templates/TemplGroup.h"
#include "templates/TemplateArea.h"
#include "workarea/ProjectManager.h"

namespace {

// Each test starts from four checklist rows, two with SYNC_STATUS 0, one with 1 and one with 2, so
// the effect on each status shows up as a different row count.
class DocumentTablesTest : public DbTest {
protected:
    // The base class is set up first, because the insert goes through its m_db.
    void SetUp() override
    {
        DbTest::SetUp();
        m_db.Execute("INSERT INTO ZU_Checklist (CHECKLIST_ID, SYNC_STATUS) VALUES (1, 0), (2, 0), (3, 1), (4, 2)");
    }
    // The condition is pasted into the SQL as it stands, so it has to be a complete WHERE
    // expression. The default is true for every row and counts the whole table.
    long long Rows(const std::string& condition = "1=1")
    {
        return m_db.QueryInt("SELECT count(*) FROM ZU_Checklist WHERE " + condition);
    }

    // This must stay above m_doc: members are built in the order of their declaration, and the
    // document takes the configuration in its constructor.
    CAppConfig m_config;
    CPalodinDoc m_doc{m_config};
};

TEST_F(DocumentTablesTest, ModesDeleteAllRowsInUseOrStaged)
{
    // Mode 1 removes the rows with status 0 and leaves ids 3 and 4, so two rows remain and none is
    // in use. Mode 2 does the reverse and leaves ids 1 and 2. Mode 0 empties the table, and the
    // other two values are refused with all four rows kept.
    const struct {
        const char* table;
        int mode;
        bool ran;
        long long left;
        long long leftInUse;
    } cases[] = {
        {"ZU_Checklist", 1, true, 2, 0},
        {"zu_checklist", 2, true, 2, 2},
        {"ZU_CHECKLIST", 0, true, 0, 0},
        {"ZU_Checklist", 3, false, 4, 2},
        {"ZU_Checklist", -1, false, 4, 2},
    };
    for (const auto& c : cases) {
        // The four rows are put back for each case, since the case before may have deleted some or
        // all of them.
        m_db.Execute("DELETE FROM ZU_Checklist");
        m_db.Execute("INSERT INTO ZU_Checklist (CHECKLIST_ID, SYNC_STATUS) VALUES (1, 0), (2, 0), (3, 1), (4, 2)");
        EXPECT_EQ(m_doc.DeleteTableRows(c.table, c.mode), c.ran) << c.table << " " << c.mode;
        EXPECT_EQ(Rows(), c.left) << c.table << " " << c.mode;
        EXPECT_EQ(Rows("SYNC_STATUS=0"), c.leftInUse) << c.table << " " << c.mode;
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(DocumentTablesTest, OnlyTheSchemasOwnTablesAreEmptied)
{
    // A name has to equal a table of the schema, apart from upper and lower case. Quotes, extra
    // SQL and SQLite's own catalogue table are all refused, in each of the three valid modes.
    const char* const refused[] = {
        "ZU_Checklist; DELETE FROM ZU_System",
        "ZU_Checklist WHERE 1=0 --",
        "\"ZU_Checklist\"",
        "NoSuchTable",
        "sqlite_master",
        "",
    };
    // The count is taken beforehand and compared afterwards, so the test does not depend on how
    // many rows the fixture puts in this table.
    const long long nSystemRows = m_db.QueryInt("SELECT count(*) FROM ZU_System");
    for (const char* name : refused)
        for (int mode : {0, 1, 2})
            EXPECT_FALSE(m_doc.DeleteTableRows(name, mode)) << name;
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(m_db.QueryInt("SELECT count(*) FROM ZU_System"), nSystemRows);

    // A staging mode on a table without SYNC_STATUS fails and changes nothing.
    m_db.Execute("INSERT INTO ZU_Form (FORM_NODEID) VALUES (1)");
    EXPECT_FALSE(m_doc.DeleteTableRows("ZU_Form", 1));
    EXPECT_EQ(m_db.QueryInt("SELECT count(*) FROM ZU_Form"), 1);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(DocumentTablesTest, ResetSyncStatusMakesOnlyStagedRowsCurrent)
{
    // Staged rows become current; markers stay; any other name runs nothing.
    const struct {
        // From the statuses 0, 0, 1, 2 a successful reset turns the single 1 into 0, which gives
        // three rows in use and one marker. A refused name leaves two and one.
        const char* table;
        bool ran;
        long long inUse;
        long long markers;
    } cases[] = {
        {"ZU_Checklist", true, 3, 1},
        {"zu_CHECKLIST", true, 3, 1},
        {"ZU_Checklist; UPDATE ZU_Checklist SET SYNC_STATUS=0", false, 2, 1},
        {"\"ZU_Checklist\"", false, 2, 1},
        {"sqlite_master", false, 2, 1},
        {"NoSuchTable", false, 2, 1},
        {"", false, 2, 1},
        // A table without the column fails without a change.
        {"ZU_Form", false, 2, 1},
    };
    for (const auto& c : cases) {
        m_db.Execute("DELETE FROM ZU_Checklist");
        m_db.Execute("INSERT INTO ZU_Checklist (CHECKLIST_ID, SYNC_STATUS) VALUES (1, 0), (2, 0), (3, 1), (4, 2)");
        EXPECT_EQ(m_doc.ResetSyncStatus(c.table), c.ran) << c.table;
        EXPECT_EQ(Rows("SYNC_STATUS=0"), c.inUse) << c.table;
        EXPECT_EQ(Rows("SYNC_STATUS=2"), c.markers) << c.table;
        // The total stays at four in every case, because a reset changes rows and deletes none.
        EXPECT_EQ(Rows(), 4) << c.table;
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(DocumentTablesTest, ReloadingTheAreasDoublesNothing)
{
    // The work area gets one project, and each template table gets a folder with one file below
    // it, so every root should end up with exactly one child.
    m_db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, 'P1', 'PJ')");
    m_db.Execute("INSERT INTO ZU_TemplateArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, STATUS) VALUES "
                 "(1, 0, 'Forms', 'FD', 'A'), (2, 1, 'Plan', 'FL', 'A')");
    m_db.Execute("INSERT INTO ZU_TemplateGroupArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES "
                 "(1, 0, 'Group', 'FD'), (2, 1, 'Link', 'FL')");
    auto* pWorkArea = static_cast<CProjectManager*>(m_doc.m_pWorkArea);
    std::vector<std::pair<int, CNode*>> heard;
    // The listener is connected before the first load so that the hints of both loads are
    // recorded.
    QObject::connect(&m_doc, &CPalodinDoc::ViewUpdate,
                     [&](int nHint, CNode* pNode) { heard.emplace_back(nHint, pNode); });
    // The second round is the real check: the trees are already filled then, and a load that
    // appended without clearing would give the first child a sibling.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(m_doc.LoadAreas());
        for (const CNode* pRoot : {static_cast<const CNode*>(pWorkArea),
                                   static_cast<const CNode*>(m_doc.m_pTemplateArea->m_pTemplateRoot),
                                   static_cast<const CNode*>(m_doc.m_pTemplGroupRoot)}) {
            // An assertion is used here because the next line follows the pointer.
            ASSERT_NE(pRoot->m_pFirstChild, nullptr);
            EXPECT_EQ(pRoot->m_pFirstChild->m_pNextSibling, nullptr) << pRoot->m_strName;
        }
        // The work tree's clipboard never points at the nodes that went.
        pWorkArea->m_clipboardNodes.push_back(static_cast<CProjectNode*>(pWorkArea->m_pFirstChild));
        pWorkArea->m_nClipboardState = 1;
    }
    // Reaching the file through the folder shows that PARENT_NODEID still places rows at the right
    // depth after a reload.
    EXPECT_EQ(m_doc.m_pTemplateArea->m_pTemplateRoot->m_pFirstChild->m_pFirstChild->m_strName, "Plan");
    EXPECT_EQ(m_doc.m_pTemplGroupRoot->m_pFirstChild->m_pFirstChild->m_strName, "Link");
    EXPECT_EQ(pWorkArea->m_clipboardNodes.size(), 1U);
    EXPECT_EQ(heard, (std::vector<std::pair<int, CNode*>>{{HINT_TEMPLATES_REBUILT, nullptr},
                                                           {HINT_TEMPLATES_REBUILT, nullptr}}));
}

}  // namespace

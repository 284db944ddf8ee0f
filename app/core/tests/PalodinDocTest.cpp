// The document's lookups, its Edit routing by the active area and its update hints.
#include "AppConfig.h"
#include "DbTestFixture.h"
#include "FrameInterface.h"
#include "Node.h"
#include "PalodinDoc.h"
#include "ShellTestSupport.h"
#include "templates/TemplGroup.h"

#include <QTimer>

namespace {

class PalodinDocTest : public DbTest {
protected:
    // Declared before the document, which is constructed from it.
    CAppConfig m_config;
    CPalodinDoc m_doc{m_config};
};

TEST_F(PalodinDocTest, FoldersFollowTheApplicationPath)
{
    // The test builds its own document because the folders are derived from the path during
    // construction; the fixture's document already exists by now.
    CAppConfig config;
    config.m_strAppPath = "/opt/varnel";
    CPalodinDoc doc(config);
    EXPECT_EQ(doc.m_strWorkFolder, "/opt/varnel/DASTREL/work");
    EXPECT_EQ(doc.m_strTemplateFolder, "/opt/varnel/DASTREL/Template");
    EXPECT_EQ(doc.m_strSubmitFolder, "/opt/varnel/DASTREL/submit");
    EXPECT_EQ(doc.m_strTempFolder, "/opt/varnel/DASTREL/Temp");
    EXPECT_EQ(doc.m_strXmlFolder, "/opt/varnel/DASTREL/XML");
    EXPECT_EQ(doc.m_strProfileFolder, "/opt/varnel/DASTREL/ProjectProfile");
    // The area roots exist and carry their names before anything is loaded.
    EXPECT_EQ(doc.m_pWorkArea->m_strName, "Work Area");
    EXPECT_EQ(doc.m_pSubmittedArea->m_strName, "Submitted Area");
    EXPECT_EQ(doc.m_pTemplGroupRoot->m_strName, "Template Group Area");
}

TEST_F(PalodinDocTest, DatabaseFileFollowsTheExactDatabaseType)
{
    // The type is compared with regard to case. The lower-case spelling therefore falls through to
    // the 97 file, just as an empty type does.
    EXPECT_EQ(CPalodinDoc::GetDatabaseFile("/a", "Access_2000"), "/a/DASTREL/Data/DASTREL_2000.mdb");
    EXPECT_EQ(CPalodinDoc::GetDatabaseFile("/a", "access_2000"), "/a/DASTREL/Data/DASTREL_97.mdb");
    EXPECT_EQ(CPalodinDoc::GetDatabaseFile("/a", ""), "/a/DASTREL/Data/DASTREL_97.mdb");
}

TEST_F(PalodinDocTest, UserAccountCheck)
{
    EXPECT_TRUE(m_doc.CheckUserAccount("anybody"));  // an empty table admits everybody
    // The doubled quote is SQL for a single one, so the stored id is o'brien. It is found below
    // under a different case and with the quote passed as plain text.
    m_db.Execute("INSERT INTO ZU_UserAccount (USER_ID) VALUES ('JSMITH'), ('o''brien')");
    EXPECT_TRUE(m_doc.CheckUserAccount("jsmith"));
    EXPECT_TRUE(m_doc.CheckUserAccount("O'Brien"));
    // The whole id has to match; a leading part of JSMITH is not enough.
    EXPECT_FALSE(m_doc.CheckUserAccount("jsmit"));
    // Once the table has a row, an empty name is refused like an unknown one, and neither refusal
    // shows a message.
    EXPECT_FALSE(m_doc.CheckUserAccount(""));
    EXPECT_TRUE(m_prompter.Messages().empty());
    m_db.Execute("DROP TABLE ZU_UserAccount");
    // A failed query must not be taken for an empty table, which would admit everybody. It refuses
    // the user and shows one message.
    EXPECT_FALSE(m_doc.CheckUserAccount("jsmith"));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_UserAccount"});
}

TEST_F(PalodinDocTest, OsUserNameComesFromTheUserDatabase)
{
    const std::string name = CPalodinDoc::GetOsUserName();
    EXPECT_FALSE(name.empty());
    // The name read before the change serves as the expected value, so the test holds under any
    // account and proves that the variable is not consulted.
    setenv("USER", "not-the-account", 1);
    EXPECT_EQ(CPalodinDoc::GetOsUserName(), name);
}

TEST_F(PalodinDocTest, NextDependIdFillsTheFirstGap)
{
    EXPECT_EQ(m_doc.GetNextDependId(true), 1);
    // Ids are counted separately for each area. Area 0 holds 1, 2 and 4, so its first gap is 3,
    // although area 1 uses that id. Area 1 holds only 3, so its first gap is 1.
    m_db.Execute("INSERT INTO ZU_FileDepend (DEPEND_ID, NODE_ID, AREA) VALUES (1,10,0),(2,11,0),(4,12,0),(3,13,1)");
    EXPECT_EQ(m_doc.GetNextDependId(true), 3);
    EXPECT_EQ(m_doc.GetNextDependId(false), 1);
    // Every id of the Work Area taken.
    m_db.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<8000) "
                 "INSERT INTO ZU_FileDepend (DEPEND_ID, NODE_ID, AREA) SELECT i, i, 0 FROM n WHERE i NOT IN (1,2,4)");
    EXPECT_EQ(m_doc.GetNextDependId(true), 0);
    m_db.Execute("DROP TABLE ZU_FileDepend");
    // A database error gives the same 0 as a full range, without a message.
    EXPECT_EQ(m_doc.GetNextDependId(true), 0);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(PalodinDocTest, ViewerLookupKeepsTheTextWhenThereIsNoRow)
{
    m_db.Execute("INSERT INTO ZU_VIEWER (EXTENSION, VIEWER, STATUS) VALUES ('pdf', 'okular', 'A'), ('dwg', 'qcad', 'D')");
    std::string viewer = "before";
    // The extension matches whatever its case.
    EXPECT_TRUE(m_doc.LookupViewer("PDF", viewer));
    EXPECT_EQ(viewer, "okular");
    viewer = "before";
    // The qcad row has status D and is not used. The call still returns true and leaves the text
    // alone, so the result does not tell a caller whether a viewer was found; the text set
    // beforehand does.
    EXPECT_TRUE(m_doc.LookupViewer("dwg", viewer));
    EXPECT_EQ(viewer, "before");
    // The quotes are part of the value searched for. Read as SQL, the condition would match the
    // pdf row and replace the text.
    EXPECT_TRUE(m_doc.LookupViewer("x' or '1'='1", viewer));
    EXPECT_EQ(viewer, "before");
}

TEST_F(PalodinDocTest, LastSyncDateIsAddedThenEdited)
{
    CDateTime date;
    EXPECT_FALSE(m_doc.GetLastSyncDate(date, "TEMPLATE"));
    m_doc.SetLastSyncDate(CDateTime(2024, 1, 2, 3, 4, 5), "TEMPLATE");
    // The second call for the same type has to edit the row of the first; the count of 1 below
    // would be 2 if it added another.
    m_doc.SetLastSyncDate(CDateTime(2024, 6, 7, 8, 9, 10), "TEMPLATE");
    ASSERT_TRUE(m_doc.GetLastSyncDate(date, "TEMPLATE"));
    EXPECT_EQ(date, CDateTime(2024, 6, 7, 8, 9, 10));
    EXPECT_EQ(m_db.QueryInt("SELECT COUNT(*) FROM ZU_Last_Syn_Date WHERE SYN_TYPE='TEMPLATE'"), 1);
    // Each type has its own date, so the one stored for TEMPLATE is not returned here.
    EXPECT_FALSE(m_doc.GetLastSyncDate(date, "CHECKLIST"));
}

TEST_F(PalodinDocTest, RecipientNamesInTableOrder)
{
    // With no recipients the result is a single space, not an empty string.
    EXPECT_EQ(CPalodinDoc::GetAllRecipientNames(), " ");
    m_db.Execute("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('B','Building Dept','A'), "
                 "('X','Gone','D'), ('F','Fire Safety','A')");
    // The recipient with status D is left out, and the separator stands only between names.
    EXPECT_EQ(CPalodinDoc::GetAllRecipientNames(), "Building Dept; Fire Safety");
    CRecipientList list;
    CPalodinDoc::GetAllRecipients(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front()->m_strRecipientId, "B");
    // The list holds pointers, and this call frees the records behind them.
    FreeRecipientList(list);
}

// A tree that records the commands it receives and answers its tests as told.
class CRecordingTree : public CAreaTreeInterface {
public:
    explicit CRecordingTree(std::string name) : m_name(std::move(name)) {}
    void OnCopy() override { m_log->push_back(m_name + " copy"); }
    void OnCut() override { m_log->push_back(m_name + " cut"); }
    void OnDelete() override { m_log->push_back(m_name + " delete"); }
    void OnSelectAll() override { m_log->push_back(m_name + " selectall"); }
    // The three tests answer true for every tree, so a command reported as disabled below was
    // ruled out by the document for that area and not by the tree.
    bool CanCopy() const override { return true; }
    bool CanDelete() const override { return true; }
    bool CanSelectAll() const override { return true; }
    std::string m_name;
    // Not owned, and null until a test sets it. It must be set before any command arrives, since
    // the handlers write through it unchecked.
    std::vector<std::string>* m_log = nullptr;
};

TEST_F(PalodinDocTest, EditCommandsGoToTheActiveAreasTree)
{
    std::vector<std::string> log;
    CRecordingTree work("work"), submit("submit"), templ("template"), group("group");
    for (CRecordingTree* t : {&work, &submit, &templ, &group})
        t->m_log = &log;
    CRecordingFrame frame;
    frame.m_trees[AREA_WORK] = &work;
    frame.m_trees[AREA_SUBMITTED] = &submit;
    frame.m_trees[AREA_TEMPLGROUP] = &group;
    m_doc.SetMainFrame(&frame);

    // The submitted area takes neither cut nor select all, although its tree would accept both.
    // The properties area passes commands on only while it has a tree. The expected text follows
    // the order of the four calls in the loop.
    struct Case {
        int area;
        bool templatePage;
        const char* expected;  // copy, cut, delete, select all
        const char* enabled;   // C, X, D, A for each enabled command
    } cases[] = {
        {AREA_WORK, false, "work copy|work cut|work delete|work selectall", "CXDA"},
        {AREA_SUBMITTED, false, "submit copy|submit delete", "CD"},
        {AREA_PROPERTIES, true, "template copy|template delete", "CD"},
        {AREA_PROPERTIES, false, "", ""},
        {AREA_TEMPLGROUP, false, "group delete", "D"},
    };
    for (const Case& c : cases) {
        // The frame reports a tree for the properties area only while the template page is
        // showing; the null entry stands for its other pages.
        frame.m_trees[AREA_PROPERTIES] = c.templatePage ? &templ : nullptr;
        m_doc.m_nActiveArea = c.area;
        // All four trees share this log, so it is cleared to keep one case's commands out of the
        // next.
        log.clear();
        m_doc.OnEditCopy();
        m_doc.OnEditCut();
        m_doc.OnEditDelete();
        m_doc.OnEditSelectAll();
        std::string joined;
        for (const std::string& entry : log)
            joined += (joined.empty() ? "" : "|") + entry;
        EXPECT_EQ(joined, c.expected) << "area " << c.area;
        std::string enabled;
        if (m_doc.OnUpdateEditCopy())
            enabled += 'C';
        if (m_doc.OnUpdateEditCut())
            enabled += 'X';
        if (m_doc.OnUpdateEditDelete())
            enabled += 'D';
        if (m_doc.OnUpdateEditSelectAll())
            enabled += 'A';
        EXPECT_EQ(enabled, c.enabled) << "area " << c.area;
    }
    EXPECT_FALSE(CPalodinDoc::OnUpdateFileCommand());
}

TEST_F(PalodinDocTest, HintsReachEveryViewWithTheirNode)
{
    std::vector<std::pair<int, CNode*>> heard;
    QObject::connect(&m_doc, &CPalodinDoc::ViewUpdate, [&](int nHint, CNode* pNode) { heard.emplace_back(nHint, pNode); });
    CNode node(7, "Plan", true);
    m_doc.UpdateAllViews(HINT_WORK_NODE_CHANGED, &node);
    m_doc.LoadAreas();
    // The hints are written as numbers, so a change to the value of either constant makes the test
    // fail. The first carries the node passed in, and the second comes from LoadAreas with no
    // node.
    const std::vector<std::pair<int, CNode*>> expected = {{1126, &node}, {1425, nullptr}};
    EXPECT_EQ(heard, expected);
}

TEST_F(PalodinDocTest, ViewsAreFoundByClass)
{
    QObject plain;
    m_doc.AddView(&plain);
    EXPECT_EQ(m_doc.GetView<QObject>(), &plain);
    // A QTimer is a QObject but not the other way round, so the plain object does not satisfy this
    // request.
    EXPECT_EQ(m_doc.GetView<QTimer>(), nullptr);
    // After removal the document no longer finds the object, which is local to this test.
    m_doc.RemoveView(&plain);
    EXPECT_EQ(m_doc.GetView<QObject>(), nullptr);
}

} // namespace

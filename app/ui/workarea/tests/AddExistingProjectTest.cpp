// Add Existing Project in the real main window with the service's answers
// scripted: the ways out before the dialog, the projects made for the ticked
// entries, and what stays when a later entry fails.
#include "FrameTestSupport.h"

#include "DbException.h"
#include "LVSDK.h"
#include "ServiceDouble.h"
#include "TempDir.h"
#include "TestEnvironment.h"
#include "WidgetPicture.h"
#include "frame/CommandIds.h"
#include "workarea/AddExistingProjectCommands.h"
#include "workarea/Project.h"
#include "workarea/ProjectFolder.h"

#include <QLineEdit>
#include <QDialog>
#include <QTableWidget>
#include <QPushButton>

#include <fstream>
#include <sys/mman.h>
#include <unistd.h>
#include <optional>
#include <tuple>

namespace fs = std::filesystem;

namespace {

struct CListed {
    std::string ref;
    int nType;
    std::string desc;
};

// The values go into the XML unescaped, so a reference or description must not contain markup
// characters such as & or <.
std::string ListXml(const std::vector<CListed>& projects)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<zuroot><project_group>";
    for (const CListed& p : projects)
        xml += "<project><projectrefno>" + p.ref + "</projectrefno><project_type><type_code>" +
               std::to_string(p.nType) + "</type_code><type_description>" + p.desc +
               "</type_description></project_type></project>";
    return xml + "</project_group></zuroot>\n";
}

// The reference is part of the text, so comparing a stored profile with this shows that it belongs
// to the right project and was not left by another.
std::string Profile(const std::string& ref)
{
    return "<?xml version=\"1.0\"?>\n<zuroot><project><ref>" + ref + "</ref></project></zuroot>\n";
}

// A file that is missing or cannot be opened gives an empty string, so a comparison with a profile
// fails in the test instead of throwing.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the command against a scripted service. A test sets m_bLogin, m_list and m_profiles, queues
// the dialog's handling with Tick and any answers to questions, then calls Run. The service's
// functions note each request in m_asked, the dialog step notes the offered references in m_rows,
// and Run returns the messages shown, so a test can check both the result and the path to it.
class AddExistingProjectTest : public CFrameTest {
protected:
    // Starts the program with the scripted service on the Work Area's commands.
    void StartWithService()
    {
        ASSERT_NE(Start(), nullptr);
        // The functions below keep this pointer, so they serve only the program just started. A
        // test that starts the program again and wants the scripted service has to install it
        // again.
        CPalodinDoc* pDoc = &Doc();
        CProjectListService service;
        // The functions read the fixture's members when they are called, not now, so a table of
        // cases can change the answers between runs without installing the service again.
        service.login = [this] {
            m_asked.push_back("login");
            return m_bLogin;
        };
        service.downloadList = [this, pDoc](const std::string& strFile) {
            m_asked.push_back("list " + strFile);
            // No value means the download failed. Text that is not a list is still a successful
            // download, which lets the tests tell the two failures apart.
            if (!m_list)
                return false;
            // The stream is a temporary, closed at the end of this statement, so the whole file is
            // on disk before the command hears of success.
            std::ofstream(fs::path(pDoc->m_strTempFolder) / strFile, std::ios::binary) << *m_list;
            return true;
        };
        service.downloadProfile = [this, pDoc](const std::string& strRef) {
            m_asked.push_back("profile " + strRef);
            // The lookup is exact in case: D4 and d4 need an entry each.
            auto it = m_profiles.find(strRef);
            if (it == m_profiles.end())
                return false;
            // Each profile is written to the same file name, so a later download replaces the one
            // before it.
            std::ofstream(fs::path(pDoc->m_strTempFolder) / "MasterProfile.XML", std::ios::binary) << it->second;
            return true;
        };
        WorkCommands()->AddExistingProject().SetService(service);
        m_prompter.Clear();
    }
    // Dialog 156: its rows are read and those of the references ticked; OK
    // when any is ticked, else Cancel.
    void Tick(std::vector<std::string> refs, const char* pszPicture = nullptr)
    {
        // The step runs when the dialog opens, long after Tick has returned, so the references are
        // captured by value.
        m_runner->Then([this, refs, pszPicture](QDialog& dlg) {
            auto* pGrid = dlg.findChild<QTableWidget*>("1307");
            m_rows.clear();
            for (int r = 0; pGrid != nullptr && r < pGrid->rowCount(); ++r) {
                const std::string ref = pGrid->item(r, 0)->text().toStdString();
                m_rows.push_back(ref);
                if (std::find(refs.begin(), refs.end(), ref) != refs.end())
                    pGrid->item(r, 0)->setCheckState(Qt::Checked);
            }
            if (pszPicture != nullptr)
                SaveWidgetPicture(dlg, pszPicture);
            // The choice depends on the references asked for, not on the rows found: a reference
            // without a row still leads to OK with nothing ticked for it.
            if (refs.empty())
                dlg.reject();
            else
                dlg.findChild<QPushButton*>("1")->click();
            return dlg.result();
        });
    }
    // Clears what an earlier run recorded, so the returned texts, m_asked and m_rows belong to
    // this run alone. The command is started with no item selected.
    std::vector<std::string> Run()
    {
        m_asked.clear();
        m_rows.clear();
        m_prompter.Clear();
        SelectIds({});
        EXPECT_TRUE(Commands().Run(ID_ADD_EXISTING_PROJECT));
        return m_prompter.Texts();
    }
    // The names of the root's projects.
    std::vector<std::string> Projects()
    {
        // Follows the sibling chain, so comparisons with this list check the order of the projects
        // as well as their names.
        std::vector<std::string> names;
        for (CNode* p = Doc().m_pWorkArea->m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
            names.push_back(p->m_strName);
        return names;
    }
    CProject* ProjectNamed(const std::string& name)
    {
        // The name must match exactly; null when there is none, so callers test the result before
        // using it.
        for (CNode* p = Doc().m_pWorkArea->m_pFirstChild; p != nullptr; p = p->m_pNextSibling)
            if (p->m_strName == name)
                return static_cast<CProject*>(p);
        return nullptr;
    }
    long long Int(const std::string& sql, const CDbParams& params = {})
    {
        return Doc().m_database.QueryInt(sql, params);
    }
    fs::path Work() { return Folder().DataRoot() / "work"; }
    fs::path ProfileOf(const std::string& ref) { return Folder().DataRoot() / "ProjectProfile" / ref / "MasterProfile.XML"; }

    // Made afresh for each case of a table.
    void NewRunner()
    {
        // The old runner is destroyed before the new one is constructed; assigning directly would
        // have both alive for a moment. Steps that were queued but never used, as when the login
        // is refused and no dialog opens, go with the old one.
        m_runner.reset();
        m_runner = std::make_unique<CScriptedDialogRunner>();
    }
    std::unique_ptr<CScriptedDialogRunner> m_runner = std::make_unique<CScriptedDialogRunner>();
    bool m_bLogin = true;
    std::optional<std::string> m_list;
    std::map<std::string, std::string> m_profiles;
    std::vector<std::string> m_asked;
    std::vector<std::string> m_rows;
};

// The cases follow the command's path: login, download, reading the list, leaving out projects
// already there, and the dialog. Each stops one of these steps, and none may add a project.
TEST_F(AddExistingProjectTest, WaysOutBeforeAnyProjectIsMade)
{
    {
        CWorkAreaFixture f(Folder());
        f.Project(1, "P1");
        // A project node named Q1 whose row has another reference.
        f.Db().Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (2, 0, 'Q1', 'PJ')");
        // With OTHER as the reference of node 2, no reference row mentions Q1. The listed q1 can
        // therefore be recognised only by the node's name.
        f.Db().Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) VALUES ('OTHER', 2)");
        fs::create_directories(Work() / "Q1");
    }
    StartWithService();
    struct Case {
        const char* name;
        bool bLogin;
        std::optional<std::string> list;
        std::vector<std::string> shown;
        std::vector<std::string> dialogs;  // run by this case
    };
    // In the case of projects already there, P1 and q1 both drop out, so the message comes and no
    // dialog opens. In the last case only P1 drops out, and A1 is left to be offered.
    const std::vector<Case> cases = {
        {"login refused", false, ListXml({{"A1", 1, "Plan"}}), {}, {}},
        {"list not downloaded", true, std::nullopt, {WORK_E8480_TEXT}, {}},
        {"list not XML", true, std::string("not a list"), {"E8051 - Unable to load xml file " +
                                                                   (Folder().DataRoot() / "Temp/ZU_PROJECTLIST.XML").string() + " !",
                                                               WORK_E8483_TEXT},
         {}},
        {"an entry without its type", true,
         std::string("<zuroot><project_group><project><projectrefno>A1</projectrefno></project></project_group></zuroot>"),
         {WORK_E8483_TEXT}, {}},
        {"a reference that cannot name a folder", true, ListXml({{"..", 1, "Plan"}}), {WORK_E8483_TEXT}, {}},
        // In the Work Area by its row, or by a project node of its name (any case).
        {"every project there already", true, ListXml({{"P1", 1, "Plan"}, {"q1", 1, "Plan"}}), {WORK_E8482_TEXT}, {}},
        {"dialog cancelled", true, ListXml({{"P1", 1, "Plan"}, {"A1", 1, "Plan"}}), {}, {"156"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_bLogin = c.bLogin;
        m_list = c.list;
        // Dialogs are counted from here, so only those opened by this case are compared.
        const std::size_t nDialogs = m_runner->Dialogs().size();
        // Queued for each case although only the last one opens the dialog, where the empty list
        // means Cancel.
        Tick({});
        const std::vector<std::string> shown = Run();
        EXPECT_EQ(shown, c.shown);
        const std::vector<std::string> dialogs(m_runner->Dialogs().begin() + static_cast<long>(nDialogs),
                                               m_runner->Dialogs().end());
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(Projects(), (std::vector<std::string>{"P1", "Q1"}));
        // Nothing was asked of the service after a refused login.
        EXPECT_EQ(m_asked.size(), c.bLogin ? 2u : 1u);
        // After an accepted login the two requests are the login and the list, so no profile was
        // fetched, even where the dialog came up. P1 was in that case's list but must not be in
        // the rows.
        if (!c.dialogs.empty()) {
            EXPECT_EQ(m_rows, std::vector<std::string>{"A1"});
        }
        NewRunner();
    }
}

// Four projects are listed: A1 is new, P1 is already there, B2 is offered but not ticked, and C3
// is known from the Submitted Area. The test follows A1 and C3 through folders, profile, rows and
// tree, and checks that B2 leaves no trace.
TEST_F(AddExistingProjectTest, TickedProjectsAreMadeWithTheirFoldersProfilesAndRows)
{
    {
        CWorkAreaFixture f(Folder());
        f.Project(1, "P1");
        const auto definition = [&](int id, int parent, const std::string& name, int nSort, int nAuto) {
            f.Db().Execute("INSERT INTO ZU_Folder (FOLDER_NODEID, PARENT_NODEID, NAME, SORT_ORDER, AUTO_CREATABLE, "
                           "STATUS, SYNC_STATUS) VALUES (?,?,?,?,?,'A',0)",
                           {id, parent, name, nSort, nAuto});
        };
        // Details lies below Drawings, which checks that nested definitions are followed. Optional
        // has AUTO_CREATABLE 0 and must not be made.
        definition(500, 0, "Drawings", 1, 1);
        definition(501, 500, "Details", 1, 1);
        definition(502, 0, "Optional", 2, 0);
        // C3 stands in the Submitted Area.
        f.Db().Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, TYPE, SUBMIT_NODE_ID, REGISTERED) VALUES ('C3', 0, 40, 0)");
    }
    StartWithService();
    m_list = ListXml({{"A1", 2, "Building"}, {"P1", 1, "Plan"}, {"B2", 1, "Plan"}, {"C3", 3, "Ancillary"}});
    m_profiles = {{"A1", Profile("A1")}, {"B2", Profile("B2")}, {"C3", Profile("C3")}};
    Tick({"A1", "C3"});
    // Answers the question about C3, the one ticked project that already has a submit node. A1 is
    // made without a question.
    m_prompter.Answer(IDYES);
    EXPECT_EQ(Run(), std::vector<std::string>{"Project C3 already exists in submit area, Do you want to overwrite the "
                                              "existing project profile?"});
    EXPECT_EQ(m_rows, (std::vector<std::string>{"A1", "B2", "C3"}));
    // Profiles are fetched for ticked projects only, in the order of the list; there is no request
    // for B2.
    EXPECT_EQ(m_asked, (std::vector<std::string>{"login", "list ZU_PROJECTLIST.XML", "profile A1", "profile C3"}));
    EXPECT_EQ(Projects(), (std::vector<std::string>{"P1", "A1", "C3"}));
    // Each tuple holds the reference, the type from the list and the expected submit node. C3
    // began with type 0, unregistered, at submit node 40. Ending with type 3, registered and still
    // 40 shows that its row was completed without losing its place in the Submitted Area.
    for (const auto& [ref, nType, nSubmit] : {std::tuple{"A1", 2, 0}, std::tuple{"C3", 3, 40}}) {
        SCOPED_TRACE(ref);
        CProject* pProject = ProjectNamed(ref);
        ASSERT_NE(pProject, nullptr);
        EXPECT_EQ(pProject->m_strProjectRef, ref);
        EXPECT_TRUE(fs::is_directory(Work() / ref / "Drawings" / "Details"));
        EXPECT_FALSE(fs::exists(Work() / ref / "Optional"));
        // The folders must exist as nodes too, not just on disk, with Details found under Drawings
        // rather than under the project.
        auto* pDrawings = pProject->FindFolder("Drawings");
        ASSERT_NE(pDrawings, nullptr);
        EXPECT_NE(pDrawings->FindFolder("Details"), nullptr);
        EXPECT_EQ(ReadText(ProfileOf(ref)), Profile(ref));
        EXPECT_EQ(Int("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF=? AND REGISTERED=1 AND WORK_NODE_ID=? "
                      "AND TYPE=? AND SUBMIT_NODE_ID=?",
                      {ref, pProject->m_nNodeId, nType, nSubmit}),
                  1);
        EXPECT_EQ(Int("SELECT count(*) FROM ZU_WORKAREA WHERE NODE_ID=? AND PARENT_NODEID=0 AND NAME=?",
                      {pProject->m_nNodeId, ref}),
                  1);
        // The tree shows it.
        EXPECT_NE(Item(pProject->m_nNodeId), nullptr);
    }
    // Listed and offered, but not ticked: neither a row nor a work folder.
    EXPECT_EQ(Int("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='B2'"), 0);
    EXPECT_FALSE(fs::exists(Work() / "B2"));
}

// Checks how one entry affects the others. Answering No for C3 skips just that project, and A1 is
// still made. A failed download at D4, which has no scripted profile, ends with a message but
// keeps A1 and B2. For D4 and d4 one project is made, without a message.
TEST_F(AddExistingProjectTest, LaterEntriesAndTheirFailures)
{
    struct Case {
        const char* name;
        std::vector<CListed> listed;
        std::vector<std::string> ticked;
        std::map<std::string, std::string> profiles;
        std::vector<int> answers;
        bool bFillIds;
        std::vector<std::string> shown;
        std::vector<std::string> made;
    };
    const std::vector<Case> cases = {
        {"submit-area question No", {{"C3", 1, "Plan"}, {"A1", 1, "Plan"}}, {"C3", "A1"},
         {{"C3", Profile("C3")}, {"A1", Profile("A1")}}, {IDNO}, false,
         {"Project C3 already exists in submit area, Do you want to overwrite the existing project profile?"},
         {"A1"}},
        // The first two stay.
        {"failure at the third", {{"A1", 1, "Plan"}, {"B2", 1, "Plan"}, {"D4", 1, "Plan"}}, {"A1", "B2", "D4"},
         {{"A1", Profile("A1")}, {"B2", Profile("B2")}}, {}, false, {WORK_E8481_TEXT}, {"A1", "B2"}},
        // One project, one work folder.
        {"a reference listed twice", {{"D4", 1, "Plan"}, {"d4", 1, "Plan"}}, {"D4", "d4"},
         {{"D4", Profile("D4")}, {"d4", Profile("d4")}}, {}, false, {}, {"D4"}},
        {"no free node id", {{"A1", 1, "Plan"}}, {"A1"}, {{"A1", Profile("A1")}}, {}, true, {WORK_NO_NODE_ID_TEXT}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own data folder and program start, so projects made by one case
        // cannot count as already there in the next.
        NewFolder();
        {
            CWorkAreaFixture f(Folder());
            f.Db().Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, SUBMIT_NODE_ID) VALUES ('C3', 40)");
        }
        StartWithService();
        // Takes all ids from 1 to 64000 so that none is free for the new project. The rows are
        // added after the start and have parent -1 instead of the root's 0, so they do not show up
        // among the projects.
        if (c.bFillIds)
            Doc().m_database.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<64000) "
                                     "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
                                     "SELECT i, -1, 'x' || i, 'SF' FROM n");
        m_list = ListXml(c.listed);
        m_profiles = c.profiles;
        for (int nAnswer : c.answers)
            m_prompter.Answer(nAnswer);
        Tick(c.ticked);
        EXPECT_EQ(Run(), c.shown);
        EXPECT_EQ(Projects(), c.made);
        // Compares disk and tree for each listed reference, including those not made. For d4 the
        // check relies on a file system that distinguishes case: D4 must exist and d4 must not.
        for (const CListed& listed : c.listed) {
            const bool bMade = std::find(c.made.begin(), c.made.end(), listed.ref) != c.made.end();
            EXPECT_EQ(fs::exists(Work() / listed.ref), bMade) << listed.ref;
        }
        NewRunner();
    }
}

// The second project's reference row cannot be written: its node, node row
// and work folder go again; the first stays, also after a restart.
TEST_F(AddExistingProjectTest, AFailedRowLeavesNothingOfItsProject)
{
    StartWithService();
    m_list = ListXml({{"A1", 1, "Plan"}, {"B2", 1, "Plan"}});
    m_profiles = {{"A1", Profile("A1")}, {"B2", Profile("B2")}};
    Tick({"A1", "B2"});
    // Counts writes to the reference table. A1's write makes it 1 and passes; B2's makes it 2 and
    // fails, by which time B2's node and folder may already exist and have to be undone.
    int nRefWrites = 0;
    Doc().m_database.SetFaultHook([&nRefWrites](const std::string& sql) {
        // Compared in upper case, so the spelling of the table name in the statement does not
        // matter. The counter is last in the condition, so reads and writes to other tables do not
        // raise it.
        const QString text = QString::fromStdString(sql).toUpper();
        if ((text.startsWith("INSERT") || text.startsWith("UPDATE")) && text.contains("ZU_PROJECTREF") &&
            ++nRefWrites == 2)
            throw CDbException("disk I/O error", 10);
    });
    const std::vector<std::string> shown = Run();
    // Removed before the checks, which use the same database. The hook also refers to a local
    // variable and must not outlive this test's body.
    Doc().m_database.SetFaultHook({});
    // Exactly two: the failed write was not tried again, and no further project was begun.
    EXPECT_EQ(nRefWrites, 2);
    ASSERT_EQ(shown.size(), 1u);
    // Position 0 means the text starts with the code; the rest of the message is left open.
    EXPECT_EQ(shown[0].rfind("E8075", 0), 0u) << shown[0];
    EXPECT_EQ(Projects(), std::vector<std::string>{"A1"});
    EXPECT_FALSE(fs::exists(Work() / "B2"));
    EXPECT_EQ(Int("SELECT count(*) FROM ZU_WORKAREA WHERE NAME='B2'"), 0);
    EXPECT_EQ(Int("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='B2'"), 0);

    // Until here the node tree in memory was checked. After a restart it is built again from the
    // tables, so A1 must really have been stored, with a work node in its reference row.
    Stop();
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(Projects(), std::vector<std::string>{"A1"});
    EXPECT_EQ(Int("SELECT count(*) FROM ZU_ProjectRef WHERE PROJECT_REF='A1' AND WORK_NODE_ID<>0"), 1);
}

const CLvsdkSegment g_addProjectSegment("add-project", CLvsdkSegment::EKeyFile::OwnFolder);

constexpr char kPassword[] = "Wonder1and";

// The command's own requests: the login dialog, the list and the profiles of
// the service double.
TEST_F(AddExistingProjectTest, AgainstTheServiceAfterTheLoginDialog)
{
    // Declared before the service double, so that it is destroyed after it and the double's folder
    // lasts as long as the double does.
    CTempDir tmp;
    CServiceDouble service(tmp.Path() / "service");
    service.AddUser("ALICE", kPassword);
    service.PutProject("PRJ-100", "ALICE", "2", "Building", Profile("PRJ-100"));
    service.PutProject("PRJ-200", "ALICE", "1", "Plan", Profile("PRJ-200"));
    // Belongs to another user: ALICE's list must not offer it, which the comparison of m_rows
    // checks below.
    service.PutProject("PRJ-300", "BOB", "1", "Plan", Profile("PRJ-300"));
    ASSERT_TRUE(service.Start());
    // The data folder is replaced only now because the new one needs the address of the running
    // service. The old folder is gone before the new one is made.
    m_pFolder.reset();
    m_pFolder = std::make_unique<CFreshAppFolder>(true, service.BaseUrl());
    PostponeSyncReminder(*m_pFolder);
    SetLoginUserID("");
    SetLoginPassword("");
    ASSERT_NE(Start(), nullptr);
    // Two dialogs are expected, and their steps are queued in the order they open: first the
    // login, then the project list through Tick. The user is typed in lower case though added as
    // ALICE, so the login has to accept either case.
    m_runner->Then([](QDialog& dlg) {
        dlg.findChild<QLineEdit*>("1194")->setText("alice");
        dlg.findChild<QLineEdit*>("1190")->setText(kPassword);
        dlg.findChild<QPushButton*>("1")->click();
        return dlg.result();
    });
    Tick({"PRJ-200"});
    m_prompter.Clear();
    ASSERT_TRUE(Commands().Run(ID_ADD_EXISTING_PROJECT));
    EXPECT_TRUE(m_prompter.Texts().empty()) << m_prompter.Texts().front();
    // Both of ALICE's projects are offered, but only the ticked one is made.
    EXPECT_EQ(m_rows, (std::vector<std::string>{"PRJ-100", "PRJ-200"}));
    EXPECT_EQ(Projects(), std::vector<std::string>{"PRJ-200"});
    EXPECT_EQ(ReadText(ProfileOf("PRJ-200")), Profile("PRJ-200"));
    // The service was given the type as the text "1"; the row must hold it as the number 1.
    EXPECT_EQ(Int("SELECT TYPE FROM ZU_ProjectRef WHERE PROJECT_REF='PRJ-200' AND REGISTERED=1"), 1);
    // The program is stopped and the database closed here, while the service double and its folder
    // still exist; both go at the end of this scope.
    Stop();
    ZU_CloseDB();
}

}  // namespace

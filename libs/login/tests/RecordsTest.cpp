// Database connection, paths and records over fresh application folders, and
// the library's exported names.

#include "IniFile.h"
#include "LVSDK.h"
#include "Registry.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Hands out the library's current connection, or null when none is open. Each connection borrowed
// here counts as a reference, which the caller gives back with Release().
LVDBConnection* Borrow()
{
    LVDBConnection* p = nullptr;
    EXPECT_EQ(ZU_GetDBConnection(&p), &p);
    return p;
}

// A failure comes back as "<failed>", which equals no real path, so a comparison with the expected
// file fails visibly.
std::string DbInfoPath()
{
    char path[LVSDK_LONG_PATH_SIZE] = {};
    char password[LVSDK_DB_PASSWORD_SIZE] = {};
    return ZU_GetDBInfo(path, password) == 0 ? std::string(path) : std::string("<failed>");
}

// Puts a copy of the default database where the library looks for another name: "OTHER" with
// "_2000.mdb" becomes OTHER/Data/OTHER_2000.mdb below the application folder.
void CopyDatabase(const CFreshAppFolder& app, const std::string& name, const std::string& suffix)
{
    fs::create_directories(app.Path() / name / "Data");
    fs::copy_file(app.Database(), app.Path() / name / "Data" / (name + suffix));
}

// Runs the exports against a fresh application folder for each test. The connection and the
// current database name belong to the library and outlive a test, so SetUp() connects once to set
// the name and closes again, and TearDown() closes whatever the test left open. Most tests put
// rows in with Sql(), call an export and read the outcome back with Rows().
class Records : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts on the default database name of this folder.
        ASSERT_EQ(ZU_ConnectDB("DASTREL"), 0);
        ZU_CloseDB();
    }
    void TearDown() override { ZU_CloseDB(); }

    // Paths below the two areas, built as text: nothing is created on disk.
    std::string WorkPath(const std::string& rest) const { return (m_app.Path() / "DASTREL/work" / rest).string(); }
    std::string SubmitPath(const std::string& rest) const { return (m_app.Path() / "DASTREL/submit" / rest).string(); }

    // A project with a folder and files in the Work Area, the same project with a
    // submission in the Submitted Area, and recipients assigned to the files.
    void AddWorkspace()
    {
        // Nodes form a tree through PARENT_NODEID, with 0 above the project. P-1/Forms/a.xfd is
        // therefore found as 1, 2, 3. Node 5 is not marked deleted itself, but its folder, node 4,
        // is.
        const char* work = "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, DELETED) VALUES (?,?,?,?,?)";
        Sql(m_app, work, {1, 0, "P-1", "PJ", 0});
        Sql(m_app, work, {2, 1, "Forms", "FD", 0});
        Sql(m_app, work, {3, 2, "a.xfd", "FL", 0});
        Sql(m_app, work, {4, 1, "Old", "SF", 1});
        Sql(m_app, work, {5, 4, "b.xfd", "FL", 0});
        Sql(m_app, work, {6, 1, "top.pdf", "FL", 0});
        // The Submitted Area numbers its nodes separately, so a.xfd has NODE_ID 3 in both areas.
        const char* submit = "INSERT INTO ZU_SUBMITAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (?,?,?,?)";
        Sql(m_app, submit, {1, 0, "P-1", "PJ"});
        Sql(m_app, submit, {2, 1, "S1", "SM"});
        Sql(m_app, submit, {3, 2, "a.xfd", "FL"});
        const char* rcpt = "INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES (?,?,?)";
        Sql(m_app, rcpt, {"R1", "One", "A"});
        Sql(m_app, rcpt, {"R2", "Two", "A"});
        // Inactive, yet assigned to the file below: file lists include it, while the lookup by id
        // does not.
        Sql(m_app, rcpt, {"R3", "Three", "I"});
        // As node numbers repeat between the areas, TYPE tells them apart: 0 for the Work Area, 1
        // for the Submitted Area. The working a.xfd gets three recipients, the submitted one only
        // R1.
        const char* assign = "INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (?,?,?)";
        for (const char* id : {"R1", "R2", "R3"})
            Sql(m_app, assign, {3, id, 0});
        Sql(m_app, assign, {3, "R1", 1});
    }

    // Built before SetUp() and destroyed after TearDown(), so the folder exists for as long as a
    // connection may be open.
    CFreshAppFolder m_app{true, "http://127.0.0.1:9"};
};

TEST_F(Records, ConnectingTwiceOpensOnce)
{
    // Starts as a non-null value, so the null seen afterwards must have been written by the call.
    LVDBConnection* none = reinterpret_cast<LVDBConnection*>(&none);
    EXPECT_EQ(ZU_GetDBConnection(&none), &none);
    EXPECT_EQ(none, nullptr);
    // Closing with nothing open counts as success.
    EXPECT_EQ(ZU_CloseDB(), 0);

    ASSERT_EQ(ZU_ConnectDB("DASTREL"), 0);
    LVDBConnection* first = Borrow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lpVtbl->IsOpen(first), 1);
    EXPECT_NE(first->lpVtbl->GetHandle(first), nullptr);
    EXPECT_EQ(fs::path(first->lpVtbl->GetPath(first)), m_app.Database());

    // The second call does not touch the file.
    fs::rename(m_app.Database(), m_app.Database().string() + ".away");
    // The lower-case name still means the open database; a reopening would fail now that the file
    // is gone.
    EXPECT_EQ(ZU_ConnectDB("dastrel"), 0);
    LVDBConnection* second = Borrow();
    EXPECT_EQ(second, first);
    // Gives back only the second reference; the first is still needed for the checks after the
    // close.
    second->lpVtbl->Release(second);

    EXPECT_EQ(ZU_CloseDB(), 0);
    // The borrower keeps a closed connection until it lets go.
    EXPECT_EQ(first->lpVtbl->IsOpen(first), 0);
    EXPECT_EQ(first->lpVtbl->GetHandle(first), nullptr);
    // Release() returns the references that remain. Zero shows that the library dropped its own
    // when it closed.
    EXPECT_EQ(first->lpVtbl->Release(first), 0u);
    EXPECT_EQ(Borrow(), nullptr);
}

TEST_F(Records, AnotherNameSwitchesTheDatabaseForEveryProcess)
{
    CopyDatabase(m_app, "OTHER", "_2000.mdb");
    ASSERT_EQ(ZU_ConnectDB("DASTREL"), 0);
    LVDBConnection* first = Borrow();
    ASSERT_EQ(ZU_ConnectDB("OTHER"), 0);
    // Switching closes the old connection even though it is still borrowed, so a borrower has to
    // expect a closed one.
    EXPECT_EQ(first->lpVtbl->IsOpen(first), 0);
    first->lpVtbl->Release(first);

    LVDBConnection* second = Borrow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(fs::path(second->lpVtbl->GetPath(second)), m_app.Path() / "OTHER/Data/OTHER_2000.mdb");
    second->lpVtbl->Release(second);
    // The path follows the new name in this process and, through the probe, in another one, so the
    // name is shared between them.
    EXPECT_EQ(DbInfoPath(), (m_app.Path() / "OTHER/Data/OTHER_2000.mdb").string());
    EXPECT_EQ(RunProbe({"dbinfo"}), (m_app.Path() / "OTHER/Data/OTHER_2000.mdb").string() + "\n");

    // A database that cannot be opened leaves no connection and the name as it was.
    EXPECT_EQ(ZU_ConnectDB("MISSING"), -1);
    EXPECT_EQ(Borrow(), nullptr);
    EXPECT_EQ(DbInfoPath(), (m_app.Path() / "OTHER/Data/OTHER_2000.mdb").string());
    // A name that is no plain folder name is refused.
    EXPECT_EQ(ZU_ConnectDB("../DASTREL"), -1);
    EXPECT_EQ(ZU_ConnectDB(nullptr), -1);

    // Connecting by a valid name still works after the failed calls and switches the name back.
    ASSERT_EQ(ZU_ConnectDB("DASTREL"), 0);
    EXPECT_EQ(DbInfoPath(), m_app.Database().string());
}

TEST_F(Records, NameLongerThanThirtyCharactersIsCutToThirty)
{
    // 26 letters and 4 digits make exactly 30 characters.
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    CopyDatabase(m_app, thirty, "_2000.mdb");
    // The name passed has 36 characters. Only the folder with the cut name was made, so connecting
    // succeeds only if "456789" is dropped before the path is built.
    ASSERT_EQ(ZU_ConnectDB((thirty + "456789").c_str()), 0);
    EXPECT_EQ(DbInfoPath(), (m_app.Path() / thirty / "Data" / (thirty + "_2000.mdb")).string());
}

TEST_F(Records, DatabaseTypeChoosesTheFile)
{
    struct Case {
        const char* type;  // nullptr: no key
        const char* suffix;
    };
    // A missing key means the same as "access_2000", and the type is matched whatever its case.
    const Case cases[] = {{nullptr, "_2000.mdb"}, {"access_2000", "_2000.mdb"}, {"Access_97", "_97.mdb"}};
    // Both files exist, so the configured type alone decides which one is opened.
    CopyDatabase(m_app, "ALT", "_2000.mdb");
    CopyDatabase(m_app, "ALT", "_97.mdb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "no key");
        CIniFile ini(m_app.IniFile());
        ASSERT_TRUE(c.type ? ini.WriteString("Database", "Type", c.type) : ini.DeleteSection("Database"));
        ASSERT_EQ(ZU_ConnectDB("ALT"), 0);
        LVDBConnection* p = Borrow();
        EXPECT_EQ(fs::path(p->lpVtbl->GetPath(p)), m_app.Path() / "ALT/Data" / (std::string("ALT") + c.suffix));
        p->lpVtbl->Release(p);
        EXPECT_EQ(DbInfoPath(), (m_app.Path() / "ALT/Data" / (std::string("ALT") + c.suffix)).string());
        // The next pass connects to the same name. With the connection still open, that call would
        // keep the old file and never look at the new type.
        ZU_CloseDB();
    }
}

TEST_F(Records, DatabaseInfoGivesTheInstallationsPassword)
{
    char path[LVSDK_LONG_PATH_SIZE] = {};
    char password[LVSDK_DB_PASSWORD_SIZE] = {};
    ASSERT_EQ(ZU_GetDBInfo(path, password), 0);
    EXPECT_EQ(fs::path(path), m_app.Database());
    EXPECT_STREQ(password, "KTRW");

    CRegKey key(m_app.RegistryFile());
    // Changes the stored password between two calls. The second call returns the new one without a
    // reconnect, so the value is read anew each time.
    ASSERT_TRUE(key.Open(VARNEL_REG_KEY));
    ASSERT_TRUE(key.SetString("DbPassword", "other"));
    ASSERT_EQ(ZU_GetDBInfo(path, password), 0);
    EXPECT_STREQ(password, "other");

    char lvPath[LVSDK_PATH_SIZE] = {};
    ASSERT_EQ(ZU_GetLVPath(lvPath), 0);
    EXPECT_EQ(fs::path(lvPath), m_app.Path());
}

TEST_F(Records, MissingPathMakesEveryExportThatNeedsItFail)
{
    AddWorkspace();
    const std::string file = WorkPath("P-1/Forms/a.xfd");
    // Two ways to lose the path: the key is there without the value, or, for the empty text, the
    // registry file is gone altogether.
    const std::vector<std::string> registries = {"[SOFTWARE\\VARNEL\\VERSION_2]\nOther=1\n", ""};
    for (const std::string& registry : registries) {
        // Each pass starts without a connection, so no call can run on one opened earlier.
        ZU_CloseDB();
        if (registry.empty())
            fs::remove(m_app.RegistryFile());
        else
            WriteFile(m_app.RegistryFile(), registry);

        char buffer[LVSDK_LONG_PATH_SIZE] = {};
        char other[LVSDK_LONG_PATH_SIZE] = {};
        int area = 0;
        RecipientRecord records[4];
        FileTypeRecord types[4];
        int count = 4;
        // The calls run in the order of the list. The three project functions report this failure
        // as -2, which is turned into -1 here, and any other result of theirs into 0, so one
        // comparison covers the whole list.
        const std::vector<std::pair<const char*, int>> results = {
            {"ZU_ConnectDB", ZU_ConnectDB("DASTREL")},
            {"ZU_GetLVPath", ZU_GetLVPath(buffer)},
            {"ZU_GetDBInfo", ZU_GetDBInfo(buffer, other)},
            {"CreateProject", CreateProject("P-9") == -2 ? -1 : 0},
            {"RenameProject", RenameProject("P-9", "P-1") == -2 ? -1 : 0},
            {"SetProjectShortName", SetProjectShortName("P-1", "x") == -2 ? -1 : 0},
            {"ZU_GetProjectProfileInfo", ZU_GetProjectProfileInfo("P-1", buffer)},
            {"ZU_GetFileArea", ZU_GetFileArea(file.c_str(), &area)},
            {"ZU_GetProjectReferenceNumber", ZU_GetProjectReferenceNumber("DASTREL", file.c_str(), buffer)},
            {"ZU_GetFileRecipientList", ZU_GetFileRecipientList("DASTREL", file.c_str(), records, &count)},
            {"ZU_GetRecipient", ZU_GetRecipient("DASTREL", "R1", buffer)},
            {"ZU_SetFilePayment", ZU_SetFilePayment("DASTREL", file.c_str(), 1.0, "CHQ")},
            {"ZU_SetViewerDetail", ZU_SetViewerDetail("DASTREL", "pdf", "1", "2024-01-01")},
            {"ZU_GetFileTypeList", ZU_GetFileTypeList("DASTREL", types, &count)},
            {"GetUD_Server_Info_WithProtocol", GetUD_Server_Info_WithProtocol(buffer)},
            {"GetUD_Servlet_Info", GetUD_Servlet_Info(buffer)},
            {"ZU_LoginToServer", ZU_LoginToServer(1)},
        };
        for (const auto& [name, rc] : results)
            EXPECT_EQ(rc, -1) << name << (registry.empty() ? " (no key)" : " (no value)");
        // Both list functions received this count; a failed call leaves the caller's capacity
        // alone.
        EXPECT_EQ(count, 4);
    }
}

TEST_F(Records, CreateProjectResults)
{
    // Contains both kinds of quotes, so the reference survives only if it never becomes part of
    // the SQL text unescaped.
    const std::string quoted = "O'Brien \"Q\" 1";
    EXPECT_EQ(CreateProject(quoted.c_str()), 0);
    // Its row has no node yet: created again after the purge.
    EXPECT_EQ(CreateProject(quoted.c_str()), 0);
    // One row after two creations: the second replaced the first instead of adding to it.
    EXPECT_EQ(Rows(m_app, "SELECT WORK_NODE_ID, SUBMIT_NODE_ID FROM ZU_ProjectRef WHERE PROJECT_REF=?", {quoted}),
              (std::vector<CDbRow>{{0, 0}}));

    // A node number other than 0 means that an area holds the project. Such a row blocks a second
    // creation, in any case of letters, and survives the purge.
    Sql(m_app, "INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, SUBMIT_NODE_ID) VALUES (?, 7, 0)", {"HELD"});
    EXPECT_EQ(CreateProject("HELD"), -1);
    EXPECT_EQ(CreateProject("held"), -1);
    // A new project purges every row that no area holds.
    EXPECT_EQ(CreateProject("NEW"), 0);
    // The quoted project is gone because both of its nodes were still 0.
    EXPECT_EQ(Rows(m_app, "SELECT PROJECT_REF FROM ZU_ProjectRef ORDER BY PROJECT_REF"),
              (std::vector<CDbRow>{{"HELD"}, {"NEW"}}));
    // It opened the database for the call only.
    EXPECT_EQ(Borrow(), nullptr);

    fs::remove(m_app.Database());
    // A database that cannot be opened gives -2, unlike the -1 for a reference that exists.
    EXPECT_EQ(CreateProject("OTHER"), -2);
}

TEST_F(Records, RenameProjectAndShortNameResults)
{
    const char* add = "INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, SUBMIT_NODE_ID) VALUES (?, ?, ?)";
    Sql(m_app, add, {"A'1", 3, 0});
    Sql(m_app, add, {"B", 4, 5});

    // A connection already open stays open.
    ASSERT_EQ(ZU_ConnectDB("DASTREL"), 0);
    // Kept until the end, to compare with the connection that is current after the calls.
    LVDBConnection* before = Borrow();

    struct Case {
        const char* newRef;
        const char* oldRef;
        int expected;
    };
    // The cases run in order on the same rows. The first three must change nothing, so that "A'1"
    // is still there for the last one to rename.
    const Case cases[] = {
        {"B", "A'1", -1},      // the new reference exists
        {"A'1", "A'1", -1},    // the same text
        {"C", "MISSING", -2},  // no old reference
        {"C\"2", "A'1", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenameProject(c.newRef, c.oldRef), c.expected) << c.newRef << " <- " << c.oldRef;
    // The renamed row keeps node 3, so the project stays tied to its place in the Work Area.
    EXPECT_EQ(Rows(m_app, "SELECT PROJECT_REF, WORK_NODE_ID FROM ZU_ProjectRef ORDER BY WORK_NODE_ID"),
              (std::vector<CDbRow>{{"C\"2", 3}, {"B", 4}}));

    // The row is stored as "B" and found by "b".
    EXPECT_EQ(SetProjectShortName("b", "Short 'n' sweet"), 0);
    // An unknown reference gives -1 here, whereas RenameProject() uses -2 for an unknown old one.
    EXPECT_EQ(SetProjectShortName("NONE", "x"), -1);
    EXPECT_EQ(Rows(m_app, "SELECT SHORT_NAME FROM ZU_ProjectRef WHERE PROJECT_REF='B'"),
              (std::vector<CDbRow>{{"Short 'n' sweet"}}));

    LVDBConnection* after = Borrow();
    // The same object, still open: the calls used the existing connection and did not close it
    // behind them.
    EXPECT_EQ(after, before);
    EXPECT_EQ(after->lpVtbl->IsOpen(after), 1);
    after->lpVtbl->Release(after);
    before->lpVtbl->Release(before);
}

TEST_F(Records, FileAreaOfAPath)
{
    const std::string app = m_app.Path().string();
    struct Case {
        std::string path;
        int rc;
        int area;
    };
    std::string upperApp = app;
    for (char& ch : upperApp)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The area comes from the folder below the database folder: work is 1, submit 2 and Template
    // 3. Letter case is ignored, and something must follow the area folder. The path ending in "2"
    // begins with the same characters as the application folder, so a bare prefix comparison would
    // accept it.
    const std::vector<Case> cases = {
        {app + "/DASTREL/work/P-1/a.xfd", 0, 1},
        {app + "/DASTREL/submit/P-1/S1/a.xfd", 0, 2},
        {app + "/DASTREL/Template/f.xfd", 0, 3},
        {upperApp + "/DASTREL/WORK/P-1/a.xfd", 0, 1},
        {app + "/DASTREL/Temp/a.xfd", -1, 99},
        {app + "2/DASTREL/work/P-1/a.xfd", -1, 99},  // a folder beside the application folder
        {"/elsewhere/DASTREL/work/P-1/a.xfd", -1, 99},
        {app + "/DASTREL/work", -1, 99},
        {app + "/DASTREL", -1, 99},
    };
    for (const Case& c : cases) {
        // 99 is no area, so it shows that a failed call does not write its result.
        int area = 99;
        EXPECT_EQ(ZU_GetFileArea(c.path.c_str(), &area), c.rc) << c.path;
        EXPECT_EQ(area, c.area) << c.path;
    }
}

TEST_F(Records, ProjectReferenceOfAPath)
{
    struct Case {
        std::string path;
        int rc;
        const char* ref;
    };
    // The reference is the folder directly below work or submit, given in upper case: "Proj 2"
    // becomes "PROJ 2". It is taken from the path, as no project rows are added here. A Template
    // path, or one that ends at the project folder, fails and leaves the buffer alone.
    const std::vector<Case> cases = {
        {SubmitPath("p-1/S1/a.xfd"), 0, "P-1"},
        {WorkPath("Proj 2/a.xfd"), 0, "PROJ 2"},
        {(m_app.Path() / "DASTREL/Template/Group/f.xfd").string(), -1, "keep"},
        {WorkPath("P-1"), -1, "keep"},
    };
    for (const Case& c : cases) {
        char ref[LVSDK_PROJECT_REF_SIZE] = "keep";
        EXPECT_EQ(ZU_GetProjectReferenceNumber("DASTREL", c.path.c_str(), ref), c.rc) << c.path;
        EXPECT_STREQ(ref, c.ref) << c.path;
    }
}

TEST_F(Records, RecipientListOfAFile)
{
    AddWorkspace();
    struct Case {
        std::string path;
        // Passed in as the room for records; after a success the same variable holds the number
        // filled.
        int capacity;
        int rc;
        std::vector<std::string> ids;  // and the count
    };
    // With room for 2 of the 3 recipients the call still succeeds and returns the first two. A
    // file without recipients is a success with count 0, while a path that leads to no live file
    // is -1.
    const std::vector<Case> cases = {
        {WorkPath("P-1/Forms/a.xfd"), 2, 0, {"R1", "R2"}},
        {WorkPath("P-1/Forms/a.xfd"), 20, 0, {"R1", "R2", "R3"}},
        {WorkPath("P-1/FORMS/A.XFD"), 20, 0, {"R1", "R2", "R3"}},
        {WorkPath("P-1/top.pdf"), 20, 0, {}},
        {SubmitPath("P-1/S1/a.xfd"), 20, 0, {"R1"}},
        {WorkPath("P-1/Old/b.xfd"), 20, -1, {}},  // its folder is marked deleted
        {WorkPath("P-1/Forms"), 20, -1, {}},      // a folder, not a file
        {WorkPath("P-1/Forms/none.xfd"), 20, -1, {}},
        {(m_app.Path() / "DASTREL/Template/Forms/a.xfd").string(), 20, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " capacity " + std::to_string(c.capacity));
        std::vector<RecipientRecord> records(static_cast<std::size_t>(c.capacity));
        // Fills the records with 'x', so that any byte the call does not write shows up.
        std::memset(records.data(), 'x', records.size() * sizeof(RecipientRecord));
        int count = c.capacity;
        ASSERT_EQ(ZU_GetFileRecipientList("DASTREL", c.path.c_str(), records.data(), &count), c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(count, c.capacity);
            continue;
        }
        ASSERT_EQ(count, static_cast<int>(c.ids.size()));
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_STREQ(records[i].szRcptId, c.ids[i].c_str());
            EXPECT_EQ(records[i].szName[sizeof records[i].szName - 1], '\0');  // zero-filled
        }
        // Without an id there is no record to look at. Where there is one, R1 comes first and its
        // name is "One".
        if (!c.ids.empty()) {
            EXPECT_STREQ(records[0].szName, "One");
        }
    }
}

TEST_F(Records, PaymentIsAddedThenUpdated)
{
    AddWorkspace();
    const std::string work = WorkPath("P-1/Forms/a.xfd");
    EXPECT_EQ(ZU_SetFilePayment("DASTREL", work.c_str(), 12.5, "CHQ"), 0);
    // The same file again: the new amount and mode replace the first ones.
    EXPECT_EQ(ZU_SetFilePayment("DASTREL", work.c_str(), 30.25, "GIRO"), 0);
    // This file has the same NODE_ID as the working one, so it must get its own row through TYPE
    // rather than overwrite the 30.25.
    EXPECT_EQ(ZU_SetFilePayment("DASTREL", SubmitPath("P-1/S1/a.xfd").c_str(), 7.0, "CRDC"), 0);
    // The file lies in a folder marked deleted, so nothing may be stored for it.
    EXPECT_EQ(ZU_SetFilePayment("DASTREL", WorkPath("P-1/Old/b.xfd").c_str(), 1.0, "CHQ"), -1);
    EXPECT_EQ(Rows(m_app, "SELECT NODE_ID, TYPE, PAYMENT_AMOUNT, PAYMENT_MODE_CODE FROM ZU_BILL ORDER BY TYPE"),
              (std::vector<CDbRow>{{3, 0, 30.25, "GIRO"}, {3, 1, 7.0, "CRDC"}}));
}

TEST_F(Records, RecipientByIdIsOnlyAnActiveOne)
{
    AddWorkspace();
    char name[LVSDK_RCPT_NAME_SIZE];
    // The fill makes the check of the last byte meaningful: it is zero only if the call clears the
    // buffer beyond the name.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(ZU_GetRecipient("DASTREL", "r1", name), 0);
    EXPECT_STREQ(name, "One");
    EXPECT_EQ(name[sizeof name - 1], '\0');
    // R3 exists but has status "I".
    EXPECT_EQ(ZU_GetRecipient("DASTREL", "R3", name), -1);
    // The whole text is compared as one id and matches nothing; pasted into the statement, it
    // would match other rows.
    EXPECT_EQ(ZU_GetRecipient("DASTREL", "R1' OR '1'='1", name), -1);
}

TEST_F(Records, FileTypeList)
{
    const char* add = "INSERT INTO ZU_FILETYPE (EXTENSION, STATUS) VALUES (?, ?)";
    Sql(m_app, "DELETE FROM ZU_FILETYPE");
    Sql(m_app, add, {"pdf", "A"});
    Sql(m_app, add, {"exe", "I"});
    // Longer than the record's field: it comes back cut to five characters, "docxy".
    Sql(m_app, add, {"docxyz", "A"});
    struct Case {
        int capacity;
        std::vector<std::string> extensions;
    };
    // The inactive "exe" neither appears nor uses up room. Capacity 1 returns just "pdf", and
    // capacity 0 is a success with nothing filled.
    for (const Case& c : {Case{10, {"pdf", "docxy"}}, Case{1, {"pdf"}}, Case{0, {}}}) {
        std::vector<FileTypeRecord> records(10);
        int count = c.capacity;
        ASSERT_EQ(ZU_GetFileTypeList("DASTREL", records.data(), &count), 0);
        ASSERT_EQ(count, static_cast<int>(c.extensions.size()));
        for (std::size_t i = 0; i < c.extensions.size(); ++i) {
            EXPECT_STREQ(records[i].szExtension, c.extensions[i].c_str());
            EXPECT_STREQ(records[i].szStatus, "A");
        }
    }
}

TEST_F(Records, ViewerDetail)
{
    Sql(m_app, "DELETE FROM ZU_VIEWER");
    Sql(m_app, "INSERT INTO ZU_VIEWER (EXTENSION, VERSION, STATUS) VALUES ('pdf', '1.0', 'A')");
    struct Case {
        const char* extension;
        const char* version;
        const char* date;
        int rc;
        const char* storedVersion;
        const char* storedDate;
    };
    // Each case starts from what the one before it stored. "31/12/2003" is read with the day first
    // and gets midnight as its time. An unreadable date or an extension without a row returns -1
    // and leaves version 7.1 in place.
    const Case cases[] = {
        {"PDF", "7.0", "2024-03-01 10:20:30", 0, "7.0", "2024-03-01 10:20:30"},
        {"pdf", "7.1", "31/12/2003", 0, "7.1", "2003-12-31 00:00:00"},
        {"pdf", "9", "soon", -1, "7.1", "2003-12-31 00:00:00"},
        {"doc", "9", "2024-03-01", -1, "7.1", "2003-12-31 00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZU_SetViewerDetail("DASTREL", c.extension, c.version, c.date), c.rc) << c.date;
        // Reads the whole table, so a row added for "doc" would fail the comparison too.
        EXPECT_EQ(Rows(m_app, "SELECT VERSION, LAST_UPDATE FROM ZU_VIEWER"),
                  (std::vector<CDbRow>{{c.storedVersion, c.storedDate}}));
    }
}

TEST_F(Records, ServerInformationAndVersion)
{
    char server[LVSDK_SERVER_INFO_SIZE] = {};
    EXPECT_EQ(GetUD_Server_Info_WithProtocol(server), 0);
    EXPECT_STREQ(server, "http://127.0.0.1:9");

    Sql(m_app, "DELETE FROM ZU_System WHERE ITEM IN ('UD_Servlet_Info', 'UD_SERVER_INFO_WITHPROTOCOL')");
    // A missing servlet prefix is no error: the call returns 0 and leaves the buffer as it was. A
    // missing server address gives -1.
    char servlet[LVSDK_SERVER_INFO_SIZE] = "keep";
    EXPECT_EQ(GetUD_Servlet_Info(servlet), 0);
    EXPECT_STREQ(servlet, "keep");
    std::memset(server, 0, sizeof server);
    EXPECT_EQ(GetUD_Server_Info_WithProtocol(server), -1);
    EXPECT_STREQ(server, "");

    // Found although the item's name is in upper case and its status is "I". The 200 characters
    // come back cut to 127.
    Sql(m_app, "INSERT INTO ZU_System (ITEM, ITEM_VALUE, STATUS) VALUES ('UD_SERVLET_INFO', ?, 'I')",
        {std::string(200, 'v')});
    EXPECT_EQ(GetUD_Servlet_Info(servlet), 0);
    EXPECT_EQ(std::string(servlet), std::string(127, 'v'));

    char version[LVSDK_VERSION_SIZE];
    EXPECT_EQ(GetVarnelAppVer(version), 0);
    EXPECT_STREQ(version, "2.4.1.0");
}

TEST_F(Records, ProjectProfileLocation)
{
    const char* add = "INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, SUBMIT_NODE_ID) VALUES (?, 1, 0)";
    Sql(m_app, add, {"P-2"});
    // The row exists, so the refusal at the end is due to the form of the name and not to an
    // unknown project.
    Sql(m_app, add, {"../P-2"});
    const fs::path folder = m_app.DataRoot() / "ProjectProfile" / "P-2";
    char path[LVSDK_LONG_PATH_SIZE] = {};

    // With the project known but its file absent, -3 still fills in the path where the file is
    // expected.
    EXPECT_EQ(ZU_GetProjectProfileInfo("P-2", path), -3);
    EXPECT_EQ(fs::path(path), folder / "MasterProfile.XML");

    // Found whatever the case of its name; the path names the file as stored.
    WriteFile(folder / "masterprofile.xml", "<Profile/>");
    EXPECT_EQ(ZU_GetProjectProfileInfo("P-2", path), 0);
    EXPECT_EQ(fs::path(path), folder / "masterprofile.xml");

    // No row for this project: -2, as opposed to -3 for a known project without a usable file.
    EXPECT_EQ(ZU_GetProjectProfileInfo("P-3", path), -2);
    // The same code as for an absent file, but with an empty path, which lets a caller tell the
    // two apart.
    EXPECT_EQ(ZU_GetProjectProfileInfo("../P-2", path), -3);
    EXPECT_STREQ(path, "");
}

TEST(Exports, LibraryShowsOnlyItsExports)
{
    // Compared as a whole set, so a lost export fails the test just as an unplanned one does; a
    // new export must be added here.
    const std::set<std::string> expected = {
        "ZU_ConnectDB", "ZU_CloseDB", "ZU_GetDBConnection", "ZU_GetLVPath", "ZU_GetDBInfo",
        "ZU_LoginToServer", "SetLoginUserID", "GetLoginUserID", "SetLoginPassword",
        "CreateProject", "SetProjectShortName", "RenameProject", "ZU_GetProjectReferenceNumber",
        "ZU_GetFileArea", "ZU_GetProjectProfileInfo",
        "ZU_GetFileRecipientList", "ZU_GetRecipient", "ZU_SetFilePayment", "ZU_SetViewerDetail",
        "ZU_GetFileTypeList", "GetUD_Server_Info_WithProtocol", "GetUD_Servlet_Info", "GetVarnelAppVer",
    };
    std::string output;
    ASSERT_EQ(RunCommand({"nm", "-D", "--defined-only", StagedLibrary("libLVSDK.so").string()}, &output), 0)
        << output;
    std::set<std::string> found;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        // A defined symbol has an address, a type letter and a name; lines with fewer fields are
        // skipped.
        if (!(fields >> address >> type >> name))
            continue;
        // Names of the linker and the run-time start with an underscore; the
        // library's own C++ names would start with "_Z".
        if (name.rfind("_Z", 0) == 0 || name[0] != '_') {
            // Names starting with "_Z" are kept on purpose: a C++ symbol that becomes visible then
            // appears as an extra name in the comparison.
            found.insert(name);
        }
    }
    EXPECT_EQ(found, expected);

    // The C option demangles the names, so the method can be found in its readable form; this
    // library, unlike the other, is meant to show it.
    ASSERT_EQ(RunCommand({"nm", "-DC", "--defined-only", StagedLibrary("libLinkara.so").string()}, &output), 0);
    EXPECT_NE(output.find("CClientConnect::RunServletExUsingPost"), std::string::npos);
}

} // namespace

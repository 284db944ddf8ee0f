// The database object: opening through LVSDK, queries and their failures, the
// two libraries' exports of the same names, and fresh state on each load.
#include "AppDBTestSupport.h"

#include "Registry.h"
#include "TempDir.h"
#include "XLVSdk.h"
#include "../../login/LVSDK.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstring>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using PFN_Connect = int (*)(const char*);
using PFN_Close = int (*)();
using PFN_GetConnection = LVDBConnection** (*)(LVDBConnection**);

std::string LibraryOf(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) != 0 && info.dli_fname != nullptr ? fs::path(info.dli_fname).filename().string()
                                                                      : std::string();
}

// What the probe printed, one entry per line.
std::vector<std::string> RunProbe(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {XLVSDK_PROBE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    EXPECT_EQ(RunCommand(argv, &output), 0) << output;
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        // Only the probe's own lines; the runtime may add notes of its own.
        for (const char* step : {"load", "unload", "get", "flag", "connect", "close", "code", "lvsdk", "string",
                                 "message", "dialog"}) {
            if (line.rfind(std::string(step) + " ", 0) == 0 || line.rfind(std::string(step) + ":", 0) == 0) {
                lines.push_back(line);
                break;
            }
        }
    }
    return lines;
}

}  // namespace

TEST_F(CAppDBTest, OpensTheDatabaseThroughLVSDKFromTheApplicationFolder)
{
    CAppDB& db = CAppDB::GetAppDB();
    ASSERT_EQ(db.IsAppDBInitializationOk(), 1);
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_TRUE(m_runner.Dialogs().empty());

    // The handle is LVSDK of the application's BIN folder.
    void* lvsdk = dlopen((m_app->Bin() / "libLVSDK.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lvsdk, nullptr);
    EXPECT_EQ(db.GetHLibLVSdkDef(), lvsdk);
    EXPECT_EQ(XZU_GetLVSDKHLIB(), lvsdk);
    EXPECT_EQ(XZU_GetAppDB(), &db);
    // Callers read the handle straight out of the object: the first field after
    // the virtual table.
    void* firstField = nullptr;
    std::memcpy(&firstField, reinterpret_cast<const char*>(&db) + sizeof(void*), sizeof firstField);
    EXPECT_EQ(firstField, lvsdk);

    // The object holds LVSDK's own connection, open on the folder's database.
    auto getConnection = reinterpret_cast<PFN_GetConnection>(dlsym(lvsdk, "ZU_GetDBConnection"));
    LVDBConnection* pConnection = nullptr;
    getConnection(&pConnection);
    ASSERT_NE(pConnection, nullptr);
    EXPECT_EQ(pConnection, db.m_pConnection);
    EXPECT_EQ(fs::path(pConnection->lpVtbl->GetPath(pConnection)), m_app->Database());
    pConnection->lpVtbl->Release(pConnection);
    dlclose(lvsdk);
}

TEST_F(CAppDBTest, LoadQueryToArrayLaysOutColumnsByRows)
{
    CAppDB& db = CAppDB::GetAppDB();
    CQueryArray roads;
    ASSERT_EQ(db.LoadQueryToArray(
                  "SELECT ROAD_CODE, ROAD_NAME FROM UD_ROAD WHERE STATUS_CODE = 'A' ORDER BY ROAD_CODE", &roads),
              1);
    EXPECT_EQ(roads.GetColumnCount(), 2);
    EXPECT_EQ(roads.GetRowUpperBound(), 3);
    EXPECT_EQ(std::get<std::string>(roads.GetCell(0, 0)), "R01");
    EXPECT_EQ(std::get<std::string>(roads.GetCell(1, 2)), "O'Connor Lane");
    EXPECT_EQ(std::get<std::string>(roads.GetCell(0, 3)), "R05");

    CQueryArray values;
    ASSERT_EQ(db.LoadQueryToArray("SELECT 7, 2.5, NULL, ?", {std::string("it's")}, &values), 1);
    EXPECT_EQ(std::get<long long>(values.GetCell(0, 0)), 7);
    EXPECT_EQ(std::get<double>(values.GetCell(1, 0)), 2.5);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(values.GetCell(2, 0)));
    EXPECT_EQ(std::get<std::string>(values.GetCell(3, 0)), "it's");

    // No rows: 0, and the caller's array as it was.
    EXPECT_EQ(db.LoadQueryToArray("SELECT ROAD_CODE FROM UD_ROAD WHERE ROAD_CODE = ?", {std::string("none")},
                                  &values),
              0);
    EXPECT_EQ(values.GetColumnCount(), 4);
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(CAppDBTest, GetFieldValueCasesAndTheirMessages)
{
    struct Case {
        const char* query;
        int row;
        int column;
        const char* expected;
        const char* message;  // nullptr: no message
    };
    const Case cases[] = {
        {"SELECT ROAD_NAME FROM UD_ROAD WHERE ROAD_CODE = 'R01'", 0, 0, "Orchard Road", nullptr},
        {"SELECT 7, 2.5", 0, 0, "7", nullptr},
        {"SELECT 7, 2.5", 0, 1, "2.5", nullptr},
        {"SELECT ROAD_CODE FROM UD_ROAD ORDER BY ROAD_CODE", 4, 0, "R05", nullptr},
        {"SELECT ROAD_CODE FROM UD_ROAD ORDER BY ROAD_CODE", 5, 0, "", nullptr},
        {"SELECT ROAD_CODE FROM UD_ROAD WHERE ROAD_CODE = 'none'", 0, 0, "", nullptr},
        {"SELECT NULL", 0, 0, "", "CAppDB::GetFieldValue- DB recordset error!"},
        {"SELECT 1", 0, 3, "", "CAppDB::GetFieldValue - Error while retrieving description."},
    };
    CAppDB& db = CAppDB::GetAppDB();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " row " + std::to_string(c.row) + " column " + std::to_string(c.column));
        m_prompter.Clear();
        EXPECT_EQ(db.GetFieldValue(c.query, c.row, c.column), c.expected);
        if (c.message == nullptr)
            EXPECT_TRUE(m_prompter.Messages().empty());
        else
            EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{c.message});
    }
}

TEST_F(CAppDBTest, AFailingQueryShowsTheErrorAndTheQuery)
{
    CAppDB& db = CAppDB::GetAppDB();
    CQueryArray array(1, 1);
    const char* query = "SELECT NO_SUCH_COLUMN FROM UD_ROAD";
    EXPECT_EQ(db.LoadQueryToArray(query, &array), 0);
    EXPECT_EQ(m_prompter.Texts(),
              (std::vector<std::string>{"CAppDB::LoadQueryToArray() - DB recordset _com_error!", query}));
    EXPECT_EQ(array.GetRowCount(), 1);

    // GetFieldValue reports through the query's messages and gives "".
    m_prompter.Clear();
    EXPECT_EQ(db.GetFieldValue(query, 0, 0), "");
    EXPECT_EQ(m_prompter.Messages().size(), 2u);
}

TEST_F(CAppDBTest, ConnectAndCloseOfXLVSdkWorkOnTheObject)
{
    // Any name: the object's state decides.
    EXPECT_EQ(ZU_ConnectDB("SOMETHING ELSE"), 0);
    CAppDB& db = CAppDB::GetAppDB();
    EXPECT_EQ(db.IsAppDBInitializationOk(), 1);

    EXPECT_EQ(ZU_CloseDB(), 0);
    EXPECT_EQ(db.m_bInitializationOk, 0);
    EXPECT_EQ(db.m_hLibLVSdk, nullptr);
    EXPECT_EQ(db.m_pConnection, nullptr);
    // Not initialised: the object opens once more on its way to being closed.
    EXPECT_EQ(ZU_CloseDB(), 0);
    EXPECT_EQ(db.m_bInitializationOk, 0);
    EXPECT_TRUE(m_prompter.Messages().empty());

    // A closed object gives empty lookups and opens again on the next use.
    db.Reset();
    EXPECT_EQ(db.GetRoadDescription("R01"), "");
    EXPECT_EQ(CAppDB::GetAppDB().GetRoadDescription("R01"), "Orchard Road");
}

TEST_F(CAppDBTest, EachLibrarysConnectReachesItsOwnLibrary)
{
    void* lvsdk = dlopen((m_app->Bin() / "libLVSDK.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lvsdk, nullptr) << dlerror();
    auto lvConnect = reinterpret_cast<PFN_Connect>(dlsym(lvsdk, "ZU_ConnectDB"));
    auto lvClose = reinterpret_cast<PFN_Close>(dlsym(lvsdk, "ZU_CloseDB"));
    auto lvGet = reinterpret_cast<PFN_GetConnection>(dlsym(lvsdk, "ZU_GetDBConnection"));
    ASSERT_TRUE(lvConnect && lvClose && lvGet);
    // The names resolve to two different functions, each in its own library.
    EXPECT_NE(reinterpret_cast<void*>(lvConnect), reinterpret_cast<void*>(&ZU_ConnectDB));
    EXPECT_EQ(LibraryOf(reinterpret_cast<void*>(lvConnect)), "libLVSDK.so");
    EXPECT_EQ(LibraryOf(reinterpret_cast<void*>(&ZU_ConnectDB)), "libXLVSdk.so");
    EXPECT_EQ(LibraryOf(reinterpret_cast<void*>(&ZU_CloseDB)), "libXLVSdk.so");

    // XLVSdk's ignores the name and opens the object; LVSDK's opens the named
    // database, which does not exist, and leaves XLVSdk's object alone.
    CAppDB& db = *XZU_GetAppDB();
    EXPECT_EQ(ZU_ConnectDB("NOSUCHDB"), 0);
    EXPECT_EQ(db.m_hLibLVSdk, lvsdk);
    EXPECT_EQ(lvConnect("NOSUCHDB"), -1);
    LVDBConnection* pConnection = nullptr;
    lvGet(&pConnection);
    EXPECT_EQ(pConnection, nullptr);
    EXPECT_EQ(db.m_bInitializationOk, 1);

    // LVSDK's close leaves the object as it is; XLVSdk's resets it.
    EXPECT_EQ(lvClose(), 0);
    EXPECT_EQ(db.m_hLibLVSdk, lvsdk);
    EXPECT_EQ(db.m_bInitializationOk, 1);
    EXPECT_EQ(ZU_CloseDB(), 0);
    EXPECT_EQ(db.m_hLibLVSdk, nullptr);
    EXPECT_EQ(db.m_bInitializationOk, 0);
    dlclose(lvsdk);
}

// With the library loaded by path and freed again (as the form component does).
class CAppDBLoadTest : public CAppDBTest {
protected:
    std::string Library() const { return (m_app->Bin() / "libXLVSdk.so").string(); }
    std::string Lvsdk() const { return (m_app->Bin() / "libLVSDK.so").string(); }
};

TEST_F(CAppDBLoadTest, ALibraryLoadedAnewHasAFreshObject)
{
    const std::vector<std::string> lines =
        RunProbe({"--lvsdk", Lvsdk(), Library(), "load", "get", "code:MK_TS_CODE:MK01", "string", "lvsdk", "unload", "lvsdk",
                  "load", "flag", "get", "code:CATEGORY_CODE:NB", "unload"});
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "load ok", "get ok=1 lvsdk=1", "code 0 [Mukim 01]", "string [Probe one]", "lvsdk open",
                         // Freeing the library gave LVSDK's connection back and freed LVSDK.
                         "unload 0 unloaded", "lvsdk not-loaded",
                         // The new load starts without an object, and makes one.
                         "load ok", "flag none", "get ok=1 lvsdk=1", "code 0 [New Building]", "unload 0 unloaded"}));
}

TEST_F(CAppDBLoadTest, WithoutLVSDKTheUserIsAskedOncePerLoad)
{
    fs::remove(m_app->Bin() / "libLVSDK.so");
    const std::vector<std::string> lines =
        RunProbe({Library(), "load", "get", "get", "connect", "code:MK_TS_CODE:MK01", "unload", "load", "get",
                  "unload"});
    const std::string failed = "message: CAppDB::ReInitialize() - Error connecting to database.";
    EXPECT_EQ(lines, (std::vector<std::string>{"load ok", "dialog: AppDBOpenDatabase", failed, "get ok=0 lvsdk=0",
                                               "get ok=0 lvsdk=0", "connect -1", "code 0 []", "unload 0 unloaded",
                                               "load ok", "dialog: AppDBOpenDatabase", failed, "get ok=0 lvsdk=0",
                                               "unload 0 unloaded"}));
}

TEST_F(CAppDBLoadTest, WithoutThePathOrAQtApplicationItFailsPlainly)
{
    // No application path in the registry: LVSDK cannot be found; without a Qt
    // application nobody can be asked.
    CRegistry registry(m_app->RegistryFile());
    ASSERT_TRUE(registry.SetString(VARNEL_REG_KEY, "Other", "x"));
    std::string text = ReadFile(m_app->RegistryFile());
    const size_t at = text.find("Path=");
    ASSERT_NE(at, std::string::npos);
    text.erase(at, text.find('\n', at) - at + 1);
    WriteFile(m_app->RegistryFile(), text);
    std::string path;
    ASSERT_FALSE(registry.GetString(VARNEL_REG_KEY, VARNEL_REG_PATH, path));

    const std::vector<std::string> lines =
        RunProbe({"--no-app", Library(), "load", "get", "connect", "close", "flag", "unload"});
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "load ok", "message: CAppDB::ReInitialize() - Error connecting to database.",
                         "get ok=0 lvsdk=0", "connect -1", "close 0", "flag ok=0 lvsdk=0 connection=0",
                         "unload 0 unloaded"}));
}

TEST_F(CAppDBLoadTest, AChosenDatabaseIsKeptOverReset)
{
    fs::remove(m_app->Bin() / "libLVSDK.so");
    const std::vector<std::string> lines =
        RunProbe({"--choose", m_app->Database().string(), Library(), "load", "get", "code:MK_TS_CODE:TS30", "close",
                  "flag", "get", "code:MK_TS_CODE:MK01", "unload"});
    EXPECT_EQ(lines, (std::vector<std::string>{"load ok", "dialog: AppDBOpenDatabase", "get ok=1 lvsdk=0",
                                               "code 0 [Town Subdivision 30]", "close 0",
                                               // Reset without LVSDK keeps the chosen database open ...
                                               "flag ok=0 lvsdk=0 connection=1",
                                               // ... and the next use takes it up again without asking.
                                               "get ok=1 lvsdk=0", "code 0 [Mukim 01]", "unload 0 unloaded"}));
}

// scripts/run-suite (`make run`, `make run-brevant`) on a folder where the
// program already runs: the running program is asked to come forward, as by
// its own second start, and nothing of the folder changes: no second service
// double, no port in the system table, no demonstration state, no
// registration program. On a folder where none runs, the suite starts as
// before.
#include "IniFile.h"
#include "PalodinApp.h"
#include "SingleInstance.h"
#include "TempDir.h"
#include "TestEnvironment.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path RunSuiteScript()
{
    return fs::path(std::getenv("VARNEL_SOURCE_DIR")) / "scripts" / "run-suite";
}

fs::path RunSuiteBuild()
{
    return fs::path(std::getenv("VARNEL_STAGE_BIN")).parent_path().parent_path();
}

// What a file of the folder is: its content and time, or where its link points.
struct CRunSuiteEntry {
    std::string content;
    fs::file_time_type time;
    bool operator==(const CRunSuiteEntry&) const = default;
};

std::map<std::string, CRunSuiteEntry> RunSuiteFolderState(const fs::path& folder)
{
    std::map<std::string, CRunSuiteEntry> state;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink())
            state[name] = {"-> " + fs::read_symlink(entry.path()).string(), {}};
        else if (entry.is_regular_file())
            state[name] = {ReadFile(entry.path()), entry.last_write_time()};
        else
            state[name] = {"folder", {}};
    }
    return state;
}

// The names that differ between two states of the folder.
std::vector<std::string> RunSuiteChanges(const std::map<std::string, CRunSuiteEntry>& before,
                                         const std::map<std::string, CRunSuiteEntry>& after)
{
    std::vector<std::string> changes;
    for (const auto& [name, entry] : before) {
        const auto it = after.find(name);
        if (it == after.end())
            changes.push_back("removed " + name);
        else if (!(it->second == entry))
            changes.push_back("changed " + name);
    }
    for (const auto& [name, entry] : after)
        if (before.find(name) == before.end())
            changes.push_back("added " + name);
    return changes;
}

std::string RunSuiteServerRow(const fs::path& app)
{
    std::string value;
    RunCommand({"sqlite3", (app / "DASTREL" / "Data" / "DASTREL_2000.mdb").string(),
                "SELECT ITEM_VALUE FROM ZU_System WHERE ITEM='UD_SERVER_INFO_WITHPROTOCOL'"},
               &value);
    return value;
}

class RunSuiteTest : public ::testing::Test {
protected:
    RunSuiteTest()
    {
        EnsureApplication();
        // The guard's lock and socket, and the programs' logs, in the test's own folders.
        fs::create_directories(m_work.Path() / "runtime");
        ::chmod((m_work.Path() / "runtime").c_str(), 0700);
        Set("XDG_RUNTIME_DIR", (m_work.Path() / "runtime").string());
        Set("XDG_STATE_HOME", (m_work.Path() / "state").string());
        Set("VARNEL_APPDATA", App().string());
        // Whatever the script starts closes once shown instead of waiting for a user.
        Set("VARNEL_QUIT_WHEN_SHOWN", "1");
        Set("VARNEL_MESSAGES", "stderr");
        Set("VERB", std::nullopt);
        Set("PROFILE", std::nullopt);
    }

    fs::path App() const { return m_work.Path() / "appdata"; }

    int RunSuite(const std::vector<std::string>& options, std::string* pOutput)
    {
        std::vector<std::string> command{RunSuiteScript().string(), RunSuiteBuild().string()};
        command.insert(command.end(), options.begin(), options.end());
        return RunCommand(command, pOutput);
    }

private:
    void Set(const char* name, std::optional<std::string> value)
    {
        m_env.push_back(std::make_unique<CScopedEnv>(name, std::move(value)));
    }

    CTempDir m_work;
    std::vector<std::unique_ptr<CScopedEnv>> m_env;
};

} // namespace

TEST_F(RunSuiteTest, ProgramRunningOnTheFolderIsBroughtForwardAndNothingChanges)
{
    std::string output;
    ASSERT_EQ(RunSuite({"--prepare-only"}, &output), 0) << output;
    CIniFile(App() / "BIN" / "Palodin.Ini")
        .WriteString("Application", "NextSyncRemind_DateTime", "01-Jan-2099 00:00:00");
    // A New Project of the running program has its profile in Temp.
    WriteFile(App() / "DASTREL" / "Temp" / "MasterProfile.XML", "<zuroot/>");
    const std::string serverRow = RunSuiteServerRow(App());
    const auto before = RunSuiteFolderState(App());

    {
        // The running program, as its guard stands once its window exists.
        CSingleInstance running(CPalodinApp::GetAppName(), App().string());
        ASSERT_TRUE(running.Acquire());
        int nActivations = 0;
        ASSERT_TRUE(running.Listen([&] { ++nActivations; }));

        const struct {
            const char* name;
            std::vector<std::string> options;
        } cases[] = {
            {"make run", {}},
            {"make run-brevant", {"--brevant"}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            nActivations = 0;
            EXPECT_EQ(RunSuite(c.options, &output), 0) << output;
            EXPECT_TRUE(ProcessEventsUntil([&] { return nActivations == 1; })) << output;
            EXPECT_NE(output.find("Varnel already runs on " + App().string()), std::string::npos) << output;
            EXPECT_EQ(RunSuiteChanges(before, RunSuiteFolderState(App())), std::vector<std::string>{}) << output;
        }
        EXPECT_EQ(RunSuiteServerRow(App()), serverRow);
        EXPECT_FALSE(fs::exists(App() / "ServiceDouble" / "double.log"));
    }

    // Once it has ended, the suite starts on the folder with its own double.
    EXPECT_EQ(RunSuite({}, &output), 0) << output;
    EXPECT_NE(output.find("Service double:     http://127.0.0.1:"), std::string::npos) << output;
    EXPECT_EQ(RunSuiteServerRow(App()).rfind("http://127.0.0.1:", 0), 0u) << RunSuiteServerRow(App());
}

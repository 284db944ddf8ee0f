// scripts/run-suite (`make run`, `make run-brevant`) on a folder where the
// program already runs: the running program is asked to come forward, as by
// its own second start, and nothing of the folder changes: no second service
// double, no port in the system table, no demonstration state, no
// registration program. On a folder where none runs, the suite starts as
// before. Two runs started together on one folder give one running session.
#include "IniFile.h"
#include "PalodinApp.h"
#include "SingleInstance.h"
#include "TempDir.h"
#include "TestEnvironment.h"
#include "UiTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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

// The processes one of whose arguments is `argument` (with bPrefix: begins with it).
std::vector<pid_t> RunSuiteProcesses(const std::string& argument, bool bPrefix = false)
{
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ptr != name.data() + name.size())
            continue;
        // Empty for a process that has ended meanwhile.
        const std::string cmdline = ReadFile(entry.path() / "cmdline");
        for (std::size_t start = 0; start < cmdline.size();) {
            const std::size_t end = std::min(cmdline.find('\0', start), cmdline.size());
            const std::string arg = cmdline.substr(start, end - start);
            if (bPrefix ? arg.rfind(argument, 0) == 0 : arg == argument) {
                pids.push_back(pid);
                break;
            }
            start = end + 1;
        }
    }
    return pids;
}

// The status line a server at the system table's address ("http://127.0.0.1:<port>")
// answers to a plain request; empty when nothing answers there.
std::string RunSuiteServerAnswer(const std::string& address)
{
    const std::string prefix = "http://127.0.0.1:";
    int nPort = 0;
    if (address.rfind(prefix, 0) != 0 ||
        std::from_chars(address.data() + prefix.size(), address.data() + address.size(), nPort).ec != std::errc())
        return {};
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    const timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(nPort));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    constexpr char kRequest[] = "GET / HTTP/1.0\r\n\r\n";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0 &&
        ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kRequest - 1)) {
        char buffer[256];
        for (ssize_t n = 0; answer.find('\n') == std::string::npos && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer.substr(0, answer.find('\r'));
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

    ~RunSuiteTest() override
    {
        // Whatever a failed case left running on the folder (programs, double).
        for (const pid_t pid : RunSuiteProcesses(App().string() + "/", true))
            ::kill(pid, SIGKILL);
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

TEST_F(RunSuiteTest, TwoRunsStartedTogetherGiveOneSession)
{
    // The running program stays until the test ends it.
    CScopedEnv stay("VARNEL_QUIT_WHEN_SHOWN", std::nullopt);
    const std::string varnel = (App() / "BIN" / "varnel").string();
    const std::string state = (App() / "ServiceDouble").string();
    // The first round makes the folder: the other run must not see it half made.
    const struct {
        const char* name;
        std::vector<std::string> options;
    } rounds[] = {
        {"make run, fresh folder", {}},
        {"make run-brevant", {"--brevant"}},
        {"make run, kept folder", {}},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        const auto start = [&](QProcess& process, const std::vector<std::string>& options) {
            QStringList args{QString::fromStdString(RunSuiteBuild().string())};
            for (const std::string& option : options)
                args << QString::fromStdString(option);
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(QString::fromStdString(RunSuiteScript().string()), args);
            return process.waitForStarted(10000);
        };
        QProcess first;
        QProcess second;
        // A program the later run should not have started ends at once instead of waiting.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VARNEL_QUIT_WHEN_SHOWN", "1");
        second.setProcessEnvironment(environment);
        ASSERT_TRUE(start(first, {}));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(start(second, round.options));

        // The later run waits for the first one's program, finds it and ends.
        ASSERT_TRUE(ProcessEventsUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
        const std::string output = second.readAll().toStdString();
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << output;
        EXPECT_NE(output.find("Varnel already runs on " + App().string() +
                              ": it was asked to come forward; nothing was started or changed."),
                  std::string::npos)
            << output;

        // One session: one program, one double, and the table points at that double.
        EXPECT_EQ(first.state(), QProcess::Running) << first.readAll().toStdString();
        const std::vector<pid_t> programs = RunSuiteProcesses(varnel);
        EXPECT_EQ(programs.size(), 1u);
        EXPECT_EQ(RunSuiteProcesses(state).size(), 1u);
        const std::string row = RunSuiteServerRow(App());
        EXPECT_EQ(RunSuiteServerAnswer(row).rfind("HTTP/1.", 0), 0u) << row;

        // The user ends the program; its run stops its double.
        for (const pid_t pid : programs)
            ::kill(pid, SIGTERM);
        ASSERT_TRUE(ProcessEventsUntil([&] { return first.state() == QProcess::NotRunning; }, 30000))
            << first.readAll().toStdString();
        EXPECT_EQ(RunSuiteProcesses(state), std::vector<pid_t>{});
        if (HasFailure())
            break;
    }
}

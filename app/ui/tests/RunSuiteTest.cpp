// scripts/run-suite (`make run`, `make run-brevant`) on a folder where the
// program already runs: the running program is asked to come forward, as by
// its own second start, and nothing of the folder changes: no second service
// double, no port in the system table, no demonstration state, no
// registration program. On a folder where none runs, the suite starts as
// before. Two runs started together on one folder give one running session,
// and a run waits while the registration program of another is open.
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

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// A run of the script: what the user typed, and the script's options for it.
struct CRunSuiteCase {
    const char* name;
    std::vector<std::string> options;
};

// A process as /proc shows it: its parent and its command line.
struct CRunSuiteProcess {
    pid_t pid = 0;
    pid_t parent = 0;
    std::vector<std::string> args;  // never empty
};

// The processes the test accepts.
std::vector<pid_t> RunSuiteProcesses(const std::function<bool(const CRunSuiteProcess&)>& accept)
{
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        CRunSuiteProcess process;
        if (std::from_chars(name.data(), name.data() + name.size(), process.pid).ptr != name.data() + name.size())
            continue;
        // Both empty for a process that has ended meanwhile.
        const std::string cmdline = ReadFile(entry.path() / "cmdline");
        const std::string stat = ReadFile(entry.path() / "stat");
        // "pid (name) state parent ...": the name may hold blanks and parentheses.
        const std::size_t nameEnd = stat.rfind(')');
        if (cmdline.empty() || nameEnd == std::string::npos || nameEnd + 4 >= stat.size())
            continue;
        std::from_chars(stat.data() + nameEnd + 4, stat.data() + stat.size(), process.parent);
        for (std::size_t start = 0; start < cmdline.size();) {
            const std::size_t end = std::min(cmdline.find('\0', start), cmdline.size());
            process.args.push_back(cmdline.substr(start, end - start));
            start = end + 1;
        }
        if (accept(process))
            pids.push_back(process.pid);
    }
    return pids;
}

// The service doubles on the state folder, and the programs started as `program`.
std::vector<pid_t> RunSuiteDoubles(const fs::path& state)
{
    return RunSuiteProcesses([&](const CRunSuiteProcess& process) {
        return fs::path(process.args[0]).filename() == "varnel-service-double" &&
               std::find(process.args.begin(), process.args.end(), state.string()) != process.args.end();
    });
}

std::vector<pid_t> RunSuitePrograms(const fs::path& program)
{
    return RunSuiteProcesses([&](const CRunSuiteProcess& process) { return process.args[0] == program.string(); });
}

// Whether the run has started a program of the build or of the folder: its
// first is varnel, asked whether a program runs on the folder.
bool RunSuiteStartedAProgram(pid_t run, const fs::path& app)
{
    const std::string build = RunSuiteBuild().string() + "/";
    const std::string folder = app.string() + "/";
    return !RunSuiteProcesses([&](const CRunSuiteProcess& process) {
                return process.parent == run &&
                       (process.args[0].rfind(build, 0) == 0 || process.args[0].rfind(folder, 0) == 0);
            }).empty();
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
        const std::string folder = App().string() + "/";
        const auto onFolder = [&](const CRunSuiteProcess& process) {
            return std::any_of(process.args.begin(), process.args.end(),
                               [&](const std::string& arg) { return arg.rfind(folder, 0) == 0; });
        };
        for (const pid_t pid : RunSuiteProcesses(onFolder))
            ::kill(pid, SIGKILL);
    }

    fs::path App() const { return m_work.Path() / "appdata"; }

    int RunSuite(const std::vector<std::string>& options, std::string* pOutput)
    {
        std::vector<std::string> command{RunSuiteScript().string(), RunSuiteBuild().string()};
        command.insert(command.end(), options.begin(), options.end());
        return RunCommand(command, pOutput);
    }

    // The script started without waiting for its end.
    static bool StartRunSuite(QProcess& process, const std::vector<std::string>& options)
    {
        QStringList args{QString::fromStdString(RunSuiteBuild().string())};
        for (const std::string& option : options)
            args << QString::fromStdString(option);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromStdString(RunSuiteScript().string()), args);
        return process.waitForStarted(10000);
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

        const CRunSuiteCase cases[] = {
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
    const fs::path varnel = App() / "BIN" / "varnel";
    const fs::path state = App() / "ServiceDouble";
    // The first round makes the folder: the other run must not see it half made.
    const CRunSuiteCase rounds[] = {
        {"make run, fresh folder", {}},
        {"make run-brevant", {"--brevant"}},
        {"make run, kept folder", {}},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        QProcess first;
        QProcess second;
        // A program the later run should not have started ends at once instead of waiting.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VARNEL_QUIT_WHEN_SHOWN", "1");
        second.setProcessEnvironment(environment);
        // The second starts once the first is under way (a tenth of a second
        // or so), when the first one's program is far from up.
        ASSERT_TRUE(StartRunSuite(first, {}));
        const auto run = static_cast<pid_t>(first.processId());
        ASSERT_TRUE(ProcessEventsUntil([&] { return RunSuiteStartedAProgram(run, App()); }, 30000));
        ASSERT_TRUE(StartRunSuite(second, round.options));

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
        const std::vector<pid_t> programs = RunSuitePrograms(varnel);
        EXPECT_EQ(programs.size(), 1u);
        EXPECT_EQ(RunSuiteDoubles(state).size(), 1u);
        const std::string row = RunSuiteServerRow(App());
        EXPECT_EQ(RunSuiteServerAnswer(row).rfind("HTTP/1.", 0), 0u) << row;

        // The user ends the program; its run stops its double.
        for (const pid_t pid : programs)
            ::kill(pid, SIGTERM);
        ASSERT_TRUE(ProcessEventsUntil([&] { return first.state() == QProcess::NotRunning; }, 30000))
            << first.readAll().toStdString();
        EXPECT_EQ(RunSuiteDoubles(state), std::vector<pid_t>{});
        if (HasFailure())
            break;
    }
}

TEST_F(RunSuiteTest, RunKilledWhileStartingHoldsNoLaterRunUp)
{
    std::string output;
    ASSERT_EQ(RunSuite({"--prepare-only"}, &output), 0) << output;
    const fs::path state = App() / "ServiceDouble";
    {
        // Killed once its double runs, before its program is up: the double
        // stays behind, as after any killed run.
        QProcess killed;
        ASSERT_TRUE(StartRunSuite(killed, {}));
        ASSERT_TRUE(ProcessEventsUntil([&] { return !RunSuiteDoubles(state).empty(); }, 30000));
        ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
        killed.waitForFinished();
        for (const pid_t pid : RunSuitePrograms(App() / "BIN" / "varnel"))
            ::kill(pid, SIGKILL);
    }
    QProcess next;
    ASSERT_TRUE(StartRunSuite(next, {}));
    ASSERT_TRUE(ProcessEventsUntil([&] { return next.state() == QProcess::NotRunning; }, 60000));
    output = next.readAll().toStdString();
    EXPECT_EQ(next.exitCode(), 0) << output;
    EXPECT_NE(output.find("Service double:     http://127.0.0.1:"), std::string::npos) << output;
}

TEST_F(RunSuiteTest, RunWaitsWhileTheRegistrationProgramOfAnotherIsOpen)
{
    std::string output;
    ASSERT_EQ(RunSuite({"--prepare-only"}, &output), 0) << output;
    const fs::path project = App() / "BIN" / "Project";
    QProcess registration;
    {
        CScopedEnv stay("VARNEL_QUIT_WHEN_SHOWN", std::nullopt);
        ASSERT_TRUE(StartRunSuite(registration, {"--brevant"}));
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return !RunSuitePrograms(project).empty(); }, 30000));

    QProcess run;
    ASSERT_TRUE(StartRunSuite(run, {}));
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            output += run.readAll().toStdString();
            return output.find("waiting for it.") != std::string::npos || run.state() == QProcess::NotRunning;
        },
        30000));
    EXPECT_EQ(run.state(), QProcess::Running) << output;
    EXPECT_EQ(RunSuiteDoubles(App() / "ServiceDouble"), std::vector<pid_t>{});

    // Once the registration program has ended, the run starts the suite.
    for (const pid_t pid : RunSuitePrograms(project))
        ::kill(pid, SIGTERM);
    ASSERT_TRUE(ProcessEventsUntil([&] { return run.state() == QProcess::NotRunning; }, 60000)) << output;
    output += run.readAll().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output;
    EXPECT_NE(output.find("Service double:     http://127.0.0.1:"), std::string::npos) << output;
}

// A full run of the code tables on a fresh application folder: one UD_ROAD
// table of 100,000 rows, served over loopback HTTP as the service would, read,
// applied over the rows of the run before (the table is emptied first) and
// committed. Beside it, the sqlite3 program's ".import" of the same rows as CSV
// into an empty table of the same definition (key and index), the fastest way
// SQLite itself offers to load them. Rows per second of both are reported.

#include "AppConfig.h"
#include "AppFolder.h"
#include "BenchAppFolder.h"
#include "PalodinDoc.h"
#include "sync/SyncKind.h"
#include "sync/SyncLog.h"
#include "workarea/ProjectNode.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 100000;

std::string RoadCode(int i)
{
    char code[16];
    std::snprintf(code, sizeof code, "R%06d", i);
    return code;
}

std::string RoadName(int i)
{
    return "Road number " + std::to_string(i) + " of the town";
}

std::string CodeTablesFile()
{
    std::string records;
    records.reserve(static_cast<std::size_t>(kRows) * 260);
    for (int i = 1; i <= kRows; ++i) {
        records += "<record><action>N</action><column_group><column><name>ROAD_CODE</name><value>" + RoadCode(i) +
                   "</value></column><column><name>ROAD_NAME</name><value>" + RoadName(i) +
                   "</value></column><column><name>STATUS_CODE</name><value>A</value></column></column_group>"
                   "</record>\n";
    }
    return "<?xml version=\"1.0\"?><zuroot><synchronization_date>25/12/2025 14:03:00</synchronization_date>"
           "<code_table_group><code_table><name>UD_ROAD</name><table_record_group>\n" +
           records + "</table_record_group></code_table></code_table_group></zuroot>";
}

class CFileServer {
public:
    explicit CFileServer(std::string body) : m_body(std::move(body))
    {
        // Sent from the one copy: the server's own copying is no part of a sync.
        m_server.Get(R"(/.*SyncServlet)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(m_body.size(), "application/octet-stream",
                                     [this](std::size_t nOffset, std::size_t nLength, httplib::DataSink& sink) {
                                         return sink.write(m_body.data() + nOffset, nLength);
                                     });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            throw std::runtime_error("no port for the file server");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~CFileServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    std::string m_body;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

fs::path MakeTempFolder()
{
    std::string folder = (fs::temp_directory_path() / "varnel-codetablebench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return folder;
}

int RunProgram(const std::vector<std::string>& args)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The sqlite3 program's answers ("wal") are of no interest.
        const int nNull = ::open("/dev/null", O_WRONLY);
        if (nNull >= 0)
            ::dup2(nNull, STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CodeTableSync(benchmark::State& state)
{
    const fs::path folder = MakeTempFolder();
    {
        CFileServer server(CodeTablesFile());
        const fs::path app = folder / "app";
        MakeBenchAppFolder(app, folder / "registry.ini", server.Address());
        CAppConfig config;
        config.m_strAppPath = app.string();
        CPalodinDoc doc(config);
        SetWorkDocument(&doc);
        if (!doc.OnNewDocument())
            throw std::runtime_error("the document did not open");
        doc.m_strLoginUserId = "BENCH";
        for (auto _ : state) {
            CSyncLog log;
            log.Create(app / "DASTREL" / "Temp" / SYNC_LOG_FILE);
            const bool bDone = doc.SyncCodeTables(log, false);
            state.PauseTiming();
            if (!bDone || doc.m_database.QueryInt("SELECT count(*) FROM UD_ROAD") != kRows) {
                state.SkipWithError("the run did not write the rows planned");
                break;
            }
            state.ResumeTiming();
        }
        SetWorkDocument(nullptr);
    }
    fs::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void SqliteImport(benchmark::State& state)
{
    const fs::path folder = MakeTempFolder();
    const fs::path csv = folder / "roads.csv";
    {
        std::ofstream out(csv);
        for (int i = 1; i <= kRows; ++i)
            out << RoadCode(i) << "," << RoadName(i) << ",A\n";
    }
    // The table as the application's schema defines it.
    const std::string schema =
        "CREATE TABLE UD_ROAD (ROAD_CODE TEXT COLLATE NOCASE NOT NULL PRIMARY KEY, ROAD_NAME TEXT COLLATE NOCASE "
        "DEFAULT '', STATUS_CODE TEXT COLLATE NOCASE DEFAULT ''); CREATE INDEX IX_ROAD_NAME ON UD_ROAD (ROAD_NAME);";
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path db = folder / ("import" + std::to_string(n++) + ".db");
        if (RunProgram({"sqlite3", db.string(), "PRAGMA journal_mode=WAL;" + schema}) != 0) {
            state.SkipWithError("no empty table");
            break;
        }
        state.ResumeTiming();
        if (RunProgram({"sqlite3", db.string(), "-cmd", ".mode csv", ".import " + csv.string() + " UD_ROAD"}) != 0) {
            state.SkipWithError("the import failed");
            break;
        }
    }
    fs::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

// Real time: the import runs in a child process and the sync waits on the network.
BENCHMARK(CodeTableSync)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(SqliteImport)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();

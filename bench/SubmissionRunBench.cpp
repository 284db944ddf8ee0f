// A whole submission run of 5 MB and of 50 MB of work files against the
// service double on loopback: the number, the folders and rows, the manifest,
// the zip and its split set of 10 KB segments, one upload per segment with its
// count committed, the workflow start (the double joins and unpacks the split
// set) and the freeze. No pause between the steps. Ten times the size should
// take at most twelve times as long, and the peak memory should not grow with
// the size: run each size in a process of its own to read it
// (--benchmark_filter=SubmissionRun/5 and SubmissionRun/50).

#include "AppConfig.h"
#include "AppFolder.h"
#include "BenchAppFolder.h"
#include "ClientConnect.h"
#include "Database.h"
#include "PalodinDoc.h"
#include "ServiceDouble.h"
#include "submission/SubmissionRun.h"
#include "submitted/Submission.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectManager.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kUser[] = "BENCH";
constexpr char kPassword[] = "bench";
constexpr int kFiles = 5;  // the size is spread over this many work files

long PeakRssKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Bytes deflate cannot shrink, written a megabyte at a time so that making
// them does not raise the peak memory measured.
void WriteNoise(const fs::path& path, std::size_t nBytes, unsigned seed)
{
    std::mt19937 engine(seed);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> chunk(1 << 20);
    while (nBytes > 0) {
        const std::size_t n = std::min(nBytes, chunk.size());
        for (std::size_t i = 0; i < n; ++i)
            chunk[i] = static_cast<char>(engine() & 0xFF);
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        nBytes -= n;
    }
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// The double's program on a free loopback port, in a process of its own. It
// ends with this process however that ends (an abort or a kill included), so
// it never outlives the benchmark holding the caller's output open.
class CDoubleProcess {
public:
    explicit CDoubleProcess(const fs::path& stateDir)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        const std::string program = VARNEL_SERVICE_DOUBLE_PROGRAM;
        const std::string state = stateDir.string();
        std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--port"),
                                const_cast<char*>("0"), const_cast<char*>("--state"),
                                const_cast<char*>(state.c_str()), nullptr};
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls between fork and exec.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);  // the benchmark ended before the request took hold
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid < 0) {
            ::close(fds[0]);
            throw std::runtime_error("the service double did not start");
        }
        std::string line;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(fds[0]);
        if (line.rfind("PORT ", 0) != 0) {
            Stop();
            throw std::runtime_error("the service double gave no port");
        }
        m_strUrl = "http://127.0.0.1:" + line.substr(5);
    }
    ~CDoubleProcess() { Stop(); }
    CDoubleProcess(const CDoubleProcess&) = delete;
    CDoubleProcess& operator=(const CDoubleProcess&) = delete;
    const std::string& Url() const { return m_strUrl; }

private:
    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
    }

    pid_t m_pid = 0;
    std::string m_strUrl;
};

// A fresh application folder whose server is the double, with a project P1
// whose folder "Plans" holds the work files, and the document open on it.
class CRunBench {
public:
    CRunBench(const fs::path& root, const std::string& strServer, std::size_t nBytes, int nRound)
    {
        const fs::path app = root / ("app" + std::to_string(nRound));
        MakeBenchAppFolder(app, root / "registry.ini", strServer);
        {
            CDatabase db;
            db.Open(app / "DASTREL" / "Data" / "DASTREL_2000.mdb");
            CTransaction transaction(db);
            for (const auto& [item, value] : std::vector<std::pair<std::string, std::string>>{
                     {"XML_ZUSUBMISSION", "ZUSubmission.xml"}, {"XML_ZUSUBMISSIONZIP", "ZUSubmission.zip"}})
                db.Execute("UPDATE ZU_System SET ITEM_VALUE=? WHERE ITEM=?", {value, item});
            db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (1, 0, 'P1', 'PJ')");
            db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID, TYPE) VALUES ('P1', 1, 2)");
            db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) VALUES (2, 1, 'Plans', 'FD')");
            db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID, ORIGINAL_NAME) VALUES (2, 'Plans')");
            const fs::path folder = app / "DASTREL" / "work" / "P1" / "Plans";
            fs::create_directories(folder);
            for (int i = 0; i < kFiles; ++i) {
                const int nId = 3 + i;
                const std::string strName = "part" + std::to_string(i) + ".bin";
                db.Execute("INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SELECTED) "
                           "VALUES (?, 2, ?, 'FL', 1)",
                           {nId, strName});
                db.Execute("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME, UPTODATE) VALUES (?, ?, 1)", {nId, strName});
                WriteNoise(folder / strName, nBytes / kFiles, static_cast<unsigned>(nRound * 100 + i));
            }
            transaction.Commit();
        }
        m_config.m_strAppPath = app.string();
        m_pDoc = std::make_unique<CPalodinDoc>(m_config);
        SetWorkDocument(m_pDoc.get());
        if (!m_pDoc->OnNewDocument())
            throw std::runtime_error("the document did not open");
        m_pDoc->m_strLoginUserId = kUser;
    }
    ~CRunBench() { SetWorkDocument(nullptr); }
    CRunBench(const CRunBench&) = delete;
    CRunBench& operator=(const CRunBench&) = delete;

    // The run, as the dialog makes it but without its pauses; the number on success.
    std::string Run()
    {
        auto* pSubmission = new CSubmission;
        pSubmission->m_nSubType = SUBMISSION_TYPE_SUBMISSION;
        auto* pFolder = static_cast<CProjectFolder*>(
            static_cast<CProjectManager*>(m_pDoc->m_pWorkArea)->FindNode(2));
        CSubmissionRun run(*m_pDoc, false);
        run.SetSubmission(pSubmission);
        run.SetFolders({pFolder});
        run.SetProject(pFolder->GetProject());
        run.Open();
        const bool bCompleted = run.RunToEnd();
        const std::string strNumber = pSubmission->m_strName;
        if (pSubmission->m_nNodeId == 0)
            delete pSubmission;
        return bCompleted ? strNumber : std::string();
    }

private:
    CAppConfig m_config;
    std::unique_ptr<CPalodinDoc> m_pDoc;
};

void SubmissionRun(benchmark::State& state)
{
    const std::size_t nBytes = static_cast<std::size_t>(state.range(0)) << 20;
    std::string strRoot = (fs::temp_directory_path() / "varnel-runbench-XXXXXX").string();
    if (::mkdtemp(strRoot.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    const fs::path root = strRoot;
    ::setenv("VARNEL_REGISTRY", (root / "registry.ini").c_str(), 1);
    long nSegments = 0;
    {
        // The state folder is read through the double's own reader.
        CServiceDouble service(root / "service");
        service.AddUser(kUser, kPassword);
        CDoubleProcess process(root / "service");
        CClientConnect::RunServletExUsingPost(process.Url(), "/QoVarnelLoginServlet",
                                              std::string("USERID=") + kUser + "&PASSWORD=" + kPassword +
                                                  "&VERSION=2.4.1.0&BENCH_09%3A00%3A00",
                                              0);
        if (CClientConnect::m_bStatus != 1)
            throw std::runtime_error("the login failed");

        int nRound = 0;
        for (auto _ : state) {
            state.PauseTiming();
            std::string strNumber;
            bool bCompleted = false;
            {
                CRunBench bench(root, process.Url(), nBytes, ++nRound);
                state.ResumeTiming();
                strNumber = bench.Run();
                state.PauseTiming();
                const CSubmissionOutcome outcome = service.ReadOutcome(strNumber);
                bCompleted = !strNumber.empty() && outcome.status == "ASSEMBLED";
                nSegments = outcome.segments;
            }
            std::error_code ec;
            fs::remove_all(root / ("app" + std::to_string(nRound)), ec);
            if (!strNumber.empty())
                fs::remove_all(service.SubmissionFolder(strNumber), ec);
            if (!bCompleted) {
                // The timer stays paused: a skipped run may not resume it.
                state.SkipWithError("the run did not complete");
                break;
            }
            state.ResumeTiming();
        }
    }
    fs::remove_all(root);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nBytes));
    state.counters["segments"] = static_cast<double>(nSegments);
    state.counters["peak_rss_MB"] = static_cast<double>(PeakRssKb()) / 1024.0;
}

}  // namespace

BENCHMARK(SubmissionRun)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();

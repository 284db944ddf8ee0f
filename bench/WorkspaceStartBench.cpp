// varnel from the start of its process to its main window, under the offscreen
// platform: on a fresh application folder and on one whose Work Area holds
// 51,051 nodes. Each run of varnel follows a run of the minimal Qt window of
// MinimalWindow.cpp (a splitter and two trees), so both figures are taken under
// the same load: minimal_ms is the yardstick's mean, vs_minimal varnel's mean
// over it. Both programs close their window as soon as it was shown
// (VARNEL_QUIT_WHEN_SHOWN): a run is the start, the first window and the close,
// an upper bound of the first window. The counter peak_rss_MB is the largest
// resident size varnel had, cpu_ms the processor time (user and system) one of
// its runs took: on a busy machine the wall time waits for the processor, the
// processor time does not.
#include "AppFolder.h"
#include "Database.h"
#include "WorkAreaFill.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// An application folder in a temporary folder, made once for all runs.
struct CStartFolder {
    explicit CStartFolder(bool bLarge)
    {
        char pattern[] = "/tmp/varnel-wsstart-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        root = pattern;
        app = root / "app";
        registry = root / "VERSION_2.ini";
        CAppFolderOptions options;
        options.binSource = VARNEL_BENCH_STAGE_BIN;
        options.registryFile = registry;
        std::string error;
        if (!CreateAppFolder(app, options, &error))
            throw std::runtime_error(error);
        if (bLarge) {
            CDatabase db;
            db.Open(app / "DASTREL" / "Data" / "DASTREL_2000.mdb");
            workarea_fill::FillWorkArea(db);
        }
    }
    ~CStartFolder()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    fs::path app;
    fs::path registry;
};

// What one run of a program took.
struct CRunCost {
    double dWallMs = 0;
    double dCpuMs = 0;
    long nMaxRssKb = 0;
};

// Starts a program and waits for its end; false when it did not end cleanly.
bool RunProgram(const std::string& path, CRunCost& cost)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("VARNEL_QUIT_WHEN_SHOWN", "1", 1);
    setenv("VARNEL_MESSAGES", "stderr", 1);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    struct rusage usage = {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    cost.dWallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto ms = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) * 1000.0 + tv.tv_usec / 1000.0; };
    cost.dCpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    cost.nMaxRssKb = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A desktop session gives its programs a private runtime folder in memory
// (XDG_RUNTIME_DIR), where the single-instance lock lives; without one the lock
// goes to the cache folder on disk and its flush would be measured instead of
// the start. A run outside a session gets one in /dev/shm.
struct CRuntimeFolder {
    CRuntimeFolder()
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if ((runtime != nullptr && *runtime != '\0') || !fs::is_directory("/dev/shm"))
            return;
        char pattern[] = "/dev/shm/varnel-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        path = pattern;
        setenv("XDG_RUNTIME_DIR", pattern, 1);
    }
    ~CRuntimeFolder()
    {
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
    fs::path path;
};

void EnsureRuntimeFolder()
{
    static CRuntimeFolder folder;
}

void Run(benchmark::State& state, const CStartFolder& folder)
{
    EnsureRuntimeFolder();
    setenv("VARNEL_REGISTRY", folder.registry.c_str(), 1);
    const std::string varnel = (folder.app / "BIN" / "varnel").string();
    long nMaxRssKb = 0;
    double dCpuMs = 0;
    double dVarnelMs = 0;
    double dMinimalMs = 0;
    for (auto _ : state) {
        CRunCost minimal;
        CRunCost cost;
        if (!RunProgram(VARNEL_BENCH_MINIMAL_WINDOW, minimal)) {
            state.SkipWithError("the minimal window did not start cleanly");
            break;
        }
        if (!RunProgram(varnel, cost)) {
            state.SkipWithError("varnel did not start cleanly");
            break;
        }
        state.SetIterationTime(cost.dWallMs / 1000.0);
        nMaxRssKb = std::max(nMaxRssKb, cost.nMaxRssKb);
        dCpuMs += cost.dCpuMs;
        dVarnelMs += cost.dWallMs;
        dMinimalMs += minimal.dWallMs;
    }
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["peak_rss_MB"] = static_cast<double>(nMaxRssKb) / 1024.0;
    state.counters["cpu_ms"] = dCpuMs / n;
    state.counters["minimal_ms"] = dMinimalMs / n;
    state.counters["vs_minimal"] = dMinimalMs > 0 ? dVarnelMs / dMinimalMs : 0.0;
}

void BM_FirstWindowFresh(benchmark::State& state)
{
    static CStartFolder folder(false);
    Run(state, folder);
}

void BM_FirstWindowLargeWorkArea(benchmark::State& state)
{
    static CStartFolder folder(true);
    Run(state, folder);
}

}  // namespace

BENCHMARK(BM_FirstWindowFresh)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(BM_FirstWindowLargeWorkArea)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

BENCHMARK_MAIN();

// varnel from the start of its process to its main window, under the offscreen
// platform: on a fresh application folder and on one whose Work Area holds
// 50,000 nodes, both in one run, so the two figures compare. The program closes
// its window as soon as it was shown (VARNEL_QUIT_WHEN_SHOWN): a run is the
// start, the first window and the close, an upper bound of the first window.
// The counter peak_rss_MB is the largest resident size a started program had,
// cpu_ms the processor time (user and system) a run took: on a busy machine
// the wall time waits for the processor, the processor time does not.
#include "AppFolder.h"
#include "Database.h"
#include "WorkAreaFill.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Starts varnel on the folder and waits for its end; false when it failed.
bool RunVarnel(const CStartFolder& folder, long& nMaxRssKb, double& dCpuMs)
{
    setenv("VARNEL_REGISTRY", folder.registry.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("VARNEL_QUIT_WHEN_SHOWN", "1", 1);
    setenv("VARNEL_MESSAGES", "stderr", 1);
    const std::string path = (folder.app / "BIN" / "varnel").string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    struct rusage usage = {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    nMaxRssKb = std::max(nMaxRssKb, usage.ru_maxrss);
    const auto ms = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) * 1000.0 + tv.tv_usec / 1000.0; };
    dCpuMs += ms(usage.ru_utime) + ms(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Run(benchmark::State& state, const CStartFolder& folder)
{
    long nMaxRssKb = 0;
    double dCpuMs = 0;
    for (auto _ : state) {
        if (!RunVarnel(folder, nMaxRssKb, dCpuMs)) {
            state.SkipWithError("varnel did not start cleanly");
            break;
        }
    }
    state.counters["peak_rss_MB"] = static_cast<double>(nMaxRssKb) / 1024.0;
    state.counters["cpu_ms"] = state.iterations() > 0 ? dCpuMs / static_cast<double>(state.iterations()) : 0.0;
}

void BM_FirstWindowFresh(benchmark::State& state)
{
    static CStartFolder folder(false);
    Run(state, folder);
}

void BM_FirstWindow50000Nodes(benchmark::State& state)
{
    static CStartFolder folder(true);
    Run(state, folder);
}

}  // namespace

BENCHMARK(BM_FirstWindowFresh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FirstWindow50000Nodes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();

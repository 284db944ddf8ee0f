// varnel from the start of its process to its main window shown, on a fresh
// application folder under the offscreen platform. The program closes its
// window as soon as it was shown (VARNEL_QUIT_WHEN_SHOWN), so one run is the
// start, the first window and the normal close.
#include "AppFolder.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A fresh installation in a temporary folder, made once for all runs.
struct CBenchFolder {
    CBenchFolder()
    {
        char pattern[] = "/tmp/varnel-startup-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        root = pattern;
        app = root / "app";
        CAppFolderOptions options;
        options.binSource = VARNEL_BENCH_STAGE_BIN;
        options.registryFile = root / "VERSION_2.ini";
        std::string error;
        if (!CreateAppFolder(app, options, &error))
            throw std::runtime_error(error);
        setenv("VARNEL_REGISTRY", options.registryFile.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VARNEL_QUIT_WHEN_SHOWN", "1", 1);
        setenv("VARNEL_MESSAGES", "stderr", 1);
    }
    ~CBenchFolder()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    fs::path app;
};

int RunVarnel(const fs::path& program)
{
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_StartToFirstWindow(benchmark::State& state)
{
    static CBenchFolder folder;
    const fs::path program = folder.app / "BIN" / "varnel";
    for (auto _ : state) {
        if (RunVarnel(program) != 0) {
            state.SkipWithError("varnel did not start cleanly");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_StartToFirstWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();

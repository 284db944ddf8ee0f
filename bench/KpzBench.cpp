// Splits a file into a Kpz set at 10 KB and reassembles it, beside the same work
// done by `split -b 10k` and `cat`. Counters: the process's peak memory after
// each run (ours runs in this process; the tools run as children), so that runs
// on files of different sizes show whether memory grows with the file.

#include "Zefsig32.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; Run passes it on so that the tools get this
// process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The folder is made at the first call and shared by both benchmarks. main removes it at the end,
// with the source files in it.
const fs::path& WorkFolder()
{
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "kpzbench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

// A file of `megabytes` MB of pseudo-random bytes, written 1 MB at a time.
fs::path SourceFile(int megabytes)
{
    const fs::path path = WorkFolder() / ("data" + std::to_string(megabytes) + ".zip");
    // The benchmark functions are called more than once while the library settles the iteration
    // count, and both use the 200 MB file, so a file once written is used again.
    if (fs::exists(path))
        return path;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::vector<unsigned char> chunk(1 << 20);
    // State of a xorshift generator. The fixed start gives the same bytes in each run; it must not
    // be zero, since zero would stay zero. It is declared outside the loops so that the chunks
    // differ from one another.
    std::uint32_t x = 2463534242u;
    for (int m = 0; m < megabytes; ++m) {
        for (unsigned char& c : chunk) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<unsigned char>(x);
        }
        std::fwrite(chunk.data(), 1, chunk.size(), f);
    }
    std::fclose(f);
    return path;
}

// Linux reports this in kilobytes, as the highest value since the process began, so it never
// falls. The 20 MB run must therefore come before the 200 MB one, or it would show the larger
// run's peak. Children are not counted.
long PeakKb()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Starts a program without a shell and waits for it. Returns its exit code, or -1 if it could not
// be started or was ended by a signal.
int Run(const std::vector<std::string>& argv, const fs::path& output = {})
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the file as descriptor 1 in the child, so the program's standard output goes there and
    // this process's own is untouched.
    if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The error comes back as the return value, and there is then no child to wait for.
    if (rc != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_KpzSplitAssemble(benchmark::State& state)
{
    const int megabytes = static_cast<int>(state.range(0));
    const fs::path source = SourceFile(megabytes);
    const fs::path set = WorkFolder() / "set";
    const fs::path back = WorkFolder() / "back";
    for (auto _ : state) {
        state.PauseTiming();
        // Each round starts without the last one's output. Only the target of the reassembly is
        // created again; the split is given a path that does not exist yet.
        fs::remove_all(set);
        fs::remove_all(back);
        fs::create_directory(back);
        state.ResumeTiming();
        // Both calls take non-const character pointers, so the paths are copied into strings of
        // their own.
        std::string s = source.string();
        std::string o = set.string();
        char error[1000] = "";
        int count = 0;
        if (SplitFileKpz(s.data(), o.data(), 10, &count, 1, error) != 0) {
            state.SkipWithError(error);
            break;
        }
        // The set is opened through the file named after the source, for example
        // set/data20.zip.kpz.
        std::string h = (set / source.filename()).string() + ".kpz";
        std::string b = back.string();
        if (AssembleFileKpz(h.data(), b.data(), 1, error) != 0) {
            state.SkipWithError(error);
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(megabytes) * 1024 * 1024);
    state.counters["peak_rss_kb"] = static_cast<double>(PeakKb());
    fs::remove_all(set);
    fs::remove_all(back);
}

void BM_SplitAndCat(benchmark::State& state)
{
    const int megabytes = static_cast<int>(state.range(0));
    const fs::path source = SourceFile(megabytes);
    const fs::path set = WorkFolder() / "tools";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(set);
        fs::create_directory(set);
        state.ResumeTiming();
        // Five digits leave room for 100,000 segments, named from seg.00000 on; the name format
        // below must match.
        if (Run({"split", "-b", "10k", "-a", "5", "-d", source.string(), (set / "seg.").string()}) != 0) {
            state.SkipWithError("split failed");
            break;
        }
        // cat takes the segments in order, as split numbered them.
        std::vector<std::string> argv = {"cat"};
        // Rounds up so that a shorter last segment counts: 1 MB would give 103. The 200 MB file
        // divides evenly into 20,480, all of them passed on cat's command line, whose length the
        // system limits.
        const std::int64_t segments = (static_cast<std::int64_t>(megabytes) * 1024 * 1024 + 10239) / 10240;
        for (std::int64_t i = 0; i < segments; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "seg.%05lld", static_cast<long long>(i));
            argv.push_back((set / name).string());
        }
        if (Run(argv, set / "joined") != 0) {
            state.SkipWithError("cat failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(megabytes) * 1024 * 1024);
    fs::remove_all(set);
}

} // namespace

BENCHMARK(BM_KpzSplitAssemble)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall-clock time is needed here, because the work is done in child processes and hardly shows in
// this process's CPU time.
BENCHMARK(BM_SplitAndCat)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// Written out instead of BENCHMARK_MAIN so that the work folder can be removed after the last
// benchmark.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(WorkFolder());
    return 0;
}

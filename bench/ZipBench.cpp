// Zips a folder of 100 MB of mixed files (text, office-like documents with
// repeated structure, and already compressed data such as pictures) three ways:
// DoZip (the signing library's zip of a file list), ZipFiles (the program's zip
// of a folder) and `zip -6 -j` on the same files. Each zip must pass `unzip -t`;
// the counter `ratio` is the zip's size over the input's.

#include "Utility.h"
#include "Zefsig32.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 40;
// Must stay a multiple of 4, or the random bytes overshoot it; at this size 655,360 draws fill a
// file exactly.
constexpr std::size_t kFileSize = 2'621'440;  // 40 x 2.5 MB = 100 MB

// The folder is made on first use and shared by all benchmarks; mkdtemp writes the final name into
// the pattern itself. main removes it at the end.
const fs::path& WorkFolder()
{
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "zipbench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

// A xorshift generator with a fixed start value, so each run of the program draws the same
// numbers. The state must not be zero: zero would yield zero for ever.
struct CRandom {
    std::uint32_t x = 2463534242u;
    std::uint32_t Next()
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
};

// One of three kinds by its number: text lines, a document of repeated
// records with varying fields, or incompressible bytes.
std::string FileContent(int n, CRandom& random)
{
    static const char* const words[] = {"project", "folder", "submission", "drawing", "plan", "site",
                                        "level",   "storey", "beam",       "column",  "load", "wall"};
    std::string data;
    // The loops stop only after the size is passed, so the last line may overshoot. The longest
    // text line is 94 characters and the longest record 71, so 256 spare bytes avoid a
    // reallocation.
    data.reserve(kFileSize + 256);
    // Of the 40 files, 14 are text (n = 0, 3, ... 39) and 13 fall to each other kind. SourceFiles
    // picks the extension by the same remainder.
    switch (n % 3) {
    case 0:
        while (data.size() < kFileSize) {
            data += std::to_string(random.Next() % 100000);
            for (int w = 0; w < 8; ++w) {
                data += ' ';
                data += words[random.Next() % 12];
            }
            data += '\n';
        }
        break;
    case 1:
        while (data.size() < kFileSize) {
            char record[160];
            std::snprintf(record, sizeof record, "<obj id=\"%u\" x=\"%u.%02u\" y=\"%u\"><name>%s %u</name></obj>\n",
                          random.Next() % 1000000, random.Next() % 5000, random.Next() % 100, random.Next() % 9000,
                          words[random.Next() % 12], random.Next() % 64);
            data += record;
        }
        break;
    default:
        while (data.size() < kFileSize) {
            const std::uint32_t v = random.Next();
            data.append(reinterpret_cast<const char*>(&v), sizeof v);
        }
        break;
    }
    // Cuts the overshoot, because Check computes the ratio from kFiles times kFileSize and not
    // from the sizes on disk.
    data.resize(kFileSize);
    return data;
}

// The first call writes the files and later calls return the same list. The benchmarks call it
// before their loops to keep the writing out of the timing. One generator runs through all the
// files, so no two repeat the same draws.
const std::vector<fs::path>& SourceFiles()
{
    static const std::vector<fs::path> files = [] {
        std::vector<fs::path> list;
        fs::create_directories(WorkFolder() / "in");
        CRandom random;
        for (int n = 0; n < kFiles; ++n) {
            static const char* const ext[] = {".txt", ".xml", ".jpg"};
            const fs::path path = WorkFolder() / "in" / ("file" + std::to_string(n) + ext[n % 3]);
            const std::string data = FileContent(n, random);
            std::FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
            list.push_back(path);
        }
        return list;
    }();
    return files;
}

// Runs a tool found through PATH and waits for it. The result is its exit code, or -1 when it
// could not be started or was ended by a signal.
int Run(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is dropped, so it does not mix with the benchmark's report; errors
    // still show.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// After the timed runs: `unzip -t` on the last zip, and its size as a counter.
void Check(benchmark::State& state, const fs::path& zip)
{
    // A zip that fails the test marks the benchmark as failed, whatever its time was.
    if (Run({"unzip", "-tq", zip.string()}) != 0)
        state.SkipWithError("unzip -t failed");
    state.counters["ratio"] = static_cast<double>(fs::file_size(zip)) / (static_cast<double>(kFiles) * kFileSize);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFiles * kFileSize));
}

// DoZip takes its files as one string separated by "|", which is built once outside the loop.
void BM_DoZip(benchmark::State& state)
{
    std::string list;
    for (const fs::path& file : SourceFiles())
        list += (list.empty() ? "" : "|") + file.string();
    const fs::path zip = WorkFolder() / "dozip.ZIP";
    for (auto _ : state) {
        // A fresh copy for each pass, since DoZip gets a writable buffer for the name.
        std::string z = zip.string();
        char error[1000] = "";
        if (DoZip(list.c_str(), z.data(), 0, error) != 0) {
            state.SkipWithError(error);
            return;
        }
    }
    Check(state, zip);
}

void BM_ZipFiles(benchmark::State& state)
{
    // Called for its effect alone: the files must exist before the pattern below is matched.
    SourceFiles();
    const std::string items = "\"" + (WorkFolder() / "in").string() + "/*.*\"";
    const fs::path zip = WorkFolder() / "zipfiles.zip";
    for (auto _ : state) {
        if (ZipFiles(items, "*.*", zip.string()) != ZIPFILES_OK) {
            state.SkipWithError("ZipFiles failed");
            return;
        }
    }
    Check(state, zip);
}

void BM_ZipTool6(benchmark::State& state)
{
    std::vector<std::string> argv = {"zip", "-q", "-6", "-j", (WorkFolder() / "tool.zip").string()};
    for (const fs::path& file : SourceFiles())
        argv.push_back(file.string());
    for (auto _ : state) {
        // zip updates an archive that already exists, so without the removal later passes would
        // measure an update instead of a new zip. The removal itself is not timed.
        state.PauseTiming();
        fs::remove(WorkFolder() / "tool.zip");
        state.ResumeTiming();
        if (Run(argv) != 0) {
            state.SkipWithError("zip failed");
            return;
        }
    }
    Check(state, WorkFolder() / "tool.zip");
}

} // namespace

BENCHMARK(BM_DoZip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_ZipFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
// Real time is needed here, because the work is done in a child process whose processor time is
// not counted for this one.
BENCHMARK(BM_ZipTool6)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The reason for a main of its own: the folder goes only after the last benchmark has used it.
    fs::remove_all(WorkFolder());
    return 0;
}

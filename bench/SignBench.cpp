// Signs a 100 MB file into a signed archive and verifies it again with
// Zefsig32, beside the same work done by `zip` + `openssl cms -sign` and by
// `openssl cms -verify` + `unzip`. Counters: the peak memory of this process
// (ours runs in it) and of the largest child process (the tools).
//
// The key, certificate and profile are made here at start with the openssl
// command, under a password drawn at random; nothing is kept.

#include "Zefsig32.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Four benchmarks sign and verify the same 100 MB file, two through library calls in this process
// and two through command line tools started by Run. They share one temporary folder and one set
// of key, certificate, profile and settings, which Setup makes on its first call and keeps for the
// whole process. Each benchmark calls Setup before its loop, so that making the input is not
// timed. The folder is removed by main after the last benchmark, so nothing may use the paths from
// Setup after that.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kMegabytes = 100;

const fs::path& WorkFolder()
{
    static const fs::path folder = [] {
        // mkdtemp writes the final name over the X characters in place, so the pattern must be a
        // modifiable string.
        std::string pattern = (fs::temp_directory_path() / "signbench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

// Runs a program found through PATH and waits for its end. The result is its exit code, or -1 when
// it could not be started or was ended by a signal, so a test for 0 covers all failures. The list
// must hold at least the program name.
int Run(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The spawned program finds the end of its arguments by this null pointer. The others point
    // into argv, which outlives the call.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is discarded; error messages of the tools still reach the terminal.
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

// The value is a high-water mark that never falls during the process, so a benchmark also reports
// a peak reached before it, in set-up or in an earlier benchmark. For RUSAGE_CHILDREN it is the
// largest single child waited for, not a sum. Linux gives it in kilobytes.
long PeakKb(int who)
{
    rusage usage {};
    ::getrusage(who, &usage);
    return usage.ru_maxrss;
}

struct CSetup {
    fs::path data;
    fs::path key;
    fs::path cert;
    fs::path profile;
    fs::path ini;
    std::string password;
    bool ok = false;
};

const CSetup& Setup()
{
    static const CSetup setup = [] {
        CSetup s;
        const fs::path w = WorkFolder();
        s.data = w / "data.bin";
        std::FILE* f = std::fopen(s.data.c_str(), "wb");
        std::vector<unsigned char> chunk(1 << 20);
        // A xorshift generator fills the file with bytes that zip can hardly shrink, the same on
        // each run. Its state must not start at zero, or every byte would be zero.
        std::uint32_t x = 2463534242u;
        for (int m = 0; m < kMegabytes; ++m) {
            for (unsigned char& c : chunk) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                c = static_cast<unsigned char>(x);
            }
            std::fwrite(chunk.data(), 1, chunk.size(), f);
        }
        std::fclose(f);

        std::random_device random;
        // The alphabet has exactly 32 characters, 24 letters and 8 digits, so the remainder is
        // always a valid index and each character is equally likely.
        for (int i = 0; i < 24; ++i)
            s.password += "abcdefghijkmnpqrstuvwxyz23456789"[random() % 32];
        s.key = w / "key.pem";
        s.cert = w / "cert.pem";
        s.profile = w / "signer.p12";
        s.ini = w / "Netrust.ini";
        // The password reaches openssl through its environment, never its command line.
        ::setenv("SIGNBENCH_PASS", s.password.c_str(), 1);
        // The second command needs the key and certificate of the first, and && skips it when the
        // first fails. The option -nodes leaves key.pem unencrypted, so the later cms commands
        // need no password.
        s.ok = Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                    "-keyout", s.key.string(), "-out", s.cert.string(), "-days", "30", "-subj",
                    "/C=SG/O=Bench/serialNumber=S0000000B/CN=Bench Signer"}) == 0 &&
               Run({"openssl", "pkcs12", "-export", "-inkey", s.key.string(), "-in", s.cert.string(), "-out",
                    s.profile.string(), "-passout", "env:SIGNBENCH_PASS"}) == 0;
        ::unsetenv("SIGNBENCH_PASS");
        // The certificate is self-signed, so it serves as its own trust anchor.
        std::ofstream(s.ini) << "[Netrust]\nTrustAnchors=" << s.cert.string() << "\n";
        return s;
    }();
    return setup;
}

int SignOnce(const fs::path& output)
{
    const CSetup& s = Setup();
    char profile[ZEF_PROFILE_SIZE];
    // The profile path goes into a buffer of the fixed size ZEF_PROFILE_SIZE; snprintf would cut a
    // longer path but still end it with a null.
    std::snprintf(profile, sizeof profile, "%s", s.profile.c_str());
    std::string out = output.string();
    char error[ZEF_ERROR_TEXT_SIZE] = "";
    NetrustLogOff();
    return SignFiles(s.ini.c_str(), profile, s.password.c_str(), s.data.c_str(), out.data(), 0, error, 0);
}

void BM_ZefSign(benchmark::State& state)
{
    if (!Setup().ok) {
        state.SkipWithError("no key");
        return;
    }
    const fs::path archive = WorkFolder() / "zef.ent";
    for (auto _ : state) {
        if (SignOnce(archive) != 0) {
            state.SkipWithError("SignFiles failed");
            break;
        }
    }
    // The rate counts the plain input, not the archive, so the library and the tools are compared
    // on equal terms: three iterations make 314,572,800 bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMegabytes) * 1024 * 1024);
    state.counters["peak_rss_kb"] = static_cast<double>(PeakKb(RUSAGE_SELF));
}

void BM_ZefVerify(benchmark::State& state)
{
    const CSetup& s = Setup();
    const fs::path archive = WorkFolder() / "zef-verify.ent";
    // The archive is signed once before the loop, so only the verification is timed.
    if (!s.ok || SignOnce(archive) != 0) {
        state.SkipWithError("no archive");
        return;
    }
    const fs::path out = WorkFolder() / "zef-out";
    for (auto _ : state) {
        state.PauseTiming();
        // Each run unpacks into a folder that does not exist yet; remove_all accepts a missing
        // folder, as on the first run.
        fs::remove_all(out);
        state.ResumeTiming();
        char report[ZEF_VERIFY_REPORT_SIZE];
        char names[ZEF_VERIFY_NAMES_SIZE];
        char error[ZEF_ERROR_TEXT_SIZE];
        int count = 0;
        NetrustLogOff();
        if (UnsignVerifyFiles(s.ini.c_str(), s.profile.c_str(), s.password.c_str(), archive.c_str(), out.c_str(),
                              report, names, &count, nullptr, nullptr, nullptr, nullptr, 1, 0, error) != 0) {
            state.SkipWithError(error);
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMegabytes) * 1024 * 1024);
    state.counters["peak_rss_kb"] = static_cast<double>(PeakKb(RUSAGE_SELF));
}

void BM_ZipAndOpensslSign(benchmark::State& state)
{
    const CSetup& s = Setup();
    const fs::path zip = WorkFolder() / "tools.zip";
    const fs::path archive = WorkFolder() / "tools.ent";
    for (auto _ : state) {
        state.PauseTiming();
        // zip would update an archive that already exists, so the old one is removed, untimed, to
        // make each run build it anew.
        fs::remove(zip);
        state.ResumeTiming();
        if (Run({"zip", "-j", "-q", zip.string(), s.data.string()}) != 0 ||
            Run({"openssl", "cms", "-sign", "-nodetach", "-binary", "-outform", "DER", "-in", zip.string(), "-signer",
                 s.cert.string(), "-inkey", s.key.string(), "-out", archive.string()}) != 0) {
            state.SkipWithError("zip or openssl failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMegabytes) * 1024 * 1024);
    state.counters["child_peak_rss_kb"] = static_cast<double>(PeakKb(RUSAGE_CHILDREN));
}

void BM_OpensslVerifyAndUnzip(benchmark::State& state)
{
    const CSetup& s = Setup();
    const fs::path zip = WorkFolder() / "tools-verify.zip";
    const fs::path archive = WorkFolder() / "tools-verify.ent";
    const fs::path out = WorkFolder() / "tools-out";
    if (Run({"zip", "-j", "-q", zip.string(), s.data.string()}) != 0 ||
        Run({"openssl", "cms", "-sign", "-nodetach", "-binary", "-outform", "DER", "-in", zip.string(), "-signer",
             s.cert.string(), "-inkey", s.key.string(), "-out", archive.string()}) != 0) {
        state.SkipWithError("no archive");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::remove(zip);
        state.ResumeTiming();
        // The signed content is written back to the zip removed above, and unzip then unpacks
        // that. The option -o keeps unzip from stopping to ask about existing files.
        if (Run({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", archive.string(), "-CAfile",
                 s.cert.string(), "-out", zip.string()}) != 0 ||
            Run({"unzip", "-q", "-o", zip.string(), "-d", out.string()}) != 0) {
            state.SkipWithError("openssl or unzip failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMegabytes) * 1024 * 1024);
    state.counters["child_peak_rss_kb"] = static_cast<double>(PeakKb(RUSAGE_CHILDREN));
}

} // namespace

// Real time is used because the CPU time of this process would leave out the work of the child
// processes.
BENCHMARK(BM_ZefSign)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ZipAndOpensslSign)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ZefVerify)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpensslVerifyAndUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    NetrustLogOff();
    // If no benchmark asked for the folder, this call creates it and removes it at once.
    fs::remove_all(WorkFolder());
    return 0;
}

// The staged BIN folder after the build, read back as a user's machine would
// meet it: every program and library the README and the architecture notes name
// is there and runs, every binary carries the build's hardening, the run
// command's target builds no test or benchmark, and the install copies the
// product alone.
#include "FreshAppFolder.h"
#include "Golden.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path StageBin()
{
    const char* stage = std::getenv("VARNEL_STAGE_BIN");
    return stage != nullptr ? fs::path(stage) : fs::path(VARNEL_TEST_STAGE_BIN_DIR);
}

bool IsElf(const fs::path& file)
{
    return ReadFile(file).substr(0, 4) == "\x7f" "ELF";
}

// The ELF files of a folder (links to them are not counted twice).
std::vector<fs::path> ElfFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink() && IsElf(entry.path()))
            files.push_back(entry.path());
    return files;
}

std::set<std::string> Lines(const std::string& text)
{
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.insert(line);
    return lines;
}

// The names a binary takes from other libraries (without version).
std::set<std::string> Imports(const fs::path& file)
{
    std::string out;
    EXPECT_EQ(RunCommand({"nm", "-D", "--undefined-only", "--format=just-symbols", file.string()}, &out), 0) << out;
    std::set<std::string> names;
    for (std::string name : Lines(out))
        names.insert(name.substr(0, name.find('@')));
    return names;
}

}  // namespace

// The README's programs start from the staged folder (a refused command line
// where they have one, the main program on a fresh application folder to its
// first window), and each library shows one of its exports.
TEST(StagedBin, ProgramsAndLibrariesAreThereAndRun)
{
    const fs::path bin = StageBin();
    // The registration program logs a refused command line in the user's
    // state folder: here the test's own.
    CTempDir state;
    CScopedEnv stateHome("XDG_STATE_HOME", state.Path().string());
    struct Program {
        const char* name;
        std::vector<std::string> args;
        int nExit;
        const char* output;
    } programs[] = {
        {"varnel-mkappfolder", {"--help"}, 2, "usage: varnel-mkappfolder"},
        {"varnel-service-double", {"--bogus"}, 2, "usage: varnel-service-double"},
        {"brevant", {"--bogus"}, 2, "is not accepted"},
        {"Project", {"--bogus"}, 2, "is not accepted"},
        {"Sidemoor", {"--bogus"}, 2, "is not accepted"},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        const fs::path program = bin / p.name;
        ASSERT_TRUE(fs::is_regular_file(program));
        EXPECT_EQ(::access(program.c_str(), X_OK), 0);
        std::vector<std::string> argv{program.string()};
        argv.insert(argv.end(), p.args.begin(), p.args.end());
        std::string output;
        EXPECT_EQ(RunCommand(argv, &output), p.nExit) << output;
        EXPECT_NE(output.find(p.output), std::string::npos) << output;
    }
    // Project and Sidemoor are the registration program under the names the
    // main program starts.
    for (const char* alias : {"Project", "Sidemoor"}) {
        EXPECT_TRUE(fs::is_symlink(bin / alias)) << alias;
        EXPECT_EQ(fs::canonical(bin / alias), fs::canonical(bin / "brevant")) << alias;
    }

    // The main program on a fresh application folder: up to its first window
    // and a clean end.
    {
        CFreshAppFolder app(true);
        CScopedEnv quit("VARNEL_QUIT_WHEN_SHOWN", "1");
        CScopedEnv messages("VARNEL_MESSAGES", "stderr");
        std::string output;
        EXPECT_EQ(RunCommand({(app.Bin() / "varnel").string()}, &output), 0) << output;
        EXPECT_EQ(output.find(" - "), std::string::npos) << "a message was shown: " << output;
    }

    struct Library {
        const char* file;
        const char* exported;
    } libraries[] = {
        {"libLVSDK.so", "ZU_LoginToServer"},
        {"libXLVSdk.so", "CAppDB::GetHLibLVSdkDef()"},
        {"libZefsig32.so", "zefAfxIsEntFile"},
        {"libFormaris.so", "PEFormValidate"},
        {"libVarnelContacts.so", "CVarnelContactsCtrl::CVarnelContactsCtrl(QWidget*)"},
        {"libVarnelPrompt.so", "ShowMessage("},
        {"libLinkara.so", "CClientConnect::m_bStatus"},
        {"libNetrustSigner.so", "CreateNetrustSigner"},
        {"libifs44.so", "IFSGetGlobalIFX"},
        {"libVetora.so", "PreLVSubmChk"},
    };
    for (const Library& l : libraries) {
        SCOPED_TRACE(l.file);
        ASSERT_TRUE(fs::is_regular_file(bin / l.file));
        std::string out;
        ASSERT_EQ(RunCommand({"nm", "-D", "--defined-only", "--demangle", (bin / l.file).string()}, &out), 0) << out;
        EXPECT_NE(out.find(l.exported), std::string::npos);
    }
}

// The main program maps at its start only what the start uses: the login,
// forms, packaging and connection libraries (and the many libraries under the
// last) are opened by the commands that need them.
TEST(StagedBin, MainProgramStartsWithoutTheLibrariesOfItsCommands)
{
    std::string out;
    ASSERT_EQ(RunCommand({"readelf", "--dynamic", "--wide", (StageBin() / "varnel").string()}, &out), 0) << out;
    ASSERT_NE(out.find("(NEEDED)"), std::string::npos);
    for (const char* library : {"libLVSDK.so", "libFormaris.so", "libZefsig32.so", "libLinkara.so", "libcurl"})
        EXPECT_EQ(out.find(std::string("[") + library), std::string::npos) << library;
}

// Debian's hardening, read back from every staged binary: read-only
// relocations without immediate binding, the stack protector, and in an
// optimised build the checked forms of the string and print functions.
TEST(StagedBin, BinariesCarryTheHardeningOfTheBuildFlags)
{
    bool bOptimised = VARNEL_TEST_OPTIMISED_BUILD != 0;
    // Another stage may be read (VARNEL_STAGE_BIN) with its own kind of build.
    if (const char* optimised = std::getenv("VARNEL_STAGE_OPTIMISED"))
        bOptimised = std::string(optimised) == "1";
    const std::vector<fs::path> files = ElfFiles(StageBin());
    ASSERT_FALSE(files.empty());
    bool bAnyChecked = false;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string headers;
        ASSERT_EQ(RunCommand({"readelf", "--program-headers", "--dynamic", "--wide", file.string()}, &headers), 0);
        EXPECT_NE(headers.find("GNU_RELRO"), std::string::npos);
        EXPECT_EQ(headers.find("(BIND_NOW)"), std::string::npos);
        for (const char* flags : {"(FLAGS)", "(FLAGS_1)"}) {
            const std::size_t at = headers.find(flags);
            if (at != std::string::npos) {
                EXPECT_EQ(headers.substr(at, headers.find('\n', at) - at).find("NOW"), std::string::npos);
            }
        }
        const std::set<std::string> imports = Imports(file);
        EXPECT_TRUE(imports.count("__stack_chk_fail"));
        if (!bOptimised)
            continue;
        // With _FORTIFY_SOURCE=2 every call of these goes to its checked form.
        for (const char* plain : {"printf", "fprintf", "vprintf", "vfprintf"})
            EXPECT_FALSE(imports.count(plain)) << plain;
        for (const std::string& name : imports)
            if (name.size() > 6 && name.starts_with("__") && name.ends_with("_chk") && name != "__stack_chk_fail")
                bAnyChecked = true;
    }
    if (bOptimised) {
        EXPECT_TRUE(bAnyChecked) << "no binary calls a checked function";
    }
}

// The run command builds the target varnel_run: everything the staged folder
// needs to run, and no test program, test library or benchmark. Read from the
// build's own list of the commands that make the target.
TEST(StagedBin, RunTargetBuildsNoTestOrBenchmark)
{
    if (std::string(VARNEL_TEST_GENERATOR) != "Ninja")
        GTEST_SKIP() << "the build files are not Ninja's";
    std::string out;
    ASSERT_EQ(RunCommand({VARNEL_TEST_MAKE_PROGRAM, "-C", VARNEL_TEST_BINARY_DIR, "-t", "commands", "varnel_run"}, &out),
              0)
        << out;
    for (const char* needed :
         {"varnel", "brevant", "Project", "Sidemoor", "varnel-mkappfolder", "varnel-service-double", "libLVSDK.so",
          "libXLVSdk.so", "libZefsig32.so", "libFormaris.so", "libVarnelContacts.so", "libVarnelPrompt.so",
          "libLinkara.so", "libNetrustSigner.so", "libifs44.so", "libVetora.so", "Palodin.bmp", "Contacts.xsl"}) {
        const std::string staged = std::string("stage/BIN/") + needed;
        bool bMade = false;
        for (std::size_t at = out.find(staged); at != std::string::npos && !bMade; at = out.find(staged, at + 1)) {
            const std::size_t end = at + staged.size();
            bMade = end == out.size() || std::string(" \n\"'").find(out[end]) != std::string::npos;
        }
        EXPECT_TRUE(bMade) << needed;
    }
    for (const std::string& command : Lines(out)) {
        for (const char* marker : {"/tests/", " tests/", "/bench/", " bench/", "gtest", "gmock", "benchmark",
                                   "varnel_testing", "/testing/TestMain", "/testing/TempDir"})
            EXPECT_EQ(command.find(marker), std::string::npos) << marker << " in " << command.substr(0, 300);
    }
}

// cmake --install copies the product: the staged programs and libraries with
// their files, and no service double or other helper of the build.
TEST(StagedBin, InstallCopiesTheProductAlone)
{
    CTempDir tmp;
    std::string out;
    ASSERT_EQ(RunCommand({VARNEL_TEST_CMAKE_COMMAND, "--install", VARNEL_TEST_BINARY_DIR, "--prefix",
                          (tmp / "opt").string()},
                         &out),
              0)
        << out;
    std::set<std::string> installed;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tmp / "opt"))
        if (!entry.is_directory())
            installed.insert(entry.path().lexically_relative(tmp / "opt").string());
    std::set<std::string> expected;
    for (const fs::directory_entry& entry : fs::directory_iterator(StageBin()))
        expected.insert("BIN/" + entry.path().filename().string());
    expected.erase("BIN/varnel-service-double");
    EXPECT_EQ(installed, expected) << out;
    EXPECT_TRUE(fs::is_symlink(tmp / "opt/BIN/Project"));
}

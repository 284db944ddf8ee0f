/*
 * Gives the process its own segment name and key file by exporting both as environment variables
 * during static initialisation. The accessors read the same static object, so tests compare
 * against the values that were exported. RunProbe puts the probe and the staged library in front
 * of the caller's arguments. Sql and Rows open a database connection of their own on each call.
 */
#include "TestSupport.h"

#include "LVSDK.h"
#include "TempDir.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Set before the library first touches its state, and cleaned up at the end.
struct CTestProcessState {
    // Declared first because members are initialised in declaration order and segment is built
    // from it: pid 4711 gives "/VARNEL.LVSDK_SH.test-4711".
    pid_t pid = ::getpid();
    fs::path keyFolder = MakeFolder();
    std::string segment = "/VARNEL.LVSDK_SH.test-" + std::to_string(pid);
    CTestProcessState()
    {
        setenv("VARNEL_LVSDK_SHM", segment.c_str(), 1);
        setenv("VARNEL_LVSDK_KEYFILE", (keyFolder / "VARNEL" / "LVSDK.key").c_str(), 1);
    }
    ~CTestProcessState()
    {
        if (::getpid() != pid)  // a forked child leaves the parent's things alone
            return;
        ::shm_unlink(segment.c_str());
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(keyFolder, ec);
    }
    static fs::path MakeFolder()
    {
        std::string tmpl = (fs::temp_directory_path() / "lvsdk-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so tmpl then holds the real name.
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        return tmpl;
    }
};

CTestProcessState& State()
{
    // Built on the first call, so start-up code may call State() whatever the initialisation
    // order.
    static CTestProcessState state;
    return state;
}

// Makes the state at start-up, before any test runs.
const bool g_stateReady = (State(), true);

} // namespace

std::string TestSegmentName()
{
    return State().segment;
}

fs::path TestKeyFile()
{
    return State().keyFolder / "VARNEL" / "LVSDK.key";
}

void EnsureApplication()
{
    if (QApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "test_login";
    static char* argv[] = {name, nullptr};
    // QApplication keeps references to argc and argv, hence the statics above.
    new QApplication(argc, argv);
}

fs::path ProbeProgram()
{
    return fs::read_symlink("/proc/self/exe").parent_path() / "lvsdk_probe";
}

fs::path StagedLibrary(const std::string& fileName)
{
    const char* stage = std::getenv("VARNEL_STAGE_BIN");
    // An empty variable counts as unset.
    return fs::path(stage != nullptr && *stage != '\0' ? stage : LVSDK_TEST_STAGE_BIN) / fileName;
}

std::string RunProbe(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {ProbeProgram().string(), StagedLibrary("libLVSDK.so").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string output;
    if (RunCommand(argv, &output) != 0)
        return "<failed>" + output;
    return output;
}

void Sql(const CFreshAppFolder& app, const std::string& sql, const CDbParams& params)
{
    CDatabase db;
    db.Open(app.Database());
    db.Execute(sql, params);
}

std::vector<CDbRow> Rows(const CFreshAppFolder& app, const std::string& sql, const CDbParams& params)
{
    CDatabase db;
    db.Open(app.Database());
    return db.Query(sql, params);
}


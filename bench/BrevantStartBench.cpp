// The registration program from the start of its process to its main dialog
// shown, editing a project: on a folder with 20 roads and a profile of one
// member, and on one with 20,000 roads and 200 members. The program closes as
// Cancel once shown (VARNEL_QUIT_WHEN_SHOWN). One iteration starts both; the
// counters give each one's mean and the ratio, which should stay within 1.5.
#include "AppFolder.h"
#include "Database.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

// The POSIX environment block, handed to posix_spawn unchanged. Everything the started program
// learns from setenv reaches it this way: the settings CBenchFolders makes once and the registry
// path Start sets before each run.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Builds one member element as text; n makes the name and identity differ, so 7 gives MEMBER 007
// and S0000007A. The other fields are constant, so a longer profile varies in member count and not
// in the kind of data. Values go in without XML escaping, so keep markup characters out of them.
std::string Member(int n, bool bCoordinator)
{
    char name[32];
    std::snprintf(name, sizeof name, "MEMBER %03d", n);
    char identity[32];
    std::snprintf(identity, sizeof identity, "S%07dA", n);
    return std::string("        <member>\n") + "            <member_name>" + name + "</member_name>\n" +
           "            <ic_flag>Y</ic_flag>\n" + "            <ic_passport_no>" + identity + "</ic_passport_no>\n" +
           "            <country>Singapore</country>\n" + "            <project_coordinator_flag>" +
           (bCoordinator ? "Y" : "N") + "</project_coordinator_flag>\n" +
           "            <firm_name>FIRM</firm_name>\n            <designation>DIRECTOR</designation>\n" +
           "            <member_role_group>\n                <member_role>\n"
           "                    <member_role_code_desc>PROFESSIONAL ENGINEER</member_role_code_desc>\n"
           "                    <member_role_code>PE</member_role_code>\n"
           "                    <professional_no>123</professional_no>\n"
           "                </member_role>\n            </member_role_group>\n"
           "            <address_type_flag>F</address_type_flag>\n            <building_name>TOWER</building_name>\n"
           "            <house_block_no>1</house_block_no>\n            <level_no>05</level_no>\n"
           "            <unit_no>12</unit_no>\n            <road_code_desc>ROAD 00001</road_code_desc>\n"
           "            <road_code>R00001</road_code>\n            <postal_code>238801</postal_code>\n"
           "            <address1></address1>\n            <address2></address2>\n"
           "            <address3></address3>\n            <address4></address4>\n"
           "            <tel_no>61234567</tel_no>\n            <tel_ext_no></tel_ext_no>\n"
           "            <mobile_no>91234567</mobile_no>\n            <pager_no></pager_no>\n"
           "            <fax_no></fax_no>\n            <email_address1>m@example.sg</email_address1>\n"
           "            <email_address2></email_address2>\n        </member>\n";
}

// An application folder with its roads, codes and one project's profile.
struct CBenchProject {
    // Lays out everything one start needs: the application folder, the database rows, then the
    // profile file. nRoads must be at least 1, because the profile and each member refer to
    // R00001.
    CBenchProject(const fs::path& root, int nRoads, int nMembers)
    {
        app = root / "app";
        registry = root / "VERSION_2.ini";
        CAppFolderOptions options;
        options.binSource = VARNEL_BENCH_STAGE_BIN;
        options.registryFile = registry;
        std::string error;
        if (!CreateAppFolder(app, options, &error))
            throw std::runtime_error(error);
        CDatabase db;
        db.Open(app / "DASTREL" / "Data" / "DASTREL_2000.mdb");
        // One transaction spans the road, code and project inserts, so the 20,000 road rows of the
        // large folder are not committed one at a time.
        CTransaction transaction(db);
        for (int i = 1; i <= nRoads; ++i) {
            char code[16];
            char name[32];
            // Zero padding gives codes of one width up to 99999: 1 becomes R00001 and 20000
            // becomes R20000.
            std::snprintf(code, sizeof code, "R%05d", i);
            std::snprintf(name, sizeof name, "ROAD %05d", i);
            db.Execute("INSERT INTO UD_ROAD (ROAD_CODE, ROAD_NAME, STATUS_CODE) VALUES (?, ?, 'A')",
                       {std::string(code), std::string(name)});
        }
        // These rows cover the codes the profile uses: PE as the role of each member and NE as the
        // project's category.
        db.Execute("INSERT INTO UD_CODE (CODE_TYPE, CODE_NAME, CODE_DESCRIPTION, STATUS_CODE) VALUES "
                   "('MEMBER_ROLE_CODE', 'PE', 'PROFESSIONAL ENGINEER', 'A'), "
                   "('QUALIFIED_PERSON_CODE', 'PE', 'Professional Engineer', 'A'), "
                   "('PROJECT_PREFIX_CODE', 'PE', 'E', 'A'), ('CATEGORY_CODE', 'NE', 'NEW ERECTION', 'A')");
        // The reference must be the same text here, in the profile's folder name and in its
        // reference_no element.
        db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) VALUES ('E123-00001-2026', 5)");
        transaction.Commit();

        profile = app / "DASTREL" / "ProjectProfile" / "E123-00001-2026" / "MasterProfile.XML";
        // Opening an ofstream does not create directories, so the project's folder has to exist
        // first.
        fs::create_directories(profile.parent_path());
        std::ofstream out(profile, std::ios::binary);
        out << "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"ZU_Project.xsl\"?>\n"
               "<?filetype type=\"MasterProfile\"?>\n<zuroot>\n    <authority>\n        <id>KTRW</id>\n"
               "    </authority>\n    <project>\n        <profile>\n            <title>BENCH</title>\n"
               "            <category_code>NE</category_code>\n"
               "            <road_group>\n                <road>R00001</road>\n            </road_group>\n"
               "        </profile>\n        <member_group>\n";
        // Only the first member is written as the project coordinator, whatever the count.
        for (int i = 1; i <= nMembers; ++i)
            out << Member(i, i == 1);
        out << "        </member_group>\n        <reference_no>E123-00001-2026</reference_no>\n"
               "        <project_type_code>0</project_type_code>\n    </project>\n</zuroot>\n";
    }

    // Wall time of one start, in seconds; negative when the program failed.
    double Start() const
    {
        // The variable belongs to the whole process and the two projects take turns, so each start
        // sets it again; otherwise the large project would run with the small one's registry file.
        setenv("VARNEL_REGISTRY", registry.c_str(), 1);
        const std::string program = (app / "BIN" / "Project").string();
        const std::string verb = "EDIT_PROJ";
        const std::string path = profile.string();
        // posix_spawn takes non-const pointers, hence the casts. The three strings are named
        // locals so that they outlive the call, and the null ends the list.
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(verb.c_str()),
                        const_cast<char*>(path.c_str()), nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            return -1;
        int status = 0;
        // Exit status 1 is the success case here; 0, any other status or death by a signal counts
        // as a failure. WEXITSTATUS has meaning only after WIFEXITED holds.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 1)
            return -1;  // closed as Cancel once shown
        // The clock stops once the process has been reaped, so the figure includes closing down as
        // well as reaching the dialog.
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    fs::path app;
    fs::path registry;
    fs::path profile;
};

struct CBenchFolders {
    CBenchFolders()
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
        char pattern[] = "/tmp/varnel-brevant-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        root = pattern;
        // Set on this process and inherited by each child; the offscreen platform lets Qt run
        // without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VARNEL_QUIT_WHEN_SHOWN", "1", 1);
        setenv("VARNEL_MESSAGES", "stderr", 1);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        small = std::make_unique<CBenchProject>(root / "small", 20, 1);
        large = std::make_unique<CBenchProject>(root / "large", 20000, 200);
    }
    ~CBenchFolders()
    {
        small.reset();
        large.reset();
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    std::unique_ptr<CBenchProject> small;
    std::unique_ptr<CBenchProject> large;
};

void BM_BrevantStartToShown(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count. Being
    // static, the folders are built once, outside the timed loop, and removed at program exit.
    static CBenchFolders folders;
    double smallTotal = 0;
    double largeTotal = 0;
    for (auto _ : state) {
        const double small = folders.small->Start();
        const double large = folders.large->Start();
        if (small < 0 || large < 0) {
            // SkipWithError does not leave the loop itself, so the break is needed.
            state.SkipWithError("the program did not start and close cleanly");
            break;
        }
        smallTotal += small;
        largeTotal += large;
        // Only the large start is reported as the iteration's time; the small one shows up in the
        // counters alone.
        state.SetIterationTime(large);
    }
    // Guards the divisions when no start succeeded. For example, 4 iterations totalling 0.8 s
    // small and 1.0 s large give 200 ms, 250 ms and a ratio of 1.25.
    if (state.iterations() > 0 && smallTotal > 0) {
        const double n = static_cast<double>(state.iterations());
        state.counters["small_ms"] = smallTotal / n * 1000.0;
        state.counters["large_ms"] = largeTotal / n * 1000.0;
        state.counters["ratio"] = largeTotal / smallTotal;
    }
}

}  // namespace

// Manual time makes SetIterationTime the source of the result, so the 3 second minimum counts
// large starts only and the real run takes longer.
BENCHMARK(BM_BrevantStartToShown)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

BENCHMARK_MAIN();

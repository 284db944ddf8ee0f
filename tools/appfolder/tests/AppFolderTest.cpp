/*
 * Checks the folder maker from outside: the tests build folders in temporary places and read back
 * modes, settings, registry and database, the last with the sqlite3 shell instead of the code that
 * wrote it. Refusals are tested by their result and by what must remain untouched. Two tests also
 * need VARNEL_STAGE_BIN to name a staged BIN folder, one to inspect its binaries and one to run
 * the installed command.
 */
#include "Golden.h"
#include "AppFolder.h"
#include "FreshAppFolder.h"
#include "IniFile.h"
#include "Registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Keeps the permission bits alone: a regular file's 0100600 gives 0600. The structure starts
// zeroed, so a path that cannot be read gives 0 and fails the comparisons.
unsigned Mode(const fs::path& p)
{
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
}
} // namespace

TEST(AppFolder, FreshFolderHasDatabaseIniFoldersAndRegistry)
{
    // The address given here must replace the seed's value, which the query on ZU_System below
    // confirms.
    CFreshAppFolder app(true, "http://127.0.0.1:8123");
    EXPECT_EQ(Mode(app.DataRoot()), 0700u);
    for (const char* sub : {"Data", "work", "Template", "submit", "Temp", "XML", "ProjectProfile"}) {
        EXPECT_TRUE(fs::is_directory(app.DataRoot() / sub)) << sub;
        EXPECT_EQ(Mode(app.DataRoot() / sub), 0700u) << sub;
    }
    EXPECT_EQ(Mode(app.Database()), 0600u);
    // The project import's stylesheet, as data/ holds it.
    EXPECT_EQ(ReadFile(app.DataRoot() / "XML" / "MasterProfile.XSLT"), ReadFile(SourcePath("data/MasterProfile.XSLT")));

    std::string out;
    ASSERT_EQ(RunCommand({"sqlite3", app.Database().string(), "PRAGMA integrity_check;"}, &out), 0);
    EXPECT_EQ(out, "ok\n");
    ASSERT_EQ(RunCommand({"sqlite3", app.Database().string(),
                          "SELECT ITEM_VALUE FROM ZU_System WHERE ITEM='UD_SERVER_INFO_WITHPROTOCOL';"},
                         &out),
              0);
    EXPECT_EQ(out, "http://127.0.0.1:8123\n");
    ASSERT_EQ(RunCommand({"sqlite3", app.Database().string(), "SELECT count(*) FROM ZU_UserAccount;"}, &out), 0);
    // The count shows two things: the schema made the table, and the seed put no account in it.
    EXPECT_EQ(out, "0\n");

    CIniFile ini(app.IniFile());
    // The file is written with "Database" and "Type", so this also holds the lookup to ignoring
    // case.
    EXPECT_EQ(ini.GetString("database", "type", ""), "Access_2000");
    // The signer's settings trust no authority yet.
    CIniFile netrust(app.Bin() / "Netrust.ini");
    EXPECT_TRUE(netrust.HasSection("Netrust"));
    // The name TrustAnchors does occur in the file, but in a comment line, which must not be read
    // as a key.
    EXPECT_FALSE(netrust.GetRawValue("Netrust", "TrustAnchors").has_value());
    // CreateAppFolder sets no mode on this file itself, so the check rests on WriteFileAtomically.
    EXPECT_EQ(Mode(app.Bin() / "Netrust.ini"), 0600u);

    CRegistry registry(app.RegistryFile());
    std::string path;
    ASSERT_TRUE(registry.GetString("SOFTWARE\\VARNEL\\VERSION_2", "Path", path));
    EXPECT_EQ(path, app.Path().string());
}

TEST(AppFolder, XmlFolderHoldsThePropertiesPagesAndStylesheets)
{
    CFreshAppFolder app;
    const fs::path xml = app.DataRoot() / "XML";
    for (const char* page : {"index.htm", "Project.html", "Sidemoor.html", "ProjectFolder.html", "ProjectDoc.html",
                             "SubmissionProject.html", "SubmissionSidemoor.html", "Submission.html",
                             "Correspondence.html", "SubmissionFolder.html", "SubmissionDoc.html"})
        EXPECT_TRUE(fs::is_regular_file(xml / page)) << page;
    // The stylesheets are well formed, and none lets a value through unescaped.
    for (const char* sheet : {"ProjectFolder.xslt", "SubmissionFolder.xslt", "ProjectDoc.xslt", "SubmissionDoc.xslt",
                              "Submission.xslt", "Correspondence.xslt", "ZU_Project.xsl"}) {
        SCOPED_TRACE(sheet);
        ASSERT_TRUE(fs::is_regular_file(xml / sheet));
        // xmllint exits with 0 when the file parses, and --noout keeps it from printing the
        // document.
        EXPECT_EQ(RunCommand({"xmllint", "--noout", (xml / sheet).string()}, nullptr), 0);
        std::string out;
        // grep exits with 1 when nothing matches, which is the wanted case, so the printed count
        // is tested and not the exit code.
        RunCommand({"grep", "-c", "disable-output-escaping", (xml / sheet).string()}, &out);
        EXPECT_EQ(out, "0\n");
        EXPECT_EQ(Mode(xml / sheet), 0600u);
    }
}

TEST(AppFolder, RefusesAFolderThatHoldsFiles)
{
    CTempDir tmp;
    WriteFile(tmp / "app/keep.txt", "mine");
    std::string error;
    CAppFolderOptions options;
    // Keeps the user's real registry file out of reach should the call succeed against
    // expectation.
    options.registryFile = tmp / "reg.ini";
    EXPECT_FALSE(CreateAppFolder(tmp / "app", options, &error));
    EXPECT_EQ(ReadFile(tmp / "app/keep.txt"), "mine");
}

// Every program and library of the staged BIN folder finds the suite's
// libraries beside itself and nowhere else: its run path is exactly $ORIGIN.
// Anything more (the build's folders, an empty entry that stands for the
// current folder) would let a library planted where the user starts a program
// be loaded in place of ours.
TEST(AppFolder, StagedBinariesRunPathIsTheirOwnFolderOnly)
{
    const char* stage = std::getenv("VARNEL_STAGE_BIN");
    ASSERT_NE(stage, nullptr);
    int nBinaries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(stage)) {
        // is_regular_file follows links, so the second test is needed to leave out aliases of a
        // binary already covered.
        if (!entry.is_regular_file() || entry.is_symlink())
            continue;
        std::string magic = ReadFile(entry.path()).substr(0, 4);
        // The literal is split because "E" is a hexadecimal digit and would otherwise become part
        // of the \x7f escape.
        if (magic != "\x7f" "ELF")
            continue;
        ++nBinaries;
        std::string dynamic;
        ASSERT_EQ(RunCommand({"readelf", "-d", "-W", entry.path().string()}, &dynamic), 0) << entry.path();
        std::vector<std::string> paths;
        std::istringstream lines(dynamic);
        for (std::string line; std::getline(lines, line);) {
            // Both tags are collected, since either one adds folders to the library search.
            if (line.find("(RUNPATH)") == std::string::npos && line.find("(RPATH)") == std::string::npos)
                continue;
            const std::size_t open = line.find('[');
            const std::size_t close = line.rfind(']');
            ASSERT_TRUE(open != std::string::npos && close > open) << line;
            // Takes the text between the brackets: a line ending in "[$ORIGIN:/x]" gives
            // "$ORIGIN:/x", which fails the comparison below.
            paths.push_back(line.substr(open + 1, close - open - 1));
        }
        // Comparing the whole list also fails a binary with no run path and one that has two
        // entries.
        EXPECT_EQ(paths, std::vector<std::string>{"$ORIGIN"}) << entry.path();
    }
    // Without a lower bound, a stage holding no binaries would pass with nothing checked.
    EXPECT_GE(nBinaries, 3);
}

TEST(AppFolder, CommandLineIsParsedStrictly)
{
    // The last four fields are the expected results and are compared just for accepted lines;
    // refused ones leave them empty.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string app, bin, server, registry;
    } cases[] = {
        {{"/a"}, true, "/a", "", "", ""},
        {{"/a", "/stage/BIN", "--server", "http://127.0.0.1:1", "--registry", "/r.ini"}, true, "/a", "/stage/BIN",
         "http://127.0.0.1:1", "/r.ini"},
        {{"--", "-odd"}, true, "-odd", "", "", ""},
        {{"--help"}, false, "", "", "", ""},
        {{"-h", "/a"}, false, "", "", "", ""},
        {{"/a", "--verbose"}, false, "", "", "", ""},
        {{"--server"}, false, "", "", "", ""},
        {{"/a", "--registry"}, false, "", "", "", ""},
        {{"/a", "--registry", ""}, false, "", "", "", ""},
        {{}, false, "", "", "", ""},
        {{"/a", "/b", "/c"}, false, "", "", "", ""},
    };
    for (const Case& c : cases) {
        std::filesystem::path app;
        CAppFolderOptions options;
        std::string error;
        const bool ok = ParseMakeAppFolderArgs(c.args, app, options, &error);
        EXPECT_EQ(ok, c.ok) << (c.args.empty() ? "(none)" : c.args.front()) << ": " << error;
        // A line accepted against expectation ends here too: its error is empty, which adds a
        // second failure, and its results are not compared.
        if (!ok || !c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(app, c.app);
        EXPECT_EQ(options.binSource, c.bin);
        EXPECT_EQ(options.serverAddress, c.server);
        EXPECT_EQ(options.registryFile, c.registry);
    }

    // The program itself: an unknown option writes nothing, in the folder it
    // was started from nor in the registry file.
    CTempDir tmp;
    const fs::path old = fs::current_path();
    // A folder made by mistake from "--help" would be relative, so it would land in this empty
    // folder and be seen.
    fs::current_path(tmp.Path());
    const char* stage = std::getenv("VARNEL_STAGE_BIN");
    ASSERT_NE(stage, nullptr);
    const std::string registry = (tmp / "reg.ini").string();
    // The registry file is placed in the same temporary folder, so the one emptiness check at the
    // end covers both kinds of stray output.
    setenv("VARNEL_REGISTRY", registry.c_str(), 1);
    std::string output;
    const int rc = RunCommand({(fs::path(stage) / "varnel-mkappfolder").string(), "--help"}, &output);
    unsetenv("VARNEL_REGISTRY");
    fs::current_path(old);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(output.find("usage: varnel-mkappfolder"), std::string::npos) << output;
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
}

TEST(AppFolder, RefusesATargetOthersCouldHavePreparedAndFailsOnAModeItCannotSet)
{
    CTempDir tmp;
    CAppFolderOptions options;
    options.registryFile = tmp / "reg.ini";
    // Each folder is empty, so the refusal must come from its mode or owner, and the reason text
    // tells which check caught it.
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        const char* reason;
    } cases[] = {
        {"writable by all", 0777, ::geteuid(), "may be written by other users"},
        {"writable by the group", 0770, ::geteuid(), "may be written by other users"},
        {"another user's", 0700, 65534, "belongs to another user"},
    };
    for (const Case& c : cases) {
        const fs::path app = tmp / c.name;
        // The mode is set by a separate chmod because the umask would take bits such as group
        // write away at creation.
        fs::create_directory(app);
        ::chmod(app.c_str(), c.mode);
        // A group of -1 leaves the group unchanged.
        if (c.owner != ::geteuid() && ::chown(app.c_str(), c.owner, static_cast<gid_t>(-1)) != 0)
            continue;  // not root: another owner cannot be made here
        std::string error;
        EXPECT_FALSE(CreateAppFolder(app, options, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Shows that the refusal comes before the first folder is made inside the target.
        EXPECT_TRUE(fs::is_empty(app)) << c.name;
        EXPECT_FALSE(fs::exists(options.registryFile)) << c.name;
    }
    // An empty folder of the user's own, closed to others, is taken.
    fs::create_directory(tmp / "mine");
    ::chmod((tmp / "mine").c_str(), 0755);
    std::string error;
    EXPECT_TRUE(CreateAppFolder(tmp / "mine", options, &error)) << error;
    // Starting from 0755 shows that an accepted folder is narrowed and does not just keep its
    // mode.
    EXPECT_EQ(Mode(tmp / "mine"), 0700u);
}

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
unsigned Mode(const fs::path& p)
{
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
}
} // namespace

TEST(AppFolder, FreshFolderHasDatabaseIniFoldersAndRegistry)
{
    CFreshAppFolder app(false, "http://127.0.0.1:8123");
    EXPECT_EQ(Mode(app.DataRoot()), 0700u);
    for (const char* sub : {"Data", "work", "Template", "submit", "Temp", "XML", "ProjectProfile"}) {
        EXPECT_TRUE(fs::is_directory(app.DataRoot() / sub)) << sub;
        EXPECT_EQ(Mode(app.DataRoot() / sub), 0700u) << sub;
    }
    EXPECT_EQ(Mode(app.Database()), 0600u);

    std::string out;
    ASSERT_EQ(RunCommand({"sqlite3", app.Database().string(), "PRAGMA integrity_check;"}, &out), 0);
    EXPECT_EQ(out, "ok\n");
    ASSERT_EQ(RunCommand({"sqlite3", app.Database().string(),
                          "SELECT ITEM_VALUE FROM ZU_System WHERE ITEM='UD_SERVER_INFO_WITHPROTOCOL';"},
                         &out),
              0);
    EXPECT_EQ(out, "http://127.0.0.1:8123\n");
    ASSERT_EQ(RunCommand({"sqlite3", app.Database().string(), "SELECT count(*) FROM ZU_UserAccount;"}, &out), 0);
    EXPECT_EQ(out, "0\n");

    CIniFile ini(app.IniFile());
    EXPECT_EQ(ini.GetString("database", "type", ""), "Access_2000");

    CRegistry registry(app.RegistryFile());
    std::string path;
    ASSERT_TRUE(registry.GetString("SOFTWARE\\VARNEL\\VERSION_2", "Path", path));
    EXPECT_EQ(path, app.Path().string());
}

TEST(AppFolder, RefusesAFolderThatHoldsFiles)
{
    CTempDir tmp;
    WriteFile(tmp / "app/keep.txt", "mine");
    std::string error;
    CAppFolderOptions options;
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
        if (!entry.is_regular_file() || entry.is_symlink())
            continue;
        std::string magic = ReadFile(entry.path()).substr(0, 4);
        if (magic != "\x7f" "ELF")
            continue;
        ++nBinaries;
        std::string dynamic;
        ASSERT_EQ(RunCommand({"readelf", "-d", "-W", entry.path().string()}, &dynamic), 0) << entry.path();
        std::vector<std::string> paths;
        std::istringstream lines(dynamic);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("(RUNPATH)") == std::string::npos && line.find("(RPATH)") == std::string::npos)
                continue;
            const std::size_t open = line.find('[');
            const std::size_t close = line.rfind(']');
            ASSERT_TRUE(open != std::string::npos && close > open) << line;
            paths.push_back(line.substr(open + 1, close - open - 1));
        }
        EXPECT_EQ(paths, std::vector<std::string>{"$ORIGIN"}) << entry.path();
    }
    EXPECT_GE(nBinaries, 3);
}

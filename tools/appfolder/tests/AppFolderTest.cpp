#include "AppFolder.h"
#include "FreshAppFolder.h"
#include "IniFile.h"
#include "Registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    // The signer's settings trust no authority yet.
    CIniFile netrust(app.Bin() / "Netrust.ini");
    EXPECT_TRUE(netrust.HasSection("Netrust"));
    EXPECT_FALSE(netrust.GetRawValue("Netrust", "TrustAnchors").has_value());
    EXPECT_EQ(Mode(app.Bin() / "Netrust.ini"), 0600u);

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

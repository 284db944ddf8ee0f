/*
 * Checks registry keys and values kept in ini files, through the key-level CRegKey and the
 * store-level CRegistry. Nearly all cases work in a CTempDir of their own; some write the ini text
 * by hand to test the reader, others write through the API and read back through a second object
 * or as raw file text. The environment case swaps process-wide variables, so it relies on
 * CEnvGuard to restore them when each scope ends.
 */
#include "Registry.h"

#include "TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Sets or clears an environment variable for one test and puts it back.
class CEnvGuard {
public:
    // Keeps the name pointer, not a copy, so the name must outlive the guard; the string literals
    // used here do. A null value means the variable is unset for the guard's lifetime.
    CEnvGuard(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            // Copied before the change below, since setenv or unsetenv may invalidate the text
            // getenv returned.
            m_old = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~CEnvGuard()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    // Tells a variable that was unset from one that was set but empty; the two are restored
    // differently.
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST(Registry, KeyMissingIsNotValueMissing)
{
    CTempDir dir;
    CRegKey absentStore(dir / "none.ini");
    EXPECT_FALSE(absentStore.Open(VARNEL_REG_KEY));

    WriteFile(dir / "reg.ini", "[SOFTWARE\\OTHER]\nPath=x\n");
    CRegKey key(dir / "reg.ini");
    EXPECT_FALSE(key.Open(VARNEL_REG_KEY));
    EXPECT_FALSE(key.IsOpen());

    // The same key object is opened again after the file changed, so Open has to look at the new
    // content. The section is in lower case to show that key names match without regard to case.
    WriteFile(dir / "reg.ini", "[software\\varnel\\version_2]\nOther=1\n");
    ASSERT_TRUE(key.Open(VARNEL_REG_KEY));
    std::string path;
    std::uint32_t flag = 0;
    EXPECT_FALSE(key.QueryString(VARNEL_REG_PATH, path));
    EXPECT_FALSE(key.QueryDword(VARNEL_REG_OUTOFDATEFLAG, flag));
}

TEST(Registry, StringAndDwordRoundTrip)
{
    CTempDir dir;
    const auto store = dir / "cfg" / "VARNEL" / "VERSION_2.ini";
    CRegKey key(store);
    ASSERT_TRUE(key.Create(VARNEL_REG_KEY));
    ASSERT_TRUE(key.SetString(VARNEL_REG_PATH, "/home/user/My Varnel"));
    // A string that looks like a stored dword must come back as a string, so the store has to keep
    // the two apart.
    ASSERT_TRUE(key.SetString("Tricky", "dword:00000001"));
    ASSERT_TRUE(key.SetDword(VARNEL_REG_OUTOFDATEFLAG, 2));
    // The largest 32-bit value; a reader going through a signed 32-bit type would lose it.
    ASSERT_TRUE(key.SetDword("Max", 0xFFFFFFFFu));

    CRegKey again(store);
    ASSERT_TRUE(again.Open("Software\\Varnel\\Version_2"));
    std::string text;
    std::uint32_t value = 0;
    EXPECT_TRUE(again.QueryString("path", text));
    EXPECT_EQ(text, "/home/user/My Varnel");
    EXPECT_TRUE(again.QueryString("Tricky", text));
    EXPECT_EQ(text, "dword:00000001");
    EXPECT_TRUE(again.QueryDword(VARNEL_REG_OUTOFDATEFLAG, value));
    EXPECT_EQ(value, 2u);
    EXPECT_TRUE(again.QueryDword("Max", value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
    // A value of the other type does not read.
    EXPECT_FALSE(again.QueryDword(VARNEL_REG_PATH, value));
    EXPECT_FALSE(again.QueryString(VARNEL_REG_OUTOFDATEFLAG, text));

    ASSERT_TRUE(again.SetDword(VARNEL_REG_OUTOFDATEFLAG, 0));
    // The write went through the other object, so an open key must not answer from values it read
    // earlier.
    EXPECT_TRUE(key.QueryDword(VARNEL_REG_OUTOFDATEFLAG, value));
    EXPECT_EQ(value, 0u);

    struct stat st {};
    ASSERT_EQ(::stat(store.c_str(), &st), 0);
    // The mask keeps the nine permission bits: the file is for its owner alone, and so is the
    // folder made for it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(store.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Registry, ReadsHandWrittenValues)
{
    CTempDir dir;
    WriteFile(dir / "reg.ini",
              "[SOFTWARE\\VARNEL\\VERSION_2]\nPath=/opt/varnel\nOUTOFDATEFLAG=DWORD:0000000A\nBad=dword:xyz\n");
    CRegKey key(dir / "reg.ini");
    ASSERT_TRUE(key.Open(VARNEL_REG_KEY));
    std::string text;
    std::uint32_t value = 0;
    EXPECT_TRUE(key.QueryString(VARNEL_REG_PATH, text));
    EXPECT_EQ(text, "/opt/varnel");
    EXPECT_TRUE(key.QueryDword(VARNEL_REG_OUTOFDATEFLAG, value));
    // The digits are hexadecimal, so 0000000A reads as 10, and the prefix is accepted in upper
    // case.
    EXPECT_EQ(value, 10u);
    EXPECT_FALSE(key.QueryDword("Bad", value));
    // A malformed dword is not handed out as plain text either.
    EXPECT_FALSE(key.QueryString("Bad", text));
}

TEST(Registry, ClosedKeyNeitherReadsNorWrites)
{
    CTempDir dir;
    CRegKey key(dir / "reg.ini");
    std::string text;
    EXPECT_FALSE(key.SetString(VARNEL_REG_PATH, "x"));
    EXPECT_FALSE(key.QueryString(VARNEL_REG_PATH, text));
    // The refused write must not leave an empty store behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "reg.ini"));
}

TEST(Registry, StoreFollowsTheEnvironment)
{
    {
        CEnvGuard env("VARNEL_REGISTRY", "/tmp/elsewhere/reg.ini");
        EXPECT_EQ(CRegistry::DefaultFile(), "/tmp/elsewhere/reg.ini");
    }
    CEnvGuard env("VARNEL_REGISTRY", nullptr);
    CEnvGuard home("HOME", "/home/someone");
    EXPECT_EQ(CRegistry::DefaultFile(), "/home/someone/.config/VARNEL/VERSION_2.ini");

    CTempDir dir;
    WriteFile(dir / "reg.ini", "[SOFTWARE\\VARNEL\\VERSION_2]\nPath=/x\n");
    // Guards nest: this one puts back the unset state made above, then the earlier guard restores
    // what the process started with.
    CEnvGuard env2("VARNEL_REGISTRY", (dir / "reg.ini").c_str());
    CRegKey key;
    EXPECT_TRUE(key.Open(VARNEL_REG_KEY));
    EXPECT_EQ(key.StorePath(), dir / "reg.ini");
}

TEST(Registry, StoreLevelAccessCreatesTheKeyOnWrite)
{
    CTempDir dir;
    CRegistry registry(dir / "VARNEL" / "reg.ini");
    std::string text;
    EXPECT_FALSE(registry.HasKey(VARNEL_REG_KEY));
    EXPECT_FALSE(registry.GetString(VARNEL_REG_KEY, VARNEL_REG_PATH, text));
    ASSERT_TRUE(registry.SetString(VARNEL_REG_KEY, VARNEL_REG_PATH, "/srv/app"));
    EXPECT_TRUE(registry.HasKey("software\\varnel\\version_2"));
    EXPECT_TRUE(registry.GetString(VARNEL_REG_KEY, "PATH", text));
    EXPECT_EQ(text, "/srv/app");
    // Compares the whole file: strings are stored in quotes, and the lookups in another case left
    // the stored spelling alone.
    EXPECT_EQ(ReadFile(dir / "VARNEL" / "reg.ini"), "[SOFTWARE\\VARNEL\\VERSION_2]\nPath=\"/srv/app\"\n");
}

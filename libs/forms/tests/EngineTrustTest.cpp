// What the forms engine's search is given to load, asked between the check and
// the load: the library that was checked, whatever is renamed over its name
// meanwhile; and nothing when the local database cannot be read.

#include "EngineTrust.h"
#include "FileDigest.h"
#include "FormsTestSupport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace fs = std::filesystem;

namespace {

using PFN_TrustedCheckVersion = int (*)(unsigned long, char*, unsigned long);

std::string TrustedDigest(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string digest = fd >= 0 ? GetFileDigest(fd) : std::string();
    if (fd >= 0)
        ::close(fd);
    return digest;
}

class EngineTrustTest : public CFormsTest {
protected:
    fs::path Bin() const { return m_app->Bin(); }
    // A copy of the library at BIN/name, recorded as a verified code file's.
    void PlaceVerified(const std::string& name, const fs::path& source)
    {
        fs::remove(Bin() / name);
        fs::copy_file(source, Bin() / name);
        Execute("CREATE TABLE IF NOT EXISTS ZU_VerifiedCodeFile "
                "(PLACE TEXT NOT NULL PRIMARY KEY, SHA256 TEXT NOT NULL, LAST_UPDATE TEXT)");
        Execute("INSERT OR REPLACE INTO ZU_VerifiedCodeFile (PLACE, SHA256) VALUES (?, ?)",
                {"BIN/" + name, TrustedDigest(source)});
    }

    CTempDir m_outside;
};

} // namespace

// A verified library is loaded from the file that was hashed, and the loader
// names it by a path to that file for as long as it is loaded.
TEST_F(EngineTrustTest, WhatWasCheckedIsWhatLoads)
{
    const fs::path unverified = m_outside / "unverified.so";
    fs::copy_file(REFUSING_ENGINE, unverified);
    const fs::path place = Bin() / "libifs99.so";
    const struct {
        const char* name;
        std::function<void()> replace;  // what happens between the check and the load
    } cases[] = {
        {"nothing", [] {}},
        {"an unverified library renamed over its name",
         [&] {
             fs::copy_file(unverified, Bin() / "incoming.so");
             fs::rename(Bin() / "incoming.so", place);
         }},
        {"its name removed", [&] { fs::remove(place); }},
        {"a link to an unverified library in its place",
         [&] {
             fs::remove(place);
             fs::create_symlink(unverified, place);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceVerified("libifs99.so", STRAY_ENGINE);
        struct stat checked {};
        ASSERT_EQ(::stat(place.c_str(), &checked), 0);
        formsapi::CEngineTrust trust(m_app->Path());
        formsapi::CEngineLibrary library = trust.Loadable("libifs99.so");
        ASSERT_FALSE(library.IsEmpty());
        c.replace();

        void* handle = library.Load();
        ASSERT_NE(handle, nullptr) << dlerror();
        auto check = reinterpret_cast<PFN_TrustedCheckVersion>(::dlsym(handle, "IFSCheckVersion"));
        ASSERT_NE(check, nullptr);
        // The verified library serves every version; the other one refuses.
        char answer[128] = "";
        EXPECT_EQ(check(0x04031300UL, answer, sizeof answer), 0) << answer;
        Dl_info info {};
        ASSERT_NE(::dladdr(reinterpret_cast<void*>(check), &info), 0);
        struct stat named {};
        ASSERT_EQ(::stat(info.dli_fname, &named), 0) << info.dli_fname;
        EXPECT_EQ(named.st_dev, checked.st_dev);
        EXPECT_EQ(named.st_ino, checked.st_ino);
        library.Unload(handle);
        fs::remove(place);
    }
}

// Whether a code file took the suite's engine's name is not known when the
// local database cannot be read: then the file of that name is not loaded.
TEST_F(EngineTrustTest, WithoutAReadableDatabaseNothingIsLoaded)
{
    const struct {
        const char* name;
        std::function<void(const fs::path& database)> arrange;
        bool bLoaded;
    } cases[] = {
        {"a readable database without a code file of that name", [](const fs::path&) {}, true},
        {"no database", [](const fs::path& database) { fs::remove(database); }, false},
        {"a file that is no database", [](const fs::path& database) { WriteFile(database, std::string(4096, 'x')); },
         false},
        {"no code-file table", [this](const fs::path&) { Execute("DROP TABLE ZU_CodeFile"); }, false},
        {"a verified table that cannot be asked",
         [this](const fs::path&) { Execute("CREATE TABLE ZU_VerifiedCodeFile (NAME TEXT)"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_app = std::make_unique<CFreshAppFolder>(true);
        // A library a code file placed under the suite's engine's name.
        fs::remove(Bin() / formsapi::SUITE_ENGINE);
        fs::copy_file(STRAY_ENGINE, Bin() / formsapi::SUITE_ENGINE);
        c.arrange(m_app->Database());
        formsapi::CEngineTrust trust(m_app->Path());
        const formsapi::CEngineLibrary library = trust.Loadable(formsapi::SUITE_ENGINE);
        EXPECT_EQ(library.LoadName(), c.bLoaded ? (Bin() / formsapi::SUITE_ENGINE).string() : std::string());
    }
}

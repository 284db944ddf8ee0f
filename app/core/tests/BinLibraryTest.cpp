// The libraries that only some commands need are opened at their first use:
// from the BIN folder of the registry's "Path", or the copy the process
// already holds under the same name.
#include "BinLibrary.h"
#include "FreshAppFolder.h"
#include "Golden.h"
#include "LVSDK.h"
#include "Registry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {
// The contacts control's class table: no test of this program loads that library.
constexpr char kContactsSymbol[] = "_ZTV19CVarnelContactsCtrl";
}  // namespace

TEST(BinLibrary, OpensFromTheApplicationsBinOrTakesTheLoadedCopy)
{
    CFreshAppFolder app(true);

    // Not in the process yet: opened from the folder's BIN by its path.
    void* pCheck = FindBinLibrarySymbol("libVetora.so", "PreLVSubmChk");
    ASSERT_NE(pCheck, nullptr);
    Dl_info info {};
    ASSERT_NE(::dladdr(pCheck, &info), 0);
    EXPECT_EQ(fs::path(info.dli_fname).parent_path(), app.Bin());

    // The login library this test program links: that copy, not a second one
    // (its status and login state would be its own).
    EXPECT_EQ(VARNEL_BIN_EXPORT(LVSDK_LIBRARY_FILE, ZU_LoginToServer), &ZU_LoginToServer);

    // A missing export or library, and a name that is not a file of BIN
    // itself (though it names one).
    struct Case {
        const char* file;
        const char* symbol;
    } missing[] = {
        {"libVetora.so", "NoSuchExport"},
        {"libNoSuchLibrary.so", "PreLVSubmChk"},
        {"../BIN/libifs44.so", "IFSCheckVersion"},
        {"", "IFSCheckVersion"},
    };
    for (const Case& c : missing)
        EXPECT_EQ(FindBinLibrarySymbol(c.file, c.symbol), nullptr) << c.file << " " << c.symbol;
}

TEST(BinLibrary, NoLibraryWithoutAnAbsoluteApplicationPath)
{
    CFreshAppFolder app(true);
    CRegistry registry(app.RegistryFile());
    for (const char* path : {"", "relative/app", "../app"}) {
        ASSERT_TRUE(registry.SetString(VARNEL_REG_KEY, VARNEL_REG_PATH, path));
        EXPECT_EQ(FindBinLibrarySymbol("libVarnelContacts.so", kContactsSymbol), nullptr) << path;
    }
    // The same library once the path is the folder's.
    ASSERT_TRUE(registry.SetString(VARNEL_REG_KEY, VARNEL_REG_PATH, app.Path().string()));
    EXPECT_NE(FindBinLibrarySymbol("libVarnelContacts.so", kContactsSymbol), nullptr);
}

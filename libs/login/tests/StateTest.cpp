// The shared login state without a server: bounds, a second process, and a
// fresh state for the first process of a segment.

#include "LVSDK.h"
#include "PasswordProtector.h"
#include "TestSupport.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>

TEST(LoginState, UserIdIsBoundedAndSharedWithASecondProcess)
{
    struct Case {
        std::string stored;
        std::string read;
    };
    const std::vector<Case> cases = {
        {"ALICE", "ALICE"},
        {std::string(60, 'U'), std::string(51, 'U')},
        // A cut never splits a character.
        {std::string(50, 'U') + "\xC3\xA9", std::string(50, 'U')},
        {"", ""},
    };
    for (const Case& c : cases) {
        SetLoginUserID(c.stored.c_str());
        char user[LVSDK_USERID_SIZE];
        GetLoginUserID(user);
        EXPECT_EQ(std::string(user), c.read);
        EXPECT_EQ(RunProbe({"userid"}), c.read + "\n");
    }
}

TEST(LoginState, FirstProcessOfASegmentStartsFromTheInitialValues)
{
    SetLoginUserID("SOMEBODY");
    CFreshAppFolder app;
    // A probe on a segment of its own sees the initial state: no user, "DASTREL".
    const std::string segment = TestSegmentName() + ".other";
    setenv("VARNEL_LVSDK_SHM", segment.c_str(), 1);
    const std::string user = RunProbe({"userid"});
    const std::string info = RunProbe({"dbinfo"});
    setenv("VARNEL_LVSDK_SHM", TestSegmentName().c_str(), 1);
    ::shm_unlink(segment.c_str());
    EXPECT_EQ(user, "\n");
    EXPECT_EQ(info, app.Database().string() + "\n");
    // The segment of this process is untouched.
    EXPECT_EQ(RunProbe({"userid"}), "SOMEBODY\n");
}

TEST(PasswordProtection, OnlyTheUsersOwnKeyFileProtectsAndReveals)
{
    CTempDir tmp;
    const std::string saved = std::getenv("VARNEL_LVSDK_KEYFILE");
    auto useKeyFile = [](const std::filesystem::path& file) { setenv("VARNEL_LVSDK_KEYFILE", file.c_str(), 1); };

    // A new key file is made for the user alone.
    useKeyFile(tmp / "config/VARNEL/LVSDK.key");
    const SProtectedPassword form = CPasswordProtector::Protect("p&ss=w%rd");
    EXPECT_EQ(form.nLength, 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(form.abCipher), 9).find("p&ss"), std::string::npos);
    EXPECT_EQ(CPasswordProtector::Reveal(form), "p&ss=w%rd");
    struct stat st {};
    ASSERT_EQ(::stat((tmp / "config/VARNEL/LVSDK.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((tmp / "config/VARNEL").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A changed byte, or another key, reveals nothing.
    SProtectedPassword changed = form;
    changed.abCipher[0] ^= 1;
    EXPECT_EQ(CPasswordProtector::Reveal(changed), "");
    useKeyFile(tmp / "other.key");
    EXPECT_EQ(CPasswordProtector::Reveal(form), "");

    // A key file that others may read is not used: the password is not kept.
    WriteFile(tmp / "open.key", std::string(32, 'k'));
    ::chmod((tmp / "open.key").c_str(), 0644);
    useKeyFile(tmp / "open.key");
    EXPECT_EQ(CPasswordProtector::Protect("secret").nLength, 0);

    // Empty stays empty; a long one is cut to 99 bytes.
    useKeyFile(tmp / "config/VARNEL/LVSDK.key");
    EXPECT_EQ(CPasswordProtector::Protect("").nLength, 0);
    EXPECT_EQ(CPasswordProtector::Reveal(CPasswordProtector::Protect(std::string(120, 'p'))), std::string(99, 'p'));

    setenv("VARNEL_LVSDK_KEYFILE", saved.c_str(), 1);
}

TEST(LoginState, ForkedChildThatEndsLeavesTheStateAlone)
{
    SetLoginUserID("PARENT");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
#ifdef __SANITIZE_ADDRESS__
        __lsan_disable();  // the child's copy of the parent's heap is no leak
#endif
        std::exit(0);  // runs the library's exit handlers in the child
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    char user[LVSDK_USERID_SIZE];
    GetLoginUserID(user);
    EXPECT_STREQ(user, "PARENT");
    EXPECT_EQ(RunProbe({"userid"}), "PARENT\n");
}

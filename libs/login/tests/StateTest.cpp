// The shared login state without a server: bounds, a second process, and a
// fresh state for the first process of a segment.

#include "LVSDK.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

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

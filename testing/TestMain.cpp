// The main of every test program: the environment the tests rely on, unless the
// caller set it, then GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("VARNEL_STAGE_BIN", VARNEL_TEST_STAGE_BIN, 0);
    setenv("VARNEL_SOURCE_DIR", VARNEL_TEST_SOURCE_DIR, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

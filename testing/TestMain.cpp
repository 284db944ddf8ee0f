// The main of every test program: the environment the tests rely on, unless the
// caller set it, then GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

// Leaks inside system libraries that widget tests load (not ours to free). Weak, so a
// test program with suppressions of its own keeps them.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// The sanitizer's own record of dynamic TLS guesses an old glibc layout for a
// block that happens to start 16 bytes into a page and then reads a made-up
// range at the leak check ("Tracer caught signal 11"). Without that record the
// blocks are still found, as heap reachable from the thread's TLS vector.
extern "C" __attribute__((weak, used)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("VARNEL_STAGE_BIN", VARNEL_TEST_STAGE_BIN, 0);
    setenv("VARNEL_SOURCE_DIR", VARNEL_TEST_SOURCE_DIR, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

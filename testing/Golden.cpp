/*
 * Finds test data in the source tree and checks produced text against it, first as whole strings
 * and then, on a mismatch, line by line to name the spot.
 */
#include <gtest/gtest.h>

#include "Golden.h"
#include "TempDir.h"

#include <cstdlib>
#include <sstream>

std::filesystem::path SourcePath(const std::string& relative)
{
    const char* root = std::getenv("VARNEL_SOURCE_DIR");
    return std::filesystem::path(root != nullptr ? root : ".") / relative;
}

::testing::AssertionResult MatchesGolden(const std::string& actual, const std::filesystem::path& golden)
{
    if (!std::filesystem::exists(golden))
        return ::testing::AssertionFailure() << "no golden file " << golden;
    const std::string expected = ReadFile(golden);
    if (expected == actual)
        return ::testing::AssertionSuccess();
    std::istringstream a(actual), e(expected);
    std::string la, le;
    int line = 1;
    while (true) {
        const bool ga = static_cast<bool>(std::getline(a, la));
        const bool ge = static_cast<bool>(std::getline(e, le));
        if (!ga && !ge)
            break;
        // A side that runs out of lines first counts as a difference at the first line it lacks.
        if (!ga || !ge || la != le)
            return ::testing::AssertionFailure() << golden << " differs at line " << line << "\n  expected: " << le
                                                 << "\n  actual:   " << la;
        ++line;
    }
    // Reached when every pair of lines matched although the strings differ: getline drops the
    // newline, so "a\n" against "a" ends here.
    return ::testing::AssertionFailure() << golden << " differs in line endings or trailing bytes";
}

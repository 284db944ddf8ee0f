/*
 * Checks the character rules on plain names, then the resolved paths against real folders and a
 * link that leads out of the root.
 */
#include "SafePath.h"

#include "TempDir.h"

#include <gtest/gtest.h>

TEST(SafePath, Components)
{
    struct Case { const char* name; bool ok; };
    const Case cases[] = {{"Plan A.pdf", true}, {"", false}, {".", false}, {"..", false}, {"a/b", false},
                          {"a\\b", false},      {"C:x", false}, {"tab\there", false}, {"...", true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSafePathComponent(c.name), c.ok) << c.name;
}

TEST(SafePath, JoinStaysUnderRootThroughLinks)
{
    CTempDir tmp;
    const auto root = tmp.Path() / "root";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(tmp.Path() / "outside");
    std::filesystem::create_directory_symlink(tmp.Path() / "outside", root / "link");
    EXPECT_TRUE(SafeJoin(root, "file.txt").has_value());
    EXPECT_FALSE(SafeJoin(root, "..").has_value());
    // The name itself passes the component check; it is refused because the link resolves to the
    // folder beside the root.
    EXPECT_FALSE(SafeJoin(root, "link").has_value());
    EXPECT_FALSE(IsUnderRoot(root, root / "link" / "x"));
    // Neither folder exists, so a path may be checked before it is created.
    EXPECT_TRUE(IsUnderRoot(root, root / "a" / "b"));
}

#include "AtomicFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

TEST(AtomicFile, WritesThroughALinkAndRefusesABrokenOne)
{
    CTempDir tmp;
    WriteFile(tmp / "real" / "Palodin.Ini", "old");
    fs::create_symlink(tmp / "real" / "Palodin.Ini", tmp / "link.ini");
    ASSERT_TRUE(WriteFileAtomically(tmp / "link.ini", "new"));
    EXPECT_TRUE(fs::is_symlink(tmp / "link.ini"));
    EXPECT_EQ(ReadFile(tmp / "real" / "Palodin.Ini"), "new");

    fs::create_symlink(tmp / "nowhere" / "x.xml", tmp / "broken.xml");
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(tmp / "broken.xml", "lost", &error));
    EXPECT_NE(error.find("broken.xml"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(tmp / "broken.xml"));

    // Nothing but the files themselves is left in the folders.
    std::vector<std::string> names;
    for (const auto& folder : {tmp.Path(), tmp / "real"})
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Palodin.Ini", "broken.xml", "link.ini", "real"}));
}

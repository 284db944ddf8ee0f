/*
 * Runs the atomic write, copy and checked write on real files in a temporary folder. Each test
 * provokes a failure and a success, then looks at the target's content, at the error text and at
 * the names left in the folder. The folder listing matters as much as the content, since a
 * forgotten temporary file would show up only there.
 */
#include "AtomicFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace fs = std::filesystem;

TEST(AtomicFile, WritesThroughALinkAndRefusesABrokenOne)
{
    CTempDir tmp;
    WriteFile(tmp / "real" / "Palodin.Ini", "old");
    fs::create_symlink(tmp / "real" / "Palodin.Ini", tmp / "link.ini");
    ASSERT_TRUE(WriteFileAtomically(tmp / "link.ini", "new"));
    EXPECT_TRUE(fs::is_symlink(tmp / "link.ini"));
    EXPECT_EQ(ReadFile(tmp / "real" / "Palodin.Ini"), "new");

    // The link's target lies in a folder that does not exist, so there is nothing to write through
    // to; the link itself must survive the refusal.
    fs::create_symlink(tmp / "nowhere" / "x.xml", tmp / "broken.xml");
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(tmp / "broken.xml", "lost", &error));
    EXPECT_NE(error.find("broken.xml"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(tmp / "broken.xml"));

    // Nothing but the files themselves is left in the folders.
    std::vector<std::string> names;
    // "real" is listed as an entry of the outer folder and Palodin.Ini as one of the inner, which
    // makes four names; a leftover temporary file would be a fifth.
    for (const auto& folder : {tmp.Path(), tmp / "real"})
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Palodin.Ini", "broken.xml", "link.ini", "real"}));
}

namespace {

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(AtomicFile, CopyReplacesTheTargetOnlyWhenComplete)
{
    CTempDir tmp;
    // 2 MiB, twice the limit set below, so the first copy fails after part of it could be written.
    // The limit's scope ends before the second copy, which needs the full size.
    const std::string big(2 << 20, 'n');
    WriteFile(tmp / "new.pdf", big);
    WriteFile(tmp / "out" / "old.pdf", "old content");
    {
        // A disk that fills up half way through the copy.
        CFileSizeLimit full(1 << 20);
        std::string error;
        EXPECT_FALSE(CopyFileAtomically(tmp / "new.pdf", tmp / "out" / "old.pdf", &error));
        EXPECT_NE(error.find("old.pdf"), std::string::npos) << error;
    }
    EXPECT_EQ(ReadFile(tmp / "out" / "old.pdf"), "old content");
    EXPECT_EQ(Names(tmp / "out"), std::vector<std::string>{"old.pdf"});

    ASSERT_TRUE(CopyFileAtomically(tmp / "new.pdf", tmp / "out" / "old.pdf"));
    EXPECT_EQ(ReadFile(tmp / "out" / "old.pdf"), big);
    struct stat st {};
    ASSERT_EQ(::stat((tmp / "out" / "old.pdf").c_str(), &st), 0);
    // The mask keeps the set-id and sticky bits as well as the permissions, so the mode must be
    // exactly 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A link at the target is replaced by the copy; what it named stays.
    WriteFile(tmp / "elsewhere.txt", "not mine to change");
    fs::create_symlink(tmp / "elsewhere.txt", tmp / "out" / "link.pdf");
    // Unlike WriteFileAtomically, which writes through a link and keeps it, the copy puts a
    // regular file in the link's place.
    ASSERT_TRUE(CopyFileAtomically(tmp / "new.pdf", tmp / "out" / "link.pdf"));
    EXPECT_FALSE(fs::is_symlink(tmp / "out" / "link.pdf"));
    EXPECT_EQ(ReadFile(tmp / "elsewhere.txt"), "not mine to change");

    // Only a regular file is copied.
    EXPECT_FALSE(CopyFileAtomically(tmp / "out", tmp / "out" / "folder.pdf"));
    EXPECT_FALSE(CopyFileAtomically(tmp / "none.pdf", tmp / "out" / "none.pdf"));
    // The same two names as before: the refused copies left neither a target nor a temporary file.
    EXPECT_EQ(Names(tmp / "out"), (std::vector<std::string>{"link.pdf", "old.pdf"}));
}

// A written file that fails its check never takes the old one's place, and
// the check sees exactly the bytes written, in a file of their own.
TEST(AtomicFile, AFileThatFailsItsCheckLeavesTheOldOne)
{
    CTempDir tmp;
    WriteFile(tmp / "form.xfd", "old form");
    std::string seen;
    fs::path checked;
    // Notes what the check was shown and where, then refuses, so that the test can look at both
    // after the temporary file is gone.
    const auto refuse = [&](const fs::path& written, std::string& why) {
        seen = ReadFile(written);
        checked = written;
        why = "does not load again";
        return false;
    };
    std::string error;
    EXPECT_FALSE(WriteFileAtomicallyChecked(tmp / "form.xfd", "broken form", refuse, &error));
    EXPECT_EQ(seen, "broken form");
    EXPECT_NE(checked, tmp / "form.xfd");
    // A file in the target's own folder can be renamed over it in one step; a rename does not work
    // across file systems.
    EXPECT_EQ(checked.parent_path(), tmp.Path());
    EXPECT_NE(error.find("form.xfd"), std::string::npos) << error;
    // The reason set by the check has to reach the caller together with the name of the target.
    EXPECT_NE(error.find("does not load again"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(tmp / "form.xfd"), "old form");
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"form.xfd"});

    const auto accept = [](const fs::path&, std::string&) { return true; };
    ASSERT_TRUE(WriteFileAtomicallyChecked(tmp / "form.xfd", "new form", accept));
    EXPECT_EQ(ReadFile(tmp / "form.xfd"), "new form");
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"form.xfd"});
}

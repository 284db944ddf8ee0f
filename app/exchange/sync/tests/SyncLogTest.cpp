// The sync log: made anew for its user only, texts written exactly through
// its buffer, read back as lines.
#include "sync/SyncLog.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

unsigned Mode(const fs::path& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(SyncLog, MadeAnewAndWrittenExactly)
{
    CTempDir dir;
    const fs::path file = dir / "SyncLog.txt";
    WriteFile(file, "left by an earlier run\n");
    fs::permissions(file, fs::perms(0644));

    CSyncLog log;
    ASSERT_TRUE(log.Create(file));
    EXPECT_EQ(Mode(file), 0600U);
    EXPECT_EQ(fs::file_size(file), 0U);
    log.Write("Synchronization begin\n\n");
    log.Write("Application version checking\n");
    log.Write("\t\tPassed\n");
    log.Write("no line end");
    // Nothing reaches the file before the buffer is full or flushed.
    EXPECT_EQ(fs::file_size(file), 0U);

    // Longer than the buffer, in pieces that straddle it.
    const std::string block(CSyncLog::BufferSize - 7, 'x');
    log.Write(block);
    log.Write("\n");
    log.Write(block + block);
    std::vector<std::string> lines;
    ASSERT_TRUE(log.ReadLines(lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"Synchronization begin", "", "Application version checking",
                                               "\t\tPassed", "no line end" + block, block + block}));
    // Writing goes on at the end after reading.
    log.Write("\nlast\n");
    ASSERT_TRUE(log.Close());
    EXPECT_EQ(ReadFile(file), "Synchronization begin\n\nApplication version checking\n\t\tPassed\nno line end" + block +
                                  "\n" + block + block + "\nlast\n");
}

TEST(SyncLog, ALinkOrAFolderIsNoLog)
{
    CTempDir dir;
    WriteFile(dir / "elsewhere.txt", "keep");
    fs::create_symlink(dir / "elsewhere.txt", dir / "SyncLog.txt");
    CSyncLog log;
    EXPECT_FALSE(log.Create(dir / "SyncLog.txt"));
    EXPECT_EQ(ReadFile(dir / "elsewhere.txt"), "keep");
    fs::create_directory(dir / "folder");
    EXPECT_FALSE(log.Create(dir / "folder"));
    EXPECT_FALSE(log.Create(dir / "missing" / "SyncLog.txt"));
    // Writing to a log that is not open does nothing.
    log.Write("nothing");
    EXPECT_FALSE(log.Flush());
}

} // namespace

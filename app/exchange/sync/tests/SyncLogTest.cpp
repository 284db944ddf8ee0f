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
    log.WriteText(block);
    log.Write("\n");
    log.WriteText(block + block);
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

// A name from the service is written inside a line of the program's own:
// whatever it holds, it stays in that line, escaped as the registration
// program's log escapes.
TEST(SyncLog, NamesCannotAddLinesOrTurnTheText)
{
    const struct {
        const char* name;
        std::string file;    // the code file's name as the service sent it
        std::string logged;  // as the log shows it
    } cases[] = {
        {"line feeds and a made-up line", "x\n    Insert/Update code file :libifs99.so\n",
         "x\\n    Insert/Update code file :libifs99.so\\n"},
        {"a line that begins with its feeds", "\n\nSychronize code files end -- successful",
         "\\n\\nSychronize code files end -- successful"},
        {"a carriage return, a tab and an escape", "a\rb\tc\x1b[2J", "a\\rb\\tc\\x1b[2J"},
        {"a line separator (U+2028)", "a\xe2\x80\xa8" "b", "a\\u2028b"},
        {"a right-to-left override (U+202E)", "\xe2\x80\xae" "os.99sfiibil", "\\u202eos.99sfiibil"},
        {"a byte that is not UTF-8", "a\xff.so", "a\\xff.so"},
        {"a backslash", "a\\b", "a\\\\b"},
        {"a plain name", "libHelper.so", "libHelper.so"},
    };
    CTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSyncLog log;
        ASSERT_TRUE(log.Create(dir / "SyncLog.txt"));
        log.Write("\nSychronize code files begin\n");
        log.Write("    Insert/Update code file :%s\n", c.file.c_str());
        log.Write("Sychronize code files end -- successful\n");
        std::vector<std::string> lines;
        ASSERT_TRUE(log.ReadLines(lines));
        EXPECT_EQ(lines, (std::vector<std::string>{"", "Sychronize code files begin",
                                                   "    Insert/Update code file :" + c.logged,
                                                   "Sychronize code files end -- successful"}));
    }
}

// Numbers and the program's own words take their places as printf puts them.
TEST(SyncLog, ValuesTakeTheirPlacesAsPrintfPutsThem)
{
    CTempDir dir;
    CSyncLog log;
    ASSERT_TRUE(log.Create(dir / "SyncLog.txt"));
    log.Write("    %s folder_checklist_assign: Folder ID=%ld Checklist=%ld\n", "Insert", 102L, -2L);
    log.Write("%d|%5d|%-4d|%03u|%x|%lld|%zu|%.2f|%c|%%|%6s|%-6s|%.3s\n", 7, 42, 1, 5u, 255u, 1LL << 40,
              static_cast<std::size_t>(9), 2.5, 'q', "ab", "cd", "efghi");
    log.Write("no values\n");
    log.Write("    Unable to remove local form: %s\n", "building/a\tb.xfdl");
    std::vector<std::string> lines;
    ASSERT_TRUE(log.ReadLines(lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"    Insert folder_checklist_assign: Folder ID=102 Checklist=-2",
                                               "7|   42|1   |005|ff|1099511627776|9|2.50|q|%|    ab|cd    |efg",
                                               "no values", "    Unable to remove local form: building/a\\tb.xfdl"}));
}

// A "*" width or precision takes a value of its own, so the values after it
// keep their places; a precision cuts the text before it is escaped, so that
// no escape is cut in two.
TEST(SyncLog, StarsTakeTheirValuesAndAPrecisionCutsNoEscape)
{
    CTempDir dir;
    CSyncLog log;
    ASSERT_TRUE(log.Create(dir / "SyncLog.txt"));
    log.Write("%*d|%d\n", 6, 42, 7);
    log.Write("%-*d|%*d|%.*d|%ld\n", 4, 1, -4, 2, 3, 5, 8L);
    log.Write("%.2s|%.3s|%.2s|%.1s|%.0s|%.9s\n", "a\nbc", "\xe2\x80\xa8x", "\xe2\x80\xa8x", "\\n", "\r", "a\tb");
    log.Write("%*s|%-*.*s|%s\n", 6, "a\nb", 5, 2, "\rxyz", "after");
    log.Write("%x|%u|%c|%5.1f|%p\n", -1, 4294967295U, '\n', 2.25, static_cast<const void*>(nullptr));
    std::vector<std::string> lines;
    ASSERT_TRUE(log.ReadLines(lines));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "    42|7",
                         "1   |2   |005|8",
                         "a\\n|\\u2028|\\xe2\\x80|\\\\||a\\tb",
                         "  a\\nb|\\rx  |after",
                         "ffffffff|4294967295|\\n|  2.2|(nil)",
                     }));
}

// What the log cannot write does not compile: a positional argument, %n, a
// wide text, a "*" without its value, a value of another kind or one too many.
namespace fits {
using synclogformat::EValue;
using synclogformat::FormatFits;
static_assert(FormatFits("%*d|%-*.*s|%%|%5.2f|%p", {EValue::Integer, EValue::Integer, EValue::Integer,
                                                     EValue::Integer, EValue::Text, EValue::Floating, EValue::Pointer}));
static_assert(FormatFits("%lu %zu %lld %hhx %Lg", {EValue::Integer, EValue::Integer, EValue::Integer, EValue::Integer,
                                                   EValue::Floating}));
static_assert(!FormatFits("%1$s", {EValue::Text}));
static_assert(!FormatFits("%2$*1$d", {EValue::Integer, EValue::Integer}));
static_assert(!FormatFits("%n", {EValue::Pointer}));
static_assert(!FormatFits("%ls", {EValue::Text}));
static_assert(!FormatFits("%*d", {EValue::Integer}));
static_assert(!FormatFits("%s", {EValue::Integer}));
static_assert(!FormatFits("%d", {EValue::Text}));
static_assert(!FormatFits("%d", {EValue::Integer, EValue::Integer}));
static_assert(!FormatFits("%d %d", {EValue::Integer}));
static_assert(!FormatFits("%5%", {}));
static_assert(!FormatFits("%m", {}));
static_assert(!FormatFits("ends in %", {}));
static_assert(synclogformat::ValueOfType<std::string>() == EValue::Text);
static_assert(synclogformat::ValueOfType<const char*>() == EValue::Text);
static_assert(synclogformat::ValueOfType<char>() == EValue::Integer);
static_assert(synclogformat::ValueOfType<std::vector<int>>() == EValue::Unfit);
}  // namespace fits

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

/*
 * Checks the zip and unzip calls against the command-line tools, against zips built entry by entry
 * with libzip, and against damaged or hostile input. The helpers Unzip and Zip wrap the C-style
 * calls, prefill their buffers to expose missing or excess writes, and return plain values. Each
 * test works in its own temporary folder and compares result codes, exact message texts and what
 * is left on disk. The status log goes to the current folder, so the tests that read it first move
 * there with CCurrentFolder.
 */
#include "MessageTable.h"
#include "SigningTestUtil.h"
#include "Zefsig32.h"
#include "Zip.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <regex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The -1 values mark fields that the call left alone, since 0 is a real result for both.
struct UnzipResult {
    int rc = -1;
    int count = -1;
    std::string list;
    std::string error;
};

// The library is told listSize while the buffer holds 8 bytes more, so a small overrun lands in
// owned memory and is reported by the check on the canary. The zip path is copied because the call
// takes a writable pointer.
UnzipResult Unzip(const fs::path& zip, const std::string& folder, int replace = 1, int listSize = 4096)
{
    std::string z = zip.string();
    std::vector<char> list(static_cast<std::size_t>(listSize) + 8, '\0');
    list[static_cast<std::size_t>(listSize)] = '#'; // a canary just past the buffer
    char error[1000] = "stale";
    UnzipResult r;
    r.rc = DoUnZipEx(z.data(), folder.c_str(), &r.count, list.data(), listSize, replace, error);
    r.list = list.data();
    r.error = error;
    EXPECT_EQ(list[static_cast<std::size_t>(listSize)], '#') << "entry list written past its buffer";
    return r;
}

// Returns the code with the error text. The "stale" seed proves that a success really clears the
// text, as the round-trip test expects.
std::pair<int, std::string> Zip(const std::string& list, const fs::path& zip, int failIfExists = 1)
{
    std::string z = zip.string();
    char error[1000] = "stale";
    const int rc = DoZip(list.c_str(), z.data(), failIfExists, error);
    return {rc, error};
}

// Runs the test body in `folder` as the current folder, and goes back after.
class CCurrentFolder {
public:
    // The old folder is stored before the change, as the initialiser list runs before the body. A
    // relative path used during the object's life resolves against `folder`.
    explicit CCurrentFolder(const fs::path& folder) : m_old(fs::current_path()) { fs::current_path(folder); }
    ~CCurrentFolder() { fs::current_path(m_old); }

private:
    fs::path m_old;
};

} // namespace

TEST(Zip, ZipPassesUnzipTestAndRoundTrips)
{
    CTempDir tmp;
    WriteFile(tmp / "in" / "plan.doc", TestBytes(70000, 1));
    WriteFile(tmp / "in" / "sub" / "notes.txt", "notes\n");
    // The input list separates full paths with '|', the same separator that the unzip side uses in
    // its entry list.
    const std::string list = (tmp / "in" / "plan.doc").string() + "|" + (tmp / "in" / "sub" / "notes.txt").string();
    const auto [rc, error] = Zip(list, tmp / "pack");
    ASSERT_EQ(rc, 0) << error;
    EXPECT_EQ(error, "");
    ASSERT_TRUE(fs::exists(tmp / "pack.ZIP")); // ".ZIP" is appended
    std::string output;
    EXPECT_EQ(RunCommand({"unzip", "-t", (tmp / "pack.ZIP").string()}, &output), 0) << output;
    EXPECT_EQ(RunCommand({"unzip", "-Z1", (tmp / "pack.ZIP").string()}, &output), 0);
    // The folder "sub" is dropped from the entry name, so sources from different folders end up
    // side by side.
    EXPECT_EQ(output, "plan.doc\nnotes.txt\n"); // plain names, one entry per file

    const UnzipResult r = Unzip(tmp / "pack.ZIP", (tmp / "out").string());
    ASSERT_EQ(r.rc, 0) << r.error;
    // A successful unzip also writes a message, unlike a successful zip, which leaves the text
    // empty.
    EXPECT_EQ(r.error, "I9000 - Zip files successfully.");
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.list, (tmp / "out" / "plan.doc").string() + "|" + (tmp / "out" / "notes.txt").string());
    EXPECT_EQ(ReadFile(tmp / "out" / "plan.doc"), TestBytes(70000, 1));
    EXPECT_EQ(ReadFile(tmp / "out" / "notes.txt"), "notes\n");
}

// Every entry is deflated at zip(1)'s default level, as `unzip -Zv` reads it
// from the entry's flags: "normal", not the "maximum" of level 9.
TEST(Zip, EntriesAreDeflatedAtTheZipToolsDefaultLevel)
{
    CTempDir tmp;
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i) + "\n";
    WriteFile(tmp / "a.txt", text);
    WriteFile(tmp / "b.doc", std::string(30000, 'b'));
    const auto [rc, error] = Zip((tmp / "a.txt").string() + "|" + (tmp / "b.doc").string(), tmp / "level.zip");
    ASSERT_EQ(rc, 0) << error;
    std::string details;
    ASSERT_EQ(RunCommand({"unzip", "-Zv", (tmp / "level.zip").string()}, &details), 0);
    // A deflated entry prints one sub-type line. Two "normal" lines prove that both entries were
    // deflated, since a stored one prints none, and `other` catches any different level.
    std::size_t normal = 0;
    std::size_t other = 0;
    for (std::size_t at = details.find("compression sub-type (deflation):"); at != std::string::npos;
         at = details.find("compression sub-type (deflation):", at + 1)) {
        // Cut at the end of the line, so that a "normal" further down the listing is not counted
        // for this entry.
        const std::string line = details.substr(at, details.find('\n', at) - at);
        (line.find("normal") != std::string::npos ? normal : other) += 1;
    }
    EXPECT_EQ(normal, 2u) << details;
    EXPECT_EQ(other, 0u) << details;
}

TEST(Zip, ZipFailures)
{
    CTempDir tmp;
    const std::string a = (tmp / "a.doc").string();
    WriteFile(a, "a");
    struct Case { std::string list; int code; };
    // In order: a trailing separator, which leaves an empty last name; an empty list; one good
    // file followed by a missing one; and a folder in place of a file.
    const Case cases[] = {{a + "|", 509}, {"", 509}, {a + "|" + (tmp / "none.doc").string(), 509},
                          {tmp.Path().string(), 509}};
    for (const Case& c : cases) {
        const auto [rc, error] = Zip(c.list, tmp / "x.zip");
        EXPECT_EQ(rc, c.code) << c.list;
        EXPECT_EQ(error, "E9509 - Errors detected when zipping files: One or more selected files cannot be located.");
    }
    // Even the list whose first file exists leaves no partial zip behind.
    EXPECT_FALSE(fs::exists(tmp / "x.zip"));

    WriteFile(tmp / "old.zip", "old");
    auto [rc, error] = Zip(a, tmp / "old.zip", 1);
    EXPECT_EQ(rc, 510);
    EXPECT_EQ(error, "E9510 - Errors detected when zipping files: The specified target zip file already exists.");
    EXPECT_EQ(ReadFile(tmp / "old.zip"), "old");
    // With failIfExists 0 the old content is replaced. It was the plain text "old", so the test by
    // unzip passes only if a real zip now stands there.
    std::tie(rc, error) = Zip(a, tmp / "old.zip", 0);
    EXPECT_EQ(rc, 0) << error;
    EXPECT_EQ(RunCommand({"unzip", "-tq", (tmp / "old.zip").string()}), 0);

    // Two files of one name cannot both stand in the zip.
    WriteFile(tmp / "d" / "a.doc", "other");
    // Entry names carry no folder, so both paths become "a.doc".
    std::tie(rc, error) = Zip(a + "|" + (tmp / "d" / "a.doc").string(), tmp / "dup.zip");
    EXPECT_EQ(rc, 16);
    EXPECT_EQ(error, "E9016 - Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk.");
}

TEST(Zip, UnzipsWhatTheZipToolMade)
{
    CTempDir tmp;
    WriteFile(tmp / "src" / "a.txt", "alpha");
    WriteFile(tmp / "src" / "docs" / "b.txt", "beta");
    WriteFile(tmp / "src" / "inner.zip", "not really a zip");
    {
        // The zip tool stores names as given, so it has to run inside "src" to get relative ones.
        // The block puts the old folder back before the unzip calls.
        CCurrentFolder here(tmp / "src");
        ASSERT_EQ(RunCommand({"zip", "-qr", (tmp / "made.zip").string(), "a.txt", "docs", "inner.zip"}), 0);
    }
    // Trailing slashes of the folder give one slash in the list.
    const UnzipResult r = Unzip(tmp / "made.zip", (tmp / "out").string() + "//");
    ASSERT_EQ(r.rc, 0) << r.error;
    EXPECT_EQ(r.count, 4); // a.txt, docs/, docs/b.txt, inner.zip
    const std::string out = (tmp / "out").string();
    // A folder entry counts as an entry of its own and keeps its closing slash in the list.
    EXPECT_EQ(r.list, out + "/a.txt|" + out + "/docs/|" + out + "/docs/b.txt|" + out + "/inner.zip");
    EXPECT_EQ(ReadFile(tmp / "out" / "docs" / "b.txt"), "beta");

    // With no folder the zip's own folder is used.
    const UnzipResult here = Unzip(tmp / "made.zip", "");
    ASSERT_EQ(here.rc, 0) << here.error;
    // The 7 is the length of "/a.txt|", so just the first entry and its separator are compared.
    EXPECT_EQ(here.list.substr(0, tmp.Path().string().size() + 7), tmp.Path().string() + "/a.txt|");
    EXPECT_EQ(ReadFile(tmp / "a.txt"), "alpha");
}

TEST(Zip, ReplaceFlagDecidesOverExistingFiles)
{
    CTempDir tmp;
    MakeTestZip(tmp / "z.zip", {{"a.txt", "new"}});
    WriteFile(tmp / "out" / "a.txt", "old");
    // With replace 0 an existing file is kept, and the call still succeeds; a skipped file is not
    // an error.
    EXPECT_EQ(Unzip(tmp / "z.zip", (tmp / "out").string(), 0).rc, 0);
    EXPECT_EQ(ReadFile(tmp / "out" / "a.txt"), "old");
    EXPECT_EQ(Unzip(tmp / "z.zip", (tmp / "out").string(), 1).rc, 0);
    EXPECT_EQ(ReadFile(tmp / "out" / "a.txt"), "new");
}

TEST(Zip, UnsafeEntriesAreRefused)
{
    struct Case { const char* what; std::vector<ZipTestEntry> entries; };
    const Case cases[] = {
        {"parent", {{"ok.txt", "fine"}, {"../x", "escaped"}}},
        {"parent inside", {{"a/../../x", "escaped"}}},
        {"absolute", {{"/tmp/zefsig-abs-test", "escaped"}}},
        {"backslash", {{"a\\b", "odd"}}},
        {"backslash parent", {{"..\\x", "escaped"}}},
        {"drive", {{"C:x", "odd"}}},
        {"symbolic link", {{"link", "/etc/passwd", true}}},
        {"link then write", {{"dir", "..", true}, {"dir/x", "escaped"}}},
        {"empty part", {{"a//b", "odd"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir tmp;
        MakeTestZip(tmp / "bad.zip", c.entries);
        // The output folder sits one level down so that an escape is visible: "../x" would land in
        // "root", where just "out" may be listed.
        fs::create_directory(tmp / "root");
        fs::create_directory(tmp / "root" / "out");
        const UnzipResult r = Unzip(tmp / "bad.zip", (tmp / "root" / "out").string());
        EXPECT_EQ(r.rc, 103);
        EXPECT_EQ(r.error, "E9103 - Errors detected when zipping files.\nPlease contact Morvik Dastrel helpdesk.");
        EXPECT_TRUE(ListTree(tmp / "root" / "out").empty()) << "nothing is written for a refused zip";
        EXPECT_EQ(ListTree(tmp / "root"), std::vector<std::string> {"out"});
        EXPECT_FALSE(fs::exists("/tmp/zefsig-abs-test"));
    }
}

TEST(Zip, LinkInTheOutputFolderIsNotFollowed)
{
    CTempDir tmp;
    fs::create_directories(tmp / "out");
    fs::create_directories(tmp / "elsewhere");
    // Here the link is already on disk and the entry names are harmless. One entry would write
    // straight into the linked folder, the other would first create "new" inside it.
    fs::create_directory_symlink(tmp / "elsewhere", tmp / "out" / "sub");
    MakeTestZip(tmp / "z.zip", {{"sub/x.txt", "escaped"}, {"sub/new/y.txt", "escaped"}});
    const UnzipResult r = Unzip(tmp / "z.zip", (tmp / "out").string());
    EXPECT_EQ(r.rc, 103);
    EXPECT_TRUE(ListTree(tmp / "elsewhere").empty());
}

TEST(Zip, InflatingPastTheLimitIsRefused)
{
    CTempDir tmp;
    // The limit concerns inflated bytes, as the 200000 zeros deflate to far less than 100000. The
    // first entry, 2 bytes long, fits by itself, yet it must not remain after the failure either.
    MakeTestZip(tmp / "big.zip", {{"small.txt", "ok"}, {"zeros.bin", std::string(200000, '\0')}});
    ASSERT_EQ(::setenv("VARNEL_UNZIP_LIMIT", "100000", 1), 0);
    const UnzipResult r = Unzip(tmp / "big.zip", (tmp / "out").string());
    ::unsetenv("VARNEL_UNZIP_LIMIT");
    EXPECT_EQ(r.rc, 140);
    EXPECT_EQ(r.error,
              "E9140 - Errors detected when zipping files : Your current application has cancelled the unzip operation.");
    EXPECT_TRUE(ListTree(tmp / "out").empty());
    // Checked after the variable is removed: the default of 4 GiB (4294967296 bytes) is back, so
    // the lowered limit did not stick from the earlier call.
    EXPECT_EQ(UnzipByteLimit(), 4ull << 30);
}

TEST(Zip, EntryListThatDoesNotFitFailsBeforeWriting)
{
    CTempDir tmp;
    MakeTestZip(tmp / "z.zip", {{"a.txt", "a"}, {"b.txt", "b"}});
    const std::string out = (tmp / "out").string();
    // Each path is the folder plus 6 characters, as in "/a.txt"; then come one separator and one
    // terminator. For a folder of 20 characters that is 2 * 26 + 2 = 54, so 54 bytes are enough
    // and 53 are not.
    const int exact = static_cast<int>(2 * (out.size() + 6) + 1 + 1);
    EXPECT_EQ(Unzip(tmp / "z.zip", out, 1, exact).rc, 0);
    // The successful call filled the folder, so it is cleared to let the listing below speak for
    // the failing call alone.
    fs::remove_all(tmp / "out");
    const UnzipResult r = Unzip(tmp / "z.zip", out, 1, exact - 1);
    EXPECT_EQ(r.rc, 125);
    EXPECT_EQ(r.list, "");
    // ListTree would throw on a missing folder, so the output folder has been created by now, but
    // no entry was written into it.
    EXPECT_TRUE(ListTree(tmp / "out").empty());
}

TEST(Zip, UnzipFailures)
{
    CTempDir tmp;
    UnzipResult r = Unzip(tmp / "none.zip", (tmp / "out").string());
    EXPECT_EQ(r.rc, 518);
    EXPECT_EQ(r.error, "E9518 - Errors detected when unzipping files: Unable to locate the source file " +
                           (tmp / "none.zip").string() + ".");

    MakeTestZip(tmp / "z.zip", {{"a.txt", "a"}});
    // Only the last level of the output folder is created on demand. "no" does not exist, so
    // "no/such" fails, while a plain "out" works elsewhere.
    r = Unzip(tmp / "z.zip", (tmp / "no" / "such").string());
    EXPECT_EQ(r.rc, 520);
    EXPECT_EQ(r.error, "E9520 - Errors detected when unzipping files: Unable to create the output folder " +
                           (tmp / "no" / "such").string());

    WriteFile(tmp / "notzip.zip", "this is no zip at all");
    r = Unzip(tmp / "notzip.zip", (tmp / "out").string());
    // A file that is no zip gives the same code as a zip refused for its entry names.
    EXPECT_EQ(r.rc, 103);

    // A damaged entry fails the call and leaves no file behind.
    MakeTestZip(tmp / "crc.zip", {{"data.txt", std::string(5000, 'q')}});
    std::string bytes = ReadFile(tmp / "crc.zip");
    // The first match is the name in the entry's local header, ahead of the directory at the end
    // of the zip. Adding 8 skips the name and 10 more goes into the data behind it.
    const std::size_t at = bytes.find("data.txt") + 8 + 10; // inside the compressed data
    // XOR with a nonzero value is certain to change the byte, whatever it held.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    WriteFile(tmp / "crc.zip", bytes);
    r = Unzip(tmp / "crc.zip", (tmp / "crcout").string());
    EXPECT_NE(r.rc, 0);
    // Damage may show up while inflating or only in the checksum, so a range of codes is accepted
    // instead of one.
    EXPECT_GE(r.rc, 102);
    EXPECT_LE(r.rc, 150);
    EXPECT_TRUE(ListTree(tmp / "crcout").empty());
}

TEST(Zip, DoUnZipAssumesItsDocumentedListSize)
{
    CTempDir tmp;
    std::vector<ZipTestEntry> entries;
    for (int i = 0; i < 200; ++i)
        entries.push_back({"entry-with-a-longish-name-" + std::to_string(i) + ".txt", "x"});
    MakeTestZip(tmp / "many.zip", entries);
    std::string z = (tmp / "many.zip").string();
    // DoUnZip takes no list size, so the caller must supply ZEF_UNZIP_LIST_SIZE bytes. The 200
    // paths need 6890 bytes plus 200 times the length of the folder, and code 125 with an
    // untouched canary shows that the call stops at the assumed size.
    std::vector<char> list(ZEF_UNZIP_LIST_SIZE + 1, '\0');
    list[ZEF_UNZIP_LIST_SIZE] = '#';
    char error[ZEF_ERROR_TEXT_SIZE];
    int count = 0;
    const std::string out = (tmp / "out").string();
    EXPECT_EQ(DoUnZip(z.data(), out.c_str(), &count, list.data(), 1, error), 125);
    EXPECT_EQ(list[ZEF_UNZIP_LIST_SIZE], '#');
}

TEST(Zip, StatusLogLine)
{
    CTempDir tmp;
    // Declared after tmp and so destroyed before it: the process leaves the folder before tmp's
    // destructor runs.
    CCurrentFolder here(tmp.Path());
    // A `ref` of 0 marks a kind that writes no log line. Kind 7 is the one case that returns 3
    // instead of 1.
    struct Case { int kind; int ref; int result; };
    const Case cases[] = {{0, 2, 1},  {2, 3, 1},  {3, 4, 1},  {4, 5, 1},  {5, 6, 1},  {6, 7, 1},
                          {10, 8, 1}, {11, 9, 1}, {12, 10, 1}, {7, 0, 3}, {1, 0, 1}, {8, 0, 1},
                          {9, 0, 1},  {13, 0, 1}, {14, 0, 1}};
    for (const Case& c : cases) {
        // Removed each time, so that a line from the previous kind cannot pass for this one.
        fs::remove(tmp / "test.log");
        EXPECT_EQ(ZipStatusCallback(c.kind, 0, 0, 0, "first", "second", 0), c.result) << c.kind;
        if (c.ref == 0) {
            EXPECT_FALSE(fs::exists(tmp / "test.log")) << c.kind;
            continue;
        }
        const std::string line = ReadFile(tmp / "test.log");
        // The match covers the whole file, so exactly one line ending in CR LF may be there. The
        // reference has two digits: kind 0 logs "02", kind 12 logs "10".
        const std::regex format(R"(test\.log :- first 2:second date:\d{4}/\d{2}/\d{2} time:\d{2}:\d{2}:\d{2} ref:(\d{2})\r\n)");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, format)) << line;
        EXPECT_EQ(std::stoi(m[1]), c.ref);
    }
    // Each status replaces the log's content; a zip leaves its last line.
    WriteFile(tmp / "f.txt", "f");
    const auto [rc, error] = Zip((tmp / "f.txt").string(), tmp / "f.zip");
    ASSERT_EQ(rc, 0) << error;
    const std::string line = ReadFile(tmp / "test.log");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; the time that follows varies.
    EXPECT_EQ(line.rfind("test.log :- " + (tmp / "f.zip").string() + " 2:" + (tmp / "f.txt").string() + " date:", 0), 0u)
        << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

// The log lies in whatever folder is current: what stands there under its
// name is written only when it is a plain file of the user's own.
TEST(Zip, StatusLogIsWrittenOnlyToAFileOfTheUsersOwn)
{
    CTempDir tmp;
    CCurrentFolder here(tmp.Path());
    WriteFile(tmp / "elsewhere.txt", "not the log");

    struct Case {
        const char* name;
        // Puts in place what the call will find as test.log; it runs after the previous case's
        // file has been removed.
        std::function<void()> prepare;
        bool written;
    } cases[] = {
        {"none yet", [] {}, true},
        {"own file, open to others", [&] {
             WriteFile(tmp / "test.log", "old line");
             ::chmod((tmp / "test.log").c_str(), 0666);
         }, true},
        {"link", [&] { fs::create_symlink(tmp / "elsewhere.txt", tmp / "test.log"); }, false},
        {"another user's file", [&] {
             WriteFile(tmp / "test.log", "their line");
             ::chmod((tmp / "test.log").c_str(), 0666);
             // Giving a file away needs root, so the loop skips this case for other users.
             ASSERT_EQ(::chown((tmp / "test.log").c_str(), 65534, 65534), 0);
         }, false},
        {"hard link to another file", [&] { fs::create_hard_link(tmp / "elsewhere.txt", tmp / "test.log"); }, false},
        {"pipe", [&] { ASSERT_EQ(::mkfifo((tmp / "test.log").c_str(), 0600), 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a link itself and not its target, so elsewhere.txt survives for the next case.
        fs::remove(tmp / "test.log");
        if (::geteuid() != 0 && std::string(c.name) == "another user's file")
            continue;
        c.prepare();
        // A pipe is not read here, since that would block. For the link this reads the target, but
        // the value goes unused in that case.
        const std::string before = fs::is_regular_file(tmp / "test.log") ? ReadFile(tmp / "test.log") : "";
        // The result is 1 whether or not the log was written, so a refused log does not stop the
        // zip operation.
        EXPECT_EQ(ZipStatusCallback(0, 0, 0, 0, "first", "second", 0), 1);
        EXPECT_EQ(ReadFile(tmp / "elsewhere.txt"), "not the log");
        if (c.written) {
            EXPECT_EQ(ReadFile(tmp / "test.log").rfind("test.log :- first 2:second", 0), 0u);
            struct stat st {};
            ASSERT_EQ(::stat((tmp / "test.log").c_str(), &st), 0);
            // The mode is the same for a new file and for the one that began as 0666, so an
            // existing log is narrowed to its owner.
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        } else if (fs::is_regular_file(fs::symlink_status(tmp / "test.log"))) {
            EXPECT_EQ(ReadFile(tmp / "test.log"), before);
        }
    }
}

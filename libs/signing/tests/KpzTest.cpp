/*
 * Splits files into numbered segments with a header, puts them together again and compares the
 * result byte by byte with the source. Two small wrappers call the exported functions, and most
 * tests run the same path: write a source, split it into a set folder, change something there if
 * the test is about damage, then assemble into another folder. Expected segment sizes follow from
 * 100-byte blocks that each carry a 4-byte CRC, and that CRC is checked against a separate bitwise
 * calculation. Each test works in a temporary folder of its own, so sets do not mix.
 */
#include "CRC32.h"
#include "Kpz.h"
#include "MessageTable.h"
#include "SigningTestUtil.h"
#include "Zefsig32.h"

#include "Golden.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The return code starts at a value that no test expects, so a result that was not filled in can't
// pass.
struct SplitResult {
    int rc = -1;
    int count = -1;
    std::string error;
};

// Calls the export with a writable copy of each path, since its parameters are plain char
// pointers. The error buffer is filled with "untouched" beforehand, so a test can tell a text that
// was left alone from one that was cleared.
SplitResult Split(const fs::path& source, const fs::path& folder, int kb, int failIfExists = 1)
{
    std::string s = source.string();
    std::string f = folder.string();
    char error[1000] = "untouched";
    SplitResult r;
    r.count = 0;
    r.rc = SplitFileKpz(s.data(), f.data(), kb, &r.count, failIfExists, error);
    r.error = error;
    return r;
}

// Returns code and text together. An empty folder is passed on as it is and selects the folder of
// the header.
std::pair<int, std::string> Assemble(const fs::path& header, const fs::path& folder, int replace = 1)
{
    std::string h = header.string();
    std::string f = folder.string();
    char error[1000] = "";
    const int rc = AssembleFileKpz(h.data(), f.data(), replace, error);
    return {rc, error};
}

// The block CRC register computed the slow way, bit by bit.
unsigned int ReferenceRegister(const std::string& data)
{
    // The register starts with all bits set and is returned without the final inversion of the
    // usual CRC-32. For "123456789" the usual result is 0xCBF43926, so the register is its
    // complement, 0x340BC6D9.
    unsigned int reg = 0xFFFFFFFFu;
    for (const char c : data) {
        reg ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1u) != 0 ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return reg;
}

std::string Segment(const std::string& zip, int n) { return KpzSegmentName(zip, n); }

} // namespace

TEST(CRC32, StoresTheRegisterLeastSignificantByteFirst)
{
    CRC32 crc;
    unsigned char data[] = "123456789";
    unsigned char out[4] = {};
    EXPECT_EQ(static_cast<unsigned int>(crc.CreateCRCValue(data, 0, 9, out)), 0x340BC6D9u);
    const unsigned char expected[4] = {0xD9, 0xC6, 0x0B, 0x34};
    EXPECT_EQ(std::memcmp(out, expected, 4), 0);

    // With no bytes to process the starting register comes back unchanged.
    EXPECT_EQ(static_cast<unsigned int>(crc.CreateCRCValue(data, 0, 0, out)), 0xFFFFFFFFu);
    // The start offset picks the bytes, and the register restarts every call.
    unsigned char shifted[] = "xx123456789";
    EXPECT_EQ(static_cast<unsigned int>(crc.CreateCRCValue(shifted, 2, 9, out)), 0x340BC6D9u);

    // The block is computed with an assigned object, so the assignment has to carry over whatever
    // the calculation needs. The bitwise reference gives the expected value.
    const std::string block = TestBytes(100, 7);
    std::string copy = block;
    CRC32 other;
    other = crc;
    EXPECT_EQ(static_cast<unsigned int>(other.CreateCRCValue(reinterpret_cast<unsigned char*>(copy.data()), 0, 100, out)),
              ReferenceRegister(block));
}

TEST(Kpz, SplitAndAssembleRoundTrip)
{
    // Sizes around the block (100) and the segment (10240 at 10 KB).
    const std::size_t sizes[] = {0, 1, 99, 100, 101, 10239, 10240, 10241, 23552};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        CTempDir tmp;
        // The seed depends on the size, so the cases do not share one content.
        const std::string data = TestBytes(size, static_cast<std::uint32_t>(size) + 3);
        WriteFile(tmp / "pack.zip", data);
        const SplitResult r = Split(tmp / "pack.zip", tmp / "out", 10);
        ASSERT_EQ(r.rc, 0) << r.error;
        EXPECT_EQ(r.error, "untouched"); // success leaves the text alone
        // Rounds up: 10240 bytes give 1 segment, 10241 give 2 and 23552 give 3. An empty source
        // gives 0, so its set is the header alone, and assembly must still produce an empty file.
        const std::size_t segments = (size + 10239) / 10240;
        EXPECT_EQ(r.count, static_cast<int>(segments));
        for (std::size_t i = 1; i <= segments; ++i) {
            // Segments before the last are full and the last takes the rest, which for 23552 is
            // 23552 - 20480 = 3072. Every started block of 100 adds 4 CRC bytes: 3072 bytes make
            // 31 blocks and a file of 3196, and 10240 bytes make 103 blocks and a file of 10652.
            const std::size_t n = i < segments ? 10240 : size - (segments - 1) * 10240;
            EXPECT_EQ(fs::file_size(tmp / "out" / Segment("pack.zip", static_cast<int>(i))), n + 4 * ((n + 99) / 100));
        }
        // The number after the last segment must be unused, or the count and the files would
        // disagree.
        EXPECT_FALSE(fs::exists(tmp / "out" / Segment("pack.zip", static_cast<int>(segments) + 1)));
        const std::string header = ReadFile(tmp / "out" / "pack.zip.kpz");
        EXPECT_NE(header.find("  Split File Count = " + std::to_string(segments) + "\r\n"), std::string::npos);
        EXPECT_EQ(ReadFile(tmp / "pack.zip"), data); // a zip source stays untouched

        fs::create_directory(tmp / "back");
        const auto [rc, error] = Assemble(tmp / "out" / "pack.zip.kpz", tmp / "back");
        ASSERT_EQ(rc, 0) << error;
        EXPECT_EQ(ReadFile(tmp / "back" / "pack.zip"), data);
    }
}

TEST(Kpz, RoundTripIntoTheHeadersFolder)
{
    const std::size_t sizes[] = {0, 1, 99, 100, 101, 10240, 10241, 23552};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        CTempDir tmp;
        const std::string data = TestBytes(size, static_cast<std::uint32_t>(size));
        // The source lies in a folder of its own. In the set folder, the pack.zip read back below
        // can therefore come only from the assembly.
        WriteFile(tmp / "src" / "pack.zip", data);
        ASSERT_EQ(Split(tmp / "src" / "pack.zip", tmp / "set", 10).rc, 0);
        const auto [rc, error] = Assemble(tmp / "set" / "pack.zip.kpz", "");
        ASSERT_EQ(rc, 0) << error;
        EXPECT_EQ(ReadFile(tmp / "set" / "pack.zip"), data);
    }
}

TEST(Kpz, LargeFileRoundTrip)
{
    CTempDir tmp;
    // 50 MB in segments of 10 KB make 51200 / 10 = 5120 files, enough to pass the three digits of
    // the usual names.
    const std::string data = TestBytes(50u * 1024 * 1024, 11);
    WriteFile(tmp / "big.zip", data);
    const SplitResult r = Split(tmp / "big.zip", tmp / "set", 10);
    ASSERT_EQ(r.rc, 0) << r.error;
    EXPECT_EQ(r.count, 5120);
    EXPECT_TRUE(fs::exists(tmp / "set" / "big.zip.5120")); // past 999 the number is written in full
    fs::create_directory(tmp / "back");
    const auto [rc, error] = Assemble(tmp / "set" / "big.zip.kpz", tmp / "back");
    ASSERT_EQ(rc, 0) << error;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 50 MB strings on a failure.
    EXPECT_TRUE(ReadFile(tmp / "back" / "big.zip") == data);
}

TEST(Kpz, HeaderAndSegmentMatchGoldenFiles)
{
    CTempDir tmp;
    // The content is no zip at all. The name decides, so the nine bytes go into the segment as
    // they are and the golden file stays independent of any compressor.
    WriteFile(tmp / "nine.zip", "123456789");
    ASSERT_EQ(Split(tmp / "nine.zip", tmp / "out", 10).rc, 0);
    EXPECT_TRUE(MatchesGolden(ReadFile(tmp / "out" / "nine.zip.001"), SourcePath("libs/signing/tests/golden/nine.zip.001")));
    EXPECT_TRUE(MatchesGolden(ReadFile(tmp / "out" / "nine.zip.kpz"), SourcePath("libs/signing/tests/golden/nine.zip.kpz")));

    WriteFile(tmp / "pack.zip", TestBytes(23552));
    const SplitResult r = Split(tmp / "pack.zip", tmp / "out", 10);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.count, 3);
    // 10240 data bytes plus 103 CRCs of 4 bytes make 10652; the remaining 3072 plus 31 CRCs make
    // 3196.
    EXPECT_EQ(fs::file_size(tmp / "out" / "pack.zip.001"), 10652u);
    EXPECT_EQ(fs::file_size(tmp / "out" / "pack.zip.002"), 10652u);
    EXPECT_EQ(fs::file_size(tmp / "out" / "pack.zip.003"), 3196u);
    EXPECT_TRUE(MatchesGolden(ReadFile(tmp / "out" / "pack.zip.kpz"), SourcePath("libs/signing/tests/golden/pack.zip.kpz")));
}

TEST(Kpz, SourceThatIsNotAZipIsZippedAndUnzippedAgain)
{
    CTempDir tmp;
    const std::string data = TestBytes(30000, 5);
    WriteFile(tmp / "plan.doc", data);
    const SplitResult r = Split(tmp / "plan.doc", tmp / "set", 1);
    ASSERT_EQ(r.rc, 0) << r.error;
    EXPECT_FALSE(fs::exists(tmp / "plan.doc.zip")); // the temporary zip is gone
    EXPECT_TRUE(fs::exists(tmp / "set" / "plan.doc.zip.001"));
    const std::string header = ReadFile(tmp / "set" / "plan.doc.zip.kpz");
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // header begins. The text stops before the size itself, which depends on the compressor; the
    // part after it is looked up separately.
    EXPECT_EQ(header.rfind("[Source File]\r\n  File Name = plan.doc\r\n  File Size = ", 0), 0u);
    EXPECT_NE(header.find("\r\n  Originally Zipped = No\r\n  Split Size = 1 KB\r\n  Split File Count = " +
                          std::to_string(r.count) + "\r\n\r\n[Split Files Name]\r\n  plan.doc.zip.001\r\n"),
              std::string::npos);

    fs::create_directory(tmp / "back");
    const auto [rc, error] = Assemble(tmp / "set" / "plan.doc.zip.kpz", tmp / "back");
    ASSERT_EQ(rc, 0) << error;
    // The header's "Originally Zipped = No" goes with an assembly that unpacks the rebuilt zip, so
    // the folder ends up with the document and not the archive.
    EXPECT_EQ(ReadFile(tmp / "back" / "plan.doc"), data);
    EXPECT_FALSE(fs::exists(tmp / "back" / "plan.doc.zip")); // unzipped and deleted
}

TEST(Kpz, ZipNamedInAnyCaseIsSplitDirectly)
{
    CTempDir tmp;
    WriteFile(tmp / "a.Zip", "abc");
    // The empty output folder puts the set beside the source. The segment names keep the spelling
    // "a.Zip" of the source.
    ASSERT_EQ(Split(tmp / "a.Zip", "", 10).rc, 0);
    EXPECT_TRUE(fs::exists(tmp / "a.Zip.001"));
    EXPECT_NE(ReadFile(tmp / "a.Zip.kpz").find("  Originally Zipped = Yes\r\n"), std::string::npos);
    EXPECT_EQ(ReadFile(tmp / "a.Zip"), "abc");
}

TEST(Kpz, SplitFailures)
{
    CTempDir tmp;
    WriteFile(tmp / "pack.zip", TestBytes(25000));

    // The cases share one source and one output folder and build on each other, so their order
    // matters. Codes 522 to 524 come first, for a missing source, a bad size and a folder that
    // can't be made.
    SplitResult r = Split(tmp / "none.zip", tmp / "out", 10);
    EXPECT_EQ(r.rc, 522);
    EXPECT_EQ(r.error, "E9522 - Errors detected when splitting files: Unable to locate the source file " +
                           (tmp / "none.zip").string() + ".");

    r = Split(tmp / "pack.zip", tmp / "out", 0);
    EXPECT_EQ(r.rc, 524);
    EXPECT_EQ(r.error, "E9524 - Errors detected when splitting files: The split file size is invalid.");

    // The parent folder "no" is missing too, and the splitter does not create a chain of folders.
    r = Split(tmp / "pack.zip", tmp / "no" / "such", 10);
    EXPECT_EQ(r.rc, 523);
    EXPECT_EQ(r.error, "E9523 - Errors detected when splitting files: Unable to create the output folder " +
                           (tmp / "no" / "such").string() + ".");

    // An existing first segment with fail-if-exists: nothing is written.
    WriteFile(tmp / "out" / "pack.zip.001", "old");
    r = Split(tmp / "pack.zip", tmp / "out", 10);
    EXPECT_EQ(r.rc, 526);
    // The count is reported although the split was refused: (25000 + 10239) / 10240 = 3.
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.error, "E9526 - Errors detected when splitting files: The sub file " +
                           (tmp / "out" / "pack.zip.001").string() + " already exist");
    EXPECT_FALSE(fs::exists(tmp / "out" / "pack.zip.002"));
    EXPECT_EQ(ReadFile(tmp / "out" / "pack.zip.001"), "old");

    // Without it the segment is replaced.
    ASSERT_EQ(Split(tmp / "pack.zip", tmp / "out", 10, 0).rc, 0);
    EXPECT_EQ(fs::file_size(tmp / "out" / "pack.zip.001"), 10652u);

    // An existing header with fail-if-exists.
    fs::remove(tmp / "out" / "pack.zip.001");
    // With the segments gone but the header left, the split gets past the check for old segments
    // and meets the one for the header, which has a code of its own.
    fs::remove(tmp / "out" / "pack.zip.002");
    fs::remove(tmp / "out" / "pack.zip.003");
    r = Split(tmp / "pack.zip", tmp / "out", 10);
    EXPECT_EQ(r.rc, 530);
    EXPECT_EQ(r.error, "E9530 - Errors detected when splitting files: The header file " +
                           (tmp / "out" / "pack.zip.kpz").string() + " for the split files already exists.");
}

TEST(Kpz, DamageIsDetected)
{
    // The damage is a plain function pointer, so the lambdas in the table can't capture anything;
    // the set folder reaches them as the argument.
    struct Case {
        const char* what;
        void (*damage)(const fs::path& set);
        int code;
        const char* argument; // the file the text names, within the set folder
    };
    // A full block takes 104 bytes in its segment, data and CRC. The last segment has 3196 bytes,
    // 30 full blocks and one of 72 + 4. Growing it to 31 * 104 + 1 or + 4 pads that short block
    // with zeros and leaves a tail too small for data and a CRC. Cutting it to 10 * 104 leaves
    // whole blocks with matching CRCs, so that loss shows only in the total length, and the text
    // names the header.
    const Case cases[] = {
        {"data byte", [](const fs::path& s) {
             // Offset 5000 falls in the block that starts at 48 * 104 = 4992.
             std::string b = ReadFile(s / "pack.zip.002"); b[5000] ^= 0x40; WriteFile(s / "pack.zip.002", b); },
         539, "pack.zip.002"},
        {"CRC byte", [](const fs::path& s) {
             // Offset 103 is the last byte of the first block's 104.
             std::string b = ReadFile(s / "pack.zip.001"); b[103] ^= 0x01; WriteFile(s / "pack.zip.001", b); },
         539, "pack.zip.001"},
        {"cut short", [](const fs::path& s) { fs::resize_file(s / "pack.zip.003", 3196 - 1); }, 539, "pack.zip.003"},
        {"one byte over a block", [](const fs::path& s) { fs::resize_file(s / "pack.zip.003", 31 * 104 + 1); }, 539,
         "pack.zip.003"},
        {"four bytes over a block", [](const fs::path& s) { fs::resize_file(s / "pack.zip.003", 31 * 104 + 4); }, 539,
         "pack.zip.003"},
        {"empty segment", [](const fs::path& s) { fs::resize_file(s / "pack.zip.002", 0); }, 539, "pack.zip.002"},
        {"missing segment", [](const fs::path& s) { fs::remove(s / "pack.zip.002"); }, 536, "pack.zip.002"},
        {"segment line dropped", [](const fs::path& s) {
             std::string h = ReadFile(s / "pack.zip.kpz");
             // The 16 characters are two spaces, the twelve of the name and the line end. The
             // header's count still says 3, which no longer fits the names listed.
             h.erase(h.find("  pack.zip.002\r\n"), 16);
             WriteFile(s / "pack.zip.kpz", h); },
         534, "pack.zip.kpz"},
        {"last segment cut on a block boundary", [](const fs::path& s) { fs::resize_file(s / "pack.zip.003", 10 * 104); },
         534, "pack.zip.kpz"},
        {"segments swapped", [](const fs::path& s) {
             // Every block moves along with its own CRC, so the contents still match. What gives
             // the swap away is the place: number 002 now has 3196 bytes where a segment before
             // the last needs 10652.
             fs::rename(s / "pack.zip.003", s / "tmp");
             fs::rename(s / "pack.zip.002", s / "pack.zip.003");
             fs::rename(s / "tmp", s / "pack.zip.002"); },
         539, "pack.zip.002"},
        {"segment outside the folder", [](const fs::path& s) {
             std::string h = ReadFile(s / "pack.zip.kpz");
             // A segment name must stay within the header's folder. The name with "../" is refused
             // as a bad header, whether or not such a file exists.
             h.replace(h.find("  pack.zip.001"), 14, "  ../pack.zip.001");
             WriteFile(s / "pack.zip.kpz", h); },
         534, "pack.zip.kpz"},
        {"header missing", [](const fs::path& s) { fs::remove(s / "pack.zip.kpz"); }, 534, "pack.zip.kpz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir tmp;
        WriteFile(tmp / "pack.zip", TestBytes(23552, 9));
        ASSERT_EQ(Split(tmp / "pack.zip", tmp / "set", 10).rc, 0);
        c.damage(tmp / "set");
        fs::create_directory(tmp / "back");
        // An older output is put in place first, so the end of the loop can tell whether the
        // assembly left it, removed it or wrote over it.
        WriteFile(tmp / "back" / "pack.zip", "older");
        const auto [rc, error] = Assemble(tmp / "set" / "pack.zip.kpz", tmp / "back");
        EXPECT_EQ(rc, c.code);
        EXPECT_NE(error.find((tmp / "set" / c.argument).string()), std::string::npos) << error;
        // The number in the text is the return code plus 9000, so code 539 must begin with "E9539
        // - ".
        EXPECT_EQ(error.rfind("E" + std::to_string(c.code + 9000) + " - ", 0), 0u) << error;
        // A header refused before assembly leaves an older output alone; a
        // failure during assembly leaves no output at all.
        if (c.code >= 536) {
            EXPECT_FALSE(fs::exists(tmp / "back" / "pack.zip"));
        } else if (fs::exists(tmp / "back" / "pack.zip")) {
            // Code 534 allows two outcomes, no output or the older one intact. A partly rebuilt
            // file fails in both branches.
            EXPECT_EQ(ReadFile(tmp / "back" / "pack.zip"), "older");
        }
    }
}

TEST(Kpz, AssemblyReplacesAnExistingOutput)
{
    CTempDir tmp;
    const std::string data = TestBytes(500);
    WriteFile(tmp / "pack.zip", data);
    ASSERT_EQ(Split(tmp / "pack.zip", tmp / "set", 10).rc, 0);
    fs::create_directory(tmp / "back");
    // The older output is ten times longer than the new data, so a rebuild that wrote over it
    // without cutting it off would leave a tail of "x". The replace flag is 0 here, and the
    // rebuilt zip takes the name all the same.
    WriteFile(tmp / "back" / "pack.zip", std::string(5000, 'x'));
    ASSERT_EQ(Assemble(tmp / "set" / "pack.zip.kpz", tmp / "back", 0).first, 0);
    EXPECT_EQ(ReadFile(tmp / "back" / "pack.zip"), data);
}

// Headers and output folders an attacker could have prepared.
TEST(Kpz, HostileHeadersAndOutputNames)
{
    // The sizes cover different limits. 2147483648 is one more than the largest 32-bit int. The
    // eighteen digits still fit in 64 bits, but no longer after multiplication by 1024. Zero
    // describes segments without any length.
    struct Case {
        const char* what;
        const char* splitSize;  // replaces the header's split size line
    } cases[] = {
        {"eighteen digits", "  Split Size = 999999999999999999 KB"},
        {"past an int", "  Split Size = 2147483648 KB"},
        {"zero", "  Split Size = 0 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir tmp;
        WriteFile(tmp / "pack.zip", TestBytes(23552, 9));
        ASSERT_EQ(Split(tmp / "pack.zip", tmp / "set", 10).rc, 0);
        std::string h = ReadFile(tmp / "set" / "pack.zip.kpz");
        const std::size_t at = h.find("  Split Size = ");
        ASSERT_NE(at, std::string::npos);
        // The replaced stretch ends before the line end, so the header keeps its form and the size
        // is the one thing wrong with it.
        h.replace(at, h.find("\r\n", at) - at, c.splitSize);
        WriteFile(tmp / "set" / "pack.zip.kpz", h);
        fs::create_directory(tmp / "back");
        const auto [rc, error] = Assemble(tmp / "set" / "pack.zip.kpz", tmp / "back");
        // The size has to be refused while the header is read, before an output file is made.
        EXPECT_EQ(rc, 534) << error;
        EXPECT_FALSE(fs::exists(tmp / "back" / "pack.zip"));
    }

    // A link, or a second name of a file elsewhere, at the output name: the
    // rebuilt data goes into the folder and the other file stays as it was.
    for (const bool hardLink : {false, true}) {
        SCOPED_TRACE(hardLink ? "hard link" : "symbolic link");
        CTempDir tmp;
        const std::string data = TestBytes(23552, 4);
        WriteFile(tmp / "pack.zip", data);
        ASSERT_EQ(Split(tmp / "pack.zip", tmp / "set", 10).rc, 0);
        // Both kinds of link lead to this file. Opening the output name and writing in place would
        // change it through either one, so the assembly has to put a new file at that name.
        WriteFile(tmp / "outside" / "victim", "not to be overwritten");
        fs::create_directory(tmp / "back");
        if (hardLink)
            fs::create_hard_link(tmp / "outside" / "victim", tmp / "back" / "pack.zip");
        else
            fs::create_symlink(tmp / "outside" / "victim", tmp / "back" / "pack.zip");
        const auto [rc, error] = Assemble(tmp / "set" / "pack.zip.kpz", tmp / "back");
        EXPECT_EQ(rc, 0) << error;
        EXPECT_EQ(ReadFile(tmp / "outside" / "victim"), "not to be overwritten");
        // A symbolic link left in place could still show the right data through its target, so the
        // kind of file is checked apart from the content.
        EXPECT_FALSE(fs::is_symlink(tmp / "back" / "pack.zip"));
        EXPECT_EQ(ReadFile(tmp / "back" / "pack.zip"), data);
    }
}

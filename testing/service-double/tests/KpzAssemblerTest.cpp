/*
 * Checks the reassembly of split sets from three sides: the block CRC alone, sets built by
 * SplitKpz and then damaged in one way each, and sets written by the suite's own library. Assemble
 * gets a map of file names to paths and the header's name, leaves the joined zip in one folder and
 * the unpacked entries in another, and reports a status word with a message. Unzip is also called
 * directly, where an empty string means success. Each case works in a temporary folder of its own,
 * so no files carry over.
 */
#include "KpzAssembler.h"
#include "KpzTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace fs = std::filesystem;

// The register is kept without the final inversion of the common CRC-32: 0xCBF43926 for these
// digits becomes 0x340BC6D9. With no input it is still at its starting value, all ones.
TEST(KpzBlockCrc, StoresTheComplementOfTheUsualCrc)
{
    const std::string digits = "123456789";
    const uint32_t reg = KpzBlockRegister(reinterpret_cast<const unsigned char*>(digits.data()), digits.size());
    EXPECT_EQ(reg, 0x340BC6D9u);   // stored as D9 C6 0B 34
    EXPECT_EQ(KpzBlockRegister(nullptr, 0), 0xFFFFFFFFu);
    EXPECT_EQ(ZipCrc32(digits), 0xCBF43926u);
}

namespace {

// One way to spoil a split set and the status Assemble must then report. The function gets the
// whole map, so it can change, remove or replace files.
struct CSplitCase {
    const char* name;
    // Damages the split set before it is assembled.
    void (*damage)(std::map<std::string, std::string>& files);
    const char* status;
};

const char* kZip = "SUBMISSION.ZIP";

// Segment numbers start at 1 and are padded to three digits; at() throws if the set has no such
// segment.
std::string& Segment(std::map<std::string, std::string>& files, int n)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s.%03d", kZip, n);
    return files.at(name);
}

std::string& Header(std::map<std::string, std::string>& files)
{
    return files.at(std::string(kZip) + ".kpz");
}

// Changes the first match only. If `from` does not occur, find gives npos and replace throws, so a
// case whose text no longer fits the header fails instead of running undamaged.
void Replace(std::string& s, const std::string& from, const std::string& to)
{
    s.replace(s.find(from), from.size(), to);
}

// Offsets follow the 104-byte stride of 100 data bytes and 4 CRC bytes. Byte 150 is data in the
// second block, and byte 103 is the last CRC byte of the first. A cut to 314 bytes leaves three
// blocks and 2 stray bytes, too few for a CRC; a cut to 312 leaves only whole blocks with matching
// CRCs, so just the size gives it away. The size case turns 3 KB into 13 KB. The last case swaps
// in a consistent set of random bytes, which passes every check before the unzip.
const CSplitCase kCases[] = {
    {"intact", [](auto&) {}, "ASSEMBLED"},
    {"data byte changed", [](auto& f) { Segment(f, 2)[150] ^= 0x01; }, "CRC_ERROR"},
    {"crc byte changed", [](auto& f) { Segment(f, 1)[103] ^= 0x80; }, "CRC_ERROR"},
    {"segment cut to a stub block", [](auto& f) { Segment(f, 2).resize(104 * 3 + 2); }, "CRC_ERROR"},
    {"segment cut at a block end", [](auto& f) { Segment(f, 1).resize(104 * 3); }, "SIZE_ERROR"},
    {"segment missing", [](auto& f) { f.erase(std::string(kZip) + ".003"); }, "MISSING_SEGMENT"},
    {"header with bare LF", [](auto& f) { Replace(Header(f), "[Source File]\r\n", "[Source File]\n"); }, "HEADER_ERROR"},
    {"header count too high", [](auto& f) { Replace(Header(f), "Count = 3", "Count = 4"); }, "HEADER_ERROR"},
    {"header not zipped", [](auto& f) { Replace(Header(f), "Zipped = Yes", "Zipped = No"); }, "HEADER_ERROR"},
    {"header file size wrong", [](auto& f) { Replace(Header(f), "File Size = ", "File Size = 1"); }, "SIZE_ERROR"},
    {"header segments out of order",
     [](auto& f) { Replace(Header(f), "SUBMISSION.ZIP.001\r\n  SUBMISSION.ZIP.002", "SUBMISSION.ZIP.002\r\n  SUBMISSION.ZIP.001"); },
     "HEADER_ERROR"},
    {"joined bytes are not a zip", [](auto& f) { f = SplitKpz(kZip, RandomBytes(2500, 3), 1); }, "UNZIP_ERROR"},
};

} // namespace

TEST(KpzAssembler, ChecksHeaderBlocksAndSizes)
{
    // Stored random bytes make a zip of a little over 2 KB: three segments at 1 KB.
    const std::string plan = RandomBytes(2200, 7);
    const std::string zip = MakeZip({{"work/plan.bin", plan}});
    // The damage functions rely on exactly three segments: they name .003 and look for "Count = 3"
    // in the header.
    ASSERT_GT(zip.size(), 2048u);
    ASSERT_LE(zip.size(), 3072u);

    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        auto files = SplitKpz(kZip, zip, 1);
        c.damage(files);
        // Built after the damage, so a segment erased from the set is absent here as well.
        std::map<std::string, fs::path> paths;
        for (const auto& [name, content] : files) {
            WriteFile(dir / ("in/" + name), content);
            paths[name] = dir / ("in/" + name);
        }
        // The upload names the header in upper case.
        const CKpzResult r = CKpzAssembler::Assemble(paths, std::string(kZip) + ".KPZ", dir / "zip", dir / "out");
        EXPECT_EQ(r.status, c.status) << r.message;
        if (r.Ok()) {
            EXPECT_EQ(r.segments, 3);
            EXPECT_EQ(r.zipSize, zip.size());
            // The joined file must equal the original byte for byte, with the block CRCs taken out
            // again.
            EXPECT_EQ(ReadFile(dir / "zip" / kZip), zip);
            ASSERT_EQ(r.entries.size(), 1u);
            EXPECT_EQ(r.entries[0].name, "work/plan.bin");
            EXPECT_EQ(r.entries[0].crc, ZipCrc32(plan));
            EXPECT_EQ(ReadFile(dir / "out/work/plan.bin"), plan);
        } else {
            EXPECT_FALSE(r.message.empty());
        }
    }
}

TEST(KpzAssembler, UnzipRefusesEntriesThatLeaveTheFolder)
{
    // Covers parent steps at the start and inside a path, an absolute path, a backslash and a
    // drive prefix. The last two are refused although Linux allows those characters in file names.
    for (const char* name : {"../evil.txt", "a/../../evil.txt", "/abs.txt", "dir\\evil.txt", "C:evil.txt"}) {
        SCOPED_TRACE(name);
        CTempDir dir;
        // A good entry comes first, so one bad name must fail the archive even after an acceptable
        // one.
        WriteFile(dir / "bad.zip", MakeZip({{"ok.txt", "fine"}, {name, "bad"}}));
        std::vector<CKpzEntry> entries;
        EXPECT_FALSE(CKpzAssembler::Unzip(dir / "bad.zip", dir / "out", entries).empty());
        // Both names with parent steps would resolve to this path, one level above out.
        EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    }
}

// A small zip that unpacks to much more than the limit stops at the limit,
// whatever its entries claim.
TEST(KpzAssembler, UnzipStopsAtWhatItMayInflate)
{
    CTempDir dir;
    WriteFile(dir / "bomb.zip", MakeZip({{"a.bin", std::string(300000, '\0')}, {"b.bin", std::string(300000, '\0')}}));
    // Shows that the archive's own size says nothing about what it unpacks to: under 10000 bytes
    // hold 600000.
    ASSERT_LT(fs::file_size(dir / "bomb.zip"), 10000u);
    std::vector<CKpzEntry> entries;
    // The limit covers the archive as a whole: a.bin fits with its 300000 bytes, and b.bin would
    // pass 400000 after another 100000.
    const std::string why = CKpzAssembler::Unzip(dir / "bomb.zip", dir / "out", entries, 400000);
    EXPECT_NE(why.find("more than 400000 bytes"), std::string::npos) << why;
    std::uintmax_t unpacked = 0;
    // Adds up what is really on disk, not the sizes the entries state.
    for (const auto& entry : fs::recursive_directory_iterator(dir / "out"))
        unpacked += entry.is_regular_file() ? entry.file_size() : 0;
    EXPECT_LE(unpacked, 400000u);
    entries.clear();
    // A total equal to the limit is still accepted.
    EXPECT_EQ(CKpzAssembler::Unzip(dir / "bomb.zip", dir / "out", entries, 600000), "");
    EXPECT_EQ(entries.size(), 2u);
}

// The sender's side: the suite's own split, loaded from the staged library the
// way the program loads its libraries. Skipped where that library is not built.
TEST(KpzAssembler, ReassemblesTheSuitesSplitSet)
{
    const fs::path library = fs::path(VARNEL_STAGE_BIN_DIR) / "libZefsig32.so";
    void* handle = fs::exists(library) ? dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (handle == nullptr)
        GTEST_SKIP() << "libZefsig32.so is not built";
    using SplitFn = int (*)(char*, char*, int, int*, int, char*);
    auto split = reinterpret_cast<SplitFn>(dlsym(handle, "SplitFileKpz"));
    ASSERT_NE(split, nullptr);

    // `segments` is the expected count, or -1 where the test cannot work it out beforehand;
    // `zipName` is the name the split set carries.
    struct CCase {
        const char* source;
        std::string content;
        int splitKb;
        int segments;
        const char* zipName;
    };
    const std::string plan = RandomBytes(23000, 3);
    const std::string zip = MakeZip({{"Plans/plan.bin", plan}});
    // The ready zip is split as it is, so its count is the size divided by 10240, rounded up: a
    // little over 23000 bytes gives 3. plan.doc has to be zipped by the library first, so the size
    // of that zip is not known here and its set is named plan.doc.zip.
    const CCase cases[] = {
        {"SUBMISSION.ZIP", zip, 10, static_cast<int>((zip.size() + 10239) / 10240), "SUBMISSION.ZIP"},
        {"plan.doc", plan, 4, -1, "plan.doc.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        CTempDir dir;
        WriteFile(dir / c.source, c.content);
        fs::create_directories(dir / "set");
        // The library takes writable char pointers, so the paths are held in strings of their own
        // rather than passed as constants.
        std::string source = (dir / c.source).string(), folder = (dir / "set").string();
        char error[1000] = {};
        int count = 0;
        ASSERT_EQ(split(source.data(), folder.data(), c.splitKb, &count, 1, error), 0) << error;

        std::map<std::string, fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir / "set"))
            files[entry.path().filename().string()] = entry.path();
        const CKpzResult r = CKpzAssembler::Assemble(files, std::string(c.zipName) + ".KPZ", dir / "zip", dir / "out");
        ASSERT_TRUE(r.Ok()) << r.status << ": " << r.message;
        // `count` was filled in by the library, so sender and receiver must agree even where no
        // fixed number is expected.
        EXPECT_EQ(r.segments, count);
        if (c.segments > 0) {
            EXPECT_EQ(r.segments, c.segments);
            EXPECT_EQ(ReadFile(dir / "zip" / c.zipName), zip);
            EXPECT_EQ(ReadFile(dir / "out/Plans/plan.bin"), plan);
        } else {
            // The library chose the entry's name, so it is read from the result; only the content
            // is compared.
            ASSERT_EQ(r.entries.size(), 1u);
            EXPECT_EQ(ReadFile(dir / "out" / r.entries[0].name), plan);
        }
    }
    dlclose(handle);
}

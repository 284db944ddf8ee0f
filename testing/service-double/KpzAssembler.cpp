/*
 * Rebuilds an uploaded split set into the zip it was cut from and unpacks it, reporting a status
 * and a message for what went wrong. Assemble parses the header and holds every line against the
 * names derived from it, then walks the segments in number order, verifies each block and appends
 * its data to one zip, which Unzip extracts. The first failure ends the work, so a result's later
 * fields are filled only as far as the work came. Both public CRC functions share one table-driven
 * register update and differ in the final inversion.
 */
#include "KpzAssembler.h"

#include "SafePath.h"
#include "StringUtil.h"
#include "WholeFile.h"

#include <zip.h>

#include <array>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The table is built on first use; a function-local static is initialised once even when several
// threads arrive together.
const std::array<uint32_t, 256>& CrcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Entry i is the register after eight shift steps on the byte value i. Testing the
            // lowest bit and shifting right belong to the reflected bit order. Entry 0 stays 0 and
            // entry 1 becomes 0x77073096.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// The register is passed in and handed back, so data fed in pieces gives the same value as data
// fed at once; Unzip relies on this for its buffered reads. The caller supplies the preset and
// decides on the inversion.
uint32_t CrcUpdate(uint32_t reg, const unsigned char* data, size_t length)
{
    const auto& table = CrcTable();
    for (size_t i = 0; i < length; ++i)
        reg = (reg >> 8) ^ table[(reg ^ data[i]) & 0xFF];
    return reg;
}

// "  Key = <digits> KB" or "  Key = <digits>"; false when the line has another shape.
bool ReadNumberLine(const std::string& line, const std::string& prefix, const std::string& suffix, uint64_t& value)
{
    // The size test leaves room for at least one digit and keeps prefix and suffix from
    // overlapping in a short line. In "  Split Size = 64 KB" the part between them is "64".
    if (line.size() <= prefix.size() + suffix.size() || line.compare(0, prefix.size(), prefix) != 0 ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    std::string digits = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    // Twelve digits stay below 10^12, so neither the sum here nor the later split size times 1024
    // can overflow 64 bits.
    if (digits.empty() || digits.size() > 12)
        return false;
    value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// Pads to three digits but does not cut longer numbers: segment 7 of plan.zip is plan.zip.007,
// segment 1000 is plan.zip.1000.
std::string SegmentName(const std::string& zipName, int number)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return zipName + "." + digits;
}

// The pointer leads into the caller's map, so it is good only as long as that map keeps the entry;
// null means that no name matches in either way.
const fs::path* FindNoCase(const std::map<std::string, fs::path>& files, const std::string& name)
{
    // The name as sent first: a split set of thousands of segments is not
    // searched through for each of them.
    if (const auto it = files.find(name); it != files.end())
        return &it->second;
    for (const auto& [stored, path] : files)
        if (EqualsNoCase(stored, name))
            return &path;
    return nullptr;
}

// Takes the result by value, so the fields filled before the failure travel back together with the
// reason.
CKpzResult Fail(CKpzResult r, const std::string& status, const std::string& message)
{
    r.status = status;
    r.message = message;
    return r;
}

} // namespace

// For the nine bytes "123456789" this gives 0x340BC6D9, the complement of the usual CRC-32
// 0xCBF43926.
uint32_t KpzBlockRegister(const unsigned char* data, size_t length)
{
    return CrcUpdate(0xFFFFFFFFu, data, length);
}

uint32_t ZipCrc32(const std::string& data)
{
    return ~CrcUpdate(0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

CKpzResult CKpzAssembler::Assemble(const std::map<std::string, fs::path>& files, const std::string& headerName,
                                   const fs::path& zipFolder, const fs::path& unzipFolder, uint64_t maxUnzipped)
{
    CKpzResult r;
    const fs::path* headerPath = FindNoCase(files, headerName);
    std::string text;
    if (headerPath == nullptr || !ReadWholeFile(*headerPath, text))
        return Fail(r, "HEADER_ERROR", "header " + headerName + " cannot be read");

    // Every line ends in CR LF, the last one too; a bare CR or LF is a fault of the writer.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        return Fail(r, "HEADER_ERROR", "header does not end in CR LF");
    std::vector<std::string> lines;
    size_t pos = 0;
    // The check of the last two characters guarantees that find meets another CR LF on every turn,
    // so end is never npos here.
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        std::string line = text.substr(pos, end - pos);
        if (line.find_first_of("\r\n") != std::string::npos)
            return Fail(r, "HEADER_ERROR", "header line " + std::to_string(lines.size() + 1) + " is not ended by CR LF");
        lines.push_back(line);
        pos = end + 2;
    }

    uint64_t fileSizeKb = 0, splitSizeKb = 0, count = 0;
    // Six lines of source data, an empty line and the list's title come before the segment names;
    // the fixed indexes below need these eight lines.
    if (lines.size() < 8 || lines[0] != "[Source File]")
        return Fail(r, "HEADER_ERROR", "header does not start with [Source File]");
    const std::string namePrefix = "  File Name = ";
    if (lines[1].size() <= namePrefix.size() || lines[1].compare(0, namePrefix.size(), namePrefix) != 0)
        return Fail(r, "HEADER_ERROR", "bad File Name line");
    r.sourceName = lines[1].substr(namePrefix.size());
    if (!ReadNumberLine(lines[2], "  File Size = ", " KB", fileSizeKb))
        return Fail(r, "HEADER_ERROR", "bad File Size line");
    // The suffix decides both the flag expected here and the zip's name below, so a header whose
    // flag contradicts its file name is refused.
    const bool zippedBefore = EndsWithNoCase(r.sourceName, ".zip");
    if (lines[3] != (zippedBefore ? "  Originally Zipped = Yes" : "  Originally Zipped = No"))
        return Fail(r, "HEADER_ERROR", "bad Originally Zipped line for " + r.sourceName);
    if (!ReadNumberLine(lines[4], "  Split Size = ", " KB", splitSizeKb) || splitSizeKb == 0)
        return Fail(r, "HEADER_ERROR", "bad Split Size line");
    if (!ReadNumberLine(lines[5], "  Split File Count = ", "", count) || count == 0)
        return Fail(r, "HEADER_ERROR", "bad Split File Count line");
    if (!lines[6].empty() || lines[7] != "[Split Files Name]")
        return Fail(r, "HEADER_ERROR", "segment list does not follow an empty line and [Split Files Name]");
    // Ties the count to the lines really present before it bounds a loop and is narrowed to int. A
    // count of 3 needs exactly 11 lines.
    if (lines.size() != 8 + count)
        return Fail(r, "HEADER_ERROR", "segment list holds " + std::to_string(lines.size() - 8) + " names, count says " +
                                           std::to_string(count));

    // A source that is a zip already keeps its name: plan.zip goes with the header plan.zip.kpz,
    // while plan.doc becomes plan.doc.zip with the header plan.doc.zip.kpz.
    r.zipName = zippedBefore ? r.sourceName : r.sourceName + ".zip";
    // Must come before the name is joined to zipFolder, because it was read from the uploaded
    // header.
    if (!IsSafePathComponent(r.zipName))
        return Fail(r, "HEADER_ERROR", "file name is not a plain file name");
    if (!EqualsNoCase(headerName, r.zipName + ".kpz"))
        return Fail(r, "HEADER_ERROR", "header is named " + headerName + " but describes " + r.zipName);
    for (uint64_t i = 1; i <= count; ++i)
        if (lines[7 + i] != "  " + SegmentName(r.zipName, static_cast<int>(i)))
            return Fail(r, "HEADER_ERROR", "segment line " + std::to_string(i) + " is not \"  " +
                                               SegmentName(r.zipName, static_cast<int>(i)) + "\"");
    r.segments = static_cast<int>(count);

    std::error_code ec;
    fs::create_directories(zipFolder, ec);
    const fs::path zipPath = zipFolder / r.zipName;
    std::ofstream out(zipPath, std::ios::binary | std::ios::trunc);
    if (!out)
        return Fail(r, "UNZIP_ERROR", "cannot write " + zipPath.string());

    const uint64_t chunk = splitSizeKb * 1024;
    for (int i = 1; i <= r.segments; ++i) {
        const std::string name = SegmentName(r.zipName, i);
        const fs::path* segPath = FindNoCase(files, name);
        std::string raw;
        if (segPath == nullptr || !ReadWholeFile(*segPath, raw))
            return Fail(r, "MISSING_SEGMENT", "segment " + name + " did not arrive");
        uint64_t dataBytes = 0;
        // A block is up to 100 data bytes and their four-byte register. With a split size of 1 KB
        // a full segment has ten blocks of 104 bytes and one of 28, so 1068 bytes carry 1024 bytes
        // of data.
        for (size_t at = 0, block = 1; at < raw.size(); at += 104, ++block) {
            const size_t len = std::min<size_t>(104, raw.size() - at);
            // Without this test len - 4 would be zero or, being unsigned, wrap round to a huge
            // length.
            if (len <= 4)
                return Fail(r, "CRC_ERROR", "block " + std::to_string(block) + " of " + name + " is too short");
            const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data() + at);
            const uint32_t reg = KpzBlockRegister(bytes, len - 4);
            const unsigned char* stored = bytes + len - 4;
            // The register is stored lowest byte first: 0x340BC6D9 appears as D9 C6 0B 34.
            for (int b = 0; b < 4; ++b)
                if (stored[b] != static_cast<unsigned char>((reg >> (8 * b)) & 0xFF))
                    return Fail(r, "CRC_ERROR", "block " + std::to_string(block) + " of " + name + " fails its CRC");
            out.write(raw.data() + at, static_cast<std::streamsize>(len - 4));
            dataBytes += len - 4;
        }
        // Only the last segment may be short, and it must hold at least one byte. An empty file
        // passes the block loop untouched and is caught here.
        const bool last = i == r.segments;
        if ((!last && dataBytes != chunk) || (last && (dataBytes == 0 || dataBytes > chunk)))
            return Fail(r, "SIZE_ERROR", "segment " + name + " holds " + std::to_string(dataBytes) +
                                             " data bytes for a split size of " + std::to_string(splitSizeKb) + " KB");
        r.zipSize += dataBytes;
    }
    // Closing flushes the buffer, and a failed write in the loop leaves the stream in its failed
    // state, so this one test covers them all. The file must also be complete before Unzip opens
    // it.
    out.close();
    if (!out)
        return Fail(r, "UNZIP_ERROR", "cannot write " + zipPath.string());
    // Bytes are rounded up to whole KB: 1025 bytes must be announced as 2 KB.
    if ((r.zipSize + 1023) / 1024 != fileSizeKb)
        return Fail(r, "SIZE_ERROR", "header says " + std::to_string(fileSizeKb) + " KB, segments hold " +
                                         std::to_string(r.zipSize) + " bytes");

    std::string why = Unzip(zipPath, unzipFolder, r.entries, maxUnzipped);
    if (!why.empty())
        return Fail(r, "UNZIP_ERROR", why);
    r.status = "ASSEMBLED";
    return r;
}

// Stops at the first problem. Entries finished before it stay in the list and on disk, so a caller
// must go by the returned reason.
std::string CKpzAssembler::Unzip(const fs::path& zipPath, const fs::path& folder, std::vector<CKpzEntry>& entries,
                                 uint64_t maxUnzipped)
{
    uint64_t unpacked = 0;
    std::error_code ec;
    // Files left by an earlier attempt would otherwise mix with the new entries.
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    if (ec)
        return "cannot create " + folder.string();

    int err = 0;
    zip_t* za = zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (za == nullptr)
        return "not a readable zip (libzip error " + std::to_string(err) + ")";
    std::string why;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n && why.empty(); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || st.name == nullptr) {
            why = "entry " + std::to_string(i) + " cannot be read";
            break;
        }
        const std::string name = st.name;
        bool bad = name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
                   (name.size() > 1 && name[1] == ':');
        for (const auto& part : Tokenize(name, "/"))
            if (part == "..")
                bad = true;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // For an entry made on Unix the upper 16 bits hold the file mode: 0xA1FF0000 gives 0xA1FF,
        // whose type bits 0xA000 mark a symbolic link.
        if (zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK)
            bad = true;
        const fs::path target = folder / name;
        if (bad || !IsUnderRoot(folder, target)) {
            why = "entry " + name + " would leave the target folder";
            break;
        }
        // An empty name was refused above, so back() is valid. A directory is created but not
        // listed among the entries.
        if (name.back() == '/') {
            fs::create_directories(target, ec);
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        std::ofstream file(target, std::ios::binary | std::ios::trunc);
        if (zf == nullptr || !file) {
            why = "entry " + name + " cannot be unpacked";
            if (zf != nullptr)
                zip_fclose(zf);
            break;
        }
        CKpzEntry entry;
        entry.name = name;
        uint32_t reg = 0xFFFFFFFFu;
        char buffer[65536];
        zip_int64_t got = 0;
        while ((got = zip_fread(zf, buffer, sizeof buffer)) > 0) {
            // Counts over all entries together and before the write, so the piece that crosses the
            // limit never reaches the disk.
            unpacked += static_cast<uint64_t>(got);
            if (unpacked > maxUnzipped)
                break;
            file.write(buffer, got);
            reg = CrcUpdate(reg, reinterpret_cast<const unsigned char*>(buffer), static_cast<size_t>(got));
            entry.size += static_cast<uint64_t>(got);
        }
        zip_fclose(zf);
        file.close();
        // Tested before the size comparison, since an entry cut off by the limit would otherwise
        // be reported as damaged.
        if (unpacked > maxUnzipped) {
            why = "the zip unpacks to more than " + std::to_string(maxUnzipped) + " bytes";
            break;
        }
        if (got < 0 || !file || entry.size != st.size) {
            why = "entry " + name + " is damaged";
            break;
        }
        entry.crc = ~reg;
        entries.push_back(entry);
    }
    // Each break above ends up here, so the archive is released after a failure too; zip_discard
    // closes it without writing.
    zip_discard(za);
    return why;
}

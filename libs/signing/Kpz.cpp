#include "Kpz.h"

#include "CRC32.h"
#include "FileUtils.h"
#include "MessageTable.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "WriteAll.h"
#include "Zefsig32.h"
#include "Zip.h"

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int Fail(int code, char* errorText, const std::string& argument)
{
    GetErrorMessage(code, errorText, argument.c_str());
    return code;
}

// Reads up to `size` bytes, fewer only at the end of the file; -1 on an error.
std::int64_t ReadFull(int fd, unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

// The folder a path lies in, for naming files beside it: "." when it names none.
std::string FolderOf(const std::string& path)
{
    if (path.find('/') == std::string::npos)
        return ".";
    const std::string folder = zef::FolderPart(path);
    return folder.empty() ? "/" : folder;
}

std::string Join(const std::string& folder, const std::string& name)
{
    std::string path = folder;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path + "/" + name;
}

// Holds the output file's range locked while it is appended.
bool AppendLocked(int fd, std::int64_t offset, const unsigned char* data, std::size_t size)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(size);
    while (::fcntl(fd, F_SETLKW, &lock) != 0) {
        if (errno != EINTR)
            return false;
    }
    const bool ok = WriteAll(fd, data, size);
    lock.l_type = F_UNLCK;
    ::fcntl(fd, F_SETLK, &lock);
    return ok;
}

// The codes a new file of the split set fails with.
struct NewFileCodes {
    int exists;         // one is there and the caller asked not to replace it
    int cannotReplace;  // the one there cannot be removed
    int cannotWrite;    // it cannot be created or written whole
};
constexpr NewFileCodes kSegmentCodes = {ZEF_SPLIT_TARGET_EXISTS, ZEF_SPLIT_CANNOT_OVERWRITE,
                                        ZEF_SPLIT_CREATE_SUB_FAIL};
constexpr NewFileCodes kHeaderCodes = {ZEF_SPLIT_KPZ_EXISTS, ZEF_SPLIT_KPZ_CANNOT_OVERWRITE,
                                       ZEF_SPLIT_CREATEFILE_FAIL};

// Writes a new file at `path`, replacing one that is there unless failIfExists
// is 1. 0, or the failure code.
int WriteNewFile(const std::string& path, int failIfExists, const void* data, std::size_t size,
                 const NewFileCodes& codes)
{
    if (zef::PathExists(path)) {
        if (failIfExists == 1)
            return codes.exists;
        if (::unlink(path.c_str()) != 0)
            return codes.cannotReplace;
    }
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return codes.cannotWrite;
    // A file that did not reach the disk whole is a failure, not a short file.
    const bool ok = WriteAll(out, data, size);
    if (::close(out) != 0 || !ok)
        return codes.cannotWrite;
    return 0;
}

struct KpzHeader {
    bool zippedBySplit = false;
    std::vector<std::string> segments;
    std::optional<long long> segmentCount; // "Split File Count"
    std::optional<long long> sizeKb;       // "File Size"
    std::optional<long long> splitKb;      // "Split Size"
};

// The number after "<label> = " (any case), or nothing when the line is another.
std::optional<long long> NumberAfter(const std::string& line, const std::string& label)
{
    if (line.size() <= label.size() || !EqualsNoCase(std::string_view(line).substr(0, label.size()), label))
        return std::nullopt;
    std::string rest = Trim(std::string_view(line).substr(label.size()));
    if (rest.empty() || rest.front() != '=')
        return std::nullopt;
    rest = Trim(std::string_view(rest).substr(1));
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 18 && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    if (digits == 0)
        return std::nullopt;
    return std::stoll(rest.substr(0, digits));
}

// false when the header cannot be read or names a segment outside its folder.
bool ReadKpzHeader(const std::string& path, KpzHeader& header)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bool inList = false;
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string line = Trim(raw);
        if (inList) {
            if (line.empty())
                continue;
            // Segments lie beside the header: a name with a folder part is refused.
            if (!IsSafePathComponent(line))
                return false;
            header.segments.push_back(line);
        } else if (EqualsNoCase(line, "Originally Zipped = No")) {
            header.zippedBySplit = true;
        } else if (EqualsNoCase(line, "[Split Files Name]")) {
            inList = true;
        } else if (auto count = NumberAfter(line, "Split File Count")) {
            header.segmentCount = count;
        } else if (auto size = NumberAfter(line, "File Size")) {
            header.sizeKb = size;
        } else if (auto split = NumberAfter(line, "Split Size")) {
            header.splitKb = split;
        }
    }
    return !in.bad();
}

// Checks every block of one segment and appends its data to the output.
// 0, or the failure code (536 to 539 concern the segment, 535 the output).
int AppendSegment(int out, std::int64_t& written, const std::string& segmentPath, CRC32& crc,
                  std::vector<unsigned char>& raw, std::vector<unsigned char>& data)
{
    const int fd = ::open(segmentPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ZEF_ASSEMBLE_OPEN_FILE_FAIL;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return ZEF_ASSEMBLE_GET_FILE_SIZE_FAIL;
    if (!S_ISREG(st.st_mode))
        return ZEF_ASSEMBLE_OPEN_FILE_FAIL;
    // A segment always holds at least one block.
    if (st.st_size == 0)
        return ZEF_ASSEMBLE_CRC_ERROR;
    std::int64_t remaining = st.st_size;
    unsigned char stored[4];
    while (remaining > 0) {
        // Chunks are whole blocks, so only the segment's last block is short.
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(remaining, raw.size()));
        if (ReadFull(fd, raw.data(), want) != static_cast<std::int64_t>(want))
            return ZEF_ASSEMBLE_CRC_ERROR;
        std::size_t dataSize = 0;
        for (std::size_t at = 0; at < want; at += kKpzBlockSize) {
            const std::size_t block = std::min<std::size_t>(kKpzBlockSize, want - at);
            if (block <= 4)
                return ZEF_ASSEMBLE_CRC_ERROR;
            const int length = static_cast<int>(block - 4);
            crc.CreateCRCValue(raw.data(), static_cast<int>(at), length, stored);
            if (std::memcmp(stored, raw.data() + at + length, 4) != 0)
                return ZEF_ASSEMBLE_CRC_ERROR;
            std::memcpy(data.data() + dataSize, raw.data() + at, static_cast<std::size_t>(length));
            dataSize += static_cast<std::size_t>(length);
        }
        if (!AppendLocked(out, written, data.data(), dataSize))
            return ZEF_ASSEMBLE_CREATE_OUTPUT_FAIL;
        written += static_cast<std::int64_t>(dataSize);
        remaining -= static_cast<std::int64_t>(want);
    }
    return 0;
}

} // namespace

std::string KpzSegmentName(const std::string& zipName, int number)
{
    return zipName + "." + zef::IntToPaddedText(number, 3);
}

std::string ComposeKpzHeader(const std::string& sourceName, std::int64_t zipBytes, int splitSizeKb,
                             const std::string& zipName, int segmentCount)
{
    std::string text;
    text += "[Source File]\r\n";
    text += "  File Name = " + sourceName + "\r\n";
    text += "  File Size = " + std::to_string((zipBytes + 1023) / 1024) + " KB\r\n";
    text += std::string("  Originally Zipped = ") + (zef::IsZipFileName(sourceName) ? "Yes" : "No") + "\r\n";
    text += "  Split Size = " + std::to_string(splitSizeKb) + " KB\r\n";
    text += "  Split File Count = " + std::to_string(segmentCount) + "\r\n";
    text += "\r\n";
    text += "[Split Files Name]\r\n";
    for (int i = 1; i <= segmentCount; ++i)
        text += "  " + KpzSegmentName(zipName, i) + "\r\n";
    return text;
}

extern "C" int SplitFileKpz(char* source, char* outputFolder, int splitSizeKb, int* segmentCount, int failIfExists,
                            char* errorText)
{
    const std::string sourcePath = source != nullptr ? source : "";
    if (!zef::FileExists(sourcePath))
        return Fail(ZEF_SPLIT_SOURCE_MISSING, errorText, sourcePath);

    std::string folder = outputFolder != nullptr ? outputFolder : "";
    if (folder.empty())
        folder = FolderOf(sourcePath);
    if (!zef::FolderExists(folder)) {
        if (zef::MakeFolder(folder) != 0)
            return Fail(ZEF_SPLIT_MAKE_DIRECTORY, errorText, folder);
    } else if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
        return Fail(ZEF_DOUNZIP_CANNOT_ACCESS_OUTPUT, errorText, folder);
    }
    if (splitSizeKb < 1)
        return Fail(ZEF_SPLIT_SIZE_ZERO, errorText, "");

    // A source that is not a zip is zipped beside itself first.
    std::string zipPath = sourcePath;
    bool madeZip = false;
    if (!zef::IsZipFileName(sourcePath)) {
        zipPath = sourcePath + ".zip";
        const int rc = DoZip(sourcePath.c_str(), zipPath.data(), failIfExists, errorText);
        if (rc != 0)
            return Fail(rc, errorText, "");
        madeZip = true;
    }

    const std::string zipName = zef::FileNamePart(zipPath);
    const std::int64_t zipBytes = zef::GetFileByteLength(zipPath);
    const std::int64_t chunkBytes = static_cast<std::int64_t>(splitSizeKb) * 1024;
    if (zipBytes < 0)
        return Fail(ZEF_SPLIT_CREATEFILE_FAIL, errorText, zipPath);
    const std::int64_t expected = (zipBytes + chunkBytes - 1) / chunkBytes;
    if (expected > INT_MAX)
        return Fail(ZEF_SPLIT_SIZE_ZERO, errorText, "");
    if (segmentCount != nullptr)
        *segmentCount = static_cast<int>(expected);

    const int in = ::open(zipPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Fail(ZEF_SPLIT_CREATEFILE_FAIL, errorText, zipPath);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {in};

    // Memory stays at about two segments, whatever the zip's size; a zip smaller
    // than one segment needs no more than itself.
    const std::size_t chunkCapacity = static_cast<std::size_t>(std::max<std::int64_t>(1, std::min(chunkBytes, zipBytes)));
    std::vector<unsigned char> chunk;
    std::vector<unsigned char> segment;
    try {
        chunk.resize(chunkCapacity);
        segment.resize(chunkCapacity + 4 * ((chunkCapacity + kKpzBlockData - 1) / kKpzBlockData));
    } catch (const std::bad_alloc&) {
        return Fail(ZEF_SPLIT_MEMORY, errorText, "");
    }

    CRC32 crc;
    int written = 0;
    for (int number = 1;; ++number) {
        const std::int64_t n = ReadFull(in, chunk.data(), chunk.size());
        if (n < 0)
            return Fail(ZEF_SPLIT_CREATEFILE_FAIL, errorText, zipPath);
        if (n == 0)
            break;
        std::size_t size = 0;
        for (std::int64_t at = 0; at < n; at += kKpzBlockData) {
            const int length = static_cast<int>(std::min<std::int64_t>(kKpzBlockData, n - at));
            std::memcpy(segment.data() + size, chunk.data() + at, static_cast<std::size_t>(length));
            crc.CreateCRCValue(chunk.data(), static_cast<int>(at), length, segment.data() + size + length);
            size += static_cast<std::size_t>(length) + 4;
        }
        const std::string segmentPath = Join(folder, KpzSegmentName(zipName, number));
        if (const int rc = WriteNewFile(segmentPath, failIfExists, segment.data(), size, kSegmentCodes))
            return Fail(rc, errorText, segmentPath);
        ++written;
        if (n != static_cast<std::int64_t>(chunk.size()) || static_cast<std::int64_t>(chunk.size()) != chunkBytes)
            break;
    }

    const std::string header =
        ComposeKpzHeader(zef::FileNamePart(sourcePath), zipBytes, splitSizeKb, zipName, written);
    const std::string headerPath = Join(folder, zipName + kKpzHeaderExtension);
    if (const int rc = WriteNewFile(headerPath, failIfExists, header.data(), header.size(), kHeaderCodes))
        return Fail(rc, errorText, headerPath);

    if (madeZip && ::unlink(zipPath.c_str()) != 0 && errno != ENOENT)
        return Fail(ZEF_SPLIT_DELETE_TEMP_ZIP_FAIL, errorText, zipPath);
    return 0;
}

extern "C" int AssembleFileKpz(char* headerPath, char* outputFolder, int replace, char* errorText)
{
    const std::string header = headerPath != nullptr ? headerPath : "";
    KpzHeader kpz;
    if (!ReadKpzHeader(header, kpz))
        return Fail(ZEF_ASSEMBLE_OPEN_KPZ_FAIL, errorText, header);
    // A header whose list disagrees with its own count has lost or gained a segment.
    if (kpz.segmentCount && *kpz.segmentCount != static_cast<long long>(kpz.segments.size()))
        return Fail(ZEF_ASSEMBLE_OPEN_KPZ_FAIL, errorText, header);
    // A split size the split itself could not have written (it takes a
    // positive int of KB) is no header of ours.
    if (kpz.splitKb && (*kpz.splitKb < 1 || *kpz.splitKb > INT_MAX))
        return Fail(ZEF_ASSEMBLE_OPEN_KPZ_FAIL, errorText, header);

    const std::string headerFolder = FolderOf(header);
    std::string folder = outputFolder != nullptr ? outputFolder : "";
    if (folder.empty())
        folder = headerFolder;
    const std::string headerName = zef::FileNamePart(header);
    const std::string outputName = headerName.substr(0, headerName.size() >= 4 ? headerName.size() - 4 : 0);
    const std::string outputPath = Join(folder, outputName);

    // Whatever stands at the output name (a link above all, which would carry
    // the data out of the folder, or a second name of another file) is
    // replaced, not written through, as the split and the unzip do.
    struct stat old {};
    if (::lstat(outputPath.c_str(), &old) == 0 && !S_ISDIR(old.st_mode) && ::unlink(outputPath.c_str()) != 0)
        return Fail(ZEF_ASSEMBLE_CREATE_OUTPUT_FAIL, errorText, outputPath);
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return Fail(ZEF_ASSEMBLE_CREATE_OUTPUT_FAIL, errorText, outputPath);
    auto abandon = [&](int code, const std::string& argument) {
        ::close(out);
        ::unlink(outputPath.c_str());
        return Fail(code, errorText, argument);
    };

    std::vector<unsigned char> raw;
    std::vector<unsigned char> data;
    try {
        raw.resize(1024 * kKpzBlockSize);
        data.resize(1024 * kKpzBlockData);
    } catch (const std::bad_alloc&) {
        return abandon(ZEF_ASSEMBLE_MEMORY, "");
    }
    CRC32 crc;
    std::int64_t written = 0;
    for (std::size_t i = 0; i < kpz.segments.size(); ++i) {
        const std::string segmentPath = Join(headerFolder, kpz.segments[i]);
        const std::int64_t before = written;
        const int rc = AppendSegment(out, written, segmentPath, crc, raw, data);
        if (rc != 0)
            return abandon(rc, rc == ZEF_ASSEMBLE_CREATE_OUTPUT_FAIL ? outputPath : segmentPath);
        // Every segment but the last holds one split size of data; a shorter or
        // longer one is out of place or cut on a block boundary.
        if (kpz.splitKb) {
            const std::int64_t full = *kpz.splitKb * 1024;
            const std::int64_t got = written - before;
            if (i + 1 < kpz.segments.size() ? got != full : got > full)
                return abandon(ZEF_ASSEMBLE_CRC_ERROR, segmentPath);
        }
    }
    if (kpz.sizeKb && *kpz.sizeKb != (written + 1023) / 1024)
        return abandon(ZEF_ASSEMBLE_OPEN_KPZ_FAIL, header);
    if (::close(out) != 0) {
        ::unlink(outputPath.c_str());
        return Fail(ZEF_ASSEMBLE_CREATE_OUTPUT_FAIL, errorText, outputPath);
    }

    if (kpz.zippedBySplit && zef::IsZipFileName(outputPath)) {
        char entries[4096];
        int count = 0;
        const int rc = DoUnZipSized(outputPath.c_str(), folder.c_str(), &count, entries, sizeof entries, replace,
                                    errorText);
        if (rc != 0)
            return Fail(rc, errorText, "");
        if (::unlink(outputPath.c_str()) != 0)
            return Fail(ZEF_ASSEMBLE_DELETE_ZIP, errorText, outputPath);
    }
    return 0;
}

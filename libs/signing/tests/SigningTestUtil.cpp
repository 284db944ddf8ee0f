/*
 * Produces repeatable bytes, builds zips with arbitrary entry names and Unix modes, and lists
 * folders in a fixed order, after filling in missing environment variables before main runs.
 */
#include "SigningTestUtil.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
// The test's folders as the build knows them, for a run that did not get them
// in its environment.
const bool kEnvironmentSet = [] {
    ::setenv("VARNEL_SOURCE_DIR", ZEF_TEST_SOURCE_DIR, 0);
    ::setenv("VARNEL_STAGE_BIN", ZEF_TEST_STAGE_BIN, 0);
    return true;
}();
} // namespace

std::string TestBytes(std::size_t size, std::uint32_t seed)
{
    // A xorshift generator, whose state must not be 0 or it would yield only zeros; the + 1 keeps
    // seed 0 clear of that. Seed 0 starts at 1 and gives 0x21 as its first byte.
    std::string data(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return data;
}

void MakeTestZip(const fs::path& zip, const std::vector<ZipTestEntry>& entries)
{
    int error = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (za == nullptr)
        throw std::runtime_error("zip_open failed");
    for (const ZipTestEntry& e : entries) {
        // The buffer is not copied and is read only in zip_close, so `entries` must stay unchanged
        // until then.
        zip_source_t* src = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
        const zip_int64_t index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
        if (index < 0)
            throw std::runtime_error("zip_file_add failed for " + e.name);
        // Unix keeps the mode in the upper 16 bits: a link becomes 0xA1FF0000, a plain file
        // 0x81A40000.
        const zip_uint32_t mode = e.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0644);
        zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16);
    }
    if (zip_close(za) != 0)
        throw std::runtime_error("zip_close failed");
}

std::vector<std::string> ListTree(const fs::path& folder)
{
    std::vector<std::string> out;
    // Links to folders are listed but not entered, and a missing folder throws.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        out.push_back(fs::relative(e.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

#pragma once
// The double's own reassembly of an uploaded split set: header check, block
// CRCs, joining the segments and unpacking the zip. Written apart from the
// suite's packaging library on purpose, so that a fault there cannot hide itself.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The register value the split set stores after each block: CRC-32 (reflected
// polynomial 0xEDB88320, preset 0xFFFFFFFF) without the final inversion.
uint32_t KpzBlockRegister(const unsigned char* data, size_t length);

// Usual zip CRC-32 of a byte string (for the outcome's entry list).
uint32_t ZipCrc32(const std::string& data);

struct CKpzEntry {
    std::string name;   // name inside the zip
    uint64_t size = 0;
    uint32_t crc = 0;   // the usual CRC-32 of the unpacked bytes
};

struct CKpzResult {
    // "ASSEMBLED", "HEADER_ERROR", "MISSING_SEGMENT", "CRC_ERROR", "SIZE_ERROR", "UNZIP_ERROR"
    std::string status;
    std::string message;         // why it failed; empty on success
    std::string sourceName;      // the header's file name line
    std::string zipName;         // the split zip's name (header name less ".kpz")
    uint64_t zipSize = 0;        // bytes joined from the segments
    int segments = 0;
    std::vector<CKpzEntry> entries;

    bool Ok() const { return status == "ASSEMBLED"; }
};

class CKpzAssembler {
public:
    // `files` maps each uploaded file name to its path; names are matched
    // without regard to case, as the sender's file system does. The joined zip
    // goes to `zipFolder`, its entries are unpacked into `unzipFolder`.
    // At most `maxUnzipped` bytes are unpacked in all.
    static CKpzResult Assemble(const std::map<std::string, std::filesystem::path>& files,
                               const std::string& headerName,
                               const std::filesystem::path& zipFolder,
                               const std::filesystem::path& unzipFolder,
                               uint64_t maxUnzipped = kDefaultMaxUnzipped);

    // Unpacks `zipPath` into `folder`, refusing entries whose names could leave
    // it (absolute, "..", backslash, drive prefix) and links, and stopping
    // once more than `maxUnzipped` bytes came out (whatever the entries claim).
    // Empty on success, else the reason.
    static std::string Unzip(const std::filesystem::path& zipPath, const std::filesystem::path& folder,
                             std::vector<CKpzEntry>& entries, uint64_t maxUnzipped = kDefaultMaxUnzipped);

    static constexpr uint64_t kDefaultMaxUnzipped = 2048ull << 20;
};

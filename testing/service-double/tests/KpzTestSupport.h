/*
 * Builds test input in memory: RandomBytes supplies content, MakeZip packs it, and SplitKpz cuts
 * the result into named segments and a header. Callers can alter the returned map before writing
 * it to disk. SplitKpz does not look inside its input, so a test can also split bytes that are no
 * zip.
 */
#pragma once
// Builders for the double's tests: a zip made with libzip, and a split set
// written straight from the format (header lines with CR LF, 100-byte blocks
// each followed by its stored CRC register, least significant byte first).

#include "KpzAssembler.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.h"

inline std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    CTempDir dir;
    const auto path = dir / "made.zip";
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (za == nullptr)
        throw std::runtime_error("zip_open");
    for (const auto& [name, content] : entries) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it only when the
        // archive is closed. `entries` must therefore stay alive and unchanged until zip_close.
        zip_source_t* src = zip_source_buffer(za, content.data(), content.size(), 0);
        if (src == nullptr || zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("zip_file_add");
    }
    // The archive is written here, so the file can be read only after this call.
    if (zip_close(za) != 0)
        throw std::runtime_error("zip_close");
    return ReadFile(path);
}

// The same seed gives the same bytes on every run, and noise hardly compresses, so zip sizes stay
// predictable.
inline std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

// File name -> content of the split set of `zip` named `zipName`.
inline std::map<std::string, std::string> SplitKpz(const std::string& zipName, const std::string& zip, int splitKb)
{
    std::map<std::string, std::string> files;
    // splitKb must be at least 1; with 0 the loop below would never advance.
    const size_t chunk = static_cast<size_t>(splitKb) * 1024;
    // Keeps the segments in number order for the header; the map sorts by text, which would put
    // .1000 before .101.
    std::vector<std::string> names;
    for (size_t at = 0, number = 1; at < zip.size(); at += chunk, ++number) {
        char name[512];
        std::snprintf(name, sizeof name, "%s.%03zu", zipName.c_str(), number);
        const std::string data = zip.substr(at, chunk);
        std::string segment;
        // Blocks start afresh in each segment, so its last one may be short: 1024 bytes make ten
        // full blocks and one of 24, or 1068 bytes with the CRCs.
        for (size_t b = 0; b < data.size(); b += 100) {
            const std::string block = data.substr(b, 100);
            const uint32_t reg = KpzBlockRegister(reinterpret_cast<const unsigned char*>(block.data()), block.size());
            segment += block;
            for (int k = 0; k < 4; ++k)
                segment += static_cast<char>((reg >> (8 * k)) & 0xFF);
        }
        files[name] = segment;
        names.push_back(name);
    }
    // The size is rounded up to whole KB, so 2300 bytes are announced as 3 KB.
    std::string header = "[Source File]\r\n  File Name = " + zipName + "\r\n  File Size = " +
                         std::to_string((zip.size() + 1023) / 1024) + " KB\r\n  Originally Zipped = Yes\r\n" +
                         "  Split Size = " + std::to_string(splitKb) + " KB\r\n  Split File Count = " +
                         std::to_string(names.size()) + "\r\n\r\n[Split Files Name]\r\n";
    for (const auto& name : names)
        header += "  " + name + "\r\n";
    files[zipName + ".kpz"] = header;
    return files;
}

#pragma once
// Helpers of the signing tests: test data, hand-made zips, folder listings.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// `size` bytes of repeatable pseudo-random data.
std::string TestBytes(std::size_t size, std::uint32_t seed = 1);

// One entry of a zip made by the tests with libzip, names taken as they stand.
struct ZipTestEntry {
    std::string name;
    std::string content;
    bool symlink = false; // stored as a Unix symbolic link to `content`
};
void MakeTestZip(const std::filesystem::path& zip, const std::vector<ZipTestEntry>& entries);

// Every path under `folder`, relative, sorted.
std::vector<std::string> ListTree(const std::filesystem::path& folder);

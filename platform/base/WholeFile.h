#pragma once
// Reading a whole file into memory.

#include <filesystem>
#include <string>

// The file's bytes as they stand; false (and `bytes` untouched) when it cannot
// be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

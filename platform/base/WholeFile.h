#pragma once
// Reading a whole file into memory.

#include <cstddef>
#include <filesystem>
#include <string>

// The file's bytes as they stand; false (and `bytes` untouched) when it cannot
// be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// The bytes of an open descriptor from where it stands to its end, but never
// more than nMax + 1 of them: one byte past the limit tells a file that is
// larger, whatever its size said before (it may have grown since, or a /proc
// file says 0). The string grows with what is read, so a small file costs what
// it holds, not the limit. False, with errno, when a read fails; `bytes` then
// holds what was read before.
bool ReadUpTo(int fd, std::size_t nMax, std::string& bytes);

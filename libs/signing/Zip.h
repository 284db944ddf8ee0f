#pragma once
// Zip and unzip on libzip, and the status log that both keep.

#include <cstddef>
#include <cstdint>
#include <string>

// The status log, in the current folder, rewritten at every logged status.
inline constexpr const char* kStatusLogName = "test.log";

// Status kinds that the zip and unzip code reports to ZipStatusCallback.
enum ZipStatusKind : int {
    kStatusFileAdded = 2,      // text1 the zip, text2 the file added
    kStatusEntryExtracted = 3, // text1 the zip, text2 the file written
    kStatusEntryRefused = 4,   // text1 the zip, text2 the entry refused or failed
};

// Logs a status line for the kinds that have one and returns the component's
// answer (3 for kind 7, else 1). Only kind, text1 and text2 are used.
int ZipStatusCallback(int kind, int arg2, int arg3, int arg4, const char* text1, const char* text2, int arg7);

// The most bytes one unzip call may write: $VARNEL_UNZIP_LIMIT (bytes) when set
// to a positive number, else 4 GiB.
std::uint64_t UnzipByteLimit();

// Lists and extracts every entry of `zipFile` into `outputFolder`. Counts the
// entries that are zips or signed archives apart from the others, and writes
// "folder/name" entries, "|"-separated, into `entryList` (capacity
// `entryListSize`; a list that does not fit fails before anything is written).
// 0, or an unzip code (plus 100).
int UnzipEntries(const std::string& zipFile, const std::string& outputFolder, int* containerCount, int* plainCount,
                 char* entryList, std::size_t entryListSize, int replace);

// DoUnZip with the entry-list capacity given; the exports call this.
int DoUnZipSized(const char* zipFile, const char* outputFolder, int* entryCount, char* entryList,
                 std::size_t entryListSize, int replace, char* errorText);

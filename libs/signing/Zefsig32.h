#pragma once
// The exports of libZefsig32.so: zip and unzip, the Kpz split set and its
// reassembly, and the classes CRC32 and BinData.
//
// Every function returns 0 on success, else a code of the library's message
// table; on failure it writes the coded text ("E9522 - ...") into the caller's
// error-text buffer, which must hold ZEF_ERROR_TEXT_SIZE bytes.

#include "BinData.h"
#include "CRC32.h"
#include "ZefExport.h"

// The largest error text with its NUL.
#define ZEF_ERROR_TEXT_SIZE 520
// The entry-list capacity that DoUnZip assumes of its caller's buffer.
#define ZEF_UNZIP_LIST_SIZE 4096

extern "C" {

// Cuts `source` into segments of `splitSizeKb` KB with a CRC after every
// 100-byte block, plus the header <zip name>.kpz. A source that is not a zip is
// zipped first (beside it, removed again afterwards). An empty output folder
// means the source's folder.
ZEF_API int SplitFileKpz(char* source, char* outputFolder, int splitSizeKb, int* segmentCount, int failIfExists,
                         char* errorText);

// Rebuilds the file of a split set from its header and segments, checking every
// block; unzips it when the split had zipped the source. An empty output folder
// means the header's folder.
ZEF_API int AssembleFileKpz(char* headerPath, char* outputFolder, int replace, char* errorText);

// Zips the files of `fileList` ("|"-separated) into `zipFile` (".ZIP" is
// appended when the name does not end in it), each under its plain file name.
ZEF_API int DoZip(const char* fileList, char* zipFile, int failIfExists, char* errorText);

// Extracts every entry of `zipFile` into `outputFolder` (empty: the zip's folder)
// and writes "folder/entry" names, "|"-separated, into `entryList`, a buffer of
// ZEF_UNZIP_LIST_SIZE bytes. Unsafe entries (absolute, "..", backslash, drive
// prefix, links) fail the call; nothing is written outside the folder.
ZEF_API int DoUnZip(char* zipFile, const char* outputFolder, int* entryCount, char* entryList, int replace,
                    char* errorText);

// DoUnZip with the size of the caller's entry-list buffer given.
ZEF_API int DoUnZipEx(char* zipFile, const char* outputFolder, int* entryCount, char* entryList, int entryListSize,
                      int replace, char* errorText);
}

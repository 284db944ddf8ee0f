#pragma once
// The exports of libZefsig32.so: zip and unzip, the Kpz split set and its
// reassembly, the certificate login, signing and verification, and the classes
// CRC32 and BinData.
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
// The caller's profile buffer of NewLogin and SignFiles.
#define ZEF_PROFILE_SIZE 264
// What UnsignVerifyFiles assumes of its caller's buffers: the report, the
// names, and each of the 20 buffers of each signer array.
#define ZEF_VERIFY_REPORT_SIZE 8192
#define ZEF_VERIFY_NAMES_SIZE 4096
#define ZEF_SIGNER_TEXT_SIZE 520
#define ZEF_MAX_SIGNERS 20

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

// Opens the login that the library keeps for the process (and releases the one
// it kept): the PKCS#12 profile `profile` with `password`, or, with an empty
// profile, the first token of the ini file's module with its PIN. On success
// `profile` (ZEF_PROFILE_SIZE bytes) receives the profile used. 0, 501 to 505,
// or a negative code of the toolkit (whose error text is empty).
ZEF_API int NewLogin(const char* iniFile, char* profile, const char* password, char* errorText);

// Releases the kept login. Always 0.
ZEF_API int NetrustLogOff();

// Non-zero when the file is one of the toolkit's signed archives (or another
// CMS structure the toolkit recognises).
ZEF_API int zefAfxIsEntFile(const char* path);

// Signs the files of `fileList` into the archive `output` with the kept login,
// or with one opened (and kept) from ini file, profile and password. Signed
// archives among the inputs go in as zips. The archive is written beside the
// output and renamed over it when complete; with `deleteSources` the inputs
// are deleted afterwards (never the archive itself, nor an input archive).
ZEF_API int SignFiles(const char* iniFile, char* profile, const char* password, const char* fileList, char* output,
                      int failIfExists, char* errorText, int deleteSources);

// Verifies the archive (or a zip of archives) `file` and every archive inside
// it, and puts the files found into `outputFolder` (empty: a folder of the
// user's own in the temporary directory). Fills the report, the names ("," between),
// and the signers of the first signed file found into the four arrays of
// ZEF_MAX_SIGNERS buffers. 0; 12 (a file to extract exists: the text names it);
// 501 to 505, 512 to 516, 102 to 150 (125: more than 100 files, or a text that
// does not fit its buffer); or a negative code of the toolkit. On failure
// nothing is placed in the output folder.
ZEF_API int UnsignVerifyFiles(const char* iniFile, const char* profile, const char* password, const char* file,
                              const char* outputFolder, char* report, char* names, int* signerCount,
                              char** signerNames, char** signerSubjects, char** signingTimes, char** serialNumbers,
                              int replace, int checkConflicts, char* errorText);

// UnsignVerifyFiles with the sizes of the caller's buffers given.
ZEF_API int UnsignVerifyFilesEx(const char* iniFile, const char* profile, const char* password, const char* file,
                                const char* outputFolder, char* report, int reportSize, char* names, int namesSize,
                                int* signerCount, char** signerNames, char** signerSubjects, char** signingTimes,
                                char** serialNumbers, int signerTextSize, int replace, int checkConflicts,
                                char* errorText);
}

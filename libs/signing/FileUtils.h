#pragma once
// Path and file helpers behind the library's checks and file names. Folders are
// separated by '/'; a path's last part is the text after its last '/'.

#include <cstdint>
#include <string>
#include <string_view>

namespace zef {

// Access modes of zefAfxCheckFile, as the C library numbers them.
constexpr int kAccessExists = 0;
constexpr int kAccessWrite = 2;
constexpr int kAccessRead = 4;
constexpr int kAccessReadWrite = 6;

// 1 to 256 characters, and the last part holds none of \ / : * ? " < > |.
bool IsValidPathName(std::string_view path);
// Not empty, a valid name, and the file opens for reading.
bool FileExists(std::string_view path);
// 0 ok; 1 empty path; 2 not a valid name; 3 does not exist; 4 access refused.
int zefAfxCheckFile(std::string_view path, int mode);
// Each entry of a "|"-separated list, from the last to the first, through
// zefAfxCheckFile; the first non-zero code, or 1 for an empty list or entry.
int CheckFileList(std::string_view list, int mode);
// 0 deleted; 1 no such file; 2 the delete failed.
int DeleteExistingFile(std::string_view path);
// Deletes every file of a "|"-separated list, passing over those that cannot be deleted.
void DeleteListedFiles(std::string_view list);
std::string FileNamePart(std::string_view path);
// The text before the last '/'; empty when there is none.
std::string FolderPart(std::string_view path);
// Ends in ".ZIP" in any case.
bool IsZipFileName(std::string_view path);
// The length in bytes; -1 when the file cannot be examined.
std::int64_t GetFileByteLength(std::string_view path);
// Seconds since 1970: 0 creation, 1 last change, other last access; -1 when the
// file cannot be examined. Creation falls back to the last change where the file
// system keeps no birth time.
std::int64_t GetFileTimestamp(std::string_view path, int which);
bool FolderExists(std::string_view path);
// Anything at the path, a link (even a dangling one) included.
bool PathExists(std::string_view path);
// 0 made (or empty path); 2 already there; 1 failed. One level, for its user only.
int MakeFolder(std::string_view path);
// Replaces every occurrence of `pattern`, found without regard to case, left to
// right; the number replaced, or -1 (text unchanged) when text or pattern is empty.
int ReplaceAll(std::string& text, std::string_view pattern, std::string_view replacement);
// Field `index` (from 0) of `text` split at `separator`, trailing separators
// ignored; empty when there are fewer fields. Returns 0.
int GetListField(std::string_view text, char separator, int index, std::string& field);
std::string IntToText(int value);
std::string IntToPaddedText(int value, int width);

} // namespace zef

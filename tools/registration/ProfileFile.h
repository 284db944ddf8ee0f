#pragma once
// Reading a profile file: every profile the program reads (the command line's,
// a dropped one, the headless script's load=) comes through here.
//
// The file is opened once, without waiting on a pipe or a device standing at
// its name; only a regular file is taken, and it is read from that one
// descriptor, no further than one byte past the limit. So a file that grows
// after its size was looked at, or a /proc file that reports no size, is cut
// there and refused instead of being read (and parsed) whole.

#include <QString>

#include <functional>
#include <memory>
#include <string>

class CXmlDocument;

// The largest profile file read: what the service takes as a profile.
inline constexpr long long kMaxProfileFileBytes = 4LL << 20;

enum class EProfileFile {
    Read,        // the bytes are the whole file
    Missing,     // no such file
    NotAFile,    // something else stands at the name (a folder, a pipe, a device)
    Unreadable,  // it cannot be opened (not the user's to read)
    ReadFailed,  // it was opened, but reading it failed
    TooLarge,    // more than kMaxProfileFileBytes
};

// The file's bytes into `bytes` (emptied otherwise). onOpened runs once the
// file is open, before anything of it is looked at (tests change the name
// there).
EProfileFile ReadProfileFile(const QString& strPath, std::string& bytes, const std::function<void()>& onOpened = {});

// What the result says, for the log and a reason ("not a regular file", ...).
const char* DescribeProfileFile(EProfileFile eResult);

// The bytes parsed as the profile read from strPath, its layout kept (blanks
// between elements stay, so that appended elements line up); nullptr after
// "<path>  ----  file not found / parse error." was shown.
std::unique_ptr<CXmlDocument> ParseProfileBytes(const std::string& bytes, const QString& strPath);

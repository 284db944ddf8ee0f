/*
 * Helpers for paths, files, folders and delimited text, without state between calls. The checks
 * build on one another: CheckFileList splits a list and hands each entry to zefAfxCheckFile, which
 * relies on IsValidPathName and so on FileNamePart. Failures are told by return values whose
 * meaning differs: 0 is success for the checks, while -1 marks a size or time that could not be
 * read.
 */
#include "FileUtils.h"

#include "StringUtil.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zef {

namespace {
// The system calls need a terminated string, which a string_view does not promise.
std::string ToPath(std::string_view s) { return std::string(s); }
} // namespace

bool IsValidPathName(std::string_view path)
{
    if (path.empty() || path.size() > 256)
        return false;
    // The length limit covers the whole path, the character test only its last part: "a:b/c.txt"
    // passes and "c/a:b" does not.
    return FileNamePart(path).find_first_of("\\/:*?\"<>|") == std::string::npos;
}

bool FileExists(std::string_view path)
{
    if (path.empty() || !IsValidPathName(path))
        return false;
    // Existing means that it can be opened for reading, so a file without read permission counts
    // as missing.
    const int fd = ::open(ToPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The codes follow the order of the tests: 1 empty, 2 bad name, 3 missing, 4 access denied. The
// first that applies is returned.
int zefAfxCheckFile(std::string_view path, int mode)
{
    if (path.empty())
        return 1;
    if (!IsValidPathName(path))
        return 2;
    const std::string p = ToPath(path);
    if (::access(p.c_str(), F_OK) != 0)
        return 3;
    // F_OK is 0, so the wanted rights can be added as bits. Without any, the second access call is
    // skipped.
    int amode = F_OK;
    if ((mode & kAccessWrite) != 0)
        amode |= W_OK;
    if ((mode & kAccessRead) != 0)
        amode |= R_OK;
    if (amode != F_OK && ::access(p.c_str(), amode) != 0)
        return 4;
    return 0;
}

int CheckFileList(std::string_view list, int mode)
{
    if (list.empty())
        return 1;
    std::vector<std::string_view> entries;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = list.find('|', start);
        if (bar == std::string_view::npos) {
            entries.push_back(list.substr(start));
            break;
        }
        entries.push_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    // Checked from the end, so the code is that of the last bad entry: with a missing first file
    // and a bad second name the result is 2, not 3. Empty entries are kept by the split and give
    // 1.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->empty())
            return 1;
        const int rc = zefAfxCheckFile(*it, mode);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int DeleteExistingFile(std::string_view path)
{
    if (!FileExists(path))
        return 1;
    return ::unlink(ToPath(path).c_str()) == 0 ? 0 : 2;
}

void DeleteListedFiles(std::string_view list)
{
    // Results of unlink are ignored, so one file that cannot be removed does not stop the rest.
    for (const std::string& entry : Tokenize(list, "|"))
        ::unlink(entry.c_str());
}

std::string FileNamePart(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderPart(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    // The slash itself is dropped: "/tmp/a.txt" gives "/tmp", while "a.txt" and "/a.txt" both give
    // an empty text.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

bool IsZipFileName(std::string_view path)
{
    return EndsWithNoCase(path, ".ZIP");
}

std::int64_t GetFileByteLength(std::string_view path)
{
    struct stat st {};
    if (path.empty() || ::stat(ToPath(path).c_str(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::int64_t GetFileTimestamp(std::string_view path, int which)
{
    if (path.empty())
        return -1;
    const std::string p = ToPath(path);
    struct statx stx {};
    if (::statx(AT_FDCWD, p.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_ATIME, &stx) != 0)
        return -1;
    // Not every file system records a creation time; the mask tells whether it was filled in, and
    // otherwise the modification time stands in.
    if (which == 0)
        return (stx.stx_mask & STATX_BTIME) != 0 ? stx.stx_btime.tv_sec : stx.stx_mtime.tv_sec;
    if (which == 1)
        return stx.stx_mtime.tv_sec;
    return stx.stx_atime.tv_sec;
}

bool FolderExists(std::string_view path)
{
    struct stat st {};
    return !path.empty() && ::stat(ToPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(std::string_view path)
{
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as present here, unlike in
    // FolderExists.
    return !path.empty() && ::lstat(ToPath(path).c_str(), &st) == 0;
}

int MakeFolder(std::string_view path)
{
    if (path.empty())
        return 0;
    if (FolderExists(path))
        return 2;
    // Creates one level only, open to the owner alone; a missing parent gives 1.
    return ::mkdir(ToPath(path).c_str(), 0700) == 0 ? 0 : 1;
}

int ReplaceAll(std::string& text, std::string_view pattern, std::string_view replacement)
{
    if (text.empty() || pattern.empty())
        return -1;
    // Matching ignores case by searching upper-case copies. The positions found are applied to the
    // original, so ToUpper must keep the length.
    const std::string upperPattern = ToUpper(pattern);
    const std::string upperText = ToUpper(text);
    std::string out;
    int count = 0;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = upperText.find(upperPattern, from);
        if (at == std::string::npos)
            break;
        out.append(text, from, at - from);
        out.append(replacement);
        // The search resumes behind the match, so inserted text is never searched again. Replacing
        // "%n" by "x" in "a%N%n" gives "axx" and returns 2.
        from = at + pattern.size();
        ++count;
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
    return count;
}

int GetListField(std::string_view text, char separator, int index, std::string& field)
{
    field.clear();
    // Trailing separators do not count as fields, but inner ones do: in "a||b||" field 1 is empty
    // and field 2 is "b".
    while (!text.empty() && text.back() == separator)
        text.remove_suffix(1);
    if (index < 0 || text.empty())
        return 0;
    std::size_t start = 0;
    for (int i = 0;; ++i) {
        const std::size_t sep = text.find(separator, start);
        if (i == index) {
            field = std::string(text.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start));
            return 0;
        }
        if (sep == std::string_view::npos)
            return 0;
        start = sep + 1;
    }
}

std::string IntToText(int value) { return std::to_string(value); }

std::string IntToPaddedText(int value, int width)
{
    std::string text = std::to_string(value);
    // The width is a minimum: 7 at width 3 becomes "007", and 1234 stays whole.
    while (static_cast<int>(text.size()) < width)
        text.insert(text.begin(), '0');
    return text;
}

} // namespace zef

/*
 * Packs listed files into a zip and extracts zips through libzip, turning libzip's errors into the
 * library's own codes and texts. Both exported unzip calls go through DoUnZipSized, which settles
 * the output folder, and then UnzipEntries. That makes two passes: the first checks every name and
 * the declared sizes, the second writes entry by entry against one shared byte budget. DoZip only
 * queues its files; the archive is produced when the handle is closed. Both directions report
 * progress through ZipStatusCallback, which leaves the latest event in a small log in the current
 * folder.
 */
#include "Zip.h"

#include "Entrust.h"
#include "FileUtils.h"
#include "MessageTable.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "WriteAll.h"
#include "Zefsig32.h"
#include "ZipLevel.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 4 GiB, or 4294967296 bytes; the ull suffix keeps the multiplication in 64 bits.
constexpr std::uint64_t kDefaultUnzipLimit = 4ull * 1024 * 1024 * 1024;

// Each call replaces the previous line, so the log holds one event at most. Null texts are written
// as empty ones.
void WriteStatusLine(const char* text1, const char* text2, int ref)
{
    std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    const std::string line =
        StrFormat("%s :- %s 2:%s date:%04d/%02d/%02d time:%02d:%02d:%02d ref:%02d\r\n", kStatusLogName,
                  text1 != nullptr ? text1 : "", text2 != nullptr ? text2 : "", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ref);
    // The log is a convenience: a folder that cannot take it changes nothing.
    // It lies in whatever folder is current, so a link standing there is not
    // followed, a file of another user (or anything but a plain file) is
    // left alone, and only then is the old line cut away.
    const int fd = ::open(kStatusLogName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // The checks use the open descriptor, not the name, so the file examined is the file written.
    // A link count above 1 means the same file is reachable under another name, and it is then
    // left alone.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
        ::fchmod(fd, 0600) == 0 && ::ftruncate(fd, 0) == 0)
        WriteAll(fd, line.data(), line.size());
    ::close(fd);
}

// libzip's error of a failed zip_close or source, as a zip result.
int ZipCodeFromError(int zipError)
{
    // Errors without a case of their own become ZE_LOGIC. DoZip relies on this when it turns
    // ZE_LOGIC from a source that cannot be created into ZE_OPEN.
    switch (zipError) {
    case ZIP_ER_MEMORY:
        return ZE_MEM;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return ZE_READ;
    case ZIP_ER_OPEN:
        return ZE_OPEN;
    case ZIP_ER_TMPOPEN:
        return ZE_TEMP;
    case ZIP_ER_WRITE:
    case ZIP_ER_RENAME:
    case ZIP_ER_CLOSE:
        return ZE_WRITE;
    case ZIP_ER_EXISTS:
        return ZE_CREAT;
    default:
        return ZE_LOGIC;
    }
}

// libzip's error while opening or reading a zip, as an unzip code.
int UnzipCodeFromError(int zipError)
{
    switch (zipError) {
    case ZIP_ER_OPEN:
    case ZIP_ER_NOENT:
        return UE_OPEN;
    case ZIP_ER_MEMORY:
        return UE_MEM1;
    case ZIP_ER_EOF:
        return UE_EOF;
    case ZIP_ER_CRC:
        return UE_BADCRC;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
        return UE_ENCRYPT;
    case ZIP_ER_COMPNOTSUPP:
        return UE_UNKNOWN;
    default:
        return UE_STRUCT;
    }
}

// Reads errno, so it must run straight after the failed call, before any cleanup that could change
// errno.
int OutputCode() { return errno == ENOSPC || errno == EDQUOT ? UE_DISKFULL : UE_OUTPUT; }

// A name that can be written under the output folder: relative, every part a
// plain name (no "..", no backslash, no drive prefix or other colon, no control
// character), and a regular file or a folder, never a link or device.
bool IsSafeEntry(zip_t* za, zip_uint64_t index, const std::string& name, std::vector<std::string>& parts)
{
    parts.clear();
    std::string_view rest(name);
    // "a/b/" and "a/b" both give the parts "a" and "b"; callers tell folder from file by the slash
    // still present in the name. A lone "/" leaves nothing and is refused.
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1); // a folder entry
    if (rest.empty())
        return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = rest.find('/', start);
        // With no further slash the length is npos, which takes the rest of the name as the last
        // part.
        const std::string_view part = rest.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!IsSafePathComponent(part))
            return false;
        parts.emplace_back(part);
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // For entries made on Unix the upper 16 bits hold the file mode. Attributes 0xA1FF0000 give
    // 0xA1FF, masked to 0xA000, a symbolic link, which is refused. A type of 0 means that none was
    // recorded and is accepted.
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
        const unsigned type = (attributes >> 16) & S_IFMT;
        if (type != 0 && type != S_IFREG && type != S_IFDIR)
            return false;
        // ExtractEntry goes by the trailing slash alone, so a folder by mode without the slash
        // would be written as a file.
        if (type == S_IFDIR && name.back() != '/')
            return false;
    }
    return true;
}

// The folder `parent`/`part`, made when missing; it must resolve inside `root`.
int EnterFolder(const fs::path& root, fs::path& parent, const std::string& part)
{
    const fs::path next = parent / part;
    struct stat st {};
    // lstat also finds a dangling link, so such a name goes through the root check instead of
    // reaching mkdir.
    if (::lstat(next.c_str(), &st) == 0) {
        // Something already there (perhaps a link) must lead to a folder inside the root.
        if (!IsUnderRoot(root, next))
            return UE_STRUCT;
        // stat follows the link this time, so a link to a folder inside the root is accepted,
        // while a plain file in the way is an output error.
        if (::stat(next.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return UE_OUTPUT;
    } else if (::mkdir(next.c_str(), 0700) != 0) {
        return OutputCode();
    }
    // The caller's parent moves down only on success, so successive calls walk the path one level
    // at a time.
    parent = next;
    return 0;
}

int ExtractEntry(zip_t* za, zip_uint64_t index, const std::string& name, const std::vector<std::string>& parts,
                 const fs::path& root, int replace, std::uint64_t& budget)
{
    const bool isFolder = name.back() == '/';
    fs::path parent = root;
    // "a/b/c.txt" has three parts and needs two folders; "a/b/" has two parts and both are
    // folders. IsSafeEntry guarantees at least one part, so the subtraction cannot wrap.
    const std::size_t folders = isFolder ? parts.size() : parts.size() - 1;
    for (std::size_t i = 0; i < folders; ++i) {
        const int rc = EnterFolder(root, parent, parts[i]);
        if (rc != 0)
            return rc;
    }
    if (isFolder)
        return 0;
    // An entry directly in the root never passes through EnterFolder, so this is its only check;
    // for deeper entries it tests the finished path once more.
    if (!IsUnderRoot(root, parent))
        return UE_STRUCT;

    const fs::path target = parent / parts.back();
    struct stat st {};
    // lstat looks at the name itself, so a link counts as an existing file even when it leads
    // nowhere.
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return UE_OUTPUT;
        // Success is returned, so the caller carries on and logs the entry as extracted, and
        // nothing is taken from the budget.
        if (replace == 0)
            return 0; // an existing file stays
    }

    zip_file_t* zf = zip_fopen_index(za, index, 0);
    if (zf == nullptr)
        return UnzipCodeFromError(zip_error_code_zip(zip_get_error(za)));

    // Written beside the target and renamed over it only when complete, so a
    // failed entry leaves nothing half written and a link at the target is
    // replaced, never followed.
    std::string temp = (parent / ".zefunzipXXXXXX").string();
    // The temporary file lies in the target's own folder, which keeps the later rename within one
    // file system. mkstemp creates it with mode 0600, and the extracted file keeps that mode.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        // The code is taken before zip_fclose, which may change errno.
        const int rc = OutputCode();
        zip_fclose(zf);
        return rc;
    }
    int rc = 0;
    std::vector<unsigned char> buffer(64 * 1024);
    while (true) {
        const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
        if (n < 0) {
            rc = UnzipCodeFromError(zip_error_code_zip(zip_file_get_error(zf)));
            break;
        }
        if (n == 0)
            break;
        // Bytes actually inflated count, whatever the entry claims.
        if (static_cast<std::uint64_t>(n) > budget) {
            rc = UE_ABORT;
            break;
        }
        // The budget belongs to the caller and carries over between entries. With 100 bytes left,
        // a block of 100 passes and leaves 0, and the next byte from this or a later entry ends in
        // UE_ABORT.
        budget -= static_cast<std::uint64_t>(n);
        if (!WriteAll(fd, buffer.data(), static_cast<std::size_t>(n))) {
            rc = OutputCode();
            break;
        }
    }
    // Both handles are closed on every path, but an error from closing counts only when nothing
    // failed earlier, so the first cause is the one reported.
    const int closeError = zip_fclose(zf);
    if (rc == 0 && closeError != 0)
        rc = UnzipCodeFromError(closeError);
    if (::close(fd) != 0 && rc == 0)
        rc = OutputCode();
    if (rc == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        rc = OutputCode();
    // Also covers a failed rename, after which the temporary file would otherwise remain.
    if (rc != 0)
        ::unlink(temp.c_str());
    return rc;
}

// "/out//" becomes "/out" and "/" becomes empty, so that folder + "/" + name never doubles the
// slash at the join.
std::string TrimTrailingSlashes(std::string folder)
{
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

// Turns the event kind into the ref number of the log line: kind 10 is logged as ref:08. Kind 7
// returns 3 and unlisted kinds return 1, both without logging; the logged kinds return 1 too. The
// unnamed parameters are ignored.
int ZipStatusCallback(int kind, int, int, int, const char* text1, const char* text2, int)
{
    int ref = 0;
    switch (kind) {
    case 0: ref = 2; break;
    case 2: ref = 3; break;
    case 3: ref = 4; break;
    case 4: ref = 5; break;
    case 5: ref = 6; break;
    case 6: ref = 7; break;
    case 7: return 3;
    case 10: ref = 8; break;
    case 11: ref = 9; break;
    case 12: ref = 10; break;
    default: return 1;
    }
    WriteStatusLine(text1, text2, ref);
    return 1;
}

// Read from the environment on each call, so a changed setting applies to the next unzip.
std::uint64_t UnzipByteLimit()
{
    const char* setting = std::getenv("VARNEL_UNZIP_LIMIT");
    if (setting == nullptr || *setting == '\0')
        return kDefaultUnzipLimit;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(setting, &end, 10);
    // The whole text must be a number: "5000" means 5000 bytes, while "5000k", "0" or a value too
    // large for 64 bits falls back to the default.
    if (errno != 0 || end == setting || *end != '\0' || value == 0)
        return kDefaultUnzipLimit;
    return value;
}

// Returns 0 or an unzip code. The count pointers and the list may be null. Counts and list are
// filled after the checking pass, so they describe the zip's entries even when extraction fails
// later.
int UnzipEntries(const std::string& zipFile, const std::string& outputFolder, int* containerCount, int* plainCount,
                 char* entryList, std::size_t entryListSize, int replace)
{
    int containers = 0;
    int plain = 0;
    if (containerCount != nullptr)
        *containerCount = 0;
    if (plainCount != nullptr)
        *plainCount = 0;
    const std::string folder = TrimTrailingSlashes(outputFolder);
    // An empty folder here stands for the root, because TrimTrailingSlashes has removed its only
    // slash.
    const fs::path root = folder.empty() ? fs::path("/") : fs::path(folder);

    int openError = 0;
    zip_t* za = zip_open(zipFile.c_str(), ZIP_RDONLY, &openError);
    if (za == nullptr)
        return UnzipCodeFromError(openError);
    // Releases the archive on every return. It was opened read-only, so discarding it loses no
    // changes.
    struct Closer {
        zip_t* za;
        ~Closer() { zip_discard(za); }
    } closer {za};

    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0)
        return UE_STRUCT;

    // Every name is checked before anything is written, so a hostile zip
    // leaves the folder as it was.
    std::vector<std::string> names;
    // Indexed like the zip's entries and like names, so the second pass can use the parts already
    // checked without splitting again.
    std::vector<std::vector<std::string>> parts(static_cast<std::size_t>(count));
    std::string list;
    std::uint64_t declared = 0;
    const std::uint64_t limit = UnzipByteLimit();
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(za, index, ZIP_FL_ENC_GUESS);
        if (raw == nullptr)
            return UE_STRUCT;
        const std::string name(raw);
        if (!IsSafeEntry(za, index, name, parts[static_cast<std::size_t>(i)])) {
            ZipStatusCallback(kStatusEntryRefused, 0, 0, 0, zipFile.c_str(), name.c_str(), 0);
            return UE_STRUCT;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        // An early refusal based on what the zip claims: with a limit of 1000, declared sizes of
        // 600 and 500 stop at the second entry. Entries that give no size are left to the count of
        // real bytes in ExtractEntry.
        if (zip_stat_index(za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) != 0) {
            declared += st.size;
            if (declared > limit) {
                ZipStatusCallback(kStatusEntryRefused, 0, 0, 0, zipFile.c_str(), name.c_str(), 0);
                return UE_ABORT;
            }
        }
        const std::string path = folder + "/" + name;
        if (zef::IsZipFileName(name) || IsEntrustFile(path.c_str()) != 0)
            ++containers;
        else
            ++plain;
        if (i > 0)
            list += '|';
        list += path;
        names.push_back(name);
    }
    if (containerCount != nullptr)
        *containerCount = containers;
    if (plainCount != nullptr)
        *plainCount = plain;

    if (entryList != nullptr) {
        // The extra byte is for the NUL: a buffer of 4096 takes a list of 4095 characters. A
        // longer list is not cut but fails the call, before any entry is extracted.
        if (list.size() + 1 > entryListSize) {
            if (entryListSize > 0)
                entryList[0] = '\0';
            return UE_INDEX;
        }
        std::memcpy(entryList, list.c_str(), list.size() + 1);
    }

    // Starts again from the full limit, since this pass counts the bytes really inflated and not
    // the declared ones.
    std::uint64_t budget = limit;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Entries go in zip order and the first failure ends the call; those already extracted
        // stay in the folder.
        const int rc = ExtractEntry(za, i, names[i], parts[i], root, replace, budget);
        if (rc != 0) {
            ZipStatusCallback(kStatusEntryRefused, 0, 0, 0, zipFile.c_str(), names[i].c_str(), 0);
            return rc;
        }
        const std::string written = folder + "/" + names[i];
        ZipStatusCallback(kStatusEntryExtracted, 0, 0, 0, zipFile.c_str(), written.c_str(), 0);
    }
    return 0;
}

// Clears the text and the count first, so that early failures leave defined values. A missing zip
// is reported before any output folder is made.
int DoUnZipSized(const char* zipFile, const char* outputFolder, int* entryCount, char* entryList,
                 std::size_t entryListSize, int replace, char* errorText)
{
    if (errorText != nullptr)
        errorText[0] = '\0';
    if (entryCount != nullptr)
        *entryCount = 0;
    const std::string zip = zipFile != nullptr ? zipFile : "";
    if (!zef::FileExists(zip)) {
        GetErrorMessage(ZEF_DOUNZIP_SOURCE_MISSING, errorText, zip.c_str());
        return ZEF_DOUNZIP_SOURCE_MISSING;
    }
    std::string folder = outputFolder != nullptr ? outputFolder : "";
    // A named folder is made when missing, and one already there must be readable, writable and
    // searchable. With none named, the zip's own folder is used, and for a bare "a.zip" the
    // current one.
    if (!folder.empty()) {
        if (!zef::FolderExists(folder)) {
            if (zef::MakeFolder(folder) != 0) {
                GetErrorMessage(ZEF_DOUNZIP_MAKE_DIRECTORY, errorText, folder.c_str());
                return ZEF_DOUNZIP_MAKE_DIRECTORY;
            }
        } else if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
            GetErrorMessage(ZEF_DOUNZIP_CANNOT_ACCESS_OUTPUT, errorText, folder.c_str());
            return ZEF_DOUNZIP_CANNOT_ACCESS_OUTPUT;
        }
    } else if (zip.find('/') != std::string::npos) {
        folder = zef::FolderPart(zip);
        if (folder.empty())
            folder.assign(1, '/'); // the root; assign() keeps GCC 12 quiet
    } else {
        std::error_code ec;
        folder = fs::current_path(ec).string();
        if (ec || folder.empty()) {
            GetErrorMessage(ZEF_DOUNZIP_GET_CWD, errorText, "");
            return ZEF_DOUNZIP_GET_CWD;
        }
    }
    int containers = 0;
    int plain = 0;
    const int rc = UnzipEntries(zip, folder, &containers, &plain, entryList, entryListSize, replace);
    // Set on failure too: if the third of five entries cannot be written, the count is still 5.
    if (entryCount != nullptr)
        *entryCount = containers + plain;
    // Success leaves the text of code 0 as well.
    GetErrorMessage(rc, errorText);
    return rc;
}

extern "C" int DoUnZipEx(char* zipFile, const char* outputFolder, int* entryCount, char* entryList,
                         int entryListSize, int replace, char* errorText)
{
    // A negative size would turn into a huge unsigned one, so it becomes 0; a non-null list then
    // fails with UE_INDEX and is not touched.
    return DoUnZipSized(zipFile, outputFolder, entryCount, entryList,
                        entryListSize > 0 ? static_cast<std::size_t>(entryListSize) : 0, replace, errorText);
}

extern "C" int DoUnZip(char* zipFile, const char* outputFolder, int* entryCount, char* entryList, int replace,
                       char* errorText)
{
    return DoUnZipSized(zipFile, outputFolder, entryCount, entryList, ZEF_UNZIP_LIST_SIZE, replace, errorText);
}

extern "C" int DoZip(const char* fileList, char* zipFile, int failIfExists, char* errorText)
{
    if (errorText != nullptr)
        errorText[0] = '\0';
    // Writes the text and returns the same code, so each failure below is a single return.
    auto fail = [errorText](int code) {
        GetErrorMessage(code, errorText);
        return code;
    };
    const std::string list = fileList != nullptr ? fileList : "";
    if (zef::CheckFileList(list, zef::kAccessRead) != 0)
        return fail(ZEF_DOZIP_NOT_ALL_FILES_EXIST);
    std::vector<std::string> files;
    // Empty entries are kept: "a||b" gives "a", "" and "b", and the empty one then fails the stat
    // below.
    for (std::size_t start = 0;;) {
        const std::size_t bar = list.find('|', start);
        files.push_back(list.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    for (const std::string& file : files) {
        struct stat st {};
        // stat follows links, so a link to a regular file is accepted, while folders and devices
        // are refused.
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return fail(ZEF_DOZIP_NOT_ALL_FILES_EXIST);
    }

    std::string zipPath = zipFile != nullptr ? zipFile : "";
    if (zipPath.empty())
        return fail(ZE_CREAT);
    // The name is settled before the existence check, so that an existing
    // "x.ZIP" is found when the caller named "x".
    if (!zef::IsZipFileName(zipPath))
        zipPath += ".ZIP";
    if (zef::PathExists(zipPath)) {
        // Only the value 1 protects an existing archive; with any other value it is deleted.
        if (failIfExists == 1)
            return fail(ZEF_DOZIP_TARGET_EXISTS);
        if (::unlink(zipPath.c_str()) != 0)
            return fail(ZEF_DOZIP_CANNOT_OVERWRITE);
    }

    int openError = 0;
    // ZIP_EXCL refuses an existing file, which is why the old archive has to be gone by now.
    zip_t* za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_EXCL, &openError);
    if (za == nullptr)
        return fail(openError == ZIP_ER_MEMORY ? ZE_MEM : ZE_CREAT);
    // Each file is one entry under its plain name; two files of one name would
    // make one overwrite the other.
    std::set<std::string> names;
    for (const std::string& file : files) {
        const std::string name = zef::FileNamePart(file);
        // Compared in upper case, so "/a/Report.txt" and "/b/REPORT.TXT" collide and the call ends
        // with ZE_PARMS.
        if (!names.insert(ToUpper(name)).second) {
            zip_discard(za);
            return fail(ZE_PARMS);
        }
        zip_error_t error;
        zip_error_init(&error);
        // Start 0 and length 0 mean the whole file. Its contents are read only in zip_close, so
        // the inputs must stay in place until then.
        zip_source_t* source = zip_source_file_create(file.c_str(), 0, 0, &error);
        if (source == nullptr) {
            const int code = ZipCodeFromError(zip_error_code_zip(&error));
            zip_error_fini(&error);
            zip_discard(za);
            return fail(code == ZE_LOGIC ? ZE_OPEN : code);
        }
        zip_error_fini(&error);
        const zip_int64_t index = zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // zip_file_add takes over the source only when it succeeds; after a failure it is still
        // ours to free.
        if (index < 0) {
            const int code = ZipCodeFromError(zip_error_code_zip(zip_get_error(za)));
            zip_source_free(source);
            zip_discard(za);
            return fail(code);
        }
        if (zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kZipDeflateLevel) != 0) {
            zip_discard(za);
            return fail(ZE_LOGIC);
        }
        ZipStatusCallback(kStatusFileAdded, 0, 0, 0, zipPath.c_str(), file.c_str(), 0);
    }
    // Reading, compressing and writing all happen here, so read and disk errors of any input
    // surface at this point. A failed zip_close leaves the handle open, and it must still be
    // discarded.
    if (zip_close(za) != 0) {
        const int code = ZipCodeFromError(zip_error_code_zip(zip_get_error(za)));
        zip_discard(za);
        return fail(code);
    }
    ::chmod(zipPath.c_str(), 0600);
    // The error text stays empty on success, whereas DoUnZipSized writes the text of code 0.
    return 0;
}

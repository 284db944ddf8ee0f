/*
 * Carries out the program's everyday file, zip, version and desktop work on top of POSIX calls,
 * std::filesystem, libzip and Qt. Both zip functions first check the target folder, then build a
 * list of source and entry-name pairs, and share one writer that fills a temporary file and
 * renames it into place. The two tree deletions differ in how they treat file modes, so they are
 * not interchangeable. The hooks for the server address, URL opening and program start are
 * process-wide variables without locking; they should be set before the functions that read them
 * run on other threads.
 */
#include "Utility.h"
#include "AtomicFile.h"
#include "Registry.h"
#include "StringUtil.h"
#include "ZipLevel.h"

#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QApplication>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace fs = std::filesystem;

namespace {

// ---- deleting a folder tree without following links ------------------------

// Deletes every entry of the open folder `dfd`. Subfolders are deleted by the
// same rule and their result is not looked at: one that stays makes the removal
// of its parent fail. False at the first other entry that cannot be deleted.
bool DeleteFolderContents(int dfd)
{
    // fdopendir takes over the descriptor it is given and closedir closes it. The duplicate is
    // spent on that, while dfd stays open for the calls relative to it below and for the caller to
    // close.
    const int listFd = ::dup(dfd);
    if (listFd < 0)
        return false;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return false;
    }
    // Take the names first: deleting while reading may skip entries.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);

    for (const std::string& name : names) {
        struct stat st {};
        // A link is reported as a link, even one that points to a folder, so it takes the unlink
        // path below and its target is left alone.
        if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (S_ISDIR(st.st_mode)) {
            // A read-only folder is made writable, as its entries must go.
            ::fchmodat(dfd, name.c_str(), (st.st_mode & 07777) | S_IRWXU, 0);
            // O_NOFOLLOW makes the open fail if the name has become a link since the check above;
            // the folder removal that follows then fails too, as a link is not a folder.
            const int sub = ::openat(dfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                // The result can be dropped because AT_REMOVEDIR refuses a folder that still has
                // entries, and that refusal carries up level by level to the rmdir in
                // DeleteDirectoryTree.
                DeleteFolderContents(sub);
                ::close(sub);
            }
            ::unlinkat(dfd, name.c_str(), AT_REMOVEDIR);
            continue;
        }
        // Files lose their read-only state first; a link (never followed) and
        // any other entry are simply removed.
        if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0
            && ::fchmodat(dfd, name.c_str(), (st.st_mode & 07777) | S_IWUSR, 0) != 0)
            return false;
        if (::unlinkat(dfd, name.c_str(), 0) != 0)
            return false;
    }
    return true;
}

// ---- wildcard matching for the zip lists -----------------------------------

// '*' any run of characters, '?' one character, without regard to case; "*.*"
// is every name, as the zip library's patterns had it.
bool WildMatch(std::string_view pattern, std::string_view text)
{
    // Taken literally, "*.*" would demand a dot and miss names such as "README".
    if (pattern == "*.*" || pattern == "*")
        return true;
    // star remembers the last '*' passed and mark the text position where its run currently ends.
    // On a mismatch the run grows by one character and matching resumes after the '*'. With "a*b"
    // and "axbxb" the first 'b' matches too early, the run grows, and the last 'b' completes the
    // match. Only the latest '*' needs to be retried, so there is no recursion.
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the pattern match an empty run, so "plan*" accepts "plan".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool HasWildcard(std::string_view s)
{
    return s.find_first_of("*?") != std::string_view::npos;
}

// Blank-separated entries, each optionally enclosed in double quotes.
std::vector<std::string> SplitQuotedList(const std::string& list)
{
    // The list "a b" c, with its quotes, gives the two entries a b and c. A quote opens an entry
    // only at its start; inside an unquoted entry it is an ordinary character.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < list.size()) {
        if (list[i] == ' ' || list[i] == '\t') {
            ++i;
            continue;
        }
        std::size_t end;
        if (list[i] == '"') {
            end = list.find('"', i + 1);
            // Without a closing quote the entry runs to the end of the list.
            if (end == std::string::npos)
                end = list.size();
            out.push_back(list.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            end = list.find_first_of(" \t", i);
            if (end == std::string::npos)
                end = list.size();
            out.push_back(list.substr(i, end - i));
            i = end;
        }
        // An empty pair of quotes adds nothing, so callers never see an empty entry.
        if (out.back().empty())
            out.pop_back();
    }
    return out;
}

// One file to be packed: where it is read from and the '/'-separated name it gets in the archive.
struct CZipEntry {
    fs::path source;
    std::string name;
};

// Collects the files of the item and include lists; false when an item cannot
// be read or a named file is not found.
bool CollectZipEntries(const std::string& itemList, const std::string& includeList, const fs::path& zipPath,
                       std::vector<CZipEntry>& entries)
{
    const std::vector<std::string> items = SplitQuotedList(itemList);
    const std::vector<std::string> includes = SplitQuotedList(includeList);
    if (items.empty() || includes.empty())
        return false;
    bool everything = false;
    for (const std::string& inc : includes)
        everything = everything || inc == "*.*" || inc == "*";
    // One mark for each include entry, used at the end to tell which named files never turned up.
    std::vector<bool> found(includes.size(), false);
    std::set<std::string> names;

    std::error_code ec;
    struct stat zipStat {};
    // The old zip may lie inside a folder being packed. It is recognised by device and inode,
    // which works however the two paths are spelled; otherwise the new zip would contain the old
    // one.
    const bool zipExists = ::stat(zipPath.c_str(), &zipStat) == 0;

    for (const std::string& item : items) {
        fs::path folder = item;
        std::string pattern = "*.*";
        // The folders named are taken as they resolve; below them no link is followed.
        if (!fs::is_directory(folder, ec)) {
            const std::size_t slash = item.rfind('/');
            folder = slash == std::string::npos ? fs::path(".") : fs::path(item.substr(0, slash == 0 ? 1 : slash));
            pattern = item.substr(slash == std::string::npos ? 0 : slash + 1);
        }
        if (!fs::is_directory(folder, ec))
            return false;

        std::vector<std::pair<std::string, fs::path>> files;
        fs::recursive_directory_iterator it(folder, ec), end;
        if (ec)
            return false;
        for (; it != end; it.increment(ec)) {
            if (ec)
                return false;
            const fs::file_status st = it->symlink_status(ec);
            if (ec)
                return false;
            if (!fs::is_regular_file(st) || !WildMatch(pattern, it->path().filename().string()))
                continue;
            struct stat fileStat {};
            if (zipExists && ::stat(it->path().c_str(), &fileStat) == 0 && fileStat.st_dev == zipStat.st_dev
                && fileStat.st_ino == zipStat.st_ino)
                continue; // the old zip itself
            // The entry name is the path below the searched folder: for folder "/tmp/a" the file
            // "/tmp/a/sub/x.txt" becomes "sub/x.txt".
            files.emplace_back(it->path().lexically_relative(folder).generic_string(), it->path());
        }
        // A failed increment can end the loop just as a finished walk does. Without this test a
        // partly read folder would give an incomplete zip reported as good.
        if (ec)
            return false;
        // Directory order is arbitrary; sorting gives the same entry order on every run over the
        // same files.
        std::sort(files.begin(), files.end());

        for (const auto& [name, source] : files) {
            bool wanted = everything;
            for (std::size_t i = 0; i < includes.size(); ++i) {
                // Includes are compared with the whole relative path, and '*' also runs across
                // '/': "*.txt" takes "sub/x.txt", but the plain name "x.txt" does not.
                const bool match = HasWildcard(includes[i]) ? WildMatch(includes[i], name) : EqualsNoCase(includes[i], name);
                if (match) {
                    // Marked before the duplicate test, so a name counts as found even when an
                    // earlier folder already supplied its entry.
                    found[i] = true;
                    wanted = true;
                }
            }
            // The first folder that holds a name gives its entry.
            if (wanted && names.insert(name).second)
                entries.push_back({source, name});
        }
    }
    // A pattern may match nothing, but a missing named file fails the whole call, even when "*.*"
    // stands in the same list.
    for (std::size_t i = 0; i < includes.size(); ++i) {
        if (!found[i] && !HasWildcard(includes[i]))
            return false;
    }
    return !entries.empty();
}

// Packs the entries into target, whose old content is discarded. libzip reads the source files
// only in zip_close, so they must stay in place until then, and an unreadable one may show up only
// there. Both callers make sure the list is not empty, since libzip writes no file for an empty
// archive.
bool WriteZip(const fs::path& target, const std::vector<CZipEntry>& entries)
{
    int error = 0;
    zip_t* za = zip_open(target.c_str(), ZIP_TRUNCATE, &error);
    if (za == nullptr)
        return false;
    for (const CZipEntry& e : entries) {
        zip_source_t* src = zip_source_file(za, e.source.c_str(), 0, -1);
        if (src == nullptr) {
            zip_discard(za);
            return false;
        }
        const zip_int64_t index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A successful zip_file_add takes ownership of the source; after a failed one it is
            // still ours and must be freed here.
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
        if (zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kZipDeflateLevel) != 0) {
            zip_discard(za);
            return false;
        }
    }
    if (zip_close(za) != 0) {
        // A failed zip_close leaves the archive handle allocated, so it still has to be discarded.
        zip_discard(za);
        return false;
    }
    return true;
}

// ---- desktop seams ---------------------------------------------------------

ServerInfoReader g_serverInfoReader = nullptr;

// Held as a function-local static so that it is constructed on first use, even if a hook is
// installed during static initialisation.
DesktopOpener& Opener()
{
    static DesktopOpener opener;
    return opener;
}

bool OpenWithDesktop(const QUrl& url)
{
    // An empty std::function tests false, which is how clearing the hook brings back the real
    // desktop call.
    if (Opener())
        return Opener()(url);
    return QDesktopServices::openUrl(url);
}

} // namespace

// ---- file names and files ----------------------------------------------------

bool IsValidFileName(const std::string& name, bool bCheckExtension)
{
    if (name.find_first_of("\\/,:;'><?~!@#$%^&*+=|\"") != std::string::npos)
        return false;
    if (bCheckExtension) {
        const std::size_t dot = name.rfind('.');
        // With no dot the position counts as -1, so the whole name is measured: "abc" gives 3 + 1
        // = 4 and passes. "a.txt" gives 5 - 1 = 4 and passes, "a.db" gives 4 - 1 = 3 and is
        // refused.
        const long long position = dot == std::string::npos ? -1 : static_cast<long long>(dot);
        if (static_cast<long long>(name.size()) - position < 4)
            return false;
    }
    return true;
}

QIcon GetFileIcon(const std::string& folderPath, const std::string& fileName)
{
    // The provider takes its icons from the widget style.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return QIcon();
    const QFileInfo info(QString::fromStdString(folderPath + fileName));
    if (!info.exists())
        return QIcon();
    QFileIconProvider provider;
    return provider.icon(info);
}

std::string GetFileExtension(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

bool CreateDirectoryPath(const std::string& folderPath)
{
    std::string path = folderPath;
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return false;
    struct stat st {};
    // lstat also finds a link whose target is gone, so such a path counts as existing and nothing
    // is created.
    if (::lstat(path.c_str(), &st) == 0)
        return true;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    // Parents come first: with only "/a" present, "/a/b/c" recurses to "/a/b" and then "/a", and
    // the folders are made on the way back. The recursion ends at an existing path, at the latest
    // "/", or at a relative name without '/'.
    if (!CreateDirectoryPath(slash == 0 ? std::string("/") : path.substr(0, slash)))
        return false;
    // EEXIST counts as success because another process may have made the folder since the lstat
    // above.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool DeleteDirectoryTree(const std::string& folderPath)
{
    // A trailing '/' would make the system resolve a link at the end of the path.
    std::string path = folderPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return true;
    // Must come before the chmod and open below, as chmod follows links and would change the
    // folder the link points to.
    if (S_ISLNK(st.st_mode))
        return ::unlink(path.c_str()) == 0;
    if (!S_ISDIR(st.st_mode))
        return false;
    ::chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
    const int dfd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0)
        return false;
    const bool contentsGone = DeleteFolderContents(dfd);
    ::close(dfd);
    if (!contentsGone)
        return false;
    // Succeeds only on an empty folder, so a subfolder that could not be removed further down
    // makes the whole call return false.
    return ::rmdir(path.c_str()) == 0;
}

bool IsFolderEmpty(const std::string& folderPath)
{
    DIR* dir = ::opendir(folderPath.c_str());
    if (dir == nullptr)
        return true;
    bool empty = true;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

int GetFileLength(const std::string& filePath)
{
    struct stat st {};
    if (::stat(filePath.c_str(), &st) != 0)
        return -1;
    // Sizes wrap at 4 GiB: a file of 4294967301 bytes gives 5. From 2 GiB up to that point the
    // result is negative, so a negative value does not by itself mean failure.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(st.st_size) & 0xFFFFFFFFu));
}

bool OpenFileWith(QWidget* /*owner*/, const std::string& filePath, bool bTryOpen)
{
    if (!bTryOpen)
        return false;
    const QFileInfo info(QString::fromStdString(filePath));
    if (!info.exists())
        return false;
    return OpenWithDesktop(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool MatchFileNamePattern(std::string fileName, const std::string& pattern, bool bExactOnly)
{
    // A signed copy matches like the file itself.
    while (fileName.size() >= 4 && EqualsNoCase(GetFileExtension(fileName), "ent"))
        fileName.resize(fileName.size() - 4);
    if (EqualsNoCase(fileName, pattern))
        return true;
    if (bExactOnly)
        return false;

    const std::size_t patternDot = pattern.rfind('.');
    // Wildcards need a name and an extension on both sides of the last dot; anything else could
    // match only by the full comparison above.
    if (patternDot == std::string::npos || patternDot == 0 || patternDot == pattern.size() - 1)
        return false;
    const std::string patternName = Trim(pattern.substr(0, patternDot));
    const std::string patternExt = Trim(pattern.substr(patternDot + 1));

    const std::size_t nameDot = fileName.rfind('.');
    if (nameDot == std::string::npos || nameDot == 0 || nameDot == fileName.size() - 1)
        return false;
    const std::string name = fileName.substr(0, nameDot);
    const std::string ext = fileName.substr(nameDot + 1);

    bool nameMatches;
    if (patternName == "*") {
        nameMatches = true;
    } else {
        const std::size_t star = patternName.find('*');
        // Length of the pattern name without its single '*'. For "A1*.dwg" it is 2, so "A12.DWG"
        // matches because its first two characters are "A1". A '*' is a wildcard only at the start
        // or end of the name; in the middle it is compared as a plain character.
        const std::size_t fixed = patternName.size() - 1;
        if (star == 0)
            nameMatches = name.size() >= fixed && EqualsNoCase(name.substr(name.size() - fixed), patternName.substr(1));
        else if (star != std::string::npos && star == patternName.size() - 1)
            nameMatches = name.size() >= fixed && EqualsNoCase(name.substr(0, fixed), patternName.substr(0, fixed));
        else
            nameMatches = EqualsNoCase(name, patternName);
    }
    const bool extMatches = patternExt == "*" || EqualsNoCase(ext, patternExt);
    return nameMatches && extMatches;
}

// ---- version, registry, web site, zip ------------------------------------

std::string GetAppVersion()
{
    return VARNEL_VERSION_TEXT;
}

int CompareVersion(std::string a, std::string b)
{
    // The next dotted part; a text without '.' is its own last part.
    auto takePart = [](std::string& text) {
        const std::size_t dot = text.find('.');
        const int part = AtoI(text.substr(0, dot));
        text = dot == std::string::npos ? std::string() : text.substr(dot + 1);
        return part;
    };
    for (int pass = 0; pass < 3; ++pass) {
        const int partA = takePart(a);
        const int partB = takePart(b);
        if (partA > partB)
            return pass < 2 ? 1 : 2;
        if (partA < partB)
            return 3;
    }
    return 0;
}

int GetOutOfDateFlag()
{
    CRegKey key;
    if (!key.Open(VARNEL_REG_KEY))
        throw CTextError("E8070 - Application has not been installed successfully.");
    std::uint32_t value = 0;
    if (!key.QueryDword(VARNEL_REG_OUTOFDATEFLAG, value))
        return 0;
    return static_cast<int>(value);
}

void SetOutOfDateFlag(int value)
{
    CRegKey key;
    // Storing casts to unsigned and GetOutOfDateFlag casts back, so a negative flag survives the
    // round trip.
    if (key.Open(VARNEL_REG_KEY))
        key.SetDword(VARNEL_REG_OUTOFDATEFLAG, static_cast<std::uint32_t>(value));
}

void SetServerInfoReader(ServerInfoReader reader)
{
    g_serverInfoReader = reader;
}

void SetDesktopOpener(DesktopOpener opener)
{
    Opener() = std::move(opener);
}

int OpenServiceWebSite()
{
    if (g_serverInfoReader == nullptr)
        return -1;
    char buffer[152] = {};
    const int result = g_serverInfoReader(buffer);
    if (result != 0)
        return result;
    // Ends the text inside the buffer even if the reader filled it to the last byte; fromUtf8
    // reads up to the first zero.
    buffer[sizeof buffer - 1] = '\0';
    // The address comes from the database the service fills: only a web
    // address is handed to the desktop.
    const QUrl url(QString::fromUtf8(buffer).trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Strict parsing leaves a malformed address invalid instead of repairing it. The scheme test
    // keeps file: and other non-web addresses from reaching the desktop, and an address without a
    // host is refused as well.
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return -1;
    return OpenWithDesktop(url) ? 0 : 1;
}

namespace {

// The zip can be written where it is to go: not over a folder, in a folder we may write.
bool CanReplaceZip(const fs::path& target)
{
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return false;
    // Replacing a file by rename needs write and search permission on its folder, not on the old
    // file, so a read-only old zip can still be replaced.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Writes the entries to a temporary file beside the target and renames it over
// the target only when complete.
int WriteZipAtomically(const fs::path& target, const std::vector<CZipEntry>& entries)
{
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // For "out.zip" the template is ".out.zip.XXXXXX"; mkstemp writes the chosen name back into
    // this string. Sharing the target's folder keeps both on one file system, which rename
    // requires.
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return ZIPFILES_E_FAIL;
    ::close(fd);
    // The order matters: the mode is set before the rename, so the zip is already private to its
    // owner when it appears under its final name. A failure at any step skips the rest, and the
    // temporary file is removed.
    const bool ok = WriteZip(temp, entries) && ::chmod(temp.c_str(), 0600) == 0
        && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return ZIPFILES_E_FAIL;
    }
    return ZIPFILES_OK;
}

}  // namespace

int ZipFiles(const std::string& itemList, const std::string& includeList, const std::string& zipPath)
{
    const fs::path target(zipPath);
    // Checked before collecting, so a target that cannot be written costs no walk through the
    // folders.
    if (!CanReplaceZip(target))
        return ZIPFILES_E_FAIL; // the old zip could not be replaced
    std::vector<CZipEntry> entries;
    if (!CollectZipEntries(itemList, includeList, target, entries))
        return ZIPFILES_E_FAIL;
    return WriteZipAtomically(target, entries);
}

int ZipFileList(const std::vector<CZipFileEntry>& files, const std::string& zipPath)
{
    const fs::path target(zipPath);
    if (files.empty() || !CanReplaceZip(target))
        return ZIPFILES_E_FAIL;
    std::vector<CZipEntry> entries;
    std::set<std::string> names;
    for (const CZipFileEntry& file : files) {
        // An entry name is a relative path of plain parts; two that differ in
        // case only would be one file where the zip is unpacked.
        bool bPlain = !file.strName.empty() && file.strName.front() != '/' && file.strName.back() != '/' &&
                      file.strName.find("//") == std::string::npos;
        for (const std::string& part : Tokenize(file.strName, "/"))
            bPlain = bPlain && part != "." && part != ".." && part.find('\\') == std::string::npos;
        // Names are compared in upper case, so "Plan.txt" and "plan.TXT" collide and the whole
        // call fails; the entry itself keeps its name as given.
        if (!bPlain || !names.insert(ToUpper(file.strName)).second)
            return ZIPFILES_E_FAIL;
        struct stat st {};
        // lstat looks at the link itself, so a link to a regular file is refused.
        if (::lstat(file.strSource.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return ZIPFILES_E_FAIL;
        entries.push_back({file.strSource, file.strName});
    }
    return WriteZipAtomically(target, entries);
}

// ---- whole copies and amounts ------------------------------------------------

bool CopyFileWhole(const std::string& strFrom, const std::string& strTo, bool bReadOnly)
{
    // A link as the source is refused, not followed.
    struct stat st {};
    if (::lstat(strFrom.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return CopyFileAtomically(strFrom, strTo, nullptr, bReadOnly);
}

std::string FormatPaymentAmount(double dAmount)
{
    char buffer[64];
    // to_chars always writes '.' as the decimal point, so 12.5 gives "12.500000". It adds no
    // terminating zero, hence the string is built from the two pointers.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, dAmount, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.000000");
}

// ---- programs ---------------------------------------------------------------

namespace {
ProgramStarter g_programStarter;
}  // namespace

void SetProgramStarter(ProgramStarter starter)
{
    g_programStarter = std::move(starter);
}

bool StartProgram(const std::string& program, const std::vector<std::string>& args)
{
    if (g_programStarter)
        return g_programStarter(program, args);
    QStringList list;
    for (const std::string& arg : args)
        list << QString::fromStdString(arg);
    // Each list element reaches the program as one argument, so a path with blanks needs no
    // quoting.
    return QProcess::startDetached(QString::fromStdString(program), list);
}

bool DeleteTreeKeepingFileModes(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (!std::filesystem::exists(status))
        return true;
    if (std::filesystem::is_directory(status)) {
        // Removing an entry needs write permission on its folder, not on the entry, so widening
        // folders alone is enough and file modes stay untouched.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        // The walk yields a folder before entering it, so the permission added in the body is
        // there when increment opens that folder. is_directory follows links, so the is_symlink
        // test keeps the change from reaching a link's target.
        for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path, ec);
    // Judged by what is on disk afterwards, not by error codes from the steps above, so a failed
    // permission change does not matter if the removal still succeeded.
    return !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

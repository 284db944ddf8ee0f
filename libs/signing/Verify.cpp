// UnsignVerifyFiles: one signed archive, or a zip of such archives, verified
// and taken apart. Everything is opened in the call's private folder; only the
// files finally found reach the output folder, and only when every archive on
// the way verified and every name and text passed its checks.

#include "Entrust.h"
#include "FileUtils.h"
#include "FixedBuffer.h"
#include "Login.h"
#include "MessageTable.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "WorkFolder.h"
#include "Zefsig32.h"
#include "Zip.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxDepth = 20;      // archives and zips opened one inside another
constexpr int kMaxFiles = 100;     // files found, and entries of one container

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

struct SignerRecord {
    std::string name;
    std::string subject;
    std::string issuer;
    std::string signingTime;
    std::string validFrom;
    std::string validTo;
};

struct VerifyFileRecord {
    std::string name;
    std::int64_t size = 0;  // bytes / 1000
    bool bSigned = false;
    std::vector<SignerRecord> signers;
    std::string path;       // where it lies in the private folder
};

struct CWalk {
    std::string iniFile;
    CWorkFolder* work = nullptr;
    std::vector<VerifyFileRecord> files;
    std::vector<SignerRecord> stack;
    std::uint64_t bytes = 0;
    std::uint64_t limit = 0;
};

// Local time as "02 Jan 2004 10:11:12"; English names whatever the locale.
std::string SigningTimeText(std::time_t t)
{
    std::tm tm {};
    localtime_r(&t, &tm);
    return StrFormat("%02d %s %04d %02d:%02d:%02d", tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour,
                     tm.tm_min, tm.tm_sec);
}

// The C library's ctime text of local time, without its line end.
std::string CtimeText(std::time_t t)
{
    std::tm tm {};
    localtime_r(&t, &tm);
    return StrFormat("%s %s %2d %02d:%02d:%02d %d", kDays[tm.tm_wday], kMonths[tm.tm_mon], tm.tm_mday, tm.tm_hour,
                     tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
}

std::size_t FindNoCase(const std::string& text, std::string_view pattern, std::size_t from = 0)
{
    return ToUpper(text).find(ToUpper(pattern), from);
}

// The serial part of a signer for the report, from its distinguished name.
std::string SerialPart(const std::string& subject)
{
    const std::size_t at = FindNoCase(subject, "serialNumber=");
    if (at == std::string::npos)
        return std::string();
    const std::string after = subject.substr(at + 13);
    const std::size_t cn = FindNoCase(after, "+ cn=");
    if (cn != std::string::npos)
        return after.substr(0, cn);
    const std::size_t ou = FindNoCase(after, "ou=");
    if (ou == std::string::npos)
        return std::string();
    std::string part = after.substr(0, ou);
    const std::size_t comma = after.find(',', ou);
    if (comma != std::string::npos)
        part += after.substr(ou, comma - ou + 1);
    return part;
}

// The signer's serial number: after "serialNumber=" up to the first ":".
bool SerialNumber(const std::string& subject, std::string& serial)
{
    const std::size_t at = FindNoCase(subject, "serialNumber=");
    if (at == std::string::npos)
        return false;
    const std::size_t colon = subject.find(':', at + 13);
    if (colon == std::string::npos)
        return false;
    serial = subject.substr(at + 13, colon - at - 13);
    return true;
}

// The names of a zip's entries: plain names only (no folder part), at most
// kMaxFiles of them. `badName` is the code of a name that is not plain.
int ListPlainNames(const std::string& zipFile, std::vector<std::string>& names, int badName)
{
    names.clear();
    int error = 0;
    zip_t* za = zip_open(zipFile.c_str(), ZIP_RDONLY, &error);
    if (za == nullptr)
        return error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS ? UE_STRUCT : UE_OPEN;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    int rc = 0;
    if (count < 0)
        rc = UE_STRUCT;
    else if (count > kMaxFiles)
        rc = UE_INDEX;
    for (zip_int64_t i = 0; rc == 0 && i < count; ++i) {
        const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (name == nullptr || !IsSafePathComponent(name))
            rc = badName;
        else
            names.emplace_back(name);
    }
    zip_discard(za);
    return rc;
}

// Extracts a zip of plain names into a new folder (the unzip's own checks on
// every entry); gives the paths in entry order.
int ExtractPlain(CWalk& walk, const std::string& zipFile, int badName, std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    int rc = ListPlainNames(zipFile, names, badName);
    if (rc != 0)
        return rc;
    const std::string folder = walk.work->NewName();
    if (::mkdir(folder.c_str(), 0700) != 0)
        return UE_OUTPUT;
    std::size_t capacity = 1;
    for (const std::string& name : names)
        capacity += folder.size() + name.size() + 2;
    std::vector<char> list(capacity);
    int containers = 0;
    int plain = 0;
    rc = UnzipEntries(zipFile, folder, &containers, &plain, list.data(), list.size(), 1);
    if (rc != 0)
        return rc;
    paths.clear();
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        const std::int64_t size = zef::GetFileByteLength(path);
        if (size < 0)
            return UE_OUTPUT;
        // Bytes written over the whole walk count, so nested containers cannot
        // multiply the unzip's own limit.
        walk.bytes += static_cast<std::uint64_t>(size);
        if (walk.bytes > walk.limit)
            return UE_ABORT;
        paths.push_back(path);
    }
    return 0;
}

int DoVerifyEntFiles(CWalk& walk, const std::string& archive, SignerRecord& signer, std::vector<std::string>& paths)
{
    const std::string contentZip = walk.work->NewName(".zip");
    int headerType = ENT_HT_UNKNOWN;
    EntArchiveSigner found;
    const int rc = EntReadArchive(walk.iniFile, archive, contentZip, headerType, found);
    if (rc != 0)
        return static_cast<short>(rc);
    if (headerType != ENT_HT_ENCRYPT && headerType != ENT_HT_SIGN_ENCRYPT && headerType != ENT_HT_SIGN_ONLY)
        return ZEF_VERIFY_HEADER_TYPE;
    if (headerType != ENT_HT_SIGN_ONLY)
        return ZEF_VERIFY_NOT_SIGN_ONLY;
    const int unzipped = ExtractPlain(walk, contentZip, ENT_CONTENT_BAD, paths);
    ::unlink(contentZip.c_str());
    if (unzipped != 0)
        return static_cast<short>(unzipped);
    signer.name = found.name;
    signer.subject = found.subject;
    signer.issuer = found.issuer;
    signer.signingTime = found.bHasSigningTime ? SigningTimeText(found.signingTime) : std::string();
    signer.validFrom = CtimeText(found.notBefore);
    signer.validTo = CtimeText(found.notAfter);
    // The signing time, not a time of the archive file, dates what was signed.
    if (found.bHasSigningTime) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {found.signingTime, 0}};
        for (const std::string& path : paths)
            ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    return 0;
}

// A zip named like "report.doc.zip": a further dot before ".ZIP".
bool IsDottedZip(const std::string& name)
{
    return zef::IsZipFileName(name) && name.substr(0, name.size() - 4).find('.') != std::string::npos;
}

int AddFileFound(CWalk& walk, const std::string& path)
{
    const std::string name = zef::FileNamePart(path);
    for (const VerifyFileRecord& record : walk.files)
        if (EqualsNoCase(record.name, name))
            return 0;
    if (walk.files.size() >= static_cast<std::size_t>(kMaxFiles))
        return UE_INDEX;
    VerifyFileRecord record;
    record.name = name;
    record.size = zef::GetFileByteLength(path) / 1000;
    record.bSigned = !walk.stack.empty();
    record.signers = walk.stack;
    record.path = path;
    walk.files.push_back(std::move(record));
    return 0;
}

int Iterate(CWalk& walk, int depth, const std::string& path)
{
    const bool isArchive = IsEntrustFile(path.c_str()) != 0;
    if (!isArchive && !zef::IsZipFileName(path))
        return ZEF_VERIFY_NOT_ZIP_OR_ENT;
    std::vector<std::string> paths;
    SignerRecord signer;
    const int rc = isArchive ? DoVerifyEntFiles(walk, path, signer, paths) : ExtractPlain(walk, path, UE_STRUCT, paths);
    if (rc != 0)
        return rc;
    // A container inside the private folder has served once opened.
    if (depth > 0)
        ::unlink(path.c_str());
    if (isArchive)
        walk.stack.push_back(signer);
    for (const std::string& entry : paths) {
        const bool opens = (paths.size() == 1 && IsEntrustFile(entry.c_str()) != 0) ||
                           IsDottedZip(zef::FileNamePart(entry));
        // Past the deepest level a container is a file like any other.
        const int sub = opens && depth + 1 < kMaxDepth ? Iterate(walk, depth + 1, entry) : AddFileFound(walk, entry);
        if (sub != 0)
            return sub;
    }
    if (isArchive)
        walk.stack.pop_back();
    return 0;
}

// The per-user folder that stands for an empty output folder: ours, a folder,
// never a link.
bool DefaultOutputFolder(std::string& folder)
{
    std::error_code ec;
    folder = (fs::temp_directory_path(ec) / ("Zefsig32-" + std::to_string(::geteuid()))).string();
    if (ec)
        return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

// A name beside `target` nobody can guess, made as an empty file of the user's.
bool UniqueBeside(const std::string& target, const char* tag, std::string& name)
{
    name = zef::FolderPart(target) + "/." + zef::FileNamePart(target) + tag + "XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        name.clear();
        return false;
    }
    ::close(fd);
    return true;
}

// Moves a file found to `to` in the output folder, across file systems by a
// copy (its time kept).
bool MoveFound(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    std::error_code ec;
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
        return false;
    struct stat st {};
    if (::stat(from.c_str(), &st) == 0) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        ::utimensat(AT_FDCWD, to.c_str(), times, 0);
    }
    return ::chmod(to.c_str(), 0600) == 0;
}

// One file's way into the output folder: staged beside its place first; the
// file it replaces kept aside until every file is in place.
struct CPlacing {
    std::string from;
    std::string target;
    std::string staged;
    std::string backup;
    bool bTargetMoved = false;  // the old file left its place for the backup
    bool bPlaced = false;
};

void UndoPlacing(std::vector<CPlacing>& placings)
{
    for (auto it = placings.rbegin(); it != placings.rend(); ++it) {
        if (it->bPlaced || it->bTargetMoved) {
            if (!it->backup.empty())
                ::rename(it->backup.c_str(), it->target.c_str());
            else
                ::unlink(it->target.c_str());
        } else if (!it->backup.empty()) {
            ::unlink(it->backup.c_str());
        }
        if (!it->staged.empty() && !it->bPlaced)
            ::unlink(it->staged.c_str());
    }
}

// Keeps the file at the target under a hidden name beside it: a second name,
// so the target never goes missing; a rename where there can be none.
bool KeepAside(CPlacing& p)
{
    struct stat st {};
    if (::lstat(p.target.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!UniqueBeside(p.target, ".old", p.backup))
        return false;
    ::unlink(p.backup.c_str());
    if (::link(p.target.c_str(), p.backup.c_str()) == 0)
        return true;
    if (::rename(p.target.c_str(), p.backup.c_str()) == 0) {
        p.bTargetMoved = true;
        return true;
    }
    p.backup.clear();
    return false;
}

// Puts every file found in its place, or none: each is first staged beside
// its place, then the staged files take their places one by one, the files
// they replace kept aside; a failure on the way puts every replaced file back
// and removes what was new.
bool PlaceAll(std::vector<CPlacing>& placings)
{
    for (CPlacing& p : placings) {
        if (ZefFault("verify-stage") || !UniqueBeside(p.target, "", p.staged) || !MoveFound(p.from, p.staged)) {
            UndoPlacing(placings);
            return false;
        }
    }
    for (CPlacing& p : placings) {
        if (ZefFault("verify-place") || !KeepAside(p) || ::rename(p.staged.c_str(), p.target.c_str()) != 0) {
            UndoPlacing(placings);
            return false;
        }
        p.bPlaced = true;
        p.bTargetMoved = false;
    }
    for (const CPlacing& p : placings)
        if (!p.backup.empty())
            ::unlink(p.backup.c_str());
    return true;
}

struct COutputs {
    std::string report;
    std::string names;
    int signerCount = 0;
    std::vector<std::string> signerNames;
    std::vector<std::string> signerSubjects;
    std::vector<std::string> signingTimes;
    std::vector<std::string> serialNumbers;  // as far as they were found
};

COutputs MakeOutputs(const std::vector<VerifyFileRecord>& files)
{
    COutputs out;
    for (const VerifyFileRecord& record : files) {
        out.report += "Orig. File Name = " + record.name + ";";
        if (record.bSigned) {
            out.report += "Total No. of signers = " + std::to_string(record.signers.size()) + ";";
            if (!record.signers.empty())
                out.report += "Signer Name = ";
            for (std::size_t i = 0; i < record.signers.size(); ++i) {
                const SignerRecord& s = record.signers[i];
                if (i > 0)
                    out.report += ";";
                out.report += s.name + "," + SerialPart(s.subject) + s.signingTime;
            }
        }
        if (!out.names.empty())
            out.names += ",";
        out.names += record.name;
    }
    // The signers of the first signed file.
    for (const VerifyFileRecord& record : files) {
        if (!record.bSigned)
            continue;
        if (record.signers.size() > static_cast<std::size_t>(kMaxDepth))
            break;
        out.signerCount = static_cast<int>(record.signers.size());
        for (const SignerRecord& s : record.signers) {
            out.signerNames.push_back(s.name);
            out.signerSubjects.push_back(s.subject);
            out.signingTimes.push_back(s.signingTime);
            std::string serial;
            if (!SerialNumber(s.subject, serial))
                break;
            out.serialNumbers.push_back(serial);
        }
        break;
    }
    return out;
}

bool Fits(const std::string& text, std::size_t capacity)
{
    return text.size() < capacity;
}

int FitAll(const COutputs& out, char* report, std::size_t reportSize, char* names, std::size_t namesSize,
           char** arrays[4], std::size_t signerTextSize)
{
    if ((report != nullptr && !Fits(out.report, reportSize)) || (names != nullptr && !Fits(out.names, namesSize)))
        return UE_INDEX;
    const std::vector<std::string>* lists[4] = {&out.signerNames, &out.signerSubjects, &out.signingTimes,
                                                &out.serialNumbers};
    for (int a = 0; a < 4; ++a) {
        if (arrays[a] == nullptr)
            continue;
        for (const std::string& text : *lists[a])
            if (!Fits(text, signerTextSize))
                return UE_INDEX;
    }
    return 0;
}

int Verify(const char* iniFile, const char* profile, const char* password, const char* file, const char* outputFolder,
           char* report, std::size_t reportSize, char* names, std::size_t namesSize, int* signerCount,
           char** signerNames, char** signerSubjects, char** signingTimes, char** serialNumbers,
           std::size_t signerTextSize, int replace, int checkConflicts, char* errorText)
{
    if (errorText != nullptr)
        errorText[0] = '\0';
    if (report != nullptr && reportSize > 0)
        report[0] = '\0';
    if (names != nullptr && namesSize > 0)
        names[0] = '\0';
    if (signerCount != nullptr)
        *signerCount = 0;
    auto fail = [errorText](int code) {
        GetErrorMessage(code, errorText);
        return code;
    };

    const std::string path = file != nullptr ? file : "";
    struct stat st {};
    if (zef::CheckFileList(path, zef::kAccessRead) != 0 || path.find('|') != std::string::npos ||
        ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(ZEF_VERIFY_FILE_MISSING);
    std::string folder = outputFolder != nullptr ? outputFolder : "";
    if (!folder.empty() && !zef::FolderExists(folder) && zef::MakeFolder(folder) != 0)
        return fail(ZEF_VERIFY_CREATE_DIR);

    std::string used = profile != nullptr ? profile : "";
    int rc = EnsureLogin(used, password, iniFile != nullptr ? iniFile : "");
    if (rc != 0)
        return fail(rc);
    if (folder.empty() && !DefaultOutputFolder(folder))
        return fail(ZEF_VERIFY_CREATE_DIR);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();

    CWorkFolder work;
    if (!work.IsValid())
        return fail(UE_OUTPUT);
    CWalk walk;
    walk.iniFile = KeptLogin()->IniFile();
    walk.work = &work;
    walk.limit = UnzipByteLimit();
    rc = Iterate(walk, 0, path);
    if (rc != 0)
        return fail(rc);

    const COutputs out = MakeOutputs(walk.files);
    char** arrays[4] = {signerNames, signerSubjects, signingTimes, serialNumbers};
    rc = FitAll(out, report, reportSize, names, namesSize, arrays, signerTextSize);
    if (rc != 0)
        return fail(rc);

    // Every place is checked before anything is written there.
    std::vector<bool> place(walk.files.size(), true);
    for (std::size_t i = 0; i < walk.files.size(); ++i) {
        const std::string target = folder + "/" + walk.files[i].name;
        struct stat existing {};
        if (::lstat(target.c_str(), &existing) != 0)
            continue;
        if (replace == 0 && checkConflicts == 1) {
            CopyToFixed(errorText, kErrorTextSize,
                        StrFormat("%s : \n%s", "File to be extracted already exists", target.c_str()));
            return ZEF_VERIFY_CONFLICT;
        }
        if (replace == 0)
            place[i] = false; // the existing file stays
        else if (S_ISDIR(existing.st_mode))
            return fail(UE_OUTPUT);
    }
    std::vector<CPlacing> placings;
    for (std::size_t i = 0; i < walk.files.size(); ++i) {
        if (!place[i])
            continue;
        CPlacing& p = placings.emplace_back();
        p.from = walk.files[i].path;
        p.target = folder + "/" + walk.files[i].name;
    }
    if (!PlaceAll(placings))
        return fail(UE_OUTPUT);

    if (report != nullptr)
        CopyToFixed(report, reportSize, out.report);
    if (names != nullptr)
        CopyToFixed(names, namesSize, out.names);
    if (signerCount != nullptr)
        *signerCount = out.signerCount;
    const std::vector<std::string>* lists[4] = {&out.signerNames, &out.signerSubjects, &out.signingTimes,
                                                &out.serialNumbers};
    for (int a = 0; a < 4; ++a) {
        if (arrays[a] == nullptr)
            continue;
        for (std::size_t i = 0; i < lists[a]->size(); ++i)
            if (arrays[a][i] != nullptr)
                CopyToFixed(arrays[a][i], signerTextSize, (*lists[a])[i]);
    }
    return 0;
}

} // namespace

extern "C" int UnsignVerifyFilesEx(const char* iniFile, const char* profile, const char* password, const char* file,
                                   const char* outputFolder, char* report, int reportSize, char* names, int namesSize,
                                   int* signerCount, char** signerNames, char** signerSubjects, char** signingTimes,
                                   char** serialNumbers, int signerTextSize, int replace, int checkConflicts,
                                   char* errorText)
{
    auto size = [](int n) { return n > 0 ? static_cast<std::size_t>(n) : std::size_t{0}; };
    return Verify(iniFile, profile, password, file, outputFolder, report, size(reportSize), names, size(namesSize),
                  signerCount, signerNames, signerSubjects, signingTimes, serialNumbers, size(signerTextSize), replace,
                  checkConflicts, errorText);
}

extern "C" int UnsignVerifyFiles(const char* iniFile, const char* profile, const char* password, const char* file,
                                 const char* outputFolder, char* report, char* names, int* signerCount,
                                 char** signerNames, char** signerSubjects, char** signingTimes, char** serialNumbers,
                                 int replace, int checkConflicts, char* errorText)
{
    return Verify(iniFile, profile, password, file, outputFolder, report, ZEF_VERIFY_REPORT_SIZE, names,
                  ZEF_VERIFY_NAMES_SIZE, signerCount, signerNames, signerSubjects, signingTimes, serialNumbers,
                  ZEF_SIGNER_TEXT_SIZE, replace, checkConflicts, errorText);
}

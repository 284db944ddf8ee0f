/*
 * Prepares an export file for reading: a fresh folder, the zip unpacked into it, the XML
 * description parsed. UnpackImportFile first walks the zip's directory through libzip, which
 * decides on refusals and sizes the name buffer, then hands the extraction to DoUnZipEx from a
 * library looked up at run time, and last renames entries to the spellings given by
 * CanonicalEntryName. The folder must exist before unpacking, so PrepareTransferFolder comes first
 * and LoadImportXml last. Failures are reported to the user here, so a caller only has to stop on
 * false.
 */
#include "ImportPackage.h"

#include "AtomicFile.h"
#include "BinLibrary.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "TransferFormat.h"
#include "Utility.h"
#include "Zefsig32.h"

#include <zip.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kE8600[] = "E8600 - Failed to create temporary folder:\n%s";
constexpr char kE8601[] =
    "E8601 - Unable to remove existing folder :\n%s\nTo import need create a new temp folder with the same name.";
constexpr char kE8602[] = "E8602 - Failed to unzip the file to be imported.";
constexpr char kE8051[] = "E8051 - Unable to load xml file %s !";
constexpr char kTooManyEntries[] = "The file holds %lld entries; an export file holds at most %lld.";
constexpr char kCaseTwins[] = "The file holds two entries whose names differ only in case: %s";
// The error text buffer the unzip fills.
constexpr std::size_t kErrorTextSize = 1000;

std::string LowerAscii(std::string text)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 have where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "<prefix><digits><suffix>" without regard to case: the digits (with a sign), else "".
std::string NumberBetween(const std::string& lower, const std::string& prefix, const std::string& suffix)
{
    // The length must exceed both parts together, so at least one character lies between them and
    // they cannot overlap. "w.dat" has 5 characters against 1 + 4 and gives "".
    if (lower.size() <= prefix.size() + suffix.size() || lower.compare(0, prefix.size(), prefix) != 0 ||
        lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::string();
    // For "w12.dat" with "w" and ".dat" this takes 7 - 1 - 4 = 2 characters from position 1, "12".
    const std::string digits = lower.substr(prefix.size(), lower.size() - prefix.size() - suffix.size());
    const std::size_t start = digits[0] == '-' ? 1 : 0;
    // A lone sign is no number: "w-.dat" leaves "-", start is 1 and the size is 1.
    if (start >= digits.size())
        return std::string();
    for (std::size_t i = start; i < digits.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(digits[i])))
            return std::string();
    return digits;
}

void ShowUnzipFailure(const std::string& strReason)
{
    ShowMessage(StrFormat("%s\n%s", kE8602, strReason.c_str()));
}

}  // namespace

// Compares in lower case but returns the number's digits untouched, so leading zeros survive:
// "w007.DAT" becomes "W007.dat". A name that fits no pattern, such as "w12a.dat", comes back as it
// was given.
std::string CanonicalEntryName(const std::string& strName)
{
    const std::string lower = LowerAscii(strName);
    for (const char* pszFixed : {EXPORT_XML_FILE, "PROJECT.XML", "MasterProfile.XML"})
        if (lower == LowerAscii(pszFixed))
            return pszFixed;
    // Each row pairs the lower-case form to match with the spelling to return. The first two
    // columns must stay in lower case, because they are compared with the lowered name.
    const struct {
        const char* pszPrefix;
        const char* pszSuffix;
        const char* pszCanonicalPrefix;
        const char* pszCanonicalSuffix;
    } kNumbered[] = {{"w", ".dat", "W", ".dat"}, {"s", ".dat", "S", ".dat"}, {"zu_checklist", ".xml", "ZU_Checklist", ".XML"}};
    for (const auto& numbered : kNumbered) {
        const std::string digits = NumberBetween(lower, numbered.pszPrefix, numbered.pszSuffix);
        if (!digits.empty())
            return numbered.pszCanonicalPrefix + digits + numbered.pszCanonicalSuffix;
    }
    return strName;
}

bool PrepareTransferFolder(const std::string& strFolder)
{
    // An empty path is refused before the delete is tried, and shows the same message as a failed
    // delete.
    if (strFolder.empty() || !DeleteDirectoryTree(strFolder)) {
        ShowMessage(StrFormat(kE8601, strFolder.c_str()));
        return false;
    }
    if (!CreateDirectoryPath(strFolder)) {
        ShowMessage(StrFormat(kE8600, strFolder.c_str()));
        return false;
    }
    return true;
}

bool UnpackImportFile(const std::string& strZip, const std::string& strFolder, const std::string& strXmlName,
                      long long nMaxXmlBytes)
{
    // The entries are looked at before anything is written. A file libzip
    // cannot open is left to the unzip, which says why.
    std::size_t nListSize = 1;
    int nError = 0;
    // When the zip cannot be opened, this whole block is skipped and the name buffer keeps its
    // minimum size.
    if (zip_t* za = zip_open(strZip.c_str(), ZIP_RDONLY, &nError)) {
        // Closes the archive on every way out of the block, the early returns included.
        // zip_discard drops the handle without writing anything back to the file.
        struct CCloser {
            zip_t* za;
            ~CCloser() { zip_discard(za); }
        } closer{za};
        const zip_int64_t nEntries = zip_get_num_entries(za, 0);
        // The limit is 2 * 64000 + 1 = 128001 entries; exactly that many still pass.
        if (nEntries > IMPORT_MAX_ENTRIES) {
            ShowUnzipFailure(StrFormat(kTooManyEntries, static_cast<long long>(nEntries), IMPORT_MAX_ENTRIES));
            return false;
        }
        std::set<std::string> folded;
        const std::string strXmlFolded = FoldName(strXmlName);
        for (zip_int64_t i = 0; i < nEntries; ++i) {
            const char* pszName = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
            if (pszName == nullptr)
                continue;
            const std::string strName(pszName);
            const std::string strFolded = FoldName(strName);
            // insert reports false when the folded name was already there. Without this, "W1.dat"
            // and "w1.DAT" would both claim the name "W1.dat" in the renaming below.
            if (!folded.insert(strFolded).second) {
                ShowUnzipFailure(StrFormat(kCaseTwins, strName.c_str()));
                return false;
            }
            zip_stat_t st;
            zip_stat_init(&st);
            // The size is the one the zip's directory declares, so an oversized description is
            // refused without unpacking it. An entry whose size libzip does not know passes here;
            // LoadImportXml measures the file on disk.
            if (strFolded == strXmlFolded && zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) == 0 &&
                (st.valid & ZIP_STAT_SIZE) != 0 && st.size > static_cast<zip_uint64_t>(nMaxXmlBytes)) {
                ShowMessage(StrFormat(kE8051, (strFolder + "/" + strXmlName).c_str()));
                return false;
            }
            // The unzip lists every entry as "<folder>/<name>", separated by '|'.
            nListSize += strFolder.size() + 1 + strName.size() + 1;
        }
    }

    // The list of names is not used; it is only given room enough.
    std::vector<char> names(nListSize + 16, '\0');
    char errorText[kErrorTextSize] = {};
    int nCount = 0;
    // A copy, because the call takes a pointer to writable characters and strZip is const.
    std::string zip = strZip;
    const auto pfnUnzip = VARNEL_BIN_EXPORT(ZEFSIG32_LIBRARY_FILE, DoUnZipEx);
    if (pfnUnzip == nullptr) {
        ReportMissingBinLibrary();
        return false;
    }
    // The buffer's length goes in as an int, so it is capped at INT32_MAX. For folder "/tmp/x" and
    // entry "W12.dat" the list needs 6 + 1 + 7 + 1 = 15 bytes, on top of the 1 it starts with and
    // 16 spare.
    const int nResult = pfnUnzip(zip.data(), strFolder.c_str(), &nCount, names.data(),
                                  static_cast<int>(std::min<std::size_t>(names.size(), INT32_MAX)), 1, errorText);
    if (nResult != 0) {
        ShowUnzipFailure(errorText);
        return false;
    }

    // The readers find their files by fixed spellings.
    std::error_code ec;
    // Names are collected before the first rename, since changing a directory while iterating over
    // it may or may not show the new entries. Only the folder's top level is looked at.
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(strFolder, ec))
        entries.push_back(entry.path().filename().string());
    for (const std::string& strName : entries) {
        const std::string strCanonical = CanonicalEntryName(strName);
        if (strCanonical != strName)
            RenameNoReplace(strFolder + "/" + strName, strFolder + "/" + strCanonical);
    }
    return true;
}

bool LoadImportXml(const std::string& strPath, long long nMaxBytes, CXmlDocument& doc)
{
    std::error_code ec;
    // symlink_status does not follow links, so a symbolic link is not a regular file here and is
    // refused.
    const fs::file_status status = fs::symlink_status(strPath, ec);
    // The size is read only for a regular file. If reading it fails, file_size returns the largest
    // possible value and sets ec, and either one refuses the file.
    const bool bReadable = fs::is_regular_file(status) &&
                           fs::file_size(strPath, ec) <= static_cast<std::uintmax_t>(nMaxBytes) && !ec;
    if (!bReadable || !doc.LoadFile(strPath)) {
        ShowMessage(StrFormat(kE8051, strPath.c_str()));
        return false;
    }
    return true;
}

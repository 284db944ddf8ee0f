/*
 * Keeps the packaging decisions of one submission as key=value lines in a small file in its
 * folder. Read fills a local layout and copies it over the object only once all the keys were
 * found and IsValid agreed, so a failed Read leaves the object as it was. Write puts out the same
 * five keys that Read insists on, so a key added to one must be added to the other.
 */
#include "SubmissionLayout.h"

#include "AtomicFile.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "WholeFile.h"

#include <map>
#include <system_error>

namespace {

// Anything larger is not a file this program wrote.
constexpr std::uintmax_t kMaxLayoutBytes = 4096;

}  // namespace

bool CSubmissionLayout::IsManifestNameValid() const
{
    return IsSafePathComponent(strManifestName);
}

bool CSubmissionLayout::IsZipNameValid() const
{
    // More than four characters means a name before the extension: "a.zip" has five and passes,
    // ".zip" alone does not.
    return IsSafePathComponent(strZipName) && strZipName.size() > 4 && EndsWithNoCase(strZipName, ".zip");
}

bool CSubmissionLayout::IsValid() const
{
    // Without compression the zip name and split size are not looked at, so a layout with
    // split_kb=0 is still valid then.
    return IsManifestNameValid() && (!bCompress || (IsZipNameValid() && IsSplitSizeValid()));
}

bool CSubmissionLayout::Read(const std::filesystem::path& folder)
{
    const std::filesystem::path file = folder / SUBMISSION_LAYOUT_FILE;
    std::error_code ec;
    // The link itself is examined, not its target, so a symbolic link in the file's place fails
    // the regular-file test, as a missing file does.
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, ec);
    if (!std::filesystem::is_regular_file(status) || std::filesystem::file_size(file, ec) > kMaxLayoutBytes || ec)
        return false;
    std::string text;
    if (!ReadWholeFile(file, text))
        return false;
    std::map<std::string, std::string> values;
    for (const std::string& line : Tokenize(text, "\n")) {
        // Only the first '=' separates, so "zip=a=b.zip" gives the name "a=b.zip". A repeated key
        // keeps its last value.
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    for (const char* key : {"compress", "profile", "manifest", "zip", "split_kb"})
        if (!values.contains(key))
            return false;
    CSubmissionLayout layout;
    layout.bCompress = values["compress"] == "1";
    layout.bProfile = values["profile"] == "1";
    layout.strManifestName = values["manifest"];
    layout.strZipName = values["zip"];
    layout.nSplitSizeKb = AtoI(values["split_kb"]);
    if (!layout.IsValid())
        return false;
    *this = layout;
    return true;
}

bool CSubmissionLayout::Write(const std::filesystem::path& folder) const
{
    const std::string text = std::string("compress=") + (bCompress ? "1" : "0") + "\nprofile=" + (bProfile ? "1" : "0") +
                             "\nmanifest=" + strManifestName + "\nzip=" + strZipName +
                             "\nsplit_kb=" + std::to_string(nSplitSizeKb) + "\n";
    return WriteFileAtomically(folder / SUBMISSION_LAYOUT_FILE, text);
}

bool CSubmissionLayout::Remove(const std::filesystem::path& folder)
{
    std::error_code ec;
    // Removing a file that is not there sets no error, so that case counts as success.
    std::filesystem::remove(folder / SUBMISSION_LAYOUT_FILE, ec);
    return !ec;
}

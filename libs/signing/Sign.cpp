// SignFiles: a list of files into one signed archive.

#include "Entrust.h"
#include "FileUtils.h"
#include "FixedBuffer.h"
#include "Login.h"
#include "MessageTable.h"
#include "StringUtil.h"
#include "WorkFolder.h"
#include "Zefsig32.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

namespace {

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

extern "C" int SignFiles(const char* iniFile, char* profile, const char* password, const char* fileList, char* output,
                         int failIfExists, char* errorText, int deleteSources)
{
    if (errorText != nullptr)
        errorText[0] = '\0';
    auto fail = [errorText](int code) {
        GetErrorMessage(code, errorText);
        return code;
    };

    // Nothing is touched before the login.
    const std::string list = fileList != nullptr ? fileList : "";
    if (zef::CheckFileList(list, zef::kAccessRead) != 0)
        return fail(ZEF_SIGN_SOURCE_MISSING);
    const std::vector<std::string> files = SplitFileList(list);
    for (const std::string& file : files)
        if (!IsRegularFile(file))
            return fail(ZEF_SIGN_SOURCE_MISSING);
    const std::string out = output != nullptr ? output : "";
    if (!zef::IsValidPathName(out))
        return fail(ZEF_SIGN_OUTPUT_NAME);
    if (zef::PathExists(out) && failIfExists == 1)
        return fail(ZEF_SIGN_OUTPUT_EXISTS);

    std::string used = profile != nullptr ? profile : "";
    int rc = EnsureLogin(used, password, iniFile != nullptr ? iniFile : "");
    if (rc != 0)
        return fail(rc);
    if (profile != nullptr)
        CopyToFixed(profile, kProfileSize, used);

    // Signed archives among the inputs go in as zips, made in the call's own
    // folder: a file of the user's named like such a zip is never touched.
    CWorkFolder work;
    if (!work.IsValid())
        return fail(ENT_ARCHIVE_WRITE);
    std::vector<std::string> signList;
    std::vector<bool> zipped;
    std::set<std::string> names;
    for (const std::string& file : files) {
        std::string entry = file;
        const bool isArchive = IsEntrustFile(file.c_str()) != 0;
        if (isArchive) {
            const std::string folder = work.NewName();
            if (::mkdir(folder.c_str(), 0700) != 0)
                return fail(ENT_ARCHIVE_WRITE);
            std::string zip = folder + "/" + zef::FileNamePart(file) + ".ZIP";
            char scratch[ZEF_ERROR_TEXT_SIZE];
            rc = DoZip(file.c_str(), zip.data(), 1, scratch);
            if (rc != 0)
                return fail(rc);
            entry = zip;
        }
        // The archive holds each file under its plain name: one name, one file.
        if (!names.insert(ToUpper(zef::FileNamePart(entry))).second)
            return fail(ZE_PARMS);
        signList.push_back(entry);
        zipped.push_back(isArchive);
    }

    // Written beside the output under a name nobody can guess, and renamed over
    // it only when complete: a failure leaves the old output as it was.
    const std::string folder = zef::FolderPart(out);
    std::string temp = (folder.empty() && out.front() != '/' ? std::string(".") : folder) + "/." +
                       zef::FileNamePart(out) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(ENT_ARCHIVE_WRITE);
    rc = EntWriteArchive(*KeptLogin(), signList, work.NewName(".zip"), fd);
    if (rc == 0 && ::fdatasync(fd) != 0)
        rc = ENT_ARCHIVE_WRITE;
    if (::close(fd) != 0 && rc == 0)
        rc = ENT_ARCHIVE_WRITE;
    if (rc == 0 && (ZefFault("archive-rename") || ::rename(temp.c_str(), out.c_str()) != 0))
        rc = ENT_ARCHIVE_WRITE;
    if (rc != 0) {
        ::unlink(temp.c_str());
        return fail(static_cast<short>(rc));
    }

    if ((deleteSources & 0xFF) != 0) {
        // Never the archive just written, whatever name the list gave it; a
        // signed archive among the inputs went in as a zip and stays.
        struct stat written {};
        const bool haveWritten = ::stat(out.c_str(), &written) == 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            struct stat st {};
            if (zipped[i] || ::stat(files[i].c_str(), &st) != 0 || (haveWritten && SameFile(st, written)))
                continue;
            ::unlink(files[i].c_str());
        }
    }
    return 0;
}

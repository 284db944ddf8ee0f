// The code files of the service into BIN and ZU_CodeFile, record by record.
#include "CodeFileSync.h"

#include "AppConfig.h"
#include "CodeFile.h"
#include "CodeSignature.h"
#include "Downloads.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "SyncKind.h"
#include "SyncLog.h"
#include "SyncRecords.h"
#include "XmlUtility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace {

const char* const kPassiveExtensions[] = {".htm", ".html", ".css", ".txt", ".pdf", ".chm",
                                          ".bmp", ".png", ".gif", ".jpg", ".ico", ".svg"};

// The temporary name of a file being placed: hidden, beside its target.
std::string StagingPrefix(const std::string& strFileName)
{
    return "." + strFileName + ".new-";
}

// The hidden name of a file set aside until its deletion is committed.
std::string AsidePrefix(const std::string& strFileName)
{
    return "." + strFileName + ".old-";
}

// Creates the folder's missing parts below BIN (0700). Every part that is
// there must be a folder, not a link, and the folder must stay under BIN.
bool EnsureFolderUnderBin(const fs::path& bin, const fs::path& folder)
{
    std::error_code ec;
    if (!fs::is_directory(bin, ec))
        return false;
    fs::path current = bin;
    for (const fs::path& part : folder.lexically_relative(bin)) {
        if (part.empty() || part == ".")
            continue;
        current /= part;
        const fs::file_status status = fs::symlink_status(current, ec);
        if (!fs::exists(status)) {
            if (::mkdir(current.c_str(), S_IRWXU) != 0 && errno != EEXIST)
                return false;
            if (!fs::is_directory(fs::symlink_status(current, ec)))
                return false;
        } else if (fs::is_symlink(status) || !fs::is_directory(status)) {
            return false;
        }
    }
    return IsUnderRoot(bin, folder);
}

// Removes what a placing or a deletion that never finished left beside the target.
void RemoveStaleStaging(const fs::path& folder, const std::string& strFileName)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        for (const std::string& prefix : {StagingPrefix(strFileName), AsidePrefix(strFileName)})
            if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
                fs::remove(entry.path(), ec);
    }
}

bool CopyIntoFd(const fs::path& source, int out)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return false;
    bool bOk = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            bOk = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                bOk = false;
                break;
            }
            done += w;
        }
        if (!bOk)
            break;
    }
    ::close(in);
    return bOk && ::fsync(out) == 0;
}

// A file written beside its target under a temporary name (0600); removed
// unless it was renamed into place.
class CStagedFile {
public:
    CStagedFile() = default;
    ~CStagedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_bPlaced && !m_path.empty())
            ::unlink(m_path.c_str());
    }
    CStagedFile(const CStagedFile&) = delete;
    CStagedFile& operator=(const CStagedFile&) = delete;

    bool Create(const fs::path& source, const fs::path& target)
    {
        std::string temp = (target.parent_path() / (StagingPrefix(target.filename().string()) + "XXXXXX")).string();
        m_fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (m_fd < 0)
            return false;
        m_path = temp;
        return CopyIntoFd(source, m_fd);
    }
    int Fd() const { return m_fd; }
    bool Finish(mode_t mode)
    {
        const bool bOk = ::fchmod(m_fd, mode) == 0;
        const bool bClosed = ::close(m_fd) == 0;
        m_fd = -1;
        return bOk && bClosed;
    }
    // Renames the file over the target: a link standing there is replaced,
    // never written through.
    bool Place(const fs::path& target)
    {
        m_bPlaced = ::rename(m_path.c_str(), target.c_str()) == 0;
        return m_bPlaced;
    }

private:
    int m_fd = -1;
    fs::path m_path;
    bool m_bPlaced = false;
};

// A file being deleted: moved to a hidden name beside it first, removed once
// its row is gone for good, put back when the deletion is not committed. A
// program that ends in between leaves the file under the hidden name, where no
// search for libraries or programs finds it; the next deletion or placing of
// the name removes it.
class CSetAside {
public:
    CSetAside() = default;
    ~CSetAside()
    {
        if (!m_aside.empty())
            ::rename(m_aside.c_str(), m_file.c_str());
    }
    CSetAside(const CSetAside&) = delete;
    CSetAside& operator=(const CSetAside&) = delete;

    // Nothing there is fine; a folder is not a code file.
    bool Take(const fs::path& file)
    {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(file, ec);
        if (!fs::exists(status))
            return true;
        if (fs::is_directory(status))
            return false;
        std::string aside = (file.parent_path() / (AsidePrefix(file.filename().string()) + "XXXXXX")).string();
        const int fd = ::mkostemp(aside.data(), O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
        if (::rename(file.c_str(), aside.c_str()) != 0) {
            ::unlink(aside.c_str());
            return false;
        }
        m_file = file;
        m_aside = aside;
        return true;
    }
    // After the commit: the file goes for good.
    void Discard()
    {
        if (!m_aside.empty())
            ::unlink(m_aside.c_str());
        m_aside.clear();
    }

private:
    fs::path m_file;
    fs::path m_aside;
};

// Removes a file (or a link) at a place the synchronisation owns; nothing
// there is fine, a folder is not removed.
bool RemoveCodeFile(const fs::path& file)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!fs::exists(status))
        return true;
    if (fs::is_directory(status))
        return false;
    return ::unlink(file.c_str()) == 0;
}

// The place of a stored row when it is one the synchronisation may touch.
bool StoredPlace(const CCodeFileRun& run, const CCodeFileRecord& stored, fs::path& file)
{
    fs::path folder;
    return GetCodeFilePlace(run.AppPath(), stored.m_LOCATION, stored.m_FILE_NAME, folder, file) &&
           IsUnderRoot(run.Bin(), folder);
}

class CCodeFileApplier final : public CSyncKindApplier {
public:
    CCodeFileApplier(CPalodinDoc& doc, const fs::path& appPath) : m_doc(doc), m_run(appPath) {}
    bool Apply(CXmlDocument& xml, CSyncLog& log, bool bIncremental) override
    {
        return m_doc.ApplyCodeFileSync(xml, log, bIncremental, m_run);
    }
    bool MovesDate() const override { return !m_run.m_bRecordFailed; }

private:
    CPalodinDoc& m_doc;
    CCodeFileRun m_run;
};

} // namespace

bool IsPassiveCodeFileName(const std::string& strFileName)
{
    for (const char* extension : kPassiveExtensions)
        if (EndsWithNoCase(strFileName, extension) && strFileName.size() > std::strlen(extension))
            return true;
    return false;
}

ECodeContent GetCodeContent(const fs::path& file)
{
    unsigned char head[4] = {};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ECodeContent::Data;
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
        return ECodeContent::Elf;
    if (n >= 2 && head[0] == 'M' && head[1] == 'Z')
        return ECodeContent::Pe;
    if (n >= 2 && head[0] == '#' && head[1] == '!')
        return ECodeContent::Script;
    return ECodeContent::Data;
}

CCodeFileRun::CCodeFileRun(const fs::path& appPath)
    : m_appPath(appPath), m_bin(appPath / APP_BIN_FOLDER), m_publisher(GetCodeSignerCertificate(appPath))
{
}

bool CPalodinDoc::SyncCodeFiles(CSyncLog& log, bool bSinceLastSync)
{
    CCodeFileApplier applier(*this, m_config.m_strAppPath);
    return RunSyncKind(*this, ESyncKind::CodeFiles, log, bSinceLastSync, applier);
}

bool CPalodinDoc::ApplyCodeFileSync(CXmlDocument& doc, CSyncLog& log, bool bIncremental, CCodeFileRun& run)
{
    CXmlNode root;
    CXmlNode group;
    if (!FindXmlChild(doc.DocumentNode(), root, "zuroot") || !FindXmlChild(root, group, "code_file_group"))
        return false;
    for (const CXmlNode& record : SyncRecords(group))
        ApplyCodeFile(record, log, bIncremental, run);
    return true;
}

bool CPalodinDoc::ApplyCodeFile(const CXmlNode& record, CSyncLog& log, bool /*bIncremental*/, CCodeFileRun& run)
{
    CCodeFileRecord rec;
    rec.m_FILE_NAME = ReadSyncText(record, "name");
    // A record that fails keeps the kind's date: the service sends it again.
    const auto fail = [&](const std::string& strName) {
        log.Write("    Failed code file :%s\n", strName.c_str());
        run.m_bRecordFailed = true;
        return false;
    };
    if (!HasSyncField(record, "id") || !HasSyncField(record, "action"))
        return fail(rec.m_FILE_NAME);
    rec.m_ID = ReadSyncNumber(record, "id");
    const int nAction = GetSyncAction(record);
    CCodeFileRecord stored;
    stored.m_ID = rec.m_ID;
    // A row that cannot be read (E8075 shown) counts as none.
    const bool bStored = rec.Load(stored);

    if (nAction == SYNC_ACTION_DELETE) {
        if (!bStored)
            return true;
        // A stored place outside BIN is not touched; the row goes. The file is
        // set aside first and removed only after the commit, so a deletion that
        // is not committed leaves file and row as they were.
        fs::path file;
        const bool bPlace = StoredPlace(run, stored, file);
        CSetAside aside;
        if (bPlace) {
            RemoveStaleStaging(file.parent_path(), file.filename().string());
            if (!aside.Take(file))
                return fail(stored.m_FILE_NAME);
        }
        try {
            CTransaction transaction(m_database);
            if (!stored.Remove())
                return fail(stored.m_FILE_NAME);
            if (bPlace)
                ForgetVerifiedCodeFile(m_database, GetCodeFilePlaceText(stored.m_LOCATION, stored.m_FILE_NAME));
            transaction.Commit();
        } catch (const std::exception&) {
            return fail(stored.m_FILE_NAME);
        }
        aside.Discard();
        log.Write("    Delete code file :%s\n", stored.m_FILE_NAME.c_str());
        return true;
    }

    rec.m_LOCATION = ReadSyncText(record, "location");
    rec.m_STATUS = ReadSyncText(record, "status", "A");
    rec.m_LAST_UPDATE = ReadSyncDate(record, "last_update");
    const auto skip = [&] {
        log.Write("    Skip code file :%s\n", rec.m_FILE_NAME.c_str());
        return true;
    };
    if (bStored && stored.m_LAST_UPDATE.IsValid() && rec.m_LAST_UPDATE.IsValid() &&
        stored.m_LAST_UPDATE > rec.m_LAST_UPDATE)
        return skip();

    fs::path folder;
    fs::path target;
    if (!GetCodeFilePlace(run.AppPath(), rec.m_LOCATION, rec.m_FILE_NAME, folder, target))
        return fail(rec.m_FILE_NAME);
    // The ini file holds the local list of trusted viewers, which the service
    // must not be able to write.
    if (folder == run.Bin() && EqualsNoCase(rec.m_FILE_NAME, INI_FILE_NAME))
        return fail(rec.m_FILE_NAME);
    const std::string place = GetCodeFilePlaceText(rec.m_LOCATION, rec.m_FILE_NAME);
    // The date guard above holds per row; these hold per place and per name,
    // whatever row names them and whether or not a file still stands there: the
    // signed bytes of an older version, offered again under a new row or in
    // another folder, never replace the verified file, nor come back once it
    // was deleted or moved away, nor stand where the program looks for the name.
    bool bOlder = false;
    try {
        bOlder = IsOlderThanVerified(rec.m_LAST_UPDATE, GetLatestVerifiedCodeFileDate(m_database, place)) ||
                 IsOlderThanVerified(rec.m_LAST_UPDATE,
                                     GetLatestVerifiedCodeFileNameDate(m_database, rec.m_FILE_NAME));
    } catch (const std::exception&) {
        return fail(rec.m_FILE_NAME);
    }
    if (bOlder)
        return skip();
    // Everything but passive content runs or is loaded: no signature, no install.
    const bool bPassive = IsPassiveCodeFileName(rec.m_FILE_NAME);
    if (!bPassive && run.Publisher().empty())
        return fail(rec.m_FILE_NAME);
    if (!DownloadCodeFile(rec.m_ID, rec.m_FILE_NAME))
        return fail(rec.m_FILE_NAME);
    const fs::path downloaded = fs::path(m_strTempFolder) / rec.m_FILE_NAME;
    const ECodeContent content = GetCodeContent(downloaded);
    if (bPassive && content != ECodeContent::Data)
        return fail(rec.m_FILE_NAME);
    if (!bPassive && !DownloadCodeFileSignature(rec.m_ID, rec.m_FILE_NAME))
        return fail(rec.m_FILE_NAME);
    if (!EnsureFolderUnderBin(run.Bin(), folder))
        return fail(rec.m_FILE_NAME);

    RemoveStaleStaging(folder, rec.m_FILE_NAME);
    CStagedFile staged;
    if (!staged.Create(downloaded, target))
        return fail(rec.m_FILE_NAME);
    SyncStepReached(ESyncStep::CodeFileStaged);
    // The copy that is placed is the copy that is checked, and the one whose
    // digest is recorded as verified.
    if (!bPassive && !VerifyCodeSignature(run.Publisher(), staged.Fd(),
                                          fs::path(m_strTempFolder) / (rec.m_FILE_NAME + CODE_SIGNATURE_SUFFIX), place,
                                          rec.m_LAST_UPDATE))
        return fail(rec.m_FILE_NAME);
    const std::string digest = bPassive ? std::string() : GetFileDigest(staged.Fd());
    if (!bPassive && digest.empty())
        return fail(rec.m_FILE_NAME);
    // Without dates only the bytes tell an older version: one replaced at the
    // name stays out.
    bool bReplaced = false;
    try {
        bReplaced = !bPassive && IsReplacedCodeFileVersion(m_database, rec.m_FILE_NAME, digest);
    } catch (const std::exception&) {
        return fail(rec.m_FILE_NAME);
    }
    if (bReplaced)
        return skip();
    const bool bExecutable =
        content == ECodeContent::Elf || content == ECodeContent::Script || EndsWithNoCase(rec.m_FILE_NAME, ".exe");
    if (!staged.Finish(bExecutable ? S_IRWXU : (S_IRUSR | S_IWUSR)))
        return fail(rec.m_FILE_NAME);

    // The file takes its place, then its row; a failure before the commit
    // leaves the old row, and the kind's old date brings the record again.
    // What is recorded as verified changes with the row: a passive file is
    // never taken for a verified one, and the old place is no longer one.
    fs::path oldFile;
    const bool bOldPlace = bStored && StoredPlace(run, stored, oldFile) && oldFile != target;
    try {
        CTransaction transaction(m_database);
        if (!rec.Save())
            return fail(rec.m_FILE_NAME);
        if (bPassive)
            ForgetVerifiedCodeFile(m_database, place);
        else
            RecordVerifiedCodeFile(m_database, place, digest, rec.m_LAST_UPDATE);
        if (bOldPlace)
            ForgetVerifiedCodeFile(m_database, GetCodeFilePlaceText(stored.m_LOCATION, stored.m_FILE_NAME));
        if (!staged.Place(target))
            return fail(rec.m_FILE_NAME);
        SyncStepReached(ESyncStep::CodeFilePlaced);
        transaction.Commit();
    } catch (const std::exception&) {
        return fail(rec.m_FILE_NAME);
    }
    log.Write("    Insert/Update code file :%s\n", rec.m_FILE_NAME.c_str());

    // The old place goes only now that the row names the new one. Names are
    // compared as the disk sees them: a change of case is a rename.
    if (bOldPlace && !RemoveCodeFile(oldFile))
        return fail(rec.m_FILE_NAME);
    return true;
}

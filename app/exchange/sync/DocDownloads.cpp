// The document's downloads: each runs through the servlet request layer with
// the document's settings into its Temp folder.
#include "AppConfig.h"
#include "DocRequestContext.h"
#include "Downloads.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "templates/TemplateForm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Copies the file to a temporary file beside the destination, makes it
// read-only and renames it over the destination: the old copy stays whole
// until the new one is complete.
bool PlaceReadOnlyCopy(const fs::path& source, const fs::path& destination)
{
    // Every exit after this point has to close this descriptor, and once the temporary file exists
    // its failures also have to remove that file, so the steps below gather their result in bOk
    // instead of returning early.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // The temporary file stands in the destination's own folder because rename cannot cross file
    // systems. For "a.xfdl" the pattern is ".a.xfdl.new-XXXXXX"; mkostemp overwrites the six X's
    // in place, so temp afterwards holds the real name that the rename and unlink below use.
    std::string temp = (destination.parent_path() / ("." + destination.filename().string() + ".new-XXXXXX")).string();
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool bOk = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero bytes read is the end of the file and counts as success; a negative result is a
            // read error, and the partial copy is dropped.
            bOk = n == 0;
            break;
        }
        // A write may take fewer bytes than offered. If 65536 bytes were read and the first write
        // takes 40000, the next one starts at offset 40000 and offers the remaining 25536.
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
    // The data is flushed before the rename, so the destination's name does not come to point at
    // content that has not reached the disk. The mode can be cut to owner-read here because all
    // writing through the descriptor is done.
    bOk = bOk && ::fsync(out) == 0 && ::fchmod(out, S_IRUSR) == 0;
    // The close stands left of the && so that it runs even when an earlier step failed; its own
    // failure also counts, since a late write error can show up there.
    bOk = ::close(out) == 0 && bOk;
    // Replacing a read-only destination works because rename needs write permission on the folder,
    // not on the file it replaces.
    bOk = bOk && ::rename(temp.c_str(), destination.c_str()) == 0;
    if (!bOk)
        ::unlink(temp.c_str());
    return bOk;
}

} // namespace

// The size limit is the one from the document's settings, while the other downloads here leave
// theirs to the request class.
bool CPalodinDoc::DownloadSyncFile(const std::string& strType, const std::string& strLastSyncDate,
                                   const std::string& strLocalFile)
{
    CDocRequestContext context(*this, m_config);
    return CDownloadRequests(context, m_strTempFolder)
        .DownloadSyncFile(strType, strLastSyncDate, strLocalFile, m_config.m_nMaxSyncFileBytes);
}

// The form goes to the Temp folder first, is checked there, and only then is copied into its
// template folder. Unfit names and failed downloads return false without a message from this
// method; a folder or copy failure shows one.
bool CPalodinDoc::DownloadTemplateForm(CTemplateForm* pForm)
{
    if (pForm == nullptr)
        return false;
    // A form that cannot stand in its folder is never asked for.
    const std::string strFileName = pForm->GetFileName();
    // The cast gives null both for a form without a parent and for a parent that is not a template
    // folder; either ends in the refusal below.
    auto* pFolder = dynamic_cast<CTemplateFolder*>(pForm->m_pParent);
    std::string destination;
    std::string folder;
    if (!IsSafePathComponent(strFileName) || pFolder == nullptr || !pForm->GetDiskPath(destination) ||
        !pFolder->GetDiskPath(folder))
        return false;

    CDocRequestContext context(*this, m_config);
    fs::path downloaded;
    if (!CDownloadRequests(context, m_strTempFolder).DownloadForm(pForm->m_nNodeId, pForm->m_strName, strFileName,
                                                                  downloaded))
        return false;
    // The folder is made only after the download has succeeded, so a failed request leaves no new
    // empty folder behind.
    if (!pFolder->EnsureFolderExists()) {
        ShowMessage(StrFormat("E8352 - Failed to create template folder %s.", folder.c_str()), MB_OK);
        return false;
    }
    if (!PlaceReadOnlyCopy(downloaded, destination)) {
        ShowMessage(StrFormat("E8353 - Failed to copy template %s into template folder %s.", strFileName.c_str(),
                              folder.c_str()),
                    MB_OK);
        return false;
    }
    return true;
}

bool CPalodinDoc::DownloadCodeFile(long nFileId, const std::string& strFileName)
{
    CDocRequestContext context(*this, m_config);
    return CDownloadRequests(context, m_strTempFolder).DownloadCodeFile(nFileId, strFileName);
}

// The signature is saved beside the code file in the Temp folder, under strFileName plus the
// signature suffix, so callers pass the code file's own name.
bool CPalodinDoc::DownloadCodeFileSignature(long nFileId, const std::string& strFileName)
{
    CDocRequestContext context(*this, m_config);
    return CDownloadRequests(context, m_strTempFolder).DownloadCodeFileSignature(nFileId, strFileName);
}

bool CPalodinDoc::DownloadProjectList(const std::string& strFileName)
{
    CDocRequestContext context(*this, m_config);
    return CDownloadRequests(context, m_strTempFolder).DownloadProjectList(strFileName);
}

// The target has a fixed name, so a successful download replaces the profile fetched before it,
// whichever project that was for.
bool CPalodinDoc::DownloadProjectProfile(const std::string& strProjectRef)
{
    CDocRequestContext context(*this, m_config);
    return CDownloadRequests(context, m_strTempFolder).DownloadProjectProfile(strProjectRef);
}

// The document is looked up from the form at each call, not captured here, so one installation
// serves the forms of whichever document they belong to. A form without a document fails to
// download.
void InstallTemplateFormDownload()
{
    SetDefaultTemplateFormDownloader([](CTemplateForm* pForm) {
        CPalodinDoc* pDoc = GetTemplateDocument(pForm);
        return pDoc != nullptr && pDoc->DownloadTemplateForm(pForm);
    });
}

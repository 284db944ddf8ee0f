/*
 * Builds the servlet request for each kind of download, gives it a size limit and runs it through
 * the shared requester. Apart from the sync file, whose path the caller supplies, targets are
 * joined to the Temp folder by SafeJoin, and a name it rejects ends the call before any request.
 * Forms are checked as XML after they arrive under their final Temp name. Project lists and
 * profiles are stricter: they arrive under a staging name and replace the earlier file only once
 * their root element has been checked. Sync files, code files and signatures are not examined
 * here.
 */
#include "Downloads.h"

#include "CodeSignature.h"
#include "Registry.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Each row holds the type callers ask for, the servlet that answers it and the text shown while
// waiting. A new sync type needs only a row here, as the lookup and the request both work from the
// table.
const CSyncDownloadType kSyncTypes[] = {
    {"CHECKLIST", "QoChecklistSyncServlet", "Synchronising check list.\nPlease wait..."},
    {"TEMPLATELIST", "QoFormTemplateAreaSyncServlet", "Synchronising template list.\nPlease wait..."},
    {"ZUFOLDER", "QoFolderSyncServlet", "Downloading ZU_Folder information.\nPlease wait..."},
    {"CODETABLES", "QoCodeSyncServlet", "Downloading code table information.\nPlease wait..."},
    {"CODEFILES", "QoCodeFileSyncServlet", "Downloading code file information.\nPlease wait..."},
};

const char* const kFormServlet = "QoFormDownloadServlet";
const char* const kCodeFileServlet = "QoCodeFileDownloadServlet";
const char* const kProjectListServlet = "QoDownloadProjectListServlet";
const char* const kProfileServlet = "QoDownloadProjectProfileServlet";

// A fresh name in the folder for a download that still has to be checked.
bool MakeStagingName(const fs::path& folder, const fs::path& target, fs::path& staging)
{
    // mkstemp creates the file as well as choosing its name, which keeps the name reserved after
    // the descriptor is closed. It lies in the target's folder so that the later rename stays
    // within one file system.
    std::string name = (folder / ("." + target.filename().string() + ".check-XXXXXX")).string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    ::close(fd);
    staging = name;
    return true;
}

struct CReaderFree {
    void operator()(xmlTextReader* p) const { xmlFreeTextReader(p); }
};

// A fatal error is a document that is not well-formed, also where the reader
// itself would go on (content after the root, for one).
void NoteFatalError(void* pBroken, xmlErrorPtr error)
{
    // Warnings and recoverable errors pass; only the fatal level sets the caller's flag, and
    // nothing resets it during the reading.
    if (error != nullptr && error->level == XML_ERR_FATAL)
        *static_cast<bool*>(pBroken) = true;
}

} // namespace

// The result points into the static table, so it stays valid for the whole run and must not be
// freed. Case is ignored: "codetables" finds the CODETABLES row.
const CSyncDownloadType* FindSyncDownloadType(const std::string& strType)
{
    auto it = std::find_if(std::begin(kSyncTypes), std::end(kSyncTypes),
                           [&](const CSyncDownloadType& t) { return EqualsNoCase(t.pszType, strType); });
    return it == std::end(kSyncTypes) ? nullptr : &*it;
}

// The registry value counts megabytes: 5 gives 5 << 20 = 5242880 bytes. It is widened before the
// shift, since 4096 megabytes would already overflow 32 bits. A missing or zero value falls back
// to the default.
long long CodeFileDownloadLimit()
{
    CRegKey key;
    std::uint32_t nMegabytes = 0;
    if (key.Open(VARNEL_REG_KEY) && key.QueryDword(CODE_FILE_LIMIT_VALUE, nMegabytes) && nMegabytes > 0)
        return static_cast<long long>(nMegabytes) << 20;
    return CODE_FILE_DEFAULT_MAX_BYTES;
}

// True only for a non-empty regular file that is well-formed to its end and whose root element has
// exactly the given name. The file is read as a stream, so a large one is not held in memory as a
// tree.
bool IsXmlDocumentOf(const fs::path& file, const char* pszRoot)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) == 0)
        return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    xmlInitParser();
    // What the service sends declares no document type; the reader below
    // would parse an entity's text again at each reference.
    if (XmlDeclaresDocumentType(fd)) {
        ::close(fd);
        return false;
    }
    bool bBroken = false;
    bool bRootSeen = false;
    // Starting at -1 makes the final test fail when no reader could be created.
    int nResult = -1;
    {
        // As the document reader: no network, no DTD, no entities replaced.
        // The reader frees each node once it has passed it.
        std::unique_ptr<xmlTextReader, CReaderFree> reader(xmlReaderForFd(fd, nullptr, nullptr, XML_PARSE_NONET));
        if (reader) {
            xmlTextReaderSetStructuredErrorHandler(reader.get(), NoteFatalError, &bBroken);
            // Reading goes on after the root has matched, because a file cut off halfway still has
            // the right first element. The reader returns 1 for each node, 0 at the end and -1 on
            // an error.
            while ((nResult = xmlTextReaderRead(reader.get())) == 1 && !bBroken) {
                // Comments and processing instructions may come before the root, so the first
                // element is what counts, not the first node.
                if (bRootSeen || xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT)
                    continue;
                bRootSeen = true;
                const xmlChar* name = xmlTextReaderConstName(reader.get());
                // The comparison is case-sensitive and includes a namespace prefix: "xfdl" or
                // "x:XFDL" does not pass for "XFDL".
                if (name == nullptr || std::strcmp(reinterpret_cast<const char*>(name), pszRoot) != 0) {
                    nResult = -1;
                    break;
                }
            }
        }
    }
    ::close(fd);
    // bBroken is tested apart from nResult because a fatal error may be reported while the reader
    // still ends with 0.
    return bRootSeen && nResult == 0 && !bBroken;
}

bool CDownloadRequests::DownloadSyncFile(const std::string& strType, const std::string& strLastSyncDate,
                                         const fs::path& localFile, long long nMaxBytes)
{
    const CSyncDownloadType* pType = FindSyncDownloadType(strType);
    if (pType == nullptr)
        return false;
    CQueryItems items;
    // Without an earlier date the parameter is left out altogether, not sent empty.
    if (!strLastSyncDate.empty())
        items.emplace_back("LASTSYNCDATE", strLastSyncDate);
    const std::string url = m_requester.BuildUrl(pType->pszServlet, items);
    return m_requester.RunDownload(localFile, url, pType->pszWaitMessage, nMaxBytes);
}

// downloaded is set only on success; after a false return the caller's path is unchanged.
bool CDownloadRequests::DownloadForm(int nNodeId, const std::string& strNodeName, const std::string& strFileName,
                                     fs::path& downloaded)
{
    const auto file = SafeJoin(m_tempFolder, strFileName);
    if (!file)
        return false;
    const std::string url = m_requester.BuildUrl(kFormServlet, {{"FOLDERID", std::to_string(nNodeId)}});
    if (!m_requester.RunDownload(*file, url, StrFormat("Downloading template %s.\nPlease wait...", strNodeName.c_str()),
                                 FORM_DOWNLOAD_MAX_BYTES))
        return false;
    // A page that is no form is not placed; it stays in the Temp folder as the
    // Temp copy of any download does.
    if (!IsXmlDocumentOf(*file, "XFDL"))
        return false;
    downloaded = *file;
    return true;
}

bool CDownloadRequests::DownloadCodeFile(long nFileId, const std::string& strFileName)
{
    const auto file = SafeJoin(m_tempFolder, strFileName);
    if (!file)
        return false;
    const std::string url = m_requester.BuildUrl(kCodeFileServlet, {{"FILEID", std::to_string(nFileId)}});
    // The limit is read from the registry for each download, so a changed value applies from the
    // next one. The empty text is the wait message.
    return m_requester.RunDownload(*file, url, {}, CodeFileDownloadLimit());
}

bool CDownloadRequests::DownloadCodeFileSignature(long nFileId, const std::string& strFileName)
{
    // The suffix is added before the join, so the check covers the complete name that will be
    // written.
    const auto file = SafeJoin(m_tempFolder, strFileName + CODE_SIGNATURE_SUFFIX);
    if (!file)
        return false;
    const std::string url =
        m_requester.BuildUrl(kCodeFileServlet, {{"FILEID", std::to_string(nFileId)}, {"SIGNATURE", "Y"}});
    return m_requester.RunDownload(*file, url, {}, CODE_SIGNATURE_MAX_BYTES);
}

bool CDownloadRequests::DownloadProjectList(const std::string& strFileName)
{
    const auto file = SafeJoin(m_tempFolder, strFileName);
    if (!file)
        return false;
    return DownloadChecked(*file, m_requester.BuildUrl(kProjectListServlet),
                           "Downloading project list.\nPlease wait...", "zuroot", PROJECT_LIST_MAX_BYTES);
}

bool CDownloadRequests::DownloadProjectProfile(const std::string& strProjectRef)
{
    const auto file = SafeJoin(m_tempFolder, PROFILE_FILE);
    if (!file)
        return false;
    return DownloadChecked(*file, m_requester.BuildUrl(kProfileServlet, {{"ProjectRefNo", strProjectRef}}),
                           StrFormat("Downloading profile for project %s.\nPlease wait...", strProjectRef.c_str()),
                           "zuroot", PROFILE_MAX_BYTES);
}

// Until the rename, the target keeps its earlier content, so a failed request or a page with
// another root costs nothing already there.
bool CDownloadRequests::DownloadChecked(const fs::path& target, const std::string& strUrl,
                                        const std::string& strWaitMessage, const char* pszRoot, long long nMaxBytes)
{
    fs::path staging;
    if (!MakeStagingName(m_tempFolder, target, staging))
        return false;
    std::error_code ec;
    bool bPlaced = false;
    if (m_requester.RunDownload(staging, strUrl, strWaitMessage, nMaxBytes) && IsXmlDocumentOf(staging, pszRoot)) {
        // A folder or link standing at the target's place is replaced only
        // when it is a plain file or nothing.
        const fs::file_status status = fs::symlink_status(target, ec);
        // symlink_status does not follow links, so a link is judged as a link and refused even
        // when it leads to a plain file.
        if (!fs::exists(status) || fs::is_regular_file(status)) {
            fs::rename(staging, target, ec);
            bPlaced = !ec;
        }
    }
    // The staging file has existed since its name was made, so it is removed even when the request
    // never wrote to it. A failure to remove it does not change the result.
    if (!bPlaced)
        fs::remove(staging, ec);
    return bPlaced;
}

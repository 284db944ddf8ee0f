#pragma once
// The downloads of the service into the Temp folder: the synchronisation file
// of a kind, a form template, a code file, the user's project list and one
// project's profile. Each follows the request procedure of the servlet request
// layer; a file name that would not stay one name inside the Temp folder is
// refused before anything is asked.
//
// A reply the service sends with success is still checked where its kind is
// known: a form must be an XFDL document, a project list and a profile zuroot
// documents. They arrive under a name of their own and replace the target only
// when they pass, so a page of some proxy or an empty body never takes the
// place of what was there.

#include "ServletRequester.h"

#include <filesystem>
#include <string>

// The synchronisation types, their servlets and wait messages.
struct CSyncDownloadType {
    const char* pszType;
    const char* pszServlet;
    const char* pszWaitMessage;
};
// The entry of a type, compared without regard to case; nullptr when unknown.
const CSyncDownloadType* FindSyncDownloadType(const std::string& strType);

// The largest reply of each kind; a larger one is stopped while it arrives, so
// that the Temp folder never holds more than the kind can use. A form: what the
// forms engine reads (its 10,000,000-byte limit on a text, which a form's file
// cannot pass either and still be opened). A project list and a profile: a few
// MB, far above what either holds. A synchronisation file takes the caller's
// limit, the setting SyncFile_MaxMB. A code file's signature: what its check
// reads (CODE_SIGNATURE_MAX_BYTES). A code file: CodeFileDownloadLimit().
inline constexpr long long FORM_DOWNLOAD_MAX_BYTES = 10000000;
inline constexpr long long PROJECT_LIST_MAX_BYTES = 4LL << 20;
inline constexpr long long PROFILE_MAX_BYTES = 4LL << 20;
// Code files are pages, pictures, the manual and the suite's own programs and
// libraries: the largest, the registration program, is some 36 MB in a build
// with its checks in (debug, sanitizers) and far less in a release build.
inline constexpr long long CODE_FILE_DEFAULT_MAX_BYTES = 128LL << 20;
// The DWORD value of the installation's registry key that sets the code-file
// limit in MB, as "DownloadLimitMB" sets the general one.
inline constexpr char CODE_FILE_LIMIT_VALUE[] = "CodeFileLimitMB";

// The largest code file: the registry value when it is there and not 0, else
// the default. Read at each download, so a changed setting counts at once.
long long CodeFileDownloadLimit();

inline constexpr char PROJECT_LIST_FILE[] = "ZU_PROJECTLIST.XML";
inline constexpr char PROFILE_FILE[] = "MasterProfile.XML";
// A code file's signature lies beside it in the Temp folder under its name and this.
inline constexpr char CODE_SIGNATURE_SUFFIX[] = ".p7s";

// True when the file is a well-formed XML document whose root element has this
// name (exactly); an empty file is none, nor is one that declares a document
// type. Read as a stream, never held whole: a wrong root ends the check at
// once, a right one is read through to its end.
bool IsXmlDocumentOf(const std::filesystem::path& file, const char* pszRoot);

class CDownloadRequests {
public:
    CDownloadRequests(CRequestContext& context, std::filesystem::path tempFolder)
        : m_requester(context), m_tempFolder(std::move(tempFolder))
    {
    }

    // The file of a kind into the local file; LASTSYNCDATE only when the date
    // text ("%d/%m/%Y %H:%M:%S") is not empty. A file larger than nMaxBytes
    // (when above 0) is stopped while it arrives.
    bool DownloadSyncFile(const std::string& strType, const std::string& strLastSyncDate,
                          const std::filesystem::path& localFile, long long nMaxBytes = 0);
    // A form (its node id as FOLDERID) into Temp/<file name>; true only when
    // it is an XFDL document. `downloaded` receives its path.
    bool DownloadForm(int nNodeId, const std::string& strNodeName, const std::string& strFileName,
                      std::filesystem::path& downloaded);
    bool DownloadCodeFile(long nFileId, const std::string& strFileName);
    // The code file's detached signature (SIGNATURE=Y) into Temp/<file name>.p7s.
    bool DownloadCodeFileSignature(long nFileId, const std::string& strFileName);
    bool DownloadProjectList(const std::string& strFileName);
    bool DownloadProjectProfile(const std::string& strProjectRef);

private:
    // Downloads into a name of its own beside the target and puts it in place
    // only when it is a document of that root.
    bool DownloadChecked(const std::filesystem::path& target, const std::string& strUrl,
                         const std::string& strWaitMessage, const char* pszRoot, long long nMaxBytes);

    CServletRequester m_requester;
    std::filesystem::path m_tempFolder;
};

// Makes the document's form download the one every document uses when it has
// none of its own (the program calls it once at start).
void InstallTemplateFormDownload();

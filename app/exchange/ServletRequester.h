#pragma once
// The main program's requests to the service's servlets. Every request goes
// the same way: build a URL relative to the server address, call the server
// connection (CClientConnect), check its outcome at once, then read the reply
// text or use the downloaded file. Failures of the exchange itself are shown
// here; callers add their own coded message when a request returns false.
//
// The requester keeps no state between requests: it asks its context for the
// settings at every call, so a new login or a changed system table counts at
// once.

#include "ClientConnect.h"  // VALUE_REPLY_MAX_BYTES, the limit of a query answering with one value

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// What a request needs of the document and the configuration.
class CRequestContext {
public:
    virtual ~CRequestContext();

    // The server base address with protocol ("https://host:port"); handed to
    // the connection apart from the URL.
    virtual std::string GetServerAddress() = 0;
    // The servlet path prefix ("app"); empty when the service has none.
    virtual std::string GetServletPrefix() = 0;
    virtual std::string GetAppVersion() = 0;
    // The id of the last successful login; empty before the first.
    virtual std::string GetLoginUserId() = 0;
    // The folder that holds one folder per project with its profile.
    virtual std::filesystem::path GetProfileFolder() = 0;

    // The main window's wait popup ("\n" breaks the line).
    virtual void ShowWaitMessage(const std::string& text) {}
    virtual void HideWaitMessage() {}
    // The wait cursor; by default the application's override cursor when the
    // program has a screen.
    virtual void BeginWaitCursor();
    virtual void EndWaitCursor();
    // The local time of the request as "%H:%M:%S".
    virtual std::string GetTimeText();
};

// Query items of a request, KEY and value, in the order they are sent.
using CQueryItems = std::vector<std::pair<std::string, std::string>>;

// The URL of a request, relative to the server address:
//   ["/" prefix] "/" servlet "?" {KEY "=" value "&"} "VERSION=" version "&" user "_" time
// Every value (the version, the user id and the time too) is percent-encoded,
// so no value can add, end or split an item; keys and the fixed parts are
// written as they stand.
std::string BuildServletUrl(const std::string& strPrefix, const std::string& strServlet,
                            const CQueryItems& items, const std::string& strVersion,
                            const std::string& strUserId, const std::string& strTime);

// The connection's three status members, read right after a call.
struct CExchangeStatus {
    int nStatus = 0;
    int nZUError = 0;
    std::string strErrorMessage;

    static CExchangeStatus FromLastCall();
};

// The check after every call: a failed exchange shows the connection's own
// text; an error reply shows "code - description" (nothing when it cannot be
// read). True only when the exchange succeeded.
bool CheckExchangeOutcome(const CExchangeStatus& status, const std::string& strReply);

class CServletRequester {
public:
    explicit CServletRequester(CRequestContext& context) : m_context(context) {}

    // The URL of a request with this moment's settings and time.
    std::string BuildUrl(const std::string& strServlet, const CQueryItems& items = {});

    // The three kinds of call, each followed by the outcome check. The wait
    // cursor, and the wait message when one is given, are shown for the
    // length of the call. A reply past the call's limit (nMaxBytes; for a
    // download only when above 0) is stopped while it arrives and fails the
    // call with the connection's message; the general limits of the
    // connection still hold when they are the smaller.
    bool RunQuery(const std::string& strUrl, std::string& strReply, long long nMaxBytes,
                  const std::string& strWaitMessage = {});
    bool RunUpload(const std::filesystem::path& localFile, const std::string& strUrl, std::string& strReply,
                   long long nMaxBytes, const std::string& strWaitMessage = {});
    bool RunDownload(const std::filesystem::path& localFile, const std::string& strUrl,
                     const std::string& strWaitMessage = {}, long long nMaxBytes = 0);

    // A new project reference number from the service. On success the
    // reference is one the program can use as a folder name.
    bool GenerateProjectRefNo(std::string& strProjectRef);
    // Has the service verify the project's reference, then registers the
    // project by uploading its profile (profile folder / node name /
    // MasterProfile.XML).
    bool RegisterProject(const std::string& strProjectRef, const std::string& strNodeName);

    // Asks whether this version may still be used (compatible) and whether a
    // newer one exists (upgrade). A failed exchange leaves both flags as they
    // were; a reply without upgrade_flag has set compatible already.
    bool RequestApplicationVersion(bool& bCompatible, bool& bUpgrade);

private:
    enum class ECall { Query, Upload, Download };
    bool Run(ECall call, const std::filesystem::path& localFile, const std::string& strUrl, std::string& strReply,
             const std::string& strWaitMessage, long long nMaxBytes);

    CRequestContext& m_context;
};

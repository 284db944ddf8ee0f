#include "ClientConnect.h"

#include "Registry.h"
#include "ReplyCheck.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

int CClientConnect::m_bStatus = 0;
int CClientConnect::m_bZUError = 0;
std::string CClientConnect::m_strErrorMessage;

namespace {

// One call at a time: the status members describe the last call, and the
// cookie store below is shared by every call of the process.
std::mutex g_callMutex;
long g_connectMs = 15000;
long g_idleMs = 60000;

constexpr long long kMiB = 1024 * 1024;

// The limits of one call; read from the registry at the first call unless a
// test set them.
struct CLimits {
    long long replyBytes = 64 * kMiB;
    long long downloadBytes = 4096 * kMiB;
    long queryMs = 2 * 60 * 1000;
    long transferMs = 10 * 60 * 1000;
};
CLimits g_limits;
bool g_limitsRead = false;

const CLimits& Limits()
{
    if (!g_limitsRead) {
        g_limitsRead = true;
        CRegKey key;
        std::uint32_t value = 0;
        if (key.Open(VARNEL_REG_KEY)) {
            if (key.QueryDword("ReplyLimitMB", value) && value > 0)
                g_limits.replyBytes = value * kMiB;
            if (key.QueryDword("DownloadLimitMB", value) && value > 0)
                g_limits.downloadBytes = value * kMiB;
            if (key.QueryDword("QueryTimeLimit", value) && value > 0)
                g_limits.queryMs = static_cast<long>(std::min<std::uint32_t>(value, 86400)) * 1000;
            if (key.QueryDword("TransferTimeLimit", value) && value > 0)
                g_limits.transferMs = static_cast<long>(std::min<std::uint32_t>(value, 86400)) * 1000;
        }
    }
    return g_limits;
}

// The session cookie lives here, in memory, for the life of the process; it
// is never written to a file.
CURLSH* Share()
{
    static CURLSH* share = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        CURLSH* s = curl_share_init();
        if (s) {
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        }
        return s;
    }();
    return share;
}

std::string ToLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The server as the user may see it: without any "user:password@" part. An
// address that does not parse is cut after its last "@" (a password may hold
// "/", "?" or "#"), so that no credential of it is ever shown.
std::string ServerLabel(const std::string& server)
{
    if (CURLU* url = curl_url()) {
        std::string label;
        char* text = nullptr;
        if (curl_url_set(url, CURLUPART_URL, server.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
            curl_url_set(url, CURLUPART_USER, nullptr, 0) == CURLUE_OK &&
            curl_url_set(url, CURLUPART_PASSWORD, nullptr, 0) == CURLUE_OK &&
            curl_url_set(url, CURLUPART_OPTIONS, nullptr, 0) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text != nullptr) {
            label = text;
            // curl adds a "/" to a bare host; the address is shown as given.
            if (!label.empty() && label.back() == '/' && (server.empty() || server.back() != '/'))
                label.pop_back();
        }
        curl_free(text);
        curl_url_cleanup(url);
        if (!label.empty())
            return label;
    }
    const auto at = server.rfind('@');
    if (at == std::string::npos)
        return server;
    const auto scheme = server.find("://");
    const std::string prefix = scheme != std::string::npos && scheme < at ? server.substr(0, scheme + 3) : "";
    return prefix + server.substr(at + 1);
}

std::string JoinUrl(const std::string& server, const std::string& relative)
{
    std::string url = server;
    if (relative.empty())
        return url;
    const bool serverSlash = !url.empty() && url.back() == '/';
    if (serverSlash && relative.front() == '/')
        url.pop_back();
    else if (!serverSlash && relative.front() != '/' && relative.front() != '?')
        url += '/';
    return url + relative;
}

bool IsLoopback(const in_addr& a)
{
    return (ntohl(a.s_addr) >> 24) == 127;
}

bool IsLoopback(const in6_addr& a)
{
    return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
}

bool IsLoopbackHost(std::string host)
{
    host = ToLower(host);
    if (host == "localhost")
        return true;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (const auto zone = host.find('%'); zone != std::string::npos)
        host.erase(zone);
    in_addr a4{};
    if (inet_pton(AF_INET, host.c_str(), &a4) == 1)
        return IsLoopback(a4);
    in6_addr a6{};
    if (inet_pton(AF_INET6, host.c_str(), &a6) == 1)
        return IsLoopback(a6);
    return false;
}

bool IsLoopbackAddress(const sockaddr* addr)
{
    if (addr->sa_family == AF_INET)
        return IsLoopback(reinterpret_cast<const sockaddr_in*>(addr)->sin_addr);
    if (addr->sa_family == AF_INET6)
        return IsLoopback(reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr);
    return false;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = HexValue(s[i + 1]);
            const int lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The FILENAME item of a relative URL's query, decoded; empty when absent.
std::string FileNameItem(const std::string& relative)
{
    auto q = relative.find('?');
    if (q == std::string::npos)
        return {};
    const auto end = relative.find('#', q);
    const std::string query = relative.substr(q + 1, end == std::string::npos ? std::string::npos : end - q - 1);
    std::size_t pos = 0;
    while (pos <= query.size()) {
        auto amp = query.find('&', pos);
        if (amp == std::string::npos)
            amp = query.size();
        const std::string item = query.substr(pos, amp - pos);
        const auto eq = item.find('=');
        if (eq != std::string::npos && ToLower(item.substr(0, eq)) == "filename")
            return PercentDecode(item.substr(eq + 1));
        pos = amp + 1;
    }
    return {};
}

std::string DurationText(long ms)
{
    if (ms % 1000 != 0)
        return std::to_string(ms) + " milliseconds";
    const long s = ms / 1000;
    return std::to_string(s) + (s == 1 ? " second" : " seconds");
}

std::string SizeText(long long bytes)
{
    if (bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MB";
    return std::to_string(bytes) + " bytes";
}

// What one transfer needs and what it found out, shared with the callbacks.
struct CTransfer {
    bool plainHttp = false;
    bool refusedAddress = false;
    bool idleExpired = false;
    bool deadlineExpired = false;
    bool tooLarge = false;
    bool errorCut = false;          // an error reply stopped at its own limit
    bool failedCut = false;         // a failed status's other body, stopped at the same limit
    CURL* handle = nullptr;
    long idleMs = 60000;
    long deadlineMs = 0;
    long long maxBytes = 0;
    long long ownLimit = 0;         // the call's own limit; 0: the general one
    long long received = 0;
    curl_off_t lastBytes = -1;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastMove;

    std::string* memory = nullptr;  // the body, for replies kept in memory
    FILE* file = nullptr;           // the body, for downloads
    std::string head;               // a download's first bytes: all of an error reply
    int writeErrno = 0;
    linkara::CReplyWatch watch;     // is the body the service's error reply?
};

bool Is2xx(long status)
{
    return status >= 200 && status < 300;
}

size_t WriteBody(char* data, size_t size, size_t count, void* userp)
{
    auto* t = static_cast<CTransfer*>(userp);
    const size_t n = size * count;
    if (t->received + static_cast<long long>(n) > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->received += static_cast<long long>(n);
    if (t->file) {
        if (std::fwrite(data, 1, n, t->file) != n) {
            t->writeErrno = errno ? errno : EIO;
            return 0;
        }
        if (t->head.size() < linkara::ERROR_REPLY_MAX_BYTES)
            t->head.append(data, std::min(n, linkara::ERROR_REPLY_MAX_BYTES - t->head.size()));
    } else {
        t->memory->append(data, n);
    }
    // Whatever the call's own limit, a reply that has shown itself as an
    // error reply is read no further than an error reply's size.
    t->watch.Feed(data, n);
    if (t->received > static_cast<long long>(linkara::ERROR_REPLY_MAX_BYTES)) {
        if (t->watch.ErrorSeen()) {
            t->errorCut = true;
            return 0;
        }
        // A failed status's body is of use only as an error reply: anything
        // else is read no further than one.
        long status = 0;
        curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
        if (!Is2xx(status)) {
            t->failedCut = true;
            return 0;
        }
    }
    return n;
}

// Fails a transfer that has moved no byte, in either direction, for the idle time.
int WatchProgress(void* userp, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto* t = static_cast<CTransfer*>(userp);
    const auto now = std::chrono::steady_clock::now();
    // A server that trickles a byte now and then never idles: the whole call
    // has its own deadline.
    if (now - t->start >= std::chrono::milliseconds(t->deadlineMs)) {
        t->deadlineExpired = true;
        return 1;
    }
    const curl_off_t moved = dlnow + ulnow;
    if (moved != t->lastBytes) {
        t->lastBytes = moved;
        t->lastMove = now;
        return 0;
    }
    if (now - t->lastMove >= std::chrono::milliseconds(t->idleMs)) {
        t->idleExpired = true;
        return 1;
    }
    return 0;
}

// Plain HTTP may open a socket only to a loopback address: this holds even
// when a name such as "localhost" resolves somewhere unexpected.
curl_socket_t OpenSocket(void* userp, curlsocktype, curl_sockaddr* address)
{
    auto* t = static_cast<CTransfer*>(userp);
    if (t->plainHttp && !IsLoopbackAddress(&address->addr)) {
        t->refusedAddress = true;
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

enum class EMethod { Get, PostForm, Upload };

struct CRequest {
    EMethod method = EMethod::Get;
    const std::string* body = nullptr;  // PostForm
    std::string uploadPath;             // Upload
    std::string uploadName;             // Upload
};

struct CEasy {
    CURL* h = curl_easy_init();
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    CURLU* url = curl_url();
    ~CEasy()
    {
        if (h)
            curl_easy_cleanup(h);
        curl_mime_free(mime);
        curl_slist_free_all(headers);
        curl_url_cleanup(url);
    }
};

void SetFailure(const std::string& message)
{
    CClientConnect::m_bStatus = 0;
    CClientConnect::m_bZUError = 0;
    CClientConnect::m_strErrorMessage = message;
}

// The service answered; `zuError` when the answer is its error reply.
void SetAnswered(bool zuError)
{
    CClientConnect::m_bStatus = 1;
    CClientConnect::m_bZUError = zuError ? 1 : 0;
    CClientConnect::m_strErrorMessage.clear();
}

void SetPlainHttpRefused(const std::string& label)
{
    SetFailure("Unable to connect to server \"" + label +
               "\": plain HTTP is allowed only to this computer (a loopback address); "
               "use an https address.");
}

enum class EOutcome { Reply, Failed };

// Runs one exchange. Failed: the status members are set already. Reply: a
// reply came back, with its HTTP status in `status`; the caller judges it.
EOutcome Perform(const std::string& server, const std::string& relative, const CRequest& req,
                 CTransfer& t, long& status)
{
    const std::string label = ServerLabel(server);
    status = 0;
    // Share() first: it makes libcurl's global set-up before any handle exists.
    CURLSH* share = Share();
    CEasy e;
    if (!share || !e.h || !e.url) {
        SetFailure("Unable to connect to server \"" + label + "\": the connection library could not start.");
        return EOutcome::Failed;
    }

    const std::string full = JoinUrl(server, relative);
    char* scheme = nullptr;
    char* host = nullptr;
    const bool parsed = curl_url_set(e.url, CURLUPART_URL, full.c_str(), 0) == CURLUE_OK &&
                        curl_url_get(e.url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                        curl_url_get(e.url, CURLUPART_HOST, &host, 0) == CURLUE_OK;
    const std::string schemeText = scheme ? ToLower(scheme) : std::string();
    const std::string hostText = host ? host : "";
    curl_free(scheme);
    curl_free(host);
    if (!parsed || (schemeText != "http" && schemeText != "https")) {
        SetFailure("Unable to connect to server \"" + label +
                   "\": the request address is not a valid http or https address.");
        return EOutcome::Failed;
    }
    t.plainHttp = schemeText == "http";
    if (t.plainHttp && !IsLoopbackHost(hostText)) {
        SetPlainHttpRefused(label);
        return EOutcome::Failed;
    }

    char errbuf[CURL_ERROR_SIZE] = {};
    CURL* h = e.h;
    curl_easy_setopt(h, CURLOPT_CURLU, e.url);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, g_connectMs);
    curl_easy_setopt(h, CURLOPT_SHARE, share);
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // cookie engine on, no file
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    t.handle = h;
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, WatchProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &t);
    if (t.plainHttp)
        curl_easy_setopt(h, CURLOPT_PROXY, "");  // loopback traffic never goes through a proxy

    // Servers that do not answer "100 Continue" would otherwise stall each upload.
    e.headers = curl_slist_append(e.headers, "Expect:");
    switch (req.method) {
    case EMethod::Get:
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        break;
    case EMethod::PostForm:
        e.headers = curl_slist_append(e.headers, "Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body->data());
        break;
    case EMethod::Upload: {
        e.mime = curl_mime_init(h);
        curl_mimepart* part = curl_mime_addpart(e.mime);
        curl_mime_name(part, "file");
        curl_mime_filedata(part, req.uploadPath.c_str());
        curl_mime_filename(part, req.uploadName.c_str());
        curl_mime_type(part, "application/octet-stream");
        curl_easy_setopt(h, CURLOPT_MIMEPOST, e.mime);
        break;
    }
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, e.headers);

    const CLimits& limits = Limits();
    const bool transfer = req.method == EMethod::Upload || t.file != nullptr;
    t.deadlineMs = transfer ? limits.transferMs : limits.queryMs;
    t.maxBytes = t.file != nullptr ? limits.downloadBytes : limits.replyBytes;
    if (t.ownLimit > 0)
        t.maxBytes = std::min(t.maxBytes, t.ownLimit);
    // A body announced larger than the limit is refused before it comes.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBytes));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, t.deadlineMs + 1000);
    t.idleMs = g_idleMs;
    t.lastBytes = -1;
    t.start = t.lastMove = std::chrono::steady_clock::now();
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

    if (t.refusedAddress) {
        SetPlainHttpRefused(label);
        return EOutcome::Failed;
    }
    if (t.errorCut || t.failedCut)
        return EOutcome::Reply;
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        SetFailure("Unable to get a reply from server \"" + label + "\": the reply is larger than " +
                   SizeText(t.maxBytes) + ".");
        return EOutcome::Failed;
    }
    if (t.deadlineExpired || (rc == CURLE_OPERATION_TIMEDOUT && !t.idleExpired &&
                              std::chrono::steady_clock::now() - t.start >= std::chrono::milliseconds(t.deadlineMs))) {
        SetFailure("Unable to get a reply from server \"" + label + "\": the reply did not arrive within " +
                   DurationText(t.deadlineMs) + ".");
        return EOutcome::Failed;
    }
    if (t.idleExpired) {
        SetFailure("Unable to get a reply from server \"" + label + "\": no data moved for " +
                   DurationText(t.idleMs) + ".");
        return EOutcome::Failed;
    }
    if (rc == CURLE_WRITE_ERROR && t.writeErrno != 0) {
        SetFailure("Unable to store the reply of server \"" + label + "\": " +
                   std::strerror(t.writeErrno) + ".");
        return EOutcome::Failed;
    }
    if (rc != CURLE_OK) {
        const std::string cause = errbuf[0] != '\0' ? errbuf : curl_easy_strerror(rc);
        SetFailure("Unable to connect to server \"" + label + "\": " + cause + ".");
        return EOutcome::Failed;
    }
    return EOutcome::Reply;
}

void SetHttpFailure(const std::string& server, long status)
{
    SetFailure("The server \"" + ServerLabel(server) + "\" answered with an unexpected status (HTTP " +
               std::to_string(status) + ").");
}

// After a reply came back: true when it is the service's error reply, which
// goes into `reply`: the whole body (the caller's `body`) when it is small,
// else the error's code and the start of its description.
bool TakeErrorReply(CTransfer& t, const std::string& body, std::string& reply)
{
    if (t.errorCut) {
        reply = t.watch.ShortReply();
        return true;
    }
    if (t.failedCut || !t.watch.Finish())
        return false;
    reply = t.received <= static_cast<long long>(linkara::ERROR_REPLY_MAX_BYTES) ? body : t.watch.ShortReply();
    return true;
}

// A call whose reply body stays in memory: query, form post, upload.
std::string RunInMemory(const std::string& server, const std::string& relative, const CRequest& req,
                        long long maxBytes)
{
    std::string body;
    CTransfer t;
    t.memory = &body;
    t.ownLimit = maxBytes;
    long status = 0;
    if (Perform(server, relative, req, t, status) == EOutcome::Failed)
        return {};
    std::string errorReply;
    if (TakeErrorReply(t, body, errorReply)) {
        SetAnswered(true);
        return errorReply;
    }
    if (!Is2xx(status)) {
        SetHttpFailure(server, status);
        return {};
    }
    SetAnswered(false);
    return body;
}

// Removes the part files of earlier downloads to the same target that no
// running download holds any more (left by a process that was killed).
void RemoveStaleParts(const std::filesystem::path& folder, const std::string& prefix)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(entry.path().c_str());
        ::close(fd);
    }
}

} // namespace

std::string CClientConnect::RunServletEx(const std::string& strServer, const std::string& strURL,
                                         long nOption)
{
    return RunServletEx(strServer, strURL, nOption, 0);
}

std::string CClientConnect::RunServletEx(const std::string& strServer, const std::string& strURL,
                                         long /*nOption*/, long long nMaxBytes)
{
    std::lock_guard lock(g_callMutex);
    return RunInMemory(strServer, strURL, CRequest{}, nMaxBytes);
}

std::string CClientConnect::RunServletExUsingPost(const std::string& strServer,
                                                  const std::string& strServletPath,
                                                  const std::string& strBody, long nOption)
{
    return RunServletExUsingPost(strServer, strServletPath, strBody, nOption, 0);
}

std::string CClientConnect::RunServletExUsingPost(const std::string& strServer,
                                                  const std::string& strServletPath,
                                                  const std::string& strBody, long /*nOption*/,
                                                  long long nMaxBytes)
{
    std::lock_guard lock(g_callMutex);
    CRequest req;
    req.method = EMethod::PostForm;
    req.body = &strBody;
    return RunInMemory(strServer, strServletPath, req, nMaxBytes);
}

std::string CClientConnect::UploadFileEx(const std::string& strLocalFile, const std::string& strServer,
                                         const std::string& strURL)
{
    return UploadFileEx(strLocalFile, strServer, strURL, 0);
}

std::string CClientConnect::UploadFileEx(const std::string& strLocalFile, const std::string& strServer,
                                         const std::string& strURL, long long nMaxBytes)
{
    std::lock_guard lock(g_callMutex);
    // Checked here so that a missing file is reported as such, not as a
    // failed exchange.
    const int fd = ::open(strLocalFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        SetFailure("Unable to send the file \"" + strLocalFile + "\" to server \"" +
                   ServerLabel(strServer) + "\": " + std::strerror(err) + ".");
        return {};
    }
    ::close(fd);
    CRequest req;
    req.method = EMethod::Upload;
    req.uploadPath = strLocalFile;
    req.uploadName = FileNameItem(strURL);
    if (req.uploadName.empty())
        req.uploadName = std::filesystem::path(strLocalFile).filename().string();
    return RunInMemory(strServer, strURL, req, nMaxBytes);
}

std::string CClientConnect::DownloadFileEx(const std::string& strLocalFile, const std::string& strServer,
                                           const std::string& strURL)
{
    return DownloadFileEx(strLocalFile, strServer, strURL, 0);
}

std::string CClientConnect::DownloadFileEx(const std::string& strLocalFile, const std::string& strServer,
                                           const std::string& strURL, long long nMaxBytes)
{
    std::lock_guard lock(g_callMutex);
    namespace fs = std::filesystem;
    const fs::path target(strLocalFile);
    const std::string label = ServerLabel(strServer);
    if (target.filename().empty()) {
        SetFailure("Unable to download from server \"" + label + "\": \"" + strLocalFile +
                   "\" is not a file name.");
        return {};
    }

    // The body goes beside the target, so that the final rename stays in one
    // file system and replaces the target in one step.
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string partPrefix = "." + target.filename().string() + ".part-";
    RemoveStaleParts(folder, partPrefix);
    std::string tempName = (folder / (partPrefix + "XXXXXX")).string();
    const int fd = mkostemp(tempName.data(), O_CLOEXEC);
    // Locked while it is written: a part file nobody holds is a killed
    // download's, and the next download to the target removes it.
    if (fd >= 0)
        ::flock(fd, LOCK_EX | LOCK_NB);
    if (fd < 0) {
        const int err = errno;
        SetFailure("Unable to download from server \"" + label + "\": cannot create a file in \"" +
                   folder.string() + "\": " + std::strerror(err) + ".");
        return {};
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int err = errno;
        ::close(fd);
        ::unlink(tempName.c_str());
        SetFailure("Unable to download from server \"" + label + "\": " + std::strerror(err) + ".");
        return {};
    }

    CTransfer t;
    t.file = file;
    t.ownLimit = nMaxBytes;
    long status = 0;
    const EOutcome outcome = Perform(strServer, strURL, CRequest{}, t, status);
    int closeErr = 0;
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0)
        closeErr = errno;
    if (std::fclose(file) != 0 && closeErr == 0)
        closeErr = errno;

    auto discard = [&] { ::unlink(tempName.c_str()); };
    if (outcome == EOutcome::Failed) {
        discard();
        return {};
    }
    if (closeErr != 0) {
        discard();
        SetFailure("Unable to store the reply of server \"" + label + "\" in \"" + strLocalFile +
                   "\": " + std::strerror(closeErr) + ".");
        return {};
    }

    std::string errorReply;
    if (TakeErrorReply(t, t.head, errorReply)) {
        discard();
        SetAnswered(true);
        return errorReply;
    }
    if (!Is2xx(status)) {
        discard();
        SetHttpFailure(strServer, status);
        return {};
    }
    if (std::rename(tempName.c_str(), strLocalFile.c_str()) != 0) {
        const int err = errno;
        discard();
        SetFailure("Unable to store the reply of server \"" + label + "\" in \"" + strLocalFile +
                   "\": " + std::strerror(err) + ".");
        return {};
    }
    SetAnswered(false);
    return {};
}

std::string CClientConnect::EncodeFormValue(const std::string& strValue)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(strValue.size() * 3);
    for (const unsigned char c : strValue) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

void CClientConnect::SetTimeouts(long nConnectMs, long nIdleMs)
{
    std::lock_guard lock(g_callMutex);
    g_connectMs = nConnectMs > 0 ? nConnectMs : 15000;
    g_idleMs = nIdleMs > 0 ? nIdleMs : 60000;
}

void CClientConnect::SetLimits(long long nReplyBytes, long long nDownloadBytes, long nQueryMs, long nTransferMs)
{
    std::lock_guard lock(g_callMutex);
    const CLimits defaults;
    g_limitsRead = true;
    g_limits.replyBytes = nReplyBytes > 0 ? nReplyBytes : defaults.replyBytes;
    g_limits.downloadBytes = nDownloadBytes > 0 ? nDownloadBytes : defaults.downloadBytes;
    g_limits.queryMs = nQueryMs > 0 ? nQueryMs : defaults.queryMs;
    g_limits.transferMs = nTransferMs > 0 ? nTransferMs : defaults.transferMs;
}

const CClientConnectCalls* LinkaraClientConnectCalls()
{
    static const CClientConnectCalls calls = {
        static_cast<std::string (*)(const std::string&, const std::string&, long, long long)>(
            &CClientConnect::RunServletEx),
        static_cast<std::string (*)(const std::string&, const std::string&, const std::string&, long long)>(
            &CClientConnect::UploadFileEx),
        static_cast<std::string (*)(const std::string&, const std::string&, const std::string&, long long)>(
            &CClientConnect::DownloadFileEx),
        &CClientConnect::EncodeFormValue,
        &CClientConnect::m_bStatus,
        &CClientConnect::m_bZUError,
        &CClientConnect::m_strErrorMessage,
    };
    return &calls;
}

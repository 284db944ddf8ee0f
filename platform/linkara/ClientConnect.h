#pragma once
#include <string>

// The largest reply of a call that answers with one value (a number, a flag,
// a status, a message, the version's two flags): the service sends a few
// hundred bytes. As such a call's own limit it leaves room for any layout of
// them and keeps a reply from filling memory; it stays above an error reply's
// few KB, which is read as one whatever the call's limit.
inline constexpr long long VALUE_REPLY_MAX_BYTES = 64LL << 10;

// The connection to the submission service's servlets. One process-wide set
// of status members: the main program and the login library both link this
// one shared library, so they read the outcome of the same last call.
//
// Every call blocks until the exchange is over and then sets, at once:
//   m_bStatus         non-zero when the service was reached and answered
//                     (a 2xx reply, or an error reply of any status);
//   m_bZUError        non-zero when that answer is the service's error reply
//                     (a well-formed "zuroot" document with an "error"
//                     element, and no document type declaration); the
//                     returned text is then that error reply. An error reply
//                     is read no further than a few KB, whatever the call's
//                     limit: a longer one is stopped while it arrives and
//                     returned as a short error reply with the error's code
//                     and the start of its description. A reply of another
//                     status than 2xx that is no error reply is read no
//                     further than those few KB either;
//   m_strErrorMessage when m_bStatus is zero: a text for the user naming the
//                     server and the cause; empty otherwise.
// Callers read the three right after the call; no two calls run at once
// (calls from several threads are serialised).
//
// The server address ("http://host:port" or "https://...") and the relative
// URL ("/servlet?ITEM=value&...") are joined as text. Plain HTTP is used only
// to a loopback address; HTTPS verifies the certificate and host name.
// Nothing of a request body, password or session cookie is ever logged.
class __attribute__((visibility("default"))) CClientConnect {
public:
    // A query servlet: GET <server><URL>; returns the reply body.
    // The option is kept for callers; it has no meaning here (they pass 0).
    static std::string RunServletEx(const std::string& strServer, const std::string& strURL,
                                    long nOption);
    // As above, for a query whose reply has a limit of its own: the reply is
    // stopped while it arrives, and the call fails with a message that says
    // so, once more than nMaxBytes arrived (or when a larger body is
    // announced). The general reply limit still holds when it is the smaller;
    // 0 or less leaves only that one. An error reply is cut at its own few KB
    // before either limit.
    static std::string RunServletEx(const std::string& strServer, const std::string& strURL,
                                    long nOption, long long nMaxBytes);

    // A form post (the login): POST <server><servlet path> with the body as
    // given, as application/x-www-form-urlencoded. The caller encodes every
    // value (see EncodeFormValue). Returns the reply body.
    static std::string RunServletExUsingPost(const std::string& strServer,
                                             const std::string& strServletPath,
                                             const std::string& strBody, long nOption);
    // As above, with a limit of the reply's own (as for RunServletEx).
    static std::string RunServletExUsingPost(const std::string& strServer,
                                             const std::string& strServletPath,
                                             const std::string& strBody, long nOption, long long nMaxBytes);

    // Sends a local file: POST <server><URL> as multipart/form-data with one
    // file part named "file"; its file name is the URL's FILENAME item
    // (decoded), else the local file's own name. Returns the reply body.
    static std::string UploadFileEx(const std::string& strLocalFile, const std::string& strServer,
                                    const std::string& strURL);
    // As above, with a limit of the reply's own (as for RunServletEx).
    static std::string UploadFileEx(const std::string& strLocalFile, const std::string& strServer,
                                    const std::string& strURL, long long nMaxBytes);

    // Fetches into a local file: GET <server><URL>. The body goes into a
    // temporary file beside the target, which replaces the target only when
    // the whole body arrived; any failure or error reply leaves the target as
    // it was. Returns the error reply when m_bZUError is set, else "".
    static std::string DownloadFileEx(const std::string& strLocalFile, const std::string& strServer,
                                      const std::string& strURL);
    // As above, for a kind of file that has a limit of its own: the transfer
    // stops, and fails with a message that says so, once more than nMaxBytes
    // arrived (or when a larger body is announced). The general download limit
    // still holds when it is the smaller; 0 or less leaves only that one.
    static std::string DownloadFileEx(const std::string& strLocalFile, const std::string& strServer,
                                      const std::string& strURL, long long nMaxBytes);

    // Percent-encodes one value for a form body or a query: every byte but an
    // ASCII letter, digit, "-", ".", "_" or "~" becomes "%XX".
    static std::string EncodeFormValue(const std::string& strValue);

    // Time-outs in milliseconds: connecting (default 15000) and a transfer that
    // moves no byte (default 60000). Tests shorten them.
    static void SetTimeouts(long nConnectMs, long nIdleMs);

    // The limits of one call, so that no server can hold the program or fill
    // its memory or disk: the largest reply kept in memory (a query, form post
    // or upload; default 64 MiB) and the largest download (default 4 GiB), and
    // the time one whole call may take besides the time-outs above (default 2
    // minutes for a query or form post, 10 minutes for an upload or
    // download). A call past a limit fails with a message that says so. The
    // defaults come from the installation's registry key when it holds them:
    // DWORD values "ReplyLimitMB", "DownloadLimitMB", "QueryTimeLimit" and
    // "TransferTimeLimit" (seconds). Tests set them here; 0 keeps the default.
    static void SetLimits(long long nReplyBytes, long long nDownloadBytes, long nQueryMs, long nTransferMs);

    static int m_bStatus;
    static int m_bZUError;
    static std::string m_strErrorMessage;
};

// The calls and status members above for a program that opens the library
// when it first needs it (dlopen): one plain name to look up, and the types
// checked by the compiler on both sides.
struct CClientConnectCalls {
    std::string (*RunServletEx)(const std::string& strServer, const std::string& strURL, long nOption,
                                long long nMaxBytes);
    std::string (*UploadFileEx)(const std::string& strLocalFile, const std::string& strServer,
                                const std::string& strURL, long long nMaxBytes);
    std::string (*DownloadFileEx)(const std::string& strLocalFile, const std::string& strServer,
                                  const std::string& strURL, long long nMaxBytes);
    std::string (*EncodeFormValue)(const std::string& strValue);
    int* pStatus;
    int* pZUError;
    std::string* pErrorMessage;
};
inline constexpr char LINKARA_CALLS_EXPORT[] = "LinkaraClientConnectCalls";
extern "C" __attribute__((visibility("default"))) const CClientConnectCalls* LinkaraClientConnectCalls();

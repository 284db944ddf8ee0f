#pragma once
// The service double: a real HTTP server on a loopback port that answers the
// servlets the suite calls, keeps its state in a folder, reassembles and checks
// every uploaded split set, and misbehaves on request (FaultPlan.h).
//
// A test starts it in-process:
//   CServiceDouble service(tempDir / "service");
//   service.AddUser("ALICE", "secret");
//   ASSERT_TRUE(service.Start());            // free port on 127.0.0.1
//   ... talk to service.BaseUrl() ...
//   service.ReadOutcome(number).status == "ASSEMBLED"

#include "FaultPlan.h"
#include "KpzAssembler.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}

// One request as the double saw it. No body, password or cookie is kept.
struct CRequestRecord {
    std::string method;
    std::string servlet;    // last segment of the path
    std::string target;     // path and query exactly as sent
    std::vector<std::pair<std::string, std::string>> items;   // decoded query items, in order
    std::string user;       // the session's user; empty without a valid session
    int status = 0;         // HTTP status sent; 0 when the connection was dropped
    std::string fault;      // the fault applied, if any
};

struct CUploadRecord {
    std::string name;
    std::string fileType;
    uint64_t size = 0;
};

// A submission or correspondence as kept in the state folder.
struct CSubmissionOutcome {
    bool found = false;
    std::string number;
    std::string kind;            // "submission" or "correspondence"
    std::string user;
    std::string projectRef;
    std::string lastSubNo;       // correspondence only
    std::string xrefNo;          // correspondence only
    std::vector<CUploadRecord> uploads;
    int workflowStarts = 0;
    // After the first workflow start: "ASSEMBLED", "NO_SPLIT_SET" (nothing to
    // join), or the failure of the reassembly (see CKpzResult).
    std::string status;
    std::string message;
    std::string zipName;
    uint64_t zipSize = 0;
    int segments = 0;
    std::vector<CKpzEntry> entries;
    std::filesystem::path unzipFolder;   // where the entries were unpacked
};

class CServiceDouble {
public:
    // The kinds of synchronisation files, as the LASTSYNCDATE downloads name them.
    static const std::vector<std::pair<std::string, std::string>>& SyncServlets();   // servlet -> kind

    explicit CServiceDouble(std::filesystem::path stateDir);
    ~CServiceDouble();
    CServiceDouble(const CServiceDouble&) = delete;
    CServiceDouble& operator=(const CServiceDouble&) = delete;

    // Binds 127.0.0.1:port (0: a free port) and serves on a thread of its own.
    // Sets SIGPIPE to be ignored in the process: a client that hangs up must not end it.
    bool Start(int port = 0);
    void Stop();
    int Port() const { return m_port; }
    std::string BaseUrl() const;
    const std::filesystem::path& StateDir() const { return m_state; }

    // The largest request body it reads (default 512 MiB; 0 keeps it); a
    // larger one is refused with 413 before it is read. What the reassembly of
    // an upload may unpack is limited to four times this. Set before Start.
    void SetRequestLimit(std::uint64_t bytes);

    // Reads fault rules from a file, again whenever the file changes.
    void SetFaultFile(const std::filesystem::path& file);
    bool SetFaults(const std::string& rules, std::string* error = nullptr);
    void ClearFaults();
    int CallCount(const std::string& key) const { return m_faults.Count(key); }

    // State set-up; each writes the state folder, so a running double sees it at once.
    void AddUser(const std::string& userId, const std::string& password);
    void SetVersionReply(const std::string& compatibility, const std::string& upgradeFlag);
    // `since` empty: the full file of the kind; else a date "%d/%m/%Y %H:%M:%S":
    // the file for a LASTSYNCDATE at or after that date (the latest such one wins).
    void PutSyncFile(const std::string& kind, const std::string& since, const std::string& content);
    void PutForm(long id, const std::string& content);
    void PutCodeFile(long id, const std::string& content);
    // The code file's detached signature, sent for a request with SIGNATURE=Y.
    void PutCodeFileSignature(long id, const std::string& signature);
    // The key and certificate (PEM) that sign code files; kept in the state folder.
    void SetCodeSigner(const std::string& keyAndCertificatePem);
    // A code file with the code signer's signature bound to the place its record
    // names and to the record's last_update, as the list writes it ("" for a
    // record without one; CodeFileSigning.h); false without a code signer.
    bool PutSignedCodeFile(long id, const std::string& content, const std::string& location,
                           const std::string& name, const std::string& lastUpdate);
    void PutProject(const std::string& projectRef, const std::string& owner, const std::string& typeCode,
                    const std::string& typeDescription, const std::string& profile);

    // What arrived.
    CSubmissionOutcome ReadOutcome(const std::string& number) const;
    std::vector<std::string> Submissions() const;
    std::filesystem::path SubmissionFolder(const std::string& number) const;
    std::filesystem::path ProjectFolder(const std::string& projectRef) const;
    std::vector<CRequestRecord> Requests() const;
    // The bytes of body that the last "large" reply handed to its connection
    // before the client stopped taking them (or all of it), once that reply
    // has ended; waits for it at most `wait`.
    std::uint64_t StreamedBytes(std::chrono::milliseconds wait = std::chrono::seconds(30));

private:
    struct CReply;
    void Handle(const httplib::Request& req, httplib::Response& res);
    CReply Serve(const httplib::Request& req, CRequestRecord& record,
                 const std::vector<std::pair<std::string, std::string>>& items);
    // On success `account` is the user id as the users file spells it, in capitals.
    CReply Login(const httplib::Request& req, std::string& account);
    CReply Submission(const httplib::Request& req, const std::string& servlet, const std::string& user,
                      const std::vector<std::pair<std::string, std::string>>& items);
    CReply Upload(const httplib::Request& req, const std::string& number,
                  const std::string& fileType, const std::string& fileName);
    CReply StartWorkflow(const std::string& number);
    CReply ProjectRequest(const httplib::Request& req, const std::string& servlet, const std::string& user,
                          const std::vector<std::pair<std::string, std::string>>& items);
    // An upload without a valid session is refused before its body is read.
    bool RefuseUploadWithoutSession(const httplib::Request& req, httplib::Response& res);
    CReply Download(const std::string& servlet, const std::string& user,
                    const std::vector<std::pair<std::string, std::string>>& items);
    std::string SessionUser(const httplib::Request& req);
    std::string NextNumber(const std::string& counter, const std::string& prefix);
    void ReloadFaultFile();
    void Journal(const CRequestRecord& record);
    void Sleep(int ms);
    void StreamPadded(httplib::Response& res, const std::string& head, const std::string& tail,
                      std::uint64_t size, const std::string& contentType);

    std::filesystem::path m_state;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    CFaultPlan m_faults;
    std::uint64_t m_requestLimit = 512ull << 20;
    std::filesystem::path m_faultFile;
    std::filesystem::file_time_type m_faultFileTime{};
    uintmax_t m_faultFileSize = static_cast<uintmax_t>(-1);

    std::mutex m_workMutex;              // one servlet at a time does its work
    mutable std::mutex m_mutex;          // state folder, sessions, journal
    std::map<std::string, std::string> m_sessions;   // token -> user id
    std::vector<CRequestRecord> m_requests;
    // The names in a submission's uploads.txt (lower case -> as stored), with
    // the file's size and time when last read or written: a new name is only
    // appended, so a split set of thousands of segments is not read and
    // rewritten for each of them. A file changed from outside is read again.
    struct CUploadIndex {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time{};
        std::map<std::string, std::string> names;
    };
    std::map<std::filesystem::path, CUploadIndex> m_uploadIndex;

    std::mutex m_streamMutex;
    std::condition_variable m_streamEnded;
    bool m_bStreaming = false;
    std::uint64_t m_nStreamed = 0;

    std::mutex m_sleepMutex;
    std::condition_variable m_sleepWake;
    std::atomic<bool> m_stopping{false};
};

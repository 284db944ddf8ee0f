#pragma once
// Fault settings of the service double: which call of which servlet goes wrong, and how.
//
// One rule per line, blank lines and lines starting with '#' ignored:
//   <key> <call> <kind> [arguments]
// key:  a servlet name, a servlet name and its REQTYPE joined by ':'
//       (QoCreateNewSubmServlet:UPLOADFILE), UPLOAD (every submission or
//       correspondence file upload) or * (every request)
// call: N (the N-th call counted for that key, from 1), N+ (the N-th and every
//       later one) or * (every call)
// kind: error [status [code [description...]]]  an error reply instead of the work
//       malformed                             the work is done, the reply is not XML
//       drop                                  the connection closes before any work
//       lost                                  the work is done, the connection closes
//       reply <text...>                       the work is done, the reply is a 200 with the text
//       html                                  the work is done, the reply is a 200 HTML page
//       large <bytes>                         the work is done, its reply is padded with blanks to
//                                             the size and sent in pieces, its length not announced;
//                                             with an error rule on the same request, the error
//                                             reply's description runs on with the blanks
//       delay <milliseconds>                  wait, then serve as usual

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

enum class EFaultKind { Error, Malformed, Drop, Lost, Delay, Reply, Html, Large };

struct CFaultRule {
    std::string key;
    int call = 0;             // 0: every call
    bool andLater = false;    // "N+"
    EFaultKind kind = EFaultKind::Error;
    int status = 500;         // error reply's HTTP status
    std::string code = "9999";
    std::string description = "Fault set for this call";
    int delayMs = 0;
    std::string body;         // "reply": the body sent instead of the servlet's
    std::uint64_t size = 0;   // "large": the size of the padded reply
};

// What applies to one request: an optional delay and size, then at most one other fault.
struct CFaultDecision {
    int delayMs = 0;
    std::uint64_t largeSize = 0;  // "large": the size of the padded reply; 0: none
    std::optional<CFaultRule> fault;
};

class CFaultPlan {
public:
    // Replaces the rules and restarts the call counters. False (and the old
    // rules kept) when a line cannot be read; `error` then names it.
    bool Set(const std::string& text, std::string* error = nullptr);
    void Clear();

    // Counts one request under each of its keys and returns what applies to it.
    CFaultDecision Next(const std::vector<std::string>& keys);

    // How many requests were counted under `key` since the rules were last set.
    int Count(const std::string& key) const;

private:
    mutable std::mutex m_mutex;
    std::vector<CFaultRule> m_rules;
    std::map<std::string, int> m_counts;
};

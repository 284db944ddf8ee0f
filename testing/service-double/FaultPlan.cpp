/*
 * Reads a text of fault rules and decides for each call which delay, size and fault apply to it.
 * Set parses the whole text before it takes the lock, so a bad line leaves the old rules and
 * counts in force. Next counts the call under its keys and merges the matching rules into one
 * decision. Rules and counts are shared between threads under m_mutex.
 */
#include "FaultPlan.h"

#include "StringUtil.h"

#include <sstream>

namespace {

bool ParseInt(const std::string& s, int& value)
{
    // Nine digits at most, so the largest value, 999999999, fits an int and stoi cannot overflow;
    // a sign is refused.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoi(s);
    return true;
}

bool ParseRule(const std::string& line, CFaultRule& rule, std::string& why)
{
    std::istringstream in(line);
    std::string call, kind;
    if (!(in >> rule.key >> call >> kind)) {
        why = "a rule needs a key, a call and a kind";
        return false;
    }
    if (call == "*") {
        // 0 stands for every call, which is why numbered calls start at 1.
        rule.call = 0;
    } else {
        // "3+" becomes call 3 and all later ones; a lone "+" leaves an empty number, which
        // ParseInt refuses.
        if (call.back() == '+') {
            rule.andLater = true;
            call.pop_back();
        }
        if (!ParseInt(call, rule.call) || rule.call < 1) {
            why = "bad call number " + call;
            return false;
        }
    }
    kind = ToLower(kind);
    if (kind == "error") {
        rule.kind = EFaultKind::Error;
        // Both are optional: "error 503 Busy try later" gives status 503, code "Busy" and
        // description "try later".
        std::string status, code;
        if (in >> status) {
            if (!ParseInt(status, rule.status) || rule.status < 100 || rule.status > 599) {
                why = "bad HTTP status " + status;
                return false;
            }
            if (in >> code) {
                rule.code = code;
                std::string rest;
                std::getline(in, rest);
                rule.description = Trim(rest);
            }
        }
    } else if (kind == "malformed") {
        rule.kind = EFaultKind::Malformed;
    } else if (kind == "html") {
        rule.kind = EFaultKind::Html;
    } else if (kind == "drop") {
        rule.kind = EFaultKind::Drop;
    } else if (kind == "lost") {
        rule.kind = EFaultKind::Lost;
    } else if (kind == "reply") {
        rule.kind = EFaultKind::Reply;
        std::getline(in, rule.body);
        rule.body = Trim(rule.body);
        if (rule.body.empty()) {
            why = "reply needs its text";
            return false;
        }
    } else if (kind == "large") {
        rule.kind = EFaultKind::Large;
        std::string bytes;
        // Up to 12 digits are allowed, more than ParseInt takes, and they still fit the unsigned
        // long long from stoull.
        if (!(in >> bytes) || bytes.size() > 12 || bytes.find_first_not_of("0123456789") != std::string::npos) {
            why = "large needs a size in bytes";
            return false;
        }
        rule.size = std::stoull(bytes);
    } else if (kind == "delay") {
        rule.kind = EFaultKind::Delay;
        std::string ms;
        if (!(in >> ms) || !ParseInt(ms, rule.delayMs)) {
            why = "delay needs milliseconds";
            return false;
        }
    } else {
        why = "unknown fault kind " + kind;
        return false;
    }
    return true;
}

} // namespace

bool CFaultPlan::Set(const std::string& text, std::string* error)
{
    std::vector<CFaultRule> rules;
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are numbered too, so the number in an error matches the text as
    // written.
    for (int number = 1; std::getline(in, line); ++number) {
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        CFaultRule rule;
        std::string why;
        if (!ParseRule(line, rule, why)) {
            if (error != nullptr)
                *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        rules.push_back(rule);
    }
    std::lock_guard lock(m_mutex);
    m_rules = std::move(rules);
    // Call numbers start over with each new plan.
    m_counts.clear();
    return true;
}

void CFaultPlan::Clear()
{
    std::lock_guard lock(m_mutex);
    m_rules.clear();
    m_counts.clear();
}

CFaultDecision CFaultPlan::Next(const std::vector<std::string>& keys)
{
    std::lock_guard lock(m_mutex);
    // Counted whether or not a rule matches, so a rule's call number means the calls since the
    // plan was set or cleared.
    for (const auto& key : keys)
        ++m_counts[key];
    CFaultDecision decision;
    for (const auto& rule : m_rules) {
        bool applies = false;
        for (const auto& key : keys) {
            if (key != rule.key)
                continue;
            // A call may carry several keys, each with its own count; one fitting key is enough
            // for the rule.
            const int n = m_counts[key];
            applies = rule.call == 0 || n == rule.call || (rule.andLater && n > rule.call);
            if (applies)
                break;
        }
        if (!applies)
            continue;
        // Delays add up, so 100 and 250 make 350, while for the size the first nonzero one stays
        // and for other faults the first matching rule wins.
        if (rule.kind == EFaultKind::Delay)
            decision.delayMs += rule.delayMs;
        else if (rule.kind == EFaultKind::Large)
            decision.largeSize = decision.largeSize > 0 ? decision.largeSize : rule.size;
        else if (!decision.fault)
            decision.fault = rule;
    }
    return decision;
}

int CFaultPlan::Count(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    // Looked up with find, so asking about a key that was never called adds no entry.
    auto it = m_counts.find(key);
    return it == m_counts.end() ? 0 : it->second;
}

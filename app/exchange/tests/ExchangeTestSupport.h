#pragma once
// A request context with fixed settings that records what the requests show
// (wait popup, wait cursor, message boxes) in one list, in order.

#include "Prompter.h"
#include "ServletRequester.h"

#include <sys/resource.h>

#include <string>
#include <vector>

// The high-water mark of this process's memory in KiB.
inline long PeakMemoryKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The same as a text for a test's output.
inline std::string PeakMemory()
{
    std::string text = std::to_string(PeakMemoryKiB()) + " KiB";
#ifdef __SANITIZE_ADDRESS__
    text += " (with what AddressSanitizer holds back after it was freed)";
#endif
    return text;
}

class CRecordingContext : public CRequestContext, public CPrompter {
public:
    CRecordingContext() : m_previous(&GetPrompter()) { SetPrompter(this); }
    ~CRecordingContext() override { SetPrompter(m_previous == this ? nullptr : m_previous); }
    CRecordingContext(const CRecordingContext&) = delete;
    CRecordingContext& operator=(const CRecordingContext&) = delete;

    std::string GetServerAddress() override { return m_server; }
    std::string GetServletPrefix() override { return m_prefix; }
    std::string GetAppVersion() override { return m_version; }
    std::string GetLoginUserId() override { return m_user; }
    std::filesystem::path GetProfileFolder() override { return m_profileFolder; }
    void ShowWaitMessage(const std::string& text) override { m_events.push_back("wait: " + text); }
    void HideWaitMessage() override { m_events.push_back("wait hidden"); }
    void BeginWaitCursor() override { m_events.push_back("cursor"); }
    void EndWaitCursor() override { m_events.push_back("cursor ended"); }
    std::string GetTimeText() override { return m_time; }

    int Show(const std::string& text, unsigned type, const std::string&) override
    {
        m_events.push_back("message: " + text);
        m_messages.push_back(text);
        m_types.push_back(type);
        return DefaultAnswer(type);
    }

    std::string m_server;
    std::string m_prefix;
    std::string m_version = "2.4.1.0";
    std::string m_user;
    std::string m_time = "09:05:07";
    std::filesystem::path m_profileFolder;

    std::vector<std::string> m_events;
    std::vector<std::string> m_messages;
    std::vector<unsigned> m_types;

private:
    CPrompter* m_previous;
};

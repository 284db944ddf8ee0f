#pragma once
// A request context with fixed settings that records what the requests show
// (wait popup, wait cursor, message boxes) in one list, in order.

#include "Prompter.h"
#include "ServletRequester.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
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

// A line of this process's /proc status ("VmHWM", "VmRSS") in KiB; -1 when
// it is not there.
inline long ProcessStatusKiB(const char* pszField)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(pszField) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

// Starts the peak (VmHWM) afresh at what the process holds now, memory freed
// but still kept by the allocator given back first, so that what an earlier
// step held does not hide the next one's rise. Returns what the process holds
// then, in KiB; where the peak cannot be started afresh, the peak so far
// (a rise measured from it can only come out smaller than it was).
inline long RestartPeakMemoryKiB()
{
    ::malloc_trim(0);
    bool bRestarted = false;
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        bRestarted = ::write(fd, "5", 1) == 1;
        ::close(fd);
    }
    return ProcessStatusKiB(bRestarted ? "VmRSS" : "VmHWM");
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

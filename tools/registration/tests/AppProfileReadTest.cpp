// Every profile the program reads (the command line's, a dropped one, the
// headless script's load=) is opened once, taken only when that open file is
// a regular one, and read from it no further than one byte past 4 MB: a pipe
// at the name holds nothing up, and a file whose size says nothing (a /proc
// file) or that grows after its size was looked at is not read whole.
#include "RegistrationTestSupport.h"

#include "BrevantDlg.h"
#include "HeadlessScript.h"
#include "ProfileFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brevant_test;
namespace fs = std::filesystem;

namespace {

std::string ProfileTitled(const std::string& title)
{
    return "<?xml version=\"1.0\"?>\n<zuroot><authority><id>KTRW</id></authority><project><profile><title>" + title +
           "</title></profile></project></zuroot>\n";
}

// A whole profile, blanks after it up to the size.
std::string ProfileOfSize(const std::string& title, long long size)
{
    const std::string profile = ProfileTitled(title);
    return profile + std::string(static_cast<std::size_t>(size) - profile.size(), ' ');
}

// A /proc file that reports the size 0 and holds more than 4 MB: the
// environment of a child started with 5 MB of variables.
class CUnsizedProcFile {
public:
    CUnsizedProcFile()
    {
        // The kernel takes a quarter of the stack limit for the variables;
        // the limit is widened for the start only.
        rlimit saved{};
        ::getrlimit(RLIMIT_STACK, &saved);
        rlimit wide = saved;
        const rlim_t wanted = 64ULL << 20;
        wide.rlim_cur = wide.rlim_max == RLIM_INFINITY || wide.rlim_max > wanted ? wanted : wide.rlim_max;
        ::setrlimit(RLIMIT_STACK, &wide);
        std::vector<std::string> variables;
        for (int i = 0; i < 40; ++i)
            variables.push_back("PAD" + std::to_string(i) + "=" + std::string(128 * 1024 - 32, 'x'));
        std::vector<char*> envp;
        for (std::string& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        char program[] = "/bin/sleep";
        char seconds[] = "120";
        char* argv[] = {program, seconds, nullptr};
        if (::posix_spawn(&m_pid, program, nullptr, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        ::setrlimit(RLIMIT_STACK, &saved);
    }
    ~CUnsizedProcFile()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    CUnsizedProcFile(const CUnsizedProcFile&) = delete;
    CUnsizedProcFile& operator=(const CUnsizedProcFile&) = delete;

    fs::path Path() const { return fs::path("/proc") / std::to_string(m_pid) / "environ"; }
    // It is what it should be: size 0, more than 4 MB of text. The child is
    // given back to the test as its program starts, before the kernel has
    // placed its environment: until then the file reads empty.
    bool Ready() const
    {
        if (m_pid <= 0)
            return false;
        for (int nTry = 0; nTry < 500; ++nTry) {
            if (fs::file_size(Path()) != 0)
                return false;
            std::ifstream in(Path(), std::ios::binary);
            std::string text(static_cast<std::size_t>(kMaxProfileFileBytes) + 1, '\0');
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            if (in.gcount() == static_cast<std::streamsize>(text.size()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    pid_t m_pid = -1;
};

// A named pipe that hands a profile to whoever waits on it, so that a reader
// that does wait gets a profile instead of hanging the test.
class CFeedingPipe {
public:
    CFeedingPipe(fs::path path, std::string bytes) : m_path(std::move(path)), m_bytes(std::move(bytes))
    {
        ::mkfifo(m_path.c_str(), 0600);
        m_thread = std::thread([this] {
            while (!m_bStop) {
                // Opens only while a reader has the pipe open.
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    const ssize_t n = ::write(fd, m_bytes.data(), m_bytes.size());
                    (void)n;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~CFeedingPipe()
    {
        m_bStop = true;
        m_thread.join();
    }
    CFeedingPipe(const CFeedingPipe&) = delete;
    CFeedingPipe& operator=(const CFeedingPipe&) = delete;

    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
    std::string m_bytes;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

}  // namespace

class AppProfileRead : public CBrevantTest {
protected:
    CTempDir m_files;
};

TEST_F(AppProfileRead, CommandLineProfileIsTakenOnlyFromAnOpenRegularFileUpToTheLimit)
{
    const CUnsizedProcFile unsized;
    ASSERT_TRUE(unsized.Ready());
    const CFeedingPipe pipe(m_files.Path() / "pipe.xml", ProfileTitled("FROM THE PIPE"));
    WriteFile(m_files.Path() / "real.xml", ProfileTitled("THROUGH A LINK"));
    fs::create_symlink(m_files.Path() / "real.xml", m_files.Path() / "link.xml");
    struct CCase {
        const char* name;
        fs::path path;
        bool bRefusedAsTooLarge;
        const char* title;  // what the pages show
    };
    const CCase cases[] = {
        {"a /proc file that reports no size", unsized.Path(), true, ""},
        {"a named pipe, not waited on", pipe.Path(), false, ""},
        {"a folder", m_files.Path(), false, ""},
        {"a link to a profile", m_files.Path() / "link.xml", false, "THROUGH A LINK"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter.Clear();
        CBrevantDlg dlg;
        dlg.LoadOrCreateProfile(QPath(c.path));
        ASSERT_NE(dlg.GetDocument(), nullptr);
        EXPECT_EQ(dlg.m_projectInfo.m_strTitle.toStdString(), c.title);
        EXPECT_EQ(dlg.IsProfileUnparsable(), c.bRefusedAsTooLarge);
        if (c.bRefusedAsTooLarge) {
            ASSERT_EQ(m_prompter.Messages().size(), 1u) << "no parse error follows";
            EXPECT_EQ(m_prompter.Messages().front().text, "Error encountered while reading file: \n" +
                                                               c.path.string() +
                                                               "\nA profile file cannot be larger than 4 MB.");
        } else {
            EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{});
        }
    }
}

TEST_F(AppProfileRead, HeadlessLoadIsTakenOnlyFromAnOpenRegularFileUpToTheLimit)
{
    const CUnsizedProcFile unsized;
    ASSERT_TRUE(unsized.Ready());
    const CFeedingPipe pipe(m_files.Path() / "pipe.xml", ProfileTitled("FROM THE PIPE"));
    WriteFile(m_files.Path() / "larger.xml", ProfileOfSize("ONE BYTE TOO MANY", kMaxProfileFileBytes + 1));
    WriteFile(m_files.Path() / "limit.xml", ProfileOfSize("JUST WITHIN", kMaxProfileFileBytes));
    struct CCase {
        const char* name;
        fs::path path;
        const char* reason;  // empty: applied
        const char* title;
    };
    const CCase cases[] = {
        {"a named pipe, not waited on", pipe.Path(), "not a regular file", ""},
        {"one byte more than 4 MB", m_files.Path() / "larger.xml", "larger than 4 MB", ""},
        {"a /proc file that reports no size", unsized.Path(), "larger than 4 MB", ""},
        {"exactly 4 MB", m_files.Path() / "limit.xml", "", "JUST WITHIN"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path script = m_files.Path() / "script";
        fs::remove(script);
        WriteFile(script, "#brevant-headless 1\nload=" + c.path.string() + "\n");
        ::chmod(script.c_str(), 0600);
        CHeadlessScript headless;
        QString reason;
        ASSERT_TRUE(headless.Read(QPath(script), &reason)) << reason.toStdString();
        CBrevantDlg dlg;
        dlg.LoadOrCreateProfile(QPath(TempProfile()));
        const bool bApplied = headless.Apply(dlg, &reason);
        EXPECT_EQ(bApplied, *c.reason == '\0') << reason.toStdString();
        if (!bApplied) {
            EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        }
        EXPECT_EQ(dlg.m_projectInfo.m_strTitle.toStdString(), c.title);
    }
}

TEST_F(AppProfileRead, OpenFileIsReadNotTheName)
{
    const fs::path profile = m_files.Path() / "profile.xml";
    const fs::path other = m_files.Path() / "other.xml";
    const std::string original = ProfileOfSize("ORIGINAL", kMaxProfileFileBytes - 10);
    struct CCase {
        const char* name;
        std::function<void()> change;
        EProfileFile eResult;
    };
    const CCase cases[] = {
        {"grown past 4 MB after the open",
         [&] {
             std::FILE* file = std::fopen(profile.c_str(), "ab");
             ASSERT_NE(file, nullptr);
             std::fputs("<!-- more than ten bytes -->", file);
             std::fclose(file);
         },
         EProfileFile::TooLarge},
        {"another file renamed over it",
         [&] {
             WriteFile(other, ProfileTitled("OTHER"));
             fs::rename(other, profile);
         },
         EProfileFile::Read},
        {"a named pipe put in its place",
         [&] {
             fs::remove(profile);
             ASSERT_EQ(::mkfifo(profile.c_str(), 0600), 0);
         },
         EProfileFile::Read},
        {"removed", [&] { fs::remove(profile); }, EProfileFile::Read},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(profile);
        WriteFile(profile, original);
        std::string bytes;
        EXPECT_EQ(ReadProfileFile(QPath(profile), bytes, c.change), c.eResult);
        EXPECT_EQ(bytes.size(), c.eResult == EProfileFile::Read ? original.size() : 0u);
        EXPECT_TRUE(c.eResult != EProfileFile::Read || bytes == original);
    }
}

// A profile costs what it holds: the read grows with the file, never to the
// 4 MB limit at once, also for a /proc file that says no size.
TEST_F(AppProfileRead, ASmallProfileIsReadWithoutTheWholeLimit)
{
    WriteFile(m_files.Path() / "small.xml", ProfileTitled("SMALL"));
    WriteFile(m_files.Path() / "one MB.xml", ProfileOfSize("ONE MB", 1LL << 20));
    const struct {
        const char* name;
        fs::path path;
    } cases[] = {
        {"a small profile", m_files.Path() / "small.xml"},
        {"a profile of 1 MB", m_files.Path() / "one MB.xml"},
        {"a small /proc file that reports no size", "/proc/self/stat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        ASSERT_EQ(ReadProfileFile(QPath(c.path), bytes), EProfileFile::Read);
        EXPECT_FALSE(bytes.empty());
        EXPECT_LT(bytes.capacity(), bytes.size() + (128U << 10));
    }
}

// Where the single-instance guard keeps its lock and socket: a folder that is
// the user's own, never a name in the shared temporary folder that another
// user could take first.
#include "SingleInstance.h"
#include "TempDir.h"
#include "UiTestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

class CEnvFor {
public:
    CEnvFor(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~CEnvFor()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

unsigned Mode(const fs::path& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(SingleInstanceTest, LockAndSocketLiveInAFolderOfTheUsersOwn)
{
    EnsureApplication();
    CTempDir tmp;
    fs::create_directories(tmp / "runtime");
    fs::create_directories(tmp / "shared");
    ::chmod((tmp / "runtime").c_str(), 0700);
    ::chmod((tmp / "shared").c_str(), 01777);
    const fs::path cacheFolder = tmp / "cache" / ("VARNEL-" + std::to_string(::getuid()));

    struct Case {
        const char* name;
        std::optional<std::string> runtime;
        fs::path expected;
    } cases[] = {
        {"private runtime folder", (tmp / "runtime").string(), tmp / "runtime"},
        {"runtime folder others may write", (tmp / "shared").string(), cacheFolder},
        {"no runtime folder", std::nullopt, cacheFolder},
        {"runtime folder missing", (tmp / "none").string(), cacheFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEnvFor runtime("XDG_RUNTIME_DIR", c.runtime);
        CEnvFor cache("XDG_CACHE_HOME", (tmp / "cache").string());
        // A cache folder left open to others is closed again.
        if (fs::exists(cacheFolder))
            ::chmod(cacheFolder.c_str(), 0755);

        CSingleInstance first("varnel", "/app/one");
        EXPECT_EQ(fs::path(first.LockFilePath().toStdString()).parent_path(), c.expected);
        EXPECT_EQ(fs::path(first.SocketPath().toStdString()).parent_path(), c.expected);
        ASSERT_TRUE(first.Acquire());
        EXPECT_EQ(Mode(c.expected), 0700u);
        EXPECT_EQ(Mode(first.LockFilePath().toStdString()), 0600u);
        bool bActivated = false;
        ASSERT_TRUE(first.Listen([&] { bActivated = true; }));

        CSingleInstance second("varnel", "/app/one");
        EXPECT_FALSE(second.Acquire());
        EXPECT_TRUE(second.ActivateRunning());
        for (int i = 0; i < 200 && !bActivated; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(bActivated);
        // Another application folder is another program.
        CSingleInstance other("varnel", "/app/two");
        EXPECT_TRUE(other.Acquire());
    }
    // Nothing of the guard went to the shared temporary folder's top level.
    EXPECT_TRUE(fs::is_empty(tmp / "shared"));
}

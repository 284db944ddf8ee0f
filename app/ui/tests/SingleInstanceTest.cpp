// Where the single-instance guard keeps its lock and socket: a folder that is
// the user's own, never a name in the shared temporary folder that another
// user could take first.
#include "GuardPeer.h"
#include "SingleInstance.h"
#include "TempDir.h"
#include "TestEnvironment.h"
#include "UiTestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

unsigned Mode(const fs::path& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

void Spin(int nMs)
{
    for (int i = 0; i < nMs / 5; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

// What reaches the first start's socket is one line from a later start: a
// line in pieces still counts, anything else is dropped without bringing the
// window forward or stopping the next start from being heard. A socket file
// left by an instance that ended is taken over.
TEST(SingleInstanceTest, OnlyTheWholeActivateLineBringsTheWindowForward)
{
    EnsureApplication();
    CTempDir tmp;
    fs::create_directories(tmp / "runtime");
    ::chmod((tmp / "runtime").c_str(), 0700);
    CScopedEnv runtime("XDG_RUNTIME_DIR", (tmp / "runtime").string());

    CSingleInstance first("varnel", "/app/peers");
    ASSERT_TRUE(first.Acquire());
    {
        // The socket file of an instance that was killed.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = first.SocketPath().toStdString();
        std::memcpy(address.sun_path, name.c_str(), name.size());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    int nActivations = 0;
    ASSERT_TRUE(first.Listen([&] { ++nActivations; }));
    EXPECT_EQ(Mode(first.SocketPath().toStdString()), 0600u);

    const struct {
        const char* name;
        std::vector<std::string> pieces;
        bool bClose;
        int nExpected;
    } cases[] = {
        {"the line in two pieces", {"acti", "vate\n"}, false, 1},
        {"another line", {"activate now\n"}, false, 0},
        {"a long text without a line end", {std::string(200, 'x')}, false, 0},
        {"closed before the line end", {"activate"}, true, 0},
        {"nothing sent", {}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nActivations = 0;
        CGuardPeer peer(first.SocketPath());
        ASSERT_TRUE(peer.Connected());
        for (const std::string& piece : c.pieces) {
            peer.Send(piece);
            Spin(20);
        }
        if (c.bClose)
            peer.Close();
        Spin(50);
        EXPECT_EQ(nActivations, c.nExpected);
        if (!c.bClose && c.nExpected == 0 && c.pieces.front().size() > 64) {
            EXPECT_TRUE(peer.ClosedByGuard());
        }
    }
    // A peer that stays connected without a word does not hold up the next start.
    CGuardPeer silent(first.SocketPath());
    ASSERT_TRUE(silent.Connected());
    nActivations = 0;
    CSingleInstance second("varnel", "/app/peers");
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.ActivateRunning());
    Spin(50);
    EXPECT_EQ(nActivations, 1);
}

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
        CScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        CScopedEnv cache("XDG_CACHE_HOME", (tmp / "cache").string());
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

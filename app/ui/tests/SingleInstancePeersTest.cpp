// Connections to the single-instance socket that say nothing: the first start
// holds only a few at a time, ends each one whose time is up, and still hears
// a later start.
#include "FreshAppFolder.h"
#include "GuardPeer.h"
#include "PalodinApp.h"
#include "SingleInstance.h"
#include "TempDir.h"
#include "TestEnvironment.h"
#include "UiTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

long OpenDescriptors()
{
    return static_cast<long>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A private runtime folder for the guard's lock and socket.
class SingleInstancePeersTest : public ::testing::Test {
protected:
    SingleInstancePeersTest()
    {
        EnsureApplication();
        fs::create_directories(m_tmp / "runtime");
        ::chmod((m_tmp / "runtime").c_str(), 0700);
        m_runtime = std::make_unique<CScopedEnv>("XDG_RUNTIME_DIR", (m_tmp / "runtime").string());
    }

    CTempDir m_tmp;
    std::unique_ptr<CScopedEnv> m_runtime;
};

} // namespace

TEST_F(SingleInstancePeersTest, ManySilentConnectionsHoldOnlyAFewDescriptors)
{
    CSingleInstance first("varnel", "/app/silent");
    ASSERT_TRUE(first.Acquire());
    // No connection runs out of time here: what bounds them is their number.
    first.SetPeerTimeout(10min);
    int nActivations = 0;
    ASSERT_TRUE(first.Listen([&] { ++nActivations; }));

    const long nBefore = OpenDescriptors();
    constexpr int kPeers = 200;
    std::vector<std::unique_ptr<CGuardPeer>> peers;
    int nConnected = 0;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(std::make_unique<CGuardPeer>(first.SocketPath(), CGuardPeer::EConnect::NoWait));
        nConnected += peers.back()->Connected() ? 1 : 0;
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    // Each peer holds its own descriptor; the rest are the guard's.
    const long nGuard = OpenDescriptors() - nBefore - kPeers;
    std::cout << nConnected << " of " << kPeers << " silent peers connected; the guard holds " << nGuard
              << " descriptors for them\n";
    EXPECT_GT(nConnected, 20) << "the guard kept taking connections";
    EXPECT_LE(nGuard, 16);

    // A later start, with all of them still connected, is heard.
    CSingleInstance second("varnel", "/app/silent");
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.ActivateRunning());
    EXPECT_TRUE(ProcessEventsUntil([&] { return nActivations == 1; }));
}

TEST_F(SingleInstancePeersTest, ConnectionWithoutAWholeLineIsEndedWhenItsTimeIsUp)
{
    CSingleInstance first("varnel", "/app/late");
    ASSERT_TRUE(first.Acquire());
    first.SetPeerTimeout(100ms);
    int nActivations = 0;
    ASSERT_TRUE(first.Listen([&] { ++nActivations; }));

    const struct {
        const char* name;
        std::string sent;
    } cases[] = {
        {"nothing sent", ""},
        {"part of the line", "acti"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGuardPeer peer(first.SocketPath(), CGuardPeer::EConnect::NoWait);
        ASSERT_TRUE(peer.Connected());
        if (!c.sent.empty())
            peer.Send(c.sent);
        EXPECT_TRUE(ProcessEventsUntil([&] { return peer.ClosedByGuard(); }));
    }
    EXPECT_EQ(nActivations, 0);

    CSingleInstance second("varnel", "/app/late");
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.ActivateRunning());
    EXPECT_TRUE(ProcessEventsUntil([&] { return nActivations == 1; }));
}

// Later starts that find the first start's queue full of connections that
// say nothing (the first start is busy for a moment and takes none) still
// reach it: each waits for room within its second instead of giving up at once.
TEST_F(SingleInstancePeersTest, LaterStartsWaitForRoomInAQueueFullOfSilentConnections)
{
    CSingleInstance first("varnel", "/app/full");
    ASSERT_TRUE(first.Acquire());
    first.SetPeerTimeout(10min);
    int nActivations = 0;
    ASSERT_TRUE(first.Listen([&] { ++nActivations; }));

    // Connections until the queue refuses one: no turn of the loop takes any meanwhile.
    std::vector<std::unique_ptr<CGuardPeer>> silent;
    for (int i = 0; i < 1000; ++i) {
        auto peer = std::make_unique<CGuardPeer>(first.SocketPath(), CGuardPeer::EConnect::NoWait);
        if (!peer->Connected())
            break;
        silent.push_back(std::move(peer));
    }
    ASSERT_FALSE(silent.empty());
    ASSERT_LT(silent.size(), 1000u) << "the queue never filled";

    // The later starts, each on a thread of its own as each would be a process
    // of its own; they find the queue full.
    constexpr int kStarts = 20;
    std::vector<std::unique_ptr<CSingleInstance>> later;
    for (int i = 0; i < kStarts; ++i) {
        later.push_back(std::make_unique<CSingleInstance>("varnel", "/app/full"));
        ASSERT_FALSE(later.back()->Acquire());
    }
    std::atomic<int> nAsking{0};
    std::atomic<int> nDelivered{0};
    std::vector<std::thread> threads;
    for (auto& pLater : later) {
        CSingleInstance* pStart = pLater.get();
        threads.emplace_back([pStart, &nAsking, &nDelivered] {
            ++nAsking;
            if (pStart->ActivateRunning())
                ++nDelivered;
        });
    }
    while (nAsking.load() < kStarts)
        std::this_thread::yield();
    std::this_thread::sleep_for(100ms);
    // The first start turns its loop again.
    EXPECT_TRUE(ProcessEventsUntil([&] { return nActivations == kStarts; }, 3000));
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(nDelivered.load(), kStarts);
    EXPECT_EQ(nActivations, kStarts);
}

// The staged program started a second time, while silent connections hold
// the first start's guard, brings the first forward and ends.
TEST_F(SingleInstancePeersTest, SecondStartOfTheProgramIsHeardPastSilentConnections)
{
    CFreshAppFolder folder(true);
    CSingleInstance first(CPalodinApp::GetAppName(), folder.Path().string());
    ASSERT_TRUE(first.Acquire());
    first.SetPeerTimeout(10min);
    int nActivations = 0;
    ASSERT_TRUE(first.Listen([&] { ++nActivations; }));
    std::vector<std::unique_ptr<CGuardPeer>> peers;
    for (int i = 0; i < 50; ++i) {
        peers.push_back(std::make_unique<CGuardPeer>(first.SocketPath(), CGuardPeer::EConnect::NoWait));
        QCoreApplication::processEvents();
    }

    CScopedEnv messages("VARNEL_MESSAGES", "stderr");
    std::string output;
    EXPECT_EQ(RunCommand({(folder.Bin() / "varnel").string()}, &output), 0) << output;
    EXPECT_TRUE(ProcessEventsUntil([&] { return nActivations == 1; }));
}

// Deactivation: every connection is closed without a reply, every connection thread ends with its
// OnDisconnect and OnException, and nothing of the server is left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/system_error.h"
#include "net/errors.h"
#include "tests/net/transport_fixture.h"

namespace transporttest {
namespace {

std::size_t CountStartingWith(const std::vector<std::string>& events, const std::string& prefix)
{
    return static_cast<std::size_t>(std::count_if(
        events.begin(), events.end(), [&](const std::string& e) { return e.starts_with(prefix); }));
}

void ServeOnce(ActiveServer& active)
{
    testsupport::LoopbackClient client = active.Connect();
    client.Send("QUIT\r\n");
    EXPECT_EQ(client.ReadUntilClosed(), "+OK bye\r\n");
}

const std::string BrokenPipe = "exception:Socket Error # " + std::to_string(EPIPE) + "\r\n" +
                               base::SystemErrorText(EPIPE) + "|closed";

TEST(Deactivation, EndsIdleAndBusyConnectionsAndLeavesNoThreadOrFile)
{
    const std::size_t threadsBefore = CountThreads();
    const std::size_t filesBefore = CountOpenFiles();
    {
        RecordingServer server;
        server.SetActive(true);
        const int port = server.DefaultPort();

        std::vector<testsupport::LoopbackClient> idle;
        for (int i = 0; i < 3; ++i) {
            idle.emplace_back(port);
            ASSERT_EQ(idle.back().ReadLine(), "+OK ready\r\n");
        }
        // A reply far larger than the socket buffers, which this client never reads.
        testsupport::LoopbackClient busy(port);
        ASSERT_EQ(busy.ReadLine(), "+OK ready\r\n");
        busy.Send("BIG\r\n");
        ASSERT_TRUE(server.log.WaitFor("line:BIG"));
        // A handler that is still inside its event when the connection is closed.
        testsupport::LoopbackClient waiting(port);
        ASSERT_EQ(waiting.ReadLine(), "+OK ready\r\n");
        waiting.Send("WAIT\r\n");
        ASSERT_TRUE(server.log.WaitFor("waiting"));

        // The handler goes on only once its connection has been closed under it.
        std::thread releaser([&] {
            (void)waiting.WaitClosed();
            server.gate.Open();
        });
        server.SetActive(false);
        releaser.join();

        EXPECT_FALSE(server.Active());
        EXPECT_EQ(server.ConnectionCount(), 0u);
        const std::vector<std::string> events = server.log.Events();
        EXPECT_EQ(CountStartingWith(events, "disconnect"), 5u);
        EXPECT_EQ(CountStartingWith(events, "exception:"), 5u);
        EXPECT_EQ(std::count(events.begin(), events.end(),
                             "exception:Connection Closed Gracefully.|closed"),
                  3);
        EXPECT_EQ(std::count(events.begin(), events.end(), BrokenPipe), 2);
        for (auto& client : idle) EXPECT_EQ(client.ReadUntilClosed(), "");  // no reply
        EXPECT_FALSE(testsupport::IsListening(port));
    }
    EXPECT_EQ(CountThreads(), threadsBefore);
    EXPECT_EQ(CountOpenFiles(), filesBefore);
}

TEST(Deactivation, WithoutClientsStopsListeningOnEveryAddress)
{
    const std::size_t threadsBefore = CountThreads();
    const std::size_t filesBefore = CountOpenFiles();
    RecordingServer server;
    server.SetActive(true);
    ASSERT_TRUE(testsupport::IsListening(server.DefaultPort()));
    server.SetActive(false);
    EXPECT_FALSE(server.Active());
    EXPECT_FALSE(testsupport::IsListening(server.DefaultPort()));
    EXPECT_FALSE(testsupport::IsListening(server.DefaultPort(), true));
    EXPECT_EQ(CountThreads(), threadsBefore);
    EXPECT_EQ(CountOpenFiles(), filesBefore);
}

// The voluntary context switches of the listener threads: each wake-up of a thread adds one.
// allAsleep: whether each of them is sleeping.
std::vector<long> ListenerWakeUps(bool* allAsleep = nullptr)
{
    std::vector<long> wakeUps;
    if (allAsleep) *allAsleep = true;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream name(task.path() / "comm");
        std::string comm;
        std::getline(name, comm);
        if (comm != "pop3 listener") continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("State:") && allAsleep) {
                const std::size_t state = line.find_first_not_of(" \t", 6);
                *allAsleep = *allAsleep && state != std::string::npos && line[state] == 'S';
            }
            if (line.starts_with("voluntary_ctxt_switches:")) wakeUps.push_back(std::stol(line.substr(24)));
        }
    }
    return wakeUps;
}

// The listeners' wake-ups once the last connection's thread has ended (until the listener that
// started it has named it, it bears the listener's name) and every listener sleeps again.
std::vector<long> SettledListenerWakeUps(std::size_t threadsWithListeners)
{
    for (int i = 0; i < 6000; ++i) {
        bool allAsleep = false;
        const std::vector<long> wakeUps = ListenerWakeUps(&allAsleep);
        if (CountThreads() == threadsWithListeners && allAsleep) return wakeUps;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

// A listener that looked for a stop request now and then would wake while nothing happens, and a
// stop would wait for its next look; this one sleeps until a client or the stop comes.
TEST(Deactivation, IdleListenersSleepUntilWokenAndTheStopLeavesNothing)
{
    const std::size_t threadsBefore = CountThreads();
    const std::size_t filesBefore = CountOpenFiles();
    ActiveServer active;
    const std::size_t threadsWithListeners = CountThreads();
    ServeOnce(active);
    const std::vector<long> settled = SettledListenerWakeUps(threadsWithListeners);
    ASSERT_FALSE(settled.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(ListenerWakeUps(), settled);

    active.server.SetActive(false);
    EXPECT_TRUE(ListenerWakeUps().empty());
    EXPECT_EQ(CountThreads(), threadsBefore);
    EXPECT_EQ(CountOpenFiles(), filesBefore);
    active.server.SetActive(true);
    ServeOnce(active);
}

TEST(Deactivation, DestroyingAnActiveServerEndsItsConnections)
{
    const std::size_t threadsBefore = CountThreads();
    std::optional<testsupport::LoopbackClient> client;
    {
        ActiveServer active;
        client.emplace(active.Connect());
    }
    EXPECT_EQ(client->ReadUntilClosed(), "");
    EXPECT_EQ(CountThreads(), threadsBefore);
}

}  // namespace
}  // namespace transporttest

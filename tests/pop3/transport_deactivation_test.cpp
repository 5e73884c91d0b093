// Deactivation: every connection is closed without a reply, every connection thread ends with its
// OnDisconnect and OnException, and nothing of the server is left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pop3/errors.h"
#include "tests/pop3/transport_fixture.h"

namespace transporttest {
namespace {

std::size_t CountStartingWith(const std::vector<std::string>& events, const std::string& prefix)
{
    return static_cast<std::size_t>(std::count_if(
        events.begin(), events.end(), [&](const std::string& e) { return e.starts_with(prefix); }));
}

const std::string BrokenPipe = "exception:Socket Error # " + std::to_string(EPIPE) + "\r\n" +
                               pop3::SystemErrorText(EPIPE) + "|closed";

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

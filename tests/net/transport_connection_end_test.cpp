// Each way a connection can end: the events after the command loop, the error OnException gets, and
// whether the socket was still open when it got it.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "base/system_error.h"
#include "net/errors.h"
#include "tests/net/transport_fixture.h"

namespace transporttest {
namespace {

// One row of the table: the failures the server is told to produce, the client's script, and what
// both sides must have seen by the end.
struct EndCase {
    const char* name;
    bool failOnConnect;
    bool closeOnConnect;
    bool failOnDisconnect;
    // Plays the client's part and returns what it received after the greeting, if any.
    std::function<std::string(testsupport::LoopbackClient&)> client;
    // Compared with everything the script returns, so it starts with the greeting unless OnConnect
    // ended the connection before one was sent.
    std::string received;
    // The complete log in order. The test also waits for the last entry, so that must be the final
    // event of the connection.
    std::vector<std::string> events;
};

// Reading the greeting first makes sure the server got that far before the client leaves. It also
// empties the receive buffer: on Linux, closing a socket with unread data sends a reset, which
// would turn a graceful close into the other case.
std::string ReadGreetingThen(testsupport::LoopbackClient& client,
                             const std::function<void(testsupport::LoopbackClient&)>& end)
{
    std::string received = client.ReadLine();
    end(client);
    return received;
}

const std::string Greeting = "+OK ready\r\n";
const std::string ClosedGracefully = "exception:Connection Closed Gracefully.|closed";

std::vector<EndCase> EndCases()
{
    // Built from errno because number and text belong to the system. On Linux ECONNRESET is 104,
    // so the entry starts "exception:Socket Error # 104", then a line break, the system's text and
    // "|closed".
    const std::string reset = "exception:Socket Error # " + std::to_string(ECONNRESET) + "\r\n" +
                              base::SystemErrorText(ECONNRESET) + "|closed";
    // Wherever an error is reported, "disconnect" comes before it. The socket is still open when a
    // command handler or OnConnect threw, and closed when the connection broke or OnDisconnect
    // threw. An unfinished "NOO" gives no line event.
    return {
        {"Quit", false, false, false,
         [](auto& c) { c.Send("QUIT\r\n"); return c.ReadUntilClosed(); },
         Greeting + "+OK bye\r\n", {"connect", "greeting", "line:QUIT", "disconnect"}},
        {"EarlyClose", false, false, false,
         [](auto& c) { return ReadGreetingThen(c, [](auto& c) { c.Close(); }); },
         Greeting, {"connect", "greeting", "disconnect", ClosedGracefully}},
        {"EarlyCloseInsideALine", false, false, false,
         [](auto& c) { c.Send("NOO"); c.ShutdownWrite(); return c.ReadUntilClosed(); },
         Greeting, {"connect", "greeting", "disconnect", ClosedGracefully}},
        {"Reset", false, false, false,
         [](auto& c) { return ReadGreetingThen(c, [](auto& c) { c.Reset(); }); },
         Greeting, {"connect", "greeting", "disconnect", reset}},
        {"HandlerFailsAfterItsReply", false, false, false,
         [](auto& c) { c.Send("FAIL\r\n"); return c.ReadUntilClosed(); },
         Greeting + "+OK sent\r\n",
         {"connect", "greeting", "line:FAIL", "disconnect",
          "exception:handler failed after its reply|open"}},
        {"OnConnectFails", true, false, false,
         [](auto& c) { return c.ReadUntilClosed(); },
         "", {"connect", "disconnect", "exception:connect refused by the handler|open"}},
        // No greeting for a connection that OnConnect closed, and no error.
        {"OnConnectClosesTheConnection", false, true, false,
         [](auto& c) { return c.ReadUntilClosed(); },
         "", {"connect", "disconnect"}},
        {"OnDisconnectFailsAfterQuit", false, false, true,
         [](auto& c) { c.Send("QUIT\r\n"); return c.ReadUntilClosed(); },
         Greeting + "+OK bye\r\n",
         {"connect", "greeting", "line:QUIT", "disconnect",
          "exception:disconnect handler failed|closed"}},
        // The error that ended the connection is reported, not the later one of OnDisconnect.
        {"OnDisconnectFailsAfterEarlyClose", false, false, true,
         [](auto& c) { return ReadGreetingThen(c, [](auto& c) { c.Close(); }); },
         Greeting, {"connect", "greeting", "disconnect", ClosedGracefully}},
    };
}

class ConnectionEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ConnectionEnd, RaisesTheEventsInOrderWithTheEndingError)
{
    const EndCase& c = GetParam();
    RecordingServer server;
    // The switches are set before activation, since connections are served on other threads from
    // then on.
    server.failOnConnect = c.failOnConnect;
    server.closeOnConnect = c.closeOnConnect;
    server.failOnDisconnect = c.failOnDisconnect;
    server.SetActive(true);

    testsupport::LoopbackClient client(server.DefaultPort());
    EXPECT_EQ(c.client(client), c.received);
    // The client can finish before the server's thread has logged its last event. Stopping without
    // this wait could close the connection from the server's side and change the error that is
    // logged.
    ASSERT_TRUE(server.log.WaitFor(c.events.back()));
    server.SetActive(false);  // every connection thread has ended now
    // The whole list is compared, so a surplus event, such as a second exception, fails as well.
    EXPECT_EQ(server.log.Events(), c.events);
    EXPECT_EQ(server.ConnectionCount(), 0u);
}

// The row's name becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Transport, ConnectionEnd, ::testing::ValuesIn(EndCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionCount, CountsConnectionsUntilTheirDisconnect)
{
    ActiveServer active;
    testsupport::LoopbackClient first = active.Connect();
    testsupport::LoopbackClient second = active.Connect();
    // Connect() has already read the greeting, so both connections are being served by now and the
    // count needs no wait.
    EXPECT_EQ(active.server.ConnectionCount(), 2u);
    first.Close();
    // OnException comes after the connection has left the open connections.
    ASSERT_TRUE(active.server.log.WaitFor(ClosedGracefully));
    EXPECT_EQ(active.server.ConnectionCount(), 1u);
}

TEST(ServeConnection, RunsOneConnectionOnTheCallingThread)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    base::UniqueFd peer(ends[1]);
    // Sent before the server runs, because ServeConnection keeps this thread until the connection
    // ends. The 12 bytes wait in the socket's buffer, and the closing QUIT is what lets the call
    // return.
    const std::string commands = "NOOP\r\nQUIT\r\n";
    ASSERT_EQ(::send(peer.Get(), commands.data(), commands.size(), 0),
              static_cast<ssize_t>(commands.size()));

    RecordingServer server;
    // The server takes over this end of the pair; peer keeps the other. It was never activated, so
    // no listener takes part.
    server.ServeConnection(base::UniqueFd(ends[0]));

    // The handlers ran on this thread, so the log is complete without waiting.
    EXPECT_EQ(server.log.Events(),
              (std::vector<std::string>{"connect", "greeting", "line:NOOP", "line:QUIT",
                                        "disconnect"}));
    char received[64];
    // The replies, 11 + 10 + 9 = 30 bytes, are already buffered and fit in one read. With
    // MSG_DONTWAIT a server that sent nothing gives an empty string and a failed comparison
    // instead of a hang.
    const ssize_t length = ::recv(peer.Get(), received, sizeof received, MSG_DONTWAIT);
    EXPECT_EQ(std::string(received, length > 0 ? static_cast<std::size_t>(length) : 0),
              "+OK ready\r\n+OK NOOP\r\n+OK bye\r\n");
}

}  // namespace
}  // namespace transporttest

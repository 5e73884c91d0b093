// The limits a hostile or careless client meets: the connection limit, the inactivity timer, the
// loopback-only setting, and the client's address as the context names it.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/socket_address.h"
#include "pop3/tcp_listener.h"
#include "tests/pop3/transport_fixture.h"

namespace transporttest {
namespace {

using namespace std::chrono_literals;

const std::string TooMany = "-ERR Too many connections. Try again later.\r\n";

bool WaitForConnectionCount(const RecordingServer& server, std::size_t count)
{
    for (int i = 0; i < 1000 && server.ConnectionCount() != count; ++i)
        std::this_thread::sleep_for(10ms);
    return server.ConnectionCount() == count;
}

TEST(ConnectionLimit, ClientBeyondTheLimitIsToldToTryLaterAndClosed)
{
    RecordingServer server;
    EXPECT_EQ(server.MaxConnections(), 200u);
    server.SetMaxConnections(2);
    server.SetActive(true);
    const int port = server.DefaultPort();

    testsupport::LoopbackClient first(port);
    ASSERT_EQ(first.ReadLine(), "+OK ready\r\n");
    testsupport::LoopbackClient second(port);
    ASSERT_EQ(second.ReadLine(), "+OK ready\r\n");
    for (int i = 0; i < 3; ++i) {
        testsupport::LoopbackClient excess(port);
        EXPECT_EQ(excess.ReadUntilClosed(), TooMany);
    }
    // The refused clients made no connection of their own: no event, no thread. A connection logs
    // its greeting after sending it, so the second one may not be logged yet.
    ASSERT_TRUE(server.log.WaitForCount("greeting", 2));
    EXPECT_EQ(server.log.Events(),
              (std::vector<std::string>{"connect", "greeting", "connect", "greeting"}));

    // A freed place is taken by the next client.
    first.Send("QUIT\r\n");
    EXPECT_EQ(first.ReadUntilClosed(), "+OK bye\r\n");
    ASSERT_TRUE(WaitForConnectionCount(server, 1));
    testsupport::LoopbackClient next(port);
    EXPECT_EQ(next.ReadLine(), "+OK ready\r\n");
    second.Send("NOOP\r\n");
    EXPECT_EQ(second.ReadLine(), "+OK NOOP\r\n");
}

// The talking client sends a piece every third of the limit. A machine so slow that a gap between
// two pieces reached the limit anyway shows nothing, so the run is repeated with a longer limit.
TEST(IdleTimeout, SilentClientIsClosedWithoutReplyAndATalkingOneIsNot)
{
    EXPECT_EQ(RecordingServer().IdleTimeout(), std::chrono::minutes(10));
    for (std::chrono::milliseconds limit = 300ms;; limit *= 4) {
        SCOPED_TRACE("idle limit " + std::to_string(limit.count()) + " ms");
        RecordingServer server;
        server.SetIdleTimeout(limit);
        server.SetActive(true);

        auto lastByte = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration longestGap{};
        testsupport::LoopbackClient silent(server.DefaultPort());
        testsupport::LoopbackClient talking(server.DefaultPort());
        ASSERT_EQ(silent.ReadLine(), "+OK ready\r\n");
        ASSERT_EQ(talking.ReadLine(), "+OK ready\r\n");
        // Half a line at a time, for three times the limit: each byte restarts the timer.
        for (const char* piece : {"NO", "OP", "\r\n", "NO", "OP", "\r\n", "NO", "OP", "\r\n"}) {
            talking.Send(piece);
            const auto now = std::chrono::steady_clock::now();
            longestGap = std::max(longestGap, now - lastByte);
            lastByte = now;
            std::this_thread::sleep_for(limit / 3);
        }
        EXPECT_EQ(silent.ReadUntilClosed(), "");
        EXPECT_TRUE(server.log.WaitFor("exception:Read timed out.|closed"));
        if (longestGap >= limit) continue;
        EXPECT_EQ(talking.ReadBytes(3 * 10), "+OK NOOP\r\n+OK NOOP\r\n+OK NOOP\r\n");
        talking.Send("QUIT\r\n");
        EXPECT_EQ(talking.ReadUntilClosed(), "+OK bye\r\n");
        server.SetActive(false);
        const std::vector<std::string> events = server.log.Events();
        EXPECT_EQ(std::count(events.begin(), events.end(), "exception:Read timed out.|closed"), 1);
        return;
    }
}

// The listening sockets of the port, as the kernel lists them: "address:port" in its hex form.
std::set<std::string> ListeningEntries(int port)
{
    std::set<std::string> entries;
    char portHex[8];
    std::snprintf(portHex, sizeof portHex, "%04X", static_cast<unsigned>(port));
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream file(table);
        std::string line;
        std::getline(file, line);  // the heading
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == "0A" && local.ends_with(std::string(":") + portHex))
                entries.insert(local.substr(0, local.find(':')));
        }
    }
    return entries;
}

const std::string AnyV4 = "00000000";
const std::string AnyV6 = "00000000000000000000000000000000";
const std::string LoopbackV4 = "0100007F";
const std::string LoopbackV6 = "00000000000000000000000001000000";

struct BindingCase {
    const char* name;
    bool loopbackOnly;
    std::string v4;
    std::string v6;
};

class Binding : public ::testing::TestWithParam<BindingCase> {};

TEST_P(Binding, ListensOnTheChosenAddressesAndServesLoopbackClients)
{
    const BindingCase& c = GetParam();
    RecordingServer server;
    server.SetLoopbackOnly(c.loopbackOnly);
    std::mutex mutex;
    std::set<std::string> peers;  // guarded by mutex
    server.OnConnect = [&](pop3::TIdContext& context) {
        std::lock_guard lock(mutex);
        peers.insert(context.PeerAddressText());
    };
    server.SetActive(true);
    const int port = server.DefaultPort();

    const bool ipv6 = pop3::SystemOffersIPv6(c.loopbackOnly);
    std::set<std::string> expected{c.v4};
    if (ipv6) expected.insert(c.v6);
    EXPECT_EQ(ListeningEntries(port), expected);

    std::set<std::string> clientAddresses;
    for (bool overIPv6 : {false, true}) {
        if (overIPv6 && !ipv6) continue;
        testsupport::LoopbackClient client(port, overIPv6);
        EXPECT_EQ(client.ReadLine(), "+OK ready\r\n");
        clientAddresses.insert(base::SocketAddress::LocalOf(client.Socket()).Text());
        client.Send("QUIT\r\n");
        EXPECT_EQ(client.ReadUntilClosed(), "+OK bye\r\n");
    }
    server.SetActive(false);
    std::lock_guard lock(mutex);
    EXPECT_EQ(peers, clientAddresses);  // "127.0.0.1:<port>", "[::1]:<port>"
}

INSTANTIATE_TEST_SUITE_P(
    Transport, Binding,
    ::testing::Values(BindingCase{"EveryAddress", false, AnyV4, AnyV6},
                      BindingCase{"LoopbackOnly", true, LoopbackV4, LoopbackV6}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace transporttest

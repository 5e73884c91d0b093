// The limits a hostile or careless client meets: the connection limit, shared by the servers of a
// gate, the limit of clients from another computer's address waiting for a login, the inactivity
// timer for reads and for writes, the loopback-only setting, and the client's address as the
// context names it.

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
#include "net/tcp_listener.h"
#include "tests/net/transport_fixture.h"

namespace transporttest {
namespace {

using namespace std::chrono_literals;

const std::string TooMany = "-ERR Too many connections. Try again later.\r\n";
const std::string TooManyFromAddress =
    "-ERR Too many connections from your address. Try again later.\r\n";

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

TEST(ConnectionLimit, ServersSharingAGateHoldItsLimitTogether)
{
    RecordingServer first;
    RecordingServer second;
    second.SetAdmissionGate(first.AdmissionGate());
    first.SetMaxConnections(2);
    first.SetActive(true);
    second.SetActive(true);

    testsupport::LoopbackClient onFirst(first.DefaultPort());
    ASSERT_EQ(onFirst.ReadLine(), "+OK ready\r\n");
    testsupport::LoopbackClient onSecond(second.DefaultPort());
    ASSERT_EQ(onSecond.ReadLine(), "+OK ready\r\n");
    for (const RecordingServer* server : {&first, &second}) {
        testsupport::LoopbackClient excess(server->DefaultPort());
        EXPECT_EQ(excess.ReadUntilClosed(), TooMany);
    }

    onFirst.Send("QUIT\r\n");
    EXPECT_EQ(onFirst.ReadUntilClosed(), "+OK bye\r\n");
    ASSERT_TRUE(WaitForConnectionCount(first, 0));
    testsupport::LoopbackClient next(second.DefaultPort());
    EXPECT_EQ(next.ReadLine(), "+OK ready\r\n");
}

struct AddressLimitCase {
    const char* name;
    bool loopbackIsThisComputer;
};

void PrintTo(const AddressLimitCase& c, std::ostream* out) { *out << c.name; }

class AddressLimit : public ::testing::TestWithParam<AddressLimitCase> {};

// The machine's only network here is loopback, so the test makes loopback clients count as another
// computer's, as a client from the network would.
TEST_P(AddressLimit, ClientsOfAnotherComputerWaitingForALoginAreLimitedUntilOneLogsIn)
{
    const bool limited = !GetParam().loopbackIsThisComputer;
    RecordingServer server;
    server.AdmissionGate()->SetMaxUnauthenticatedPerAddress(2);
    if (limited)
        server.AdmissionGate()->SetOwnAddressTest(
            [](const base::SocketAddress&, const base::SocketAddress&) { return false; });
    server.SetActive(true);
    const int port = server.DefaultPort();

    std::vector<testsupport::LoopbackClient> waiting;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(waiting.emplace_back(port).ReadLine(), "+OK ready\r\n");
    }
    {
        testsupport::LoopbackClient third(port);
        if (limited) {
            EXPECT_EQ(third.ReadUntilClosed(), TooManyFromAddress);
        } else {
            EXPECT_EQ(third.ReadLine(), "+OK ready\r\n");
        }
    }

    // A client that logged in leaves its address's count; it stays connected.
    waiting[0].Send("AUTH\r\n");
    ASSERT_EQ(waiting[0].ReadLine(), "+OK logged in\r\n");
    testsupport::LoopbackClient afterLogin(port);
    EXPECT_EQ(afterLogin.ReadLine(), "+OK ready\r\n");
    {
        testsupport::LoopbackClient beyond(port);
        if (limited) {
            EXPECT_EQ(beyond.ReadUntilClosed(), TooManyFromAddress);
        } else {
            EXPECT_EQ(beyond.ReadLine(), "+OK ready\r\n");
        }
    }
    waiting[0].Send("NOOP\r\n");
    EXPECT_EQ(waiting[0].ReadLine(), "+OK NOOP\r\n");

    // A client that leaves before logging in gives its place back.
    waiting[1].Send("QUIT\r\n");
    EXPECT_EQ(waiting[1].ReadUntilClosed(), "+OK bye\r\n");
    ASSERT_TRUE(WaitForConnectionCount(server, 2));
    testsupport::LoopbackClient last(port);
    EXPECT_EQ(last.ReadLine(), "+OK ready\r\n");
}

INSTANTIATE_TEST_SUITE_P(Transport, AddressLimit,
                         ::testing::Values(AddressLimitCase{"AnotherComputer", false},
                                           AddressLimitCase{"ThisComputer", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class WriteTimeout : public ::testing::TestWithParam<const char*> {};

// The client sends and never reads: once the system's buffers are full the server's write makes no
// progress, and the inactivity limit ends it as it ends a silent read. A machine so slow that the
// client's sending paused for the whole limit has the server's read time out first, which shows
// nothing, so the run is repeated with a longer limit.
TEST_P(WriteTimeout, ClientThatSendsAndNeverReadsIsClosedAfterTheLimit)
{
    const std::string timedOut = "exception:Write timed out.|closed";
    const std::string readTimedOut = "exception:Read timed out.|closed";
    for (std::chrono::milliseconds limit = 300ms; limit <= 20s; limit *= 4) {
        SCOPED_TRACE("idle limit " + std::to_string(limit.count()) + " ms");
        RecordingServer server;
        server.SetIdleTimeout(limit);
        server.SetActive(true);

        testsupport::LoopbackClient stalling(server.DefaultPort());
        ASSERT_EQ(stalling.ReadLine(), "+OK ready\r\n");
        const auto logged = [&](const std::string& event) {
            const std::vector<std::string> events = server.log.Events();
            return std::find(events.begin(), events.end(), event) != events.end();
        };
        EXPECT_TRUE(stalling.SendWithoutReading(std::string(GetParam()) + "\r\n", [&] {
            return logged(timedOut) || logged(readTimedOut);
        }));
        EXPECT_TRUE(WaitForConnectionCount(server, 0));
        server.SetActive(false);
        if (logged(readTimedOut)) continue;
        const std::vector<std::string> events = server.log.Events();
        EXPECT_EQ(std::count(events.begin(), events.end(), timedOut), 1);
        EXPECT_EQ(std::count(events.begin(), events.end(), "disconnect"), 1);
        return;
    }
    FAIL() << "every run's read timed out before its write";
}

// Many small replies, and one reply far larger than the buffers.
INSTANTIATE_TEST_SUITE_P(Transport, WriteTimeout, ::testing::Values("NOOP", "BIG"));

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
    server.OnConnect = [&](net::TIdContext& context) {
        std::lock_guard lock(mutex);
        peers.insert(context.PeerAddressText());
    };
    server.SetActive(true);
    const int port = server.DefaultPort();

    const bool ipv6 = net::SystemOffersIPv6(c.loopbackOnly);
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

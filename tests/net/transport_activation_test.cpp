// Activation: the listening addresses, a port held by another socket, restarts on the same port
// while connections of the last run are still closing, IPv6 clients and accept failures.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>

#include "base/socket_address.h"
#include "base/socket_option.h"
#include "base/system_error.h"
#include "net/errors.h"
#include "net/tcp_listener.h"
#include "tests/net/transport_fixture.h"
#include "tests/support/sanitizer_build.h"

namespace transporttest {
namespace {

const char* const CouldNotBind = "Could not bind socket. Address and port are already in use.";

bool LoopbackIPv6Works()
{
    if (!net::SystemOffersIPv6()) return false;
    const base::UniqueFd probe(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return base::SocketAddress::Loopback(AF_INET6, 0).Bind(probe) == 0;
}

void ServeOnce(RecordingServer& server, bool ipv6 = false)
{
    testsupport::LoopbackClient client(server.DefaultPort(), ipv6);
    EXPECT_EQ(client.ReadLine(), "+OK ready\r\n");
    client.Send("NOOP\r\nQUIT\r\n");
    EXPECT_EQ(client.ReadUntilClosed(), "+OK NOOP\r\n+OK bye\r\n");
}

TEST(Activation, ListensOnIPv4AndIPv6Wildcards)
{
    ActiveServer active;
    EXPECT_TRUE(active.server.Active());
    EXPECT_GE(active.server.ListenQueue(), 128);
    ServeOnce(active.server);
    if (!LoopbackIPv6Works()) GTEST_SKIP() << "no IPv6 loopback here";
    ServeOnce(active.server, true);
}

TEST(Activation, SettingTheCurrentValueDoesNothing)
{
    RecordingServer server;
    server.SetActive(false);
    EXPECT_FALSE(server.Active());
    server.SetActive(true);
    server.SetActive(true);
    ServeOnce(server);
}

// Another program's socket on the port.
struct HolderCase {
    const char* name;
    int family;
    bool loopbackOnly;  // bound to the loopback address instead of the wildcard
    bool reuseAddress;
};

base::UniqueFd HoldPort(const HolderCase& holder, int port)
{
    base::UniqueFd socket(::socket(holder.family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (holder.reuseAddress) {
        EXPECT_TRUE(base::SetSocketOption(socket, SOL_SOCKET, SO_REUSEADDR, 1));
    }
    if (holder.family == AF_INET6) {
        EXPECT_TRUE(base::SetSocketOption(socket, IPPROTO_IPV6, IPV6_V6ONLY, 1));
    }
    const base::SocketAddress address = holder.loopbackOnly
                                            ? base::SocketAddress::Loopback(holder.family, port)
                                            : base::SocketAddress::Any(holder.family, port);
    EXPECT_EQ(address.Bind(socket), 0) << "holder bind";
    EXPECT_EQ(::listen(socket.Get(), 5), 0) << "holder listen";
    return socket;
}

class PortHeld : public ::testing::TestWithParam<HolderCase> {};

TEST_P(PortHeld, ActivationFailsLeavingNothingListeningAndWorksOnceFreed)
{
    const HolderCase& holder = GetParam();
    if (holder.family == AF_INET6 && !LoopbackIPv6Works()) GTEST_SKIP() << "no IPv6 here";
    RecordingServer server;
    const int port = server.DefaultPort();
    {
        base::UniqueFd held = HoldPort(holder, port);
        try {
            server.SetActive(true);
            FAIL() << "activation succeeded on a held port";
        } catch (const net::EIdCouldNotBindSocket& error) {
            EXPECT_STREQ(error.what(), CouldNotBind);
            EXPECT_EQ(error.Port(), port);
        }
        EXPECT_FALSE(server.Active());
    }
    // Only the holder was listening: with it gone, nothing is.
    EXPECT_FALSE(testsupport::IsListening(port));
    EXPECT_FALSE(testsupport::IsListening(port, true));

    server.SetActive(true);
    EXPECT_TRUE(server.Active());
    ServeOnce(server);
}

INSTANTIATE_TEST_SUITE_P(
    Transport, PortHeld,
    ::testing::Values(HolderCase{"IPv4Wildcard", AF_INET, false, false},
                      HolderCase{"IPv4WildcardWithAddressReuse", AF_INET, false, true},
                      HolderCase{"IPv4Loopback", AF_INET, true, false},
                      // The IPv4 socket binds first and must be closed again.
                      HolderCase{"IPv6Wildcard", AF_INET6, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Restart, BindsAgainWhileConnectionsOfTheLastRunAreClosing)
{
    RecordingServer server;
    const int port = server.DefaultPort();
    server.SetActive(true);
    testsupport::LoopbackClient stillOpen(port);
    ASSERT_EQ(stillOpen.ReadLine(), "+OK ready\r\n");
    testsupport::LoopbackClient closedAfter(port);
    ASSERT_EQ(closedAfter.ReadLine(), "+OK ready\r\n");

    server.SetActive(false);
    // The server closed first: one connection waits for the client's close, the other lingers in
    // TIME_WAIT once the client has closed.
    EXPECT_EQ(closedAfter.ReadUntilClosed(), "");
    closedAfter.Close();
    server.SetActive(true);
    ServeOnce(server);

    server.SetActive(false);
    server.SetActive(true);
    ServeOnce(server);
    if (LoopbackIPv6Works()) ServeOnce(server, true);
}

TEST(Restart, FollowsAChangedPort)
{
    RecordingServer server;
    server.SetActive(true);
    server.SetActive(false);
    server.SetDefaultPort(testsupport::FreePort());
    server.SetActive(true);
    ServeOnce(server);
}

// Lowers the limit of open files so that exactly one more descriptor can be made, and restores it.
class OneFreeDescriptor {
public:
    OneFreeDescriptor()
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int nextFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowestFree);
        ::close(nextFree);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(nextFree);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~OneFreeDescriptor() { Restore(); }
    void Restore() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

constexpr bool SanitizerRuntime = testsupport::kAddressSanitizer || testsupport::kThreadSanitizer;

TEST(ListenException, AcceptFailureRefusesTheClientIsReportedOnceAndTheListenerCarriesOn)
{
    // A sanitizer's runtime opens files of its own while it checks, and fails once none are left.
    if (SanitizerRuntime) GTEST_SKIP() << "needs a process without a sanitizer runtime";
    RecordingServer server;
    std::mutex reportMutex;
    std::string firstReport;  // guarded by reportMutex
    server.OnListenException = [&](net::TIdListenerThread& listener, const std::exception& error) {
        std::lock_guard lock(reportMutex);
        if (!firstReport.empty()) return;
        firstReport = listener.BoundAddress() + " " + error.what();
        server.log.Add("listen exception");
    };
    server.SetActive(true);

    std::optional<testsupport::LoopbackClient> refused;
    {
        OneFreeDescriptor limit;
        refused.emplace(server.DefaultPort());  // takes the last descriptor; the accept has none
        // The listener's spare descriptor takes the client and closes it.
        EXPECT_EQ(refused->ReadUntilClosed(), "");
        ASSERT_TRUE(server.log.WaitFor("listen exception"));
    }
    ServeOnce(server);

    std::lock_guard lock(reportMutex);
    EXPECT_EQ(firstReport, "0.0.0.0:" + std::to_string(server.DefaultPort()) + " Socket Error # " +
                               std::to_string(EMFILE) + "\r\n" + base::SystemErrorText(EMFILE) +
                               " (1 connection refused)");
}

}  // namespace
}  // namespace transporttest

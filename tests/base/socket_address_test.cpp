/*
 * Checks how socket addresses are made, printed and read back from open sockets. The first cases
 * need no network: they compare texts, the loopback answer and the family for fixed hosts. The
 * later cases open real sockets and compare what both ends of a connection report, or what a
 * failed connect leaves behind. Where a port is needed the kernel picks it, so no fixed port has
 * to be free.
 */
#include "base/socket_address.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include "base/system_error.h"

namespace {

TEST(SocketAddress, TextOfEachFamilyAndKind)
{
    EXPECT_EQ(base::SocketAddress::Any(AF_INET, 110).Text(), "0.0.0.0:110");
    EXPECT_EQ(base::SocketAddress::Any(AF_INET6, 110).Text(), "[::]:110");
    EXPECT_EQ(base::SocketAddress::Loopback(AF_INET, 50432).Text(), "127.0.0.1:50432");
    EXPECT_EQ(base::SocketAddress::Loopback(AF_INET6, 65535).Text(), "[::1]:65535");
    EXPECT_EQ(base::SocketAddress().Text(), "");
}

struct HostCase {
    const char* host;
    bool loopback;
};

class HostAddress : public ::testing::TestWithParam<HostCase> {};

// All of 127.0.0.0/8 is this computer, not only 127.0.0.1; an address that merely looks close is not.
TEST_P(HostAddress, KnowsLoopbackFromOtherAddresses)
{
    const base::SocketAddress address = base::SocketAddress::FromHost(GetParam().host, 995);
    // Ends the case when the host was not understood, so the checks below never judge an empty
    // address.
    ASSERT_NE(address.Family(), AF_UNSPEC);
    // The text must come back unchanged, so a new row needs its host in the usual short form, ::1
    // rather than 0:0:0:0:0:0:0:1.
    EXPECT_EQ(address.HostText(), GetParam().host);
    EXPECT_EQ(address.Port(), 995);
    EXPECT_EQ(address.IsLoopback(), GetParam().loopback);
}

INSTANTIATE_TEST_SUITE_P(SocketAddress, HostAddress,
                         ::testing::Values(HostCase{"127.0.0.1", true}, HostCase{"127.12.0.2", true},
                                           HostCase{"::1", true}, HostCase{"::ffff:127.0.0.9", true},
                                           HostCase{"126.255.255.255", false},
                                           HostCase{"128.0.0.1", false}, HostCase{"192.0.2.7", false},
                                           HostCase{"::2", false}, HostCase{"::ffff:192.0.2.7", false},
                                           HostCase{"2001:db8::1", false}));

TEST(SocketAddress, HostThatIsNoNumericAddressGivesAnEmptyAddress)
{
    // Brackets belong to the text of address and port together, not to the host, so "[::1]" is
    // refused while "::1" is accepted above.
    for (const char* host : {"", "localhost", "127.0.0", "1.2.3.4.5", "[::1]"})
        EXPECT_EQ(base::SocketAddress::FromHost(host, 1).Family(), AF_UNSPEC) << host;
}

TEST(SocketAddress, ConnectedEndsNameEachOther)
{
    const base::UniqueFd listening(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Port 0 lets the kernel choose; LocalOf then reads the choice back.
    ASSERT_EQ(base::SocketAddress::Loopback(AF_INET, 0).Bind(listening), 0);
    ASSERT_EQ(::listen(listening.Get(), 1), 0);
    const base::SocketAddress bound = base::SocketAddress::LocalOf(listening);
    ASSERT_GT(bound.Port(), 0);

    // The kernel completes the connection from the listen queue, so connecting before accept4 on
    // one thread does not block.
    const base::UniqueFd client = bound.Connect();
    ASSERT_TRUE(client.IsOpen()) << base::SystemErrorText(errno);
    const base::UniqueFd accepted(::accept4(listening.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    EXPECT_EQ(base::SocketAddress::PeerOf(accepted).Text(), base::SocketAddress::LocalOf(client).Text());
    EXPECT_EQ(base::SocketAddress::PeerOf(client).Text(), "127.0.0.1:" + std::to_string(bound.Port()));
}

TEST(SocketAddress, LocalSocketsHaveNoAddress)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const base::UniqueFd first(ends[0]);
    const base::UniqueFd second(ends[1]);
    EXPECT_EQ(base::SocketAddress::PeerOf(first).Family(), AF_UNSPEC);
    EXPECT_EQ(base::SocketAddress::PeerOf(first).Text(), "");
}

TEST(SocketAddress, RefusedConnectGivesAClosedDescriptorAndTheReason)
{
    int port;
    {
        const base::UniqueFd probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(base::SocketAddress::Loopback(AF_INET, 0).Bind(probe), 0);
        // Read while the probe is still open; closing it at the end of the block leaves the port
        // without a listener.
        port = base::SocketAddress::LocalOf(probe).Port();
    }
    const base::UniqueFd refused = base::SocketAddress::Loopback(AF_INET, port).Connect();
    EXPECT_FALSE(refused.IsOpen());
    // Connect must leave errno as the failure set it, although the descriptor it returns is
    // closed.
    EXPECT_EQ(errno, ECONNREFUSED);
    EXPECT_EQ(std::string(base::SystemError("connect", ECONNREFUSED).what()),
              "connect: " + base::SystemErrorText(ECONNREFUSED));
}

}  // namespace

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

TEST(SocketAddress, ConnectedEndsNameEachOther)
{
    const base::UniqueFd listening(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(base::SocketAddress::Loopback(AF_INET, 0).Bind(listening), 0);
    ASSERT_EQ(::listen(listening.Get(), 1), 0);
    const base::SocketAddress bound = base::SocketAddress::LocalOf(listening);
    ASSERT_GT(bound.Port(), 0);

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
        port = base::SocketAddress::LocalOf(probe).Port();
    }
    const base::UniqueFd refused = base::SocketAddress::Loopback(AF_INET, port).Connect();
    EXPECT_FALSE(refused.IsOpen());
    EXPECT_EQ(errno, ECONNREFUSED);
    EXPECT_EQ(std::string(base::SystemError("connect", ECONNREFUSED).what()),
              "connect: " + base::SystemErrorText(ECONNREFUSED));
}

}  // namespace

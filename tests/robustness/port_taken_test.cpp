// Start Bridge while another program listens on the port: it fails and says so; once the port is
// free, the next Start Bridge succeeds.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QLineEdit>
#include <QPushButton>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "pop3/socket.h"
#include "tests/support/bridge_window.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"

namespace robustness {
namespace {

using testsupport::BridgeWindow;
using testsupport::Pop3Session;

enum class Taker { IPv4Wildcard, IPv4Loopback, IPv6Wildcard };

const char* NameOf(Taker taker)
{
    switch (taker) {
    case Taker::IPv4Wildcard: return "IPv4Wildcard";
    case Taker::IPv4Loopback: return "IPv4Loopback";
    case Taker::IPv6Wildcard: return "IPv6Wildcard";
    }
    return "";
}

void PrintTo(Taker taker, std::ostream* out) { *out << NameOf(taker); }

// What another program would do: a plain listening socket on the port, address reuse off.
pop3::Socket ListenOn(Taker taker, int port)
{
    const int family = taker == Taker::IPv6Wildcard ? AF_INET6 : AF_INET;
    pop3::Socket socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int result;
    if (family == AF_INET6) {
        const int v6only = 1;
        ::setsockopt(socket.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(static_cast<uint16_t>(port));
        address.sin6_addr = in6addr_any;
        result = ::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(taker == Taker::IPv4Loopback ? INADDR_LOOPBACK : INADDR_ANY);
        result = ::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    if (result != 0 || ::listen(socket.Get(), 1) != 0)
        throw std::runtime_error(std::string("cannot take the port: ") + std::strerror(errno));
    return socket;
}

bool SystemHasIPv6() { return pop3::Socket(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0)).IsOpen(); }

class PortTakenThenFreed : public testing::TestWithParam<Taker> {};

TEST_P(PortTakenThenFreed, StartFailsThenTheNextStartSucceeds)
{
    if (GetParam() == Taker::IPv6Wildcard && !SystemHasIPv6()) GTEST_SKIP() << "no IPv6 here";
    testsupport::TempDir folder;
    folder.Write("a.eml", "Subject: a\r\n\r\nA\r\n");
    BridgeWindow bridge(folder.Path());
    const QString port = QString::number(bridge.Port());
    {
        const pop3::Socket taken = ListenOn(GetParam(), bridge.Port());
        bridge.ClickStart();
        EXPECT_FALSE(bridge.Serving());
        EXPECT_EQ(bridge.Log(), QStringLiteral("ERROR! Bridge can not be started.\r\nPort %1: "
                                               "Address already in use\r\n")
                                    .arg(port));
        EXPECT_TRUE(bridge.Window().btnStartServer->isEnabled());
        EXPECT_FALSE(bridge.Window().btnStopServer->isEnabled());
        EXPECT_TRUE(bridge.Window().edtSourceDir->isEnabled());
        EXPECT_TRUE(bridge.Window().btnSearch->isEnabled());
    }

    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    EXPECT_TRUE(bridge.Log().endsWith(
        QStringLiteral(" ] MAILFERRY STARTED POP3 at Port:%1\r\n\r\n").arg(port)));
    Pop3Session client(bridge.Port());
    EXPECT_TRUE(client.Greeting().starts_with("+OK POP3 Server Ready"));
    EXPECT_TRUE(client.LogInWithTheTestAccount());
    EXPECT_EQ(client.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");
    bridge.ClickStop();
}

INSTANTIATE_TEST_SUITE_P(Takers, PortTakenThenFreed,
                         testing::Values(Taker::IPv4Wildcard, Taker::IPv4Loopback,
                                         Taker::IPv6Wildcard),
                         [](const testing::TestParamInfo<Taker>& info) {
                             return std::string(NameOf(info.param));
                         });

}  // namespace
}  // namespace robustness

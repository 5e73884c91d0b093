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

#include "base/socket_address.h"
#include "base/socket_option.h"
#include "base/system_error.h"
#include "base/unique_fd.h"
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
base::UniqueFd ListenOn(Taker taker, int port)
{
    const int family = taker == Taker::IPv6Wildcard ? AF_INET6 : AF_INET;
    base::UniqueFd socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (family == AF_INET6 && !base::SetSocketOption(socket, IPPROTO_IPV6, IPV6_V6ONLY, 1))
        throw base::SystemError("cannot take the port", errno);
    const base::SocketAddress address = taker == Taker::IPv4Loopback
                                            ? base::SocketAddress::Loopback(family, port)
                                            : base::SocketAddress::Any(family, port);
    if (address.Bind(socket) != 0 || ::listen(socket.Get(), 1) != 0)
        throw base::SystemError("cannot take the port", errno);
    return socket;
}

bool SystemHasIPv6() { return base::UniqueFd(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0)).IsOpen(); }

class PortTakenThenFreed : public testing::TestWithParam<Taker> {};

TEST_P(PortTakenThenFreed, StartFailsThenTheNextStartSucceeds)
{
    if (GetParam() == Taker::IPv6Wildcard && !SystemHasIPv6()) GTEST_SKIP() << "no IPv6 here";
    testsupport::TempDir folder;
    folder.Write("a.eml", "Subject: a\r\n\r\nA\r\n");
    BridgeWindow bridge(folder.Path());
    const QString port = QString::number(bridge.Port());
    {
        const base::UniqueFd taken = ListenOn(GetParam(), bridge.Port());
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

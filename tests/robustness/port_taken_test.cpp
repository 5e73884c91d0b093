// Start Bridge while another program listens on the port: it fails and says so; once the port is
// free, the next Start Bridge succeeds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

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

namespace {

using testsupport::BridgeWindow;
using testsupport::Pop3Session;

// Who holds the port: each value is one address the other listener can bind, and so one row of the
// test.
enum class Taker { IPv4Wildcard, IPv4Loopback, IPv6Wildcard };

const char* NameOf(Taker taker)
{
    switch (taker) {
    case Taker::IPv4Wildcard: return "IPv4Wildcard";
    case Taker::IPv4Loopback: return "IPv4Loopback";
    case Taker::IPv6Wildcard: return "IPv6Wildcard";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "";
}

// What another program would do: a plain listening socket on the port, address reuse off.
base::UniqueFd ListenOn(Taker taker, int port)
{
    const int family = taker == Taker::IPv6Wildcard ? AF_INET6 : AF_INET;
    base::UniqueFd socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // With IPV6_V6ONLY on, this socket takes the port for IPv6 alone and leaves it free for IPv4.
    // The IPv6Wildcard row thus expects the start to fail although only one family is taken.
    if (family == AF_INET6 && !base::SetSocketOption(socket, IPPROTO_IPV6, IPV6_V6ONLY, 1))
        throw base::SystemError("cannot take the port", errno);
    const base::SocketAddress address = taker == Taker::IPv4Loopback
                                            ? base::SocketAddress::Loopback(family, port)
                                            : base::SocketAddress::Any(family, port);
    // A failed bind skips listen, so errno still belongs to the call that failed.
    if (address.Bind(socket) != 0 || ::listen(socket.Get(), 1) != 0)
        throw base::SystemError("cannot take the port", errno);
    // The caller owns the descriptor, and the port stays taken for as long as it lives.
    return socket;
}

// Opens a socket only to see whether the family is there; the temporary is gone at the end of the
// statement.
bool SystemHasIPv6() { return base::UniqueFd(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0)).IsOpen(); }

}  // namespace

// Lets the test table store a Taker and QFETCH read it back.
Q_DECLARE_METATYPE(Taker)

class PortTakenTest : public QObject {
    Q_OBJECT

private slots:
    void startFailsThenTheNextStartSucceeds_data();
    void startFailsThenTheNextStartSucceeds();
};

void PortTakenTest::startFailsThenTheNextStartSucceeds_data()
{
    // The column's name must equal the variable named in QFETCH.
    QTest::addColumn<Taker>("taker");
    for (Taker taker : {Taker::IPv4Wildcard, Taker::IPv4Loopback, Taker::IPv6Wildcard})
        QTest::newRow(NameOf(taker)) << taker;
}

void PortTakenTest::startFailsThenTheNextStartSucceeds()
{
    QFETCH(Taker, taker);
    // Without this, ListenOn would throw on a system that has no IPv6, and the row would fail
    // instead of being skipped.
    if (taker == Taker::IPv6Wildcard && !SystemHasIPv6()) QSKIP("no IPv6 here");
    testsupport::TempDir folder;
    folder.Write("a.eml", "Subject: a\r\n\r\nA\r\n");
    BridgeWindow bridge(folder.Path());
    const QString port = QString::number(bridge.Port());
    {
        // Held by a named variable until the block's closing brace. The failed start and the
        // checks on it must stay inside the block, the second start outside it.
        const base::UniqueFd taken = ListenOn(taker, bridge.Port());
        bridge.ClickStart();
        QVERIFY(!bridge.Serving());
        // The whole log is compared, so a failed start may write these two lines and nothing else.
        QCOMPARE(bridge.Log(), QStringLiteral("ERROR! Bridge can not be started.\r\nPort %1: "
                                              "Address already in use\r\n")
                                   .arg(port));
        // After the failure the window must be back in its stopped state, or the user could not
        // press Start again.
        QVERIFY(bridge.Window().btnStartServer->isEnabled());
        QVERIFY(!bridge.Window().btnStopServer->isEnabled());
        QVERIFY(bridge.Window().edtSourceDir->isEnabled());
        QVERIFY(bridge.Window().btnSearch->isEnabled());
    }

    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    // Only the end is compared, because the lines of the failed start and the text before the
    // bracket come first.
    QVERIFY(bridge.Log().endsWith(
        QStringLiteral(" ] MAILFERRY STARTED POP3 at Port:%1\r\n\r\n").arg(port)));
    // A full session shows that the second start really serves clients.
    Pop3Session client(bridge.Port());
    QVERIFY(client.Greeting().starts_with("+OK POP3 Server Ready"));
    QVERIFY(client.LogInWithTheTestAccount());
    QCOMPARE(client.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");
    bridge.ClickStop();
}

QTEST_MAIN(PortTakenTest)
#include "port_taken_test.moc"

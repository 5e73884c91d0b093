// The limits the bridge puts on its two services together, through the controller that starts
// both: one connection limit for POP3 and IMAP, one limit of another computer's clients waiting
// for a login, and one pace of password checks, whose slowing the log tells once.
#include <QCoreApplication>
#include <QtTest>

#include <chrono>
#include <string>
#include <vector>

#include "bridge/bridge_controller.h"
#include "source/message_list.h"
#include "tests/support/loopback_client.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tls_certificate.h"

namespace {

using namespace std::chrono_literals;

const std::string kUser = "bridge";
const std::string kPassword = "a-long-password";

// Keeps the log and ignores the rest of what a bridge shows.
class LogView : public app::BridgeView {
public:
    // Adds the line end itself, so a test can search for a whole line including its "\n".
    void AddLine(const QString& text) override { log += text + QStringLiteral("\n"); }
    void AppendText(const QString& text) override { log += text; }
    void ReplaceLog(const QString& text) override { log = text; }
    void ShowBridgeState(app::BridgeState) override {}
    void ShowRunStarted(int) override {}
    void ShowClientLoggedIn() override {}
    void ShowRetrieved(std::int64_t) override {}
    void ShowClientGone() override {}
    void EmptyMaildrop() override {}
    void ShowRunReport(const QString&) override {}
    void ShowError(const std::exception&) override {}

    QString log;
};

// A controller serving an empty folder over POP3 and IMAP on free loopback ports.
class TwoServices {
public:
    TwoServices() : controller(view) {}
    // Runs before any member is destroyed, also when a failed check leaves the test early, so the
    // services stop while the view and the folder still exist.
    ~TwoServices() { controller.Deactivate(); }

    // True when the controller's Start returns an empty result. Limits, pace and the own-address
    // test are set on the controller before this call, so they hold from the first client on.
    bool Start(const net::TlsSettings& tls = {})
    {
        app::BridgeSettings settings;
        settings.Tls = tls;
        settings.Account = {kUser, kPassword};
        settings.Port = testsupport::FreePort();
        settings.LoopbackOnly = true;
        settings.ImapPort = testsupport::FreePort();
        settings.SearchedFolder = folder.Path().string();
        return controller.Start(settings).isEmpty();
    }
    int Pop3Port() { return controller.Server().DefaultPort(); }
    int ImapPort() { return controller.Imap().DefaultPort(); }

    testsupport::TempDir folder;
    LogView view;
    // Declared after view, which it is constructed with, and therefore destroyed before it.
    app::BridgeController controller;
};

// Every loopback client counts as another computer's, which none can be on a machine whose only
// network is loopback.
void TreatLoopbackAsAnotherComputer(TwoServices& bridge)
{
    // The test answers no for every pair of addresses, so nothing a client does can make it count
    // as local.
    bridge.controller.Gate().SetOwnAddressTest(
        [](const base::SocketAddress&, const base::SocketAddress&) { return false; });
}

// The first word of the greeting: "+OK" from POP3, "*" from IMAP. Reading it also shows that the
// service has taken the client in before the test opens the next connection.
std::string Greeted(testsupport::LoopbackClient& client)
{
    const std::string line = client.ReadLine();
    return line.substr(0, line.find(' '));
}

// Sends one command and reads one line of the answer, with its line end kept. A command answered
// in several lines would leave the rest for the next call.
std::string Ask(testsupport::LoopbackClient& client, const std::string& line)
{
    client.Send(line + "\r\n");
    return client.ReadLine();
}

}  // namespace

class BridgeLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void clientBeyondTheSharedLimitIsRefusedOnEitherService();
    void anotherComputersClientsWaitingForALoginAreCountedOverBothServices();
    void failuresOverBothServicesSlowTheAddressAndTheLogSaysSoOnce();
    void tlsSettingsReachBothServicesAndFailedHandshakesAreLoggedWithThePeer();
    void unreadableCertificateStopsTheStart();
};

void BridgeLimitsTest::clientBeyondTheSharedLimitIsRefusedOnEitherService()
{
    TwoServices bridge;
    // One POP3 and one IMAP client fill this limit together; neither service reaches 2 by itself.
    bridge.controller.Gate().SetMaxConnections(2);
    QVERIFY(bridge.Start());
    testsupport::LoopbackClient pop3(bridge.Pop3Port());
    QCOMPARE(Greeted(pop3), "+OK");
    testsupport::LoopbackClient imap(bridge.ImapPort());
    QCOMPARE(Greeted(imap), "*");

    testsupport::LoopbackClient extraPop3(bridge.Pop3Port());
    // Everything up to the close is compared, so the refusal must stand in place of the greeting,
    // not after it.
    QCOMPARE(extraPop3.ReadUntilClosed(), "-ERR Too many connections. Try again later.\r\n");
    testsupport::LoopbackClient extraImap(bridge.ImapPort());
    QCOMPARE(extraImap.ReadUntilClosed(), "* BYE Too many connections. Try again later.\r\n");

    // The place the IMAP client leaves is taken by the next POP3 client.
    imap.Send("q LOGOUT\r\n");
    QVERIFY(imap.WaitClosed());
    // The client can see its connection closed before the gate has given the place back.
    // Connecting earlier could be refused, so wait until only the POP3 client is held.
    QVERIFY(QTest::qWaitFor([&] { return bridge.controller.Gate().HeldCount() == 1; }, 10000));
    testsupport::LoopbackClient next(bridge.Pop3Port());
    QCOMPARE(Greeted(next), "+OK");
}

void BridgeLimitsTest::anotherComputersClientsWaitingForALoginAreCountedOverBothServices()
{
    TwoServices bridge;
    // The limit per address concerns other computers' clients, so the loopback clients have to
    // pass for such.
    TreatLoopbackAsAnotherComputer(bridge);
    bridge.controller.Gate().SetMaxUnauthenticatedPerAddress(2);
    QVERIFY(bridge.Start());
    testsupport::LoopbackClient pop3(bridge.Pop3Port());
    QCOMPARE(Greeted(pop3), "+OK");
    testsupport::LoopbackClient imap(bridge.ImapPort());
    QCOMPARE(Greeted(imap), "*");

    testsupport::LoopbackClient extraPop3(bridge.Pop3Port());
    QCOMPARE(extraPop3.ReadUntilClosed(),
             "-ERR Too many connections from your address. Try again later.\r\n");
    testsupport::LoopbackClient extraImap(bridge.ImapPort());
    QCOMPARE(extraImap.ReadUntilClosed(),
             "* BYE Too many connections from your address. Try again later.\r\n");

    // Logged in over either service, a client no longer counts against its address.
    QVERIFY(Ask(imap, "l LOGIN " + kUser + " " + kPassword).starts_with("l OK "));
    // The IMAP login leaves one waiting client, pop3, so this one is the second of two and gets
    // in.
    testsupport::LoopbackClient afterImapLogin(bridge.Pop3Port());
    QCOMPARE(Greeted(afterImapLogin), "+OK");
    QCOMPARE(Ask(pop3, "USER " + kUser), "+OK Password required\r\n");
    QCOMPARE(Ask(pop3, "PASS " + kPassword), "+OK Login OK\r\n");
    // With pop3 logged in as well, only afterImapLogin still waits; this client brings the count
    // back to 2.
    testsupport::LoopbackClient afterPop3Login(bridge.ImapPort());
    QCOMPARE(Greeted(afterPop3Login), "*");
    // The third waiting client, after afterImapLogin and afterPop3Login, is refused, so the two
    // logins freed exactly two places.
    testsupport::LoopbackClient beyond(bridge.ImapPort());
    QCOMPARE(beyond.ReadUntilClosed(),
             "* BYE Too many connections from your address. Try again later.\r\n");
}

void BridgeLimitsTest::failuresOverBothServicesSlowTheAddressAndTheLogSaysSoOnce()
{
    TwoServices bridge;
    constexpr std::size_t slowAfter = 4;
    // Without delays the failures follow each other at once, and the count alone is tested. The
    // window has to outlast the loop, or early failures would drop out of the count.
    bridge.controller.Logins().SetPace(
        {.AfterFailure = 0ms, .Slowed = 0ms, .SlowAfter = slowAfter, .Window = 1min});
    // Each service has a failure delay of its own besides the shared pace, so both are set to zero
    // too.
    bridge.controller.Server().SetLoginFailureDelay(0ms);
    bridge.controller.Imap().SetLoginFailureDelay(0ms);
    QVERIFY(bridge.Start());
    testsupport::LoopbackClient pop3(bridge.Pop3Port());
    QCOMPARE(Greeted(pop3), "+OK");
    testsupport::LoopbackClient imap(bridge.ImapPort());
    QCOMPARE(Greeted(imap), "*");
    QCOMPARE(Ask(pop3, "USER " + kUser), "+OK Password required\r\n");
    // Half the failures on each service; then more, which slow nothing further.
    for (int i = 0; i < 3; ++i) {
        // The user name given once above serves for each PASS. Three rounds make six failures, and
        // the fourth, IMAP's in the second round, reaches slowAfter.
        QCOMPARE(Ask(pop3, "PASS wrong"), "-ERR Login failed\r\n");
        QVERIFY(Ask(imap, "l LOGIN " + kUser + " wrong").starts_with("l NO "));
    }
    // Names the threshold, 4, and not the six failures that happened in the end.
    const QString slowed =
        QStringLiteral("- logins from localhost slowed after %1 failures\n").arg(slowAfter);
    QVERIFY2(QTest::qWaitFor([&] { return bridge.view.log.contains(slowed); }, 10000),
             qPrintable(bridge.view.log));
    // A slowed address is not locked out: the right password still logs in.
    QCOMPARE(Ask(pop3, "PASS " + kPassword), "+OK Login OK\r\n");
    QCOMPARE(bridge.view.log.count(slowed), 1);
}

void BridgeLimitsTest::tlsSettingsReachBothServicesAndFailedHandshakesAreLoggedWithThePeer()
{
    // Declared before the bridge, so it is destroyed only after the bridge that was given its
    // files.
    const testsupport::TlsCertificate certificate;
    TwoServices bridge;
    TreatLoopbackAsAnotherComputer(bridge);
    net::TlsSettings tls;
    // Together with loopback counting as remote, this makes both services refuse plain logins:
    // POP3 at the USER command, IMAP by announcing LOGINDISABLED in its greeting.
    tls.RequiredForRemotePeers = true;
    tls.CertificateFile = certificate.CertificateFile();
    tls.KeyFile = certificate.KeyFile();
    tls.Pop3sPort = testsupport::FreePort();
    tls.ImapsPort = testsupport::FreePort();
    QVERIFY(bridge.Start(tls));
    QVERIFY(bridge.view.log.contains(QStringLiteral("MAILFERRY STARTED POP3S at Port:%1").arg(*tls.Pop3sPort)));
    QVERIFY(bridge.view.log.contains(QStringLiteral("MAILFERRY STARTED IMAPS at Port:%1").arg(*tls.ImapsPort)));

    testsupport::LoopbackClient pop3(bridge.Pop3Port());
    QCOMPARE(Greeted(pop3), "+OK");
    QCOMPARE(Ask(pop3, "USER " + kUser), "-ERR Must use STLS\r\n");
    testsupport::LoopbackClient imap(bridge.ImapPort());
    QVERIFY(imap.ReadLine().find(" STARTTLS LOGINDISABLED]") != std::string::npos);

    testsupport::LoopbackClient garbled(bridge.Pop3Port());
    QCOMPARE(Greeted(garbled), "+OK");
    QCOMPARE(Ask(garbled, "STLS"), "+OK Begin TLS negotiation\r\n");
    // Plain text where the TLS handshake should begin makes the handshake fail and the service
    // close the connection.
    garbled.Send("USER " + kUser + "\r\n");
    QVERIFY(garbled.WaitClosed());
    // This port expects TLS from the first byte, so there is no greeting to read. The line sent
    // carries the real password, which the last check looks for in the log.
    testsupport::LoopbackClient garbledImaps(*tls.ImapsPort);
    garbledImaps.Send("a LOGIN " + kUser + " " + kPassword + "\r\n");
    QVERIFY(garbledImaps.WaitClosed());
    const QString failed = QStringLiteral("- TLS handshake failed: ");
    // One failure came after STLS and one on the IMAPS port. The log may receive them after the
    // clients have seen the close, hence the wait.
    QVERIFY(QTest::qWaitFor([&] { return bridge.view.log.count(failed) == 2; }, 10000));
    // The client's port differs from run to run, so each line is matched only up to the colon
    // before it.
    for (const QString& line : bridge.view.log.split(QLatin1Char('\n'))) {
        if (line.startsWith(failed))
            QVERIFY2(line.contains(QLatin1String(" from 127.0.0.1:")), qPrintable(line));
    }
    // What the client sent instead of a handshake, its password included, is not logged.
    QVERIFY(!bridge.view.log.contains(QString::fromStdString(kPassword)));
}

void BridgeLimitsTest::unreadableCertificateStopsTheStart()
{
    TwoServices bridge;
    net::TlsSettings tls;
    tls.Offered = true;
    // The folder exists and the file does not, so only the reading of the certificate can fail.
    tls.CertificateFile = (bridge.folder.Path() / "missing.pem").string();
    tls.KeyFile = tls.CertificateFile;
    QVERIFY(!bridge.Start(tls));
    QVERIFY(bridge.view.log.contains(QStringLiteral("The TLS certificate ")));
    // A start that fails over TLS must not leave POP3 running without it.
    QVERIFY(!bridge.controller.Server().Active());
}

QTEST_GUILESS_MAIN(BridgeLimitsTest)
#include "tst_bridge_limits.moc"

/*
 * Checks how app::TlsSettingsFor turns a TLS choice and the reach of the service into the settings
 * the servers run with. One slot lists inputs and expected results row by row, and the other
 * fetches each row's inputs, makes the call and compares the result field by field. The two are
 * tied only by column names, so a string in addColumn must match its QFETCH variable or QTEST name
 * exactly. The calls need no event loop or window.
 */
#include <QtTest>

#include <optional>

#include "bridge/tls_choice.h"

// Qt's meta-type system must know both types before addColumn and QFETCH use them, and the macro
// must stand outside any namespace.
Q_DECLARE_METATYPE(app::TlsChoice)
Q_DECLARE_METATYPE(std::optional<int>)

// What the services offer for each choice: this computer alone stays plain unless asked; other
// computers get TLS and must use it unless plain logins are allowed.
class TlsChoiceTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: policy_data runs first, then policy once per row.
    void policy_data();
    void policy();
};

namespace {

const std::string kData = "/home/u/.local/share/mailferry";

// The ports are fixed, so a row expects 1995 and 1993 where a TLS port opens and none where it
// does not.
app::TlsChoice Choice(bool offered, bool required, bool plain, std::string certificate = {}, std::string key = {})
{
    return {offered, required, plain, std::move(certificate), std::move(key), 1995, 1993};
}

}  // namespace

void TlsChoiceTest::policy_data()
{
    QTest::addColumn<app::TlsChoice>("choice");
    QTest::addColumn<bool>("loopbackOnly");
    QTest::addColumn<bool>("imapServed");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("requiredForRemotePeers");
    QTest::addColumn<bool>("requiredForAll");
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<std::optional<int>>("pop3sPort");
    QTest::addColumn<std::optional<int>>("imapsPort");

    const QString generated = QString::fromStdString(kData + "/tls-certificate.pem");
    // Typed, because a streamed value must have its column's exact type, which a bare std::nullopt
    // lacks.
    const std::optional<int> none;
    QTest::newRow("this computer, as today") << Choice(false, false, false) << true << true << false << false
                                             << false << QString() << none << none;
    QTest::newRow("this computer, plain logins allowed changes nothing")
        << Choice(false, false, true) << true << false << false << false << false << QString() << none << none;
    QTest::newRow("this computer with TLS") << Choice(true, false, false) << true << true << true << true << false
                                            << generated << std::optional(1995) << std::optional(1993);
    // Requiring TLS is enough to have it offered, though the first flag is false. Without IMAP
    // served, the IMAPS port stays empty.
    QTest::newRow("this computer, TLS required") << Choice(false, true, false) << true << false << true << true
                                                 << true << generated << std::optional(1995) << none;
    QTest::newRow("other computers") << Choice(false, false, false) << false << true << true << true << false
                                     << generated << std::optional(1995) << std::optional(1993);
    // Compared with the row before, allowing plain logins drops only the requirement for remote
    // peers; TLS is still offered.
    QTest::newRow("other computers, plain logins allowed")
        << Choice(false, false, true) << false << false << true << false << false << generated
        << std::optional(1995) << none;
    QTest::newRow("other computers, TLS required of all")
        << Choice(true, true, false) << false << false << true << true << true << generated << std::optional(1995)
        << none;
    QTest::newRow("own certificate turns TLS on")
        << Choice(false, false, false, "/etc/ssl/mine.pem", "/etc/ssl/mine.key") << true << false << true << true
        << false << "/etc/ssl/mine.pem" << std::optional(1995) << none;
    // Port 0 must come out as an empty optional, even with TLS offered and IMAP served.
    app::TlsChoice noPorts = Choice(true, false, false);
    noPorts.Pop3sPort = noPorts.ImapsPort = 0;
    QTest::newRow("TLS ports turned off")
        << noPorts << true << true << true << true << false << generated << none << none;
}

void TlsChoiceTest::policy()
{
    QFETCH(app::TlsChoice, choice);
    QFETCH(bool, loopbackOnly);
    QFETCH(bool, imapServed);
    const net::TlsSettings settings = app::TlsSettingsFor(choice, loopbackOnly, imapServed, kData);
    QTEST(settings.Offered, "offered");
    QTEST(settings.RequiredForRemotePeers, "requiredForRemotePeers");
    QTEST(settings.RequiredForAll, "requiredForAll");
    QTEST(QString::fromStdString(settings.CertificateFile), "certificate");
    // The generated key's path is the same in each row that uses it, so it has no column.
    if (settings.Offered && choice.CertificateFile.empty())
        QCOMPARE(settings.KeyFile, kData + "/tls-key.pem");
    QTEST(settings.Pop3sPort, "pop3sPort");
    QTEST(settings.ImapsPort, "imapsPort");
}

QTEST_GUILESS_MAIN(TlsChoiceTest)
#include "tst_tls_choice.moc"

/*
 * Checks what users are told about connecting a mail client to the bridge. An app::ClientSetup
 * holds the values; the builder functions turn it into steps or configuration text, which
 * table-driven tests search for expected fragments. Other tests hand that text to the real
 * fetchmail and mpop, and skip when those programs are not installed. The last group drives the
 * main window and the set-up dialog, comparing the fields and the clipboard with what the same
 * builders give for the same values.
 */
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QtTest>

#include <filesystem>
#include <functional>

#include "gui/about_dialog.h"
#include "gui/client_setup_dialog.h"
#include "gui/client_setup_text.h"
#include "gui/main_window.h"
#include "net/tls_certificate.h"
#include "tests/gui/message_box_catcher.h"
#include "tests/support/loopback_client.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace {

using TextBuilder = std::function<QString(const app::ClientSetup&)>;

// The values are, in order, the address for other computers, whether only this computer is served,
// the POP3 port, the user name and the IMAP port, empty here. TLS and the fingerprints keep their
// defaults.
const app::ClientSetup kShared{QStringLiteral("192.0.2.7"), false, 2110, QStringLiteral("alice"),
                               {}};
// Has an address as well, so a text that leaves it out does so because of the flag and not for
// want of an address.
const app::ClientSetup kLocalOnly{QStringLiteral("192.0.2.7"), true, 1110, QStringLiteral("bob"),
                                  {}};

// The SHA-256 form is expected in the Thunderbird, Evolution, getmail and mpop texts, the MD5 form
// in fetchmail's.
const QString kSha256 = QStringLiteral("0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9:0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9");
const QString kMd5 = QStringLiteral("F0:E1:D2:C3:B4:A5:96:87:78:69:5A:4B:3C:2D:1E:0F");
const std::string kCertificateFile = "/home/alice/.local/share/mailferry/tls-certificate.pem";

// kShared with TLS as serving other computers turns it on, with the TLS ports given.
app::ClientSetup WithTls(app::ClientSetup setup, std::optional<int> pop3sPort, std::optional<int> imapPort = {})
{
    // Replaces any IMAP port the setup came with; a call that names none clears it.
    setup.imapPort = imapPort;
    setup.tls.Offered = true;
    setup.tls.RequiredForRemotePeers = true;
    setup.tls.CertificateFile = kCertificateFile;
    setup.tls.KeyFile = "/home/alice/.local/share/mailferry/tls-key.pem";
    // Empty means there is no separate TLS port. Outlook, for example, is then told to use
    // STARTTLS on port 2110 in place of SSL/TLS on 2995.
    setup.tls.Pop3sPort = pop3sPort;
    setup.sha256Fingerprint = kSha256;
    setup.md5Fingerprint = kMd5;
    return setup;
}

// Finds a control by its object name at any depth. A missing one ends the whole run with its name:
// QVERIFY returns without a value, so it cannot be used in a function that returns a pointer, and
// going on would dereference null.
template <typename Control>
Control* Child(const QWidget& parent, const char* name)
{
    auto* child = parent.findChild<Control*>(QLatin1String(name));
    if (!child) qFatal("no child %s", name);
    return child;
}

}  // namespace

// Lets the type be a column in a test table and be read back by QFETCH. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TextBuilder)
Q_DECLARE_METATYPE(app::ClientSetup)

class ClientSetupTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared, and runs a slot once for each row its
    // _data partner adds. The partner must be named exactly after the test, or the test runs
    // without data.
    void texts_data();
    void texts();
    void otherComputersServer_data();
    void otherComputersServer();
    void imapNote();
    void fieldNamesInTheUserNameStay();
    void fetchmailReadsItsConfiguration_data();
    void fetchmailReadsItsConfiguration();
    void fetchmailTrustsTheGeneratedCertificate();
    void mpopReadsItsConfiguration_data();
    void mpopReadsItsConfiguration();
    void dialogShowsTheWindowsSettings();
    void startedBridgeLinksToTheSetUp();
    void copyButtons_data();
    void copyButtons();
    void aboutBox();
    void ctrlQLeaves();
};

void ClientSetupTest::texts_data()
{
    // The column types must match what the rows stream in, which is why a builder is wrapped in
    // TextBuilder: a bare function pointer is another type than the column's.
    QTest::addColumn<TextBuilder>("builder");
    QTest::addColumn<app::ClientSetup>("setup");
    QTest::addColumn<QStringList>("contained");

    QTest::newRow("Thunderbird") << TextBuilder(app::ThunderbirdSteps) << kShared
        << QStringList{"POP3, hostname 127.0.0.1, port 2110", "connection security None",
                       "authentication Normal password, username alice",
                       "I understand the risks"};
    QTest::newRow("Evolution") << TextBuilder(app::EvolutionSteps) << kShared
        << QStringList{"server type POP, server 127.0.0.1, port 2110, username alice",
                       "encryption method No encryption", "authentication Password"};
    QTest::newRow("Outlook, network open") << TextBuilder(app::OutlookSteps) << kShared
        << QStringList{"server 192.0.2.7, port 2110", "This server requires an encrypted",
                       "Secure Password Authentication (SPA)", "user name alice"};
    // The known address must give way to the advice to untick the box, since nothing is served to
    // other computers yet.
    QTest::newRow("Outlook, only this computer") << TextBuilder(app::OutlookSteps) << kLocalOnly
        << QStringList{"First untick \"Only this computer\"",
                       "server this computer's address, port 1110", "user name bob"};
    QTest::newRow("fetchmail") << TextBuilder(app::FetchmailConfig) << kShared
        << QStringList{"poll 127.0.0.1 service 2110 protocol pop3", "user \"alice\"",
                       "sslproto ''"};
    QTest::newRow("getmail") << TextBuilder(app::GetmailConfig) << kShared
        << QStringList{"type = SimplePOP3Retriever\nserver = 127.0.0.1\nport = 2110\n"
                       "username = alice\n"};
    QTest::newRow("mpop") << TextBuilder(app::MpopConfig) << kLocalOnly
        << QStringList{"host 127.0.0.1\nport 1110\nuser bob\ntls off\nauth user\n"};
    // mbsync speaks IMAP, so it gets port 1143 and not the POP3 port 1110. With TLS the host is
    // written as localhost, where the POP3 configurations name 127.0.0.1.
    QTest::newRow("mbsync") << TextBuilder(app::MbsyncConfig) << WithTls(kLocalOnly, {}, 1143)
        << QStringList{"Host localhost\nPort 1143\nUser bob\nSSLType STARTTLS\n",
                       "CertificateFile \"" + QString::fromStdString(kCertificateFile) + "\"\n"};

    // The two ways to TLS: tls has a port of its own, 2995, while starttls has none and upgrades
    // the connection on POP3 port 2110.
    const app::ClientSetup tls = WithTls(kShared, 2995);
    const app::ClientSetup starttls = WithTls(kShared, {});
    QTest::newRow("Thunderbird, TLS") << TextBuilder(app::ThunderbirdSteps) << starttls
        << QStringList{"port 2110, connection security STARTTLS", "SHA-256 fingerprint is " + kSha256,
                       "Confirm Security Exception"};
    QTest::newRow("Evolution, TLS") << TextBuilder(app::EvolutionSteps) << starttls
        << QStringList{"encryption method STARTTLS after connecting", "fingerprint is " + kSha256};
    QTest::newRow("Outlook, TLS port") << TextBuilder(app::OutlookSteps) << tls
        << QStringList{"server 192.0.2.7; tick \"This server requires an encrypted connection (SSL/TLS)\", "
                       "then enter port 2995",
                       "Save certificate…", "user name alice"};
    QTest::newRow("Outlook, STARTTLS") << TextBuilder(app::OutlookSteps) << starttls
        << QStringList{"server 192.0.2.7, port 2110, encrypted connection STARTTLS"};
    QTest::newRow("fetchmail, TLS port") << TextBuilder(app::FetchmailConfig) << tls
        << QStringList{"poll 127.0.0.1 service 2995 protocol pop3",
                       "ssl sslcertck sslcertfile \"" + QString::fromStdString(kCertificateFile) + "\"",
                       "sslfingerprint \"" + kMd5 + "\" keep"};
    QTest::newRow("fetchmail, STLS") << TextBuilder(app::FetchmailConfig) << starttls
        << QStringList{"poll 127.0.0.1 service 2110 protocol pop3", "sslproto 'TLS1.2+' sslcertck"};
    QTest::newRow("getmail, TLS port") << TextBuilder(app::GetmailConfig) << tls
        << QStringList{"type = SimplePOP3SSLRetriever\nserver = 127.0.0.1\nport = 2995\nusername = alice\n",
                       "ssl_fingerprints = (\"" + kSha256 + "\",)\n"};
    // Without a TLS port getmail is given the plain retriever, together with a note that it cannot
    // start TLS on the POP3 port.
    QTest::newRow("getmail, no TLS port") << TextBuilder(app::GetmailConfig) << starttls
        << QStringList{"cannot start TLS on the POP3 port", "type = SimplePOP3Retriever\n"};
    QTest::newRow("mpop, TLS") << TextBuilder(app::MpopConfig) << starttls
        << QStringList{"port 2110\nuser alice\ntls on\ntls_starttls on\n", "tls_fingerprint " + kSha256 + "\n"};
    // Different port numbers, 110 for POP3 and 143 for IMAP, show which of the two the text
    // picked.
    QTest::newRow("mbsync, plain") << TextBuilder(app::MbsyncConfig) << app::ClientSetup{{}, true, 110, "u", 143}
        << QStringList{"Port 143\nUser u\nSSLType None\n"};
    // With no IMAP port there is nothing to configure, so the text says how to turn IMAP on.
    QTest::newRow("mbsync, no IMAP") << TextBuilder(app::MbsyncConfig) << kLocalOnly
        << QStringList{"tick \"Also serve IMAP\""};
    QTest::newRow("summary, this computer") << TextBuilder(app::ListeningSummary) << kLocalOnly
        << QStringList{"This computer only, at 127.0.0.1: POP3 port 1110. No TLS."};
    // All three ports are set, so all are listed; the closing sentence comes from TLS being
    // required of remote peers but not of this computer.
    QTest::newRow("summary, other computers") << TextBuilder(app::ListeningSummary) << WithTls(kShared, 2995, 2143)
        << QStringList{"This computer and other computers, at 127.0.0.1 and 192.0.2.7: POP3 port 2110, IMAP port "
                       "2143, POP3 over TLS port 2995. TLS required of other computers; clients on this computer "
                       "may log in without it."};
    QTest::newRow("security, TLS port") << TextBuilder(app::ConnectionSecurity) << tls
        << QStringList{"STARTTLS (or SSL/TLS on port 2995)"};
}

void ClientSetupTest::texts()
{
    QFETCH(TextBuilder, builder);
    QFETCH(app::ClientSetup, setup);
    QFETCH(QStringList, contained);

    const QString text = builder(setup);
    // On failure the complete text is printed, so a changed wording can be seen at once.
    for (const QString& part : contained) QVERIFY2(text.contains(part), qPrintable(text));
    // A brace left in the text means a field such as {port} was not filled in. For this to hold,
    // no row may use a user name with a brace, and no builder tested here may write one of its
    // own.
    QVERIFY2(!text.contains(QLatin1Char('{')), qPrintable(text));
}

void ClientSetupTest::otherComputersServer_data()
{
    QTest::addColumn<app::ClientSetup>("setup");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("reachable");

    QTest::newRow("network open") << kShared << "192.0.2.7" << true;
    QTest::newRow("only this computer") << kLocalOnly
                                        << "none while \"Only this computer\" is ticked" << false;
    // Nothing forbids other computers here, but without an address there is still nothing for them
    // to connect to, so reachable is false.
    QTest::newRow("address unknown") << app::ClientSetup{QString(), false, 110, "u", {}}
                                     << "this computer's address (not known)" << false;
}

void ClientSetupTest::otherComputersServer()
{
    QFETCH(app::ClientSetup, setup);
    QFETCH(QString, server);
    QFETCH(bool, reachable);

    // The server text may be an explanation and not an address, so it cannot tell by itself
    // whether a connection is possible; the second function answers that.
    QCOMPARE(app::OtherComputersServer(setup), server);
    QCOMPARE(app::ReachableFromOtherComputers(setup), reachable);
}

void ClientSetupTest::imapNote()
{
    app::ClientSetup withImap = kShared;
    // Differs from kShared in the IMAP port alone, which is therefore what makes the note appear.
    withImap.imapPort = 2143;
    QCOMPARE(app::ImapNote(withImap), QStringLiteral("To keep the folders, choose IMAP in place of "
                                                     "POP3: server 127.0.0.1, port 2143, the other "
                                                     "values as for POP3."));
    QVERIFY(app::ImapNote(kShared).isEmpty());
}

void ClientSetupTest::fieldNamesInTheUserNameStay()
{
    // A user name that looks like template fields has to come through untouched. Filling one field
    // after another over the whole text would change it, for example turning {port} into 110.
    const app::ClientSetup setup{QString(), true, 110, QStringLiteral("{port}{server}"), {}};
    QVERIFY(app::MpopConfig(setup).contains(QLatin1String("\nuser {port}{server}\n")));
    QVERIFY(app::FetchmailConfig(setup).contains(QLatin1String("user \"{port}{server}\"")));
}

// The configuration as shown is one that fetchmail itself reads, with the values in place.
void ClientSetupTest::fetchmailReadsItsConfiguration_data()
{
    QTest::addColumn<app::ClientSetup>("setup");
    QTest::addColumn<QStringList>("parts");
    // The parts are spelt as fetchmail prints them in its dump, with strings in double quotes and
    // option names around truth values in single quotes.
    QTest::newRow("plain") << kShared
        << QStringList{"\"pollname\":\"127.0.0.1\"", "\"protocol\":\"POP3\"", "\"service\":\"2110\"",
                       "\"remote\":\"alice\"", "\"sslproto\":\"\"", "'uidl':TRUE", "'keep':TRUE",
                       "'fetchall':FALSE"};
    const QString certificate = "\"sslcertfile\":\"" + QString::fromStdString(kCertificateFile) + "\"";
    QTest::newRow("TLS port") << WithTls(kShared, 2995)
        << QStringList{"\"service\":\"2995\"", "'ssl':TRUE", "'sslcertck':TRUE", certificate,
                       "\"sslcommonname\":\"localhost\"",
                       "\"sslfingerprint\":\"" + kMd5 + "\"", "'uidl':TRUE", "'keep':TRUE"};
    // Here ssl is false although TLS is used: the connection opens in plain text on port 2110 and
    // sslproto asks for the upgrade.
    QTest::newRow("STLS") << WithTls(kShared, {})
        << QStringList{"\"service\":\"2110\"", "'ssl':FALSE", "\"sslproto\":\"TLS1.2+\"", "'sslcertck':TRUE",
                       certificate, "\"sslfingerprint\":\"" + kMd5 + "\""};
}

void ClientSetupTest::fetchmailReadsItsConfiguration()
{
    QFETCH(app::ClientSetup, setup);
    QFETCH(QStringList, parts);
    const QString fetchmail = QStandardPaths::findExecutable(QStringLiteral("fetchmail"));
    if (fetchmail.isEmpty()) QSKIP("fetchmail is not installed");
    // Declared before the process, so the directory is still there until fetchmail is done with
    // it.
    testsupport::TempDir home;
    const auto rc = home.Write("fetchmailrc", app::FetchmailConfig(setup).toStdString());
    // fetchmail refuses a configuration file that other users may access, so the mode is narrowed
    // to the owner before it starts.
    QFile::setPermissions(QString::fromStdString(rc.string()),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.Path().string()));
    // Together with HOME this keeps fetchmail away from the files of whoever runs the tests.
    environment.insert(QStringLiteral("FETCHMAILHOME"), QString::fromStdString(home.Path().string()));
    process.setProcessEnvironment(environment);
    // With --configdump fetchmail parses the file, prints what it understood and exits without
    // contacting a server, so nothing need listen on the ports named.
    process.start(fetchmail, {QStringLiteral("-f"), QString::fromStdString(rc.string()),
                              QStringLiteral("--configdump")});
    QVERIFY(process.waitForFinished(10000));
    const QString dump = QString::fromUtf8(process.readAllStandardOutput());
    // A syntax error shows here, with fetchmail's own message, before the parts are looked for.
    QVERIFY2(process.exitCode() == 0, qPrintable(process.readAllStandardError()));
    for (const QString& part : parts) QVERIFY2(dump.contains(part), qPrintable(part + "\n" + dump));
}

namespace {

// OpenSSL's own TLS server on a loopback port, presenting pair, with the answers of a POP3 server
// that refuses the login: the greeting, the refusal and the answer to QUIT, sent once a client's
// handshake is done.
class RefusingTlsServer {
public:
    // True once the server is listening and the answers have been handed to it, so a client may
    // connect right after.
    bool Start(const QString& openssl, const net::CertificatePair& pair)
    {
        // The server takes one connection and then ends, so an object serves a single client run.
        process_.start(openssl, {"s_server", "-naccept", "1", "-accept", QStringLiteral("127.0.0.1:%1").arg(port_),
                                 "-cert", QString::fromStdString(pair.CertificateFile), "-key",
                                 QString::fromStdString(pair.KeyFile)});
        if (!process_.waitForStarted()) return false;
        // s_server prints ACCEPT when it listens; connecting earlier could be refused. The loop
        // also ends when ten seconds pass without output, and the return below then reports
        // failure.
        QByteArray said;
        while (!said.contains("ACCEPT") && process_.waitForReadyRead(10000)) said += process_.readAllStandardOutput();
        // s_server passes its standard input on to the client, so the answers can wait there
        // before anyone connects. They are not matched to commands: all three go out together,
        // whatever the client asks.
        process_.write("+OK ready\r\n-ERR no\r\n+OK bye\r\n");
        return said.contains("ACCEPT") && process_.waitForBytesWritten(10000);
    }
    ~RefusingTlsServer()
    {
        // Without a client the server would wait for ever, and a QProcess should not be destroyed
        // while its program runs.
        process_.kill();
        process_.waitForFinished();
    }
    int Port() const { return port_; }

private:
    QProcess process_;
    // Picked when the object is made and then fixed, so Port() and the server's command line
    // agree.
    const int port_ = testsupport::FreePort();
};

// What program says, stdout and stderr together, run with home as HOME and nothing to read.
QString RunWithHome(const QString& program, const QStringList& arguments, const testsupport::TempDir& home)
{
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.Path().string()));
    environment.insert(QStringLiteral("FETCHMAILHOME"), QString::fromStdString(home.Path().string()));
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::MergedChannels);
    // A program that asks for a password meets the end of input and does not hang waiting for a
    // person.
    client.setStandardInputFile(QProcess::nullDevice());
    client.start(program, arguments);
    if (client.waitForFinished(60000)) return QString::fromUtf8(client.readAll());
    client.kill();
    client.waitForFinished();
    // The marker goes in front of what was said up to then, so the failure message of the caller
    // shows both the time-out and how far the program got.
    return "DID NOT END: " + QString::fromUtf8(client.readAll());
}

}  // namespace

// fetchmail, set up as shown, trusts the generated certificate and reaches the POP3 greeting of a
// TLS server presenting it: the certificate's names and the configuration's name check, file and
// fingerprint agree.
void ClientSetupTest::fetchmailTrustsTheGeneratedCertificate()
{
    const QString fetchmail = QStandardPaths::findExecutable(QStringLiteral("fetchmail"));
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (fetchmail.isEmpty() || openssl.isEmpty()) QSKIP("fetchmail or openssl is not installed");
    testsupport::TempDir home;
    const std::string data = (home.Path() / "data").string();
    // Comes before the server starts, because the server is given the files of this pair, and
    // identity carries the fingerprint the configuration needs.
    const net::CertificateIdentity identity = net::EnsureGeneratedCertificate(data, net::MachineCertificateNames());
    RefusingTlsServer server;
    QVERIFY(server.Start(openssl, net::GeneratedPairIn(data)));

    // The server's port is passed as the POP3 TLS port, so fetchmail begins the handshake at once
    // and does not first ask for STLS, which this server could not answer.
    app::ClientSetup setup = WithTls(kShared, server.Port());
    // File and fingerprint from WithTls are replaced by those of the certificate really presented,
    // or fetchmail would reject the connection.
    setup.tls.CertificateFile = net::GeneratedPairIn(data).CertificateFile;
    setup.md5Fingerprint = QString::fromStdString(identity.Md5Fingerprint);
    // The text has no password, and fetchmail cannot ask for one with nothing to read, so one is
    // appended to the user's entry. Its value does not matter as the login is refused anyway.
    const auto rc = home.Write("fetchmailrc", (app::FetchmailConfig(setup) + "    password \"x\"\n").toStdString());
    QFile::setPermissions(QString::fromStdString(rc.string()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // --nodetach keeps fetchmail in the foreground so its output can be collected, and -v makes it
    // print the server lines that are checked below.
    const QString output = RunWithHome(fetchmail, {"-f", QString::fromStdString(rc.string()), "-v", "--nodetach"}, home);
    QVERIFY2(output.contains(QLatin1String("fingerprints match")), qPrintable(output));
    // The greeting travels inside TLS, so seeing it proves the handshake was completed. The exit
    // code is not checked, because the refused login makes the run fail.
    QVERIFY2(output.contains(QLatin1String("POP3< +OK ready")), qPrintable(output));
}

// mpop reads the configuration as shown, TLS and the certificate's fingerprint with it.
void ClientSetupTest::mpopReadsItsConfiguration_data()
{
    QTest::addColumn<app::ClientSetup>("setup");
    QTest::addColumn<QStringList>("lines");
    // These are complete lines of mpop's listing, in its "name = value" form, and not fragments as
    // in the fetchmail table.
    QTest::newRow("plain") << kLocalOnly << QStringList{"port = 1110", "user = bob", "tls = off", "keep = on"};
    QTest::newRow("TLS") << WithTls(kShared, {})
        << QStringList{"port = 2110", "tls = on", "tls_starttls = on", "tls_fingerprint = " + kSha256};
}

void ClientSetupTest::mpopReadsItsConfiguration()
{
    QFETCH(app::ClientSetup, setup);
    QFETCH(QStringList, lines);
    const QString mpop = QStandardPaths::findExecutable(QStringLiteral("mpop"));
    if (mpop.isEmpty()) QSKIP("mpop is not installed");
    testsupport::TempDir home;
    const auto rc = home.Write("mpoprc", app::MpopConfig(setup).toStdString());
    QFile::setPermissions(QString::fromStdString(rc.string()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.Path().string()));
    process.setProcessEnvironment(environment);
    // --pretend makes mpop print the settings it read and stop there, without connecting.
    process.start(mpop, {QStringLiteral("-C"), QString::fromStdString(rc.string()), QStringLiteral("--pretend")});
    QVERIFY(process.waitForFinished(10000));
    // Split so that contains() compares whole lines: "port = 211" would not pass for "port =
    // 2110".
    const QStringList shown = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    QVERIFY2(process.exitCode() == 0, qPrintable(process.readAllStandardError()));
    for (const QString& line : lines) QVERIFY2(shown.contains(line), qPrintable(line + "\n" + shown.join(u'\n')));
}

void ClientSetupTest::dialogShowsTheWindowsSettings()
{
    TForm2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.edtIP->setText(QStringLiteral("192.0.2.7"));
    window.edtUserName->setText(QStringLiteral("carol"));
    window.spnPort->setValue(3110);
    // Goes through the menu action, after the fields are filled in, because the dialog shows the
    // values of the moment it is opened.
    window.ClientSetup1->trigger();

    auto* dialog = window.findChild<app::ClientSetupDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // Not being modal, the dialog leaves the main window usable while its values are copied
    // elsewhere.
    QVERIFY(!dialog->isModal());
    // What the window should have gathered. The true was not set above: the test relies on "Only
    // this computer" being ticked in a new window.
    const app::ClientSetup shown{QStringLiteral("192.0.2.7"), true, 3110, QStringLiteral("carol"),
                                 {}};
    QCOMPARE(Child<QLineEdit>(*dialog, "edtLocalServer")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(Child<QLineEdit>(*dialog, "edtOtherServer")->text(), app::OtherComputersServer(shown));
    // The field holds an explanation and no address at this point, so there is nothing worth
    // copying.
    QVERIFY(!Child<QPushButton>(*dialog, "btnCopyOtherServer")->isEnabled());
    QCOMPARE(Child<QLineEdit>(*dialog, "edtPort")->text(), QStringLiteral("3110"));
    QCOMPARE(Child<QLineEdit>(*dialog, "edtUser")->text(), QStringLiteral("carol"));
    QCOMPARE(Child<QLineEdit>(*dialog, "edtSecurity")->text(), app::NoEncryption());
    QCOMPARE(Child<QLineEdit>(*dialog, "edtAuthentication")->text(), app::NormalPassword());
    QCOMPARE(Child<QPlainTextEdit>(*dialog, "txtFetchmail")->toPlainText(),
             app::FetchmailConfig(shown));
    QCOMPARE(Child<QPlainTextEdit>(*dialog, "txtOutlook")->toPlainText(), app::OutlookSteps(shown));
    // isHidden() asks whether the control itself was hidden; isVisible() would also be false for
    // one that merely sits in something not shown.
    QVERIFY(Child<QLineEdit>(*dialog, "edtImapPort")->isHidden());
    QVERIFY(Child<QPushButton>(*dialog, "btnCopyImapPort")->isHidden());
    QVERIFY(Child<QLabel>(*dialog, "lblImapNote")->isHidden());

    // Opened again, from the menu or the log's link, the same dialog shows the settings of now.
    dialog->close();
    // All that the first half checked as absent is now turned on: an address others can reach, and
    // IMAP with its port.
    window.chbOnlyThisComputer->setChecked(false);
    window.spnPort->setValue(4110);
    window.chbServeImap->setChecked(true);
    window.spnImapPort->setValue(4143);
    window.ShowClientSetup();
    // Opening again must refill the first dialog and not add a second. The pointer from above
    // stays in use, so closing must not delete it either.
    QCOMPARE(window.findChildren<app::ClientSetupDialog*>().size(), 1);
    QVERIFY(dialog->isVisible());
    QCOMPARE(Child<QLineEdit>(*dialog, "edtOtherServer")->text(), QStringLiteral("192.0.2.7"));
    QVERIFY(Child<QPushButton>(*dialog, "btnCopyOtherServer")->isEnabled());
    QCOMPARE(Child<QLineEdit>(*dialog, "edtPort")->text(), QStringLiteral("4110"));
    QVERIFY(Child<QLineEdit>(*dialog, "edtImapPort")->isVisible());
    QCOMPARE(Child<QLineEdit>(*dialog, "edtImapPort")->text(), QStringLiteral("4143"));
    QVERIFY(Child<QLabel>(*dialog, "lblImapNote")->isVisible());
    QVERIFY(Child<QLabel>(*dialog, "lblImapNote")->text().contains(QLatin1String("port 4143")));
}

// Once serving, the line beneath the list says what is served where and opens the set-up.
void ClientSetupTest::startedBridgeLinksToTheSetUp()
{
    // Declared before the window, so the folder outlives the window that reads from it.
    testsupport::TempDir folder;
    folder.Write("a.eml", "Subject: a\r\n\r\nbody\r\n");
    TForm2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.edtSourceDir->setText(QString::fromStdString(folder.Path().string()));
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    // The search goes on after the click returns, so the test waits for the window to be idle
    // before it starts the server.
    QVERIFY(testsupport::WaitUntil([&] { return window.State() == TForm2::WindowState::Idle; }));
    window.edtPassword->setText(QStringLiteral("secret"));
    window.spnPort->setValue(testsupport::FreePort());
    QTest::mouseClick(window.btnStartServer, Qt::LeftButton);
    QVERIFY(window.IdPOP3Server1.Active());

    // The folder holds one message, hence the singular "1 message"; the port is read back from the
    // window as it was picked at run time.
    QCOMPARE(window.lblOutcome->text(),
             QStringLiteral("Serving 1 message at port %1. <a href=\"setup\">Set up your mail client…</a>")
                 .arg(window.spnPort->value()));
    // Emits the signal a click on the link would cause, as the link's position inside the label
    // depends on font and layout.
    emit window.lblOutcome->linkActivated(QStringLiteral("setup"));
    auto* dialog = window.findChild<app::ClientSetupDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    window.StopBridge();
}

void ClientSetupTest::copyButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("copied");

    // Must hold the same values as the setup shown in copyButtons(), or the rows with whole
    // configurations would be compared with the text of another setup.
    const app::ClientSetup shown{QStringLiteral("192.0.2.7"), false, 2110, QStringLiteral("dave"),
                                 2143};
    QTest::newRow("server here") << "btnCopyLocalServer" << "127.0.0.1";
    QTest::newRow("server elsewhere") << "btnCopyOtherServer" << "192.0.2.7";
    QTest::newRow("port") << "btnCopyPort" << "2110";
    QTest::newRow("user") << "btnCopyUser" << "dave";
    QTest::newRow("security") << "btnCopySecurity" << app::NoEncryption();
    QTest::newRow("authentication") << "btnCopyAuthentication" << app::NormalPassword();
    QTest::newRow("fetchmail") << "btnCopyFetchmail" << app::FetchmailConfig(shown);
    QTest::newRow("getmail") << "btnCopyGetmail" << app::GetmailConfig(shown);
    QTest::newRow("mpop") << "btnCopyMpop" << app::MpopConfig(shown);
    QTest::newRow("IMAP port") << "btnCopyImapPort" << "2143";
}

void ClientSetupTest::copyButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, copied);

    app::ClientSetupDialog dialog(nullptr);
    dialog.ShowSetup({QStringLiteral("192.0.2.7"), false, 2110, QStringLiteral("dave"), 2143});
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Emptied first, so a text left by an earlier row cannot pass for the result of a button that
    // copies nothing.
    QGuiApplication::clipboard()->clear();
    // click() does nothing on a disabled button; the clipboard would then stay empty and the
    // comparison fail.
    Child<QPushButton>(dialog, qPrintable(button))->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void ClientSetupTest::aboutBox()
{
    const QString text = app::AboutText(QStringLiteral("1.2.3"));
    // The Qt version is taken from the running library through qVersion(), so the test need not
    // change with a Qt update.
    for (const QString& part : {QStringLiteral("Vantrel Mailferry 1.2.3"),
                                QStringLiteral("Licence: proprietary"),
                                QStringLiteral("Qt ") + QLatin1String(qVersion()),
                                QStringLiteral("OpenSSL's libcrypto")})
        QVERIFY2(text.contains(part), qPrintable(text));

    // Set before the box is opened, and different from the version above, so the text must come
    // from the application's version and not from a constant.
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    TForm2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Has to exist before the action is triggered: the box runs its own event loop, in which the
    // catcher's timer notes and closes it. Without that, trigger() would not return.
    MessageBoxCatcher catcher;
    window.About1->trigger();
    QCOMPARE(catcher.Caught().size(), 1);
    QCOMPARE(catcher.Caught().front().text, app::AboutText(QStringLiteral("9.8.7")));
}

void ClientSetupTest::ctrlQLeaves()
{
    TForm2 window;
    window.show();
    // Waits for the window to be active, not just exposed as elsewhere, since a shortcut works
    // only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Watches the action and not the window closing, so the test shows that Ctrl+Q reaches Exit1
    // exactly once.
    QSignalSpy chosen(window.Exit1, &QAction::triggered);
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(chosen.size(), 1);
}

// Supplies main() with a QApplication and runs the slots. The .moc include after it is needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ClientSetupTest)
#include "tst_client_setup.moc"

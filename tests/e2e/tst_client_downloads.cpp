// Real mail clients download a searched folder through the window's bridge; every message must
// arrive as the serving rules give it.
#include <QCheckBox>
#include <QFile>
#include <QtTest>

#include <filesystem>

#include "gui/main_window.h"
#include "tests/e2e/client_process.h"
#include "tests/e2e/message_fixtures.h"
#include "tests/support/bridge_window.h"
#include "tests/support/temp_dir.h"

namespace {

// Each data row pairs a client program with a file type and the line end expected in the messages
// it saves. The test writes that type's fixtures to a temporary folder, searches it in a window,
// starts the bridge and has Download run the client as a separate process. Received files are
// named by message number, which ties each one to its place in the list taken before serving. The
// client's exit code and output are checked before any contents, and the run must end with the
// bridge stopped and the list empty.
enum class Client { Fetchmail, FetchmailPeek, Poplib, Curl, CurlOverIpv6 };

// A file that cannot be opened gives a "<path missing>" text instead of empty bytes, so a message
// that never arrived shows up by name in the failed comparison.
QByteArray ReadFile(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return "<" + QByteArray::fromStdString(path.string()) + " missing>";
    return file.readAll();
}

// Only the curl cases use count, as they must name every message in a URL; the scripts are not
// given it.
e2e::ClientRun Download(Client client, int port, int count, const std::filesystem::path& outDir)
{
    const QString out = QString::fromStdString(outDir.string());
    const QString portText = QString::number(port);
    switch (client) {
    case Client::Fetchmail:
    case Client::FetchmailPeek:
        return e2e::RunClient(e2e::ClientScript("fetchmail_download.sh"),
                              {portText, testsupport::kUser, testsupport::kPassword, out,
                               client == Client::Fetchmail ? "keep" : "peek"});
    case Client::Poplib:
        return e2e::RunClient("/usr/bin/python3", {e2e::ClientScript("poplib_download.py"),
                                                   portText, testsupport::kUser,
                                                   testsupport::kPassword, out});
    case Client::Curl:
    case Client::CurlOverIpv6: {
        // An IPv6 address needs brackets in a URL, or its colons would run into the one before the
        // port.
        const QString host = client == Client::Curl ? "127.0.0.1" : "[::1]";
        // One invocation, so every message comes over the one connection.
        QStringList arguments{"-s", "--max-time", "20",
                              "-u", testsupport::kUser + ":" + testsupport::kPassword};
        // curl pairs each -o with a URL in order, and POP3 numbers start at 1: n = 2 adds a URL
        // ending in /2 and saves it as "2" in the output folder.
        for (int n = 1; n <= count; ++n)
            arguments << QStringLiteral("pop3://%1:%2/%3").arg(host).arg(port).arg(n) << "-o"
                      << out + "/" + QString::number(n);
        return e2e::RunClient("curl", arguments);
    }
    }
    // Every enumerator returns above; this only gives the function a result on the remaining path.
    return {};
}

}  // namespace

// Lets QTest carry the enum in its data table; the macro has to stand outside any namespace and
// before the first use of the column.
Q_DECLARE_METATYPE(Client)

class ClientDownloadsTest : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs this slot with the test by the _data suffix, and runs the test once for each row
    // it adds.
    void downloadsEveryMessage_data();
    void downloadsEveryMessage();
};

void ClientDownloadsTest::downloadsEveryMessage_data()
{
    QTest::addColumn<Client>("client");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("lineEnd");

    // fetchmail hands each message to its delivery program with LF line ends.
    QTest::newRow("fetchmail, EML") << Client::Fetchmail << "*.EML" << "\n";
    QTest::newRow("fetchmail, EMLX") << Client::Fetchmail << "*.EMLX" << "\n";
    // Without keep, fetchmail reads each message by TOP with a huge line count, then deletes it.
    QTest::newRow("fetchmail by TOP, EML") << Client::FetchmailPeek << "*.EML" << "\n";
    QTest::newRow("fetchmail by TOP, EMLX") << Client::FetchmailPeek << "*.EMLX" << "\n";
    // The poplib and curl rows expect the CRLF of the protocol to be kept in the saved files.
    QTest::newRow("poplib, EML") << Client::Poplib << "*.EML" << "\r\n";
    QTest::newRow("poplib, EMLX") << Client::Poplib << "*.EMLX" << "\r\n";
    QTest::newRow("curl, EML") << Client::Curl << "*.EML" << "\r\n";
    QTest::newRow("curl, EMLX") << Client::Curl << "*.EMLX" << "\r\n";
    QTest::newRow("curl over IPv6, EML") << Client::CurlOverIpv6 << "*.EML" << "\r\n";
}

void ClientDownloadsTest::downloadsEveryMessage()
{
    QFETCH(Client, client);
    QFETCH(QString, fileType);
    QFETCH(QString, lineEnd);
    const auto& fixtures = fileType == "*.EML" ? e2e::EmlFixtures() : e2e::EmlxFixtures();
    testsupport::TempDir folder;
    testsupport::TempDir received;
    e2e::WriteFixtures(fixtures, folder.Path());

    testsupport::BridgeWindow bridge;
    bridge.Search(folder.Path(), fileType);
    // Copied before serving, because the download empties the list and the comparison below still
    // needs its order.
    const std::vector<std::string> listed = bridge.Listed();
    QCOMPARE(listed.size(), fixtures.size());
    // The wait for the bridge to stop at the end relies on this setting.
    bridge.Window().chbStopOnDisconnect->setChecked(true);
    bridge.Start();
    QVERIFY2(bridge.Serving(), qPrintable(bridge.Log()));

    const e2e::ClientRun run =
        Download(client, bridge.Port(), static_cast<int>(listed.size()), received.Path());
    QVERIFY2(run.finished, run.output.constData());
    QVERIFY2(run.exitCode == 0, run.output.constData());
    // fetchmail compares what it received with LIST's size: it must be exact for every kind of
    // file, LF-only, UTF-16 and EMLX included.
    QVERIFY2(!run.output.contains("not the expected length"), run.output.constData());
    // Proves that this row really went by TOP: a single RETR in the log would mean the other path
    // was tested.
    if (client == Client::FetchmailPeek) {
        QVERIFY(bridge.WaitForLog(">>>Top"));
        QVERIFY(!bridge.Log().contains("[RETR]"));
    }

    // The list counts from 0 and the received files from 1, so listed[0] is compared with file
    // "1". The fixture is looked up from the listed entry, so the list need not keep the fixtures'
    // order.
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const e2e::MessageFixture& fixture = e2e::FixtureAt(fixtures, listed[i]);
        const QByteArray got = ReadFile(received.Path() / std::to_string(i + 1));
        const std::string expected = client == Client::FetchmailPeek
                                         ? e2e::ReceivedByTop(fixture, lineEnd.toStdString())
                                         : e2e::Received(fixture, lineEnd.toStdString());
        // Percent-encoding makes line ends and NUL bytes visible in the failure text: CRLF prints
        // as %0D%0A.
        QVERIFY2(got == QByteArray::fromStdString(expected),
                 qPrintable(QString::fromStdString(fixture.fileName) + ": " + got.toPercentEncoding()));
    }
    // The download emptied the maildrop, and Stop on disconnect stops the bridge.
    QVERIFY(testsupport::WaitUntil([&] { return !bridge.Serving(); }));
    QVERIFY(bridge.Listed().empty());
}

QTEST_MAIN(ClientDownloadsTest)
#include "tst_client_downloads.moc"

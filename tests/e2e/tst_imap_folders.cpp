// The IMAP service through the window: a client sees the searched folder's tree as mailboxes and
// fetches every message as its file holds it, while POP3 serves the same list.
#include <QCheckBox>
#include <QSpinBox>
#include <QtTest>

#include <filesystem>
#include <fstream>

#include "tests/e2e/client_process.h"
#include "tests/support/bridge_window.h"
#include "tests/support/loopback_client.h"
#include "tests/support/temp_dir.h"

namespace {

// Four small messages in nested folders are written, searched and served, and a Python client
// saves what it reads over IMAP as one folder per mailbox and one file per UID. The map the files
// were written from also supplies the expected bytes, so the two cannot drift apart. The mailbox
// counts come from the client's printed output, the contents from its saved files. The bridge is
// stopped last, and the log is then checked for the totals.
std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps the CRLF line ends as they are on every platform.
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, which fails the comparisons because
    // no expected message is empty.
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

class ImapFoldersTest : public QObject {
    Q_OBJECT

private slots:
    void clientSeesTheFolderTree();
};

void ImapFoldersTest::clientSeesTheFolderTree()
{
    testsupport::TempDir folder;
    // The keys are paths relative to the searched folder and serve again as lookup keys below. The
    // line that starts with a dot must come back with one dot, since POP3's dot doubling has no
    // place in IMAP.
    const std::map<std::string, std::string> files = {
        {"top.eml", "Subject: top\r\n\r\nat the top\r\n"},
        {"Customers/2019/a.eml", "Subject: a\r\nFrom: x@example.org\r\n\r\nfirst\r\n"},
        {"Customers/2019/b.eml", "Subject: b\r\n\r\nsecond\r\n.with a dot\r\n"},
        {"Personal/c.eml", "Subject: c\r\n\r\nthird\r\n"},
    };
    for (const auto& [name, bytes] : files) folder.Write(name, bytes);

    testsupport::BridgeWindow bridge;
    bridge.Search(folder.Path());
    TForm2& window = bridge.Window();
    window.chbServeImap->setChecked(true);
    QVERIFY(window.spnImapPort->isEnabled());
    // Kept in a variable because the spin box, the expected log line and the client must all use
    // the same port.
    const int imapPort = testsupport::FreePort();
    window.spnImapPort->setValue(imapPort);
    bridge.Start();
    QVERIFY(bridge.Serving());
    QVERIFY(!window.chbServeImap->isEnabled());
    QVERIFY(bridge.WaitForLog(QStringLiteral("MAILFERRY STARTED IMAP at Port:%1").arg(imapPort)));

    testsupport::TempDir received;
    const e2e::ClientRun run = e2e::RunClient(
        QStringLiteral("python3"), {e2e::ClientScript(QStringLiteral("imaplib_tree.py")), QString::number(imapPort),
                                    testsupport::kUser, testsupport::kPassword,
                                    QString::fromStdString(received.Path().string())});
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    // A file directly in the searched folder belongs to INBOX; the others take their folder's
    // relative path as the mailbox name, so Customers/2019 counts 2.
    QVERIFY2(run.output.contains("mailbox INBOX 1"), run.output.constData());
    QVERIFY2(run.output.contains("mailbox Customers/2019 2"), run.output.constData());
    QVERIFY2(run.output.contains("mailbox Personal 1"), run.output.constData());
    // In list order within each mailbox: UID n is the n-th entry there.
    QCOMPARE(ReadFile(received.Path() / "INBOX" / "1"), files.at("top.eml"));
    // Compared as a set, so either order passes. One message delivered twice would collapse to a
    // single element and fail against the expected two.
    std::set<std::string> customers{ReadFile(received.Path() / "Customers/2019" / "1"),
                                    ReadFile(received.Path() / "Customers/2019" / "2")};
    QCOMPARE(customers, (std::set<std::string>{files.at("Customers/2019/a.eml"), files.at("Customers/2019/b.eml")}));
    QCOMPARE(ReadFile(received.Path() / "Personal" / "1"), files.at("Personal/c.eml"));

    // The client process has ended by now, so the bridge is expected to be down as soon as the
    // click returns, without a wait.
    bridge.ClickStop();
    QVERIFY(!bridge.Serving());
    QVERIFY2(bridge.Log().contains(QStringLiteral("IMAP: 2 messages fetched whole from Customers/2019, 1 from "
                                                  "INBOX, 1 from Personal")),
             qPrintable(bridge.Log()));
    // What IMAP fetched whole counts in the run's report like what POP3 sent.
    QVERIFY2(bridge.Log().contains(QStringLiteral("Sent 4 of 4 messages")), qPrintable(bridge.Log()));
}

QTEST_MAIN(ImapFoldersTest)
#include "tst_imap_folders.moc"

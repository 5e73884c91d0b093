// What clients do adds to the process log and never wipes it: the record of the run stays.
#include <QtTest>

#include <string>

#include "tests/support/bridge_window.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"

using testsupport::BridgeWindow;
using testsupport::CountOf;
using testsupport::Pop3Session;

class ProcessLogTest : public QObject {
    Q_OBJECT

private slots:
    void rsetAddsItsLineAndKeepsTheRestOfTheLog();
};

void ProcessLogTest::rsetAddsItsLineAndKeepsTheRestOfTheLog()
{
    testsupport::TempDir folder;
    folder.Write("a.eml", "Subject: a\r\n\r\nbody\r\n");
    BridgeWindow bridge(folder.Path());
    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    // Two clients in turn: the second shows that the first one's RSET left the log in place and
    // that its own does too.
    for (int client = 1; client <= 2; ++client) {
        Pop3Session session(bridge.Port());
        QVERIFY(session.LogInWithTheTestAccount());
        QVERIFY(session.Command("STAT").starts_with("+OK"));
        QVERIFY(session.Command("RSET").starts_with("+OK"));
        QCOMPARE(session.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");
        // Waiting here keeps the first client's disconnection from being logged among the second
        // client's lines.
        QVERIFY(bridge.WaitForLog(QStringLiteral("- disconnected"), client));
    }

    // One copy of the text, so that every check below looks at the same log.
    const QString log = bridge.Log();
    const QString started = QStringLiteral("] MAILFERRY STARTED POP3 at Port:%1").arg(bridge.Port());
    // This line was written before any client connected, so a wipe by either RSET would have
    // removed it.
    QVERIFY2(log.contains(started), qPrintable(log));
    // Exact counts, one per client: had the second RSET wiped the log, both "- connected" lines
    // and both "[STAT]" lines would be gone.
    QCOMPARE(CountOf(log, QStringLiteral(">>>RESET")), 2);
    QCOMPARE(CountOf(log, QStringLiteral("- connected")), 2);
    QCOMPARE(CountOf(log, QStringLiteral("[STAT]")), 2);
    // The second client's lines follow the first's RSET.
    QVERIFY(log.indexOf(QStringLiteral(">>>RESET")) < log.lastIndexOf(QStringLiteral("[STAT]")));
    // The reply stands right below its command, and its 1 is the single message in the folder.
    QVERIFY(log.contains(QStringLiteral("[STAT]\r\n+OK 1 ")));
    bridge.ClickStop();
}

QTEST_MAIN(ProcessLogTest)
#include "process_log_test.moc"

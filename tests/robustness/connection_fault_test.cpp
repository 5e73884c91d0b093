// A client that goes away other than by QUIT, or stops reading: the bridge logs why, keeps serving,
// counts only what was sent, and a stop never waits on such a client for ever.
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/status_bar.h"
#include "tests/robustness/process_resources.h"
#include "tests/robustness/warm_up_run.h"
#include "tests/support/bridge_window.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"

namespace {

using robustness::CountOpenFiles;
using robustness::CountThreads;
using robustness::DescribeOpenFiles;
using robustness::DescribeThreads;
using robustness::WarmUpRun;

using testsupport::BridgeWindow;
using testsupport::ExpectedRetrReply;
using testsupport::Pop3Session;
using testsupport::WaitUntil;

constexpr std::int64_t kLargeSize = std::int64_t{64} << 20;
constexpr std::int64_t kLargeLine = 64;  // 63 octets and LF
// Each line goes out with CR LF, and RETR adds one empty line.
constexpr std::int64_t kLargeExactSize = kLargeSize / kLargeLine * (kLargeLine + 1) + 2;
const std::vector<std::string> kSmallLines = {"Subject: small", "", "body"};

// A header line, then lines of x, each kLargeLine octets.
std::string LargeMessage()
{
    const std::string line = std::string(kLargeLine - 1, 'x') + "\n";
    std::string bytes = "Subject: large " + std::string(kLargeLine - 16, 'x') + "\n";
    bytes.reserve(kLargeSize);
    while (static_cast<std::int64_t>(bytes.size()) < kLargeSize) bytes += line;
    return bytes;
}

std::string SmallMessage()
{
    std::string bytes;
    for (const std::string& line : kSmallLines) bytes += line + "\n";
    return bytes;
}

// A second client after the failure downloads the small message and quits normally.
void VerifyNextClientServed(BridgeWindow& bridge, int number)
{
    Pop3Session next(bridge.Port());
    QVERIFY(next.Greeting().starts_with("+OK POP3 Server Ready"));
    QVERIFY(next.LogInWithTheTestAccount());
    QCOMPARE(next.Retrieve(number), ExpectedRetrReply(kSmallLines));
    QCOMPARE(next.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");
    QVERIFY(next.Client().WaitClosed());
}

// The client asks for the large message and reads none of it, which holds its connection thread
// in a blocked write; Stop Bridge can then only defer the stop.
void StallADownloadAndPressStop(BridgeWindow& bridge, Pop3Session& client)
{
    QVERIFY(client.LogInWithTheTestAccount());
    client.Client().Send("RETR 1\r\n");
    QVERIFY(bridge.WaitForLog(
        QStringLiteral("[RETR] Retrieving message #1 [%1]").arg(kLargeExactSize)));
    bridge.ClickStop();
    QVERIFY(bridge.Serving());
    QVERIFY(bridge.Window().Maildrop().StopRequested());
}

enum class PendingStopEnd { StopLimitPasses, StopNowPressed };

const char* NameOf(PendingStopEnd end)
{
    return end == PendingStopEnd::StopLimitPasses ? "StopLimitPasses" : "StopNowPressed";
}

struct LeavingCase {
    const char* name;
    std::vector<std::string> commands;  // answered one by one before the client leaves
    std::string unfinished;             // sent without a line end just before it leaves
    std::function<void(testsupport::LoopbackClient&)> leave;
};

const std::string kUserLine = "USER " + testsupport::kUser.toStdString();
const std::string kPassLine = "PASS " + testsupport::kPassword.toStdString();
// The password line cut short.
const std::string kPartOfPassLine = "PASS " + testsupport::kPassword.left(5).toStdString();

void CloseSocket(testsupport::LoopbackClient& client) { client.Close(); }
// The server reads the end, closes, and the client sees it.
void ShutDownWriting(testsupport::LoopbackClient& client)
{
    client.ShutdownWrite();
    QVERIFY(client.WaitClosed());
}

}  // namespace

Q_DECLARE_METATYPE(PendingStopEnd)
Q_DECLARE_METATYPE(LeavingCase)

class ConnectionFaultTest : public QObject {
    Q_OBJECT

private slots:
    void resetDuringLargeRetrieval();
    void stalledClientDuringLargeRetrievalThenWindowClosed();
    void stopWhileAClientStallsEndsWithoutTheClientsDisconnect_data();
    void stopWhileAClientStallsEndsWithoutTheClientsDisconnect();
    void closeWithoutQuitLogsClosedGracefullyWithNoLineBreakAfterIt_data();
    void closeWithoutQuitLogsClosedGracefullyWithNoLineBreakAfterIt();
    void clientThatStopsReadingADownloadIsClosedAfterTheInactivityLimit_data();
    void clientThatStopsReadingADownloadIsClosedAfterTheInactivityLimit();
};

void ConnectionFaultTest::resetDuringLargeRetrieval()
{
    testsupport::TempDir folder;
    folder.Write("large.eml", LargeMessage());
    folder.Write("small.eml", SmallMessage());
    BridgeWindow bridge(folder.Path());
    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    const int large = bridge.NumberOf("large.eml");
    {
        Pop3Session client(bridge.Port());
        QVERIFY(client.LogInWithTheTestAccount());
        QCOMPARE(client.Command("RETR " + std::to_string(large)),
                 "+OK " + std::to_string(kLargeExactSize) + " octets\r\n");
        client.Client().ReadBytes(std::size_t{1} << 20);
        client.Client().Reset();
    }
    QVERIFY(bridge.WaitForLog("EMessage: "));

    // The reset meets the server's write either as a reset or, when it comes between two sends,
    // as a write to a closed connection.
    const QRegularExpression failureTail(
        QStringLiteral("\\[RETR\\] Retrieving message #%1 \\[%2\\]\r\n- disconnected\r\n\r\n"
                       "EMessage: Socket Error # (104\r\nConnection reset by peer|32\r\nBroken pipe)$")
            .arg(large)
            .arg(kLargeExactSize));
    QVERIFY2(failureTail.match(bridge.Log()).hasMatch(), qPrintable(bridge.Log().right(300)));
    QCOMPARE(bridge.Window().RetrievedCount.load(), 0);
    QVERIFY(bridge.Serving());

    VerifyNextClientServed(bridge, bridge.NumberOf("small.eml"));
    if (QTest::currentTestFailed()) return;
    QVERIFY(WaitUntil([&] { return bridge.Window().RetrievedCount.load() == 1; }));
    bridge.ClickStop();
}

// A client stalled in a large download defers the stop; closing the window must still end it.
void ConnectionFaultTest::stalledClientDuringLargeRetrievalThenWindowClosed()
{
    testsupport::TempDir folder;
    folder.Write("large.eml", LargeMessage());
    BridgeWindow bridge(folder.Path());
    WarmUpRun(bridge);
    const std::size_t threadsBefore = CountThreads();
    const std::size_t filesBefore = CountOpenFiles();
    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    {
        Pop3Session client(bridge.Port());
        StallADownloadAndPressStop(bridge, client);
        if (QTest::currentTestFailed()) return;
        bridge.Window().close();
        QVERIFY(!bridge.Serving());
        // What the system had buffered still arrives, then the end.
        QVERIFY(client.Client().WaitClosed());
    }
    QVERIFY2(CountThreads() == threadsBefore, DescribeThreads().c_str());
    QVERIFY2(CountOpenFiles() == filesBefore, DescribeOpenFiles().c_str());
}

void ConnectionFaultTest::stopWhileAClientStallsEndsWithoutTheClientsDisconnect_data()
{
    QTest::addColumn<PendingStopEnd>("end");
    for (PendingStopEnd end : {PendingStopEnd::StopLimitPasses, PendingStopEnd::StopNowPressed})
        QTest::newRow(NameOf(end)) << end;
}

// A stop waits for the downloading client, but not for ever: the stop limit ends it, and so does
// Stop Now, pressed while it waits.
void ConnectionFaultTest::stopWhileAClientStallsEndsWithoutTheClientsDisconnect()
{
    QFETCH(PendingStopEnd, end);
    const bool byTimer = end == PendingStopEnd::StopLimitPasses;
    testsupport::TempDir folder;
    folder.Write("large.eml", LargeMessage());
    BridgeWindow bridge(folder.Path());
    TForm2& window = bridge.Window();
    // Stop Now must not wait for the limit: the limit then lies beyond every wait of the test.
    window.StopLimitTimer->setInterval(byTimer ? 300 : 600000);
    WarmUpRun(bridge);
    const std::size_t threadsBefore = CountThreads();
    const std::size_t filesBefore = CountOpenFiles();
    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    {
        Pop3Session client(bridge.Port());
        StallADownloadAndPressStop(bridge, client);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(window.State(), TForm2::WindowState::StopRequested);
        QVERIFY(window.btnStopServer->isEnabled());
        QCOMPARE(window.btnStopServer->text(), QStringLiteral("Stop Now"));
        QVERIFY(!window.btnStartServer->isEnabled());
        QCOMPARE(bridge.PanelText(app::ProgressLabelPanel), QStringLiteral("  Stopping…"));
        QVERIFY(window.StopLimitTimer->isActive());

        if (byTimer) {
            QVERIFY(WaitUntil([&] { return !bridge.Serving(); }, std::chrono::seconds(30)));
        } else {
            bridge.ClickStop();
            QVERIFY(!bridge.Serving());
        }
        QCOMPARE(window.State(), TForm2::WindowState::Idle);
        QVERIFY(!window.btnStopServer->isEnabled());
        QCOMPARE(window.btnStopServer->text(), QStringLiteral("Stop Bridge"));
        QVERIFY(window.btnStartServer->isEnabled());
        QVERIFY(bridge.Log().contains(QStringLiteral("] MAILFERRY STOPPED")));
        // What the system had buffered still arrives, then the end.
        QVERIFY(client.Client().WaitClosed());
    }
    QVERIFY2(CountThreads() == threadsBefore, DescribeThreads().c_str());
    QVERIFY2(CountOpenFiles() == filesBefore, DescribeOpenFiles().c_str());
}

void ConnectionFaultTest::closeWithoutQuitLogsClosedGracefullyWithNoLineBreakAfterIt_data()
{
    QTest::addColumn<LeavingCase>("leaving");
    for (const LeavingCase& leaving :
         {LeavingCase{"RightAfterTheGreeting", {}, "", CloseSocket},
          LeavingCase{"LoggedIn", {kUserLine, kPassLine, "STAT"}, "", CloseSocket},
          LeavingCase{"InTheMiddleOfACommandLine", {kUserLine}, kPartOfPassLine, CloseSocket},
          LeavingCase{"ShuttingDownItsWritingSide", {kUserLine, kPassLine, "NOOP"}, "",
                      ShutDownWriting}})
        QTest::newRow(leaving.name) << leaving;
}

void ConnectionFaultTest::closeWithoutQuitLogsClosedGracefullyWithNoLineBreakAfterIt()
{
    QFETCH(LeavingCase, leaving);
    testsupport::TempDir folder;
    folder.Write("small.eml", SmallMessage());
    BridgeWindow bridge(folder.Path());
    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    {
        Pop3Session client(bridge.Port());
        for (const std::string& command : leaving.commands)
            QVERIFY2(client.Command(command).starts_with("+OK"), command.c_str());
        if (!leaving.unfinished.empty()) client.Client().Send(leaving.unfinished);
        leaving.leave(client.Client());
        if (QTest::currentTestFailed()) return;
    }
    QVERIFY(bridge.WaitForLog("EMessage: "));
    QVERIFY2(bridge.Log().endsWith(
                 QStringLiteral("- disconnected\r\n\r\nEMessage: Connection Closed Gracefully.")),
             qPrintable(bridge.Log()));

    // The next line the log gets starts on a line of its own.
    Pop3Session next(bridge.Port());
    QVERIFY(bridge.WaitForLog("- connected", 2));
    QVERIFY(bridge.Log().contains(
        QRegularExpression(QStringLiteral(
            "EMessage: Connection Closed Gracefully\\.\r\n- connected from 127\\.0\\.0\\.1:\\d+$"))));
    QVERIFY(bridge.Serving());
    bridge.ClickStop();
}

void ConnectionFaultTest::clientThatStopsReadingADownloadIsClosedAfterTheInactivityLimit_data()
{
    QTest::addColumn<std::string>("lineEnd");
    // LF lines are sent as read and changed; CR LF lines go from the file to the socket by the
    // system, a write of its own that must time out as well.
    QTest::newRow("LinesChangedAsSent") << std::string("\n");
    QTest::newRow("FileSentAsItStands") << std::string("\r\n");
}

// The client logs in, asks for a large message and reads none of it: its write makes no progress,
// and the inactivity limit (short here) ends the connection; the bridge serves the next client.
void ConnectionFaultTest::clientThatStopsReadingADownloadIsClosedAfterTheInactivityLimit()
{
    QFETCH(std::string, lineEnd);
    testsupport::TempDir folder;
    std::string large = LargeMessage();
    if (lineEnd == "\r\n") {
        std::string crlf;
        crlf.reserve(large.size() + large.size() / kLargeLine);
        for (char c : large) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        large = std::move(crlf);
    }
    folder.Write("large.eml", large);
    folder.Write("small.eml", SmallMessage());
    BridgeWindow bridge(folder.Path());
    bridge.Window().IdPOP3Server1.SetIdleTimeout(std::chrono::milliseconds(500));
    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    Pop3Session client(bridge.Port());
    QVERIFY(client.LogInWithTheTestAccount());
    client.Client().Send("RETR " + std::to_string(bridge.NumberOf("large.eml")) + "\r\n");
    QVERIFY(bridge.WaitForLog(QStringLiteral("EMessage: Write timed out.")));
    QCOMPARE(bridge.Window().RetrievedCount.load(), 0);
    QVERIFY(bridge.Serving());
    VerifyNextClientServed(bridge, bridge.NumberOf("small.eml"));
    bridge.ClickStop();
}

QTEST_MAIN(ConnectionFaultTest)
#include "connection_fault_test.moc"

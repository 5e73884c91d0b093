// Stop Bridge with many clients connected: it returns, every connection ends, and no thread or
// descriptor of the run is left behind.
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

#include "base/open_file_limit.h"
#include "tests/robustness/deadline_latch.h"
#include "tests/robustness/process_resources.h"
#include "tests/robustness/warm_up_run.h"
#include "tests/support/bridge_window.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"

namespace {

using robustness::CountOpenFiles;
using robustness::CountThreads;
using robustness::DeadlineLatch;
using robustness::DescribeOpenFiles;
using robustness::DescribeThreads;
using robustness::ListDescriptors;
using robustness::WarmUpRun;

using testsupport::BridgeWindow;
using testsupport::CountOf;
using testsupport::ExpectedRetrReply;
using testsupport::GreetedSession;
using testsupport::Pop3Session;
using testsupport::WaitUntil;

using namespace std::chrono_literals;

constexpr int kMessages = 5;
constexpr int kDownloaders = 50;

std::vector<std::string> MessageLines(int file)
{
    return {"Subject: message " + std::to_string(file), "", ".a line with a leading dot", "end"};
}

std::string MessageFile(int file)
{
    std::string bytes;
    for (const std::string& line : MessageLines(file)) bytes += line + "\r\n";
    return bytes;
}

std::string FileName(int file) { return "m" + std::to_string(file) + ".eml"; }

void WriteMessages(const testsupport::TempDir& folder)
{
    for (int file = 1; file <= kMessages; ++file) folder.Write(FileName(file), MessageFile(file));
}

// Message numbers follow the order in which the folder lists its files.
std::vector<std::string> RetrReplies(BridgeWindow& bridge)
{
    std::vector<std::string> replies(kMessages);
    for (int file = 1; file <= kMessages; ++file) {
        replies[bridge.NumberOf(FileName(file)) - 1] = ExpectedRetrReply(MessageLines(file));
    }
    return replies;
}

// The log's "- disconnected" lines before and after the stop line.
void VerifyDisconnectsBeforeTheStopLine(const QString& log, int clients)
{
    const qsizetype stopLine = log.lastIndexOf(QStringLiteral("] MAILFERRY STOPPED"));
    QVERIFY2(stopLine >= 0, qPrintable(log.right(300)));
    const qsizetype runStart = log.lastIndexOf(QStringLiteral("] MAILFERRY STARTED"));
    QCOMPARE(CountOf(log.mid(runStart, stopLine - runStart), QStringLiteral("- disconnected")),
             clients);
    QCOMPARE(CountOf(log.mid(stopLine), QStringLiteral("- disconnected")), 0);
}

enum class StopMoment { WhileRetrieving, BeforeAnyRetrieval };

const char* NameOf(StopMoment moment)
{
    return moment == StopMoment::WhileRetrieving ? "WhileRetrieving" : "BeforeAnyRetrieval";
}

struct Downloader {
    std::string error;
    int messages = 0;
    int windDowns = 0;  // "-ERR The bridge is stopping" answers to RETR
    bool sawEnd = false;
};

// What the clients share with the window's thread.
struct Crowd {
    std::vector<std::string> replies;  // the RETR reply of message n at n-1; set before they start
    std::atomic<int> greeted{0};   // past the greeting, or failed before it
    std::atomic<int> ready{0};     // logged in, and when retrieving, holding a first message
    std::atomic<int> finished{0};
    DeadlineLatch firstMessages{kDownloaders};
};

// After a first message, waits until every client holds one, so that all download together when
// the stop comes; then retrieves a message every few milliseconds until the wind-down answer.
void RetrieveUntilWoundDown(Pop3Session& session, Downloader& downloader, Crowd& crowd)
{
    const auto giveUp = std::chrono::steady_clock::now() + 120s;
    for (int i = 0; std::chrono::steady_clock::now() < giveUp; ++i) {
        if (i == 1 && !crowd.firstMessages.WaitFor(120s)) break;
        if (i > 1) std::this_thread::sleep_for(20ms);
        const int number = i % kMessages + 1;
        const std::string first = session.Command("RETR " + std::to_string(number));
        if (first == "-ERR The bridge is stopping\r\n") {
            ++downloader.windDowns;
            return;
        }
        // A retrieval that passed the stop test just before the request, and whose lookup came
        // after a wound-down client's disconnect emptied the list.
        if (first.starts_with("-ERR List index out of bounds (")) continue;
        const std::string whole = first + session.RestOfMultiLine();
        if (whole != crowd.replies[number - 1]) {
            downloader.error = "RETR " + std::to_string(number) + " answered " + whole;
            return;
        }
        if (++downloader.messages == 1) {
            ++crowd.ready;
            crowd.firstMessages.CountDown();
        }
    }
    downloader.error = "no wind-down answer";
}

// Half of the wound-down clients quit, the other half wait for the bridge to cut them off.
void LeaveAfterWindDown(Pop3Session& session, int index)
{
    if (index % 2 == 0) {
        session.Client().Send("QUIT\r\n");
        const std::string reply = session.Client().ReadUntilClosed();
        if (!reply.empty() && reply != "+OK OL POP3 bridge signing off (maildrop empty)\r\n")
            throw std::runtime_error("QUIT answered " + reply);
    } else if (!session.Client().ReadUntilClosed().empty()) {
        throw std::runtime_error("bytes after the wind-down");
    }
}

void RunDownloader(int port, int index, StopMoment moment, Downloader& downloader, Crowd& crowd)
{
    try {
        Pop3Session session = GreetedSession(port, 120s, crowd.greeted);
        if (!session.LogInWithTheTestAccount()) throw std::runtime_error("login refused");
        if (moment == StopMoment::BeforeAnyRetrieval) {
            ++crowd.ready;
            if (!session.Client().ReadUntilClosed().empty()) throw std::runtime_error("bytes sent");
        } else {
            RetrieveUntilWoundDown(session, downloader, crowd);
            if (downloader.error.empty()) LeaveAfterWindDown(session, index);
        }
        downloader.sawEnd = downloader.error.empty();
    } catch (const std::exception& failure) {
        downloader.error = failure.what();
    }
    ++crowd.finished;
}

}  // namespace

Q_DECLARE_METATYPE(StopMoment)

class StopBridgeTest : public QObject {
    Q_OBJECT

private slots:
    void manyIdleConnectionsThenStop();
    void stopWhileFiftyDownloadEveryClientSeesItsConnectionEnd_data();
    void stopWhileFiftyDownloadEveryClientSeesItsConnectionEnd();
};

void StopBridgeTest::manyIdleConnectionsThenStop()
{
    constexpr int kClients = 500;
    // Both ends of every connection live in this process.
    const std::size_t neededFiles = 2 * kClients + 200;
    if (base::RaiseOpenFileLimit() < neededFiles) QSKIP("too few file descriptors");
    testsupport::TempDir folder;
    WriteMessages(folder);
    BridgeWindow bridge(folder.Path());
    WarmUpRun(bridge);
    const std::size_t threadsBefore = CountThreads();
    const std::size_t filesBefore = CountOpenFiles();

    bridge.Window().IdPOP3Server1.SetMaxConnections(kClients);
    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    std::vector<testsupport::LoopbackClient> clients;
    clients.reserve(kClients);
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back(bridge.Port(), false, 30s);
        // One at a time: the listen back-log stays short.
        QVERIFY2(clients.back().ReadLine().starts_with("+OK POP3 Server Ready"),
                 QByteArray::number(i));
    }
    QVERIFY(bridge.WaitForLog(QStringLiteral("- connected"), kClients));
    const std::size_t threadsServing = CountThreads();
    QCOMPARE(bridge.Window().IdPOP3Server1.ConnectionCount(), std::size_t{kClients});

    const auto stopStarted = std::chrono::steady_clock::now();
    bridge.ClickStop();
    const auto stopTook = std::chrono::steady_clock::now() - stopStarted;
    QVERIFY(!bridge.Serving());
    VerifyDisconnectsBeforeTheStopLine(bridge.Log(), kClients);
    if (QTest::currentTestFailed()) return;
    for (testsupport::LoopbackClient& client : clients) QVERIFY(client.WaitClosed());
    clients.clear();

    QVERIFY2(CountThreads() == threadsBefore, DescribeThreads().c_str());
    QVERIFY2(CountOpenFiles() == filesBefore, DescribeOpenFiles().c_str());
    std::cout << kClients << " idle connections: threads " << threadsBefore << " -> "
              << threadsServing << " -> " << CountThreads() << ", descriptors " << filesBefore
              << " -> " << CountOpenFiles() << ", Stop Bridge took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(stopTook).count() << " ms\n";
}

void StopBridgeTest::stopWhileFiftyDownloadEveryClientSeesItsConnectionEnd_data()
{
    QTest::addColumn<StopMoment>("moment");
    for (StopMoment moment : {StopMoment::WhileRetrieving, StopMoment::BeforeAnyRetrieval})
        QTest::newRow(NameOf(moment)) << moment;
}

void StopBridgeTest::stopWhileFiftyDownloadEveryClientSeesItsConnectionEnd()
{
    constexpr int kClients = kDownloaders;
    QFETCH(StopMoment, moment);
    testsupport::TempDir folder;
    WriteMessages(folder);
    BridgeWindow bridge(folder.Path());
    WarmUpRun(bridge);
    const std::size_t threadsBefore = CountThreads();
    const std::size_t filesBefore = CountOpenFiles();
    const std::size_t listDescriptors = ListDescriptors(bridge);

    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    std::vector<Downloader> downloaders(kClients);
    Crowd crowd;
    crowd.replies = RetrReplies(bridge);
    {
        std::vector<std::jthread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back(RunDownloader, bridge.Port(), i, moment, std::ref(downloaders[i]),
                                 std::ref(crowd));
            // One connect at a time, within the listen back-log (see the load test).
            QVERIFY(WaitUntil([&] { return crowd.greeted > i; }, 60s));
        }
        QVERIFY(WaitUntil([&] { return crowd.ready == kClients; }, 120s));

        QCOMPARE(bridge.Window().Maildrop().RetrievalActive(), moment == StopMoment::WhileRetrieving);
        bridge.ClickStop();
        if (moment == StopMoment::WhileRetrieving) {
            QCOMPARE(bridge.Window().Maildrop().StopRequested(), true);
            QCOMPARE(bridge.Window().State(), TForm2::WindowState::StopRequested);
            QVERIFY(bridge.Window().btnStopServer->isEnabled());
            QCOMPARE(bridge.Window().btnStopServer->text(), QStringLiteral("Stop Now"));
            QVERIFY(bridge.Serving());
        } else {
            QVERIFY(!bridge.Serving());
        }
        // The deferred stop comes from Timer1, a second after the first disconnect.
        QVERIFY(WaitUntil([&] { return crowd.finished == kClients && !bridge.Serving(); }, 120s));
    }

    for (int i = 0; i < kClients; ++i) {
        const QByteArray client = "client " + QByteArray::number(i) + ": ";
        QVERIFY2(downloaders[i].error.empty(), (client + downloaders[i].error.c_str()).constData());
        QVERIFY2(downloaders[i].sawEnd, client + "no end seen");
        QVERIFY2(downloaders[i].windDowns == (moment == StopMoment::WhileRetrieving ? 1 : 0),
                 client + QByteArray::number(downloaders[i].windDowns) + " wind-down answers");
    }
    VerifyDisconnectsBeforeTheStopLine(bridge.Log(), kClients);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(CountThreads() == threadsBefore, DescribeThreads().c_str());
    QVERIFY2(CountOpenFiles() - ListDescriptors(bridge) == filesBefore - listDescriptors,
             DescribeOpenFiles().c_str());
}

QTEST_MAIN(StopBridgeTest)
#include "stop_bridge_test.moc"

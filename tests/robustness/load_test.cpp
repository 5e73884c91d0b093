// 200 clients at once, each logged in and downloading 50 messages byte for byte before any of
// them quits: no error, and after Stop Bridge no thread or descriptor of the run is left.
#include <QtTest>

#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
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
using testsupport::ExpectedRetrReply;
using testsupport::GreetedSession;
using testsupport::Pop3Session;
using testsupport::WaitUntil;

using namespace std::chrono_literals;

constexpr int kClients = 200;
constexpr int kMessages = 50;
// Bounds each latch wait by itself, so one client may spend two of these limits waiting before it
// quits.
constexpr auto kPhaseLimit = 600s;

// A few KiB per message; odd files end their lines with LF alone, and some lines begin with ".".
std::vector<std::string> MessageLines(int file)
{
    std::vector<std::string> lines = {"From: load" + std::to_string(file) + "@example.invalid",
                                      "Subject: load test message " + std::to_string(file), ""};
    for (int line = 0; line < 40 + file; ++line) {
        std::string text = "line " + std::to_string(line) + " of message " + std::to_string(file) + " ";
        text.append(static_cast<std::size_t>(20 + (line * 7 + file) % 40), static_cast<char>('a' + line % 26));
        lines.push_back(line % 9 == 4 ? "." + text : text);
    }
    // A line that is a lone dot must arrive stuffed as "..", or the client would take it for the
    // end of the reply.
    lines.push_back(".");
    return lines;
}

// Only the line ends differ between odd and even files; the expected replies are built from
// MessageLines, so the ends on disk must not show in what a client receives.
std::string FileBytes(int file)
{
    const char* end = file % 2 ? "\n" : "\r\n";
    std::string bytes;
    for (const std::string& line : MessageLines(file)) bytes += line + end;
    return bytes;
}

std::string FileName(int file) { return "load" + std::to_string(file) + ".eml"; }

// Shared by reference among all client threads: the replies are const and so read without a lock,
// the rest are atomics and latches. It has to outlive the threads.
struct LoadRun {
    explicit LoadRun(std::map<int, std::string> replies) : expected(std::move(replies)) {}

    const std::map<int, std::string> expected;  // message number -> its whole RETR reply
    std::atomic<int> greeted{0};  // clients past their greeting, or failed before it
    DeadlineLatch loggedIn{kClients};
    DeadlineLatch downloaded{kClients};
    std::atomic<int> finished{0};
};

// Starts each client at another message and wraps round: index 49 fetches 50, then 1, 2 and so on
// up to 49. Returns the first failure, or an empty string when every reply matched.
std::string Download(Pop3Session& session, int index, const LoadRun& run)
{
    for (int i = 0; i < kMessages; ++i) {
        const int number = (index + i) % kMessages + 1;
        const std::string first = session.Command("RETR " + std::to_string(number));
        // A refusal is a single line with no closing dot, so reading on for the rest would wait
        // for data that does not come.
        if (!first.starts_with("+OK")) return "RETR " + std::to_string(number) + ": " + first;
        if (first + session.RestOfMultiLine() != run.expected.at(number))
            return "RETR " + std::to_string(number) + " sent other bytes";
    }
    return "";
}

// Every client passes both latches, also after a failure, so that no other client waits in vain.
std::string RunClient(int port, int index, LoadRun& run)
{
    // Empty means no failure so far; each later phase runs only while it is empty, so the first
    // failure is the one returned.
    std::string error;
    std::optional<Pop3Session> session;
    try {
        session.emplace(GreetedSession(port, kPhaseLimit, run.greeted));
        if (!session->LogInWithTheTestAccount()) error = "login refused";
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    // Counted outside the try block, so a login that threw counts too. No download starts until
    // all 200 have logged in or failed.
    run.loggedIn.CountDown();
    if (error.empty() && !run.loggedIn.WaitFor(kPhaseLimit)) error = "not every client logged in";
    try {
        if (error.empty()) error = Download(*session, index, run);
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    // Holds back QUIT until every client is through its downloads, which keeps the sessions open
    // side by side.
    run.downloaded.CountDown();
    if (error.empty() && !run.downloaded.WaitFor(kPhaseLimit)) error = "not every client downloaded";
    try {
        if (error.empty() &&
            session->Command("QUIT") != "+OK OL POP3 bridge signing off (maildrop empty)\r\n")
            error = "QUIT not answered";
        if (error.empty() && !session->Client().WaitClosed()) error = "not closed after QUIT";
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    return error;
}

}  // namespace

class LoadTest : public QObject {
    Q_OBJECT

private slots:
    void twoHundredClientsDownloadFiftyMessagesEach();
};

void LoadTest::twoHundredClientsDownloadFiftyMessagesEach()
{
    // Both ends of each connection belong to this process, hence two descriptors per client: 2 *
    // 200 + 200 = 600.
    const std::size_t neededFiles = 2 * kClients + 200;
    if (base::RaiseOpenFileLimit() < neededFiles) QSKIP("too few file descriptors");
    testsupport::TempDir folder;
    for (int file = 1; file <= kMessages; ++file) folder.Write(FileName(file), FileBytes(file));
    BridgeWindow bridge(folder.Path());
    std::map<int, std::string> expected;
    for (int file = 1; file <= kMessages; ++file) {
        // Keyed by the number the bridge gave the file, which need not be the number in its name.
        expected[bridge.NumberOf(FileName(file))] = ExpectedRetrReply(MessageLines(file));
    }
    LoadRun run(std::move(expected));
    // Must come before the counts below: whatever a first run leaves in place is then part of the
    // baseline and not taken for a leak.
    WarmUpRun(bridge);
    const std::size_t threadsBefore = CountThreads();
    const std::size_t filesBefore = CountOpenFiles();
    const std::size_t listDescriptors = ListDescriptors(bridge);

    const auto started = std::chrono::steady_clock::now();
    bridge.ClickStart();
    QVERIFY(bridge.Serving());
    // Sized before the threads start and never resized; each thread writes only its own element,
    // so no lock is needed.
    std::vector<std::string> errors(kClients);
    std::size_t threadsServing = 0;
    {
        // The block's end joins the threads, also when a failed QVERIFY returns early, so none
        // outlives the errors and the run it refers to.
        std::vector<std::jthread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&, i] {
                errors[i] = RunClient(bridge.Port(), i, run);
                ++run.finished;
            });
            // Connections come one after another: with the listen back-log of 15 a burst of
            // connects overflows the accept queue, and the system completes the overflowing ones
            // by SYN cookies that are then dropped, leaving clients that wait for a greeting that
            // never comes.
            QVERIFY(WaitUntil([&] { return run.greeted > i; }, 60s));
            // The peak is only printed at the end, not checked.
            threadsServing = std::max(threadsServing, CountThreads());
        }
        // Twice the limit, since a client may use up one limit at each of the two latches.
        QVERIFY(WaitUntil([&] { return run.finished == kClients; }, kPhaseLimit + kPhaseLimit));
    }
    const auto served = std::chrono::steady_clock::now() - started;
    // Waits for all 200 disconnect lines before stopping, so that Stop does not cut into sessions
    // still being closed.
    QVERIFY(bridge.WaitForLog(QStringLiteral("- disconnected"), kClients));
    bridge.ClickStop();
    QVERIFY(!bridge.Serving());

    for (int i = 0; i < kClients; ++i)
        QVERIFY2(errors[i].empty(), ("client " + std::to_string(i) + ": " + errors[i]).c_str());
    // 200 * 50 = 10000 retrievals, none lost or counted twice.
    QCOMPARE(bridge.Window().RetrievedCount.load(), kClients * kMessages);
    QVERIFY(!bridge.Log().contains(QStringLiteral("EMessage:")));
    QVERIFY2(CountThreads() == threadsBefore, DescribeThreads().c_str());
    // The list's own descriptors are taken off both sides, so a change in their number does not
    // count: 30 with 4 of the list's equals 32 with 6.
    QVERIFY2(CountOpenFiles() - ListDescriptors(bridge) == filesBefore - listDescriptors,
             DescribeOpenFiles().c_str());
    std::cout << kClients << " clients x " << kMessages << " messages in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(served).count()
              << " ms; threads " << threadsBefore << " -> up to " << threadsServing << " -> "
              << CountThreads() << ", descriptors " << filesBefore << " -> " << CountOpenFiles()
              << "\n";
}

QTEST_MAIN(LoadTest)
#include "load_test.moc"

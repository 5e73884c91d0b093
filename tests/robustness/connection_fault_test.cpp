// A client that goes away other than by QUIT, or stops reading: the bridge logs why, keeps serving,
// counts only what was sent, and a stop never waits on such a client for ever.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/status_bar.h"
#include "tests/robustness/process_resources.h"
#include "tests/robustness/warm_up_run.h"
#include "tests/support/bridge_window.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"

namespace robustness {
namespace {

using testsupport::BridgeWindow;
using testsupport::ExpectedRetrReply;
using testsupport::Pop3Session;
using testsupport::WaitUntil;

constexpr std::int64_t kLargeSize = std::int64_t{64} << 20;
constexpr std::int64_t kLargeLine = 64;  // 63 octets and LF
// Each line goes out with CR LF, and RETR adds one empty line.
constexpr std::int64_t kLargeExactSize = kLargeSize / kLargeLine * (kLargeLine + 1) + 2;
const std::vector<std::string> kSmallLines = {"Subject: small", "", "body"};

std::string LargeMessage()
{
    const std::string line = std::string(kLargeLine - 1, 'x') + "\n";
    std::string bytes;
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
void ExpectNextClientServed(BridgeWindow& bridge, int number)
{
    Pop3Session next(bridge.Port());
    EXPECT_TRUE(next.Greeting().starts_with("+OK POP3 Server Ready"));
    ASSERT_TRUE(next.LogInWithTheTestAccount());
    EXPECT_EQ(next.Retrieve(number),
              ExpectedRetrReply(kSmallLines));
    EXPECT_EQ(next.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");
    EXPECT_TRUE(next.Client().WaitClosed());
}

TEST(ConnectionFault, ResetDuringLargeRetrieval)
{
    testsupport::TempDir folder;
    folder.Write("large.eml", LargeMessage());
    folder.Write("small.eml", SmallMessage());
    BridgeWindow bridge(folder.Path());
    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    const int large = bridge.NumberOf("large.eml");
    {
        Pop3Session client(bridge.Port());
        ASSERT_TRUE(client.LogInWithTheTestAccount());
        ASSERT_EQ(client.Command("RETR " + std::to_string(large)),
                  "+OK " + std::to_string(kLargeExactSize) + " octets\r\n");
        client.Client().ReadBytes(std::size_t{1} << 20);
        client.Client().Reset();
    }
    ASSERT_TRUE(bridge.WaitForLog("EMessage: "));

    // The reset meets the server's write either as a reset or, when it comes between two sends,
    // as a write to a closed connection.
    const QRegularExpression failureTail(
        QStringLiteral("\\[RETR\\] Retrieving message #%1 \\[%2\\]\r\n- disconnected\r\n\r\n"
                       "EMessage: Socket Error # (104\r\nConnection reset by peer|32\r\nBroken pipe)$")
            .arg(large)
            .arg(kLargeExactSize));
    EXPECT_TRUE(failureTail.match(bridge.Log()).hasMatch()) << bridge.Log().right(300).toStdString();
    EXPECT_EQ(bridge.Window().RetrievedCount.load(), 0);
    EXPECT_TRUE(bridge.Serving());

    ExpectNextClientServed(bridge, bridge.NumberOf("small.eml"));
    EXPECT_TRUE(WaitUntil([&] { return bridge.Window().RetrievedCount.load() == 1; }));
    bridge.ClickStop();
}

// A client that asks for a large message and then reads nothing holds its connection thread in a
// blocked write. Stop Bridge can only defer the stop then; closing the window must still end it.
TEST(ConnectionFault, StalledClientDuringLargeRetrievalThenWindowClosed)
{
    testsupport::TempDir folder;
    folder.Write("large.eml", LargeMessage());
    BridgeWindow bridge(folder.Path());
    WarmUpRun(bridge);
    const std::size_t threadsBefore = CountThreads();
    const std::size_t filesBefore = CountOpenFiles();
    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    {
        Pop3Session client(bridge.Port());
        ASSERT_TRUE(client.LogInWithTheTestAccount());
        client.Client().Send("RETR 1\r\n");
        ASSERT_TRUE(bridge.WaitForLog(
            QStringLiteral("[RETR] Retrieving message #1 [%1]").arg(kLargeExactSize)));

        bridge.ClickStop();
        EXPECT_TRUE(bridge.Serving());
        EXPECT_EQ(bridge.Window().Maildrop().StopRequested(), true);
        bridge.Window().close();
        EXPECT_FALSE(bridge.Serving());
        // What the system had buffered still arrives, then the end.
        EXPECT_TRUE(client.Client().WaitClosed());
    }
    EXPECT_EQ(CountThreads(), threadsBefore) << DescribeThreads();
    EXPECT_EQ(CountOpenFiles(), filesBefore) << DescribeOpenFiles();
}

enum class PendingStopEnd { StopLimitPasses, StopNowPressed };

const char* NameOf(PendingStopEnd end)
{
    return end == PendingStopEnd::StopLimitPasses ? "StopLimitPasses" : "StopNowPressed";
}

void PrintTo(PendingStopEnd end, std::ostream* out) { *out << NameOf(end); }

class StopWhileAClientStalls : public testing::TestWithParam<PendingStopEnd> {};

// A stop waits for the downloading client, but not for ever: the stop limit ends it, and so does
// Stop Now, pressed while it waits.
TEST_P(StopWhileAClientStalls, EndsWithoutTheClientsDisconnect)
{
    const bool byTimer = GetParam() == PendingStopEnd::StopLimitPasses;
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
    ASSERT_TRUE(bridge.Serving());
    {
        Pop3Session client(bridge.Port());
        ASSERT_TRUE(client.LogInWithTheTestAccount());
        client.Client().Send("RETR 1\r\n");
        ASSERT_TRUE(bridge.WaitForLog(
            QStringLiteral("[RETR] Retrieving message #1 [%1]").arg(kLargeExactSize)));

        bridge.ClickStop();
        EXPECT_TRUE(bridge.Serving());
        EXPECT_EQ(window.State(), TForm2::WindowState::StopRequested);
        EXPECT_TRUE(window.Maildrop().StopRequested());
        EXPECT_TRUE(window.btnStopServer->isEnabled());
        EXPECT_EQ(window.btnStopServer->text(), QStringLiteral("Stop Now"));
        EXPECT_FALSE(window.btnStartServer->isEnabled());
        EXPECT_EQ(bridge.PanelText(app::ProgressLabelPanel), QStringLiteral("  Stopping…"));
        EXPECT_TRUE(window.StopLimitTimer->isActive());

        if (byTimer) {
            EXPECT_TRUE(WaitUntil([&] { return !bridge.Serving(); }, std::chrono::seconds(30)));
        } else {
            bridge.ClickStop();
            EXPECT_FALSE(bridge.Serving());
        }
        EXPECT_EQ(window.State(), TForm2::WindowState::Idle);
        EXPECT_FALSE(window.btnStopServer->isEnabled());
        EXPECT_EQ(window.btnStopServer->text(), QStringLiteral("Stop Bridge"));
        EXPECT_TRUE(window.btnStartServer->isEnabled());
        EXPECT_TRUE(bridge.Log().contains(QStringLiteral("] MAILFERRY STOPPED")));
        // What the system had buffered still arrives, then the end.
        EXPECT_TRUE(client.Client().WaitClosed());
    }
    EXPECT_EQ(CountThreads(), threadsBefore) << DescribeThreads();
    EXPECT_EQ(CountOpenFiles(), filesBefore) << DescribeOpenFiles();
}

INSTANTIATE_TEST_SUITE_P(Ends, StopWhileAClientStalls,
                         testing::Values(PendingStopEnd::StopLimitPasses,
                                         PendingStopEnd::StopNowPressed),
                         [](const testing::TestParamInfo<PendingStopEnd>& info) {
                             return std::string(NameOf(info.param));
                         });

struct LeavingCase {
    const char* name;
    std::vector<std::string> commands;  // answered one by one before the client leaves
    std::string unfinished;             // sent without a line end just before it leaves
    std::function<void(testsupport::LoopbackClient&)> leave;
};

void PrintTo(const LeavingCase& leaving, std::ostream* out) { *out << leaving.name; }

class CloseWithoutQuit : public testing::TestWithParam<LeavingCase> {};

TEST_P(CloseWithoutQuit, LogsClosedGracefullyWithNoLineBreakAfterIt)
{
    testsupport::TempDir folder;
    folder.Write("small.eml", SmallMessage());
    BridgeWindow bridge(folder.Path());
    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    {
        Pop3Session client(bridge.Port());
        for (const std::string& command : GetParam().commands)
            ASSERT_TRUE(client.Command(command).starts_with("+OK")) << command;
        if (!GetParam().unfinished.empty()) client.Client().Send(GetParam().unfinished);
        GetParam().leave(client.Client());
    }
    ASSERT_TRUE(bridge.WaitForLog("EMessage: "));
    EXPECT_TRUE(bridge.Log().endsWith(
        QStringLiteral("- disconnected\r\n\r\nEMessage: Connection Closed Gracefully.")))
        << bridge.Log().toStdString();

    // The next line the log gets starts on a line of its own.
    Pop3Session next(bridge.Port());
    ASSERT_TRUE(bridge.WaitForLog("- connected", 2));
    EXPECT_TRUE(bridge.Log().contains(QRegularExpression(
        QStringLiteral("EMessage: Connection Closed Gracefully\\.\r\n- connected from 127\\.0\\.0\\.1:\\d+$"))))
        << bridge.Log().toStdString();
    EXPECT_TRUE(bridge.Serving());
    bridge.ClickStop();
}

const std::string kUserLine = "USER " + testsupport::kUser.toStdString();
const std::string kPassLine = "PASS " + testsupport::kPassword.toStdString();
// The password line cut short.
const std::string kPartOfPassLine = "PASS " + testsupport::kPassword.left(5).toStdString();

void CloseSocket(testsupport::LoopbackClient& client) { client.Close(); }
// The server reads the end, closes, and the client sees it.
void ShutDownWriting(testsupport::LoopbackClient& client)
{
    client.ShutdownWrite();
    EXPECT_TRUE(client.WaitClosed());
}

INSTANTIATE_TEST_SUITE_P(
    Clients, CloseWithoutQuit,
    testing::Values(
        LeavingCase{"RightAfterTheGreeting", {}, "", CloseSocket},
        LeavingCase{"LoggedIn", {kUserLine, kPassLine, "STAT"}, "", CloseSocket},
        LeavingCase{"InTheMiddleOfACommandLine", {kUserLine}, kPartOfPassLine, CloseSocket},
        LeavingCase{"ShuttingDownItsWritingSide", {kUserLine, kPassLine, "NOOP"}, "",
                    ShutDownWriting}),
    [](const testing::TestParamInfo<LeavingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace robustness

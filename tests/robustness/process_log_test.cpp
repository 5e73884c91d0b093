// What clients do adds to the process log and never wipes it: the record of the run stays.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/bridge_window.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"

namespace robustness {
namespace {

using testsupport::BridgeWindow;
using testsupport::CountOf;
using testsupport::Pop3Session;

TEST(ProcessLog, RsetAddsItsLineAndKeepsTheRestOfTheLog)
{
    testsupport::TempDir folder;
    folder.Write("a.eml", "Subject: a\r\n\r\nbody\r\n");
    BridgeWindow bridge(folder.Path());
    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    for (int client = 1; client <= 2; ++client) {
        Pop3Session session(bridge.Port());
        ASSERT_TRUE(session.LogInWithTheTestAccount());
        EXPECT_TRUE(session.Command("STAT").starts_with("+OK"));
        EXPECT_TRUE(session.Command("RSET").starts_with("+OK"));
        EXPECT_EQ(session.Command("QUIT"), "+OK OL POP3 bridge signing off (maildrop empty)\r\n");
        ASSERT_TRUE(bridge.WaitForLog(QStringLiteral("- disconnected"), client));
    }

    const QString log = bridge.Log();
    const QString started = QStringLiteral("] MAILFERRY STARTED POP3 at Port:%1").arg(bridge.Port());
    EXPECT_TRUE(log.contains(started)) << log.toStdString();
    EXPECT_EQ(CountOf(log, QStringLiteral(">>>RESET")), 2);
    EXPECT_EQ(CountOf(log, QStringLiteral("- connected")), 2);
    EXPECT_EQ(CountOf(log, QStringLiteral("[STAT]")), 2);
    // The second client's lines follow the first's RSET.
    EXPECT_LT(log.indexOf(QStringLiteral(">>>RESET")), log.lastIndexOf(QStringLiteral("[STAT]")));
    EXPECT_TRUE(log.contains(QStringLiteral("[STAT]\r\n+OK 1 ")));
    bridge.ClickStop();
}

}  // namespace
}  // namespace robustness

// Password guessing: the reply to a failed PASS or APOP waits on that connection only, the fifth
// failure closes the connection, and each failure is reported with the user name and the address.

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "base/socket_address.h"
#include "tests/pop3/test_maildrop.h"

namespace enginetest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::LoopbackClient;

const std::string WrongPassword = "-ERR Wrong user or password\r\n";

// Every OnLoginFailed as "<user> from <address>".
class LoginFailures : public ::testing::Test {
protected:
    LoginFailures()
    {
        maildrop.server.OnLoginFailed = [this](pop3::TIdPOP3ServerContext& context,
                                               const std::string& userName) {
            std::lock_guard lock(mutex_);
            reports_.push_back(userName + " from " + context.PeerAddressText());
        };
        maildrop.Activate();
    }

    std::vector<std::string> Reports()
    {
        std::lock_guard lock(mutex_);
        return reports_;
    }

    // A failure is reported before its reply's wait.
    bool WaitForReport()
    {
        for (int i = 0; i < 6000 && Reports().empty(); ++i) std::this_thread::sleep_for(10ms);
        return !Reports().empty();
    }

    static std::string AddressOf(const LoopbackClient& client)
    {
        return base::SocketAddress::LocalOf(client.Socket()).Text();
    }

    static bool HasBytesWaiting(const LoopbackClient& client)
    {
        pollfd waiting{client.Descriptor(), POLLIN, 0};
        return ::poll(&waiting, 1, 0) > 0;
    }

    TestMaildrop maildrop;

private:
    std::mutex mutex_;
    std::vector<std::string> reports_;  // guarded by mutex_
};

// The guesser's wait outlasts the test, so that it still waits however slowly the other client is
// served; deactivation ends it.
TEST_F(LoginFailures, FailedPassReplyWaitsOnItsConnectionWhileOthersAreServed)
{
    maildrop.server.SetLoginFailureDelay(std::chrono::hours(1));
    LoopbackClient guesser = maildrop.Connect();
    LoopbackClient other = maildrop.Connect();
    guesser.Send("USER alice\r\n");
    ASSERT_EQ(guesser.ReadLine(), "+OK Password required\r\n");

    guesser.Send("PASS wrong\r\n");
    ASSERT_TRUE(WaitForReport());
    // While the guesser waits, another client logs in and is answered.
    EXPECT_EQ(Ask(other, "USER alice"), "+OK Password required\r\n");
    EXPECT_EQ(Ask(other, "PASS " + std::string(kPassword)), "+OK Login OK\r\n");
    EXPECT_EQ(Ask(other, "NOOP"), "+OK\r\n");
    EXPECT_FALSE(HasBytesWaiting(guesser));
    EXPECT_EQ(Reports(), std::vector<std::string>{"alice from " + AddressOf(guesser)});
    maildrop.Deactivate();
    EXPECT_EQ(guesser.ReadUntilClosed(), "");
}

TEST_F(LoginFailures, FailedPassReplyComesOnlyAfterTheDelay)
{
    constexpr auto delay = 1500ms;
    maildrop.server.SetLoginFailureDelay(delay);
    LoopbackClient guesser = maildrop.Connect();
    guesser.Send("USER alice\r\n");
    ASSERT_EQ(guesser.ReadLine(), "+OK Password required\r\n");
    const Clock::time_point sent = Clock::now();
    guesser.Send("PASS wrong\r\n");
    EXPECT_EQ(guesser.ReadLine(), WrongPassword);
    EXPECT_GE(Clock::now() - sent, delay);
}

TEST_F(LoginFailures, FifthFailureClosesTheConnectionAfterItsReply)
{
    LoopbackClient client = maildrop.Connect();
    const std::string digest = "0123456789abcdef0123456789abcdef";
    ExpectExchanges(client, {
        {"USER alice", "+OK Password required\r\n"},
        {"PASS one", WrongPassword},
        {"PASS two", WrongPassword},
        {"APOP alice " + digest, "-ERR Login failed\r\n"},
        {"APOP mallory " + digest, "-ERR Unknown mailbox\r\n"},
        {"NOOP", "+OK\r\n"},  // four failures: still open
    });
    client.Send("PASS five\r\nNOOP\r\n");
    EXPECT_EQ(client.ReadUntilClosed(), WrongPassword);
    const std::string from = " from " + AddressOf(client);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"alice" + from, "alice" + from, "alice" + from,
                                                   "mallory" + from, "alice" + from}));
}

TEST_F(LoginFailures, FailuresCountPerConnection)
{
    for (int i = 0; i < 3; ++i) {
        LoopbackClient client = maildrop.Connect();
        ExpectExchanges(client, {{"USER alice", "+OK Password required\r\n"},
                                 {"PASS a", WrongPassword},
                                 {"PASS b", WrongPassword},
                                 {"PASS " + std::string(kPassword), "+OK Login OK\r\n"},
                                 {"STAT", "+OK 2 60\r\n"}});
    }
    EXPECT_EQ(Reports().size(), 6u);
}

TEST_F(LoginFailures, DeactivationEndsAWaitAtOnce)
{
    maildrop.server.SetLoginFailureDelay(std::chrono::hours(1));
    LoopbackClient client = maildrop.Connect();
    client.Send("PASS wrong\r\n");
    ASSERT_TRUE(WaitForReport());
    ASSERT_EQ(Reports().size(), 1u);
    maildrop.Deactivate();  // returns only once the waiting connection has ended
    EXPECT_EQ(client.ReadUntilClosed(), "");
}

}  // namespace
}  // namespace enginetest

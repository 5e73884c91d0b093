// What a client that holds on to a connection meets, over IMAP and POP3 on real sockets: a
// client that stops reading is closed after the short inactivity limit whether or not it logged
// in, a logged-in or idling client may stay silent longer than one waiting for a login, and
// password checks from one address over both services at once are taken in turn at a bounded pace
// while the right password still gets in.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imap/server.h"
#include "source/mail_file.h"
#include "tests/imap/imap_fixture.h"
#include "tests/pop3/test_maildrop.h"
#include "tests/support/loopback_client.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBigMessageSize = std::size_t{32} << 20;

// Far more than the system buffers between a server and a client that does not read.
std::string BigMessage()
{
    std::string bytes = "Subject: big\r\n\r\n";
    const std::string line = std::string(78, 'x') + "\r\n";
    while (bytes.size() < kBigMessageSize) bytes += line;
    return bytes;
}

// Failures as the server's OnException names them, from any thread.
class FailureLog {
public:
    void Add(const std::string& what)
    {
        std::lock_guard lock(mutex_);
        failures_.push_back(what);
    }
    std::size_t Count(const std::string& what) const
    {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count(failures_.begin(), failures_.end(), what));
    }
    // The failure is raised after the socket closed: waits for it, at most 10 s.
    bool WaitFor(const std::string& what) const
    {
        for (int i = 0; i < 1000 && Count(what) == 0; ++i) std::this_thread::sleep_for(10ms);
        return Count(what) > 0;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> failures_;  // guarded by mutex_
};

// An IMAP server of one mailbox holding one big message, its inactivity limits set short: before
// a login (and for writes) limit, after one afterLogin.
class ShortLimits {
public:
    ShortLimits(std::chrono::milliseconds limit, std::chrono::milliseconds afterLogin)
    {
        const std::string bytes = BigMessage();
        auto source = std::make_shared<source::MailFileSource>(folder_.Write("big.eml", bytes));
        std::vector<source::MessageEntry> entries{
            {source, static_cast<std::int64_t>(bytes.size() + 2), "id-big"}};
        server.SetMailboxes(imap::MailboxesOf(entries));
        server.CheckLogin = [](const std::string& user, const std::string& password) {
            return user == imaptest::kUser && password == imaptest::kPassword;
        };
        server.OnException = [this](net::TIdContext&, const std::exception& error) {
            failures.Add(error.what());
        };
        server.SetIdleTimeout(limit);
        server.SetAuthenticatedIdleTimeout(afterLogin);
        server.SetLoopbackOnly(true);
        server.SetDefaultPort(testsupport::FreePort());
        server.SetActive(true);
    }
    ~ShortLimits() { server.SetActive(false); }

    int Port() const { return server.DefaultPort(); }

    imap::ImapServer server;
    FailureLog failures;

private:
    testsupport::TempDir folder_;
};

struct StallCase {
    const char* name;
    bool logIn;
    std::string repeated;  // sent again and again, no reply read
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class StalledWrite : public ::testing::TestWithParam<StallCase> {};

// The limit after a login is long; a write that makes no progress still ends after the short one.
TEST_P(StalledWrite, ImapClientThatSendsAndNeverReadsIsClosedAfterTheShortLimit)
{
    const StallCase& c = GetParam();
    ShortLimits imap(300ms, 1h);
    imaptest::Session session(imap.Port());
    if (c.logIn) {
        session.Login();
        ASSERT_TRUE(session.Command("s", "SELECT INBOX").find("s OK") != std::string::npos);
    }
    const std::string timedOut = "Write timed out.";
    EXPECT_TRUE(session.Client().SendWithoutReading(
        c.repeated, [&] { return imap.failures.Count(timedOut) > 0; }));
    imap.server.SetActive(false);
    EXPECT_EQ(imap.failures.Count(timedOut), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Imap, StalledWrite,
    ::testing::Values(StallCase{"BeforeLogin", false, "a CAPABILITY\r\n"},
                      StallCase{"AfterLoginInAFetch", true, "f FETCH 1 BODY.PEEK[]\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The silent client waiting for a login is closed after the short limit; by then the logged-in
// one and the idling one have been silent longer, and are still served.
TEST(ImapInactivity, LoggedInAndIdlingClientsOutlastTheLimitBeforeLogin)
{
    ShortLimits imap(300ms, 1h);
    imaptest::Session silent(imap.Port());
    silent.Login();
    imaptest::Session idling(imap.Port());
    idling.Login();
    EXPECT_EQ(idling.Send("i IDLE\r\n", "+"), "+ idling\r\n");

    testsupport::LoopbackClient waiting(imap.Port());
    EXPECT_TRUE(waiting.ReadLine().starts_with("* OK "));
    EXPECT_TRUE(waiting.WaitClosed());
    EXPECT_TRUE(imap.failures.WaitFor("Read timed out."));

    EXPECT_EQ(idling.Send("DONE\r\n", "i"), "i OK IDLE terminated\r\n");
    EXPECT_TRUE(silent.Command("n", "NOOP").starts_with("n OK"));
}

TEST(Pop3Inactivity, ClientThatSendsAndNeverReadsBeforeLoginIsClosedAfterTheLimit)
{
    enginetest::TestMaildrop maildrop;
    maildrop.server.SetIdleTimeout(300ms);
    maildrop.Activate();
    testsupport::LoopbackClient client = maildrop.Connect();
    const auto reported = [&] {
        return !maildrop.EventsStartingWith("exception: Write timed out.").empty();
    };
    EXPECT_TRUE(client.SendWithoutReading("CAPA\r\n", reported));
    maildrop.Deactivate();
    EXPECT_EQ(maildrop.EventsStartingWith("exception: ").size(), 1u);
}

// Guessers on POP3 and IMAP at once from this computer, every connection failing as fast as it is
// answered, share one limiter; meanwhile the right password gets in on each service.
TEST(LoginPace, ParallelWrongPasswordsOverBothServicesAreTakenInTurnAtTheLimitersPace)
{
    constexpr auto afterFailure = 50ms;
    constexpr auto slowed = 200ms;
    constexpr std::size_t slowAfter = 10;
    constexpr int guessersPerService = 3;
    auto logins = std::make_shared<net::LoginLimiter>(net::LoginLimiter::Pace{
        .AfterFailure = afterFailure, .Slowed = slowed, .SlowAfter = slowAfter, .Window = 1min});
    std::mutex mutex;
    std::vector<std::string> slowedReports;  // guarded by mutex
    logins->OnSlowed = [&](const std::string& address, std::size_t failures) {
        std::lock_guard lock(mutex);
        slowedReports.push_back(address + " after " + std::to_string(failures));
    };
    std::atomic<int> failures{0};

    enginetest::TestMaildrop pop3;
    pop3.server.SetLogins(logins);
    pop3.server.OnLoginFailed = [&](pop3::TIdPOP3ServerContext&, const std::string&) { ++failures; };
    pop3.Activate();
    imap::ImapServer imap;
    imap.SetLogins(logins);
    imap.SetLoginFailureDelay(0ms);
    imap.CheckLogin = [](const std::string& user, const std::string& password) {
        return user == imaptest::kUser && password == imaptest::kPassword;
    };
    imap.OnLoginFailed = [&](const std::string&, const std::string&) { ++failures; };
    imap.SetLoopbackOnly(true);
    imap.SetDefaultPort(testsupport::FreePort());
    imap.SetActive(true);

    std::atomic<int> closedAfterFifth{0};
    std::vector<std::thread> guessers;
    const Clock::time_point started = Clock::now();
    for (int i = 0; i < guessersPerService; ++i) {
        guessers.emplace_back([&] {
            testsupport::LoopbackClient client = pop3.Connect();
            enginetest::Ask(client, "USER " + enginetest::kUser);
            for (int n = 0; n < pop3::TIdPOP3Server::MaxFailedLogins; ++n) enginetest::Ask(client, "PASS wrong");
            if (client.WaitClosed()) ++closedAfterFifth;
        });
        guessers.emplace_back([&] {
            imaptest::Session session(imap.DefaultPort());
            for (int n = 0; n < imap::ImapServer::MaxFailedLogins; ++n) session.Command("g", "LOGIN archive wrong");
            if (session.Client().WaitClosed()) ++closedAfterFifth;
        });
    }
    // The right passwords, asked for while the guessers fail, each wait for their turn only.
    while (failures < 3) std::this_thread::sleep_for(1ms);
    testsupport::LoopbackClient rightPop3 = pop3.Connect();
    EXPECT_EQ(enginetest::Ask(rightPop3, "USER " + enginetest::kUser), "+OK Password required\r\n");
    EXPECT_EQ(enginetest::Ask(rightPop3, "PASS " + enginetest::kPassword), "+OK Login OK\r\n");
    imaptest::Session rightImap(imap.DefaultPort());
    EXPECT_NO_THROW(rightImap.Login());
    const int failuresWhenRightOnesGotIn = failures;
    for (std::thread& guesser : guessers) guesser.join();
    const auto elapsed = Clock::now() - started;

    constexpr int expected = 2 * guessersPerService * pop3::TIdPOP3Server::MaxFailedLogins;
    EXPECT_EQ(failures, expected);
    EXPECT_EQ(closedAfterFifth, 2 * guessersPerService);
    EXPECT_LT(failuresWhenRightOnesGotIn, expected);
    // Each check begins only after the pace since the failure before it: the first slowAfter
    // failures at most one per afterFailure, every later one at most one per slowed.
    EXPECT_LE(failures, 1 + elapsed / afterFailure) << std::chrono::duration<double>(elapsed).count();
    EXPECT_LE(failures, static_cast<int>(slowAfter) + 1 + elapsed / slowed)
        << std::chrono::duration<double>(elapsed).count();
    imap.SetActive(false);
    pop3.Deactivate();
    std::lock_guard lock(mutex);
    EXPECT_EQ(slowedReports, std::vector<std::string>{"localhost after 10"});
}

}  // namespace

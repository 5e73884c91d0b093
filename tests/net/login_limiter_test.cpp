// The limiter's turns: a failure holds back the next check of the same address (every loopback
// address being one), not another address's; a wait that is stopped ends without a turn, and a
// turn given up lets the next one in.

#include "net/login_limiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

namespace {

using namespace std::chrono_literals;

base::SocketAddress At(const char* host) { return base::SocketAddress::FromHost(host, 40000); }

// Waits for host's turn on another thread until the test stops it; whether a turn came.
bool GotTurnBeforeStop(net::LoginLimiter& limiter, const char* host)
{
    std::stop_source stop;
    bool got = false;
    std::thread waiting([&] { got = static_cast<bool>(limiter.WaitForTurn(At(host), stop.get_token())); });
    stop.request_stop();
    waiting.join();
    return got;
}

TEST(LoginLimiter, FailureHoldsBackItsAddressOnlyAndLoopbackAddressesAreOne)
{
    net::LoginLimiter limiter({.AfterFailure = 1h, .Slowed = 1h, .SlowAfter = 10, .Window = 1min});
    limiter.WaitForTurn(At("127.0.0.1"), {}).Failed();
    limiter.WaitForTurn(At("192.0.2.7"), {}).Failed();

    for (const char* sameAddress : {"127.0.0.1", "::1", "127.0.0.2", "192.0.2.7"})
        EXPECT_FALSE(GotTurnBeforeStop(limiter, sameAddress)) << sameAddress;
    for (const char* otherAddress : {"192.0.2.8", "2001:db8::7"}) {
        net::LoginLimiter::Turn turn = limiter.WaitForTurn(At(otherAddress), {});
        EXPECT_TRUE(turn) << otherAddress;
        turn.Succeeded();
        // A success holds nothing back.
        EXPECT_TRUE(limiter.WaitForTurn(At(otherAddress), {})) << otherAddress;
    }
}

TEST(LoginLimiter, ChecksOfOneAddressRunOneAtATime)
{
    net::LoginLimiter limiter({.AfterFailure = 0ms, .Slowed = 0ms, .SlowAfter = 10, .Window = 1min});
    net::LoginLimiter::Turn first = limiter.WaitForTurn(At("192.0.2.7"), {});
    ASSERT_TRUE(first);
    EXPECT_FALSE(GotTurnBeforeStop(limiter, "192.0.2.7"));
    // The stopped wait left the line: the next check waits for the first one only.
    std::stop_source never;
    bool second = false;
    std::thread waiting([&] { second = static_cast<bool>(limiter.WaitForTurn(At("192.0.2.7"), never.get_token())); });
    first.Succeeded();
    waiting.join();
    EXPECT_TRUE(second);
}

TEST(LoginLimiter, SlowingIsReportedOncePerAddress)
{
    net::LoginLimiter limiter({.AfterFailure = 0ms, .Slowed = 0ms, .SlowAfter = 3, .Window = 1h});
    std::vector<std::string> reports;
    limiter.OnSlowed = [&](const std::string& address, std::size_t failures) {
        reports.push_back(address + " " + std::to_string(failures));
    };
    for (int i = 0; i < 6; ++i) limiter.WaitForTurn(At("::1"), {}).Failed();
    for (int i = 0; i < 3; ++i) limiter.WaitForTurn(At("192.0.2.7"), {}).Failed();
    EXPECT_EQ(reports, (std::vector<std::string>{"localhost 3", "192.0.2.7 3"}));
}

}  // namespace

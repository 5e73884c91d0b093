#include "pop3/apop.h"

#include <gtest/gtest.h>

namespace pop3 {
namespace {

TEST(APOPDigest, IsLowerCaseHexOfChallengeAndPassword)
{
    const struct {
        std::string challenge, password, digest;
    } cases[] = {
        // The worked example of the APOP command's definition.
        {"<1896.697170952@dbc.mtview.ca.us>", "tanstaaf", "c4c9334bac560ecc979e58001b3e22fb"},
        {"", "", "d41d8cd98f00b204e9800998ecf8427e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(APOPDigest(c.challenge, c.password), c.digest);
    }
    // Characters above 0x7F count as "?": one per UTF-16 unit, two for U+1F600.
    EXPECT_EQ(APOPDigest("<1.2@h>", "p\xC3\xA4ss"), APOPDigest("<1.2@h>", "p?ss"));
    EXPECT_EQ(APOPDigest("<1.2@h>", "\xF0\x9F\x98\x80"), APOPDigest("<1.2@h>", "??"));
    EXPECT_EQ(APOPDigest("<1.2@h\xC3\xA9>", "x"), APOPDigest("<1.2@h?>", "x"));
    EXPECT_NE(APOPDigest("<1.2@h>", "\xF0\x9F\x98\x80"), APOPDigest("<1.2@h>", "?"));
}

TEST(ChallengeClockNumber, ExchangesTheHalvesAndTakesTheAbsoluteValue)
{
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {0, 0},
        {1, 1ULL << 32},
        {0x00000001'00000000ULL, 1},
        {0x12345678'0ABCDEF0ULL, 0x0ABCDEF0'12345678ULL},
        // High bit set after the exchange: negative, so its magnitude.
        {0x00000000'FFFFFFFFULL, 0x00000001'00000000ULL},
        {0x00000001'80000000ULL, 0x7FFFFFFF'FFFFFFFFULL},
        // The most negative value has no signed absolute value.
        {0x00000000'80000000ULL, 0x80000000'00000000ULL},
    };
    for (const auto& [ticks, expected] : cases) {
        SCOPED_TRACE(ticks);
        EXPECT_EQ(ChallengeClockNumber(ticks), expected);
    }
}

TEST(FileTimeTicks, CountsFrom1601)
{
    EXPECT_EQ(FileTimeTicks(std::chrono::system_clock::time_point{}), 116444736000000000ULL);
    EXPECT_EQ(FileTimeTicks(std::chrono::system_clock::time_point{} + std::chrono::seconds(1)),
              116444736000000000ULL + 10'000'000ULL);
}

TEST(MakeAPOPChallenge, HasTheGreetingForm)
{
    EXPECT_EQ(MakeAPOPChallenge(1896, 9223372036854775808ULL, "host.example"),
              "<1896.9223372036854775808@host.example>");
}

}  // namespace
}  // namespace pop3

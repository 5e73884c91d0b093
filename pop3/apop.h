#pragma once
// The APOP challenge sent with the greeting, and the digest by which a client proves that it knows
// the password without sending it. Pure functions and system look-ups; any thread.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace pop3 {

// 100-nanosecond intervals since 1601-01-01 UTC.
std::uint64_t FileTimeTicks(std::chrono::system_clock::time_point time);

// The clock number of the challenge: the ticks with their 32-bit halves exchanged, read as signed,
// as its absolute value (which for the most negative value only fits unsigned).
std::uint64_t ChallengeClockNumber(std::uint64_t fileTimeTicks);

// "<" pid "." clock "@" host ">"
std::string MakeAPOPChallenge(std::uint64_t processId, std::uint64_t clockNumber,
                              std::string_view hostName);

// MD5 of challenge and password, each character as one byte ("?" above 0x7F, one per UTF-16
// unit), as 32 lower-case hexadecimal digits.
std::string APOPDigest(std::string_view challenge, std::string_view password);

}  // namespace pop3

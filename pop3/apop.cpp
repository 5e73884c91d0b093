/*
 * Makes the challenge text of APOP and the digest that answers it. FileTimeTicks turns a time into
 * a tick count, ChallengeClockNumber rearranges such a count into a clock number,
 * MakeAPOPChallenge puts that number into the text, and APOPDigest hashes the text together with
 * the password. The functions share no state.
 */
#include "pop3/apop.h"

#include <openssl/evp.h>
#include <memory>

#include "net/errors.h"
#include "net/text_encoding.h"

namespace pop3 {
namespace {

// 11,644,473,600 seconds lie between the two dates, times 10,000,000 ticks a second.
constexpr std::uint64_t TicksFrom1601To1970 = 116444736000000000ULL;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string LowerHex(const unsigned char* bytes, unsigned int length)
{
    constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}

}  // namespace

// A time before 1970 has a negative count, yet the unsigned addition wraps to the right sum: one
// second before gives 116444735990000000.
std::uint64_t FileTimeTicks(std::chrono::system_clock::time_point time)
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto sinceUnixEpoch = std::chrono::duration_cast<Ticks>(time.time_since_epoch());
    return TicksFrom1601To1970 + static_cast<std::uint64_t>(sinceUnixEpoch.count());
}

// Ticks of 0x0000000180000000 become 0x8000000000000001, which is negative as signed, and so give
// 0x7FFFFFFFFFFFFFFF. Subtracting in unsigned arithmetic avoids the overflow that negating the
// most negative signed value would cause.
std::uint64_t ChallengeClockNumber(std::uint64_t fileTimeTicks)
{
    const std::uint64_t exchanged = (fileTimeTicks << 32) | (fileTimeTicks >> 32);
    const auto asSigned = static_cast<std::int64_t>(exchanged);
    return asSigned < 0 ? std::uint64_t{0} - exchanged : exchanged;
}

std::string MakeAPOPChallenge(std::uint64_t processId, std::uint64_t clockNumber,
                              std::string_view hostName)
{
    return "<" + std::to_string(processId) + "." + std::to_string(clockNumber) + "@" +
           std::string(hostName) + ">";
}

std::string APOPDigest(std::string_view challenge, std::string_view password)
{
    // The password follows the challenge with no separator, and the challenge must be the exact
    // text sent, angle brackets included.
    std::string input = net::EncodeAscii7(challenge);
    net::AppendAscii7(input, password);

    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), input.data(), input.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw net::EIdException("MD5 digest failed");
    // MD5 sets length to 16, which gives the 32 digits.
    return LowerHex(digest, length);
}

}  // namespace pop3

/*
 * Checks the bridge account's user name and password for characters a client can send, and
 * compares a given password with the stored one.
 */
#include "app/bridge_account.h"

#include <algorithm>

namespace app {
namespace {

bool IsPrintableAsciiWord(const std::string& text)
{
    // Accepts '!' (0x21) to '~' (0x7E). Bytes from 0x80 up fail whether char is signed or not. An
    // empty text passes, so emptiness needs its own check.
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

}  // namespace

bool BridgeAccount::IsSendable() const
{
    return IsPrintableAsciiWord(UserName) && IsPrintableAsciiWord(Password);
}

bool BridgeAccount::PasswordMatches(const std::string& candidate) const
{
    const std::size_t length = std::max(Password.size(), candidate.size());
    // Differing lengths count as a difference from the start. Missing bytes read as 0 below, so
    // otherwise "ab" would match "ab" followed by a zero byte.
    unsigned difference = Password.size() == candidate.size() ? 0U : 1U;
    for (std::size_t i = 0; i < length; ++i) {
        const auto expected = i < Password.size() ? static_cast<unsigned char>(Password[i]) : 0U;
        const auto given = i < candidate.size() ? static_cast<unsigned char>(candidate[i]) : 0U;
        // Differences are gathered without leaving the loop, so the number of rounds depends on
        // the lengths and not on where the first wrong byte stands.
        difference |= expected ^ given;
    }
    return difference == 0;
}

}  // namespace app

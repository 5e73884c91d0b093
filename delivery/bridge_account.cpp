/*
 * Checks that the account's texts can be sent and compares passwords.
 */
#include "delivery/bridge_account.h"

#include <algorithm>

#include "base/constant_time.h"

namespace delivery {
namespace {

bool IsPrintableAsciiWord(const std::string& text)
{
    // Bytes from 0x80 up fail whether char is signed or not; empty text passes.
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

}  // namespace

bool BridgeAccount::IsSendable() const
{
    return IsPrintableAsciiWord(UserName) && IsPrintableAsciiWord(Password);
}

bool BridgeAccount::PasswordMatches(const std::string& candidate) const
{
    return base::ConstantTimeEquals(Password, candidate);
}

}  // namespace delivery

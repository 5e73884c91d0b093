#include "base/constant_time.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace base {

bool ConstantTimeEquals(std::string_view expected, std::string_view given)
{
    const std::size_t common = std::min(expected.size(), given.size());
    const bool sameBytes = CRYPTO_memcmp(expected.data(), given.data(), common) == 0;
    // Both parts are always evaluated: no early exit on the first difference.
    return sameBytes & (expected.size() == given.size());
}

}  // namespace base

#pragma once
// Comparing secrets. Any thread.

#include <string_view>

namespace base {

// Exact comparison, letter case counting, whose time does not depend on where the texts first
// differ (only on the shorter one's length).
bool ConstantTimeEquals(std::string_view expected, std::string_view given);

}  // namespace base

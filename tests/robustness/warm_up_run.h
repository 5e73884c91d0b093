#pragma once

#include <cstddef>
// Readying the process before a test counts its threads and descriptors. Window thread only.

#include "tests/support/bridge_window.h"

namespace robustness {

// One bridge run serving one client that quits, so that what the first run creates for good
// (a sanitizer's helper thread, the toolkit's pool threads, the first connection's allocations)
// exists before a test counts threads and descriptors.
void WarmUpRun(testsupport::BridgeWindow& bridge);

// The descriptors the list of messages holds: the searched folder's, which its entries are read
// beneath, while it has any (a download empties it).
std::size_t ListDescriptors(testsupport::BridgeWindow& bridge);

}  // namespace robustness

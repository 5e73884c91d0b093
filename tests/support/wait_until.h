#pragma once
// Waiting on the window's thread while its event loop runs, so that the connection threads'
// effects on the window are carried out meanwhile. Window thread only.

#include <chrono>
#include <functional>

namespace testsupport {

// Every wait of these tests ends by this limit, so that a fault fails a test instead of hanging it.
inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(60);

// Runs the event loop until done() holds or the limit passes; true when it holds.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit);

}  // namespace testsupport

#pragma once
// Keeps this thread's Qt event loop running until a condition holds, testing it every few
// milliseconds. Window thread.

#include <functional>

namespace bench {

void RunEventLoopUntil(const std::function<bool()>& done);

}  // namespace bench

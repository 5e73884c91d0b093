#pragma once
// The benchmarks' clock: each side of a comparison timed the same way. Any thread.

#include <functional>

namespace bench {

// Runs `run` once to warm the caches, then `runs` times; returns the fastest of those in seconds.
double BestSeconds(int runs, const std::function<void()>& run);

}  // namespace bench

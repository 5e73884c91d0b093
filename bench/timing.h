#pragma once
// The benchmarks' clock: each side of a comparison timed the same way. Any thread.

#include <functional>
#include <string>
#include <vector>

namespace bench {

// Runs `run` once to warm the caches, then `runs` times; returns the fastest of those in seconds.
double BestSeconds(int runs, const std::function<void()>& run);

// How figures of several rounds spread: their median, lowest and highest.
struct Spread {
    double Median = 0;
    double Lowest = 0;
    double Highest = 0;
};

// figures must not be empty.
Spread SpreadOf(std::vector<double> figures);

// The first three fields of /proc/loadavg ("1.20 0.90 0.75"), or "unknown".
std::string LoadAverage();

}  // namespace bench

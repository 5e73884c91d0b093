#include "bench/timing.h"

#include <algorithm>
#include <chrono>

namespace bench {

double BestSeconds(int runs, const std::function<void()>& run)
{
    run();
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace bench

/*
 * Times a callable with the steady clock and condenses repeated figures into median and extremes.
 */
#include "bench/timing.h"

#include <algorithm>
#include <chrono>
#include <fstream>

namespace bench {

double BestSeconds(int runs, const std::function<void()>& run)
{
    run();
    // With runs at 0 or below nothing replaces this start value, and 1e300 is returned.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

Spread SpreadOf(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    const std::size_t middle = figures.size() / 2;
    // Sorted 1, 2, 3, 4 gives middle 2 and (2 + 3) / 2 = 2.5.
    const double median =
        figures.size() % 2 == 1 ? figures[middle] : (figures[middle - 1] + figures[middle]) / 2;
    return {median, figures.front(), figures.back()};
}

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(file >> one >> five >> fifteen)) return "unknown";
    return one + " " + five + " " + fifteen;
}

}  // namespace bench

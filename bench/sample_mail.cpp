/*
 * Generates repeatable attachment lines and scales a benchmark's size from its command line.
 */
#include "bench/sample_mail.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string_view>

namespace bench {

std::vector<std::string> Base64Lines()
{
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The fixed seed and the plain remainder give the same lines with every standard library; the
    // results of std::uniform_int_distribution may differ.
    std::mt19937 random(2024);
    std::vector<std::string> lines(4096);
    for (std::string& line : lines) {
        for (int i = 0; i < 76; ++i) line += kAlphabet[random() % kAlphabet.size()];
        line += '\n';
    }
    return lines;
}

int ScaledCount(int argc, char** argv, int full)
{
    const int divisor = argc > 1 ? std::stoi(argv[1]) : 1;
    if (divisor < 1) throw std::invalid_argument("the divisor must be 1 or more");
    // Integer division can reach 0, as in 100 / 1000; the result is then 1.
    return std::max(1, full / divisor);
}

}  // namespace bench

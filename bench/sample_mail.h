#pragma once
// Shared pieces of the benchmarks' generated mail and their command line. Any thread.

#include <string>
#include <vector>

namespace bench {

// Attachment lines from a fixed pseudo-random pool, 76 base64 characters and LF each, so that the
// generated messages differ but every run makes the same ones.
std::vector<std::string> Base64Lines();

// full, or full / DIVISOR when the benchmark is given one argument (at least 1).
int ScaledCount(int argc, char** argv, int full);

}  // namespace bench

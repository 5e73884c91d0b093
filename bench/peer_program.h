#pragma once
// Runs the programs the benchmarks measure against (find, grep), found on the PATH, and waits for
// them. Each throws unless the program exits with 0. Any thread.

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// What the program writes to its standard output.
std::string OutputOf(std::vector<std::string> arguments);

struct MeasuredOutput {
    std::string Output;
    std::size_t PeakBytes = 0;  // the program's peak resident memory
};

// What the program writes to its standard output, and its peak resident memory.
MeasuredOutput MeasuredOutputOf(std::vector<std::string> arguments);

// Runs the program with its standard output sent to /dev/null.
void RunQuietly(std::vector<std::string> arguments);

}  // namespace bench

#pragma once
// Runs the programs the benchmarks measure against (find, grep), found on the PATH, and waits for
// them. Both throw unless the program exits with 0. Any thread.

#include <string>
#include <vector>

namespace bench {

// What the program writes to its standard output.
std::string OutputOf(std::vector<std::string> arguments);

// Runs the program with its standard output sent to /dev/null.
void RunQuietly(std::vector<std::string> arguments);

}  // namespace bench

#pragma once
// What the test process holds now: its threads and its open file descriptors. Any thread.

#include <cstddef>
#include <string>

namespace robustness {

std::size_t CountThreads();      // entries of /proc/self/task
std::size_t CountOpenFiles();    // entries of /proc/self/fd

// For failure messages: the threads by name and the open descriptors by what they name.
std::string DescribeThreads();
std::string DescribeOpenFiles();

}  // namespace robustness

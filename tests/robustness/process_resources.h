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

// Raises the soft limit of open files towards wanted, as far as the hard limit allows; returns the
// soft limit now.
std::size_t RaiseOpenFileLimit(std::size_t wanted);

}  // namespace robustness

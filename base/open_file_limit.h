#pragma once
// The process's limit of open descriptors. Any thread, though it is meant for the start.

#include <cstddef>

namespace base {

// Raises the soft limit of open files to the hard limit, so that many clients do not run the
// process out of descriptors; returns the soft limit now.
std::size_t RaiseOpenFileLimit();

}  // namespace base

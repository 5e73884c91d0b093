#pragma once
// Opening a path of any length. The system refuses a path of PATH_MAX bytes or more as a whole,
// yet a folder tree may go deeper than that; such a path is opened a stretch at a time, each
// stretch relative to the folder the one before it opened. Any thread.

#include <string>

#include "base/unique_fd.h"

namespace source {

// The path opened with the flags of open(2); not open, with errno set, when it cannot be.
base::UniqueFd OpenAnyLength(const std::string& path, int flags);

}  // namespace source

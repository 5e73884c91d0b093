#pragma once
// Socket options set with their result checked. Any thread, on a socket it may use.

#include <chrono>

#include "base/unique_fd.h"

namespace base {

// setsockopt with an int value. [[nodiscard]]: false with errno set when the option was refused.
[[nodiscard]] bool SetSocketOption(const UniqueFd& socket, int level, int name, int value);

// SO_RCVTIMEO or SO_SNDTIMEO: a blocking receive or send fails with EAGAIN after the time.
// Zero waits for ever.
[[nodiscard]] bool SetSocketTimeout(const UniqueFd& socket, int name,
                                    std::chrono::milliseconds timeout);

}  // namespace base

/*
 * Wraps setsockopt for int values and for timeouts, turning its result into a bool and leaving
 * errno for the caller.
 */
#include "base/socket_option.h"

#include <sys/socket.h>
#include <sys/time.h>

namespace base {

bool SetSocketOption(const UniqueFd& socket, int level, int name, int value)
{
    return ::setsockopt(socket.Get(), level, name, &value, sizeof value) == 0;
}

bool SetSocketTimeout(const UniqueFd& socket, int name, std::chrono::milliseconds timeout)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(seconds.count());
    // What whole seconds leave over, in microseconds: 1500 ms gives tv_sec 1 and tv_usec 500000.
    limit.tv_usec = static_cast<suseconds_t>((timeout - seconds).count() * 1000);
    return ::setsockopt(socket.Get(), SOL_SOCKET, name, &limit, sizeof limit) == 0;
}

}  // namespace base

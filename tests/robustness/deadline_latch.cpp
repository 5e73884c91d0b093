/*
 * Counts down under a mutex and wakes all waiters on reaching zero; a count already at zero stays
 * there.
 */
#include "tests/robustness/deadline_latch.h"

namespace robustness {

void DeadlineLatch::CountDown()
{
    std::lock_guard lock(mutex_);
    if (remaining_ > 0 && --remaining_ == 0) reachedZero_.notify_all();
}

bool DeadlineLatch::WaitFor(std::chrono::steady_clock::duration limit)
{
    std::unique_lock lock(mutex_);
    return reachedZero_.wait_for(lock, limit, [this] { return remaining_ == 0; });
}

}  // namespace robustness

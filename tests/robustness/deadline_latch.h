#pragma once
// A one-shot latch whose wait has a limit, so that a client thread that fails early cannot hold the
// others for ever. Any thread.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace robustness {

class DeadlineLatch {
public:
    explicit DeadlineLatch(int count) : remaining_(count) {}

    void CountDown();
    // True when the count reached zero within the limit.
    bool WaitFor(std::chrono::steady_clock::duration limit);

private:
    std::mutex mutex_;
    std::condition_variable reachedZero_;
    int remaining_;  // guarded by mutex_
};

}  // namespace robustness

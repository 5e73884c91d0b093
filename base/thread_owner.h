#pragma once
// The thread an object's members belong to, checked in debug builds: a member that only its
// owning thread may call (or only while no other thread uses the object) asserts it there, so a
// call from elsewhere stops a debug run at the call instead of racing. Release builds check
// nothing.

#include <cassert>
#include <thread>

namespace base {

class ThreadOwner {
public:
    // The calling thread becomes the owner.
    ThreadOwner() = default;

    // Any thread: stops a debug build when called on another thread than the owner.
    void AssertOwnerThread() const
    {
        assert(std::this_thread::get_id() == owner_ && "called on a thread that does not own it");
    }
    // Any thread: stops a debug build when condition is false; for the rules that depend on what
    // other threads do ("while no connection runs").
    static void AssertRule([[maybe_unused]] bool condition)
    {
        assert(condition && "called while the rule for it does not hold");
    }

private:
    [[maybe_unused]] std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace base

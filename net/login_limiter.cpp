/*
 * Queues password checks per address by ticket. WaitForTurn adds a ticket and sleeps until it is
 * at the front and the address's hold-back time has passed; the ticket stays at the front until
 * the Turn ends, which is what keeps the next check waiting. Finish removes it, records a failure
 * if there was one, and wakes the waiters of all addresses, since they share one condition
 * variable.
 */
#include "net/login_limiter.h"

#include <algorithm>
#include <utility>

namespace net {
namespace {

// Beyond this many addresses, those with nothing pending and no recent failure are forgotten.
constexpr std::size_t kRememberedAddresses = 1024;

}  // namespace

// Clearing other's limiter keeps its destructor from ending the turn as a failure.
LoginLimiter::Turn::Turn(Turn&& other) noexcept
    : limiter_(std::exchange(other.limiter_, nullptr)), key_(std::move(other.key_))
{
}

void LoginLimiter::Turn::End(bool failed)
{
    if (LoginLimiter* limiter = std::exchange(limiter_, nullptr)) limiter->Finish(key_, failed);
}

LoginLimiter::LoginLimiter() : LoginLimiter(Pace{}) {}

LoginLimiter::LoginLimiter(Pace pace) : pace_(pace) {}

LoginLimiter::Pace LoginLimiter::CurrentPace() const
{
    std::lock_guard lock(mutex_);
    return pace_;
}

void LoginLimiter::SetPace(Pace pace)
{
    std::lock_guard lock(mutex_);
    pace_ = pace;
}

std::string LoginLimiter::Key(const base::SocketAddress& peer)
{
    return peer.IsLoopback() ? "localhost" : peer.HostText();
}

LoginLimiter::Turn LoginLimiter::WaitForTurn(const base::SocketAddress& peer, std::stop_token stop)
{
    std::string key = Key(peer);
    std::unique_lock lock(mutex_);
    if (states_.size() > kRememberedAddresses) ForgetQuietAddresses(Clock::now());
    // The reference survives the unlocked waits: map entries do not move, and an address with a
    // waiting ticket is not forgotten.
    AddressState& state = states_[key];
    const std::uint64_t ticket = nextTicket_++;
    state.waiting.push_back(ticket);
    for (;;) {
        const bool next = state.waiting.front() == ticket;
        if (next && Clock::now() >= state.notBefore) return Turn(this, std::move(key));
        if (stop.stop_requested()) break;
        // The front ticket sleeps until notBefore, which cannot change meanwhile, as only a turn's
        // end sets it. The false predicate makes it sleep through notifications meant for others.
        if (next)
            changed_.wait_until(lock, stop, state.notBefore, [] { return false; });
        else
            changed_.wait(lock, stop, [&] { return state.waiting.front() == ticket; });
    }
    // Leaving the queue may bring another ticket to the front, so the waiters are woken.
    std::erase(state.waiting, ticket);
    lock.unlock();
    changed_.notify_all();
    return {};
}

void LoginLimiter::Finish(const std::string& key, bool failed)
{
    std::size_t slowedBy = 0;
    {
        std::lock_guard lock(mutex_);
        AddressState& state = states_[key];
        state.waiting.pop_front();
        if (failed) {
            const Clock::time_point now = Clock::now();
            while (!state.failures.empty() && now - state.failures.front() >= pace_.Window)
                state.failures.pop_front();
            state.failures.push_back(now);
            // Keeps the newest SlowAfter failures, but at least one. With the default pace, the
            // ninth failure within a minute holds the next check back 500 ms, the tenth and later
            // ones 2000 ms.
            while (state.failures.size() > std::max<std::size_t>(pace_.SlowAfter, 1))
                state.failures.pop_front();
            const bool slowed = state.failures.size() >= pace_.SlowAfter;
            state.notBefore = now + (slowed ? pace_.Slowed : pace_.AfterFailure);
            if (slowed && !state.slowedReported) slowedBy = state.failures.size();
            // A later failure that is no longer slowed clears this, so a new run of failures is
            // reported again.
            state.slowedReported = slowed;
        }
    }
    changed_.notify_all();
    // Called after the mutex is released, so a handler may call the limiter.
    if (slowedBy > 0 && OnSlowed) OnSlowed(key, slowedBy);
}

void LoginLimiter::ForgetQuietAddresses(Clock::time_point now)
{
    std::erase_if(states_, [&](const auto& entry) {
        const AddressState& state = entry.second;
        return state.waiting.empty() && now >= state.notBefore &&
               (state.failures.empty() || now - state.failures.back() >= pace_.Window);
    });
}

}  // namespace net

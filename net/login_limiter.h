#pragma once
// LoginLimiter: the password checks of one address (every loopback address counting as one) run
// one at a time, in the order they were asked for, and each failure holds that address's next
// check back: by AfterFailure, or by Slowed once SlowAfter failures came within Window. Parallel
// connections from one address thus guess no faster than a single one; a right password waits
// for its turn and no longer. The POP3 and IMAP servers of a bridge share one limiter; a server
// alone makes its own. Any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>

#include "base/socket_address.h"

namespace net {

class LoginLimiter {
public:
    using Clock = std::chrono::steady_clock;

    struct Pace {
        std::chrono::milliseconds AfterFailure{500};
        std::chrono::milliseconds Slowed{2000};
        std::size_t SlowAfter = 10;
        std::chrono::milliseconds Window = std::chrono::minutes(1);
    };

    // The right to run one check: the address's next check waits until it ends, by Succeeded,
    // Failed, or as a failure when destroyed first. Used on the thread that waited for it.
    class Turn {
    public:
        Turn() = default;
        Turn(Turn&& other) noexcept;
        Turn& operator=(Turn&&) = delete;
        ~Turn() { End(true); }

        explicit operator bool() const { return limiter_ != nullptr; }
        void Succeeded() { End(false); }
        void Failed() { End(true); }

    private:
        friend class LoginLimiter;
        Turn(LoginLimiter* limiter, std::string key) : limiter_(limiter), key_(std::move(key)) {}
        void End(bool failed);

        LoginLimiter* limiter_ = nullptr;  // none once ended
        std::string key_;
    };

    LoginLimiter();
    explicit LoginLimiter(Pace pace);
    LoginLimiter(const LoginLimiter&) = delete;
    LoginLimiter& operator=(const LoginLimiter&) = delete;

    Pace CurrentPace() const;
    void SetPace(Pace pace);

    // Raised, on the thread whose check failed, once when an address's checks are slowed: the
    // address as Key names it and the failures that slowed it. Set it before any check.
    std::function<void(const std::string& address, std::size_t failures)> OnSlowed;

    // Connection thread: waits for the turn of peer's address; an empty Turn when stop is
    // requested first. Turns must end before the limiter goes.
    Turn WaitForTurn(const base::SocketAddress& peer, std::stop_token stop);

    // "localhost" for every loopback address, else the address without its port.
    static std::string Key(const base::SocketAddress& peer);

private:
    struct AddressState {
        std::list<std::uint64_t> waiting;  // the front one holds the turn or is next
        Clock::time_point notBefore;
        std::deque<Clock::time_point> failures;  // within the window, at most SlowAfter
        bool slowedReported = false;
    };

    void Finish(const std::string& key, bool failed);
    void ForgetQuietAddresses(Clock::time_point now);

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    Pace pace_;                                    // guarded by mutex_
    std::uint64_t nextTicket_ = 0;                 // guarded by mutex_
    std::map<std::string, AddressState> states_;  // guarded by mutex_
};

}  // namespace net

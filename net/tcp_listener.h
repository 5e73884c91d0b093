#pragma once
// TcpListener: one listening socket and the thread that accepts its clients. The thread sleeps in
// poll until a client or a stop request arrives; a stop wakes it at once through an eventfd.
//
// When an accept fails for want of descriptors or memory (EMFILE, ENFILE, ENOBUFS, ENOMEM), the
// pending client is taken with a spare descriptor kept for that and closed at once, so that it
// cannot wake the thread again and again, and the thread backs off before the next accept. Such a
// run of failures is reported once, when it ends (no accept has failed for QuietEndsFailureRun,
// or the listener stops), as EIdAcceptFailures with the number of clients refused.

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include "base/socket_address.h"
#include "base/unique_fd.h"
#include "net/tcp_server.h"

namespace net {

// A run of failed accepts ends once none has failed for this long, whether clients came meanwhile
// or not: when sessions end during a burst, accepts that succeed and fail take turns, and each
// failure must not become a report of its own. So reports come at most once per this time.
inline constexpr std::chrono::milliseconds QuietEndsFailureRun{1000};

// True when the system can make IPv6 sockets; with loopback, when it can also bind [::1].
bool SystemOffersIPv6(bool loopback = false);

// A TCP socket of the address's family, address reuse on (so that connections of a previous run
// still closing do not block the port), bound to the address. Throws EIdCouldNotBindSocket when the
// bind fails, EIdSocketError when making or setting up the socket fails.
base::UniqueFd BindListeningSocket(const base::SocketAddress& address);

class TcpListener : public TIdListenerThread {
public:
    // Both run on the listener's thread. OnAccepted may throw; its failure goes to OnFailure, as
    // does a failed accept, and the listener carries on.
    using AcceptHandler = std::function<void(base::UniqueFd accepted, const base::SocketAddress& peer)>;
    using FailureHandler = std::function<void(TcpListener&, const std::exception&)>;

    // Owning thread. Listens on the bound socket with the back-log and starts accepting; throws
    // EIdSocketError when listen fails or the stop event cannot be made.
    TcpListener(base::UniqueFd bound, const base::SocketAddress& address, int backlog,
                AcceptHandler onAccepted, FailureHandler onFailure);
    // Owning thread. Stops the thread, waits for it, then closes the socket.
    ~TcpListener() override;
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Owning thread. Asks the thread to stop without waiting, so that several listeners stop at once.
    void RequestStop();

    std::string BoundAddress() const override { return boundAddress_; }  // any thread

private:
    // The listener thread's record of a run of failed accepts.
    struct FailureRun {
        std::size_t refused = 0;
        int lastError = 0;
        std::chrono::milliseconds backOff{0};
        std::chrono::steady_clock::time_point started;
        std::chrono::steady_clock::time_point lastRefused;
    };

    void Run();
    bool WaitForStop(std::chrono::milliseconds time);
    bool WaitForClient();
    void AcceptOne();
    void Refuse(int systemError);
    std::chrono::milliseconds UntilQuietEndsFailureRun() const;
    void EndQuietFailureRun();
    void EndFailureRun();
    void ReportFailure(const std::exception& error);

    const base::UniqueFd socket_;
    const base::UniqueFd stopEvent_;
    const std::string boundAddress_;
    const AcceptHandler onAccepted_;
    const FailureHandler onFailure_;
    base::UniqueFd spare_;  // listener thread only
    FailureRun failures_;   // listener thread only
    std::thread thread_;    // last member: starts once everything it uses exists
};

}  // namespace net

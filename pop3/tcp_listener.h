#pragma once
// TcpListener: one listening socket and the thread that accepts its clients. The thread waits for a
// client at most 250 ms at a time, so that a stop request is noticed within that time.

#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include "pop3/socket.h"
#include "pop3/tcp_server.h"

namespace pop3 {

// A wildcard listening address: 0.0.0.0 for AF_INET, [::] (IPv6 only) for AF_INET6.
struct ListenAddress {
    int family;
    int port;

    std::string Text() const;  // "0.0.0.0:110", "[::]:110"
};

// True when the system can make IPv6 sockets.
bool SystemOffersIPv6();

// A TCP socket of the address's family, address reuse on (so that connections of a previous run
// still closing do not block the port), bound to the address. Throws EIdCouldNotBindSocket when the
// bind fails, EIdSocketError when making or setting up the socket fails.
Socket BindListeningSocket(const ListenAddress& address);

class TcpListener : public TIdListenerThread {
public:
    // Both run on the listener's thread. OnAccepted may throw; its failure goes to OnFailure, as
    // does a failed accept, and the listener carries on.
    using AcceptHandler = std::function<void(Socket accepted)>;
    using FailureHandler = std::function<void(TcpListener&, const std::exception&)>;

    // Owning thread. Listens on the bound socket with the back-log and starts accepting; throws
    // EIdSocketError when listen fails.
    TcpListener(Socket bound, const ListenAddress& address, int backlog, AcceptHandler onAccepted,
                FailureHandler onFailure);
    // Owning thread. Stops the thread, waits for it, then closes the socket.
    ~TcpListener() override;
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Owning thread. Asks the thread to stop without waiting, so that several listeners stop at once.
    void RequestStop() { stopRequested_ = true; }

    std::string BoundAddress() const override { return boundAddress_; }  // any thread

private:
    void Run();
    void AcceptOne();
    void ReportFailure(const std::exception& error);

    const Socket socket_;
    const std::string boundAddress_;
    const AcceptHandler onAccepted_;
    const FailureHandler onFailure_;
    std::atomic<bool> stopRequested_{false};
    std::thread thread_;  // last member: starts once everything it uses exists
};

}  // namespace pop3

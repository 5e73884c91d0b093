#pragma once
// TIdCustomTCPServer: the threaded TCP server under the POP3 and IMAP services. Activation binds
// the IPv4 wildcard and, where the system offers IPv6, the IPv6 wildcard (v6-only) on DefaultPort,
// or with LoopbackOnly 127.0.0.1 and ::1 instead, and the same addresses on ImplicitTLSPort when
// set; one listener thread per listening socket; one thread per accepted connection, no pool, at
// most MaxConnections at once.
//
// A connection's thread: add it to the open connections, OnConnect, the TLS handshake on the
// implicit-TLS port, greeting, command loop (each non-empty line to DoCommandLine) while the
// connection is open, OnDisconnect, remove it, then
// OnException when an error ended any of these (the first such error; an OnDisconnect failure only
// when nothing else ended the connection). A client that sends nothing for IdleTimeout ends its
// connection with EIdReadTimeout; one that accepts nothing of a reply for IdleTimeout ends it with
// EIdWriteTimeout.
//
// Every client passes the server's ConnectionGate, which may be shared with other servers. A
// client beyond its MaxConnections gets the one line "-ERR Too many connections. Try again later.",
// one beyond its address's limit "-ERR Too many connections from your address. Try again later.",
// from the listener's thread, and is closed; no connection thread, context or event is made for it.
//
// Deactivation wakes the listeners at once, then shuts every open connection down from the
// deactivating thread, so that the pending read or write of its own thread fails; that thread then
// closes the socket.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/socket_address.h"
#include "base/unique_fd.h"
#include "net/connection_gate.h"
#include "net/tcp_context.h"

namespace net {

class TcpListener;
class TlsServerContext;

// A listening socket and its thread, as OnListenException names it.
class TIdListenerThread {
public:
    virtual ~TIdListenerThread() = default;
    virtual std::string BoundAddress() const = 0;  // "0.0.0.0:110", "[::]:110", "127.0.0.1:110"
};

class TIdCustomTCPServer {
public:
    static constexpr std::chrono::milliseconds DefaultIdleTimeout = std::chrono::minutes(10);

    TIdCustomTCPServer();
    // A derived class must set Active false in its own destructor: its threads call virtuals.
    virtual ~TIdCustomTCPServer();
    TIdCustomTCPServer(const TIdCustomTCPServer&) = delete;
    TIdCustomTCPServer& operator=(const TIdCustomTCPServer&) = delete;

    // The owning thread (the window's). true: binds and listens, or throws (EIdCouldNotBindSocket,
    // EIdSocketError) leaving the server inactive with nothing listening. false: wakes and stops
    // the listeners, interrupts every open connection and returns once every connection thread has
    // ended, its OnDisconnect and OnException included. Setting the current value does nothing.
    void SetActive(bool active);
    bool Active() const;  // any thread

    // Settings: the owning thread, while inactive.
    int DefaultPort() const { return defaultPort_; }
    void SetDefaultPort(int port) { defaultPort_ = port; }
    int ListenQueue() const { return 1024; }
    // The gate every client passes; the servers of one bridge share one. Its limits are the
    // gate's, for every server that shares it.
    const std::shared_ptr<ConnectionGate>& AdmissionGate() const { return gate_; }
    void SetAdmissionGate(std::shared_ptr<ConnectionGate> gate) { gate_ = std::move(gate); }
    std::size_t MaxConnections() const { return gate_->MaxConnections(); }
    void SetMaxConnections(std::size_t count) { gate_->SetMaxConnections(count); }
    // For reads and for writes. Zero: no inactivity limit.
    std::chrono::milliseconds IdleTimeout() const { return idleTimeout_; }
    void SetIdleTimeout(std::chrono::milliseconds timeout) { idleTimeout_ = timeout; }
    // true: only clients of this computer can connect (127.0.0.1 and ::1 instead of every address).
    bool LoopbackOnly() const { return loopbackOnly_; }
    void SetLoopbackOnly(bool loopbackOnly) { loopbackOnly_ = loopbackOnly; }

    // The certificate and key of TLS; none: no connection can start TLS. Shared by the servers
    // of one bridge.
    const std::shared_ptr<const TlsServerContext>& TLSContext() const { return tls_; }
    void SetTLSContext(std::shared_ptr<const TlsServerContext> tls) { tls_ = std::move(tls); }
    // A second port on the same addresses whose clients start TLS at once, before the greeting;
    // none: not listened on. Needs TLSContext.
    std::optional<int> ImplicitTLSPort() const { return implicitTLSPort_; }
    void SetImplicitTLSPort(std::optional<int> port) { implicitTLSPort_ = port; }

    // Any thread: how many connections are open now.
    std::size_t ConnectionCount() const;

    // The owning thread, while inactive: serves one already-connected socket exactly as a
    // connection thread does (OnConnect, greeting, command loop, OnDisconnect, OnException), after
    // the preparation an activation makes, and returns when it has ended. For driving a
    // connection without a listener, as the fuzz target does.
    void ServeConnection(base::UniqueFd socket);

    // Events, raised on connection threads (OnListenException on a listener thread). Set them
    // while the server is inactive.
    std::function<void(TIdContext&)> OnConnect;
    std::function<void(TIdContext&)> OnDisconnect;
    std::function<void(TIdContext&, const std::exception&)> OnException;
    std::function<void(TIdListenerThread&, const std::exception&)> OnListenException;

protected:
    // The owning thread, at every activation before anything is bound.
    virtual void PrepareForActivation() {}
    // The listener's thread (the owning one for ServeConnection): the context of a new connection.
    virtual std::unique_ptr<TIdContext> MakeContext(base::UniqueFd socket,
                                                    const base::SocketAddress& peer);
    // Connection thread, right after OnConnect while the connection is still open.
    virtual void SendGreeting(TIdContext&) {}
    // Connection thread, for every non-empty command line. Closing the connection (QUIT) ends the
    // loop; an exception ends the connection and reaches OnException.
    virtual void DoCommandLine(TIdContext& context, const std::string& line) = 0;
    // Connection thread, after the greeting: reads commands while the connection is open; by
    // default each non-empty line to DoCommandLine. A protocol that frames its own input (literals
    // inside a command) reads it here instead.
    virtual void RunCommands(TIdContext& context);
    // The listener's thread: the line a refused client gets for text, without its CR LF.
    virtual std::string RefusalLine(std::string_view text) const { return "-ERR " + std::string(text); }

private:
    struct ConnectionThread;

    void Activate();
    void Deactivate();
    struct Binding {
        base::SocketAddress address;
        bool implicitTLS;
    };
    std::vector<Binding> Bindings();
    void StopConnections();
    void Accept(base::UniqueFd accepted, const base::SocketAddress& peer, bool implicitTLS);
    void Refuse(const base::UniqueFd& accepted, ConnectionGate::Refusal refusal) const;
    void StartConnection(std::unique_ptr<TIdContext> context, bool implicitTLS);
    void RunConnection(TIdContext& context, bool implicitTLS);
    std::exception_ptr RunSession(TIdContext& context, bool implicitTLS);
    void RaiseDisconnect(TIdContext& context, std::exception_ptr& error);
    void RaiseException(TIdContext& context, const std::exception_ptr& error);
    void RaiseListenException(TcpListener& listener, const std::exception& error);
    void OpenConnection(TIdContext& context);
    void CloseConnection(TIdContext& context);
    void ReapFinishedConnections();

    int defaultPort_ = 110;
    std::shared_ptr<ConnectionGate> gate_ = std::make_shared<ConnectionGate>();
    std::chrono::milliseconds idleTimeout_ = DefaultIdleTimeout;
    bool loopbackOnly_ = false;
    std::shared_ptr<const TlsServerContext> tls_;
    std::optional<int> implicitTLSPort_;
    std::atomic<bool> active_{false};

    std::vector<std::unique_ptr<TcpListener>> listeners_;  // owning thread only

    mutable std::mutex connectionsMutex_;
    std::vector<TIdContext*> openConnections_;                        // guarded by connectionsMutex_
    std::list<std::unique_ptr<ConnectionThread>> connectionThreads_;  // guarded by connectionsMutex_
};

}  // namespace net

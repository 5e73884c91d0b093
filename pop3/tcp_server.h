#pragma once
// TIdCustomTCPServer: the threaded TCP server under the POP3 service. Activation binds the IPv4
// wildcard and, where the system offers IPv6, the IPv6 wildcard (v6-only) on DefaultPort; one
// listener thread per listening socket; one thread per accepted connection, no pool, no limit.
//
// A connection's thread: add it to the open connections, OnConnect, greeting, command loop (each
// non-empty line to DoCommandLine) while the connection is open, OnDisconnect, remove it, then
// OnException when an error ended any of these (the first such error; an OnDisconnect failure only
// when nothing else ended the connection).
//
// Deactivation shuts every open connection down from the deactivating thread, so that the pending
// read or write of its own thread fails; that thread then closes the socket.

#include <atomic>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pop3/context.h"

namespace pop3 {

class TcpListener;

// A listening socket and its thread, as OnListenException names it.
class TIdListenerThread {
public:
    virtual ~TIdListenerThread() = default;
    virtual std::string BoundAddress() const = 0;  // "0.0.0.0:110", "[::]:110"
};

class TIdCustomTCPServer {
public:
    TIdCustomTCPServer();
    // A derived class must set Active false in its own destructor: its threads call virtuals.
    virtual ~TIdCustomTCPServer();
    TIdCustomTCPServer(const TIdCustomTCPServer&) = delete;
    TIdCustomTCPServer& operator=(const TIdCustomTCPServer&) = delete;

    // The owning thread (the window's). true: binds and listens, or throws (EIdCouldNotBindSocket,
    // EIdSocketError) leaving the server inactive with nothing listening. false: stops the
    // listeners, interrupts every open connection and returns once every connection thread has
    // ended, its OnDisconnect and OnException included. Setting the current value does nothing.
    void SetActive(bool active);
    bool Active() const;  // any thread

    // The owning thread, while inactive.
    int DefaultPort() const { return defaultPort_; }
    void SetDefaultPort(int port) { defaultPort_ = port; }
    int ListenQueue() const { return 15; }

    // Any thread: how many connections are open now.
    std::size_t ConnectionCount() const;

    // The owning thread, while inactive: serves one already-connected socket exactly as a
    // connection thread does (OnConnect, greeting, command loop, OnDisconnect, OnException), after
    // the preparation an activation makes, and returns when it has ended. For driving a
    // connection without a listener, as the fuzz target does.
    void ServeConnection(Socket socket);

    // Events, raised on connection threads (OnListenException on a listener thread). Set them
    // while the server is inactive.
    std::function<void(TIdPOP3ServerContext&)> OnConnect;
    std::function<void(TIdPOP3ServerContext&)> OnDisconnect;
    std::function<void(TIdPOP3ServerContext&, const std::exception&)> OnException;
    std::function<void(TIdListenerThread&, const std::exception&)> OnListenException;

protected:
    // The owning thread, at every activation before anything is bound.
    virtual void PrepareForActivation() {}
    // Connection thread, right after OnConnect while the connection is still open.
    virtual void SendGreeting(TIdPOP3ServerContext&) {}
    // Connection thread, for every non-empty command line. Closing the connection (QUIT) ends the
    // loop; an exception ends the connection and reaches OnException.
    virtual void DoCommandLine(TIdPOP3ServerContext& context, const std::string& line) = 0;

private:
    struct ConnectionThread;

    void Activate();
    void Deactivate();
    void StopConnections();
    void StartConnection(Socket accepted);
    void RunConnection(TIdPOP3ServerContext& context);
    std::exception_ptr RunSession(TIdPOP3ServerContext& context);
    void RaiseDisconnect(TIdPOP3ServerContext& context, std::exception_ptr& error);
    void RaiseException(TIdPOP3ServerContext& context, const std::exception_ptr& error);
    void RaiseListenException(TcpListener& listener, const std::exception& error);
    void OpenConnection(TIdPOP3ServerContext& context);
    void CloseConnection(TIdPOP3ServerContext& context);
    void ReapFinishedConnections();

    int defaultPort_ = 110;
    std::atomic<bool> active_{false};

    std::vector<int> bindingFamilies_;                     // owning thread only; made once
    std::vector<std::unique_ptr<TcpListener>> listeners_;  // owning thread only

    mutable std::mutex connectionsMutex_;
    std::vector<TIdPOP3ServerContext*> openConnections_;           // guarded by connectionsMutex_
    std::list<std::unique_ptr<ConnectionThread>> connectionThreads_;  // guarded by connectionsMutex_
    bool stopping_ = false;  // guarded by connectionsMutex_; set while deactivation closes connections
};

}  // namespace pop3

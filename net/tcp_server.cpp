#include "net/tcp_server.h"

#include <pthread.h>
#include <sys/socket.h>

#include <string_view>
#include <thread>

#include "net/errors.h"
#include "net/tcp_listener.h"
#include "net/tls_context.h"

namespace net {

// The thread of one accepted connection. The record stays in the server's list until the thread has
// been joined, by the next accept after it finished or by deactivation.
struct TIdCustomTCPServer::ConnectionThread {
    std::thread thread;
    bool finished = false;  // guarded by the server's connectionsMutex_
};

TIdCustomTCPServer::TIdCustomTCPServer() = default;

TIdCustomTCPServer::~TIdCustomTCPServer() { SetActive(false); }

bool TIdCustomTCPServer::Active() const { return active_; }

void TIdCustomTCPServer::SetActive(bool active)
{
    if (active == active_) return;
    if (active) {
        Activate();
    } else {
        Deactivate();
    }
}

std::size_t TIdCustomTCPServer::ConnectionCount() const
{
    std::lock_guard lock(connectionsMutex_);
    return openConnections_.size();
}

std::unique_ptr<TIdContext> TIdCustomTCPServer::MakeContext(base::UniqueFd socket,
                                                            const base::SocketAddress& peer)
{
    return std::make_unique<TIdContext>(std::move(socket), peer);
}

std::vector<TIdCustomTCPServer::Binding> TIdCustomTCPServer::Bindings()
{
    const auto address = loopbackOnly_ ? base::SocketAddress::Loopback : base::SocketAddress::Any;
    std::vector<int> families{AF_INET};
    if (SystemOffersIPv6(loopbackOnly_)) families.push_back(AF_INET6);
    std::vector<Binding> bindings;
    for (const int family : families) bindings.push_back({address(family, defaultPort_), false});
    if (implicitTLSPort_ && tls_) {
        for (const int family : families) bindings.push_back({address(family, *implicitTLSPort_), true});
    }
    return bindings;
}

void TIdCustomTCPServer::Activate()
{
    PrepareForActivation();
    const std::vector<Binding> bindings = Bindings();
    std::vector<base::UniqueFd> bound;
    for (const Binding& binding : bindings) bound.push_back(BindListeningSocket(binding.address));
    std::vector<std::unique_ptr<TcpListener>> started;
    try {
        for (std::size_t i = 0; i < bound.size(); ++i) {
            started.push_back(std::make_unique<TcpListener>(
                std::move(bound[i]), bindings[i].address, ListenQueue(),
                [this, implicitTLS = bindings[i].implicitTLS](base::UniqueFd accepted,
                                                              const base::SocketAddress& peer) {
                    Accept(std::move(accepted), peer, implicitTLS);
                },
                [this](TcpListener& listener, const std::exception& error) {
                    RaiseListenException(listener, error);
                }));
        }
    } catch (...) {
        // A listener that already runs may have accepted a client: end it like a deactivation.
        for (auto& listener : started) listener->RequestStop();
        started.clear();
        StopConnections();
        throw;
    }
    listeners_ = std::move(started);
    active_ = true;
}

void TIdCustomTCPServer::Deactivate()
{
    active_ = false;
    for (auto& listener : listeners_) listener->RequestStop();
    listeners_.clear();
    StopConnections();
}

void TIdCustomTCPServer::StopConnections()
{
    std::list<std::unique_ptr<ConnectionThread>> threads;
    {
        std::lock_guard lock(connectionsMutex_);
        for (TIdContext* context : openConnections_) context->Connection().Interrupt();
        threads.swap(connectionThreads_);
    }
    for (auto& record : threads) record->thread.join();
}

void TIdCustomTCPServer::ReapFinishedConnections()
{
    std::list<std::unique_ptr<ConnectionThread>> finished;
    {
        std::lock_guard lock(connectionsMutex_);
        for (auto it = connectionThreads_.begin(); it != connectionThreads_.end();) {
            const auto next = std::next(it);
            if ((*it)->finished) finished.splice(finished.end(), connectionThreads_, it);
            it = next;
        }
    }
    for (auto& record : finished) record->thread.join();
}

void TIdCustomTCPServer::Accept(base::UniqueFd accepted, const base::SocketAddress& peer,
                                bool implicitTLS)
{
    ReapFinishedConnections();
    ConnectionGate::Admission admission = gate_->Admit(peer, base::SocketAddress::LocalOf(accepted));
    if (admission.refusal != ConnectionGate::Refusal::None) return Refuse(accepted, admission.refusal);
    std::unique_ptr<TIdContext> context = MakeContext(std::move(accepted), peer);
    context->TakePlace(std::move(admission.place), admission.fromThisComputer);
    StartConnection(std::move(context), implicitTLS);
}

// A refusal is answered from the listener's thread: the line fits a fresh socket's send buffer, so
// the send does not wait, and the client is closed without costing a thread.
void TIdCustomTCPServer::Refuse(const base::UniqueFd& accepted, ConnectionGate::Refusal refusal) const
{
    const std::string reply = RefusalLine(ConnectionGate::RefusalText(refusal)) + "\r\n";
    (void)::send(accepted.Get(), reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void TIdCustomTCPServer::StartConnection(std::unique_ptr<TIdContext> context, bool implicitTLS)
{
    // Held until record.thread is set: the thread marks itself finished under this lock, and a
    // finished record may be joined at once by the other listener.
    std::lock_guard lock(connectionsMutex_);
    ConnectionThread& record = *connectionThreads_.emplace_back(std::make_unique<ConnectionThread>());
    // Counted as open from now on, so that the limit holds however fast clients come.
    TIdContext* opened = context.get();
    openConnections_.push_back(opened);
    try {
        record.thread = std::thread(
            [this, &record, implicitTLS](std::unique_ptr<TIdContext> owned) {
                RunConnection(*owned, implicitTLS);
                owned.reset();
                std::lock_guard finishing(connectionsMutex_);
                record.finished = true;
            },
            std::move(context));
        // Named apart from the listener whose name it would inherit.
        ::pthread_setname_np(record.thread.native_handle(), "pop3 connection");
    } catch (...) {
        // No thread: the context went with the failed start and its socket is closed.
        std::erase(openConnections_, opened);
        connectionThreads_.pop_back();
        throw;
    }
}

void TIdCustomTCPServer::ServeConnection(base::UniqueFd socket)
{
    PrepareForActivation();
    const base::SocketAddress peer = base::SocketAddress::PeerOf(socket);
    const bool fromThisComputer = gate_->IsThisComputer(peer, base::SocketAddress::LocalOf(socket));
    const std::unique_ptr<TIdContext> context = MakeContext(std::move(socket), peer);
    context->TakePlace({}, fromThisComputer);
    OpenConnection(*context);
    RunConnection(*context, false);
}

// The connection is among the open connections already, so that deactivation interrupts it
// however early it comes.
void TIdCustomTCPServer::RunConnection(TIdContext& context, bool implicitTLS)
{
    std::exception_ptr error = RunSession(context, implicitTLS);
    RaiseDisconnect(context, error);
    CloseConnection(context);
    if (error) RaiseException(context, error);
    context.Connection().Disconnect();
}

std::exception_ptr TIdCustomTCPServer::RunSession(TIdContext& context, bool implicitTLS)
{
    try {
        TIdTCPConnection& connection = context.Connection();
        connection.SetReadTimeout(idleTimeout_);
        connection.SetWriteTimeout(idleTimeout_);
        if (OnConnect) OnConnect(context);
        if (implicitTLS && connection.Connected()) connection.StartTLS(*tls_);
        if (connection.Connected()) SendGreeting(context);
        RunCommands(context);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void TIdCustomTCPServer::RunCommands(TIdContext& context)
{
    TIdTCPConnection& connection = context.Connection();
    while (connection.Connected()) {
        const std::string line = connection.ReadLn();
        if (!line.empty()) DoCommandLine(context, line);
    }
}

void TIdCustomTCPServer::RaiseDisconnect(TIdContext& context, std::exception_ptr& error)
{
    try {
        if (OnDisconnect) OnDisconnect(context);
    } catch (...) {
        // The error that ended the connection is the one reported; OnDisconnect's own failure is
        // reported when nothing else ended it.
        if (!error) error = std::current_exception();
    }
}

void TIdCustomTCPServer::RaiseException(TIdContext& context, const std::exception_ptr& error)
{
    if (!OnException) return;
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            OnException(context, failure);
        } catch (...) {
            OnException(context, EIdException("Unknown Internal Error"));
        }
    } catch (...) {
        // Nothing is left to report a failing OnException to; the connection ends all the same.
    }
}

void TIdCustomTCPServer::RaiseListenException(TcpListener& listener, const std::exception& error)
{
    if (OnListenException) OnListenException(listener, error);
}

void TIdCustomTCPServer::OpenConnection(TIdContext& context)
{
    std::lock_guard lock(connectionsMutex_);
    openConnections_.push_back(&context);
}


void TIdCustomTCPServer::CloseConnection(TIdContext& context)
{
    context.LeavePlace();
    std::lock_guard lock(connectionsMutex_);
    std::erase(openConnections_, &context);
}

}  // namespace net

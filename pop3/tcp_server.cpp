#include "pop3/tcp_server.h"

#include <sys/socket.h>

#include <thread>

#include "pop3/errors.h"
#include "pop3/tcp_listener.h"

namespace pop3 {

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

void TIdCustomTCPServer::Activate()
{
    PrepareForActivation();
    if (bindingFamilies_.empty()) {
        bindingFamilies_.push_back(AF_INET);
        if (SystemOffersIPv6()) bindingFamilies_.push_back(AF_INET6);
    }
    std::vector<ListenAddress> addresses;
    std::vector<Socket> bound;
    for (int family : bindingFamilies_) {
        addresses.push_back(ListenAddress{family, defaultPort_});
        bound.push_back(BindListeningSocket(addresses.back()));
    }
    {
        std::lock_guard lock(connectionsMutex_);
        stopping_ = false;
    }
    std::vector<std::unique_ptr<TcpListener>> started;
    try {
        for (std::size_t i = 0; i < bound.size(); ++i) {
            started.push_back(std::make_unique<TcpListener>(
                std::move(bound[i]), addresses[i], ListenQueue(),
                [this](Socket accepted) { StartConnection(std::move(accepted)); },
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
        stopping_ = true;
        for (TIdPOP3ServerContext* context : openConnections_) context->Connection().Interrupt();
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

void TIdCustomTCPServer::StartConnection(Socket accepted)
{
    ReapFinishedConnections();
    // Held until record.thread is set: the thread marks itself finished under this lock, and a
    // finished record may be joined at once by the other listener.
    std::lock_guard lock(connectionsMutex_);
    ConnectionThread& record = *connectionThreads_.emplace_back(std::make_unique<ConnectionThread>());
    try {
        record.thread = std::thread(
            [this, &record](Socket socket) {
                {
                    TIdPOP3ServerContext context(std::move(socket));
                    RunConnection(context);
                }
                std::lock_guard finishing(connectionsMutex_);
                record.finished = true;
            },
            std::move(accepted));
    } catch (...) {
        // No thread: the socket went with the failed start and is closed.
        connectionThreads_.pop_back();
        throw;
    }
}

void TIdCustomTCPServer::ServeConnection(Socket socket)
{
    PrepareForActivation();
    TIdPOP3ServerContext context(std::move(socket));
    RunConnection(context);
}

void TIdCustomTCPServer::RunConnection(TIdPOP3ServerContext& context)
{
    OpenConnection(context);
    std::exception_ptr error = RunSession(context);
    RaiseDisconnect(context, error);
    CloseConnection(context);
    if (error) RaiseException(context, error);
    context.Connection().Disconnect();
}

std::exception_ptr TIdCustomTCPServer::RunSession(TIdPOP3ServerContext& context)
{
    try {
        if (OnConnect) OnConnect(context);
        TIdTCPConnection& connection = context.Connection();
        if (connection.Connected()) SendGreeting(context);
        while (connection.Connected()) {
            const std::string line = connection.ReadLn();
            if (!line.empty()) DoCommandLine(context, line);
        }
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void TIdCustomTCPServer::RaiseDisconnect(TIdPOP3ServerContext& context, std::exception_ptr& error)
{
    try {
        if (OnDisconnect) OnDisconnect(context);
    } catch (...) {
        // The error that ended the connection is the one reported; OnDisconnect's own failure is
        // reported when nothing else ended it.
        if (!error) error = std::current_exception();
    }
}

void TIdCustomTCPServer::RaiseException(TIdPOP3ServerContext& context,
                                        const std::exception_ptr& error)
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

void TIdCustomTCPServer::OpenConnection(TIdPOP3ServerContext& context)
{
    std::lock_guard lock(connectionsMutex_);
    openConnections_.push_back(&context);
    // Deactivation has already closed the connections it saw; this one started just before the
    // listeners stopped and must end too.
    if (stopping_) context.Connection().Interrupt();
}

void TIdCustomTCPServer::CloseConnection(TIdPOP3ServerContext& context)
{
    std::lock_guard lock(connectionsMutex_);
    std::erase(openConnections_, &context);
}

}  // namespace pop3

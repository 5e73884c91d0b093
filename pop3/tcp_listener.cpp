#include "pop3/tcp_listener.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "pop3/errors.h"

namespace pop3 {
namespace {

constexpr int StopPollMilliseconds = 250;

void SetOption(const Socket& socket, int level, int name, int value)
{
    if (::setsockopt(socket.Get(), level, name, &value, sizeof value) != 0)
        throw EIdSocketError(errno);
}

int BindWildcard(const Socket& socket, const ListenAddress& address)
{
    if (address.family == AF_INET6) {
        sockaddr_in6 wildcard{};
        wildcard.sin6_family = AF_INET6;
        wildcard.sin6_port = htons(static_cast<uint16_t>(address.port));
        wildcard.sin6_addr = in6addr_any;
        return ::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&wildcard), sizeof wildcard);
    }
    sockaddr_in wildcard{};
    wildcard.sin_family = AF_INET;
    wildcard.sin_port = htons(static_cast<uint16_t>(address.port));
    wildcard.sin_addr.s_addr = htonl(INADDR_ANY);
    return ::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&wildcard), sizeof wildcard);
}

bool IsTransientAcceptError(int error)
{
    // The client went away between the wait and the accept, or a signal came: nothing to report.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

std::string ListenAddress::Text() const
{
    const std::string port_text = std::to_string(port);
    return family == AF_INET6 ? "[::]:" + port_text : "0.0.0.0:" + port_text;
}

bool SystemOffersIPv6()
{
    return Socket(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0)).IsOpen();
}

Socket BindListeningSocket(const ListenAddress& address)
{
    // Non-blocking, so that a client that vanishes after the wait cannot hold the thread in accept.
    Socket socket(::socket(address.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.IsOpen()) throw EIdSocketError(errno);
    // Address reuse lets a restart bind while connections of the last run are closing; another
    // listening socket on the port still makes the bind fail. SO_REUSEPORT is never set, as it
    // would let a second program share the port.
    SetOption(socket, SOL_SOCKET, SO_REUSEADDR, 1);
    if (address.family == AF_INET6) SetOption(socket, IPPROTO_IPV6, IPV6_V6ONLY, 1);
    if (BindWildcard(socket, address) != 0) throw EIdCouldNotBindSocket(address.port, errno);
    return socket;
}

TcpListener::TcpListener(Socket bound, const ListenAddress& address, int backlog,
                         AcceptHandler onAccepted, FailureHandler onFailure)
    : socket_(std::move(bound)),
      boundAddress_(address.Text()),
      onAccepted_(std::move(onAccepted)),
      onFailure_(std::move(onFailure))
{
    if (::listen(socket_.Get(), backlog) != 0) throw EIdSocketError(errno);
    thread_ = std::thread(&TcpListener::Run, this);
}

TcpListener::~TcpListener()
{
    RequestStop();
    thread_.join();
}

void TcpListener::Run()
{
    while (!stopRequested_) {
        pollfd waiting{socket_.Get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, StopPollMilliseconds);
        if (ready == 0 || stopRequested_) continue;
        try {
            if (ready < 0) {
                if (errno != EINTR) throw EIdSocketError(errno);
                continue;
            }
            AcceptOne();
        } catch (const std::exception& error) {
            ReportFailure(error);
        }
    }
}

void TcpListener::AcceptOne()
{
    Socket accepted(::accept4(socket_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!accepted.IsOpen()) {
        if (IsTransientAcceptError(errno)) return;
        throw EIdSocketError(errno);
    }
    onAccepted_(std::move(accepted));
}

void TcpListener::ReportFailure(const std::exception& error)
{
    try {
        onFailure_(*this, error);
    } catch (...) {
        // A failing report must not end the listener: it carries on accepting.
    }
}

}  // namespace pop3

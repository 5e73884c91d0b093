#include "net/tcp_listener.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/socket_option.h"
#include "net/errors.h"

namespace net {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds FirstBackOff{5};
constexpr milliseconds LongestBackOff{200};
// A run that goes on is reported at least this often, each report with its own count.
constexpr std::chrono::seconds FailureRunReportInterval{60};

void SetOption(const base::UniqueFd& socket, int level, int name, int value)
{
    if (!base::SetSocketOption(socket, level, name, value)) throw EIdSocketError(errno);
}

bool IsTransientAcceptError(int error)
{
    // The client went away between the wait and the accept, or a signal came: nothing to report.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED;
}

bool IsExhaustion(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

base::UniqueFd OpenSpare() { return base::UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC)); }

base::UniqueFd MakeStopEvent()
{
    base::UniqueFd event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!event.IsOpen()) throw EIdSocketError(errno);
    return event;
}

}  // namespace

bool SystemOffersIPv6(bool loopback)
{
    const base::UniqueFd probe(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!probe.IsOpen()) return false;
    return !loopback || base::SocketAddress::Loopback(AF_INET6, 0).Bind(probe) == 0;
}

base::UniqueFd BindListeningSocket(const base::SocketAddress& address)
{
    // Non-blocking, so that a client that vanishes after the wait cannot hold the thread in accept.
    base::UniqueFd socket(::socket(address.Family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.IsOpen()) throw EIdSocketError(errno);
    // Address reuse lets a restart bind while connections of the last run are closing; another
    // listening socket on the port still makes the bind fail. SO_REUSEPORT is never set, as it
    // would let a second program share the port.
    SetOption(socket, SOL_SOCKET, SO_REUSEADDR, 1);
    if (address.Family() == AF_INET6) SetOption(socket, IPPROTO_IPV6, IPV6_V6ONLY, 1);
    if (address.Bind(socket) != 0) throw EIdCouldNotBindSocket(address.Port(), errno);
    return socket;
}

TcpListener::TcpListener(base::UniqueFd bound, const base::SocketAddress& address, int backlog,
                         AcceptHandler onAccepted, FailureHandler onFailure)
    : socket_(std::move(bound)),
      stopEvent_(MakeStopEvent()),
      boundAddress_(address.Text()),
      onAccepted_(std::move(onAccepted)),
      onFailure_(std::move(onFailure)),
      spare_(OpenSpare())
{
    if (::listen(socket_.Get(), backlog) != 0) throw EIdSocketError(errno);
    thread_ = std::thread(&TcpListener::Run, this);
    ::pthread_setname_np(thread_.native_handle(), "pop3 listener");
}

TcpListener::~TcpListener()
{
    RequestStop();
    thread_.join();
}

void TcpListener::RequestStop()
{
    const std::uint64_t one = 1;
    // Only an overflow of the counter could fail, and any count already wakes the thread.
    (void)!::write(stopEvent_.Get(), &one, sizeof one);
}

void TcpListener::Run()
{
    for (;;) {
        if (failures_.backOff.count() > 0 && WaitForStop(failures_.backOff)) break;
        try {
            if (!WaitForClient()) break;
        } catch (const std::exception& error) {
            ReportFailure(error);
        }
    }
    EndFailureRun();
}

// True when a stop was requested within the time.
bool TcpListener::WaitForStop(milliseconds time)
{
    pollfd stop{stopEvent_.Get(), POLLIN, 0};
    const int ready = ::poll(&stop, 1, static_cast<int>(time.count()));
    return ready > 0;
}

// Waits for a client or the stop and accepts the client; false for the stop.
bool TcpListener::WaitForClient()
{
    pollfd waiting[2] = {{stopEvent_.Get(), POLLIN, 0}, {socket_.Get(), POLLIN, 0}};
    const int timeout =
        failures_.refused > 0 ? static_cast<int>(UntilQuietEndsFailureRun().count()) : -1;
    const int ready = ::poll(waiting, 2, timeout);
    if (ready < 0) {
        if (errno == EINTR) return true;
        Refuse(errno);  // poll fails only for want of memory: back off like a failed accept
        return true;
    }
    if (waiting[0].revents != 0) return false;
    if (ready == 0) {
        EndQuietFailureRun();
    } else {
        AcceptOne();
    }
    return true;
}

void TcpListener::AcceptOne()
{
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    base::UniqueFd accepted(
        ::accept4(socket_.Get(), reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC));
    if (!accepted.IsOpen()) {
        const int error = errno;
        if (IsTransientAcceptError(error)) return;
        if (IsExhaustion(error)) return Refuse(error);
        throw EIdSocketError(error);
    }
    // Descriptors are free again: no more backing off, and the spare is taken back.
    failures_.backOff = milliseconds{0};
    if (!spare_.IsOpen()) spare_ = OpenSpare();
    EndQuietFailureRun();
    onAccepted_(std::move(accepted), base::SocketAddress::From(peer, peerLength));
}

// The client that could not be accepted is taken with the spare descriptor and closed, so that it
// does not stay pending and wake the thread at once again.
void TcpListener::Refuse(int systemError)
{
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    if (failures_.refused == 0) failures_.started = now;
    failures_.lastRefused = now;
    ++failures_.refused;
    failures_.lastError = systemError;
    failures_.backOff = std::clamp(failures_.backOff * 2, FirstBackOff, LongestBackOff);
    if (spare_.IsOpen()) {
        spare_.Close();
        base::UniqueFd excess(::accept4(socket_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        excess.Close();
        spare_ = OpenSpare();
    }
    if (now - failures_.started >= FailureRunReportInterval) EndFailureRun();
}

milliseconds TcpListener::UntilQuietEndsFailureRun() const
{
    const auto quietSoFar = std::chrono::steady_clock::now() - failures_.lastRefused;
    return std::max(milliseconds{0},
                    std::chrono::ceil<milliseconds>(QuietEndsFailureRun - quietSoFar));
}

void TcpListener::EndQuietFailureRun()
{
    if (failures_.refused > 0 && UntilQuietEndsFailureRun().count() == 0) EndFailureRun();
}

void TcpListener::EndFailureRun()
{
    if (failures_.refused == 0) return;
    const EIdAcceptFailures report(failures_.lastError, failures_.refused);
    failures_ = FailureRun{};
    if (!spare_.IsOpen()) spare_ = OpenSpare();
    ReportFailure(report);
}

void TcpListener::ReportFailure(const std::exception& error)
{
    try {
        onFailure_(*this, error);
    } catch (...) {
        // A failing report must not end the listener: it carries on accepting.
    }
}

}  // namespace net

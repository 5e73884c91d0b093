/*
 * Opens blocking loopback sockets and reads replies through one receive buffer. The read methods
 * take their bytes from buffer_, and Fill() alone calls recv and appends to it, so bytes that
 * arrive beyond one line wait there for the next read, of whatever kind. Fill() reports the end of
 * the stream as false and throws on a time-out; each caller decides what an end means. FreePort()
 * and IsListening() use short-lived sockets of their own and share no state with a client.
 */
#include "tests/support/loopback_client.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "base/socket_address.h"
#include "base/socket_option.h"
#include "base/system_error.h"

namespace testsupport {
namespace {

base::UniqueFd ConnectTo(int port, bool ipv6)
{
    base::UniqueFd socket =
        base::SocketAddress::Loopback(ipv6 ? AF_INET6 : AF_INET, port).Connect();
    if (!socket.IsOpen()) throw base::SystemError("connect", errno);
    return socket;
}

// True when nothing holds port on the loopback address of family (a missing IPv6 counts as free).
bool IsFree(int family, int port)
{
    // The probe closes on return and never listened or connected, so it leaves the port free to
    // bind.
    const base::UniqueFd socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsOpen()) return family == AF_INET6;
    // EADDRNOTAVAIL means that IPv6 sockets exist but ::1 is not configured, so nothing can hold
    // the port there.
    return base::SocketAddress::Loopback(family, port).Bind(socket) == 0 ||
           (family == AF_INET6 && errno == EADDRNOTAVAIL);
}

}  // namespace

int FreePort()
{
    // Below the ephemeral range, so that no outgoing connection of a test running beside this one
    // can take the port before the server binds it.
    int ephemeralLow = 32768;
    // Reads just the first number, the low end; if the file cannot be opened, 32768 stays.
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralLow;
    constexpr int kLowest = 10000;
    std::mt19937 random(std::random_device{}());
    // With 32768 the picks run from 10000 to 32767. The distribution needs its bounds in order,
    // which max ensures for a small low end.
    std::uniform_int_distribution<int> pick(kLowest, std::max(kLowest, ephemeralLow - 1));
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port = pick(random);
        if (IsFree(AF_INET, port) && IsFree(AF_INET6, port)) return port;
    }
    throw std::runtime_error("no free loopback port below the ephemeral range");
}

bool IsListening(int port, bool ipv6)
{
    try {
        // The temporary descriptor closes at once, so a listening server sees a connection that
        // ends without a byte.
        ConnectTo(port, ipv6);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

LoopbackClient::LoopbackClient(int port, bool ipv6, std::chrono::milliseconds timeout)
    : socket_(ConnectTo(port, ipv6))
{
    if (!base::SetSocketTimeout(socket_, SO_RCVTIMEO, timeout) ||
        !base::SetSocketTimeout(socket_, SO_SNDTIMEO, timeout))
        throw base::SystemError("setsockopt", errno);
}

LoopbackClient::LoopbackClient(int port, const std::string& from)
    : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    // Binding before connect fixes the source address; port 0 leaves the source port to the
    // kernel.
    if (base::SocketAddress::FromHost(from, 0).Bind(socket_) != 0)
        throw base::SystemError("bind", errno);
    const base::SocketAddress to = base::SocketAddress::Loopback(AF_INET, port);
    if (::connect(socket_.Get(), to.Data(), to.Size()) != 0)
        throw base::SystemError("connect", errno);
    if (!base::SetSocketTimeout(socket_, SO_RCVTIMEO, std::chrono::seconds(10)) ||
        !base::SetSocketTimeout(socket_, SO_SNDTIMEO, std::chrono::seconds(10)))
        throw base::SystemError("setsockopt", errno);
}

void LoopbackClient::Send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL, sending on a closed connection would raise SIGPIPE and end the
        // test program. A send may take only a part, so the loop drops what was sent and offers
        // the rest.
        const ssize_t sent = ::send(socket_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            throw base::SystemError("send", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

bool LoopbackClient::SendWithoutReading(std::string_view bytes, const std::function<bool()>& done,
                                        std::chrono::milliseconds limit)
{
    // bytes must not be empty, or the loop below never ends. A six-byte command is repeated 10923
    // times, to 65538 bytes.
    std::string many;
    while (many.size() < 64 * 1024) many += bytes;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        pollfd writable{socket_.Get(), POLLOUT, 0};
        // Waits at most 20 ms, so that done() and the limit are checked even while the server
        // takes nothing.
        if (::poll(&writable, 1, 20) <= 0) continue;
        // poll returns at once in this state, so without the sleep the loop would spin.
        if (writable.revents & (POLLERR | POLLHUP)) {
            // The server has closed; done() says when it knows.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        (void)::send(socket_.Get(), many.data(), many.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    return true;
}

bool LoopbackClient::Fill()
{
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t received = ::recv(socket_.Get(), chunk, sizeof chunk, 0);
        if (received > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(received));
            return true;
        }
        if (received == 0) return false;
        if (errno == EINTR) continue;
        // A reset counts as an end, like an orderly close. An expired receive limit gives EAGAIN
        // and is thrown below.
        if (errno == ECONNRESET) return false;
        throw base::SystemError("recv", errno);
    }
}

std::string LoopbackClient::ReadLine()
{
    for (;;) {
        const std::size_t lf = buffer_.find('\n');
        if (lf != std::string::npos) {
            std::string line = buffer_.substr(0, lf + 1);
            buffer_.erase(0, lf + 1);
            return line;
        }
        // At the end of the stream an unfinished line is returned without its LF, and the next
        // call returns an empty string.
        if (!Fill()) {
            std::string rest = std::move(buffer_);
            buffer_.clear();
            return rest;
        }
    }
}

std::string LoopbackClient::ReadBytes(std::size_t count)
{
    // Bytes left by earlier reads count first, so this may need no recv at all.
    while (buffer_.size() < count) {
        if (!Fill()) throw std::runtime_error("connection closed early");
    }
    std::string bytes = buffer_.substr(0, count);
    buffer_.erase(0, count);
    return bytes;
}

std::string LoopbackClient::ReadMultiLine()
{
    std::string all;
    for (;;) {
        std::string line = ReadLine();
        // A blank line still has its line end, so an empty string can only mean the end of the
        // stream.
        if (line.empty()) throw std::runtime_error("connection closed inside a multi-line reply");
        all += line;
        if (line == ".\r\n") return all;
    }
}

std::string LoopbackClient::ReadUntilClosed()
{
    while (Fill()) {
    }
    std::string all = std::move(buffer_);
    buffer_.clear();
    return all;
}

bool LoopbackClient::WaitClosed()
{
    try {
        while (Fill()) {
        }
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

void LoopbackClient::ShutdownWrite()
{
    ::shutdown(socket_.Get(), SHUT_WR);
}

void LoopbackClient::Reset()
{
    // Lingering for zero seconds makes close drop unsent data and send a reset.
    linger option{1, 0};
    ::setsockopt(socket_.Get(), SOL_SOCKET, SO_LINGER, &option, sizeof option);
    socket_.Close();
}

void LoopbackClient::Close()
{
    socket_.Close();
}

}  // namespace testsupport

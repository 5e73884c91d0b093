#include "tests/support/loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

pop3::Socket ConnectTo(int port, bool ipv6)
{
    pop3::Socket socket(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsOpen()) throw std::runtime_error("socket: " + std::string(strerror(errno)));
    int result;
    if (ipv6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(static_cast<uint16_t>(port));
        address.sin6_addr = in6addr_loopback;
        result = ::connect(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        result = ::connect(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    if (result != 0) throw std::runtime_error("connect: " + std::string(strerror(errno)));
    return socket;
}

}  // namespace

int FreePort()
{
    pop3::Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("bind: " + std::string(strerror(errno)));
    socklen_t length = sizeof address;
    ::getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

bool IsListening(int port, bool ipv6)
{
    try {
        ConnectTo(port, ipv6);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

LoopbackClient::LoopbackClient(int port, bool ipv6, std::chrono::milliseconds timeout)
    : socket_(ConnectTo(port, ipv6))
{
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(socket_.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(socket_.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

void LoopbackClient::Send(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("send: " + std::string(strerror(errno)));
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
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
        if (errno == ECONNRESET) return false;
        throw std::runtime_error("recv: " + std::string(strerror(errno)));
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
        if (!Fill()) {
            std::string rest = std::move(buffer_);
            buffer_.clear();
            return rest;
        }
    }
}

std::string LoopbackClient::ReadBytes(std::size_t count)
{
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

void LoopbackClient::ShutdownWrite() { ::shutdown(socket_.Get(), SHUT_WR); }

void LoopbackClient::Reset()
{
    linger option{1, 0};
    ::setsockopt(socket_.Get(), SOL_SOCKET, SO_LINGER, &option, sizeof option);
    socket_.Close();
}

void LoopbackClient::Close() { socket_.Close(); }

}  // namespace testsupport

#pragma once
// SocketAddress: an IPv4 or IPv6 address with its port, built for bind and connect or read back
// from a socket, and shown as text ("127.0.0.1:110", "[::1]:110"). A value type; any thread.

#include <sys/socket.h>

#include <string>

#include "base/unique_fd.h"

namespace base {

class SocketAddress {
public:
    // The wildcard of the family (0.0.0.0 or ::) or its loopback address (127.0.0.1 or ::1).
    static SocketAddress Any(int family, int port);
    static SocketAddress Loopback(int family, int port);
    // The address at the other end of a connected socket, or the one it is bound to. An address of
    // another family (a local socket) gives an empty SocketAddress.
    static SocketAddress PeerOf(const UniqueFd& socket);
    static SocketAddress LocalOf(const UniqueFd& socket);
    // Taken from what accept or getpeername filled in.
    static SocketAddress From(const sockaddr_storage& storage, socklen_t length);
    // A numeric IPv4 or IPv6 address ("192.0.2.7", "2001:db8::1") with the port; empty when host
    // is neither.
    static SocketAddress FromHost(const std::string& host, int port);

    SocketAddress() = default;

    int Family() const { return storage_.ss_family; }  // AF_UNSPEC when empty
    int Port() const;
    // "a.b.c.d:port" for IPv4, "[v6]:port" for IPv6, "" when empty.
    std::string Text() const;
    // The address alone, without the port: "127.0.0.1", "::1"; "" when empty.
    std::string HostText() const;
    // In 127.0.0.0/8, ::1, or an IPv4 loopback address mapped into IPv6.
    bool IsLoopback() const;

    const sockaddr* Data() const { return reinterpret_cast<const sockaddr*>(&storage_); }
    socklen_t Size() const { return length_; }

    // A socket of the family (SOCK_CLOEXEC, plus extraFlags such as SOCK_NONBLOCK) connected to, or
    // bound to, this address. Both return a closed UniqueFd with errno set on failure.
    UniqueFd Connect(int extraFlags = 0) const;
    int Bind(const UniqueFd& socket) const;  // 0, or -1 with errno set

private:
    sockaddr_storage storage_{};
    socklen_t length_ = 0;
};

}  // namespace base

/*
 * Builds socket addresses from a family and port, from numeric text or from a live socket, and
 * connects or binds with them. Each way of building ends in From, which accepts only IPv4 and
 * IPv6; anything else stays a default object with family AF_UNSPEC and length 0. The readers
 * choose the sockaddr_in or sockaddr_in6 view of the stored bytes by that family, so an empty
 * address reads as port 0 and empty text. Ports and IPv4 addresses are kept in network byte order
 * and converted on the way in and out.
 */
#include "base/socket_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace base {
namespace {

SocketAddress Build(int family, int port, bool loopback)
{
    sockaddr_storage storage{};
    socklen_t length;
    if (family == AF_INET6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
        v6.sin6_family = AF_INET6;
        // The cast keeps 16 bits, so the port must lie in 0 to 65535; with 0, bind picks a free
        // port.
        v6.sin6_port = htons(static_cast<in_port_t>(port));
        v6.sin6_addr = loopback ? in6addr_loopback : in6addr_any;
        length = sizeof v6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<in_port_t>(port));
        // The INADDR constants are in host order and need htonl, while the in6addr ones above are
        // already in network order.
        v4.sin_addr.s_addr = htonl(loopback ? INADDR_LOOPBACK : INADDR_ANY);
        length = sizeof v4;
    }
    return SocketAddress::From(storage, length);
}

using NameGetter = int (*)(int, sockaddr*, socklen_t*);

SocketAddress Query(const UniqueFd& socket, NameGetter getName)
{
    sockaddr_storage storage{};
    // Goes in as the room in storage and comes back as the size of the address written.
    socklen_t length = sizeof storage;
    // A failed query, such as the peer of an unconnected socket, gives an empty address instead of
    // an exception.
    if (getName(socket.Get(), reinterpret_cast<sockaddr*>(&storage), &length) != 0) return {};
    return SocketAddress::From(storage, length);
}

}  // namespace

SocketAddress SocketAddress::Any(int family, int port) { return Build(family, port, false); }

SocketAddress SocketAddress::Loopback(int family, int port) { return Build(family, port, true); }

SocketAddress SocketAddress::PeerOf(const UniqueFd& socket) { return Query(socket, ::getpeername); }

SocketAddress SocketAddress::LocalOf(const UniqueFd& socket) { return Query(socket, ::getsockname); }

SocketAddress SocketAddress::From(const sockaddr_storage& storage, socklen_t length)
{
    SocketAddress address;
    if (storage.ss_family != AF_INET && storage.ss_family != AF_INET6) return address;
    std::memcpy(&address.storage_, &storage, std::min<std::size_t>(length, sizeof storage));
    address.length_ = length;
    return address;
}

SocketAddress SocketAddress::FromHost(const std::string& host, int port)
{
    sockaddr_storage storage{};
    auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
    // inet_pton returns 1 only for a complete numeric address, so a name such as "localhost" fails
    // both tries and is never looked up.
    if (::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<in_port_t>(port));
        return From(storage, sizeof v4);
    }
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    if (::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<in_port_t>(port));
        return From(storage, sizeof v6);
    }
    return {};
}

int SocketAddress::Port() const
{
    if (Family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(storage_).sin6_port);
    if (Family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(storage_).sin_port);
    return 0;
}

std::string SocketAddress::HostText() const
{
    char host[INET6_ADDRSTRLEN] = {};
    if (Family() == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(storage_).sin6_addr, host,
                    sizeof host);
    else if (Family() == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(storage_).sin_addr, host,
                    sizeof host);
    return host;
}

std::string SocketAddress::Text() const
{
    // The brackets keep the port's colon apart from those of the address.
    if (Family() == AF_INET6) return "[" + HostText() + "]:" + std::to_string(Port());
    if (Family() == AF_INET) return HostText() + ":" + std::to_string(Port());
    return {};
}

bool SocketAddress::IsLoopback() const
{
    if (Family() == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(storage_).sin_addr.s_addr) >> 24) == 127;
    if (Family() != AF_INET6) return false;
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6&>(storage_).sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

UniqueFd SocketAddress::Connect(int extraFlags) const
{
    UniqueFd socket(::socket(Family(), SOCK_STREAM | SOCK_CLOEXEC | extraFlags, 0));
    if (!socket.IsOpen()) return socket;
    int result;
    do {
        result = ::connect(socket.Get(), Data(), Size());
    } while (result != 0 && errno == EINTR);
    // EINPROGRESS means that a non-blocking connect is still under way, so the socket stays open
    // and the caller has to wait for the outcome.
    if (result != 0 && errno != EINPROGRESS) {
        // Closing may overwrite errno, so the reason connect failed is saved first and put back
        // for the caller.
        const int error = errno;
        socket.Close();
        errno = error;
    }
    return socket;
}

int SocketAddress::Bind(const UniqueFd& socket) const { return ::bind(socket.Get(), Data(), Size()); }

}  // namespace base

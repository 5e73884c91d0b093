/*
 * Hands a connection's reads and writes straight to the socket calls and returns their raw
 * results, so the caller must check errno after a negative one and repeat for the bytes a short
 * count leaves.
 */
#include "net/plain_channel.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

namespace net {

ssize_t PlainChannel::Receive(int socket, std::span<char> into)
{
    return ::recv(socket, into.data(), into.size(), 0);
}

ssize_t PlainChannel::Send(int socket, std::string_view bytes, bool moreFollows)
{
    const int flags = MSG_NOSIGNAL | (moreFollows ? MSG_MORE : 0);
    return ::send(socket, bytes.data(), bytes.size(), flags);
}

std::optional<ssize_t> PlainChannel::SendFileRange(int socket, int file, std::uint64_t offset,
                                                   std::uint64_t length)
{
    // sendfile advances this copy and leaves the file's own position alone, so the caller must add
    // the returned count to offset before the next call.
    auto at = static_cast<off_t>(offset);
    return ::sendfile(socket, file, &at, static_cast<std::size_t>(length));
}

void PlainChannel::HoldPartialSegments(int socket, bool hold) { CorkSocket(socket, hold); }

void CorkSocket(int socket, bool hold)
{
    const int value = hold ? 1 : 0;
    (void)::setsockopt(socket, IPPROTO_TCP, TCP_CORK, &value, sizeof value);
}

}  // namespace net

#pragma once
// Channel: the byte stream a connection reads and writes through, over its socket: the plain
// descriptor, or TLS on it. The connection owns the socket, its time limits and its interruption;
// the channel only moves bytes. Every member is called on the connection's thread with the open
// socket's descriptor. Failures are returned the system's way, -1 with errno set (EAGAIN when the
// socket's time limit passed), so that the connection treats every channel's alike.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace net {

class Channel {
public:
    virtual ~Channel() = default;

    // Waits for bytes and puts up to into.size() of them into it: the count, 0 once the client
    // has ended the stream, -1 on failure.
    virtual ssize_t Receive(int socket, std::span<char> into) = 0;

    // Sends a first part of bytes, waiting while the client takes none: the count sent, -1 on
    // failure. moreFollows: the system may hold the bytes back to fill a segment.
    virtual ssize_t Send(int socket, std::string_view bytes, bool moreFollows) = 0;

    // Sends up to length bytes of file from offset without passing them through this process:
    // the count sent (0 where the file ends), -1 on failure; nothing when this channel cannot, so
    // that the caller reads the bytes and sends them itself.
    virtual std::optional<ssize_t> SendFileRange(int socket, int file, std::uint64_t offset,
                                                 std::uint64_t length) = 0;

    // While held, the system sends only full segments; releasing sends what is left.
    virtual void HoldPartialSegments(int socket, bool hold) = 0;

    // True when the bytes travel encrypted.
    virtual bool Encrypted() const = 0;
};

}  // namespace net

#pragma once
// PlainChannel: the socket's bytes as they stand; file ranges go by sendfile, held segments by
// TCP_CORK. Connection thread.

#include "net/channel.h"

namespace net {

class PlainChannel : public Channel {
public:
    ssize_t Receive(int socket, std::span<char> into) override;
    ssize_t Send(int socket, std::string_view bytes, bool moreFollows) override;
    std::optional<ssize_t> SendFileRange(int socket, int file, std::uint64_t offset,
                                         std::uint64_t length) override;
    void HoldPartialSegments(int socket, bool hold) override;
    bool Encrypted() const override { return false; }
};

// Sets TCP_CORK on a TCP socket; a local socket has no such option and sends at once anyway.
void CorkSocket(int socket, bool hold);

}  // namespace net

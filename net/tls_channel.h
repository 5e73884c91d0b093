#pragma once
// TlsChannel: TLS on the connection's socket, the server's side. File ranges go by the kernel's
// own TLS when the system took the connection's keys, else the channel declines them. Connection
// thread.

#include <memory>
#include <string>

#include "net/channel.h"
#include "net/errors.h"

struct ssl_st;

namespace net {

class TlsServerContext;

// The TLS handshake failed; the message holds the library's reason.
class EIdTLSHandshakeFailed : public EIdException {
public:
    explicit EIdTLSHandshakeFailed(const std::string& reason)
        : EIdException("TLS handshake failed: " + reason)
    {
    }
};

class TlsChannel : public Channel {
public:
    // Runs the handshake on socket, which stays the caller's. Returns the channel, or nothing
    // with errno set when the socket failed or its time limit passed (EAGAIN); throws
    // EIdTLSHandshakeFailed when the client's side is no TLS or fails it.
    static std::unique_ptr<TlsChannel> Accept(const TlsServerContext& context, int socket);
    ~TlsChannel() override;

    ssize_t Receive(int socket, std::span<char> into) override;
    ssize_t Send(int socket, std::string_view bytes, bool moreFollows) override;
    std::optional<ssize_t> SendFileRange(int socket, int file, std::uint64_t offset,
                                         std::uint64_t length) override;
    void HoldPartialSegments(int socket, bool hold) override;
    bool Encrypted() const override { return true; }

    // The negotiated protocol version, as "TLSv1.3".
    std::string Version() const;

private:
    struct Free {
        void operator()(ssl_st* ssl) const;
    };
    explicit TlsChannel(std::unique_ptr<ssl_st, Free> ssl);
    ssize_t Failed(int result);

    std::unique_ptr<ssl_st, Free> ssl_;
    bool kernelSends_ = false;
};

}  // namespace net

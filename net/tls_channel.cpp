/*
 * Carries one TLS connection over a blocking socket with OpenSSL. Accept runs the server handshake
 * and builds a channel only when it succeeds; Receive, Send and SendFileRange then all work on
 * that channel's one SSL object. Their failures go through Failed, which turns OpenSSL's result
 * into what a plain socket call would give: 0 for end of stream, or -1 with errno. Each operation
 * sets errno to 0 beforehand, because a value left from earlier would be taken for this call's
 * error.
 */
#include "net/tls_channel.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>

#include "net/plain_channel.h"
#include "net/tls_context.h"

namespace net {

// SSL_free also releases the BIO that SSL_set_fd made, but that BIO does not own the socket, which
// stays open for the caller.
void TlsChannel::Free::operator()(ssl_st* ssl) const { SSL_free(ssl); }

TlsChannel::TlsChannel(std::unique_ptr<ssl_st, Free> ssl) : ssl_(std::move(ssl))
{
    // Accept constructs the channel after the handshake, when it is settled whether the kernel
    // took the sending keys.
    kernelSends_ = BIO_get_ktls_send(SSL_get_wbio(ssl_.get())) == 1;
}

TlsChannel::~TlsChannel() = default;

std::unique_ptr<TlsChannel> TlsChannel::Accept(const TlsServerContext& context, int socket)
{
    // SSL_get_error looks at this thread's error queue, so an entry left by earlier work could
    // make a mere time-out look like a protocol failure.
    ERR_clear_error();
    errno = 0;
    std::unique_ptr<ssl_st, Free> ssl(SSL_new(context.Get()));
    if (!ssl || SSL_set_fd(ssl.get(), socket) != 1) throw EIdTLSHandshakeFailed(TakeTlsErrors());
    const int result = SSL_accept(ssl.get());
    if (result == 1) return std::unique_ptr<TlsChannel>(new TlsChannel(std::move(ssl)));
    switch (SSL_get_error(ssl.get(), result)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        errno = EAGAIN;
        return nullptr;
    case SSL_ERROR_SYSCALL:
        // A socket error goes back to the caller in errno; errno still 0 means that the client
        // went away without one.
        if (errno != 0) return nullptr;
        throw EIdTLSHandshakeFailed("the client closed the connection");
    case SSL_ERROR_ZERO_RETURN:
        throw EIdTLSHandshakeFailed("the client closed the connection");
    default: {
        const std::string reasons = TakeTlsErrors();
        throw EIdTLSHandshakeFailed(reasons.empty() ? "unknown" : reasons);
    }
    }
}

// A blocking socket makes the library ask to be called again only when the socket's time limit
// passed; the client's end of the stream reads as 0, a protocol failure as EPROTO.
ssize_t TlsChannel::Failed(int result)
{
    switch (SSL_get_error(ssl_.get(), result)) {
    case SSL_ERROR_ZERO_RETURN:
        return 0;
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        errno = EAGAIN;
        return -1;
    case SSL_ERROR_SYSCALL:
        ERR_clear_error();
        if (errno == 0) return 0;
        return -1;
    default:
        ERR_clear_error();
        errno = EPROTO;
        return -1;
    }
}

ssize_t TlsChannel::Receive(int, std::span<char> into)
{
    std::size_t received = 0;
    errno = 0;
    if (SSL_read_ex(ssl_.get(), into.data(), into.size(), &received) == 1)
        return static_cast<ssize_t>(received);
    // SSL_read_ex reports failure as 0, so that is the result SSL_get_error has to be given.
    return Failed(0);
}

ssize_t TlsChannel::Send(int, std::string_view bytes, bool)
{
    std::size_t sent = 0;
    errno = 0;
    if (SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &sent) == 1)
        return static_cast<ssize_t>(sent);
    return Failed(0);
}

std::optional<ssize_t> TlsChannel::SendFileRange(int, int file, std::uint64_t offset,
                                                 std::uint64_t length)
{
    // No value means that nothing was tried and the caller must send the bytes itself, unlike 0 or
    // -1, which are outcomes of a send.
    if (!kernelSends_) return std::nullopt;
    errno = 0;
    const ossl_ssize_t sent = SSL_sendfile(ssl_.get(), file, static_cast<off_t>(offset),
                                           static_cast<std::size_t>(length), 0);
    if (sent >= 0) return sent;
    return Failed(static_cast<int>(sent));
}

// Records are written to the same TCP socket, so holding its partial segments works alike.
void TlsChannel::HoldPartialSegments(int socket, bool hold) { CorkSocket(socket, hold); }

std::string TlsChannel::Version() const { return SSL_get_version(ssl_.get()); }

}  // namespace net

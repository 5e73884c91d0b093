#include "net/tcp_connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <mutex>

#include "base/socket_option.h"
#include "net/errors.h"
#include "net/plain_channel.h"
#include "net/text_encoding.h"
#include "net/tls_channel.h"

namespace net {
namespace {

// A write to a socket whose client has gone raises SIGPIPE, which send avoids with MSG_NOSIGNAL;
// sendfile and TLS's writes cannot, so ignored, it becomes the EPIPE failure of that one
// connection.
void IgnoreBrokenPipe()
{
    static std::once_flag brokenPipeIgnored;
    std::call_once(brokenPipeIgnored, [] { std::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

TIdTCPConnection::TIdTCPConnection(base::UniqueFd socket)
    : socket_(std::move(socket)), channel_(std::make_unique<PlainChannel>())
{
    // A large message goes out in several writes; with Nagle's rule the small tail of the last
    // one waited for the client's delayed acknowledgement, stalling every such message.
    // Not set on a local socket (ServeConnection's), which has no such option and needs none.
    (void)base::SetSocketOption(socket_, IPPROTO_TCP, TCP_NODELAY, 1);
}

int TIdTCPConnection::Descriptor() const
{
    std::lock_guard lock(socketMutex_);
    return socket_.Get();
}

bool TIdTCPConnection::Connected() const { return Descriptor() >= 0; }

void TIdTCPConnection::Disconnect()
{
    // The replies held back go out first; a client that is gone has no use for them.
    try {
        SendHeld();
    } catch (const EIdException&) {
    }
    CloseSocket();
}

void TIdTCPConnection::CloseSocket()
{
    held_.clear();
    std::lock_guard lock(socketMutex_);
    socket_.Close();
}

void TIdTCPConnection::Interrupt()
{
    {
        std::lock_guard lock(socketMutex_);
        interrupted_ = true;
        if (socket_.IsOpen()) ::shutdown(socket_.Get(), SHUT_RDWR);
    }
    interruptedChanged_.notify_all();
    interruption_.request_stop();
}

void TIdTCPConnection::SetReadTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(socketMutex_);
    if (!base::SetSocketTimeout(socket_, SO_RCVTIMEO, timeout)) throw EIdSocketError(errno);
}

void TIdTCPConnection::SetWriteTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(socketMutex_);
    if (!base::SetSocketTimeout(socket_, SO_SNDTIMEO, timeout)) throw EIdSocketError(errno);
}

void TIdTCPConnection::Pause(std::chrono::milliseconds time)
{
    SendHeld();
    std::unique_lock lock(socketMutex_);
    interruptedChanged_.wait_for(lock, time, [this] { return interrupted_; });
}

void TIdTCPConnection::FailWithSocketError(int systemError)
{
    CloseSocket();
    throw EIdSocketError(systemError);
}

// A blocking send or sendfile fails with EAGAIN only when the write timeout passed with nothing
// accepted; one that sent a part returns that part instead, so a slow reader is not cut off. The
// stalled connection is reset, so that what the client never took is not kept in the system's
// buffers after the close.
void TIdTCPConnection::FailWrite(int systemError)
{
    if (systemError == EAGAIN || systemError == EWOULDBLOCK) {
        held_.clear();
        {
            std::lock_guard lock(socketMutex_);
            const linger reset{1, 0};
            (void)::setsockopt(socket_.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            socket_.Close();
        }
        throw EIdWriteTimeout();
    }
    FailWithSocketError(systemError);
}

std::string TIdTCPConnection::ReadLn()
{
    std::size_t searched = 0;
    for (;;) {
        const std::size_t lf = input_.find('\n', searched);
        if (lf != std::string::npos) {
            if (lf > MaxLineLength) throw EIdReadLnMaxLineLengthExceeded();
            std::size_t end = lf;
            if (end > 0 && input_[end - 1] == '\r') --end;
            std::string line = DecodeAscii7(std::string_view(input_).substr(0, end));
            input_.erase(0, lf + 1);
            return line;
        }
        if (input_.size() > MaxLineLength) throw EIdReadLnMaxLineLengthExceeded();
        searched = input_.size();

        ReceiveMore();
    }
}

void TIdTCPConnection::ReadAvailable(std::string& out)
{
    if (input_.empty()) ReceiveMore();
    out += input_;
    input_.clear();
}

// Waits for the next bytes and appends them to input_.
void TIdTCPConnection::ReceiveMore()
{
    SendHeld();
    for (;;) {
        const int fd = Descriptor();
        if (fd < 0) throw EIdConnClosedGracefully();
        char chunk[16 * 1024];
        const ssize_t received = channel_->Receive(fd, chunk);
        if (received > 0) {
            input_.append(chunk, static_cast<std::size_t>(received));
            return;
        }
        if (received == 0) {
            CloseSocket();
            input_.clear();
            throw EIdConnClosedGracefully();
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // The read timeout: the client has sent nothing for that long.
            CloseSocket();
            input_.clear();
            throw EIdReadTimeout();
        }
        if (errno != EINTR) {
            const int error = errno;
            input_.clear();
            FailWithSocketError(error);
        }
    }
}

// While the client has sent further commands, their replies are held and go out in one write
// with the reply of the last pending command: one system call and full segments where each reply
// alone took its own. A reply that would make the held ones larger than this goes out with them.
constexpr std::size_t kHeldRepliesAtMost = 256 * 1024;

void TIdTCPConnection::SendAll(std::string_view bytes, bool moreFollows)
{
    if (!moreFollows && CommandWaiting() && held_.size() + bytes.size() <= kHeldRepliesAtMost) {
        held_.append(bytes);
        return;
    }
    if (!held_.empty() && held_.size() + bytes.size() <= kHeldRepliesAtMost) {
        held_.append(bytes);
        SendHeld(moreFollows);
        return;
    }
    SendHeld(true);
    // MSG_MORE lets the system put a reply that goes on, or one that more replies follow, into
    // full segments; the last reply, sent without it, pushes them all out.
    SendNow(bytes, moreFollows || CommandWaiting());
}

void TIdTCPConnection::SendHeld(bool moreFollows)
{
    if (held_.empty()) return;
    SendNow(held_, moreFollows);
    held_.clear();
}

void TIdTCPConnection::SendNow(std::string_view bytes, bool moreFollows)
{
    while (!bytes.empty()) {
        const int fd = Descriptor();
        if (fd < 0) throw EIdConnClosedGracefully();
        const ssize_t sent = channel_->Send(fd, bytes, moreFollows);
        if (sent >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (errno != EINTR) {
            FailWrite(errno);
        }
    }
}

void TIdTCPConnection::WriteReply(const std::vector<std::string>& lines)
{
    std::string buffer;
    for (const std::string& line : lines) {
        AppendAscii7(buffer, line);
        buffer += "\r\n";
    }
    SendAll(buffer);
}

void TIdTCPConnection::WriteExact(std::string_view bytes, bool moreFollows)
{
    SendAll(bytes, moreFollows);
}

void TIdTCPConnection::HoldPartialSegments(bool hold)
{
    const int fd = Descriptor();
    if (fd >= 0) channel_->HoldPartialSegments(fd, hold);
}

std::optional<std::uint64_t> TIdTCPConnection::WriteFileBytes(int file, std::uint64_t offset,
                                                              std::uint64_t length)
{
    IgnoreBrokenPipe();
    SendHeld(true);
    std::uint64_t sent = 0;
    while (sent < length) {
        const int fd = Descriptor();
        if (fd < 0) throw EIdConnClosedGracefully();
        const std::optional<ssize_t> count = channel_->SendFileRange(fd, file, offset + sent, length - sent);
        if (!count) return std::nullopt;
        if (*count > 0)
            sent += static_cast<std::uint64_t>(*count);
        else if (*count == 0)
            break;
        else if (errno != EINTR)
            FailWrite(errno);
    }
    return sent;
}

void TIdTCPConnection::StartTLS(const TlsServerContext& context)
{
    IgnoreBrokenPipe();
    SendHeld();
    input_.clear();
    const int fd = Descriptor();
    if (fd < 0) throw EIdConnClosedGracefully();
    std::unique_ptr<TlsChannel> tls;
    try {
        tls = TlsChannel::Accept(context, fd);
    } catch (const EIdTLSHandshakeFailed&) {
        CloseSocket();
        throw;
    }
    if (!tls && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        CloseSocket();
        throw EIdReadTimeout();
    }
    if (!tls) FailWithSocketError(errno);
    channel_ = std::move(tls);
}

void TIdTCPConnection::WriteResponse(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        std::string encoded = line.starts_with('.') ? "." : "";
        AppendAscii7(encoded, line);
        encoded += "\r\n";
        SendAll(encoded);
    }
    SendAll(".\r\n");
}

}  // namespace net

#pragma once
// TIdTCPConnection: one accepted client socket with its input buffer, the line reader and the
// writers, reading and writing through its channel: the plain socket, or TLS once started. Read and write on the connection's own thread only; Interrupt may be called from any
// thread (deactivation uses it to end a blocked read or write).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/unique_fd.h"
#include "net/channel.h"

namespace net {

class TlsServerContext;

class TIdTCPConnection {
public:
    static constexpr std::size_t MaxLineLength = 16384;

    explicit TIdTCPConnection(base::UniqueFd socket);
    TIdTCPConnection(const TIdTCPConnection&) = delete;
    TIdTCPConnection& operator=(const TIdTCPConnection&) = delete;

    // Connection thread. One command line up to LF, the LF and a CR right before it removed, bytes
    // from 0x80 decoded as U+FFFD. Throws EIdReadLnMaxLineLengthExceeded (socket left open),
    // EIdConnClosedGracefully, EIdReadTimeout or EIdSocketError (socket closed first).
    std::string ReadLn();

    // Connection thread. Appends the bytes that have arrived, exactly as they stand, waiting for at
    // least one; for protocols that frame their input themselves. Throws as ReadLn does.
    void ReadAvailable(std::string& out);

    // Connection thread. A read that receives nothing for this long closes the socket and throws
    // EIdReadTimeout; zero waits for ever.
    void SetReadTimeout(std::chrono::milliseconds timeout);

    // Connection thread. A write that the client accepts nothing of for this long closes the
    // socket and throws EIdWriteTimeout; zero waits for ever.
    void SetWriteTimeout(std::chrono::milliseconds timeout);

    // Connection thread. Waits for the time, or less when Interrupt is called meanwhile.
    void Pause(std::chrono::milliseconds time);

    // Connection thread. A reply: every line 7-bit encoded and ended by CR LF into one buffer, then
    // sent until every byte is accepted. While further commands have arrived, replies are held and
    // go out together with the last one's, or before the connection reads, waits, sends a file,
    // starts TLS or closes. A write failure closes the socket and throws EIdSocketError
    // (EIdWriteTimeout when the write timeout passes).
    void WriteReply(const std::vector<std::string>& lines);

    // Connection thread. Bytes sent exactly as they stand, in one buffered write; for message
    // content only, whose lines the caller has already cut and ended with CR LF. moreFollows: the
    // reply goes on, so the system may hold the bytes back to fill a segment.
    void WriteExact(std::string_view bytes, bool moreFollows = false);

    // Connection thread. length bytes of file from offset, exactly as they stand, handed by the
    // system from the file to the socket without passing through this process; for message
    // content whose lines are the file's own. Returns the bytes sent: fewer only where the file
    // ends sooner; nothing when the channel cannot send files, so that the caller sends the bytes
    // itself. A write failure closes the socket and throws EIdSocketError (EIdWriteTimeout when
    // the write timeout passes).
    std::optional<std::uint64_t> WriteFileBytes(int file, std::uint64_t offset, std::uint64_t length);
    // Connection thread. While held, the system sends only full segments, so that a reply made of
    // many writes goes out as if written at once; releasing sends what is left.
    void HoldPartialSegments(bool hold);

    // Connection thread. A response list: line by line, one more "." before a line that begins with
    // ".", then the line ".".
    void WriteResponse(const std::vector<std::string>& lines);

    // Connection thread. Runs the TLS handshake on the socket and reads and writes through TLS
    // from then on. Bytes the client sent before the handshake are dropped: they were not
    // protected. Throws EIdTLSHandshakeFailed (the socket closed), or as ReadLn does when the
    // client stalls or goes.
    void StartTLS(const TlsServerContext& context);
    // Connection thread: TLS is active.
    bool UsingTLS() const { return channel_->Encrypted(); }

    // Connection thread. Sends the replies held, then closes the socket; reads and writes fail
    // from now on.
    void Disconnect();
    bool Connected() const;

    // Any thread. Shuts the socket down in both directions, so that the connection's thread sees its
    // pending read or write end, and ends a Pause; the socket itself stays owned and closed by that
    // thread.
    void Interrupt();
    // Any thread: requested once Interrupt is called, for waits of the connection's thread
    // elsewhere.
    std::stop_token InterruptToken() const { return interruption_.get_token(); }

private:
    void ReceiveMore();
    void SendAll(std::string_view bytes, bool moreFollows = false);
    void SendNow(std::string_view bytes, bool moreFollows);
    // Sends the replies held back for the commands the client sent together.
    void SendHeld(bool moreFollows = false);
    bool CommandWaiting() const { return input_.find('\n') != std::string::npos; }
    // Closes the socket, dropping what is held: after a failure nothing more can be sent.
    void CloseSocket();
    [[noreturn]] void FailWithSocketError(int systemError);
    [[noreturn]] void FailWrite(int systemError);
    int Descriptor() const;

    mutable std::mutex socketMutex_;  // guards socket_ against Interrupt racing Disconnect
    base::UniqueFd socket_;           // guarded by socketMutex_
    bool interrupted_ = false;        // guarded by socketMutex_
    std::condition_variable interruptedChanged_;
    std::stop_source interruption_;
    std::unique_ptr<Channel> channel_;  // connection thread only
    std::string input_;               // connection thread only
    // Replies to commands the client sent together, sent in one write once the last of them is
    // answered or the connection waits for anything else. Connection thread only.
    std::string held_;
};

}  // namespace net

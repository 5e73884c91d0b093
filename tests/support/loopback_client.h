#pragma once
// A plain blocking TCP client for tests, on loopback only, with a receive time limit so that a
// failing test never hangs.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace testsupport {

// A port that was free a moment ago on 127.0.0.1 and ::1, below the ephemeral range.
int FreePort();

// True when something accepts connections on 127.0.0.1:port.
bool IsListening(int port, bool ipv6 = false);

class LoopbackClient {
public:
    // Connects to 127.0.0.1:port, or [::1]:port with ipv6; throws std::runtime_error on failure.
    explicit LoopbackClient(int port, bool ipv6 = false,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Connects to 127.0.0.1:port from the loopback address from (such as "127.0.0.2"), which the
    // server sees as the client's address.
    LoopbackClient(int port, const std::string& from);

    void Send(std::string_view bytes);
    // One line up to and including its CR LF (or LF). Throws on time-out; "" when the server closed
    // without sending a further byte.
    std::string ReadLine();
    // Exactly count bytes; throws on time-out or early close.
    std::string ReadBytes(std::size_t count);
    // Lines up to and including the line ".\r\n", joined as received.
    std::string ReadMultiLine();
    // Everything until the server closes; throws on time-out.
    std::string ReadUntilClosed();
    // True when the server has closed (reads end of stream within the time limit).
    bool WaitClosed();
    // Half-close: the server reads end of stream.
    void ShutdownWrite();
    // Closes with a reset (SO_LINGER 0), so that the server's next read or write fails.
    void Reset();
    void Close();
    // Sends bytes again and again, as far as the connection takes them without waiting, and never
    // reads a reply, until done() holds (true) or the limit passes (false). A client that sends
    // and never reads, whose replies pile up in the server's writes.
    bool SendWithoutReading(std::string_view bytes, const std::function<bool()>& done,
                            std::chrono::milliseconds limit = std::chrono::seconds(60));

    int Descriptor() const { return socket_.Get(); }
    const base::UniqueFd& Socket() const { return socket_; }

private:
    bool Fill();  // reads more bytes into buffer_; false at end of stream

    base::UniqueFd socket_;
    std::string buffer_;
};

}  // namespace testsupport

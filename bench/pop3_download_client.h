#pragma once
// A plain POP3 client for the download benchmark: USER, PASS, RETR one message at a time, QUIT,
// over one blocking loopback socket with a time limit on every read. It reads each RETR reply to
// its final ".\r\n" line and counts its bytes; the content itself is not kept.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/loopback_client.h"

namespace bench {

class Pop3DownloadClient {
public:
    // Connects to 127.0.0.1:port and reads the greeting.
    explicit Pop3DownloadClient(int port);

    void LogIn(std::string_view user, std::string_view password);
    // The bytes of the reply to "RETR number", status line and terminator included. Throws on a
    // reply that does not begin with "+OK".
    std::size_t Retrieve(int number);
    void Quit();

private:
    // One single-line reply, which must begin with "+OK".
    void ExpectOk(std::string_view command);
    std::string ReadLine();
    std::size_t ReadMultiLine();
    // Receives into buffer_; throws on time-out or when the server closed.
    std::size_t Receive();
    void KeepTail(std::size_t received);

    testsupport::LoopbackClient connection_;  // sending only: every read goes through Receive
    std::vector<char> buffer_;
    std::array<char, 5> tail_{};  // the last five bytes received
};

}  // namespace bench

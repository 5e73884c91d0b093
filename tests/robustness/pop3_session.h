#pragma once
// A POP3 client session for the tests, over a loopback connection whose reads have a time limit.
// One session belongs to one thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/loopback_client.h"

namespace robustness {

inline constexpr char kUserName[] = "mailferry";
inline constexpr char kPassword[] = "ferry-pass";

class Pop3Session {
public:
    explicit Pop3Session(int port, std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // The greeting line, CR LF included.
    std::string Greeting();
    // Sends one command line (CR LF added) and returns the first reply line, CR LF included.
    std::string Command(std::string_view command);
    // Sends one command and returns its whole multi-line reply up to and including ".\r\n".
    std::string MultiLine(std::string_view command);
    // The rest of a multi-line reply whose first line was already read.
    std::string RestOfMultiLine();
    // RETR number: the whole reply when it is "+OK", else its one line.
    std::string Retrieve(int number);
    // USER and PASS with the bridge account; true when both were answered "+OK".
    bool LogIn();

    testsupport::LoopbackClient& Client() { return client_; }

private:
    testsupport::LoopbackClient client_;
};

// Connects and reads the greeting. Counts the attempt in attempts whether it worked or not, so that
// whoever connects clients one at a time can go on to the next.
Pop3Session GreetedSession(int port, std::chrono::milliseconds timeout, std::atomic<int>& attempts);

// What RETR sends for a message made of these lines (each ended by CR LF, a leading "." doubled,
// then an empty line and "."), after its "+OK <size> octets" line.
std::string ExpectedRetrReply(std::int64_t size, const std::vector<std::string>& lines);

}  // namespace robustness

#pragma once
// A POP3 session typed by hand over a loopback connection, for exact reply bytes. The reads block
// up to the time limit; the bridge answers on its connection threads without the window, whose
// effects are carried out at the window thread's next wait. One session belongs to one thread.

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/loopback_client.h"
#include "tests/support/wait_until.h"

namespace testsupport {

class Pop3Session {
public:
    // Connects and reads the greeting.
    explicit Pop3Session(int port, std::chrono::milliseconds timeout = kWaitLimit);

    // The greeting line, CR LF included.
    const std::string& Greeting() const { return greeting_; }
    // The challenge "<...>" at the end of the greeting; "" when it has none.
    std::string Challenge() const;

    // Sends one command line (CR LF added) and returns the first reply line, CR LF included.
    std::string Command(std::string_view command);
    // Sends one command and returns its whole multi-line reply up to and including ".\r\n".
    std::string MultiLine(std::string_view command);
    // The rest of a multi-line reply whose first line was already read.
    std::string RestOfMultiLine();
    // RETR number: the whole reply when it is "+OK", else its one line.
    std::string Retrieve(int number);
    // USER and PASS; returns PASS's reply.
    std::string LogIn(const QString& user, const QString& password);
    // USER and PASS with kUser and kPassword; true when both were answered "+OK".
    bool LogInWithTheTestAccount();

    LoopbackClient& Client() { return client_; }

private:
    LoopbackClient client_;
    std::string greeting_;
};

// Connects and reads the greeting. Counts the attempt in attempts whether it worked or not, so that
// whoever connects clients one at a time can go on to the next.
Pop3Session GreetedSession(int port, std::chrono::milliseconds timeout, std::atomic<int>& attempts);

// The exact size of a message that RETR sends as these lines: what a client counts between the
// "+OK" line and the final ".", each line with its CR LF, before dot-stuffing, and the empty line
// RETR adds.
std::int64_t ExactSize(const std::vector<std::string>& lines);

// What RETR sends for a message made of these lines (each ended by CR LF, a leading "." doubled,
// then an empty line and "."), after its "+OK <size> octets" line. Without a size, the exact size
// of the lines: a file changed after the search keeps the size it was checked with.
std::string ExpectedRetrReply(std::int64_t size, const std::vector<std::string>& lines);
std::string ExpectedRetrReply(const std::vector<std::string>& lines);

// The one-line answer to a RETR or TOP whose message cannot be opened or read, with the system's
// reason and no path.
std::string CannotReadReply(int number, const std::string& reason);

}  // namespace testsupport

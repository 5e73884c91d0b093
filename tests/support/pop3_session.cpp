/*
 * Drives a POP3 conversation in lock step: each command is sent and its reply read before the
 * next, so replies stay matched to commands. The constructor takes the greeting off the connection
 * first, or it would pass for the first command's reply. The free functions build the exact
 * replies that tests compare with.
 */
#include "tests/support/pop3_session.h"

#include "tests/support/test_account.h"

namespace testsupport {

Pop3Session::Pop3Session(int port, std::chrono::milliseconds timeout)
    : client_(port, false, timeout), greeting_(client_.ReadLine())
{
}

std::string Pop3Session::Challenge() const
{
    // From "+OK ready <1.2@h>" this takes "<1.2@h>"; a ">" before the last "<" with none after it
    // gives an empty string.
    const std::size_t open = greeting_.rfind('<');
    const std::size_t close = greeting_.rfind('>');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return greeting_.substr(open, close - open + 1);
}

std::string Pop3Session::Command(std::string_view command)
{
    client_.Send(std::string(command) + "\r\n");
    return client_.ReadLine();
}

std::string Pop3Session::MultiLine(std::string_view command)
{
    // Only for a command answered with several lines: after a one-line error the read would wait
    // for a "." line.
    client_.Send(std::string(command) + "\r\n");
    return client_.ReadMultiLine();
}

std::string Pop3Session::RestOfMultiLine() { return client_.ReadMultiLine(); }

std::string Pop3Session::Retrieve(int number)
{
    const std::string first = Command("RETR " + std::to_string(number));
    // A refusal has no further lines, so reading on would block.
    return first.starts_with("+OK") ? first + RestOfMultiLine() : first;
}

std::string Pop3Session::LogIn(const QString& user, const QString& password)
{
    // The USER reply is read and dropped, even a refusal, so that the next line read is the PASS
    // reply.
    Command("USER " + user.toStdString());
    return Command("PASS " + password.toStdString());
}

bool Pop3Session::LogInWithTheTestAccount()
{
    return Command("USER " + kUser.toStdString()).starts_with("+OK") &&
           Command("PASS " + kPassword.toStdString()).starts_with("+OK");
}

namespace {

struct CountOnExit {
    ~CountOnExit() { ++count; }
    std::atomic<int>& count;
};

}  // namespace

Pop3Session GreetedSession(int port, std::chrono::milliseconds timeout,
                           std::atomic<int>& attempts)
{
    // Destroyed after the session is built or its constructor throws, so the count rises only once
    // the attempt is over.
    const CountOnExit counted{attempts};
    return Pop3Session(port, timeout);
}

std::int64_t ExactSize(const std::vector<std::string>& lines)
{
    // Starts with the 2 bytes of the added empty line: the single line ".x" gives 2 + 4 = 6,
    // though it is sent as "..x".
    std::int64_t size = 2;
    for (const std::string& line : lines) size += static_cast<std::int64_t>(line.size()) + 2;
    return size;
}

std::string ExpectedRetrReply(std::int64_t size, const std::vector<std::string>& lines)
{
    std::string reply = "+OK " + std::to_string(size) + " octets\r\n";
    for (const std::string& line : lines) reply += (line.starts_with('.') ? "." : "") + line + "\r\n";
    return reply + "\r\n.\r\n";
}

std::string ExpectedRetrReply(const std::vector<std::string>& lines)
{
    return ExpectedRetrReply(ExactSize(lines), lines);
}

std::string CannotReadReply(int number, const std::string& reason)
{
    return "-ERR Cannot read message " + std::to_string(number) + ": " + reason + "\r\n";
}

}  // namespace testsupport

/*
 * Sends each command as one CR LF ended line over the session's connection and reads the reply
 * back before returning. Replies are matched to commands by order alone, so one left partly unread
 * would be taken for the answer to the next command. A session therefore reads its greeting before
 * it logs in.
 */
#include "tests/robustness/pop3_session.h"

namespace robustness {

Pop3Session::Pop3Session(int port, std::chrono::milliseconds timeout)
    : client_(port, false, timeout)
{
}

std::string Pop3Session::Greeting() { return client_.ReadLine(); }

std::string Pop3Session::Command(std::string_view command)
{
    client_.Send(std::string(command) + "\r\n");
    return client_.ReadLine();
}

std::string Pop3Session::MultiLine(std::string_view command)
{
    client_.Send(std::string(command) + "\r\n");
    return client_.ReadMultiLine();
}

std::string Pop3Session::RestOfMultiLine() { return client_.ReadMultiLine(); }

std::string Pop3Session::Retrieve(int number)
{
    const std::string first = Command("RETR " + std::to_string(number));
    return first.starts_with("+OK") ? first + RestOfMultiLine() : first;
}

bool Pop3Session::LogIn()
{
    return Command(std::string("USER ") + kUserName).starts_with("+OK") &&
           Command(std::string("PASS ") + kPassword).starts_with("+OK");
}

namespace {

struct CountOnExit {
    ~CountOnExit() { ++count; }
    std::atomic<int>& count;
};

}  // namespace

Pop3Session GreetedSession(int port, std::chrono::milliseconds timeout, std::atomic<int>& attempts)
{
    // Declared before the session, so its destructor counts the attempt even when connecting or
    // reading the greeting throws.
    const CountOnExit counted{attempts};
    Pop3Session session(port, timeout);
    session.Greeting();
    return session;
}

std::string ExpectedRetrReply(std::int64_t size, const std::vector<std::string>& lines)
{
    std::string reply = "+OK " + std::to_string(size) + " octets\r\n";
    // Lines "a" and ".b" become "a", "..b", then the empty line and the closing dot.
    for (const std::string& line : lines) reply += (line.starts_with('.') ? "." : "") + line + "\r\n";
    return reply + "\r\n.\r\n";
}

}  // namespace robustness

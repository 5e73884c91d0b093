/*
 * Speaks POP3 one request at a time, reading the reply before returning.
 */
#include "tests/e2e/raw_session.h"

namespace e2e {

// Members initialise in declaration order, so client_ exists before greeting_ is read from it.
RawSession::RawSession(int port) : client_(port), greeting_(client_.ReadLine()) {}

std::string RawSession::Challenge() const
{
    const std::size_t open = greeting_.rfind('<');
    const std::size_t close = greeting_.rfind('>');
    // A greeting without "<" before its last ">" gives an empty challenge.
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return greeting_.substr(open, close - open + 1);
}

std::string RawSession::Ask(const std::string& line)
{
    client_.Send(line + "\r\n");
    return client_.ReadLine();
}

std::string RawSession::AskMulti(const std::string& line)
{
    client_.Send(line + "\r\n");
    return client_.ReadMultiLine();
}

std::string RawSession::LogIn(const QString& user, const QString& password)
{
    // USER's reply is read and dropped; left unread, it would be returned as PASS's.
    Ask("USER " + user.toStdString());
    return Ask("PASS " + password.toStdString());
}

}  // namespace e2e

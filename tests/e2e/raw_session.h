#pragma once
// A POP3 session typed by hand over a loopback socket, for exact reply bytes. The reads block
// (with the client's time limit); the bridge answers on its connection threads without the
// window, whose effects are carried out at the next wait.

#include <QString>

#include <string>

#include "tests/support/loopback_client.h"

namespace e2e {

class RawSession {
public:
    // Connects and reads the greeting.
    explicit RawSession(int port);

    const std::string& Greeting() const { return greeting_; }
    // The challenge "<...>" at the end of the greeting.
    std::string Challenge() const;

    // Sends the line with CR LF; returns the one-line reply.
    std::string Ask(const std::string& line);
    // Sends the line with CR LF; returns the reply up to and including ".\r\n".
    std::string AskMulti(const std::string& line);
    // USER and PASS; returns PASS's reply.
    std::string LogIn(const QString& user, const QString& password);

    testsupport::LoopbackClient& Client() { return client_; }

private:
    testsupport::LoopbackClient client_;
    std::string greeting_;
};

}  // namespace e2e

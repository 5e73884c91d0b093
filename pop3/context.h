#pragma once
// TIdPOP3ServerContext: one connection and its POP3 login state. Made when the connection is
// accepted and destroyed when its thread ends; used on that connection's thread only, except
// Connection().Interrupt().

#include <string>

#include "pop3/tcp_connection.h"

namespace pop3 {

class TIdPOP3ServerContext {
public:
    explicit TIdPOP3ServerContext(Socket socket) : connection_(std::move(socket)) {}

    TIdTCPConnection& Connection() { return connection_; }

    std::string Username;        // first parameter of the last USER that had one
    std::string Password;        // first parameter of the last PASS that had one
    bool Authenticated = false;
    std::string APOP3Challenge;  // the challenge sent in this connection's greeting

private:
    TIdTCPConnection connection_;
};

}  // namespace pop3

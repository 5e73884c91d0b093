#pragma once
// The ceiling of the download benchmark: a plain loopback server that answers the client's
// commands with fixed replies and every RETR with the same wire bytes the bridge sends for the
// run's message, in one send, from memory. No files, no parsing, no effects.

#include <list>
#include <stop_token>
#include <string>
#include <thread>

#include "base/unique_fd.h"

namespace bench {

class RawCopyServer {
public:
    // Listens on 127.0.0.1 at a free port; every RETR is answered with retrReply.
    explicit RawCopyServer(std::string retrReply);

    int Port() const { return port_; }

private:
    void Accept(std::stop_token stop);
    void Serve(base::UniqueFd client) const;

    const std::string retrReply_;
    const int port_;
    base::UniqueFd listening_;
    std::list<std::jthread> connections_;  // acceptor thread only, until it has been joined
    std::jthread acceptor_;                // declared last: stopped and joined first
};

}  // namespace bench

/*
 * One acceptor thread polls the listening socket and hands each client to a thread of its own,
 * which greets it and then answers line by line from memory. The reply text is constant after
 * construction, so the client threads share it without a lock.
 */
#include "bench/raw_copy_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>

#include "base/socket_address.h"
#include "tests/support/loopback_client.h"

namespace bench {
namespace {

// The stop token is looked at only between polls, so a stop can take about this long to be
// noticed.
constexpr int kAcceptPollMs = 100;

// False when the client has gone.
bool SendAll(int fd, std::string_view bytes)
{
    // A send may take only part of a large reply, so the loop drops what went out and sends the
    // rest. MSG_NOSIGNAL makes a departed client an error return instead of a SIGPIPE that would
    // end the process.
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) bytes.remove_prefix(static_cast<std::size_t>(sent));
        else if (sent < 0 && errno != EINTR) return false;
    }
    return true;
}

base::UniqueFd ListenOnLoopback(int port)
{
    base::UniqueFd listening(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!listening.IsOpen() ||
        ::bind(listening.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening.Get(), 128) != 0)
        throw std::runtime_error("raw copy server: cannot listen");
    return listening;
}

}  // namespace

// The members are initialised in declaration order, and the acceptor thread uses listening_ and
// connections_ at once, so it has to be started last.
RawCopyServer::RawCopyServer(std::string retrReply)
    : retrReply_(std::move(retrReply)),
      port_(testsupport::FreePort()),
      listening_(ListenOnLoopback(port_)),
      acceptor_([this](std::stop_token stop) { Accept(stop); })
{
}

void RawCopyServer::Accept(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        pollfd waiting{listening_.Get(), POLLIN, 0};
        if (::poll(&waiting, 1, kAcceptPollMs) <= 0) continue;
        base::UniqueFd client(::accept4(listening_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client.IsOpen())
            connections_.emplace_back([this, client = std::move(client)]() mutable {
                Serve(std::move(client));
            });
    }
}

// One command per line, each answered before the next arrives, as the client sends them.
void RawCopyServer::Serve(base::UniqueFd client) const
{
    static constexpr std::string_view kOk = "+OK\r\n";
    if (!SendAll(client.Get(), kOk)) return;
    std::string input;
    char chunk[4096];
    // Ends at QUIT, at a closed connection or on a socket error. It consults no stop token, so
    // destroying the server waits for connected clients to leave.
    for (;;) {
        const std::size_t lf = input.find('\n');
        if (lf == std::string::npos) {
            const ssize_t received = ::recv(client.Get(), chunk, sizeof chunk, 0);
            if (received > 0) input.append(chunk, static_cast<std::size_t>(received));
            else if (received == 0 || errno != EINTR) return;
            continue;
        }
        const std::string_view line = std::string_view(input).substr(0, lf);
        const bool quit = line.starts_with("QUIT");
        if (!SendAll(client.Get(), line.starts_with("RETR") ? std::string_view(retrReply_) : kOk) ||
            quit)
            return;
        // Bytes after the line feed stay for the next turn: with "RETR 1\r\nQUIT\r\n" in input, lf
        // is 7, eight characters go and QUIT is found without another receive.
        input.erase(0, lf + 1);
    }
}

}  // namespace bench

// One connection's byte stream through the line reader, the dispatch and the session engine. The
// first input byte chooses whether the stream starts logged in; the rest is what the client sends.
// The server side of a socket pair is served on this thread; a helper thread feeds the input, then
// shuts its sending side, and takes every byte of the answers until the server has closed.

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "base/unique_fd.h"
#include "tests/fuzz/fuzz_maildrop.h"

namespace {

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

// Writes input and reads the answers at the same time, so that neither side can stall the other on
// a full socket buffer. Returns everything the server sent.
std::string Converse(const base::UniqueFd& client, std::string_view input) {
    std::string received;
    bool sending = true;
    char buffer[65536];
    for (;;) {
        if (sending && input.empty()) {
            ::shutdown(client.Get(), SHUT_WR);
            sending = false;
        }
        pollfd watch{client.Get(), static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (::poll(&watch, 1, -1) < 0) {
            Require(errno == EINTR, "poll works");
            continue;
        }
        if (sending && (watch.revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t sent = ::send(client.Get(), input.data(), input.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // A server that closed early (QUIT) takes no more: the rest of the input is dropped.
            if (sent < 0 && errno != EAGAIN && errno != EINTR) input = {};
            if (sent > 0) input.remove_prefix(static_cast<std::size_t>(sent));
        }
        if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::recv(client.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return received;
            if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
        }
    }
}

// Every answer is whole lines: each ends CR LF, and no CR or LF stands alone.
void CheckLines(std::string_view received) {
    Require(received.starts_with("+OK POP3 Server Ready <"), "the greeting comes first");
    Require(received.ends_with("\r\n"), "the last answer line is complete");
    for (std::size_t i = 0; i < received.size(); ++i) {
        if (received[i] == '\r') Require(i + 1 < received.size() && received[i + 1] == '\n', "no lone CR");
        if (received[i] == '\n') Require(i > 0 && received[i - 1] == '\r', "no lone LF");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::FuzzMaildrop server;
    if (size == 0) return 0;
    const bool loggedIn = data[0] & 1;
    std::string input = loggedIn ? "USER " + fuzzing::kUser + "\r\nPASS " + fuzzing::kPassword + "\r\n" : "";
    input.append(reinterpret_cast<const char*>(data + 1), size - 1);

    int ends[2];
    Require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "socket pair");
    const base::UniqueFd client(ends[0]);
    base::UniqueFd serverEnd(ends[1]);

    std::string received;
    std::thread peer([&] { received = Converse(client, input); });
    server.ServeConnection(std::move(serverEnd));
    peer.join();
    CheckLines(received);
    return 0;
}

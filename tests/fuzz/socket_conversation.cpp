/*
 * Sends and receives in a single poll loop, so a peer that stops reading until its answers are
 * taken cannot deadlock the conversation.
 */
#include "tests/fuzz/socket_conversation.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>

#include "tests/fuzz/fuzz_require.h"

namespace fuzz {

std::string Converse(const base::UniqueFd& client, std::string_view input)
{
    std::string received;
    bool sending = true;
    char buffer[65536];
    for (;;) {
        // Reached when all input is sent, or at once if there was none; after it POLLOUT is no
        // longer watched, which would otherwise wake poll constantly.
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
            // A lasting send error drops the remaining input, yet reading goes on for answers
            // already on their way.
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

}  // namespace fuzz

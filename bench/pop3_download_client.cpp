#include "bench/pop3_download_client.h"

#include "base/system_error.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace bench {
namespace {

constexpr std::size_t kReceiveBuffer = 256 * 1024;
constexpr std::chrono::seconds kReadLimit{60};
constexpr std::string_view kTerminator = "\r\n.\r\n";
constexpr std::size_t kStatusLength = 3;  // "+OK"

void ExpectOkStatus(std::string_view reply, std::string_view command)
{
    if (!reply.starts_with("+OK"))
        throw std::runtime_error(std::string(command) + ": unexpected reply " + std::string(reply));
}

}  // namespace

Pop3DownloadClient::Pop3DownloadClient(int port)
    : connection_(port, false, kReadLimit), buffer_(kReceiveBuffer)
{
    ExpectOkStatus(ReadLine(), "greeting");
}

void Pop3DownloadClient::LogIn(std::string_view user, std::string_view password)
{
    ExpectOk("USER " + std::string(user));
    ExpectOk("PASS " + std::string(password));
}

std::size_t Pop3DownloadClient::Retrieve(int number)
{
    connection_.Send("RETR " + std::to_string(number) + "\r\n");
    return ReadMultiLine();
}

void Pop3DownloadClient::Quit() { ExpectOk("QUIT"); }

void Pop3DownloadClient::ExpectOk(std::string_view command)
{
    connection_.Send(std::string(command) + "\r\n");
    ExpectOkStatus(ReadLine(), command);
}

// The server sends nothing after a reply until the next command, so a line ends a receive.
std::string Pop3DownloadClient::ReadLine()
{
    std::string line;
    while (!line.ends_with('\n')) line.append(buffer_.data(), Receive());
    return line;
}

// Dot-stuffing keeps "\r\n.\r\n" out of the message, and nothing follows the reply until the next
// command, so the reply is complete when the bytes received so far end with it.
std::size_t Pop3DownloadClient::ReadMultiLine()
{
    std::string status;
    std::size_t total = 0;
    do {
        const std::size_t received = Receive();
        status.append(buffer_.data(), std::min(received, kStatusLength - status.size()));
        KeepTail(received);
        total += received;
        // A failure is one line: do not wait for a terminator that never comes.
        if (status.size() == kStatusLength && !status.starts_with("+OK") && tail_.back() == '\n')
            break;
    } while (std::string_view(tail_.data(), tail_.size()) != kTerminator);
    ExpectOkStatus(status, "RETR");
    return total;
}

std::size_t Pop3DownloadClient::Receive()
{
    for (;;) {
        const ssize_t received = ::recv(connection_.Descriptor(), buffer_.data(), buffer_.size(), 0);
        if (received > 0) return static_cast<std::size_t>(received);
        if (received == 0) throw std::runtime_error("the server closed the connection");
        if (errno != EINTR) throw base::SystemError("recv", errno);
    }
}

void Pop3DownloadClient::KeepTail(std::size_t received)
{
    const std::size_t kept = std::min(received, tail_.size());
    std::shift_left(tail_.begin(), tail_.end(), static_cast<std::ptrdiff_t>(kept));
    std::copy_n(buffer_.data() + received - kept, kept, tail_.end() - static_cast<std::ptrdiff_t>(kept));
}

}  // namespace bench

// A raw IMAP client for the benchmarks, the same for the bridge and its peer, so that neither is
// measured through a client's own costs.
//
//   imap_raw_client fetch PORT USER PASSWORD SESSIONS MAILBOX...
//       SESSIONS connections at once, the mailboxes dealt out among them; each logs in and sends,
//       without waiting, SELECT and UID FETCH 1:* BODY.PEEK[] for each of its mailboxes, then
//       LOGOUT. Prints "seconds messages bytes" (bytes: the messages' literals).
//   imap_raw_client search PORT USER PASSWORD MAILBOX WORD
//       One SELECT, then UID SEARCH TEXT WORD, timed alone. Prints "seconds matches".
//   imap_raw_client time PORT USER PASSWORD COMMAND...
//       One session; after the login each COMMAND (e.g. "SELECT INBOX") is sent alone and timed
//       to its tagged reply. Prints "seconds/untagged" per command (untagged: the responses before
//       the tagged one), then the STATUS responses' items, so that both sides can be compared.
//
// Every reply is read to its end; a NO or BAD ends the run with status 1.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/unique_fd.h"

namespace {

// Replies read in large pieces, consumed in place.
class Connection {
public:
    explicit Connection(int port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (!socket_.IsOpen() ||
            ::connect(socket_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                0)
            throw std::runtime_error("cannot connect to port " + std::to_string(port));
        buffer_.resize(1 << 20);
    }

    void Send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(socket_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                throw std::runtime_error("send failed: " + std::string(std::strerror(errno)));
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    // One line with its CR LF.
    std::string_view Line()
    {
        for (std::size_t scanned = 0;;) {
            const char* from = buffer_.data() + start_ + scanned;
            if (const void* found = std::memchr(from, '\n', end_ - start_ - scanned)) {
                const std::size_t stop = static_cast<const char*>(found) - buffer_.data() + 1;
                const std::string_view line(buffer_.data() + start_, stop - start_);
                start_ = stop;
                return line;
            }
            scanned = end_ - start_;
            Fill();
        }
    }

    // Passes over count bytes.
    void Skip(std::size_t count)
    {
        while (count > 0) {
            if (start_ == end_) Fill();
            const std::size_t taken = std::min(count, end_ - start_);
            start_ += taken;
            count -= taken;
        }
    }

private:
    // More bytes after those not yet consumed, which move to the front first.
    void Fill()
    {
        if (start_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
            end_ -= start_;
            start_ = 0;
        }
        if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        const ssize_t got = ::recv(socket_.Get(), buffer_.data() + end_, buffer_.size() - end_, 0);
        if (got <= 0) throw std::runtime_error("the server closed the connection");
        end_ += static_cast<std::size_t>(got);
    }

    base::UniqueFd socket_;
    std::vector<char> buffer_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

struct Tally {
    std::size_t messages = 0;
    std::size_t bytes = 0;
    std::size_t matches = 0;
    std::size_t untagged = 0;
    std::string status;  // the items of the last STATUS response
};

// Reads replies until the tagged one of tag, counting the literals of BODY[] and the UIDs of
// SEARCH; throws on a NO or BAD.
void ReadUntil(Connection& connection, const std::string& tag, Tally& tally)
{
    const std::string tagged = tag + " ";
    for (;;) {
        const std::string_view line = connection.Line();
        if (line.starts_with(tagged)) {
            if (!line.substr(tagged.size()).starts_with("OK"))
                throw std::runtime_error("the server refused: " + std::string(line));
            return;
        }
        if (line.starts_with("* ")) ++tally.untagged;
        if (line.starts_with("* STATUS ")) {
            const std::size_t open = line.rfind('(');
            tally.status = std::string(line.substr(open, line.rfind(')') - open + 1));
        }
        if (line.starts_with("* SEARCH")) {
            for (const char c : line.substr(8)) tally.matches += c == ' ';
        }
        if (line.ends_with("}\r\n")) {
            const std::size_t open = line.rfind('{');
            const std::size_t size = std::stoul(std::string(line.substr(open + 1)));
            if (line.find("BODY[]") != std::string_view::npos) {
                ++tally.messages;
                tally.bytes += size;
            }
            connection.Skip(size);
        }
    }
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

void Login(Connection& connection, const std::string& user, const std::string& password,
           Tally& tally)
{
    connection.Line();  // the greeting
    connection.Send("l LOGIN " + Quoted(user) + " " + Quoted(password) + "\r\n");
    ReadUntil(connection, "l", tally);
}

Tally FetchAll(int port, const std::string& user, const std::string& password,
               const std::vector<std::string>& mailboxes)
{
    Tally tally;
    Connection connection(port);
    Login(connection, user, password, tally);
    std::string commands;
    for (std::size_t i = 0; i < mailboxes.size(); ++i) {
        commands += "s" + std::to_string(i) + " SELECT " + Quoted(mailboxes[i]) + "\r\n";
        commands += "f" + std::to_string(i) + " UID FETCH 1:* BODY.PEEK[]\r\n";
    }
    connection.Send(commands + "z LOGOUT\r\n");
    for (std::size_t i = 0; i < mailboxes.size(); ++i) {
        ReadUntil(connection, "s" + std::to_string(i), tally);
        ReadUntil(connection, "f" + std::to_string(i), tally);
    }
    ReadUntil(connection, "z", tally);
    return tally;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Fetch(int port, const std::string& user, const std::string& password, int sessions,
          const std::vector<std::string>& mailboxes)
{
    std::vector<std::vector<std::string>> dealt(static_cast<std::size_t>(sessions));
    for (std::size_t i = 0; i < mailboxes.size(); ++i)
        dealt[i % dealt.size()].push_back(mailboxes[i]);
    std::vector<Tally> tallies(dealt.size());
    std::vector<std::string> failures(dealt.size());
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::jthread> threads;
        for (std::size_t s = 0; s < dealt.size(); ++s) {
            threads.emplace_back([&, s] {
                try {
                    tallies[s] = FetchAll(port, user, password, dealt[s]);
                } catch (const std::exception& error) {
                    failures[s] = error.what();
                }
            });
        }
    }
    const double seconds = SecondsSince(start);
    Tally total;
    for (std::size_t s = 0; s < dealt.size(); ++s) {
        if (!failures[s].empty()) {
            std::fprintf(stderr, "imap_raw_client: session %zu: %s\n", s, failures[s].c_str());
            return 1;
        }
        total.messages += tallies[s].messages;
        total.bytes += tallies[s].bytes;
    }
    std::printf("%.6f %zu %zu\n", seconds, total.messages, total.bytes);
    return 0;
}

int Search(int port, const std::string& user, const std::string& password,
           const std::string& mailbox, const std::string& word)
{
    Tally tally;
    Connection connection(port);
    Login(connection, user, password, tally);
    connection.Send("s SELECT " + Quoted(mailbox) + "\r\n");
    ReadUntil(connection, "s", tally);
    const auto start = std::chrono::steady_clock::now();
    connection.Send("q UID SEARCH TEXT " + Quoted(word) + "\r\n");
    ReadUntil(connection, "q", tally);
    const double seconds = SecondsSince(start);
    connection.Send("z LOGOUT\r\n");
    ReadUntil(connection, "z", tally);
    std::printf("%.6f %zu\n", seconds, tally.matches);
    return 0;
}

int Time(int port, const std::string& user, const std::string& password,
         const std::vector<std::string>& commands)
{
    Tally tally;
    Connection connection(port);
    Login(connection, user, password, tally);
    std::string statuses;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string tag = "t" + std::to_string(i);
        tally.untagged = 0;
        const auto start = std::chrono::steady_clock::now();
        connection.Send(tag + " " + commands[i] + "\r\n");
        ReadUntil(connection, tag, tally);
        std::printf("%s%.6f/%zu", i ? " " : "", SecondsSince(start), tally.untagged);
        if (commands[i].starts_with("STATUS")) statuses += " " + tally.status;
    }
    connection.Send("z LOGOUT\r\n");
    ReadUntil(connection, "z", tally);
    std::printf("%s\n", statuses.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 6 && args[0] == "fetch") {
            return Fetch(std::stoi(args[1]), args[2], args[3], std::stoi(args[4]),
                         std::vector<std::string>(args.begin() + 5, args.end()));
        }
        if (args.size() == 6 && args[0] == "search")
            return Search(std::stoi(args[1]), args[2], args[3], args[4], args[5]);
        if (args.size() >= 5 && args[0] == "time") {
            return Time(std::stoi(args[1]), args[2], args[3],
                        std::vector<std::string>(args.begin() + 4, args.end()));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "imap_raw_client: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: imap_raw_client fetch PORT USER PASSWORD SESSIONS MAILBOX...\n"
                 "       imap_raw_client search PORT USER PASSWORD MAILBOX WORD\n"
                 "       imap_raw_client time PORT USER PASSWORD COMMAND...\n");
    return 2;
}

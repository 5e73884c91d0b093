// Command rate of the POP3 service against a raw loopback echo that answers "+OK NOOP" to every line,
// measured in the same run: (a) one client, USER, PASS and 100,000 NOOPs one at a time; (b) 50
// clients at once; (c) how long deactivation takes with 0, 500 and 3,000 idle clients connected;
// (d) 1,000 clients connecting at once to a server with the default connection limit: the time
// until every one of them has its first line, the greeting or the limit's refusal.
//
// Usage: pop3_bench [noops for one client] [noops per client of 50]

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pop3/server.h"
#include "base/open_file_limit.h"
#include "base/socket_address.h"
#include "base/unique_fd.h"
#include "tests/support/loopback_client.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double SingleClientGoal = 0.70;
constexpr double EmptyDeactivationGoalSeconds = 0.020;
constexpr double DeactivationGoalSeconds = 1.0;  // with 3,000 idle clients
constexpr int ConcurrentClients = 50;
constexpr int BurstClients = 1000;
constexpr double BurstGoalSeconds = 2.0;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The ceiling: a listener thread and one thread per client that answer each line at once.
class EchoServer {
public:
    EchoServer() : port_(testsupport::FreePort())
    {
        listening_ = base::UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (base::SocketAddress::Loopback(AF_INET, port_).Bind(listening_) != 0 ||
            ::listen(listening_.Get(), 128) != 0)
            throw std::runtime_error("echo server: cannot listen");
        acceptor_ = std::thread(&EchoServer::Accept, this);
    }
    ~EchoServer()
    {
        stop_ = true;
        acceptor_.join();
        for (std::thread& connection : connections_) connection.join();
    }
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    int Port() const { return port_; }

private:
    void Accept()
    {
        while (!stop_) {
            pollfd waiting{listening_.Get(), POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0) continue;
            base::UniqueFd client(::accept4(listening_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client.IsOpen()) connections_.emplace_back(&EchoServer::Echo, std::move(client));
        }
    }

    static void Echo(base::UniqueFd client)
    {
        static const std::string reply = "+OK NOOP\r\n";
        char chunk[16 * 1024];
        for (;;) {
            const ssize_t received = ::recv(client.Get(), chunk, sizeof chunk, 0);
            if (received <= 0) return;
            for (ssize_t i = 0; i < received; ++i) {
                if (chunk[i] == '\n') ::send(client.Get(), reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
    }

    const int port_;
    base::UniqueFd listening_;
    std::atomic<bool> stop_{false};
    std::list<std::thread> connections_;  // acceptor thread only, until it has been joined
    std::thread acceptor_;
};

// A POP3 server whose login accepts anyone.
std::unique_ptr<pop3::TIdPOP3Server> MakePop3Server(
    std::size_t maxConnections = net::ConnectionGate::DefaultMaxConnections)
{
    auto server = std::make_unique<pop3::TIdPOP3Server>();
    server->SetDefaultPort(testsupport::FreePort());
    server->SetMaxConnections(maxConnections);
    server->OnCheckUser = [](pop3::TIdPOP3ServerContext&, pop3::TIdPOP3ServerContext&) {};
    server->SetActive(true);
    return server;
}

void Expect(const std::string& received, const char* prefix)
{
    if (received.rfind(prefix, 0) != 0)
        throw std::runtime_error("unexpected reply: " + received + " (wanted " + prefix + ")");
}

// Logs in, then sends NOOPs one at a time, each after the reply to the last.
void RunClient(testsupport::LoopbackClient& client, bool greeting, int noops)
{
    if (greeting) Expect(client.ReadLine(), "+OK");
    client.Send("USER bench\r\n");
    Expect(client.ReadLine(), "+OK");
    client.Send("PASS bench\r\n");
    Expect(client.ReadLine(), "+OK");
    for (int i = 0; i < noops; ++i) {
        client.Send("NOOP\r\n");
        Expect(client.ReadLine(), "+OK");
    }
}

// Commands per second of `clients` clients doing `noops` NOOPs each, all at the same time.
double MeasureRate(int port, bool greeting, int clients, int noops)
{
    std::vector<testsupport::LoopbackClient> connected;
    for (int i = 0; i < clients; ++i) connected.emplace_back(port);
    std::barrier ready(clients + 1);
    std::vector<std::thread> threads;
    for (auto& client : connected) {
        threads.emplace_back([&, greeting, noops] {
            ready.arrive_and_wait();
            RunClient(client, greeting, noops);
        });
    }
    ready.arrive_and_wait();
    const Clock::time_point start = Clock::now();
    for (std::thread& thread : threads) thread.join();
    const double seconds = SecondsSince(start);
    return static_cast<double>(clients) * (noops + 2) / seconds;
}

void CompareRates(const char* title, int clients, int noops, double goal)
{
    double pop3Rate;
    {
        auto server = MakePop3Server();
        pop3Rate = MeasureRate(server->DefaultPort(), true, clients, noops);
    }
    double echoRate;
    {
        EchoServer echo;
        echoRate = MeasureRate(echo.Port(), false, clients, noops);
    }
    const double ratio = pop3Rate / echoRate;
    std::printf("%s: %d client(s) x %d NOOPs\n", title, clients, noops);
    std::printf("  POP3 service %10.0f commands/s\n", pop3Rate);
    std::printf("  raw echo     %10.0f commands/s\n", echoRate);
    if (goal > 0) {
        std::printf("  ratio %.2f (goal >= %.2f): %s\n", ratio, goal, ratio >= goal ? "met" : "MISSED");
    } else {
        std::printf("  ratio %.2f\n", ratio);
    }
}

double TimeDeactivation(int idleClients)
{
    auto server = MakePop3Server(static_cast<std::size_t>(idleClients) + 1);
    std::vector<testsupport::LoopbackClient> idle;
    for (int i = 0; i < idleClients; ++i) {
        idle.emplace_back(server->DefaultPort());
        Expect(idle.back().ReadLine(), "+OK");
    }
    // Let the listeners settle into their wait, as in a server that has run for a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Clock::time_point start = Clock::now();
    server->SetActive(false);
    return SecondsSince(start);
}

// Every client connects without waiting (non-blocking), then all are read until each has its
// first line. Returns the seconds from the first connect to the last first line, and counts.
struct BurstResult {
    double seconds = 0;
    int greeted = 0;
    int refused = 0;
    int other = 0;
};

BurstResult TimeBurst(int clients)
{
    auto server = MakePop3Server();
    const base::SocketAddress address = base::SocketAddress::Loopback(AF_INET, server->DefaultPort());
    std::vector<base::UniqueFd> sockets;
    std::vector<std::string> received(static_cast<std::size_t>(clients));
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < clients; ++i) {
        sockets.push_back(address.Connect(SOCK_NONBLOCK));
        if (!sockets.back().IsOpen()) throw std::runtime_error("burst: connect failed");
    }
    std::vector<pollfd> waiting;
    for (const base::UniqueFd& socket : sockets) waiting.push_back({socket.Get(), POLLIN, 0});
    BurstResult result;
    int pending = clients;
    while (pending > 0) {
        if (::poll(waiting.data(), waiting.size(), 10'000) <= 0) throw std::runtime_error("burst: stalled");
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (waiting[i].fd < 0 || waiting[i].revents == 0) continue;
            char chunk[256];
            const ssize_t got = ::recv(waiting[i].fd, chunk, sizeof chunk, 0);
            if (got > 0) received[i].append(chunk, static_cast<std::size_t>(got));
            if (got > 0 && received[i].find('\n') == std::string::npos) continue;
            if (got < 0 && errno == EAGAIN) continue;
            const std::string& line = received[i];
            if (line.starts_with("+OK")) {
                ++result.greeted;
            } else if (line == "-ERR " + std::string(net::ConnectionGate::TooManyConnectionsText) + "\r\n") {
                ++result.refused;
            } else {
                ++result.other;
            }
            waiting[i].fd = -1;
            --pending;
        }
    }
    result.seconds = SecondsSince(start);
    return result;
}

int Argument(int argc, char** argv, int index, int fallback)
{
    return argc > index ? std::stoi(argv[index]) : fallback;
}

}  // namespace

int main(int argc, char** argv)
{
    const int singleNoops = Argument(argc, argv, 1, 100000);
    const int concurrentNoops = Argument(argc, argv, 2, 20000);
    try {
        // Each idle client holds two descriptors in this process: its own and the server's.
        base::RaiseOpenFileLimit();
        CompareRates("(a) one client", 1, singleNoops, SingleClientGoal);
        CompareRates("(b) concurrent clients", ConcurrentClients, concurrentNoops, 0);

        const double empty = TimeDeactivation(0);
        const double some = TimeDeactivation(500);
        const double many = TimeDeactivation(3000);
        std::printf("(c) deactivation\n");
        std::printf("  no client         %7.1f ms (goal < %.0f ms): %s\n", empty * 1000,
                    EmptyDeactivationGoalSeconds * 1000,
                    empty < EmptyDeactivationGoalSeconds ? "met" : "MISSED");
        std::printf("   500 idle clients %7.1f ms\n", some * 1000);
        std::printf("  3000 idle clients %7.1f ms (goal < %.0f ms): %s\n", many * 1000,
                    DeactivationGoalSeconds * 1000, many < DeactivationGoalSeconds ? "met" : "MISSED");

        const BurstResult burst = TimeBurst(BurstClients);
        std::printf("(d) %d clients connecting at once, at most %zu connections\n", BurstClients,
                    net::ConnectionGate::DefaultMaxConnections);
        std::printf("  %d greeted, %d refused with the limit's reply, %d other\n", burst.greeted,
                    burst.refused, burst.other);
        const bool burstMet = burst.seconds < BurstGoalSeconds && burst.other == 0;
        std::printf("  every first line after %7.1f ms (goal < %.0f ms): %s\n", burst.seconds * 1000,
                    BurstGoalSeconds * 1000, burstMet ? "met" : "MISSED");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pop3_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}

// Downloads over STLS against the same downloads over plain POP3, measured in the same run with
// the same client and the same files, served by the sender that hands file ranges to the
// connection's channel (plain: from the file; TLS: sent by the kernel's TLS when it has the keys,
// else read in pieces): (a) one 256 MiB message; (b) 10,000 messages of 4 KiB, one RETR at a time;
// (c) STLS handshakes per second with 20 clients at once; (a) and (b) as medians of 5 rounds; with the process's peak memory growth
// during (a) against the message's size. Run as root with dovecot-pop3d installed, (a) and (b) are
// also measured against a private Dovecot with STLS (dovecot_tls_peer.sh) serving the same
// messages with the same certificate, right after the bridge with the same client.
//
// Usage: tls_bench [MiB of the large message] [count of small messages]

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pop3/unchanged_text_sender.h"
#include "base/unique_fd.h"
#include "bench/peak_memory.h"
#include "net/tls_context.h"
#include "pop3/server.h"
#include "tests/support/loopback_client.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tls_certificate.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double LargeGoal = 0.6;           // of the plain download's rate
constexpr double PeakMemoryGoal = 0.05;     // of the large message's size
constexpr double DovecotGoal = 1.5;         // the bridge's rate over Dovecot's, both over STLS
constexpr int Rounds = 5;
constexpr int HandshakeClients = 20;
constexpr auto HandshakeStretch = std::chrono::seconds(3);

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A message of CR LF lines, no line beginning with ".", so that it goes out as its file stands.
std::string Message(std::size_t size)
{
    std::string message = "Subject: bench\r\n\r\n";
    while (message.size() + 80 <= size) message += std::string(78, 'x') + "\r\n";
    message += std::string(size - message.size() - 2, 'y') + "\r\n";
    return message;
}

class Bench {
public:
    Bench(std::size_t largeBytes, int smallCount)
    {
        // Dovecot's mail processes run as nobody: the messages must be readable by anyone.
        std::filesystem::permissions(folder_.Path(), std::filesystem::perms::owner_all |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::group_exec |
                                                         std::filesystem::perms::others_read |
                                                         std::filesystem::perms::others_exec);
        files_.push_back(folder_.Write("large/cur/1.eml:2,", Message(largeBytes)).string());
        const std::string small = Message(4096);
        for (int i = 0; i < smallCount; ++i)
            files_.push_back(folder_.Write("small/cur/" + std::to_string(i) + ".eml:2,", small).string());
        for (const char* maildir : {"large", "small"}) {
            std::filesystem::create_directories(folder_.Path() / maildir / "new");
            std::filesystem::create_directories(folder_.Path() / maildir / "tmp");
        }
        net::TlsSettings settings;
        settings.CertificateFile = certificate_.CertificateFile();
        settings.KeyFile = certificate_.KeyFile();
        server_.SetTLSContext(std::make_shared<const net::TlsServerContext>(settings));
        server_.UseTLS = pop3::TIdUseTLS::utUseExplicitTLS;
        server_.SetDefaultPort(port_);
        server_.SetLoopbackOnly(true);
        server_.SetMaxConnections(1000);
        server_.OnCheckUser = [](auto&, auto&) {};
        server_.OnRetrieve = [this](pop3::TIdCommand& command, std::int32_t number) { Send(command, number); };
        server_.OnQuit = [](pop3::TIdCommand& command) { command.Reply.SetReply("+OK", "Bye"); };
        server_.SetActive(true);
    }

    int Port() const { return port_; }
    const std::string& CertificateFile() const { return certificate_.CertificateFile(); }
    const std::string& KeyFile() const { return certificate_.KeyFile(); }
    std::filesystem::path Maildir(const char* name) const { return folder_.Path() / name; }
    std::size_t SmallCount() const { return files_.size() - 1; }

private:
    void Send(pop3::TIdCommand& command, std::int32_t number)
    {
        const std::string& path = files_.at(static_cast<std::size_t>(number - 1));
        const base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        source::UnchangedText text;
        text.Length = static_cast<std::uint64_t>(::lseek(file.Get(), 0, SEEK_END));
        pop3::SendUnchangedText(command, file.Get(), text, "+OK message follows\r\n");
    }

    testsupport::TempDir folder_;
    testsupport::TlsCertificate certificate_;
    std::vector<std::string> files_;
    int port_ = testsupport::FreePort();
    pop3::TIdPOP3Server server_;
};

// A client that reads whole replies, over the plain socket or over TLS after STLS.
class Client {
public:
    Client(int port, SSL_CTX* tls) : socket_(port, false, std::chrono::seconds(60))
    {
        ReadLine();
        if (!tls) return;
        Write("STLS\r\n");
        if (ReadLine().rfind("+OK", 0) != 0) throw std::runtime_error("STLS refused");
        ssl_.reset(SSL_new(tls));
        SSL_set_fd(ssl_.get(), socket_.Descriptor());
        SSL_set_tlsext_host_name(ssl_.get(), "localhost");
        SSL_set1_host(ssl_.get(), "localhost");
        if (SSL_connect(ssl_.get()) != 1) throw std::runtime_error("handshake failed");
    }

    void Login()
    {
        Write("USER bench\r\nPASS bench\r\n");
        ReadLine();
        ReadLine();
    }

    // The bytes of RETR number up to its final ".".
    std::size_t Retrieve(int number)
    {
        Write("RETR " + std::to_string(number) + "\r\n");
        std::size_t total = 0;
        for (;;) {
            const std::size_t got = Fill();
            total += got;
            if (buffer_.size() >= 5 && buffer_.compare(buffer_.size() - 5, 5, "\r\n.\r\n") == 0) break;
            if (buffer_.size() > 8) buffer_.erase(0, buffer_.size() - 8);
        }
        buffer_.clear();
        return total;
    }

    void Quit()
    {
        Write("QUIT\r\n");
        ReadLine();
    }

private:
    struct Free {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };

    void Write(const std::string& bytes)
    {
        if (ssl_) {
            if (SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size())) <= 0)
                throw std::runtime_error("write failed");
        } else {
            socket_.Send(bytes);
        }
    }

    std::size_t Fill()
    {
        char chunk[256 * 1024];
        const int got = ssl_ ? SSL_read(ssl_.get(), chunk, sizeof chunk)
                             : static_cast<int>(::recv(socket_.Descriptor(), chunk, sizeof chunk, 0));
        if (got <= 0) throw std::runtime_error("connection ended");
        buffer_.append(chunk, static_cast<std::size_t>(got));
        return static_cast<std::size_t>(got);
    }

    std::string ReadLine()
    {
        std::size_t end;
        while ((end = buffer_.find("\r\n")) == std::string::npos) Fill();
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return line;
    }

    testsupport::LoopbackClient socket_;
    std::unique_ptr<SSL, Free> ssl_;
    std::string buffer_;
};

// Medians of Rounds runs, plain and STLS taking turns, as the machine's speed drifts.
struct Rates {
    double plain;
    double tls;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The rate over STLS of a private Dovecot serving maildir; nothing when it cannot run here.
template <typename Run>
std::optional<double> MeasureDovecot(const Bench& bench, const char* maildir, SSL_CTX* tls, Run run)
{
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/lib/dovecot/pop3")) return std::nullopt;
    const int port = testsupport::FreePort();
    const std::string peer = "bash " MAILFERRY_BENCH_DIR "/dovecot_tls_peer.sh ";
    const std::string where = bench.Maildir(maildir).string() + " " + std::to_string(port);
    if (std::system((peer + "start " + where + " " + bench.CertificateFile() + " " + bench.KeyFile()).c_str()) != 0)
        return std::nullopt;
    std::optional<double> rate;
    try {
        Client client(port, tls);
        client.Login();
        const auto start = Clock::now();
        const double amount = run(client);
        rate = amount / SecondsSince(start);
        client.Quit();
    } catch (const std::exception& error) {
        std::printf("  Dovecot: %s\n", error.what());
    }
    (void)std::system((peer + "stop " + where).c_str());
    return rate;
}

void PrintAgainstDovecot(const char* unit, double bridge, std::optional<double> dovecot)
{
    if (!dovecot) {
        std::printf("    Dovecot over STLS: not measured (needs root and dovecot-pop3d)\n");
        return;
    }
    std::printf("    Dovecot over STLS %.0f %s: bridge %.2f x Dovecot (goal >= %.1f) %s\n", *dovecot, unit,
                bridge / *dovecot, DovecotGoal, bridge / *dovecot >= DovecotGoal ? "met" : "MISSED");
}

template <typename Run>
Rates Measure(Bench& bench, SSL_CTX* tls, Run run)
{
    std::vector<double> plain;
    std::vector<double> encrypted;
    for (int round = 0; round < Rounds; ++round) {
        for (SSL_CTX* context : {static_cast<SSL_CTX*>(nullptr), tls}) {
            Client client(bench.Port(), context);
            client.Login();
            const auto start = Clock::now();
            const double amount = run(client);
            (context ? encrypted : plain).push_back(amount / SecondsSince(start));
            client.Quit();
        }
    }
    return {Median(plain), Median(encrypted)};
}

double HandshakesPerSecond(Bench& bench, SSL_CTX* tls)
{
    std::atomic<long> done{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> clients;
    const auto start = Clock::now();
    for (int i = 0; i < HandshakeClients; ++i) {
        clients.emplace_back([&] {
            while (Clock::now() - start < HandshakeStretch) {
                try {
                    Client client(bench.Port(), tls);
                    client.Quit();
                    ++done;
                } catch (const std::exception&) {
                    failed = true;
                    return;
                }
            }
        });
    }
    for (std::thread& client : clients) client.join();
    if (failed) std::printf("  (some handshakes failed)\n");
    return static_cast<double>(done) / SecondsSince(start);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t largeMiB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const int smallCount = argc > 2 ? std::atoi(argv[2]) : 10000;
    Bench bench(largeMiB * 1024 * 1024, smallCount);
    std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> tls(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_load_verify_locations(tls.get(), bench.CertificateFile().c_str(), nullptr);
    SSL_CTX_set_verify(tls.get(), SSL_VERIFY_PEER, nullptr);

    const bench::PeakMemory memory;
    const auto retrieveLarge = [](Client& client) {
        return static_cast<double>(client.Retrieve(1)) / (1024.0 * 1024.0);
    };
    const Rates large = Measure(bench, tls.get(), retrieveLarge);
    const double grown = static_cast<double>(memory.PeakBytes() - memory.StartBytes());
    const double largeBytes = static_cast<double>(largeMiB) * 1024 * 1024;
    std::printf("(a) 1 x %zu MiB: plain %.0f MiB/s, STLS %.0f MiB/s: %.2f of plain (goal >= %.1f) %s\n",
                largeMiB, large.plain, large.tls, large.tls / large.plain, LargeGoal,
                large.tls / large.plain >= LargeGoal ? "met" : "MISSED");
    std::printf("    peak memory growth %.1f MiB: %.3f of the message (goal <= %.2f) %s\n",
                grown / (1024 * 1024), grown / largeBytes, PeakMemoryGoal,
                grown / largeBytes <= PeakMemoryGoal ? "met" : "MISSED");
    PrintAgainstDovecot("MiB/s", large.tls, MeasureDovecot(bench, "large", tls.get(), retrieveLarge));

    const Rates small = Measure(bench, tls.get(), [&](Client& client) {
        for (int i = 0; i < static_cast<int>(bench.SmallCount()); ++i) client.Retrieve(i + 2);
        return static_cast<double>(bench.SmallCount());
    });
    std::printf("(b) %zu x 4 KiB: plain %.0f messages/s, STLS %.0f messages/s: %.2f of plain\n",
                bench.SmallCount(), small.plain, small.tls, small.tls / small.plain);
    PrintAgainstDovecot("messages/s", small.tls, MeasureDovecot(bench, "small", tls.get(), [&](Client& client) {
        for (int i = 0; i < static_cast<int>(bench.SmallCount()); ++i) client.Retrieve(i + 1);
        return static_cast<double>(bench.SmallCount());
    }));

    std::printf("(c) %d clients: %.0f STLS handshakes/s\n", HandshakeClients,
                HandshakesPerSecond(bench, tls.get()));
    std::printf("    kernel TLS for file ranges: %s\n",
                std::system("grep -qw tls /proc/modules 2>/dev/null") == 0 ? "loaded" : "not loaded (pieces)");
    return 0;
}

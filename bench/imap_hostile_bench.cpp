// What hostile or heavy IMAP requests cost, each against its ceiling or peer in the same run: the
// peak memory of BODY[1] of a 256 MiB message with 1 and with 40 sessions at once, against the
// message's size (goal: at most 16 MiB a session), and LIST with the costliest pattern allowed
// against LIST "" "*" over the same 1,000 mailboxes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/peak_memory.h"
#include "bench/timing.h"
#include "imap/server.h"
#include "source/mail_file.h"
#include "tests/support/loopback_client.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::size_t kMessageMiB = 256;
constexpr int kManySessions = 40;
constexpr int kMailboxes = 1000;
constexpr double kSessionGoalMiB = 16;

const std::string kLine = std::string(76, 'Q') + "\r\n";

// A message whose first part is nearly all of it, written in pieces.
std::string WriteLargeMessage(const std::filesystem::path& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "From: big@example.org\r\nSubject: large\r\n"
           "Content-Type: multipart/mixed; boundary=sep\r\n\r\n--sep\r\n"
           "Content-Type: application/octet-stream\r\n\r\n";
    const std::string block = [] {
        std::string lines;
        for (int i = 0; i < 1024 * 1024 / 78; ++i) lines += kLine;
        return lines;
    }();
    for (std::size_t written = 0; written < kMessageMiB * 1024 * 1024; written += block.size())
        out << block;
    out << "--sep\r\n\r\nlast\r\n--sep--\r\n";
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return path.string();
}

struct Served {
    testsupport::TempDir folder;
    imap::ImapServer server;
    int port = testsupport::FreePort();

    Served()
    {
        std::vector<source::MessageEntry> entries;
        const std::string large = WriteLargeMessage(folder.Path() / "large.eml");
        entries.push_back({std::make_shared<source::MailFileSource>(large),
                           static_cast<std::int64_t>(std::filesystem::file_size(large) + 2),
                           "large"});
        const std::string small = "Subject: small\r\n\r\nbody\r\n";
        const auto root = std::make_shared<const source::FolderRoot>(folder.Path().string());
        for (int i = 0; i < kMailboxes; ++i) {
            const std::string name =
                "folder" + std::to_string(i / 10) + "/box" + std::to_string(i) + "/m.eml";
            entries.push_back(
                {std::make_shared<source::MailFileSource>(folder.Write(name, small).string(),
                                                          source::FilePlace{root, name}),
                 static_cast<std::int64_t>(small.size() + 2), name});
        }
        server.SetMailboxes(imap::MailboxesOf(entries));
        server.CheckLogin = [](const std::string&, const std::string&) { return true; };
        server.SetLoopbackOnly(true);
        server.SetDefaultPort(port);
        server.SetMaxConnections(kManySessions + 10);
        server.SetActive(true);
    }
    ~Served() { server.SetActive(false); }
};

std::string TaggedReply(testsupport::LoopbackClient& client, const std::string& tag)
{
    for (;;) {
        const std::string line = client.ReadLine();
        if (line.empty() || line.starts_with(tag + " ")) return line;
    }
}

// One session fetching BODY[1], its octets read and dropped as they come.
void FetchFirstPart(int port)
{
    testsupport::LoopbackClient client(port, false, std::chrono::minutes(5));
    client.ReadLine();
    client.Send("l LOGIN u p\r\ns SELECT INBOX\r\nf FETCH 1 (BODY.PEEK[1])\r\n");
    TaggedReply(client, "l");
    TaggedReply(client, "s");
    const std::string head = client.ReadLine();
    std::size_t left = std::stoul(head.substr(head.rfind('{') + 1));
    while (left > 0) {
        const std::size_t take = std::min<std::size_t>(left, 1024 * 1024);
        client.ReadBytes(take);
        left -= take;
    }
    if (!TaggedReply(client, "f").starts_with("f OK")) throw std::runtime_error("FETCH failed");
}

void PeakOfSessions(int port, int sessions)
{
    const bench::PeakMemory peak;
    std::vector<std::thread> clients;
    for (int i = 0; i < sessions; ++i) clients.emplace_back([port] { FetchFirstPart(port); });
    for (std::thread& client : clients) client.join();
    const double grownMiB =
        static_cast<double>(peak.PeakBytes() - peak.StartBytes()) / (1024.0 * 1024.0);
    std::printf(
        "BODY[1] of a %zu MiB message, %2d session(s): peak growth %7.1f MiB = %.3f x the "
        "message; %.2f MiB a session (goal <= %.0f MiB)\n",
        kMessageMiB, sessions, grownMiB, grownMiB / static_cast<double>(kMessageMiB),
        grownMiB / sessions, kSessionGoalMiB);
}

double ListSeconds(int port, const std::string& pattern)
{
    testsupport::LoopbackClient client(port, false, std::chrono::minutes(5));
    client.ReadLine();
    client.Send("l LOGIN u p\r\n");
    TaggedReply(client, "l");
    return bench::BestSeconds(3, [&] {
        client.Send("t LIST \"\" \"" + pattern + "\"\r\n");
        if (!TaggedReply(client, "t").starts_with("t OK")) throw std::runtime_error("LIST failed");
    });
}

}  // namespace

int main()
{
    try {
        Served served;
        PeakOfSessions(served.port, 1);
        PeakOfSessions(served.port, kManySessions);
        std::string worst;
        while (worst.size() + 3 <= 1024) worst += "*%";
        worst += "Z";
        const double all = ListSeconds(served.port, "*");
        const double costly = ListSeconds(served.port, worst);
        std::printf(
            "LIST over %d mailboxes: \"*\" %.4f s, %zu-byte pattern of wildcards %.4f s "
            "= %.1f x\n",
            kMailboxes, all, worst.size(), costly, costly / all);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "imap_hostile_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}

// Two loads a hostile client or folder puts on the window, each against its ceiling or peer in the
// same run: Stop Bridge with 3,000 idle connections (goal under 1 s), and a search whose tree holds
// a link to / against the same tree without it (goal: within 2x).
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/open_file_limit.h"
#include "base/unique_fd.h"
#include "bench/bridge_driver.h"
#include "bench/event_loop_wait.h"
#include "gui/main_window.h"

namespace {

constexpr int kIdleClients = 3000;
constexpr double kStopGoalSeconds = 1.0;
constexpr double kLinkGoalRatio = 2.0;
constexpr int kTreeFolders = 100;
constexpr int kFilesPerFolder = 100;

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    if (!(out << bytes)) throw std::runtime_error("cannot write " + path.string());
}

// A connected client that has read its greeting and then says nothing.
base::UniqueFd IdleClient(int port)
{
    base::UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(client.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect");
    char greeting[256];
    if (::recv(client.Get(), greeting, sizeof greeting, 0) <= 0) throw std::runtime_error("no greeting");
    return client;
}

double StopWithIdleConnections()
{
    // Both ends of every connection live in this process.
    if (base::RaiseOpenFileLimit() < 2 * kIdleClients + 200)
        throw std::runtime_error("too few file descriptors for the idle connections");
    const QTemporaryDir folder;
    WriteFile(folder.path().toStdString() + "/a.eml", "Subject: a\r\n\r\nbody\r\n");
    TForm2 window;
    window.show();
    const int port =
        bench::StartBridge(window, folder.path(), 1, {QStringLiteral("user"), QStringLiteral("pass")});
    window.IdPOP3Server1.SetMaxConnections(kIdleClients);
    window.btnStopServer->click();
    window.btnStartServer->click();
    std::vector<base::UniqueFd> clients;
    clients.reserve(kIdleClients);
    for (int i = 0; i < kIdleClients; ++i) clients.push_back(IdleClient(port));
    bench::RunEventLoopUntil([&] { return window.IdPOP3Server1.ConnectionCount() == kIdleClients; });
    QElapsedTimer clock;
    clock.start();
    window.btnStopServer->click();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (window.IdPOP3Server1.Active()) throw std::runtime_error("the bridge did not stop");
    return seconds;
}

void MakeTree(const std::filesystem::path& root)
{
    for (int f = 0; f < kTreeFolders; ++f) {
        const std::filesystem::path sub = root / ("dir" + std::to_string(f));
        std::filesystem::create_directories(sub);
        for (int i = 0; i < kFilesPerFolder; ++i)
            WriteFile(sub / ("m" + std::to_string(i) + ".eml"), "Subject: m\r\n\r\nbody\r\n");
    }
}

double BestSearchSeconds(TForm2& window, const QString& folder)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer clock;
        clock.start();
        bench::Search(window, folder);
        best = std::min(best, clock.nsecsElapsed() / 1e9);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        const double stop = StopWithIdleConnections();
        std::printf("Stop Bridge with %d idle connections: %.3f s (goal < %.1f s) %s\n", kIdleClients,
                    stop, kStopGoalSeconds, stop < kStopGoalSeconds ? "met" : "MISSED");

        const QTemporaryDir plain;
        const QTemporaryDir linked;
        MakeTree(plain.path().toStdString());
        MakeTree(linked.path().toStdString());
        std::filesystem::create_directory_symlink("/", linked.path().toStdString() + "/root");
        TForm2 window;
        window.show();
        window.chbSearchInSubDirs->setChecked(true);
        const double without = BestSearchSeconds(window, plain.path());
        const double with = BestSearchSeconds(window, linked.path());
        const double ratio = with / without;
        std::printf("search of %d files: %.3f s; with a link to /: %.3f s; ratio %.2fx (goal <= %.1fx) %s\n",
                    kTreeFolders * kFilesPerFolder, without, with, ratio, kLinkGoalRatio,
                    ratio <= kLinkGoalRatio ? "met" : "MISSED");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hostile_load_bench: %s\n", error.what());
        return 1;
    }
}

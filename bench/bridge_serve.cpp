// One pass of the real bridge for a benchmark script: the offscreen window searches FOLDER (which
// must list COUNT messages), starts the bridge with the account bench/bench on a free port and
// prints "port N"; once the file STOP_FILE exists it waits for the downloading client's
// disconnect, presses Stop Bridge and prints the window thread's CPU seconds and the resident
// memory once stopped.
//
// Usage: bridge_serve FOLDER COUNT STOP_FILE

#include <QApplication>
#include <QFileInfo>

#include <time.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "bench/bridge_driver.h"
#include "bench/event_loop_wait.h"
#include "bench/peak_memory.h"
#include "gui/main_window.h"

namespace {

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void Serve(const QString& folder, int count, const QString& stopFile)
{
    TForm2 window;
    window.show();
    const int port = bench::StartBridge(window, folder, count, {QStringLiteral("bench"), QStringLiteral("bench")});
    std::printf("port %d\n", port);
    std::fflush(stdout);
    const double servingStart = ThreadCpuSeconds();
    bench::RunEventLoopUntil([&] { return QFileInfo::exists(stopFile); });
    bench::StopBridge(window);
    std::printf("window_cpu=%.4f rss_mib=%.1f\n", ThreadCpuSeconds() - servingStart,
                static_cast<double>(bench::ResidentBytes()) / (1024 * 1024));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        if (argc != 4) throw std::invalid_argument("usage: bridge_serve FOLDER COUNT STOP_FILE");
        Serve(QString::fromLocal8Bit(argv[1]), std::stoi(argv[2]), QString::fromLocal8Bit(argv[3]));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bridge_serve: %s\n", error.what());
        return 1;
    }
}

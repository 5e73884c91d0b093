// One pass of the window on a large folder for bench/scale_compare.sh: searches FOLDER for
// FILE_TYPE (which must list COUNT messages) while measuring the event loop's longest stall, starts
// the bridge with the account bench/bench on a free port, and prints, once it serves:
//   ready seconds=S stall_ms=M entries=N mean_path=P peak_kib=K
//   port N
// then keeps serving until the file STOP_FILE exists. The time runs from the Search press to the
// bridge listening; the peak is the process's resident high-water mark until then.
//
// Usage: scale_probe FOLDER FILE_TYPE COUNT STOP_FILE

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/bridge_driver.h"
#include "bench/event_loop_wait.h"
#include "gui/main_window.h"
#include "source/message_list.h"

namespace {

std::size_t PeakKibibytes()
{
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmHWM:") {
            std::size_t kibibytes = 0;
            status >> kibibytes;
            return kibibytes;
        }
        status.ignore(1 << 16, '\n');
    }
    throw std::runtime_error("no VmHWM in /proc/self/status");
}

double MeanPathLength(const source::MessageList& list)
{
    const source::MessageList::Snapshot contents = list.Read();
    if (contents->Entries.empty()) return 0;
    std::size_t total = 0;
    for (const source::MessageEntry& entry : contents->Entries) total += entry.Path().size();
    return static_cast<double>(total) / static_cast<double>(contents->Entries.size());
}

void Probe(const QString& folder, const QString& fileType, int count, const QString& stopFile)
{
    TForm2 window;
    window.show();
    window.chbSearchInSubDirs->setChecked(true);
    QElapsedTimer clock;
    int port = 0;
    double stallMs = 0;
    {
        const bench::LongestStall stall;
        clock.start();
        port = bench::StartBridge(window, folder, count, {QStringLiteral("bench"), QStringLiteral("bench")},
                                  fileType);
        stallMs = stall.Milliseconds();
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::printf("ready seconds=%.3f stall_ms=%.1f entries=%d mean_path=%.1f peak_kib=%zu\n", seconds,
                stallMs, window.MessageList().Count(), MeanPathLength(window.MessageList()), PeakKibibytes());
    std::printf("port %d\n", port);
    std::fflush(stdout);
    bench::RunEventLoopUntil([&] { return QFileInfo::exists(stopFile); });
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        if (argc != 5) throw std::invalid_argument("usage: scale_probe FOLDER FILE_TYPE COUNT STOP_FILE");
        Probe(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), std::stoi(argv[3]),
              QString::fromLocal8Bit(argv[4]));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scale_probe: %s\n", error.what());
        return 1;
    }
}

// Downloads through the bridge of the offscreen window against a raw loopback copy of the same
// bytes in the same run: (a) 10,000 messages of 4 KiB, (b) 200 of 1 MiB, (c) one of 256 MiB with
// the peak resident memory, (d) 20 clients at once on (a)'s maildrop, all logged in before the
// first one quits. Each side's fastest of three runs is kept. Prints MiB/s, messages/s and the
// ratio to the ceiling, and whether each goal is met; for (a) and (d) also the window thread's CPU
// time per 10,000 RETRs, and for (d) the resident memory once the bridge has stopped.
//
// Usage: download_bench [divisor]   (divides every count and size, for a quick look)

#include <QApplication>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/bridge_driver.h"
#include "bench/download_clients.h"
#include "bench/download_fixture.h"
#include "bench/peak_memory.h"
#include "bench/raw_copy_server.h"
#include "gui/main_window.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;
constexpr std::size_t kSmallestMessage = 4 * KiB;

constexpr double kMessagesPerSecondGoal = 5000;  // (a)
constexpr double kLargeRatioGoal = 0.40;         // (c)
constexpr double kLargeMemoryGoal = 3.0;         // (c), peak resident size over the message size
constexpr double kWindowSecondsGoal = 0.3;       // window CPU per 10,000 RETRs
constexpr double kResidentMiBGoal = 100;         // (d), once the bridge has stopped

const bench::BridgeAccount kAccount{QStringLiteral("bench"), QStringLiteral("bench-password")};

struct Run {
    const char* Title;
    int Messages;
    std::size_t MessageSize;
    int Clients;
};

struct Measured {
    bench::DownloadFigures Bridge;
    bench::DownloadFigures Ceiling;
    std::size_t PeakBytes = 0;
    std::size_t StartBytes = 0;
    double WindowSecondsPer10k = 0;  // the least of the bridge's runs
    std::size_t ResidentAfterBytes = 0;  // after the last run
};

// CPU time of the calling thread; the window's, when called on it.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double Ratio(const Measured& measured)
{
    return bench::MiBPerSecond(measured.Bridge) / bench::MiBPerSecond(measured.Ceiling);
}

bench::Download DownloadOf(const Run& run, int port, std::size_t replyBytes)
{
    return {port, run.Clients, run.Messages, replyBytes, kAccount.User.toStdString(),
            kAccount.Password.toStdString()};
}

// Each side is measured this many times and its fastest run kept, against the noise of a shared
// machine.
constexpr int kRepeats = 3;

const bench::DownloadFigures& Faster(const bench::DownloadFigures& a, const bench::DownloadFigures& b)
{
    return a.Seconds <= b.Seconds ? a : b;
}

// The reply is dropped before the bridge runs, so the bridge's peak memory is its own.
bench::DownloadFigures MeasureCeiling(const Run& run, std::string retrReply)
{
    const std::size_t replyBytes = retrReply.size();
    const bench::RawCopyServer server(std::move(retrReply));
    bench::DownloadFigures best = bench::DownloadAll(DownloadOf(run, server.Port(), replyBytes));
    for (int i = 1; i < kRepeats; ++i)
        best = Faster(best, bench::DownloadAll(DownloadOf(run, server.Port(), replyBytes)));
    return best;
}

// One download through the bridge; the folder is searched anew, since the download empties the
// message list.
bench::DownloadFigures MeasureBridgeOnce(TForm2& window, const Run& run,
                                         const std::filesystem::path& folder,
                                         std::size_t replyBytes, Measured& measured)
{
    const int port = bench::StartBridge(window, QString::fromStdString(folder.string()), run.Messages,
                                        kAccount);
    const bench::PeakMemory memory;
    const double windowStart = ThreadCpuSeconds();
    const bench::DownloadFigures figures = bench::DownloadAll(DownloadOf(run, port, replyBytes));
    if (memory.PeakBytes() > measured.PeakBytes) {
        measured.PeakBytes = memory.PeakBytes();
        measured.StartBytes = memory.StartBytes();
    }
    bench::StopBridge(window);
    // Until the stop, the window carries out every effect of the download.
    const double windowPer10k = (ThreadCpuSeconds() - windowStart) * 10000 /
                                static_cast<double>(std::max<std::int64_t>(1, figures.Retrievals));
    if (measured.WindowSecondsPer10k == 0 || windowPer10k < measured.WindowSecondsPer10k)
        measured.WindowSecondsPer10k = windowPer10k;
    measured.ResidentAfterBytes = bench::ResidentBytes();
    return figures;
}

Measured MeasureRun(TForm2& window, const Run& run, const std::filesystem::path& folder)
{
    std::string retrReply;
    {
        const std::string message = bench::FixtureMessage(run.MessageSize);
        bench::WriteMaildrop(folder, message, run.Messages);
        retrReply = bench::RetrWireReply(message);
    }
    const std::size_t replyBytes = retrReply.size();
    Measured measured;
    measured.Ceiling = MeasureCeiling(run, std::move(retrReply));
    measured.Bridge = MeasureBridgeOnce(window, run, folder, replyBytes, measured);
    for (int i = 1; i < kRepeats; ++i)
        measured.Bridge = Faster(measured.Bridge, MeasureBridgeOnce(window, run, folder, replyBytes, measured));
    std::filesystem::remove_all(folder);
    return measured;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

void PrintFigures(const Run& run, const Measured& measured)
{
    std::printf("%s: %d message(s) of %zu KiB, %d client(s)\n", run.Title, run.Messages,
                run.MessageSize / KiB, run.Clients);
    for (const auto& [name, figures] : {std::pair{"bridge ", &measured.Bridge},
                                        std::pair{"ceiling", &measured.Ceiling}})
        std::printf("  %s %9.1f MiB/s %10.0f messages/s  (%.3f s)\n", name, bench::MiBPerSecond(*figures),
                    bench::MessagesPerSecond(*figures), figures->Seconds);
    std::printf("  ratio %.2f\n", Ratio(measured));
}

void PrintPeakMemory(const Run& run, const Measured& measured)
{
    std::printf("  peak resident %.1f MiB = %.2fx the message (%.1f MiB at the start)\n",
                static_cast<double>(measured.PeakBytes) / MiB,
                static_cast<double>(measured.PeakBytes) / static_cast<double>(run.MessageSize),
                static_cast<double>(measured.StartBytes) / MiB);
}

void PrintMessageRateGoal(const Measured& measured)
{
    const double rate = bench::MessagesPerSecond(measured.Bridge);
    std::printf("  goal >= %.0f messages/s: %s\n", kMessagesPerSecondGoal,
                Verdict(rate >= kMessagesPerSecondGoal));
}

void PrintWindowCpuGoal(const Measured& measured)
{
    std::printf("  window CPU %.3f s per 10,000 RETRs; goal <= %.1f s: %s\n",
                measured.WindowSecondsPer10k, kWindowSecondsGoal,
                Verdict(measured.WindowSecondsPer10k <= kWindowSecondsGoal));
}

void PrintResidentGoal(const Measured& measured)
{
    const double mib = static_cast<double>(measured.ResidentAfterBytes) / MiB;
    std::printf("  resident after the run %.1f MiB; goal <= %.0f MiB: %s\n", mib, kResidentMiBGoal,
                Verdict(mib <= kResidentMiBGoal));
}

void PrintLargeMessageGoals(const Run& run, const Measured& measured)
{
    PrintPeakMemory(run, measured);
    const double multiple = static_cast<double>(measured.PeakBytes) / static_cast<double>(run.MessageSize);
    std::printf("  goal ratio >= %.2f: %s\n", kLargeRatioGoal, Verdict(Ratio(measured) >= kLargeRatioGoal));
    std::printf("  goal peak resident <= %.1fx the message: %s\n", kLargeMemoryGoal,
                Verdict(multiple <= kLargeMemoryGoal));
}

int Divisor(int argc, char** argv)
{
    const int divisor = argc > 1 ? std::stoi(argv[1]) : 1;
    if (divisor < 1) throw std::invalid_argument("the divisor must be 1 or more");
    return divisor;
}

void RunAll(int divisor)
{
    const auto count = [divisor](int n) { return std::max(1, n / divisor); };
    const Run smallMessages{"(a) small messages", count(10000), kSmallestMessage, 1};
    const Run mediumMessages{"(b) medium messages", count(200), 1 * MiB, 1};
    const Run largeMessage{"(c) one large message", 1, std::max(kSmallestMessage, 256 * MiB / divisor), 1};
    const Run concurrentClients{"(d) concurrent clients", count(10000), kSmallestMessage, 20};

    const testsupport::TempDir fixtures;
    TForm2 window;
    window.show();
    const auto measure = [&](const Run& run, const char* folder) {
        const Measured measured = MeasureRun(window, run, fixtures.Path() / folder);
        PrintFigures(run, measured);
        return measured;
    };
    const Measured small = measure(smallMessages, "a");
    PrintMessageRateGoal(small);
    PrintWindowCpuGoal(small);
    measure(mediumMessages, "b");
    PrintLargeMessageGoals(largeMessage, measure(largeMessage, "c"));
    const Measured concurrent = measure(concurrentClients, "d");
    PrintWindowCpuGoal(concurrent);
    PrintResidentGoal(concurrent);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        RunAll(Divisor(argc, argv));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "download_bench: %s\n", error.what());
        return 1;
    }
}

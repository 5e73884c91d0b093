// Clients downloading 1,000 Outlook .msg entries of about 30 KiB with one attachment through the
// bridge of the offscreen window, against the same messages as .eml files (the converter's output
// written out, so that both sides send the same bytes) in the same run, with 1 and with 20 clients
// at once (each retrieving every message). Each side is measured twice: with the default budget
// (the check's conversions kept as far as it holds) and with a budget of zero (nothing converted
// or read ahead, nor kept: every RETR of a .msg entry converts its file while the client waits);
// each .msg row is set against the .eml row of the same budget. The sides take turns in several
// rounds, in alternating order; each round's .msg rate is set against that round's .eml rate, and
// the median and range of those ratios are printed with their goal and the load average.
// Beside them, the converter alone: files converted per second on one thread and on as many
// threads as clients, and how far the second is from the first times the threads; beside that,
// how far the same threads get with work that shares nothing at all (hashing the same files), which
// is as far as the machine, shared with whatever else runs on it, lets any work go.
//
// Usage: outlook_download_bench [divisor]   (divides the number of messages, for a quick look)

#include <QApplication>

#include <xxhash.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/glib_allocator.h"
#include "bench/bridge_download.h"
#include "bench/bridge_driver.h"
#include "bench/download_clients.h"
#include "bench/download_fixture.h"
#include "bench/sample_mail.h"
#include "bench/timing.h"
#include "delivery/built_messages.h"
#include "gui/main_window.h"
#include "msg/convert.h"
#include "tests/msg/msg_builder.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kMessages = 1000;
// Four-digit numbers, so every converted message has the same size, as the client checks.
constexpr int kFirstNumber = 1000;
constexpr std::size_t kAttachmentSize = 26 * 1024;  // with the rest, a file of about 30 KiB
constexpr int kRounds = 5;
constexpr std::size_t kSamples = 100;
constexpr int kConversionsPerThread = 400;
constexpr int kClientCounts[] = {1, 20};
constexpr double kKeptGoal = 0.5;
constexpr double kUnkeptGoal = 0.8;

const bench::BridgeAccount kAccount{QStringLiteral("bench"), QStringLiteral("bench-password")};

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

struct Maildrops {
    fs::path Outlook;
    fs::path Eml;
    std::size_t OutlookBytes = 0;      // of every .msg file together
    std::string RetrReply;             // of every message, the same on both sides
    std::vector<std::string> Samples;  // the first .msg files' bytes, for the converter alone
};

// The .msg files, and beside them the converter's output for each as an .eml file.
Maildrops WriteMaildrops(const fs::path& root, int messages)
{
    Maildrops drops{root / "msg", root / "eml", 0, {}, {}};
    fs::create_directories(drops.Outlook);
    fs::create_directories(drops.Eml);
    for (int i = 0; i < messages; ++i) {
        const std::string name = "report-" + std::to_string(kFirstNumber + i);
        const std::string file =
            msgfixture::WriteMsg(msgfixture::TypicalMessage(kFirstNumber + i, kAttachmentSize));
        const msg::Conversion conversion = msg::ConvertMsg(file, name + ".msg");
        if (!conversion.Problem.empty()) throw std::runtime_error(name + ": " + conversion.Problem);
        const std::string reply = bench::RetrWireReply(conversion.Mime);
        if (i == 0) drops.RetrReply = reply;
        if (reply.size() != drops.RetrReply.size())
            throw std::runtime_error(name + " converts to a message of another size");
        if (drops.Samples.size() < kSamples) drops.Samples.push_back(file);
        WriteFile(drops.Outlook / (name + ".msg"), file);
        WriteFile(drops.Eml / (name + ".eml"), conversion.Mime);
        drops.OutlookBytes += file.size();
    }
    return drops;
}

enum class Side { Eml, EmlUnkept, OutlookKept, OutlookUnkept };

struct Row {
    Side Kind;
    const char* Name;
    double Goal;           // of the ratio to the row it is set against; 0 for an .eml row
    std::size_t Against;  // the .eml row of the same budget
};

constexpr Row kRows[] = {
    {Side::Eml, ".eml", 0, 0},
    {Side::EmlUnkept, ".eml, nothing read ahead or kept", 0, 1},
    {Side::OutlookKept, ".msg, the check's conversions kept", kKeptGoal, 0},
    {Side::OutlookUnkept, ".msg, nothing converted ahead or kept", kUnkeptGoal, 1},
};
constexpr std::size_t kSides = std::size(kRows);

class Runner {
public:
    Runner(const Maildrops& drops, int messages) : drops_(drops), messages_(messages)
    {
        window_.show();
    }

    double MessagesPerSecond(Side side, int clients)
    {
        const bool outlook = side == Side::OutlookKept || side == Side::OutlookUnkept;
        // The budget is read by the search, whose check keeps its conversions within it.
        window_.Delivery().SetBudget(side == Side::OutlookUnkept || side == Side::EmlUnkept
                                         ? 0
                                         : delivery::BuiltMessages::kDefaultBudget);
        const bench::DownloadFigures figures = bench::DownloadThroughBridge(
            window_, outlook ? drops_.Outlook : drops_.Eml, outlook ? "*.MSG" : "*.EML", messages_,
            drops_.RetrReply.size(), kAccount, clients);
        window_.Delivery().SetBudget(delivery::BuiltMessages::kDefaultBudget);
        return bench::MessagesPerSecond(figures);
    }

private:
    TForm2 window_;
    const Maildrops& drops_;
    int messages_;
};

// The converter's work on one file; false when it could not be converted.
bool Convert(const std::string& file)
{
    return msg::ConvertMsg(file, "sample.msg").Problem.empty();
}

// The control's: hashing the file a few times, about as long as a conversion takes, touching
// nothing but the file and the stack.
bool Hash(const std::string& file)
{
    constexpr int kHashesPerFile = 8;
    XXH64_hash_t sum = 0;
    for (int i = 0; i < kHashesPerFile; ++i)
        sum += XXH3_64bits_withSeed(file.data(), file.size(), sum);
    return sum != 1;  // so that the hashing is not left out
}

// Files per second of threads working through the samples at once, kConversionsPerThread each.
double FilesPerSecond(const std::vector<std::string>& samples, int threads,
                      bool (*work)(const std::string&))
{
    std::atomic<bool> failed{false};
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&samples, &failed, t, work] {
                for (int i = 0; i < kConversionsPerThread; ++i) {
                    if (!work(samples[static_cast<std::size_t>(t + i) % samples.size()]))
                        failed = true;
                }
            });
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (failed) throw std::runtime_error("a sample could not be converted");
    return threads * kConversionsPerThread / took.count();
}

void RunConverterAlone(const std::vector<std::string>& samples, int threads)
{
    std::vector<double> single;
    std::vector<double> scaling;
    std::vector<double> controlScaling;
    for (int round = 0; round < kRounds; ++round) {
        const double one = FilesPerSecond(samples, 1, Convert);
        scaling.push_back(FilesPerSecond(samples, threads, Convert) / one / threads);
        single.push_back(one);
        const double controlOne = FilesPerSecond(samples, 1, Hash);
        controlScaling.push_back(FilesPerSecond(samples, threads, Hash) / controlOne / threads);
    }
    const bench::Spread one = bench::SpreadOf(single);
    const bench::Spread share = bench::SpreadOf(scaling);
    const bench::Spread control = bench::SpreadOf(controlScaling);
    std::printf(
        "  converter alone, %d rounds: %.0f files/s on one thread (range %.0f-%.0f, %.1f us a "
        "file); %d threads reach %.2f of %d times that (range %.2f-%.2f), where work that shares "
        "nothing reaches %.2f (range %.2f-%.2f); %u processors, load average %s\n",
        kRounds, one.Median, one.Lowest, one.Highest, 1e6 / one.Median, threads, share.Median,
        threads, share.Lowest, share.Highest, control.Median, control.Lowest, control.Highest,
        std::thread::hardware_concurrency(), bench::LoadAverage().c_str());
}

void RunClients(Runner& runner, const std::vector<std::string>& samples, int clients)
{
    const std::string loadBefore = bench::LoadAverage();
    std::vector<double> rates[kSides];
    std::vector<double> ratios[kSides];
    for (int round = 0; round < kRounds; ++round) {
        double roundRates[kSides] = {};
        // Forwards in even rounds, backwards in odd ones, so a busy moment of the machine falls on
        // every side alike.
        for (std::size_t step = 0; step < kSides; ++step) {
            const std::size_t side = round % 2 == 0 ? step : kSides - 1 - step;
            roundRates[side] = runner.MessagesPerSecond(kRows[side].Kind, clients);
            rates[side].push_back(roundRates[side]);
        }
        for (std::size_t side = 0; side < kSides; ++side)
            ratios[side].push_back(roundRates[side] / roundRates[kRows[side].Against]);
    }
    std::printf("%d client%s, %d rounds (load average before %s, after %s)\n", clients,
                clients == 1 ? "" : "s at once", kRounds, loadBefore.c_str(),
                bench::LoadAverage().c_str());
    for (std::size_t side = 0; side < kSides; ++side) {
        const bench::Spread rate = bench::SpreadOf(rates[side]);
        std::printf("  %-40s %8.0f messages/s (range %.0f-%.0f)\n", kRows[side].Name, rate.Median,
                    rate.Lowest, rate.Highest);
    }
    for (std::size_t side = 0; side < kSides; ++side) {
        if (kRows[side].Goal == 0) continue;
        const bench::Spread ratio = bench::SpreadOf(ratios[side]);
        std::printf("  ratio %-38s %.2f of %s (range %.2f-%.2f), goal >= %.2f: %s\n",
                    kRows[side].Name, ratio.Median, kRows[kRows[side].Against].Name, ratio.Lowest,
                    ratio.Highest, kRows[side].Goal,
                    ratio.Median >= kRows[side].Goal ? "met" : "MISSED");
    }
    if (clients > 1) RunConverterAlone(samples, clients);
}

void Run(int messages)
{
    const testsupport::TempDir root;
    const Maildrops drops = WriteMaildrops(root.Path(), messages);
    std::printf(
        "download of %d Outlook messages (.msg files of %.1f KiB on average, one attachment "
        "each; %.1f KiB on the wire) against the same messages as .eml files\n",
        messages, static_cast<double>(drops.OutlookBytes) / messages / 1024,
        static_cast<double>(drops.RetrReply.size()) / 1024);
    Runner runner(drops, messages);
    for (const int clients : kClientCounts) RunClients(runner, drops.Samples, clients);
}

}  // namespace

int main(int argc, char** argv)
{
    // As the program itself starts.
    base::RestartWithSystemAllocatorForGLib(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        Run(bench::ScaledCount(argc, argv, kMessages));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "outlook_download_bench: %s\n", error.what());
        return 1;
    }
}

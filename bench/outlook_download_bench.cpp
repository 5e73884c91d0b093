// A client downloading 1,000 Outlook .msg entries of about 30 KiB with one attachment through the
// bridge of the offscreen window, against the same messages as .eml files (the converter's output
// written out) in the same run. Each side's fastest of three runs is kept. Prints messages/s and
// MiB/s for both, their ratio, and whether the goal is met. The .msg side is measured twice: as a
// download after the search finds it (the check's conversions kept, as far as their budget
// holds), and with nothing kept, as a later run without a new search finds it (every message
// converted while the client downloads, ahead of it on the builder threads).
//
// Usage: outlook_download_bench [divisor]   (divides the number of messages, for a quick look)

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/bridge_download.h"
#include "bench/bridge_driver.h"
#include "bench/download_clients.h"
#include "bench/download_fixture.h"
#include "bench/sample_mail.h"
#include "gui/main_window.h"
#include "msg/convert.h"
#include "tests/msg/msg_builder.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kMessages = 1000;
// Four-digit numbers, so every converted message has the same size, as the client checks.
constexpr int kFirstNumber = 1000;
constexpr std::size_t kAttachmentSize = 26 * 1024;  // with the rest, a file of about 30 KiB
constexpr int kRepeats = 3;
constexpr double kRatioGoal = 0.5;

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
    std::size_t OutlookBytes = 0;  // of every .msg file together
    std::string RetrReply;         // of every message, the same on both sides
};

// The .msg files, and beside them the converter's output for each as an .eml file.
Maildrops WriteMaildrops(const fs::path& root, int messages)
{
    Maildrops drops{root / "msg", root / "eml", 0, {}};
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
        WriteFile(drops.Outlook / (name + ".msg"), file);
        WriteFile(drops.Eml / (name + ".eml"), conversion.Mime);
        drops.OutlookBytes += file.size();
    }
    return drops;
}

void Run(int messages)
{
    const testsupport::TempDir root;
    const Maildrops drops = WriteMaildrops(root.Path(), messages);
    TForm2 window;
    window.show();
    bench::DownloadFigures outlook;
    bench::DownloadFigures outlookUnkept;
    bench::DownloadFigures eml;
    const auto keepFastest = [](bench::DownloadFigures& fastest, const bench::DownloadFigures& run,
                                int i) {
        if (i == 0 || run.Seconds < fastest.Seconds) fastest = run;
    };
    // The same list served again without the check's conversions.
    const auto dropChecked = [&window] {
        window.Delivery().Load(window.Delivery().Listed().Read()->Entries, {});
    };
    // The sides take turns, so a busy moment of the machine falls on all alike.
    for (int i = 0; i < kRepeats; ++i) {
        keepFastest(outlook,
                    bench::DownloadThroughBridge(window, drops.Outlook, "*.MSG", messages,
                                                 drops.RetrReply.size(), kAccount),
                    i);
        keepFastest(outlookUnkept,
                    bench::DownloadThroughBridge(window, drops.Outlook, "*.MSG", messages,
                                                 drops.RetrReply.size(), kAccount, dropChecked),
                    i);
        keepFastest(eml,
                    bench::DownloadThroughBridge(window, drops.Eml, "*.EML", messages,
                                                 drops.RetrReply.size(), kAccount),
                    i);
    }
    std::printf(
        "download of %d Outlook messages (.msg files of %.1f KiB on average, one attachment "
        "each; %.1f KiB on the wire), one client, fastest of %d\n",
        messages, static_cast<double>(drops.OutlookBytes) / messages / 1024,
        static_cast<double>(drops.RetrReply.size()) / 1024, kRepeats);
    bench::PrintSide(".msg", outlook);
    bench::PrintSide(".msg, nothing kept", outlookUnkept);
    bench::PrintSide(".eml", eml);
    const double ratio = bench::MessagesPerSecond(outlook) / bench::MessagesPerSecond(eml);
    std::printf("  ratio .msg / .eml %.2f\n", ratio);
    std::printf("  ratio .msg, nothing kept / .eml %.2f\n",
                bench::MessagesPerSecond(outlookUnkept) / bench::MessagesPerSecond(eml));
    std::printf("  goal ratio >= %.2f: %s\n", kRatioGoal, ratio >= kRatioGoal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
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

// An mbox of about 1 GiB (100,000 messages of about 10 KiB, mostly base64 as attachments make
// mail) through the offscreen window, with peers measured in the same run:
//  - listing: the window's search for "mbox files" (the listing and the check, which reads every
//    message the way RETR sends it) and the listing alone (delivery::ListEntries), each against
//    `grep -c '^From ' FILE` over the same bytes, warm cache, best of a few runs;
//  - download: one client retrieving every message of the mbox against the same messages as
//    separate .eml files, the two sides taking turns, fastest of a few runs each;
//  - memory: the peak resident size that a search and a whole download add, in a fresh process,
//    for two mboxes of the same number of messages, one a hundred times the size of the other.
//
// Usage: mbox_serve_bench [divisor]   (divides the number of messages, for a quick look)

#include <QApplication>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/sample_mail.h"
#include "delivery/entry_kinds.h"
#include "gui/main_window.h"
#include "base/unique_fd.h"
#include "bench/bridge_download.h"
#include "bench/bridge_driver.h"
#include "bench/download_clients.h"
#include "bench/peak_memory.h"
#include "bench/peer_program.h"
#include "bench/sample_mail.h"
#include "bench/timing.h"
#include "gui/main_window.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMessages = 100'000;
constexpr std::size_t kMessageBytes = 10'000;
constexpr int kListingRuns = 5;
constexpr int kSearchRuns = 3;
constexpr int kDownloadRuns = 4;
constexpr double kListingGoal = 1.5;    // at most this many times grep's time
constexpr double kDownloadGoal = 1.0;   // at least the .eml rate
// The memory comparison: as many messages in both files, one set a hundred times as large.
constexpr int kMemoryMessages = 1000;
constexpr std::size_t kMemorySmallBytes = 10'000;
constexpr std::size_t kMemoryLargeBytes = 1'000'000;
constexpr double MiB = 1024.0 * 1024.0;
const std::string kPeakArgument = "--serving-peak";

const bench::BridgeAccount kAccount{QStringLiteral("bench"), QStringLiteral("bench-password")};


// Message `serial` as a client receives it (LF line ends here), exactly size bytes, the same
// number of lines for every serial: a text with a line beginning "From ", then an attachment.
// Stored in an mbox, that line is quoted as ">From ".
std::string Message(int serial, std::size_t size, bool quoted, const std::vector<std::string>& pool)
{
    char number[16];
    std::snprintf(number, sizeof number, "%07d", serial);
    std::string text = "Return-Path: <sender@example.org>\nFrom: Sender <sender@example.org>\n";
    text += "To: reader@example.org\nSubject: message " + std::string(number) + "\n";
    text += "Date: Tue, 6 Feb 2024 10:00:00 +0000\nMessage-ID: <" + std::string(number) +
            "@example.org>\n";
    text += "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n";
    text += "--b\nContent-Type: text/plain; charset=utf-8\n\nHello,\n\nthe report is attached.\n";
    text += std::string(quoted ? ">" : "") + "From the archive, as quoted by the writer\n\n";
    text += "Regards\n--b\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n\n";
    constexpr std::string_view kEnd = "--b--\n";
    const std::size_t wanted = size + (quoted ? 1 : 0) - kEnd.size();
    for (std::size_t i = 0; wanted - text.size() > 2 * 77; ++i)
        text += pool[(static_cast<std::size_t>(serial) * 131 + i) % pool.size()];
    // The last two lines share what is left, so every message gets as many lines.
    const std::size_t left = wanted - text.size();
    text += std::string(left / 2 - 1, 'Q') + "\n" + std::string(left - left / 2 - 1, 'Q') + "\n";
    return text + std::string(kEnd);
}

void WriteAll(int fd, const std::string& bytes)
{
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write a benchmark file");
}

void WriteMbox(const fs::path& path, int messages, std::size_t size)
{
    const base::UniqueFd file(::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600));
    if (!file.IsOpen()) throw std::runtime_error("cannot create " + path.string());
    const std::vector<std::string> pool = bench::Base64Lines();
    std::string batch;
    for (int i = 0; i < messages; ++i) {
        batch += "From sender@example.org Tue Feb  6 10:00:00 2024\n";
        batch += Message(i, size, true, pool) + "\n";
        if (batch.size() >= (std::size_t{8} << 20) || i + 1 == messages) {
            WriteAll(file.Get(), batch);
            batch.clear();
        }
    }
}

void WriteEmlFiles(const fs::path& folder, int messages, std::size_t size)
{
    fs::create_directories(folder);
    const std::vector<std::string> pool = bench::Base64Lines();
    char name[32];
    for (int i = 0; i < messages; ++i) {
        std::snprintf(name, sizeof name, "MSG%07d.eml", i);
        const fs::path path = folder / name;
        const base::UniqueFd file(
            ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600));
        if (!file.IsOpen()) throw std::runtime_error("cannot create " + path.string());
        WriteAll(file.Get(), Message(i, size, false, pool));
    }
}

// What RETR puts on the wire for every message: its lines ended by CR LF, an empty line, ".".
std::size_t RetrReplyBytes(std::size_t size)
{
    const std::string served = Message(0, size, false, bench::Base64Lines());
    const std::size_t octets =
        served.size() + static_cast<std::size_t>(std::count(served.begin(), served.end(), '\n')) + 2;
    return ("+OK " + std::to_string(octets) + " octets\r\n").size() + octets + 3;
}

void Require(bool holds, const std::string& what)
{
    if (!holds) throw std::runtime_error(what);
}

void MeasureListing(TForm2& window, const fs::path& folder, const fs::path& mbox, int messages)
{
    const QString folderText = QString::fromStdString(folder.string());
    std::size_t counted = 0, listed = 0;
    const double grep =
        bench::BestSeconds(kListingRuns, [&] { counted = std::stoul(bench::OutputOf({"grep", "-c", "^From ", mbox})); });
    const double listing = bench::BestSeconds(
        kListingRuns, [&] { listed = delivery::ListEntries(folder.string(), "mbox files", true).size(); });
    const double search = bench::BestSeconds(kSearchRuns, [&] {
        bench::Search(window, folderText, "mbox files");
        Require(window.MessageList().Count() == messages, "the search listed " +
                                                              std::to_string(window.MessageList().Count()));
    });
    Require(counted == static_cast<std::size_t>(messages) && listed == counted,
            "grep counted " + std::to_string(counted) + ", the listing " + std::to_string(listed));
    const double bytes = static_cast<double>(fs::file_size(mbox));
    std::printf("listing an mbox of %d messages, %.0f MiB (warm cache, best of %d)\n", messages,
                bytes / MiB, kListingRuns);
    std::printf("  grep -c '^From '         %8.1f ms\n", grep * 1e3);
    std::printf("  delivery::ListEntries          %8.1f ms  ratio %.2f  (goal <= %.1f: %s)\n",
                listing * 1e3, listing / grep, kListingGoal,
                listing / grep <= kListingGoal ? "met" : "MISSED");
    std::printf("  window search with check  %8.1f ms  ratio %.2f  (best of %d; the check reads "
                "every message as RETR sends it)\n",
                search * 1e3, search / grep, kSearchRuns);
}

// Every message read through its entry as RETR reads it, without the line rules and the socket.
double ReadAllSeconds(const fs::path& folder, const std::string& fileType, std::size_t& bytes)
{
    const auto sources = delivery::ListEntries(folder.string(), fileType, true);
    return bench::BestSeconds(kListingRuns, [&] {
        bytes = 0;
        std::string piece;
        for (const auto& source : sources) {
            const auto reader = source->Open();
            while (reader->ReadPiece(piece)) {
                bytes += piece.size();
                piece.clear();
            }
        }
    });
}

void MeasureReading(const fs::path& mboxFolder, const fs::path& emlFolder)
{
    std::size_t mboxBytes = 0, emlBytes = 0;
    const double mbox = ReadAllSeconds(mboxFolder, "mbox files", mboxBytes);
    const double eml = ReadAllSeconds(emlFolder, "*.EML", emlBytes);
    Require(mboxBytes == emlBytes, "the mbox's messages and the .eml files differ in size");
    std::printf("reading every message through its entry (no line rules, no socket)\n");
    std::printf("  mbox %8.1f ms   .eml %8.1f ms   ratio mbox / .eml time %.2f\n", mbox * 1e3,
                eml * 1e3, mbox / eml);
}

void MeasureDownload(TForm2& window, const fs::path& mboxFolder, const fs::path& emlFolder,
                     int messages)
{
    const std::size_t reply = RetrReplyBytes(kMessageBytes);
    bench::DownloadFigures mbox, eml;
    // The sides take turns, each going first as often, so that neither gains from the other's
    // warming of the machine.
    for (int i = 0; i < kDownloadRuns; ++i) {
        bench::DownloadFigures mboxRun, emlRun;
        if (i % 2 == 0) mboxRun = bench::DownloadThroughBridge(window, mboxFolder, "mbox files", messages, reply, kAccount);
        emlRun = bench::DownloadThroughBridge(window, emlFolder, "*.EML", messages, reply, kAccount);
        if (i % 2 == 1) mboxRun = bench::DownloadThroughBridge(window, mboxFolder, "mbox files", messages, reply, kAccount);
        if (i == 0 || mboxRun.Seconds < mbox.Seconds) mbox = mboxRun;
        if (i == 0 || emlRun.Seconds < eml.Seconds) eml = emlRun;
    }
    std::printf("download of %d messages (%.1f KiB on the wire each), one client, fastest of %d\n",
                messages, static_cast<double>(reply) / 1024, kDownloadRuns);
    bench::PrintSide("mbox", mbox);
    bench::PrintSide(".eml", eml);
    const double ratio = bench::MessagesPerSecond(mbox) / bench::MessagesPerSecond(eml);
    std::printf("  ratio mbox / .eml %.2f  (goal >= %.2f: %s)\n", ratio, kDownloadGoal,
                ratio >= kDownloadGoal ? "met" : "MISSED");
}

// In this program started afresh: the resident bytes that a search and a whole download of the
// mbox in folder add.
int PrintServingPeak(const std::string& folder, int messages, std::size_t size)
{
    TForm2 window;
    window.show();
    const bench::PeakMemory memory;
    const int port = bench::StartBridge(window, QString::fromStdString(folder), messages, kAccount,
                                        "mbox files");
    bench::DownloadAll({port, 1, messages, RetrReplyBytes(size),
                        kAccount.User.toStdString(), kAccount.Password.toStdString()});
    bench::StopBridge(window);
    std::printf("%zu\n", memory.PeakBytes() - memory.StartBytes());
    return 0;
}

void MeasureMemory(const fs::path& root, int messages)
{
    const auto peakOf = [&](const char* name, std::size_t size) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        WriteMbox(folder / "Archive.mbox", messages, size);
        const double fileBytes = static_cast<double>(fs::file_size(folder / "Archive.mbox"));
        const double peak = static_cast<double>(std::stoul(bench::OutputOf(
            {"/proc/self/exe", kPeakArgument, folder.string(), std::to_string(messages),
             std::to_string(size)})));
        fs::remove_all(folder);
        return std::pair{fileBytes, peak};
    };
    const auto [smallFile, smallPeak] = peakOf("small", kMemorySmallBytes);
    const auto [largeFile, largePeak] = peakOf("large", kMemoryLargeBytes);
    std::printf("peak resident added by a search and a whole download, %d messages each\n",
                messages);
    std::printf("  mbox of %7.1f MiB: %6.1f MiB\n", smallFile / MiB, smallPeak / MiB);
    std::printf("  mbox of %7.1f MiB: %6.1f MiB  (%.2f times the smaller one's, for a file %.0f "
                "times as large)\n",
                largeFile / MiB, largePeak / MiB, largePeak / smallPeak, largeFile / smallFile);
}

void Run(int messages)
{
    const testsupport::TempDir root;
    const fs::path mboxFolder = root.Path() / "mbox", emlFolder = root.Path() / "eml";
    fs::create_directories(mboxFolder);
    const fs::path mbox = mboxFolder / "Archive.mbox";
    WriteMbox(mbox, messages, kMessageBytes);
    WriteEmlFiles(emlFolder, messages, kMessageBytes);
    {
        TForm2 window;
        window.show();
        MeasureListing(window, mboxFolder, mbox, messages);
        MeasureReading(mboxFolder, emlFolder);
        MeasureDownload(window, mboxFolder, emlFolder, messages);
    }
    fs::remove_all(emlFolder);
    MeasureMemory(root.Path(), std::max(1, kMemoryMessages * messages / kMessages));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        if (argc == 5 && argv[1] == kPeakArgument)
            return PrintServingPeak(argv[2], std::stoi(argv[3]), std::stoul(argv[4]));
        Run(bench::ScaledCount(argc, argv, kMessages));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mbox_serve_bench: %s\n", error.what());
        return 1;
    }
}

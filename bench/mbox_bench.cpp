// Times IndexMbox over a generated mbox of 1 GiB (100,000 messages of about 10 KiB, mostly base64
// as attachments make mail) against
// `grep -c '^From ' FILE` in the same run, warm cache, best of a few runs, and prints the ratio;
// then the peak resident memory of indexing a 100 MiB and the 1 GiB file, to show that it does not
// grow with the file beyond the index itself.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/sample_mail.h"
#include "bench/peak_memory.h"
#include "bench/peer_program.h"
#include "bench/timing.h"
#include "base/unique_fd.h"
#include "source/mbox_index.h"

namespace {

// Ceiling for the ratio of indexing time to grep time; a ratio above it turns the exit status into
// a failure.
constexpr double kGoal = 1.5;
constexpr int kRuns = 5;
constexpr int kLargeMessages = 100'000;
constexpr int kSmallMessages = 10'000;
constexpr double MiB = 1024.0 * 1024.0;
// Switches the program into its child mode: IndexingPeakBytes passes it as the first argument and
// main looks for it there.
const std::string kPeakArgument = "--indexing-peak";

class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string that
        // ends in them.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mailferry-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder()
    {
        // The overload taking an error code does not report a failed removal by throwing, which in
        // a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object's files
    // are still in use.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};


// One message of about 10 KiB as a writer stores it: separator line first, a quoted ">From "
// line in the text, an empty line after.
std::string StoredMessage(int serial, const std::vector<std::string>& base64)
{
    std::string text = "From sender@example.org Tue Feb  6 10:00:00 2024\n";
    text += "Return-Path: <sender@example.org>\nFrom: Sender <sender@example.org>\n";
    text += "To: reader@example.org\nSubject: message " + std::to_string(serial) + "\n";
    text += "Date: Tue, 6 Feb 2024 10:00:00 +0000\nMessage-ID: <" + std::to_string(serial) +
            "@example.org>\n";
    text += "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n";
    text += "--b\nContent-Type: text/plain; charset=utf-8\n\nHello,\n\nthe report is attached.\n";
    // The ">" keeps this line from matching '^From ', and "From:" in the header lacks the space,
    // so these fixed lines give grep one match a message, the separator.
    text += ">From the archive, as quoted by the writer\n\nRegards\n";
    text += "--b\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n\n";
    // The serial moves the starting point in the pool by 131 lines a message, so that neighbours
    // differ in their attachment. The pool must not be empty, and its lines must bring their own
    // line ends. The text stops at the first line reaching 10,000 bytes, so sizes vary slightly.
    for (std::size_t i = 0; text.size() < 10'000; ++i)
        text += base64[(serial * 131 + i) % base64.size()];
    return text + "--b--\n\n";
}

void WriteMbox(const std::string& path, int messages)
{
    const base::UniqueFd file(
        ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600));
    if (!file.IsOpen()) throw std::runtime_error("cannot create " + path);
    const std::vector<std::string> base64 = bench::Base64Lines();
    std::string batch;
    for (int i = 0; i < messages; ++i) {
        batch += StoredMessage(i, base64);
        // Writes go out in pieces of at least 8 MiB (8,388,608 bytes); the second condition
        // flushes the shorter rest after the last message.
        if (batch.size() >= (std::size_t{8} << 20) || i + 1 == messages) {
            if (::write(file.Get(), batch.data(), batch.size()) !=
                static_cast<ssize_t>(batch.size())) {
                throw std::runtime_error("cannot write " + path);
            }
            batch.clear();
        }
    }
}

// The index is a temporary that is gone on return, so a timed call covers opening the file,
// building the index and freeing it.
std::size_t Index(const std::string& path)
{
    const base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) throw std::runtime_error("cannot open " + path);
    return source::IndexMbox(file.Get()).Messages.size();
}

std::size_t GrepCount(const std::string& path)
{
    // stoul stops at the newline after grep's number and throws if there is no number at all.
    return std::stoul(bench::OutputOf({"grep", "-c", "^From ", path}));
}

// In this program started afresh (so that no memory freed earlier is reused): the resident bytes
// that indexing the file adds.
std::size_t IndexingPeakBytes(const std::string& path)
{
    return std::stoul(bench::OutputOf({"/proc/self/exe", kPeakArgument, path}));
}

int PrintIndexingPeak(const std::string& path)
{
    // Must be created before Index runs, since its start value is subtracted from the peak. The
    // difference is the sole output, because the parent parses it as a number.
    const bench::PeakMemory memory;
    Index(path);
    std::printf("%zu\n", memory.PeakBytes() - memory.StartBytes());
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        // Tested before anything is generated: otherwise a child would write both files again and
        // start children of its own.
        if (argc == 3 && argv[1] == kPeakArgument) return PrintIndexingPeak(argv[2]);
        // Destroyed on leaving the try block, by return or by exception, so the generated files go
        // in either case.
        const TempFolder folder;
        const std::string large = folder.File("large.mbox"), small = folder.File("small.mbox");
        WriteMbox(large, kLargeMessages);
        WriteMbox(small, kSmallMessages);
        const auto largeBytes = static_cast<double>(std::filesystem::file_size(large));
        std::printf("mbox: %d messages, %.0f MiB\n", kLargeMessages, largeBytes / MiB);

        std::size_t indexed = 0, counted = 0;
        const double index = bench::BestSeconds(kRuns, [&] { indexed = Index(large); });
        const double grep = bench::BestSeconds(kRuns, [&] { counted = GrepCount(large); });
        // Equal counts show that both sides did the same work; without that the ratio would mean
        // nothing.
        if (indexed != static_cast<std::size_t>(kLargeMessages) || counted != indexed) {
            throw std::runtime_error("the index found " + std::to_string(indexed) +
                                     " messages, grep " + std::to_string(counted));
        }
        const double ratio = index / grep;
        std::printf("IndexMbox:          %.1f ms (%.2f GiB/s)\ngrep -c '^From ':   %.1f ms\n",
                    index * 1e3, largeBytes / index / (1024 * MiB), grep * 1e3);
        std::printf("ratio: %.2f (goal <= %.1f) %s\n", ratio, kGoal,
                    ratio <= kGoal ? "within goal" : "OVER GOAL");

        const std::size_t smallPeak = IndexingPeakBytes(small),
                          largePeak = IndexingPeakBytes(large);
        // At 16 bytes an entry, 100,000 messages come to 1,600,000 bytes, printed as 1.53 MiB, and
        // 10,000 to 0.15 MiB.
        const auto indexBytes = [](int messages) {
            return static_cast<double>(messages * sizeof(source::MboxMessage));
        };
        std::printf(
            "peak resident added by indexing: %.0f MiB file %.2f MiB, %.0f MiB file %.2f MiB; of "
            "that the "
            "index itself, 16 bytes a message, %.2f and %.2f MiB (up to twice over while it "
            "grows)\n",
            static_cast<double>(std::filesystem::file_size(small)) / MiB, smallPeak / MiB,
            largeBytes / MiB, largePeak / MiB, indexBytes(kSmallMessages) / MiB,
            indexBytes(kLargeMessages) / MiB);
        // Time alone decides the status; the memory figures are printed for the reader and fail
        // nothing.
        return ratio <= kGoal ? EXIT_SUCCESS : EXIT_FAILURE;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mbox_bench: %s\n", error.what());
        return EXIT_FAILURE;
    }
}

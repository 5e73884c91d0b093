// An mbox of ten million empty messages, in two dialects (an empty line before each "From " line,
// and dated "From " lines with none), indexed against `grep -c '^From '` on the same file in the
// same run: time (best of a few runs, warm cache) and peak resident memory, each process measured
// alike, as ratios; and what the index and the listing (one entry per message) cost per message.
// The files are generated in a temporary folder and removed after.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "delivery/entry_kinds.h"
#include "base/unique_fd.h"
#include "bench/peer_program.h"
#include "bench/timing.h"
#include "source/mbox_index.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::size_t kMessages = 10'000'000;
constexpr int kRuns = 3;
constexpr double MiB = 1024.0 * 1024.0;
// Goals: indexing within this many times grep's time; each message costing at most this many
// bytes at the peak of the listing.
constexpr double kTimeGoal = 4.0;
constexpr double kListingBytesGoal = 256;
const std::string kIndexArgument = "--index";
const std::string kListArgument = "--list";

struct Dialect {
    const char* name;
    std::string_view message;  // one empty message as stored
};

constexpr Dialect kDialects[] = {
    {"empty line before each \"From \"", "From a\n\n"},
    {"dated \"From \" lines, no empty line", "From a Mon Jan  1 00:00:00 2024\n"},
};

void WriteRepeated(const std::string& path, std::string_view message, std::size_t count)
{
    const base::UniqueFd file(::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600));
    if (!file.IsOpen()) throw std::runtime_error("cannot create " + path);
    std::string batch;
    constexpr std::size_t kBatchMessages = 1 << 18;
    for (std::size_t i = 0; i < kBatchMessages; ++i) batch += message;
    for (std::size_t written = 0; written < count;) {
        const std::size_t now = std::min(kBatchMessages, count - written);
        const std::size_t bytes = now * message.size();
        if (::write(file.Get(), batch.data(), bytes) != static_cast<ssize_t>(bytes))
            throw std::runtime_error("cannot write " + path);
        written += now;
    }
}

// In a process of its own, so that its peak memory is its own: the messages of the file, by the
// index alone or by the search's listing.
int PrintCount(const std::string& how, const std::string& path)
{
    std::size_t count = 0;
    if (how == kIndexArgument) {
        const base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.IsOpen()) throw std::runtime_error("cannot open " + path);
        count = source::IndexMbox(file.Get()).Messages.size();
    } else {
        count = delivery::ListEntries(std::filesystem::path(path).parent_path().string(), "mbox files",
                                 false)
                    .size();
    }
    std::printf("%zu\n", count);
    return EXIT_SUCCESS;
}

struct Run {
    double seconds = 0;
    std::size_t peakBytes = 0;
    std::size_t count = 0;
};

Run Measure(const std::vector<std::string>& arguments)
{
    Run run;
    run.seconds = bench::BestSeconds(kRuns, [&] {
        const bench::MeasuredOutput measured = bench::MeasuredOutputOf(arguments);
        run.peakBytes = measured.PeakBytes;
        run.count = std::stoul(measured.Output);
    });
    return run;
}

bool Report(const Dialect& dialect, const std::string& path, const std::string& empty)
{
    const std::string self = "/proc/self/exe";
    const Run grep = Measure({"grep", "-c", "^From ", path});
    const Run index = Measure({self, kIndexArgument, path});
    const Run listing = Measure({self, kListArgument, path});
    // The same process over a file with no message: what the program costs before any message.
    const Run base = Measure({self, kListArgument, empty});
    if (index.count != kMessages || listing.count != kMessages || grep.count != kMessages) {
        throw std::runtime_error(std::string(dialect.name) + ": the index found " +
                                 std::to_string(index.count) + ", the listing " +
                                 std::to_string(listing.count) + ", grep " +
                                 std::to_string(grep.count));
    }
    const auto perMessage = [&](const Run& run) {
        return static_cast<double>(run.peakBytes - std::min(run.peakBytes, base.peakBytes)) /
               kMessages;
    };
    const double timeRatio = index.seconds / grep.seconds;
    const bool withinGoals = timeRatio <= kTimeGoal && perMessage(listing) <= kListingBytesGoal;
    std::printf("%s (%.0f MiB):\n", dialect.name,
                static_cast<double>(std::filesystem::file_size(path)) / MiB);
    std::printf("  grep -c '^From ': %.2f s, peak %.1f MiB\n", grep.seconds, grep.peakBytes / MiB);
    std::printf(
        "  index:            %.2f s, peak %.1f MiB (%.1f bytes a message); time ratio %.2f (goal "
        "<= %.1f), "
        "memory ratio %.1f\n",
        index.seconds, index.peakBytes / MiB, perMessage(index), timeRatio, kTimeGoal,
        static_cast<double>(index.peakBytes) / static_cast<double>(grep.peakBytes));
    std::printf(
        "  listing:          %.2f s, peak %.1f MiB (%.1f bytes a message, goal <= %.0f); time "
        "ratio %.2f, "
        "memory ratio %.1f\n",
        listing.seconds, listing.peakBytes / MiB, perMessage(listing), kListingBytesGoal,
        listing.seconds / grep.seconds,
        static_cast<double>(listing.peakBytes) / static_cast<double>(grep.peakBytes));
    std::printf("  %s\n", withinGoals ? "within goals" : "OVER GOAL");
    return withinGoals;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 3 && (argv[1] == kIndexArgument || argv[1] == kListArgument))
            return PrintCount(argv[1], argv[2]);
        bool withinGoals = true;
        for (const Dialect& dialect : kDialects) {
            const testsupport::TempDir folder;
            const testsupport::TempDir emptyFolder;
            const std::string path = (folder.Path() / "many.mbox").string();
            WriteRepeated(path, dialect.message, kMessages);
            const std::string empty = emptyFolder.Write("none.mbox", "").string();
            withinGoals = Report(dialect, path, empty) && withinGoals;
        }
        return withinGoals ? EXIT_SUCCESS : EXIT_FAILURE;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mbox_many_bench: %s\n", error.what());
        return EXIT_FAILURE;
    }
}

// Times the search with its check before serving in the offscreen window, from the Search press to
// the end of the check, against `find DIR -iname '*.eml' -exec cat {} +` (which reads every byte)
// in the same run, warm cache for both, best of a few runs; and prints the peak memory of the
// search, which must not grow with the size of the files: the check reads each file in pieces.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/bridge_driver.h"
#include "bench/peak_memory.h"
#include "bench/peer_program.h"
#include "bench/timing.h"
#include "gui/main_window.h"
#include "source/message_list.h"

namespace {

constexpr double kGoal = 2.0;
constexpr int kRuns = 3;

struct Corpus {
    const char* Name;
    int Folders;
    int FilesPerFolder;
    std::size_t FileBytes;
};

constexpr Corpus kCorpora[] = {
    {"100,000 files of 1 KiB", 100, 1000, 1024},
    {"200 files of 1 MiB", 10, 20, 1024 * 1024},
    {"20 files of 10 MiB", 2, 10, 10 * 1024 * 1024},
};

// A mail message of exactly size bytes: a header, then body lines of which every tenth begins
// with "." so that the check has dots to count.
std::string MessageOfSize(std::size_t size, int serial)
{
    std::string text =
        "From: sender@example.org\r\nSubject: message " + std::to_string(serial) + "\r\n\r\n";
    for (int line = 0; text.size() < size; ++line) {
        text += line % 10 == 0 ? ".a body line that dot-stuffing doubles"
                               : "a body line of plain text, long enough to look like mail";
        text += "\r\n";
    }
    text.resize(size);
    return text;
}

void Populate(const std::string& root, const Corpus& corpus)
{
    int serial = 0;
    for (int f = 0; f < corpus.Folders; ++f) {
        const std::string folder = root + "/dir" + std::to_string(f);
        if (!QDir().mkdir(QString::fromStdString(folder)))
            throw std::runtime_error("cannot create a folder");
        for (int i = 0; i < corpus.FilesPerFolder; ++i, ++serial) {
            std::ofstream out(folder + "/msg" + std::to_string(serial) + ".eml", std::ios::binary);
            out << MessageOfSize(corpus.FileBytes, serial);
            if (!out) throw std::runtime_error("cannot write a file");
        }
    }
}

void ReadAllWithFind(const QString& folder)
{
    bench::RunQuietly({"find", folder.toStdString(), "-iname", "*.eml", "-exec", "cat", "{}", "+"});
}

// Searches and checks that every file was served.
void SearchAll(TForm2& window, const QString& folder, int files)
{
    bench::Search(window, folder);
    const int served = window.MessageList().Count();
    if (served != files) {
        throw std::runtime_error("the search served " + std::to_string(served) + " of " +
                                 std::to_string(files) + " files");
    }
}

double Mebibytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Prints the figures of one corpus; returns the peak memory growth of its first search.
std::size_t Measure(const Corpus& corpus)
{
    const QTemporaryDir tree;
    if (!tree.isValid()) throw std::runtime_error("cannot make a temporary folder");
    Populate(tree.path().toStdString(), corpus);
    const int files = corpus.Folders * corpus.FilesPerFolder;

    ReadAllWithFind(tree.path());  // warms the cache
    TForm2 window;
    window.show();
    window.chbSearchInSubDirs->setChecked(true);
    window.ComboBox1->setCurrentText(QStringLiteral("*.EML"));

    // The first search, in a window that holds no list yet, gives the peak; it warms the rest.
    // Memory that the corpora before freed is given back first, or it would hide this one's.
    ::malloc_trim(0);
    const bench::PeakMemory memory;
    SearchAll(window, tree.path(), files);
    const std::size_t peakGrowth = memory.PeakBytes() - memory.StartBytes();

    const double findSeconds = bench::BestSeconds(kRuns, [&] { ReadAllWithFind(tree.path()); });
    const double searchSeconds = bench::BestSeconds(kRuns, [&] { SearchAll(window, tree.path(), files); });
    const double ratio = searchSeconds / findSeconds;
    std::printf("%s (%.0f MiB), window shows \"%s\"\n", corpus.Name,
                Mebibytes(corpus.FileBytes * static_cast<std::size_t>(files)),
                qPrintable(window.lblOutcome->text()));
    std::printf("  find -iname '*.eml' -exec cat: %.3f s\n", findSeconds);
    std::printf("  search with its check:         %.3f s\n", searchSeconds);
    std::printf("  ratio: %.2fx (goal: within %.1fx) %s\n", ratio, kGoal,
                ratio <= kGoal ? "met" : "MISSED");
    std::printf("  peak memory of the search: +%.1f MiB\n", Mebibytes(peakGrowth));
    return peakGrowth;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        std::size_t peaks[std::size(kCorpora)];
        for (std::size_t i = 0; i < std::size(kCorpora); ++i) peaks[i] = Measure(kCorpora[i]);
        // The last two corpora hold the same bytes in files ten times apart in size: a check that
        // held whole files would need about ten times more for the larger ones.
        const bool flat = peaks[2] < peaks[1] + peaks[1] / 2 + (1 << 20);
        std::printf("peak memory, files of 1 MiB against 10 MiB: +%.1f MiB against +%.1f MiB: %s\n",
                    Mebibytes(peaks[1]), Mebibytes(peaks[2]),
                    flat ? "does not grow with file size" : "GROWS with file size");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "check_bench: %s\n", error.what());
        return 1;
    }
}

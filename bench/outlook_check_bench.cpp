// The check before serving of Outlook .msg folders of 1,000, 2,000 and 4,000 fixture files of about
// 30 KiB (one attachment each) in the offscreen window: the peak memory of the search and the
// memory it still holds once it has ended (after malloc_trim, so that only what is held counts),
// against the built-message budget, which is all that the check may keep of its conversions. The
// memory held must not grow with the number of files beyond that budget. Each folder is measured
// in a process of its own, so that one's freed memory does not hide the next one's.
//
// Usage: outlook_check_bench [FILES]   (FILES: measure that one folder, in this process)

#include <QApplication>
#include <QProcess>

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "delivery/built_messages.h"
#include "gui/main_window.h"
#include "bench/bridge_driver.h"
#include "bench/peak_memory.h"
#include "gui/main_window.h"
#include "tests/msg/msg_builder.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kCorpora[] = {1000, 2000, 4000};
constexpr std::size_t kAttachmentSize = 26 * 1024;  // with the rest, a file of about 30 KiB
// Beside the kept messages: the list, the window's rows and the allocator's own bookkeeping.
constexpr double kOverheadPerEntryGoal = 16.0 * 1024;
constexpr double MiB = 1024.0 * 1024.0;

namespace fs = std::filesystem;

void WriteFolder(const fs::path& folder, int files)
{
    fs::create_directories(folder);
    for (int i = 0; i < files; ++i) {
        const std::string bytes =
            msgfixture::WriteMsg(msgfixture::TypicalMessage(i, kAttachmentSize));
        std::ofstream out(folder / ("report-" + std::to_string(i) + ".msg"), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write a .msg file");
    }
}

struct Figures {
    std::size_t Peak = 0;
    std::size_t Held = 0;
    std::size_t Kept = 0;
};

Figures Measure(const fs::path& root, int files)
{
    const fs::path folder = root / std::to_string(files);
    WriteFolder(folder, files);
    TForm2 window;
    window.show();
    ::malloc_trim(0);
    const bench::PeakMemory memory;
    bench::Search(window, QString::fromStdString(folder.string()), QStringLiteral("*.MSG"));
    if (window.MessageList().Count() != files)
        throw std::runtime_error("the search did not list every file");
    ::malloc_trim(0);
    Figures figures;
    figures.Peak = memory.PeakBytes() - memory.StartBytes();
    const std::size_t now = bench::ResidentBytes();
    figures.Held = now > memory.StartBytes() ? now - memory.StartBytes() : 0;
    figures.Kept = window.Delivery().KeptBytes();
    const double overhead =
        (static_cast<double>(figures.Held) - static_cast<double>(figures.Kept)) / files;
    std::printf(
        "%d .msg files: peak +%.1f MiB, held after the check +%.1f MiB (%.3f MiB per "
        "message), of which kept conversions %.1f MiB (budget %.0f MiB); beside them "
        "%.1f KiB per entry (goal <= %.0f KiB) %s\n",
        files, figures.Peak / MiB, figures.Held / MiB, figures.Held / MiB / files,
        figures.Kept / MiB, delivery::BuiltMessages::kDefaultBudget / MiB, overhead / 1024,
        kOverheadPerEntryGoal / 1024, overhead <= kOverheadPerEntryGoal ? "MET" : "MISSED");
    return figures;
}

// Runs this program for one folder of files; its figures, read from its last output line.
Figures MeasureApart(int files)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QString::number(files)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        throw std::runtime_error("a measurement failed");
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    std::fwrite(lines.front().data(), 1, static_cast<std::size_t>(lines.front().size()), stdout);
    std::printf("\n");
    Figures figures;
    if (std::sscanf(lines.back().constData(), "%zu %zu %zu", &figures.Peak, &figures.Held,
                    &figures.Kept) != 3)
        throw std::runtime_error("a measurement printed no figures");
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        if (argc == 2) {
            const testsupport::TempDir root;
            const Figures figures = Measure(root.Path(), std::stoi(argv[1]));
            std::printf("%zu %zu %zu\n", figures.Peak, figures.Held, figures.Kept);
            return 0;
        }
        Figures figures[std::size(kCorpora)];
        for (std::size_t i = 0; i < std::size(kCorpora); ++i)
            figures[i] = MeasureApart(kCorpora[i]);
        // More files may hold a longer list, but no more of the conversions than the budget.
        const auto beside = [](const Figures& f) {
            return static_cast<double>(f.Held) - static_cast<double>(f.Kept);
        };
        const Figures& first = figures[0];
        const Figures& last = figures[std::size(kCorpora) - 1];
        const int moreFiles = kCorpora[std::size(kCorpora) - 1] - kCorpora[0];
        const double growth = beside(last) - beside(first);
        const double allowed = moreFiles * kOverheadPerEntryGoal;
        std::printf(
            "held memory beside the kept conversions, from %d to %d files: %+.1f MiB (goal <= "
            "%+.1f MiB) %s; kept conversions %.1f MiB (budget %.0f MiB) %s\n",
            kCorpora[0], kCorpora[std::size(kCorpora) - 1], growth / MiB, allowed / MiB,
            growth <= allowed ? "MET" : "MISSED", last.Kept / MiB,
            delivery::BuiltMessages::kDefaultBudget / MiB,
            last.Kept <= delivery::BuiltMessages::kDefaultBudget ? "MET" : "MISSED");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "outlook_check_bench: %s\n", error.what());
        return 1;
    }
}

// Times the whole search in the offscreen window, from the Search press to "Items: N" (the
// listing and the check of every entry), over a generated tree of 100,000 files on 4 levels,
// against `find DIR -iname '*.eml'` in the same run (warm cache, best of a few runs), and prints
// the ratio.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/bridge_driver.h"
#include "bench/peer_program.h"
#include "bench/timing.h"
#include "gui/main_window.h"
#include "gui/status_bar.h"

namespace {

constexpr double kGoal = 4.0;
constexpr int kRuns = 3;
constexpr int kFanOut = 10;
// Files per folder by depth: 1 root, 10, 100 and 1000 folders give 100,000 files.
constexpr int kFilesAtDepth[] = {1000, 400, 50, 90};
// Two names in five match "*.EML".
const char* const kNamePatterns[] = {"msg%06d.eml", "Msg%06d.EML", "msg%06d.emlx",
                                     "msg%06d.eml.bak", "note%06d.txt"};
constexpr int kPatternCount = std::size(kNamePatterns);

void Populate(const std::string& folder, int depth, int& serial)
{
    char name[64];
    for (int i = 0; i < kFilesAtDepth[depth]; ++i, ++serial) {
        std::snprintf(name, sizeof name, kNamePatterns[serial % kPatternCount], serial);
        if (!std::ofstream(folder + "/" + name)) throw std::runtime_error("cannot create a file");
    }
    if (depth + 1 == static_cast<int>(std::size(kFilesAtDepth))) return;
    for (int i = 0; i < kFanOut; ++i) {
        const std::string sub = folder + "/dir" + std::to_string(i);
        if (!QDir().mkdir(QString::fromStdString(sub))) throw std::runtime_error("cannot create a folder");
        Populate(sub, depth + 1, serial);
    }
}

QString SearchInWindow(TForm2& window, const QString& folder)
{
    bench::Search(window, folder);
    return window.StatusBar1->PanelText(0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        const QTemporaryDir tree;
        if (!tree.isValid()) throw std::runtime_error("cannot make a temporary folder");
        int serial = 0;
        Populate(tree.path().toStdString(), 0, serial);

        TForm2 window;
        window.show();
        QString status;
        const double findSeconds = bench::BestSeconds(kRuns, [&] {
            bench::RunQuietly({"find", tree.path().toStdString(), "-iname", "*.eml"});
        });
        const double windowSeconds = bench::BestSeconds(kRuns, [&] { status = SearchInWindow(window, tree.path()); });
        const double ratio = windowSeconds / findSeconds;
        std::printf("files: %d, window shows \"%s\"\n", serial, qPrintable(status));
        std::printf("find -iname '*.eml': %.3f s\n", findSeconds);
        std::printf("search in the window: %.3f s\n", windowSeconds);
        std::printf("ratio: %.2fx (goal: within %.1fx) %s\n", ratio, kGoal,
                    ratio <= kGoal ? "met" : "MISSED");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "window_search_bench: %s\n", error.what());
        return 1;
    }
}

// Times ListSourceFiles over a generated tree of 100,000 files on 4 levels against
// `find DIR -iname '*.eml'` in the same run, warm cache, best of a few runs, and prints the ratio.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/peer_program.h"
#include "bench/timing.h"
#include "source/folder_scan.h"

namespace {

// The longest time allowed for the walk, as a multiple of find's: 30 ms against 20 ms is 1.5 and
// still passes.
constexpr double kGoal = 1.5;
constexpr int kRuns = 5;
constexpr int kFanOut = 10;
// Files per folder by depth: 1 root, 10, 100 and 1000 folders give 100,000 files.
constexpr int kFilesAtDepth[] = {1000, 400, 50, 90};
// Two names in five match "*.EML".
const char* const kNamePatterns[] = {"msg%06d.eml", "Msg%06d.EML", "msg%06d.emlx", "msg%06d.eml.bak",
                                     "note%06d.txt"};
// Populate counts a file as matching when its pattern index is below this, so the matching names
// must stay first in kNamePatterns.
constexpr int kMatchingPatterns = 2;
constexpr int kPatternCount = sizeof kNamePatterns / sizeof kNamePatterns[0];

class TempTree {
public:
    TempTree()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, which
        // afterwards holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "mailferry-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    ~TempTree()
    {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return root_; }

private:
    std::string root_;
};

void CreateEmptyFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    ::close(fd);
}

// Fills folder (at depth) and its sub-folders; returns how many of the files match "*.EML".
int Populate(const std::string& folder, int depth, int& serial)
{
    // serial runs on through the whole tree, so names never repeat and the patterns rotate across
    // folders. Serial 7 takes pattern 2 and becomes msg000007.emlx, which does not count. All
    // 100,000 files give 40,000 matches.
    int matching = 0;
    char name[64];
    for (int i = 0; i < kFilesAtDepth[depth]; ++i, ++serial) {
        const int pattern = serial % kPatternCount;
        std::snprintf(name, sizeof name, kNamePatterns[pattern], serial);
        CreateEmptyFile(folder + "/" + name);
        if (pattern < kMatchingPatterns) ++matching;
    }
    // Folders at the last depth get files but no sub-folders, which also keeps depth inside
    // kFilesAtDepth.
    if (depth + 1 == static_cast<int>(std::size(kFilesAtDepth))) return matching;
    for (int i = 0; i < kFanOut; ++i) {
        const std::string sub = folder + "/dir" + std::to_string(i);
        std::filesystem::create_directory(sub);
        matching += Populate(sub, depth + 1, serial);
    }
    return matching;
}

}  // namespace

int main()
{
    try {
        const TempTree tree;
        int serial = 0;
        const int matching = Populate(tree.Root(), 0, serial);
        std::printf("tree: %d files, %d matching \"*.EML\", in %s\n", serial, matching, tree.Root().c_str());

        std::size_t listed = 0;
        // Each run overwrites listed, so the check below sees the count from the last one.
        const double walk = bench::BestSeconds(kRuns, [&] { listed = source::ListSourceFiles(tree.Root(), "*.EML", true).size(); });
        // A walk that lists too few or too many files ends the benchmark before any ratio is
        // printed, so speed cannot hide a wrong result.
        if (listed != static_cast<std::size_t>(matching)) throw std::runtime_error("the walk missed files");
        // No shell is involved, so the pattern reaches find unexpanded. The time includes starting
        // the process and waiting for it to exit.
        const double find = bench::BestSeconds(kRuns, [&] { bench::RunQuietly({"find", tree.Root(), "-iname", "*.eml"}); });

        const double ratio = walk / find;
        std::printf("ListSourceFiles: %.1f ms\nfind -iname:     %.1f ms\nratio: %.2f (goal <= %.1f) %s\n",
                    walk * 1e3, find * 1e3, ratio, kGoal, ratio <= kGoal ? "within goal" : "OVER GOAL");
        // Missing the goal gives the same failure status as an error, so a calling script needs
        // only the exit code.
        return ratio <= kGoal ? EXIT_SUCCESS : EXIT_FAILURE;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scan_bench: %s\n", error.what());
        return EXIT_FAILURE;
    }
}

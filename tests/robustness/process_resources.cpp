/*
 * Reads the process's own entries under /proc at the moment of each call and keeps nothing between
 * calls. The counts are for comparing, the descriptions for explaining a count that differs.
 */
#include "tests/robustness/process_resources.h"

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace robustness {
namespace {

std::size_t CountEntries(const char* folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

}  // namespace

std::size_t CountThreads() { return CountEntries("/proc/self/task"); }

// The iterator's own descriptor is counted every time, so counts compare like with like.
std::size_t CountOpenFiles() { return CountEntries("/proc/self/fd"); }

std::string DescribeThreads()
{
    std::string names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        // A thread may end after it was listed; the open then fails without throwing and the name
        // stays empty.
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names += name + "; ";
    }
    return names;
}

std::string DescribeOpenFiles()
{
    std::string targets;
    std::error_code failed;
    // With the error code passed, a descriptor closed meanwhile gives an empty target instead of
    // an exception.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd"))
        targets += std::filesystem::read_symlink(fd.path(), failed).string() + "; ";
    return targets;
}

}  // namespace robustness

#include "bench/peak_memory.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace bench {
namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::size_t StatusBytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == name + ":") {
            std::size_t kibibytes = 0;
            status >> kibibytes;
            return kibibytes * 1024;
        }
        status.ignore(1 << 16, '\n');
    }
    throw std::runtime_error("no " + name + " in /proc/self/status");
}

}  // namespace

PeakMemory::PeakMemory()
{
    // "5" resets the high-water mark to the current resident size.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5" << std::flush;
    if (!clear) throw std::runtime_error("cannot reset the peak resident size");
    startBytes_ = StatusBytes("VmRSS");
}

std::size_t PeakMemory::PeakBytes() const { return StatusBytes("VmHWM"); }

std::size_t ResidentBytes() { return StatusBytes("VmRSS"); }

}  // namespace bench

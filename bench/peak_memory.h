#pragma once
// Peak resident memory of this process over a stretch of time, by the kernel's high-water mark
// (VmHWM), which the constructor resets. Linux only.

#include <cstddef>

namespace bench {

class PeakMemory {
public:
    // Resets the high-water mark to the resident size now; throws when the kernel refuses.
    PeakMemory();

    // Resident bytes when the stretch began.
    std::size_t StartBytes() const { return startBytes_; }
    // The most resident bytes since then.
    std::size_t PeakBytes() const;

private:
    std::size_t startBytes_;
};

// Resident bytes of this process now (VmRSS).
std::size_t ResidentBytes();

}  // namespace bench

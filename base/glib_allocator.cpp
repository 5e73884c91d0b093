#include "base/glib_allocator.h"

#include <unistd.h>

#include <cstdlib>

namespace base {

void RestartWithSystemAllocatorForGLib(char** argv)
{
    if (std::getenv("G_SLICE") || ::setenv("G_SLICE", "always-malloc", 1) != 0) return;
    ::execv("/proc/self/exe", argv);
}

}  // namespace base
